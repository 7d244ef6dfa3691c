/*
 * Runs the theme detail page: it binds the buttons of ThemePaperDownView, saves the wallpapers to
 * the album and guards the way to the icon installer. An install tap either opens the installer at
 * once or starts a rewarded video on the network the server names; the video's delegate callback
 * then unlocks, falls back to AdMob or goes on to the installer. The ad managers are given this
 * controller as delegate, and two of them also as root, so the appearance callbacks take those
 * references back. isShowingVideo_ tells these callbacks whether a video still needs its root.
 */
#include "Personalisation/ThemePaperDownViewController.hpp"

#include "Backend/NetworkManager.hpp"
#include "Backend/PublicUserInfo.hpp"
#include "Common/FileToolMgr.hpp"
#include "Common/Html5ViewController.hpp"
#include "Common/NSStringCategoryNSString.hpp"
#include "Common/QVAnalysisMgr.hpp"
#include "Common/SafetyArr.hpp"
#include "Detail/DownStatusView.hpp"
#include "Foundation/BuildSettings.hpp"
#include "Foundation/DispatchQueue.hpp"
#include "Foundation/NSUserDefaults.hpp"
#include "Foundation/WeakSelf.hpp"
#include "Media/ImgMgr.hpp"
#include "Personalisation/ThemePaperInstallViewController.hpp"
#include "UIKit/UIColor.hpp"
#include "UIKit/UINavigationController.hpp"

namespace {

// Replaces the first "%@" and leaves a format without one unchanged. The inserted value is not
// scanned again, so a title that itself contains "%@" stays as it is.
std::string filled(const char* format, const std::string& value) {
    std::string text = format;
    if (auto at = text.find("%@"); at != std::string::npos) text.replace(at, 2, value);
    return text;
}

// The wallpapers of one download tap: the toast waits for every one of them.
struct DownloadBatch {
    int remaining = 0;
    bool failed = false;
};

}  // namespace

// "InstallPaper-%@" with the title "Sky" gives "InstallPaper-Sky". The key depends on nothing but
// the title, so two themes with the same title share one unlock.
std::string ThemePaperDownViewController::unlockKeyForTitle(const std::string& themeTitle) {
    return filled("InstallPaper-%@", themeTitle);
}

void ThemePaperDownViewController::viewDidLoad() {
    view()->setBackgroundColor(UIColor::whiteColor());
    themePaperDownV =
        ThemePaperDownView::initWithFrame(view()->bounds(), listSelectType, previewType, themeTitle,
                                          themeIcon, themeAuthor, themeUserNum, themeInsidePreviewArr);
    view()->addSubview(themePaperDownV);
    auto weak = weakOf(this);
    // Binds a button to a member function through a weak reference: the controller owns the view
    // and thereby the buttons, and a strong capture would keep it alive. The view must be built
    // first, since the buttons are read from it.
    auto bind = [weak](const UIButtonPtr& button, void (ThemePaperDownViewController::*action)()) {
        button->addTarget(
            [weak, action](UIControl&) {
                if (auto self = weak.lock()) ((*self).*action)();
            },
            UIControlEventTouchUpInside);
    };
    bind(themePaperDownV->navView->navSuperBackBtn, &ThemePaperDownViewController::tapBackBtnAction);
    bind(themePaperDownV->installTutorialBtn, &ThemePaperDownViewController::tapInstallTutorialBtnAction);
    bind(themePaperDownV->themeDownBtn, &ThemePaperDownViewController::tapThemePaperDownBtnAction);
    bind(themePaperDownV->themeInstallBtn, &ThemePaperDownViewController::tapThemePaperInstallBtnAction);
}

void ThemePaperDownViewController::viewDidDisappear(bool animated) {
    UIViewController::viewDidDisappear(animated);
    // A video covering the screen still needs its root; any other screen (the installer, the
    // tutorial) leaves this one without one, so nothing keeps it alive once it is popped.
    if (!isShowingVideo_) releaseAdRootControllers();
}

void ThemePaperDownViewController::didMoveToParentViewController(UIViewController* parent) {
    UIViewController::didMoveToParentViewController(parent);
    // The parent is null when the controller is removed and set when it is added, so a push leaves
    // the managers alone.
    if (!parent) releaseAdManagers();
}

void ThemePaperDownViewController::releaseAdRootControllers() {
    if (buadVideo) buadVideo->showRootVC.reset();
    if (abuvideoMgr) abuvideoMgr->rootVC.reset();
}

void ThemePaperDownViewController::releaseAdManagers() {
    // The roots are cleared before the managers are dropped, so a manager that something else
    // still holds no longer refers to this controller as its root.
    releaseAdRootControllers();
    isShowingVideo_ = false;
    buadVideo.reset();
    admobVideo.reset();
    abuvideoMgr.reset();
}

void ThemePaperDownViewController::tapBackBtnAction() {
    if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

void ThemePaperDownViewController::tapInstallTutorialBtnAction() {
    QVAnalysisMgr::qvUmengClickEvent(kEvent, "点击安装教程次数");
    auto page = std::make_shared<Html5ViewController>();
    page->setTitle(kTutorialTitle);
    page->requestUrl = BuildSettings::string("themeTutorialUrl");
    if (auto navigation = navigationController()) navigation->pushViewController(page, true);
}

void ThemePaperDownViewController::tapThemePaperDownBtnAction() {
    // Both events are counted before the addresses are looked at, so a tap on a theme without
    // downloads is counted too.
    QVAnalysisMgr::qvUmengClickEvent(kEvent, filled("%@点击下载主题壁纸次数", themeTitle));
    QVAnalysisMgr::qvUmengClickEvent(kEvent, "总的下载壁纸次数");
    std::vector<std::string> urls;
    for (std::size_t i = 0; i < 2; ++i) {
        if (const std::string* url = qvSafetyArrayObjectAtIndexVerify(themeDownloadArr, i))
            urls.push_back(NSStringCategoryNSString::judgeChineseHandleWithStr(*url));
    }
    if (urls.empty()) return;
    auto batch = std::make_shared<DownloadBatch>();
    // The full count is set before the first request starts; otherwise a download that finished
    // early could bring it to zero and show the toast too soon.
    batch->remaining = int(urls.size());
    auto weak = weakOf(this);
    // Has to run exactly once for each address. With two pictures, a success lowers remaining to 1
    // and returns; a failure after it sets failed, reaches 0 and shows the failure toast. One
    // failed picture therefore makes the whole tap a failure, even though the other was saved. If
    // the page is gone by then, no toast is shown.
    auto finish = [weak, batch](bool ok) {
        if (!ok) batch->failed = true;
        if (--batch->remaining > 0) return;
        if (auto self = weak.lock()) self->showDownloadResult(!batch->failed);
    };
    for (const auto& url : urls) {
        NetworkManager::downloadSRC(
            url, FileToolMgr::getCacheFilePath(), nullptr,
            [finish](const std::string& filePath, const NSError* error) {
                if (error || filePath.empty()) {
                    finish(false);
                    return;
                }
                auto image = UIImage::imageWithContentsOfFile(filePath);
                if (!image) {
                    // A file that is no picture would otherwise be handed back by every later tap.
                    FileToolMgr::removeItemWithPath(filePath);
                    finish(false);
                    return;
                }
                ImgMgr::saveImgToAlbumWithImg(
                    image, [finish](const UIImagePtr&, const std::optional<NSError>& saveError) {
                        const bool saved = !saveError.has_value();
                        // The save result is counted on the main queue, because finish changes a
                        // counter without a lock and may add the toast to the view.
                        DispatchQueue::main()->async([finish, saved] { finish(saved); });
                    });
            },
            NetDataMgr::DownloadKind::Picture);
    }
}

void ThemePaperDownViewController::showDownloadResult(bool succeeded) {
    auto toast = DownStatusView::initDownStatusInSuccessWithFrame(
        view()->bounds(), succeeded, 1, succeeded ? kDownloadSucceeded : kDownloadFailed);
    view()->addSubview(toast);
}

void ThemePaperDownViewController::tapThemePaperInstallBtnAction() {
    QVAnalysisMgr::qvUmengClickEvent(kEvent, "总的安装图标点击次数");
    // Kept in a field because the video reports back later, and unlockAndInstall writes the unlock
    // under this key.
    themeTitleKey = unlockKeyForTitle(themeTitle);
    // A key that was never written reads as false, so a new theme counts as locked.
    const bool locked = !NSUserDefaults::standardUserDefaults().boolForKey(themeTitleKey);
    if (PublicUserInfo::getInfo().themeinstallshowrewardvideo && locked)
        showBuadRewardVideo();
    else
        executeThemePaperInstall();
}

void ThemePaperDownViewController::showBuadRewardVideo() {
    const auto& info = PublicUserInfo::getInfo();
    auto self = sharedOf(this);
    const long type = info.themeinstallaldtype;
    // Set before a video is shown, because the video may cover this page and trigger
    // viewDidDisappear, which would otherwise clear the root it is using. A type without a network
    // leaves the flag false.
    isShowingVideo_ = type == 0 || type == 1 || type == 3;
    switch (type) {
        case 3:
            // The manager is created on the first video and reused afterwards. The root is passed
            // with each show, which restores what releaseAdRootControllers cleared in between.
            if (!buadVideo) {
                buadVideo = std::make_shared<QVBuadVideo>();
                buadVideo->delegate = std::static_pointer_cast<QVBuadVideoDelegate>(self);
            }
            buadVideo->showQVBuadVideoWithId(info.bualdthemeinstallrewardvideo, self);
            break;
        case 1:
            if (!admobVideo) {
                admobVideo = std::make_shared<QVAdmobVideo>();
                admobVideo->delegate = std::static_pointer_cast<QVAdmobVideoDelegate>(self);
            }
            admobVideo->showAdmobRewardAdWithAdId(info.aldmobpaperdownvideoid);
            break;
        case 0:
            if (!abuvideoMgr) {
                abuvideoMgr = std::make_shared<ABUVideoMgr>();
                abuvideoMgr->delegate = std::static_pointer_cast<ABUVideoMgrDelegate>(self);
            }
            abuvideoMgr->abuVideoMgrShowWithId(info.abualdpaperdownvideoid, self);
            break;
        default:
            // No network of that number: the tap has no further effect.
            break;
    }
}

// Second attempt after another network gave no reward, with its own ad id. It cannot loop, since
// the AdMob callback goes to the installer whatever the outcome.
void ThemePaperDownViewController::showAdmobFallback() {
    isShowingVideo_ = true;
    if (!admobVideo) {
        admobVideo = std::make_shared<QVAdmobVideo>();
        admobVideo->delegate = std::static_pointer_cast<QVAdmobVideoDelegate>(sharedOf(this));
    }
    admobVideo->showAdmobRewardAdWithAdId(PublicUserInfo::getInfo().aldmobVideoId);
}

void ThemePaperDownViewController::unlockAndInstall() {
    // The flag is cleared before the installer is pushed, so that viewDidDisappear releases the ad
    // roots when the installer covers this page.
    isShowingVideo_ = false;
    NSUserDefaults::standardUserDefaults().setBool(true, themeTitleKey);
    executeThemePaperInstall();
}

// This network reports a single value: a close counts as watched and unlocks the theme, anything
// else leads to the AdMob attempt.
void ThemePaperDownViewController::buadVideoDelegateFailOrClose(bool isClose) {
    if (isClose)
        unlockAndInstall();
    else
        showAdmobFallback();
}

// Only the reward flag decides; the failure flag is ignored, so a video that ended without a
// reward is followed by the AdMob attempt as well.
void ThemePaperDownViewController::ABUVideoMgrDelegateRewardVideoIsFail(bool, bool isCloseGetReward) {
    if (isCloseGetReward)
        unlockAndInstall();
    else
        showAdmobFallback();
}

void ThemePaperDownViewController::admobVideoDelegateRewardVideoIsFail(bool, bool isCloseGetReward) {
    // An AdMob video always ends in the installer; only an earned reward unlocks the theme.
    isShowingVideo_ = false;
    if (isCloseGetReward)
        unlockAndInstall();
    else
        executeThemePaperInstall();
}

std::string ThemePaperDownViewController::installerBackgroundAddress() const {
    const std::size_t index = listSelectType == 0 ? 1 : 0;
    const std::string* url = qvSafetyArrayObjectAtIndexVerify(themeDownloadArr, index);
    // An empty address is a valid result: ThemePaperInstallView then loads no background picture.
    return url ? NSStringCategoryNSString::judgeChineseHandleWithStr(*url) : std::string();
}

// Reached directly from the tap when no video is due, and otherwise from the video callbacks. The
// event is counted here, so it covers installs that got past the gate rather than taps.
void ThemePaperDownViewController::executeThemePaperInstall() {
    QVAnalysisMgr::qvUmengClickEvent(kEvent, filled("%@点击安装图标次数", themeTitle));
    auto installer = std::make_shared<ThemePaperInstallViewController>();
    installer->listSelectedType = listSelectType;
    installer->themeTitle = themeTitle;
    installer->themeIconListMuArr = themeIconListMuArr;
    installer->themeDownStr = installerBackgroundAddress();
    if (auto navigation = navigationController()) navigation->pushViewController(installer, true);
}
