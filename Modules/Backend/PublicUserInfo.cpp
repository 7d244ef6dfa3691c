/*
 * Writes server configuration entries into the members of one shared object, choosing the member
 * by its name at run time. A table pairs each wire name with a pointer to its member, and
 * std::visit selects the conversion that fits the member's type. applyConfigurationData drives the
 * process: it feeds ids and numbers to initModelInQVWithAdType first, then switches to
 * initModelQVWithZone, and both look names up through findField. A second table links some
 * switches to the type field that arrives in the same entry. Unknown names are ignored, so the
 * server can send entries this code does not know.
 */
#include "Backend/PublicUserInfo.hpp"

#include <climits>
#include <cmath>
#include <variant>

#include "Common/SafetyDic.hpp"
#include "Foundation/JSONText.hpp"
#include "Foundation/NSStringUtils.hpp"

namespace {

using Field = std::variant<std::string PublicUserInfo::*, std::int32_t PublicUserInfo::*,
                           std::int64_t PublicUserInfo::*, bool PublicUserInfo::*>;

// One row of the lookup table. The variant records which of the four member types the name refers
// to, so the setters can convert by type without a branch for each field.
struct FieldEntry {
    const char* name;
    Field field;
};

// The member's identifier is also its wire name, because #name turns it into text. Renaming a
// member therefore changes the key the server must send, odd spellings included. A new member
// cannot be set by the server until it has a row in the table.
#define WP_FIELD(name) \
    { #name, &PublicUserInfo::name }

// Every field under its wire name, in declaration order.
const FieldEntry kFields[] = {
    WP_FIELD(abuad_launch_splashid),
    WP_FIELD(abuad_bglaunch_splashid),
    WP_FIELD(abualdpaperdownvideoid),
    WP_FIELD(abualdfeedid),
    WP_FIELD(buadAppId),
    WP_FIELD(buadLaunchId),
    WP_FIELD(buadBackgroundId),
    WP_FIELD(buadLivePaperDownVideoId),
    WP_FIELD(buald_searchview_interstiid),
    WP_FIELD(buald_livepapergroup_feedid),
    WP_FIELD(buald_paperdetailbottom_bannerid),
    WP_FIELD(buad_secret_videoId),
    WP_FIELD(buad_homepageitem_feedId),
    WP_FIELD(buad_success_feedId),
    WP_FIELD(buad_my_bannerId),
    WP_FIELD(buald_staticpapergroup_feedid),
    WP_FIELD(buald_papersort_interstitialid),
    WP_FIELD(buald_albumvideomake_videoid),
    WP_FIELD(buald_livepapermore_feedid),
    WP_FIELD(buald_staticpapermore_feedid),
    WP_FIELD(buald_avatarmore_feedid),
    WP_FIELD(bualdwidgetbgsavefullscreenvideo),
    WP_FIELD(bualdthemeinstallrewardvideo),
    WP_FIELD(aldmobappid),
    WP_FIELD(aldmobLaunchSplashId),
    WP_FIELD(aldmobBgSplashId),
    WP_FIELD(aldmobsplashadid),
    WP_FIELD(aldmobbgsplashadid),
    WP_FIELD(aldmobVideoId),
    WP_FIELD(aldmob_calendarsave_interstiId),
    WP_FIELD(aldmobpaperdownvideoid),
    WP_FIELD(gdtAppId),
    WP_FIELD(gdtLaunchSplashId),
    WP_FIELD(gdtBgSplashId),
    WP_FIELD(staticpaper_list_buadfeedadId),
    WP_FIELD(staticpaper_listbuadFeed_interval),
    WP_FIELD(staticpaper_secretpaper_buadvideoId),
    WP_FIELD(staticpaper_secretpaper_interval),
    WP_FIELD(staticpaper_dolwnlolad_bualdvideoId),
    WP_FIELD(staticpaper_selt_bualdvideoId),
    WP_FIELD(buald_staticpapergroup_interval),
    WP_FIELD(papersShlowNum),
    WP_FIELD(find_livepapergroup_sholwintwerval),
    WP_FIELD(paper_down_originnnum),
    WP_FIELD(paper_down_watchvideomnum),
    WP_FIELD(paper_down_intervalznum),
    WP_FIELD(livepapermore_sholwintwerval),
    WP_FIELD(staticpapermore_sholwintwerval),
    WP_FIELD(avatarmore_sholwintwerval),
    WP_FIELD(launchsplashaldpear),
    WP_FIELD(aldlaunchtype),
    WP_FIELD(bgsplashaldpear),
    WP_FIELD(aldbgtype),
    WP_FIELD(livepapersdolwnloawdpear),
    WP_FIELD(livepapersdolwnvideotype),
    WP_FIELD(staticpaperdolwnpear),
    WP_FIELD(staticpapersdolwnvideotype),
    WP_FIELD(couplesgroupdolwnpear),
    WP_FIELD(couplesgroupvideotype),
    WP_FIELD(albumvideomakefullvideopear),
    WP_FIELD(albumvideomakevideotype),
    WP_FIELD(themeinstallshowrewardvideo),
    WP_FIELD(themeinstallaldtype),
    WP_FIELD(secretpapervideo),
    WP_FIELD(secretpaperaldtype),
    WP_FIELD(staticpaperlistbualdfeedpear),
    WP_FIELD(staticpaperlistbualdfeedtype),
    WP_FIELD(searchresultfeedpear),
    WP_FIELD(searchresultfeedtype),
    WP_FIELD(livepapermorefeedpear),
    WP_FIELD(livepapermorefeedtype),
    WP_FIELD(findlivepapergroupfeedpear),
    WP_FIELD(findlivepapergroupfeedtype),
    WP_FIELD(staticpapermorefeedpear),
    WP_FIELD(staticpapermorefeedtype),
    WP_FIELD(avatarmorefeedpear),
    WP_FIELD(avatarmorefeedtype),
    WP_FIELD(searchviewbualdinterstipear),
    WP_FIELD(livepaperdetailbottombannerpear),
    WP_FIELD(staticpaperdetailbottombannerpear),
    WP_FIELD(isfirsttabbarpear),
    WP_FIELD(papersortinterstipear),
    WP_FIELD(versionupdatepear),
    WP_FIELD(calendarsaveinterstialpear),
    WP_FIELD(widgetbgsaveshowfullscreenvideo),
};

#undef WP_FIELD

// The placements whose "addConfigs" entry also carries the network or prompt type.
const std::pair<bool PublicUserInfo::*, std::int64_t PublicUserInfo::*> kTypedZones[] = {
    {&PublicUserInfo::launchsplashaldpear, &PublicUserInfo::aldlaunchtype},
    {&PublicUserInfo::bgsplashaldpear, &PublicUserInfo::aldbgtype},
    {&PublicUserInfo::livepapersdolwnloawdpear, &PublicUserInfo::livepapersdolwnvideotype},
    {&PublicUserInfo::staticpaperdolwnpear, &PublicUserInfo::staticpapersdolwnvideotype},
    {&PublicUserInfo::couplesgroupdolwnpear, &PublicUserInfo::couplesgroupvideotype},
    {&PublicUserInfo::albumvideomakefullvideopear, &PublicUserInfo::albumvideomakevideotype},
    {&PublicUserInfo::themeinstallshowrewardvideo, &PublicUserInfo::themeinstallaldtype},
    {&PublicUserInfo::secretpapervideo, &PublicUserInfo::secretpaperaldtype},
    {&PublicUserInfo::staticpaperlistbualdfeedpear, &PublicUserInfo::staticpaperlistbualdfeedtype},
    {&PublicUserInfo::searchresultfeedpear, &PublicUserInfo::searchresultfeedtype},
    {&PublicUserInfo::livepapermorefeedpear, &PublicUserInfo::livepapermorefeedtype},
    {&PublicUserInfo::findlivepapergroupfeedpear, &PublicUserInfo::findlivepapergroupfeedtype},
    {&PublicUserInfo::staticpapermorefeedpear, &PublicUserInfo::staticpapermorefeedtype},
    {&PublicUserInfo::avatarmorefeedpear, &PublicUserInfo::avatarmorefeedtype},
};

// Exact, case-sensitive linear search. The returned pointer refers to the static table and stays
// valid for the life of the program; nullptr means no field has that name.
const FieldEntry* findField(const std::string& name) {
    for (const auto& entry : kFields) {
        if (name == entry.name) return &entry;
    }
    return nullptr;
}

// A slot id is a scalar: a structure, like a missing value, leaves the text empty.
std::string textOf(const nlohmann::json* value) {
    if (!value || value->is_null() || value->is_object() || value->is_array()) return {};
    return jsonTextForm(value);
}

// A value that yields no integer becomes 0, the same as the member's initial value.
std::int32_t int32Of(const nlohmann::json* value) {
    return qvSafetyIntegerAs<std::int32_t>(value).value_or(0);
}

// Reads a switch from several JSON forms: text through boolValue, numbers as non-zero. Missing
// means off.
bool boolOf(const nlohmann::json* value) {
    if (!value) return false;
    if (value->is_string()) return boolValue(value->get_ref<const std::string&>());
    // Compared as a double so that a fraction counts as on: 0.5 gives true, 0.0 gives false.
    if (value->is_number_float()) return value->get<double>() != 0;
    return qvSafetyIntegerValue(value) != 0;
}

}  // namespace

// The same object is returned for the whole run. resetAll assigns into it rather than replacing
// it, so references held elsewhere remain valid.
PublicUserInfo& PublicUserInfo::getInfo() {
    static PublicUserInfo instance;
    return instance;
}

// Overwrites the field even when appKey is missing, so an entry without a value clears what an
// earlier one set. Returns the object itself, also for an unknown name, so calls can be chained.
PublicUserInfo& PublicUserInfo::initModelInQVWithAdType(const std::string& name,
                                                        const nlohmann::json* appKey) {
    const FieldEntry* entry = findField(name);
    if (!entry) return *this;
    // The lambda is compiled once for each member type in the variant. decltype of the member
    // access is a reference, so it is stripped before T is compared; without that no branch but
    // the last would match.
    std::visit(
        [&](auto member) {
            using T = std::remove_reference_t<decltype(this->*member)>;
            if constexpr (std::is_same_v<T, std::string>)
                this->*member = textOf(appKey);
            else if constexpr (std::is_same_v<T, std::int32_t>)
                this->*member = int32Of(appKey);
            else if constexpr (std::is_same_v<T, std::int64_t>)
                this->*member = qvSafetyIntegerValue(appKey);
            else
                this->*member = boolOf(appKey);
        },
        entry->field);
    return *this;
}

// Accepts any field in the table, not just switches, and stores the on/off state in that field's
// own type. For example, zone "launchsplashaldpear" with orange 1 and aldtype 2 sets
// launchsplashaldpear to true and aldlaunchtype to 2.
PublicUserInfo& PublicUserInfo::initModelQVWithZone(const std::string& zone, long long orange,
                                                    long long aldtype) {
    const FieldEntry* entry = findField(zone);
    if (!entry) return *this;
    // Exactly 1 means on; other non-zero values such as 2 or -1 mean off. This is stricter than
    // boolOf, which takes any non-zero number as on.
    const bool on = orange == 1;
    std::visit(
        [&](auto member) {
            using T = std::remove_reference_t<decltype(this->*member)>;
            // A text field receives the single character "1" or "0"; the other types receive 1 or
            // 0, or true or false.
            if constexpr (std::is_same_v<T, std::string>)
                (this->*member).assign(1, on ? '1' : '0');
            else
                this->*member = T(on);
        },
        entry->field);
    // The type is stored whether the switch is on or off, so readers should test the switch before
    // using it. A switch that is not in the table leaves aldtype unused.
    for (const auto& [flag, type] : kTypedZones) {
        // The held type must be tested first, because std::get throws when the variant holds
        // another member type.
        if (std::holds_alternative<bool PublicUserInfo::*>(entry->field) &&
            std::get<bool PublicUserInfo::*>(entry->field) == flag)
            this->*type = aldtype;
    }
    return *this;
}

// Nothing is cleared beforehand: fields the answer does not name keep their earlier values. If a
// name occurs more than once, the last entry wins, and "addConfigs" wins over "addInfoVos".
void PublicUserInfo::applyConfigurationData(const nlohmann::json& data) {
    if (const nlohmann::json* infos = qvSafetyObjectForKey(data, "addInfoVos"); infos && infos->is_array()) {
        for (const auto& entry : *infos) {
            if (!entry.is_object()) continue;
            // "addType" is the field's name here and must be text; in "addConfigs" below the same
            // key is a number giving the type.
            const nlohmann::json* name = qvSafetyObjectForKey(entry, "addType");
            if (!name || !name->is_string()) continue;
            initModelInQVWithAdType(name->get<std::string>(), qvSafetyObjectForKey(entry, "appKey"));
        }
    }
    // Handled independently of the first list, so a missing or malformed "addInfoVos" does not
    // stop the switches from being applied.
    if (const nlohmann::json* configs = qvSafetyObjectForKey(data, "addConfigs");
        configs && configs->is_array()) {
        for (const auto& entry : *configs) {
            if (!entry.is_object()) continue;
            const nlohmann::json* zone = qvSafetyObjectForKey(entry, "zone");
            if (!zone || !zone->is_string()) continue;
            initModelQVWithZone(zone->get<std::string>(), qvSafetyIntegerForKey(entry, "disflag"),
                                qvSafetyIntegerForKey(entry, "addType"));
        }
    }
}

// Move-assigns a freshly built object, so each field returns to its initializer in the class,
// including fields added later. The constructor and this assignment are private, which leaves the
// class itself as the only place that can do it.
void PublicUserInfo::resetAll() {
    *this = PublicUserInfo();
}
