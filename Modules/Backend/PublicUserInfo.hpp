#pragma once
// The process-wide server configuration, filled at start-up from the configuration answer: ad
// networks' application and slot ids, one switch per ad placement and feature, the network or prompt
// type of each rewarded and feed placement, feed intervals, the free-download counters, the tab order
// and the update-check switch. Empty (texts "", switches off, numbers 0) until an answer arrives;
// nothing is stored on the device. Written and read on the main thread.

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

class PublicUserInfo {
public:
    // The shared instance, created thread-safely on first use.
    static PublicUserInfo& getInfo();

    // Sets the field named name (the entry's "addType") from appKey by the field's type: a text field
    // takes the value's text form, a 32-bit field its integer value (saturating), a 64-bit field its
    // integer value, a switch its boolean value. A missing (nullptr) or null value leaves a text empty
    // and a number 0. A name that names no field changes nothing.
    PublicUserInfo& initModelInQVWithAdType(const std::string& name, const nlohmann::json* appKey);
    // Sets the switch named zone to (orange == 1) and, for the fourteen placements that have one, its
    // type field to aldtype.
    PublicUserInfo& initModelQVWithZone(const std::string& zone, long long orange, long long aldtype);
    // Applies a decrypted configuration answer's "data": every "addInfoVos" entry, then every
    // "addConfigs" entry, in order. Entries of other shapes are skipped.
    void applyConfigurationData(const nlohmann::json& data);
    // Back to the empty configuration (tests).
    void resetAll();

    // Slots and application ids ("addInfoVos"). Texts are "" while absent.
    std::string abuad_launch_splashid;
    std::string abuad_bglaunch_splashid;
    std::string abualdpaperdownvideoid;
    std::string abualdfeedid;
    std::string buadAppId;
    std::string buadLaunchId;
    std::string buadBackgroundId;
    std::string buadLivePaperDownVideoId;
    std::string buald_searchview_interstiid;
    std::string buald_livepapergroup_feedid;
    std::string buald_paperdetailbottom_bannerid;
    std::string buad_secret_videoId;
    std::string buad_homepageitem_feedId;
    std::string buad_success_feedId;
    std::string buad_my_bannerId;
    std::string buald_staticpapergroup_feedid;
    std::string buald_papersort_interstitialid;
    std::string buald_albumvideomake_videoid;
    std::string buald_livepapermore_feedid;
    std::string buald_staticpapermore_feedid;
    std::string buald_avatarmore_feedid;
    std::string bualdwidgetbgsavefullscreenvideo;
    std::string bualdthemeinstallrewardvideo;
    std::string aldmobappid;
    std::string aldmobLaunchSplashId;
    std::string aldmobBgSplashId;
    std::string aldmobsplashadid;
    std::string aldmobbgsplashadid;
    std::string aldmobVideoId;
    std::string aldmob_calendarsave_interstiId;
    std::string aldmobpaperdownvideoid;
    std::string gdtAppId;
    std::string gdtLaunchSplashId;
    std::string gdtBgSplashId;
    std::string staticpaper_list_buadfeedadId;
    std::int32_t staticpaper_listbuadFeed_interval = 0;
    std::string staticpaper_secretpaper_buadvideoId;
    std::int32_t staticpaper_secretpaper_interval = 0;
    std::string staticpaper_dolwnlolad_bualdvideoId;
    std::string staticpaper_selt_bualdvideoId;
    std::int32_t buald_staticpapergroup_interval = 0;
    std::string papersShlowNum;
    std::int32_t find_livepapergroup_sholwintwerval = 0;
    std::int32_t paper_down_originnnum = 0;
    std::int32_t paper_down_watchvideomnum = 0;
    std::int32_t paper_down_intervalznum = 0;
    std::int32_t livepapermore_sholwintwerval = 0;
    std::int32_t staticpapermore_sholwintwerval = 0;
    std::int32_t avatarmore_sholwintwerval = 0;

    // Placement switches and their network or prompt types ("addConfigs").
    bool launchsplashaldpear = false;
    std::int64_t aldlaunchtype = 0;
    bool bgsplashaldpear = false;
    std::int64_t aldbgtype = 0;
    bool livepapersdolwnloawdpear = false;
    std::int64_t livepapersdolwnvideotype = 0;
    bool staticpaperdolwnpear = false;
    std::int64_t staticpapersdolwnvideotype = 0;
    bool couplesgroupdolwnpear = false;
    std::int64_t couplesgroupvideotype = 0;
    bool albumvideomakefullvideopear = false;
    std::int64_t albumvideomakevideotype = 0;
    bool themeinstallshowrewardvideo = false;
    std::int64_t themeinstallaldtype = 0;
    bool secretpapervideo = false;
    std::int64_t secretpaperaldtype = 0;
    bool staticpaperlistbualdfeedpear = false;
    std::int64_t staticpaperlistbualdfeedtype = 0;
    bool searchresultfeedpear = false;
    std::int64_t searchresultfeedtype = 0;
    bool livepapermorefeedpear = false;
    std::int64_t livepapermorefeedtype = 0;
    bool findlivepapergroupfeedpear = false;
    std::int64_t findlivepapergroupfeedtype = 0;
    bool staticpapermorefeedpear = false;
    std::int64_t staticpapermorefeedtype = 0;
    bool avatarmorefeedpear = false;
    std::int64_t avatarmorefeedtype = 0;
    bool searchviewbualdinterstipear = false;
    bool livepaperdetailbottombannerpear = false;
    bool staticpaperdetailbottombannerpear = false;
    bool isfirsttabbarpear = false;
    bool papersortinterstipear = false;
    bool versionupdatepear = false;
    bool calendarsaveinterstialpear = false;
    bool widgetbgsaveshowfullscreenvideo = false;

private:
    PublicUserInfo() = default;
    PublicUserInfo(const PublicUserInfo&) = delete;
    PublicUserInfo& operator=(PublicUserInfo&&) = default;
};
