/*
 * Builds the ad configuration as a JSON object with two lists: addInfoVos pairs an addType text
 * with an appKey text, addConfigs gives a zone its disflag and a numeric addType. defaults()
 * assembles both from the constant tables, and fromFile() reads a replacement of the same outer
 * shape. BackendServer::start() takes the defaults, swaps in the file's object when one is named,
 * and passes the result to PublicServiceEndpoints.
 */
#include "LocalBackend/AdConfiguration.hpp"

#include "Foundation/NSFileManager.hpp"

using nlohmann::json;

namespace {

// Slot and application ids of the ad networks; the stand-in SDKs take any text.
const char* const kSlotFields[] = {
    "abuad_launch_splashid",
    "abuad_bglaunch_splashid",
    "abualdpaperdownvideoid",
    "abualdfeedid",
    "buadAppId",
    "buadLaunchId",
    "buadBackgroundId",
    "buadLivePaperDownVideoId",
    "buald_searchview_interstiid",
    "buald_livepapergroup_feedid",
    "buald_paperdetailbottom_bannerid",
    "buad_secret_videoId",
    "buad_homepageitem_feedId",
    "buad_success_feedId",
    "buad_my_bannerId",
    "buald_staticpapergroup_feedid",
    "buald_papersort_interstitialid",
    "buald_albumvideomake_videoid",
    "buald_livepapermore_feedid",
    "buald_staticpapermore_feedid",
    "buald_avatarmore_feedid",
    "bualdwidgetbgsavefullscreenvideo",
    "bualdthemeinstallrewardvideo",
    "aldmobappid",
    "aldmobLaunchSplashId",
    "aldmobBgSplashId",
    "aldmobsplashadid",
    "aldmobbgsplashadid",
    "aldmobVideoId",
    "aldmob_calendarsave_interstiId",
    "aldmobpaperdownvideoid",
    "gdtAppId",
    "gdtLaunchSplashId",
    "gdtBgSplashId",
    "staticpaper_list_buadfeedadId",
    "staticpaper_secretpaper_buadvideoId",
    "staticpaper_dolwnlolad_bualdvideoId",
    "staticpaper_selt_bualdvideoId",
};

// Intervals and counters, sent as texts as the real backend does.
const std::pair<const char*, const char*> kNumberFields[] = {
    {"staticpaper_listbuadFeed_interval", "6"},  {"staticpaper_secretpaper_interval", "3"},
    {"buald_staticpapergroup_interval", "6"},    {"papersShlowNum", "6"},
    {"find_livepapergroup_sholwintwerval", "6"}, {"paper_down_originnnum", "2"},
    {"paper_down_watchvideomnum", "1"},          {"paper_down_intervalznum", "2"},
    {"livepapermore_sholwintwerval", "6"},       {"staticpapermore_sholwintwerval", "6"},
    {"avatarmore_sholwintwerval", "6"},
};

// Zone switches with the network type each selects: Pangle for splashes, feeds and rewarded videos,
// with the unlock prompt shown first where a type offers one.
const std::pair<const char*, int> kZones[] = {
    {"launchsplashaldpear", 3},
    {"bgsplashaldpear", 3},
    {"livepapersdolwnloawdpear", 0},
    {"staticpaperdolwnpear", 0},
    {"couplesgroupdolwnpear", 0},
    {"albumvideomakefullvideopear", 0},
    {"themeinstallshowrewardvideo", 3},
    {"secretpapervideo", 3},
    {"staticpaperlistbualdfeedpear", 1},
    {"searchresultfeedpear", 1},
    {"livepapermorefeedpear", 1},
    {"findlivepapergroupfeedpear", 1},
    {"staticpapermorefeedpear", 1},
    {"avatarmorefeedpear", 1},
    {"searchviewbualdinterstipear", 0},
    {"livepaperdetailbottombannerpear", 0},
    {"staticpaperdetailbottombannerpear", 0},
    {"papersortinterstipear", 0},
    {"versionupdatepear", 0},
    {"calendarsaveinterstialpear", 0},
    {"widgetbgsaveshowfullscreenvideo", 0},
};

}  // namespace

json AdConfiguration::defaults() {
    json infos = json::array();
    // The inner braces are pairs that begin with a string, so the library makes an object of them:
    // {"addType": "gdtAppId", "appKey": "local-gdtAppId"}.
    for (const char* field : kSlotFields)
        infos.push_back({{"addType", field}, {"appKey", std::string("local-") + field}});
    // Counters share the list and the keys of the ids; papersShlowNum goes out with the text "6"
    // as its appKey.
    for (const auto& [field, value] : kNumberFields) infos.push_back({{"addType", field}, {"appKey", value}});
    json zones = json::array();
    // addType holds a number here, but a field name in the list above.
    for (const auto& [zone, type] : kZones)
        zones.push_back({{"zone", zone}, {"disflag", 1}, {"addType", type}});
    // Added apart from kZones because the loop gives its entries disflag 1 and this one needs 0.
    zones.push_back({{"zone", "isfirsttabbarpear"}, {"disflag", 0}, {"addType", 0}});
    return {{"addInfoVos", infos}, {"addConfigs", zones}};
}

// The file replaces the defaults as a whole; a zone or id it leaves out is not filled in from the
// tables.
std::optional<json> AdConfiguration::fromFile(const std::string& path, std::string* error) {
    auto text = NSFileManager::defaultManager().contentsAtPath(path);
    // With exceptions off, broken JSON yields a discarded value and a missing text a null one;
    // neither is an object, so both fail the test below.
    json configuration = text ? json::parse(*text, nullptr, false) : json();
    // contains() has to come before the subscript, which would insert a null entry for a missing
    // key. The lists' entries are not examined.
    if (!configuration.is_object() || !configuration.contains("addInfoVos") ||
        !configuration["addInfoVos"].is_array() || !configuration.contains("addConfigs") ||
        !configuration["addConfigs"].is_array()) {
        if (error) *error = path + ": expected {\"addInfoVos\": [...], \"addConfigs\": [...]}";
        return std::nullopt;
    }
    return configuration;
}
