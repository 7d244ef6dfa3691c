/*
 * Runs the application from launch to termination: start-up, tracking permission, launch video,
 * splash ads, incoming links and push messages. Start-up waits for the network monitor, a stored
 * authorisation or a timeout, and hasRun_ lets just one of them through. Then the configuration is
 * requested, the SDKs start with the ids it brought, the tab bar replaces the placeholder, and the
 * launch video leads into the splash. Each splash source reports closed or failed through a block,
 * and a failure may pass on to another source. Flags in the user defaults decide whether a return
 * to the foreground shows a splash.
 */
#include "Common/AppDelegate.hpp"

#include <filesystem>

#include "Advertising/ABUSplashAdMgr.hpp"
#include "Advertising/AdmobMgr.hpp"
#include "Advertising/GdtSplashMgr.hpp"
#include "Advertising/QVAdmobSplashMgr.hpp"
#include "Advertising/QVBuadMgr.hpp"
#include "Advertising/QVBuadSplash.hpp"
#include "Backend/NetDataMgr.hpp"
#include "Backend/PublicServiceNetMgr.hpp"
#include "Backend/PublicUserInfo.hpp"
#include "Common/FileToolMgr.hpp"
#include "Common/IDFATrackViewController.hpp"
#include "Common/NullCustomizeView.hpp"
#include "Common/QVAnalysisMgr.hpp"
#include "Common/QVLaunchViewController.hpp"
#include "Common/SVProgressHUDCategory.hpp"
#include "Common/SafetyDic.hpp"
#include "Common/ToolMgr.hpp"
#include "Common/WMNetworkAccessibity.hpp"
#include "Detail/PhotoDetailViewModel.hpp"
#include "Foundation/AppContainer.hpp"
#include "Foundation/BuildSettings.hpp"
#include "Foundation/DispatchQueue.hpp"
#include "Foundation/NSBundle.hpp"
#include "Foundation/NSFileManager.hpp"
#include "Foundation/NSNotificationCenter.hpp"
#include "Foundation/NSUserDefaults.hpp"
#include "Foundation/RunLoop.hpp"
#include "Foundation/WorkFiles.hpp"
#include "Graphics/UIImage.hpp"
#include "MineShare/ShareQQHandleURLDelegate.hpp"
#include "MineShare/ShareWechatHandleURLDelegate.hpp"
#include "SDKs/ATTrackingManager.hpp"
#include "SDKs/Ads/ABUAdSDKManager.hpp"
#include "SDKs/Ads/BUAdSDKManager.hpp"
#include "SDKs/Ads/GADMobileAds.hpp"
#include "SDKs/Ads/GDTSDKConfig.hpp"
#include "Photos/PhotoLibraryStore.hpp"
#include "SDKs/QQApiInterface.hpp"
#include "SDKs/ShareOutbox.hpp"
#include "SDKs/TencentOAuth.hpp"
#include "SDKs/UMessage.hpp"
#include "SDKs/UmengAnalytics.hpp"
#include "SDKs/WXApi.hpp"
#include "UIKit/UIColor.hpp"
#include "UIKit/UIDevice.hpp"
#include "UIKit/UIScreen.hpp"
#include "UIKit/WKWebView.hpp"

#ifndef WP_BUILD_RESOURCES_DIR
// Stands in when the build sets no directory; launchVideoPath tests for that before it builds a
// path.
#define WP_BUILD_RESOURCES_DIR ""
#endif

using json = nlohmann::json;

namespace {

NSUserDefaults& defaults() {
    return NSUserDefaults::standardUserDefaults();
}

void post(const char* name) {
    NSNotificationCenter::defaultCenter().postNotificationName(name);
}

void event(const std::string& eventId, const std::string& label) {
    QVAnalysisMgr::qvUmengClickEvent(eventId, label);
}

constexpr const char* kRequestEvent = "UserRequestEvent";
constexpr const char* kSplashEvent = "umengQVBuadSplashKey";
constexpr const char* kTrackingEvent = "UmengTrackingEvent";

// The per-launch flags, in the order they are reset.
constexpr const char* kPerLaunchFlags[] = {
    "SettingLivepaperUserDefault",    "DownloadLivepaperUserDefault",         "SettingStaticpaperUserDefault",
    "DownloadStaticpaperUserDefault", "CoupleGroupDownUserDefault",           "AvatarDownUserDefault",
    "CheckNewVersionUserDefault",     "AlbumMakeLivepaperUnlonckUserDefault",
};

// The user agent is fetched at most once per process.
std::atomic<bool> gUserAgentFetchStarted{false};

// The slot from the configuration wins, and the one in the build settings fills in when there is
// none. It is looked up at the moment of showing, so a configuration that arrived in the meantime
// counts.
std::string launchPangleSlot() {
    const auto& slot = PublicUserInfo::getInfo().buadLaunchId;
    return ToolMgr::qvIsHaveString(slot) ? slot : BuildSettings::string("pangleDefaultLaunchSlotId");
}

std::string foregroundPangleSlot() {
    const auto& slot = PublicUserInfo::getInfo().buadBackgroundId;
    return ToolMgr::qvIsHaveString(slot) ? slot : BuildSettings::string("pangleDefaultForegroundSlotId");
}

// Every folder the application's work writes temporaries into: the detail view's live and static
// download folders, the templates' folder (packages, unpacking, the composed movie), the makers'
// folders, Caches (theme pictures, the theme list, download landings, the Live Photo pair), tmp
// (composition scratch files), and the folders that atomic writes go to: the settings of the container
// and of the app group, the keychain, the device's identity, the share outbox and the photo library.
std::vector<std::string> workFolders() {
    const std::string search = FileToolMgr::getSearchWallpapersPathInDocument();
    return {stringByAppendingPathComponent(search, PhotoDetailViewModel::kLiveDownloadFolder),
            stringByAppendingPathComponent(search, PhotoDetailViewModel::kStaticDownloadFolder),
            FileToolMgr::getTempleDesSavePathInDocument(),
            FileToolMgr::getRotateSavePathInDocument(),
            FileToolMgr::getMyMakeSavePathInDoc(),
            FileToolMgr::getVideoMakeSavePathInDocument(),
            FileToolMgr::getCacheFilePath(),
            AppContainer::temporaryPath(),
            AppContainer::preferencesPath(),
            AppContainer::appGroupPreferencesPath(BuildSettings::string("appGroupSuite")),
            AppContainer::keychainPath(),
            AppContainer::devicePath(),
            ShareOutbox::outboxPath(),
            stringByAppendingPathComponent(AppContainer::photoLibraryPath(), PhotoLibraryStore::kAssetFolder)};
}

}  // namespace

AppDelegatePtr AppDelegate::shared() {
    // Null when there is no delegate or it is of another class, so callers test the result.
    return std::dynamic_pointer_cast<AppDelegate>(UIApplication::sharedApplication().delegate());
}

AppDelegate::~AppDelegate() {
    // The timer's block holds only a weak reference and would do nothing by now; cancelling also
    // takes it off the run loop.
    if (undecidedTimer_) RunLoop::main().cancel(undecidedTimer_);
}

// --- Start-up --------------------------------------------------------------------------------------------

bool AppDelegate::applicationDidFinishLaunchingWithOptions(UIApplication& application, const json& options) {
    // Kept because push registration needs the options much later, in sdkStartsAndScreens.
    // Anything but an object becomes an empty object.
    launchOptions = options.is_object() ? options : json::object();
    application.setIdleTimerDisabled(true);
    // Before any work of this launch: what the work cut off by the last exit left behind.
    WorkFiles::sweep(workFolders());

    window = std::make_shared<UIWindow>(UIScreen::mainScreen().bounds());
    window->setBackgroundColor(UIColor::whiteColor());
    // A placeholder that stays until createUI puts the tab bar controller in its place.
    window->setRootViewController(std::make_shared<QVLaunchViewController>());
    window->makeKeyAndVisible();

    // The placeholder's refresh asks for the configuration the same way the start-up does.
    NullCustomizeView::configurationRequest = [](std::function<void(bool)> completion) {
        psusbslsiscsSsesrsvsiscsesCsosnsfsisgsNsetworkRequestWithBlock(std::move(completion));
    };

    std::weak_ptr<AppDelegate> weak = weak_from_this();
    getAppServiceGetNetworkAuthorizedStatusWithBlock([weak](bool authorized) {
        if (auto self = weak.lock()) self->startUpGate(authorized);
    });
    // An authorisation stored by an earlier launch starts things without waiting for the monitor.
    // The key has to be tested first: exchange sets hasRun_ even when nothing follows, and then
    // neither startUpGate nor the timeout could start the application. If one of them has already
    // run, exchange returns true and this call is skipped.
    if (defaults().boolForKey(kNetworkAuthorizedKey) && !hasRun_.exchange(true))
        haveNetworkAuthorizedRequest();

    WXApi::registerApp(BuildSettings::string("wechatAppId"), BuildSettings::string("universalLinkBase"));
    TencentOAuth::initWithAppId(BuildSettings::string("qqAppId"), "",
                                std::make_shared<ShareQQHandleURLDelegate>());

    // The key is written in applicationWillTerminate, so launches count as a new user until that
    // has run once.
    if (defaults().boolForKey(kUserAlreadyComingKey))
        event("OldUserEvent", "活跃用户");
    else
        event("NewUserEvent", "新增用户");
    return true;
}

// Both notifiers are installed before the monitor starts, so that its first report isn't missed.
// The block can run more than once, because the monitor may report again when the state changes;
// startUpGate copes with that through hasRun_.
void AppDelegate::getAppServiceGetNetworkAuthorizedStatusWithBlock(std::function<void(bool)> block) {
    std::weak_ptr<AppDelegate> weak = weak_from_this();
    WMNetworkAccessibity::setStateDidUpdateNotifier([weak, block](WMNetworkAccessibleState state) {
        auto self = weak.lock();
        if (!self) return;
        // Stops the timeout before the tracking prompt can open. Otherwise the start-up could run
        // while the user is still reading it.
        if (state == WMNetworkAccessible || state == WMNetworkRestricted) self->networkDecided();
        if (state == WMNetworkAccessible) {
            if (self->judgeNeedIDFATracking()) {
                // The user's answer is left out on purpose of the result: the block gets true
                // either way, since it tells about the network and not about tracking.
                self->packageIDFAATTrackingWithCompleteBlock([block](bool) { block(true); });
            } else {
                block(true);
            }
        } else if (state == WMNetworkRestricted) {
            block(false);
        }
    });
    WMNetworkAccessibity::setFirstCheckNotifier([weak] {
        if (auto self = weak.lock()) self->armUndecidedNetworkFallback();
    });
    WMNetworkAccessibity::start();
}

void AppDelegate::armUndecidedNetworkFallback() {
    // Nothing to arm once the start-up has run, the monitor has decided, or a timer is already
    // waiting.
    if (hasRun_.load() || networkDecided_ || undecidedTimer_.load()) return;
    std::weak_ptr<AppDelegate> weak = weak_from_this();
    undecidedTimer_ = RunLoop::main().scheduleAfter(kUndecidedNetworkWait, [weak] {
        auto self = weak.lock();
        if (!self) return;
        // Cleared first, because haveNetworkAuthorizedRequest cancels any timer still recorded and
        // this one is already firing.
        self->undecidedTimer_ = 0;
        // Run as if accessible, without recording an authorisation the monitor never gave.
        if (!self->hasRun_.exchange(true)) self->haveNetworkAuthorizedRequest();
    });
}

// From the monitor's first accessible or restricted report on, the start-up waits for the gate alone
// (behind the tracking prompt, however long the user takes to answer it).
void AppDelegate::networkDecided() {
    // Set before the cancel, so a first-check report that comes later can't arm a new timer.
    networkDecided_ = true;
    cancelUndecidedNetworkFallback();
}

void AppDelegate::cancelUndecidedNetworkFallback() {
    // Swapping in 0 takes the id out in one step, so the same timer isn't cancelled twice.
    if (const auto timer = undecidedTimer_.exchange(0)) RunLoop::main().cancel(timer);
}

void AppDelegate::startUpGate(bool authorized) {
    // Stored on each report, also after the start-up has run, since the next launch reads it to
    // decide whether to wait. A restricted report stores false, yet the start-up still goes ahead.
    defaults().setBool(authorized, kNetworkAuthorizedKey);
    defaults().synchronize();
    if (hasRun_.exchange(true)) return;
    haveNetworkAuthorizedRequest();
}

// Callers must have won hasRun_ first, as nothing in here stops a second run. The request's result
// is ignored: after a failure the SDKs and screens still start, with whatever PublicUserInfo
// holds.
void AppDelegate::haveNetworkAuthorizedRequest() {
    cancelUndecidedNetworkFallback();
    setAppLaunchInitSomethingData();
    std::weak_ptr<AppDelegate> weak = weak_from_this();
    psusbslsiscsSsesrsvsiscsesCsosnsfsisgsNsetworkRequestWithBlock([weak](bool) {
        if (auto self = weak.lock()) self->sdkStartsAndScreens();
    });
}

void AppDelegate::setAppLaunchInitSomethingData() {
    for (const char* key : kPerLaunchFlags) defaults().setBool(false, key);
    // A true left over from the last run would make applicationWillEnterForeground skip its
    // splash.
    defaults().setBool(false, kComingShareKey);
}

void AppDelegate::psusbslsiscsSsesrsvsiscsesCsosnsfsisgsNsetworkRequestWithBlock(
    std::function<void(bool)> block) {
    PublicServiceNetMgr::publicServiceADConfigWithSuccess(
        [block](const json& answer) {
            // An answer that isn't an object is treated like a failed request: the key goes to
            // false and nothing is applied.
            if (!answer.is_object()) {
                defaults().setBool(false, kConfigRequestedKey);
                if (block) block(false);
                return;
            }
            // Applied before the block runs, because the block's callers go on to read
            // PublicUserInfo, for example for the advertising app ids.
            applyConfigurationAnswer(answer);
            defaults().setBool(true, kConfigRequestedKey);
            if (block) block(true);
        },
        [block](const NSError*) {
            defaults().setBool(false, kConfigRequestedKey);
            if (block) block(false);
        });
}

void AppDelegate::applyConfigurationAnswer(const json& answer) {
    const json* found = qvSafetyObjectForKey(answer, "data");
    // A missing "data", or one that isn't an object, becomes an empty object and is still handed
    // on, so the answer counts as a success.
    const json data = found && found->is_object() ? *found : json::object();
    // A text token is stored on every answer; the keychain item keeps the first non-empty one. A token
    // of any other kind is no token.
    if (auto it = data.find("token"); it != data.end() && it->is_string()) {
        defaults().setString(it->get<std::string>(), kTokenKey);
        ToolMgr::setKleyClhainPlublicSlerviceTlolklenWithSlaveOlbject(&*it);
    }
    PublicUserInfo::getInfo().applyConfigurationData(data);
}

// The order matters. The ad SDKs take their ids from PublicUserInfo, so the configuration must be
// in by now, and startScreen adds the launch picture to the tab bar controller's view, so createUI
// has to come before it.
void AppDelegate::sdkStartsAndScreens() {
    // Drops a flag left by an earlier run, which would otherwise swallow the first foreground
    // splash.
    defaults().setBool(false, kPaperDetailKey);
    defaults().synchronize();
    registerUM();
    umengPushInitWithLaunchOptions(launchOptions);
    initAndLoadAdmobAD();
    initBuadInit();
    initGdtSDK();
    initABUAd();
    createUI();
    startScreen();
}

void AppDelegate::registerUM() {
    UmengAnalytics::startWithAppKey(BuildSettings::string("umengAppKey"), "App Store");
}

void AppDelegate::umengPushInitWithLaunchOptions(const json& options) {
    UMessageRegisterEntity entity;
    entity.types = UMessageAuthorizationOptionBadge | UMessageAuthorizationOptionSound |
                   UMessageAuthorizationOptionAlert;
    // The delegate is in place before registration, so that a notification that opened the
    // application can be delivered to it.
    UNUserNotificationCenter::currentNotificationCenter().delegate =
        std::static_pointer_cast<UNUserNotificationCenterDelegate>(shared_from_this());
    UMessage::registerForRemoteNotificationsWithLaunchOptions(options, entity, [](bool, const NSError*) {});
}

void AppDelegate::initAndLoadAdmobAD() {
    AdmobMgr::admobInitWithAdmobAppId(PublicUserInfo::getInfo().aldmobappid);
}

void AppDelegate::initBuadInit() {
    QVBuadMgr::qvBuadInit();
}

void AppDelegate::initGdtSDK() {
    GdtSplashMgr::gdtConfigApp(PublicUserInfo::getInfo().gdtAppId);
}

void AppDelegate::initABUAd() {
    // Each block runs when the mediation SDK sets its adapter up.
    ABUAdmobPersonaliseConfigAdapter::configAdapterWithBlock([] {
        GADMobileAds::sharedInstance().requestConfiguration().testDeviceIdentifiers = {
            GADSimulatorID, BuildSettings::string("adTestDeviceId")};
    });
    ABUGdtPersonaliseConfigAdapter::configAdapterWithBlock([] { GDTSDKConfig::enableGPS(false); });
    ABUKsPersonaliseConfigAdapter::configAdapterWithBlock([] {});
    ABUPanglePersonaliseConfigAdapter::configAdapterWithBlock([] { BUAdSDKManager::setOfflineType(0); });
    ABUAdSDKManager::setThemeStatus(1);
    QVBuadMgr::changeBundleId();
    // Comes last, so the adapter blocks and the theme are set by the time the SDK sets itself up
    // with the app id.
    ABUAdSDKManager::setupSDKWithAppId(PublicUserInfo::getInfo().buadAppId);
}

void AppDelegate::createUI() {
    tabBarVC = UIBaseTabBarViewController::createTabBarFrame();
    // Releases the placeholder. From here on the splash code gets the tab bar controller as the
    // window's root.
    window->setRootViewController(tabBarVC);
    window->makeKeyAndVisible();
}

// --- Tracking ----------------------------------------------------------------------------------------------

bool AppDelegate::systemHasTrackingPrompt() {
    const std::string version = UIDevice::currentDevice().systemVersion();
    // atoi reads the digits up to the first other character, so "14.5" gives 14 and "9.3" gives 9.
    // Comparing the texts would put "9.3" after "14". Text without a leading number gives 0 and
    // means no prompt.
    return std::atoi(version.c_str()) >= 14;
}

void AppDelegate::resetUserAgentFetchGuard() {
    // Lets getUserAgentCompletionHandler start another fetch within the same process.
    gUserAgentFetchStarted = false;
}

// More than a test: on systems without the prompt it stores the advertising identifier straight
// away. On the others a stored user agent serves as the mark that the tracking step has been done,
// so the answer is true only while none is stored.
bool AppDelegate::judgeNeedIDFATracking() {
    if (!systemHasTrackingPrompt()) {
        saveDeviceIDFA();
        return false;
    }
    return defaults().stringForKey(PublicServiceNetMgr::kWebUserAgentKey).value_or("").empty();
}

void AppDelegate::packageIDFAATTrackingWithCompleteBlock(std::function<void(bool)> done) {
    std::weak_ptr<AppDelegate> weak = weak_from_this();
    getUserAgentCompletionHandler([weak, done](bool storedAlready) {
        auto self = weak.lock();
        if (!self) return;
        // With the user agent in store no prompt is shown, and true here doesn't mean that the
        // user gave permission.
        if (storedAlready) {
            PublicServiceNetMgr::requestPlublwicSeprviceUlserIwnfoCpollect();
            if (done) done(true);
            return;
        }
        getIDFAWindow();
        event(kTrackingEvent, "权限追踪弹框-展示");
        self->requestIDFACompletionHandler([done](bool allowed) {
            if (allowed) {
                PublicServiceNetMgr::requestPlublwicSeprviceUlserIwnfoCpollect();
                event(kTrackingEvent, "权限追踪弹框-获取权限");
            } else {
                event(kTrackingEvent, "权限追踪弹框-无权限");
            }
            if (done) done(allowed);
            // Window work belongs on the main queue. The window is hidden only after done has
            // returned, so the start-up is on its way by then.
            DispatchQueue::main()->async([] { hiddenIDFAWindow(); });
        });
    });
}

void AppDelegate::getUserAgentCompletionHandler(std::function<void(bool)> done) {
    if (!defaults().stringForKey(PublicServiceNetMgr::kWebUserAgentKey).value_or("").empty()) {
        if (done) done(true);
        return;
    }
    // Once a fetch has begun, a further call returns without calling done. The first call's done
    // is the one that carries the start-up on.
    if (gUserAgentFetchStarted.exchange(true)) return;
    auto webView = std::make_shared<WKWebView>();
    // Held in a member because the local pointer ends with this method, and the web view has to
    // live until the script has answered. The callback lets go of it.
    userAgentWebView_ = webView;
    std::weak_ptr<AppDelegate> weak = weak_from_this();
    webView->evaluateJavaScript("navigator.userAgent", [weak, done](const json& result, const NSError*) {
        // A result that isn't text is stored as an empty string, which judgeNeedIDFATracking reads
        // as not stored, so the next launch tries again.
        defaults().setString(result.is_string() ? result.get<std::string>() : std::string(),
                             PublicServiceNetMgr::kWebUserAgentKey);
        if (auto self = weak.lock()) self->userAgentWebView_.reset();
        if (done) done(false);
    });
}

void AppDelegate::requestIDFACompletionHandler(std::function<void(bool)> done) {
    // Older systems have nothing to ask, so the identifier is stored and permission counts as
    // given.
    if (!systemHasTrackingPrompt()) {
        saveDeviceIDFA();
        if (done) done(true);
        return;
    }
    ATTrackingManager::requestTrackingAuthorizationWithCompletionHandler(
        [done](ATTrackingManagerAuthorizationStatus status) {
            const bool allowed = status == ATTrackingManagerAuthorizationStatus::Authorized;
            // Saved before done runs, so whatever done starts can already read it under kIdfaKey.
            if (allowed) saveDeviceIDFA();
            if (done) done(allowed);
        });
}

void AppDelegate::saveDeviceIDFA() {
    defaults().setString(ToolMgr::getDeviceIDFA(), PublicServiceNetMgr::kIdfaKey);
    defaults().synchronize();
}

std::shared_ptr<UIWindow> AppDelegate::getIDFAWindow() {
    auto self = shared();
    if (!self) return nullptr;
    // Built on first use and kept after that; hiddenIDFAWindow only hides it, and later calls show
    // the same window again.
    if (!self->idfaWindow) {
        self->idfaWindow = std::make_shared<UIWindow>(UIScreen::mainScreen().bounds());
        self->idfaWindow->setHidden(false);
        // One above UIKit's normal level of 0, where the main window stays, so this window covers
        // it.
        self->idfaWindow->setWindowLevel(1);
        self->idfaWindow->setRootViewController(std::make_shared<IDFATrackViewController>());
    }
    self->idfaWindow->setHidden(false);
    return self->idfaWindow;
}

void AppDelegate::hiddenIDFAWindow() {
    if (auto self = shared(); self && self->idfaWindow) self->idfaWindow->setHidden(true);
}

// --- Launch video and splash -----------------------------------------------------------------------------

void AppDelegate::startScreen() {
    // The picture comes first because the video view is added inside it.
    addLaunchImageForSleepToLoad();
    launchScreenVideo();
}

void AppDelegate::addLaunchImageForSleepToLoad() {
    auto launch = std::make_shared<QVLaunchViewController>();
    launch->view()->setFrame(UIScreen::mainScreen().bounds());
    // The controller is made only to learn the picture's name and is dropped when this method
    // ends. Without a name the image view stays blank but still covers the tabs.
    const auto name = launch->createUIInLaunchVC();
    const CGSize size = UIScreen::mainScreen().bounds().size;
    launchVideoAddIV = std::make_shared<UIImageView>(CGRect{0, 0, size.width, size.height});
    if (name) launchVideoAddIV->setImage(UIImage::imageNamed(*name));
    launchVideoAddIV->setContentMode(UIViewContentMode::ScaleAspectFill);
    // Image views ignore touches by default and would let them through to the tab bar underneath.
    launchVideoAddIV->setUserInteractionEnabled(true);
    launchVideoAddIV->accessibilityIdentifier = "launchVideoAddIV";
    tabBarVC->view()->addSubview(launchVideoAddIV);
}

std::string AppDelegate::launchVideoPath() {
    // The bundle's video has priority over the generated one in the build directory. With neither
    // a bundled file nor a build directory the path is empty.
    if (auto path = NSBundle::mainBundle().pathForResource("startscreen", "mp4")) return *path;
    const std::string generated = std::string(WP_BUILD_RESOURCES_DIR) + "/startscreen.mp4";
    return std::string(WP_BUILD_RESOURCES_DIR).empty() ? std::string() : generated;
}

void AppDelegate::launchScreenVideo() {
    const CGSize size = UIScreen::mainScreen().bounds().size;
    launchVideoView = std::make_shared<WallpapersPlayVideoView>(CGRect{0, 0, size.width, size.height});
    launchVideoView->setBackgroundColor(UIColor::clearColor());
    launchVideoView->accessibilityIdentifier = "launchVideoView";
    launchVideoAddIV->addSubview(launchVideoView);
    launchVideoView->videoURL = launchVideoPath();
    launchVideoView->isStartUse = true;
    launchVideoView->configVideoPlay();
    std::weak_ptr<AppDelegate> weak = weak_from_this();
    // The end comes after a fixed time and not with the video's last frame, so a video that is
    // missing or doesn't play can't hold up the launch.
    DispatchQueue::main()->after(kLaunchVideoSeconds, [weak] {
        if (auto self = weak.lock()) self->endLaunchVideo();
    });
}

void AppDelegate::endLaunchVideo() {
    // The splash is requested while the launch picture still covers the tabs; only then are the
    // video and the picture taken away. The null tests let this run again without harm.
    showSatrtOrBgAD(true);
    if (launchVideoAddIV) launchVideoAddIV->setImage(nullptr);
    if (launchVideoView) {
        launchVideoView->stopAndRelease();
        launchVideoView->removeFromSuperview();
        launchVideoView.reset();
    }
    if (launchVideoAddIV) {
        launchVideoAddIV->removeFromSuperview();
        launchVideoAddIV.reset();
    }
}

// Sets up the blocks of the chosen source and then asks it to show. The managers are shared and
// keep their blocks between requests, so each route sets its own before showing; otherwise a
// launch block could answer a foreground splash.
void AppDelegate::showSatrtOrBgAD(bool isStart) {
    auto& config = PublicUserInfo::getInfo();
    UIViewControllerPtr root = window ? window->rootViewController() : nullptr;
    UIViewPtr rootView = root ? root->view() : nullptr;
    std::weak_ptr<AppDelegate> weak = weak_from_this();
    // Turns a method into a callback that does nothing once the delegate is gone. The shared
    // managers may keep the callback for long, so it mustn't own the delegate.
    auto run = [weak](void (AppDelegate::*step)()) {
        return [weak, step] {
            if (auto self = weak.lock()) (self.get()->*step)();
        };
    };
    auto buad = QVBuadSplash::sharedInstance();
    auto gdt = GdtSplashMgr::sharedInstance();
    auto admob = QVAdmobSplashMgr::shareInstance();
    auto abu = ABUSplashAdMgr::sharedInstance();

    if (isStart) {
        // With the launch splash switched off the closing steps still run, so playback, the rating
        // request and the message come as they do after an ad.
        if (!config.launchsplashaldpear) {
            launchSplashClose();
            return;
        }
        // launchSplashClose and launchSplashFail both post the matching continue notification, so
        // each route has to end in one of them.
        post(kPausePlayNotification);
        event(kRequestEvent, "开屏广告请求次数");
        auto close = run(&AppDelegate::launchSplashClose);
        auto fail = run(&AppDelegate::launchSplashFail);
        // Chain P: the launch Pangle splash.
        auto chainP = [buad, root, rootView, close, fail] {
            buad->buadSplashWillVisible = [](bool) { event(kSplashEvent, "N穿山甲广告_启动_有效展示"); };
            // True means the ad was closed and ends the chain. False goes to launchSplashFail,
            // which tries AdMob.
            buad->buadSplashAdDidIsCloseOrFail = [close, fail](bool closed) {
                if (closed) return close();
                event(kSplashEvent, "N穿山甲广告_启动_请求失败");
                fail();
            };
            buad->showQVSplashAdWithId(launchPangleSlot(), root, rootView, true);
        };
        // The order of sources by type: 0 is mediation, then Pangle, then AdMob; 1 is AdMob, then
        // Pangle; 2 is GDT, then AdMob; any other value is Pangle, then AdMob. For type 0 with two
        // failures the path is chainP, launchSplashFail and finally launchSplashAdmob.
        switch (config.aldlaunchtype) {
            case 0: {
                event(kSplashEvent, "N聚合广告_启动_请求");
                abu->ABUSplashAdMgrBlockDidLoad = [](bool) { event(kRequestEvent, "请求成功次数"); };
                abu->ABUSplashAdMgrBlockWillVisible = [](bool) {
                    event(kRequestEvent, "有效展示");
                    event(kSplashEvent, "N聚合广告_启动_有效展示");
                    post(kPausePlayNotification);
                };
                abu->ABUSplashAdMgrBlockLoadFailOrClose = [close, chainP](bool closed) {
                    if (closed) return close();
                    event(kRequestEvent, "请求失败次数");
                    event(kSplashEvent, "N聚合广告_启动_请求失败");
                    event(kSplashEvent, "N穿山甲广告_启动_请求");
                    chainP();
                };
                // The id is copied now, so the delayed call uses the value of this moment. The
                // window is held weakly, so the delay doesn't keep it alive.
                const std::string unit = config.abuad_launch_splashid;
                std::weak_ptr<UIWindow> mainWindow = window;
                DispatchQueue::main()->after(kMediationSplashDelay, [abu, unit, root, mainWindow] {
                    abu->showABUSplashWithSplashId(unit, root, mainWindow.lock());
                });
                break;
            }
            case 1:
                admob->admoSplashMgrCloseOrFailBlock = [buad, root, rootView, close](bool closed) {
                    if (closed) return close();
                    buad->buadSplashWillVisible = [](bool) {};
                    // Pangle's failure also goes to close here. launchSplashFail would ask AdMob
                    // again, which has just failed.
                    buad->buadSplashAdDidIsCloseOrFail = [close](bool) { close(); };
                    buad->showQVSplashAdWithId(launchPangleSlot(), root, rootView, true);
                };
                admob->showAdmobSplashWithSplashId(config.aldmobLaunchSplashId, root);
                break;
            case 2:
                gdt->gdtSplashMgrAsdCloseOrFailBlock = [close, fail](bool closed) {
                    closed ? close() : fail();
                };
                gdt->showGDTSplashAdWithId(config.gdtLaunchSplashId, rootView, root);
                break;
            default:
                chainP();
                break;
        }
        return;
    }

    // Off means no ad, but playback is still told to continue.
    if (!config.bgsplashaldpear) {
        bgSplashClose();
        return;
    }
    post(kPausePlayNotification);
    auto close = run(&AppDelegate::bgSplashClose);
    auto fail = run(&AppDelegate::bgSplashFail);
    // Chain Q: the foreground Pangle splash.
    auto chainQ = [buad, root, rootView, close, fail] {
        buad->buadSplashWillVisible = [](bool) {
            event(kSplashEvent, "N穿山甲广告_后台启动_有效展示");
            post(kPausePlayNotification);
        };
        buad->buadSplashAdDidIsCloseOrFail = [close, fail](bool closed) {
            if (closed) return close();
            event(kSplashEvent, "N穿山甲广告_后台启动_请求失败");
            fail();
        };
        buad->showQVSplashAdWithId(foregroundPangleSlot(), root, rootView, true);
    };
    // Same order of sources as at launch, with chainQ in the place of chainP.
    switch (config.aldbgtype) {
        case 0:
            event(kSplashEvent, "N聚合广告_后台启动_请求");
            // No did-load event in front; a launch request's block must not fire for this one.
            abu->ABUSplashAdMgrBlockDidLoad = nullptr;
            abu->ABUSplashAdMgrBlockWillVisible = [](bool) {
                event(kSplashEvent, "N聚合广告_后台启动_有效展示");
                post(kPausePlayNotification);
            };
            abu->ABUSplashAdMgrBlockLoadFailOrClose = [close, chainQ](bool closed) {
                if (closed) return close();
                event(kSplashEvent, "N聚合广告_后台启动_请求失败");
                event(kSplashEvent, "N穿山甲广告_后台启动_请求");
                chainQ();
            };
            // Shown at once, without the delay the launch request has.
            abu->showABUSplashWithSplashId(config.abuad_bglaunch_splashid, root, window);
            break;
        case 1:
            admob->admoSplashMgrCloseOrFailBlock = [buad, root, rootView, close](bool closed) {
                if (closed) return close();
                buad->buadSplashWillVisible = [](bool) { post(kPausePlayNotification); };
                // Both outcomes close, for the same reason as at launch: AdMob has had its turn.
                buad->buadSplashAdDidIsCloseOrFail = [close](bool) { close(); };
                buad->showQVSplashAdWithId(foregroundPangleSlot(), root, rootView, true);
            };
            admob->showAdmobSplashWithSplashId(config.aldmobBgSplashId, root);
            break;
        case 2:
            gdt->gdtSplashMgrAsdCloseOrFailBlock = [close, fail](bool closed) { closed ? close() : fail(); };
            gdt->showGDTSplashAdWithId(config.gdtBgSplashId, rootView, root);
            break;
        default:
            chainQ();
            break;
    }
}

void AppDelegate::launchSplashClose() {
    post(kContinuePlayNotification);
    ToolMgr::systemRateInAppWithIsManual(false);
    // The number is random and not a count of anything. A draw of 13 gives 13 % 5 = 3, so the
    // message says 8; unsigned draws give 5 to 9.
    SVProgressHUDCategory::SVProgressHUDShowRoundRectMsg(
        "发现" + std::to_string(5 + ToolMgr::random32() % 5) + "张新壁纸", nullptr);
}

// Playback goes on and the message shows before AdMob is asked, so the user doesn't wait for a
// last try that may fail. The rating request is left to launchSplashAdmob, after the ad.
void AppDelegate::launchSplashFail() {
    event(kSplashEvent, "N谷歌_启动_请求");
    post(kContinuePlayNotification);
    SVProgressHUDCategory::SVProgressHUDShowRoundRectMsg(
        "发现" + std::to_string(5 + ToolMgr::random32() % 5) + "张新壁纸", nullptr);
    std::weak_ptr<AppDelegate> weak = weak_from_this();
    auto admob = QVAdmobSplashMgr::shareInstance();
    // The flag is ignored: closed or failed, the chain ends here. Setting the block also replaces
    // one left from type 1, which would start Pangle again.
    admob->admoSplashMgrCloseOrFailBlock = [weak](bool) {
        if (auto self = weak.lock()) self->launchSplashAdmob();
    };
    admob->showAdmobSplashWithSplashId(PublicUserInfo::getInfo().aldmobLaunchSplashId,
                                       window ? window->rootViewController() : nullptr);
}

void AppDelegate::launchSplashAdmob() {
    ToolMgr::systemRateInAppWithIsManual(false);
}

void AppDelegate::bgSplashClose() {
    post(kContinuePlayNotification);
}

void AppDelegate::bgSplashFail() {
    event(kSplashEvent, "N谷歌_后台启动_请求");
    post(kContinuePlayNotification);
    std::weak_ptr<AppDelegate> weak = weak_from_this();
    auto admob = QVAdmobSplashMgr::shareInstance();
    // As at launch, AdMob is the last source, and both outcomes lead to bgSplashAdmob.
    admob->admoSplashMgrCloseOrFailBlock = [weak](bool) {
        if (auto self = weak.lock()) self->bgSplashAdmob();
    };
    admob->showAdmobSplashWithSplashId(PublicUserInfo::getInfo().aldmobBgSplashId,
                                       window ? window->rootViewController() : nullptr);
}

void AppDelegate::bgSplashAdmob() {
    // One event for both outcomes, as the callback doesn't pass on which it was.
    event(kSplashEvent, "N谷歌_失败或关闭");
}

// --- Lifecycle, URLs, push, windows ----------------------------------------------------------------------

bool AppDelegate::applicationOpenURLOptions(UIApplication&, const std::string& url,
                                            const UIApplicationOpenURLOptions&) {
    return handleOpenURL(url);
}

bool AppDelegate::handleOpenURL(const std::string& url) {
    // The handlers are asked in turn and the first that takes the URL ends the search: WeChat,
    // then Tencent's login by URL, then its login by universal link. What is left goes to the QQ
    // interface, first as a plain URL and, if refused, as a universal link.
    if (WXApi::handleOpenURL(url, std::make_shared<ShareWechatHandleURLDelegate>())) return true;
    if (TencentOAuth::CanHandleOpenURL(url)) return TencentOAuth::HandleOpenURL(url);
    if (TencentOAuth::CanHandleUniversalLink(url)) return TencentOAuth::HandleUniversalLink(url);
    if (!QQApiInterface::handleOpenURL(url, std::make_shared<ShareQQHandleURLDelegate>()))
        QQApiInterface::handleOpenUniversallink(url, std::make_shared<ShareQQHandleURLDelegate>());
    // Handled or not, the URL was the application's to take.
    return true;
}

bool AppDelegate::applicationContinueUserActivityRestorationHandler(
    UIApplication&, const NSUserActivity& activity, std::function<void(const std::vector<std::string>&)>) {
    // An activity without a web address is still offered to WeChat, as an empty link.
    const std::string link = activity.webpageURL.value_or("");
    if (WXApi::handleOpenUniversalLink(link, std::make_shared<ShareWechatHandleURLDelegate>())) return true;
    if (activity.activityType == NSUserActivityTypeBrowsingWeb && activity.webpageURL &&
        TencentOAuth::CanHandleUniversalLink(link)) {
        // QQ sharing and Tencent login both get the link, but only the login's answer is returned.
        QQApiInterface::handleOpenUniversallink(link, std::make_shared<ShareQQHandleURLDelegate>());
        return TencentOAuth::HandleUniversalLink(link);
    }
    return true;
}

void AppDelegate::applicationWillEnterForeground(UIApplication&) {
    // No splash while the share flag is set. The flag isn't cleared here, so it holds for further
    // returns too.
    if (defaults().boolForKey(kComingShareKey)) return;
    if (defaults().boolForKey(kPaperDetailKey)) {
        // This flag works once: it spares the present return and is cleared, so the next one shows
        // a splash again.
        defaults().setBool(false, kPaperDetailKey);
        defaults().synchronize();
        return;
    }
    showSatrtOrBgAD(false);
}

void AppDelegate::applicationWillTerminate(UIApplication&) {
    // From the next launch on, the user is reported as an active one and not as new.
    if (!defaults().boolForKey(kUserAlreadyComingKey)) defaults().setBool(true, kUserAlreadyComingKey);
    deleteMVIDFile();
    event("UmengLivePaperAppWillTerminate", "监听应用进程被终止");
}

void AppDelegate::deleteMVIDFile() {
    const std::string tmp = AppContainer::temporaryPath();
    auto& files = NSFileManager::defaultManager();
    // Goes through subfolders too and yields paths relative to tmp, so the folder is put in front
    // again below. A match such as "a/b.mvid" is found at that depth.
    auto enumerator = files.enumeratorAtPath(tmp);
    if (!enumerator) return;
    while (auto relative = enumerator->nextObject()) {
        // The comparison is exact, so a file ending in ".MVID" stays.
        if (std::filesystem::path(*relative).extension() != ".mvid") continue;
        bool isDirectory = false;
        files.fileExistsAtPath(tmp + "/" + *relative, &isDirectory);
        // Must come before the removal, or the enumerator would go on into a folder that no longer
        // exists.
        if (isDirectory) enumerator->skipDescendants();
        files.removeItemAtPath(tmp + "/" + *relative);
    }
}

void AppDelegate::applicationDidReceiveRemoteNotificationFetchCompletionHandler(UIApplication&, const json&,
                                                                                std::function<void(int)>) {}

void AppDelegate::userNotificationCenterWillPresentNotificationWithCompletionHandler(
    UNUserNotificationCenter&, const UNNotification& notification,
    std::function<void(UNNotificationPresentationOptions)> completionHandler) {
    const auto& request = notification.request;
    // The cast succeeds only for notifications that came by push; local ones skip the push SDK and
    // are just presented.
    if (std::dynamic_pointer_cast<UNPushNotificationTrigger>(request.trigger)) {
        // Turns off the SDK's own alert, since the options below already have the system show one.
        UMessage::setAutoAlert(false);
        UMessage::didReceiveRemoteNotification(request.content.userInfo);
    }
    completionHandler(UNNotificationPresentationOptionBadge | UNNotificationPresentationOptionSound |
                      UNNotificationPresentationOptionAlert);
}

void AppDelegate::userNotificationCenterDidReceiveNotificationResponseWithCompletionHandler(
    UNUserNotificationCenter&, const UNNotificationResponse& response,
    std::function<void()> completionHandler) {
    const auto& request = response.notification.request;
    if (std::dynamic_pointer_cast<UNPushNotificationTrigger>(request.trigger))
        UMessage::didReceiveRemoteNotification(request.content.userInfo);
    // Called for push and local notifications alike, as the system waits for it to learn that the
    // response has been dealt with.
    completionHandler();
}

std::shared_ptr<UIWindow> AppDelegate::getInterstitialWindow() {
    auto self = shared();
    if (!self) return nullptr;
    // Built once and then reused; later calls only make it visible again, without making it the
    // key window.
    if (!self->buadInterstitialWindow) {
        self->buadInterstitialWindow = std::make_shared<UIWindow>(UIScreen::mainScreen().bounds());
        self->buadInterstitialWindow->setHidden(false);
        // One above the level of getPopViewWindow, 10010, so an interstitial covers a pop-up when
        // both are showing.
        self->buadInterstitialWindow->setWindowLevel(10011);
        self->buadInterstitialWindow->setRootViewController(std::make_shared<UIViewController>());
    }
    self->buadInterstitialWindow->setHidden(false);
    return self->buadInterstitialWindow;
}

std::shared_ptr<UIWindow> AppDelegate::getPopViewWindow() {
    if (!popviewWindow) {
        popviewWindow = std::make_shared<UIWindow>(UIScreen::mainScreen().bounds());
        popviewWindow->setHidden(false);
        popviewWindow->setWindowLevel(10010);
        popviewWindow->setRootViewController(std::make_shared<UIViewController>());
    }
    // Unlike the interstitial's window, this one also becomes the key window on each call, so
    // keyboard input goes to the pop-up.
    popviewWindow->makeKeyAndVisible();
    return popviewWindow;
}
