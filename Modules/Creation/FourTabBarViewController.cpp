/*
 * Puts the make page on screen, fills it with templates from the network and turns its taps into
 * pushed screens. Template data goes from the network answer through the main queue into
 * paperMakeNewV->listDataArr, and a later tap comes back as an item number resolved against that
 * same list. The album video entry alone is gated: the user info and a stored flag decide whether
 * the maker opens at once or after a video ad, with a second ad network as the fallback. The
 * notification tokens carry that wait from one call to the next, so they are removed as answers
 * come in.
 */
#include "Creation/FourTabBarViewController.hpp"

#include "Advertising/AdmobMgr.hpp"
#include "Advertising/QVAdmobVideo.hpp"
#include "Advertising/QVBuadMgr.hpp"
#include "Advertising/QVBuadVideo.hpp"
#include "Backend/NetworkManager.hpp"
#include "Backend/PublicUserInfo.hpp"
#include "Common/FileToolMgr.hpp"
#include "Common/QVAnalysisMgr.hpp"
#include "Common/SVProgressHUDCategory.hpp"
#include "Common/ScreenMetrics.hpp"
#include "Creation/CalendarPaperViewController.hpp"
#include "Creation/DynamicPhotoViewController.hpp"
#include "Creation/FlashingPhotoViewController.hpp"
#include "Creation/RotatePhotoViewController.hpp"
#include "Creation/TempleDesViewController.hpp"
#include "Creation/TemplePlayVideoViewController.hpp"
#include "Creation/VideoMakedViewController.hpp"
#include "Detail/DownVideoView.hpp"
#include "Foundation/DispatchQueue.hpp"
#include "Foundation/NSUserDefaults.hpp"
#include "Foundation/WeakSelf.hpp"
#include "UIKit/UIColor.hpp"
#include "UIKit/UINavigationController.hpp"
#include "UIKit/UIScreen.hpp"
#include "UIKit/UIWindow.hpp"

CGFloat FourTabBarViewController::tabBarHeight() {
    return isTallScreen() ? 83 : 49;
}

// The page has to exist before the request goes out, because an answer that finds paperMakeNewV
// null is dropped.
void FourTabBarViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    view()->setBackgroundColor(UIColor::whiteColor());
    createWallpapersMakeNewInVC();
    requestNetworkInTemDes();
}

void FourTabBarViewController::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    // Hidden on each appearance rather than once at load, since the bar belongs to the navigation
    // controller that this screen shares with the makers it pushes.
    if (auto navigation = navigationController()) navigation->setNavigationBarHidden(true, animated);
    QVAnalysisMgr::logBeginViewName(kPageName);
    QVAnalysisMgr::qvUmengClickEvent("TapEvent", "制作页面展示次数");
    QVAnalysisMgr::qvUmengClickEvent("MakepageShowEvent", "制作页面展示次数");
}

void FourTabBarViewController::viewDidAppear(bool animated) {
    UIViewController::viewDidAppear(animated);
    // Checked each time the tab appears, but it only tells the user: the template request is not
    // repeated here.
    if (!NetworkManager::judgeHaveNetwork())
        SVProgressHUDCategory::SVProgressHUDShowRoundRectMsg("网络丢失啦~", nullptr);
}

void FourTabBarViewController::viewWillDisappear(bool animated) {
    UIViewController::viewWillDisappear(animated);
    // Closes the page view begun in viewWillAppear, so both calls must use the same page name.
    QVAnalysisMgr::logEndViewName(kPageName);
}

void FourTabBarViewController::createWallpapersMakeNewInVC() {
    const CGSize size = view()->bounds().size;
    // The page stops above the tab bar. On a tall screen a view 800 pt high gives a page of 800 −
    // 83 = 717 pt, on other screens 751 pt.
    paperMakeNewV = FourTabBarView::initWithFrame(CGRectMake(0, 0, size.width, size.height - tabBarHeight()));
    view()->addSubview(paperMakeNewV);
    // The controller owns the page and the page owns these blocks, so a strong capture would form
    // a cycle that keeps both alive.
    auto weak = weakOf(this);
    paperMakeNewV->tapVideoMakeBtnBlock = [weak](bool) {
        if (auto self = weak.lock()) self->tapVideoMakeBtnAction();
    };
    paperMakeNewV->tapImgGenerateBtnBlock = [weak](bool) {
        if (auto self = weak.lock()) self->tapFlashingBtnAction();
    };
    paperMakeNewV->tapTempleDesCellSelectBlock = [weak](NSInteger item) {
        if (auto self = weak.lock()) self->tapTempleDesAction(item);
    };
    paperMakeNewV->tapCalendarPaperBtnActionBlock = [weak](NSInteger index) {
        if (auto self = weak.lock()) self->tapCalendarPaperBtnAction(index);
    };
}

void FourTabBarViewController::requestNetworkInTemDes() {
    auto weak = weakOf(this);
    NetworkManager::getTemDesSRCWithSuccess(
        [weak](const nlohmann::json& answer) {
            // A null answer or one without models ends here, which leaves the page and the
            // templates it already shows as they were.
            if (answer.is_null()) return;
            auto models = TemDesModel::modelsFromAnswer(answer);
            if (models.empty()) return;
            // Views may only be touched on the main queue. The controller is looked up again
            // there, since it can be gone by the time the block runs.
            DispatchQueue::main()->async([weak, models = std::move(models)] {
                auto self = weak.lock();
                if (!self || !self->paperMakeNewV) return;
                // The list has to be stored before the refresh, which builds or reloads the grid
                // from it.
                self->paperMakeNewV->listDataArr = models;
                self->paperMakeNewV->createListCollectionViewWithRefresh();
            });
        },
        [](const NSError&) {});
}

// ---- Album video entry ---------------------------------------------------------------------------------

void FourTabBarViewController::pushVideoMaker() {
    if (auto navigation = navigationController())
        navigation->pushViewController(std::make_shared<VideoMakedViewController>(), true);
}

// Opens the maker directly when the user info asks for no video or when an earlier ad has already
// set kAlbumUnlockKey. Otherwise albumvideomakevideotype picks the way to the ad: any value but 0
// starts it at once, while 0 first shows a prompt whose button starts it.
void FourTabBarViewController::tapVideoMakeBtnAction() {
    const PublicUserInfo& info = PublicUserInfo::getInfo();
    if (!info.albumvideomakefullvideopear ||
        NSUserDefaults::standardUserDefaults().boolForKey(kAlbumUnlockKey)) {
        pushVideoMaker();
        return;
    }
    if (info.albumvideomakevideotype != 0) {
        showBuadVideo();
        return;
    }
    auto prompt = DownVideoView::initWithFrame(UIScreen::mainScreen().bounds(), false);
    auto weak = weakOf(this);
    prompt->setTapSeeVideoBtnActionBlock([weak](bool) {
        if (auto self = weak.lock()) self->showBuadVideo();
    });
    // Over the key window's root, so that the prompt covers the tab bar too.
    UIViewControllerPtr root;
    if (auto window = UIWindow::keyWindow()) root = window->rootViewController();
    (root ? root->view() : view())->addSubview(prompt);
}

void FourTabBarViewController::showBuadVideo() {
    // Only the shared manager asked here reports this request, and only its first report counts.
    auto weak = weakOf(this);
    // Observers left from an earlier fallback would still react to an AdMob report and push the
    // maker during this new attempt.
    stopWatchingAdmob();
    // Registered before the video is requested, so that a report sent right away is not missed.
    buadVideoToken_ = NSNotificationCenter::defaultCenter().addObserverForName(
        QVBuadVideo::kNotification, QVBuadVideo::sharedInstance().get(), nullptr,
        [weak](const NSNotification& notification) {
            if (auto self = weak.lock()) self->watchVideoNotification(notification);
        });
    QVBuadMgr::qvShowVideoWithVideoId(PublicUserInfo::getInfo().buald_albumvideomake_videoid, sharedOf(this));
}

// Settles the first ad's outcome. A close stores the unlock, so later taps skip the ad, and opens
// the maker. Any other value, including a missing key read as an empty string, moves on to the
// AdMob rewarded ad.
void FourTabBarViewController::watchVideoNotification(const NSNotification& notification) {
    buadVideoToken_.remove();
    const std::string value = notification.userInfo.value(QVBuadVideo::kKeyCloseOrFail, "");
    if (value == QVBuadVideo::kValueClose) {
        NSUserDefaults::standardUserDefaults().setBool(true, kAlbumUnlockKey);
        pushVideoMaker();
        return;
    }
    auto weak = weakOf(this);
    const void* admob = QVAdmobVideo::sharedInstance().get();
    // The two observers form a pair: whichever report comes first removes both. A reward opens the
    // maker, while a close or failure that comes before it just ends the wait.
    admobRewardToken_ = NSNotificationCenter::defaultCenter().addObserverForName(
        QVAdmobVideo::kNotificationGetReward, admob, nullptr, [weak](const NSNotification&) {
            if (auto self = weak.lock()) self->showAdmobVideoFailOrClose();
        });
    admobFailToken_ = NSNotificationCenter::defaultCenter().addObserverForName(
        QVAdmobVideo::kNotificationCloseOrFail, admob, nullptr, [weak](const NSNotification&) {
            if (auto self = weak.lock()) self->stopWatchingAdmob();
        });
    AdmobMgr::admobShowAdmobRewardIdWithRewardId(PublicUserInfo::getInfo().aldmobVideoId);
}

// Runs on the AdMob reward. Removing the observers first keeps a repeated reward from pushing a
// second maker. kAlbumUnlockKey is not written on this path, so the next tap goes through the gate
// again.
void FourTabBarViewController::showAdmobVideoFailOrClose() {
    stopWatchingAdmob();
    pushVideoMaker();
}

void FourTabBarViewController::stopWatchingAdmob() {
    admobRewardToken_.remove();
    admobFailToken_.remove();
}

// ---- Other entries -------------------------------------------------------------------------------------

void FourTabBarViewController::tapFlashingBtnAction() {
    if (auto navigation = navigationController())
        navigation->pushViewController(std::make_shared<FlashingPhotoViewController>(), true);
}

void FourTabBarViewController::tapRotatePhotoBtnAction() {
    if (auto navigation = navigationController())
        navigation->pushViewController(std::make_shared<RotatePhotoViewController>(), true);
}

// Item 1 is the three-stack maker and has no template, so it is handled before the lookup. Around
// it, item 0 opens listDataArr[0], item 2 opens listDataArr[1] and item 3 opens listDataArr[2]. A
// tap with no template behind it does nothing.
void FourTabBarViewController::tapTempleDesAction(NSInteger item) {
    if (item == FourTabBarView::kRotateItem) {
        tapRotatePhotoBtnAction();
        return;
    }
    const TemDesModelPtr model = paperMakeNewV ? paperMakeNewV->templateAtItem(item) : nullptr;
    if (!model) return;
    auto preview = std::make_shared<TemplePlayVideoViewController>();
    // The folder is named by the template's videoId, which is also passed as fileName, so the two
    // must stay in step.
    preview->unzipVideoPath = FileToolMgr::getTempleDesSavePathInDocument() + "/" + model->videoId;
    preview->fileName = model->videoId;
    preview->videoCoverBg = model->videoImg;
    preview->videoPreviewURL = model->videoPreviewUrl;
    preview->downloadVideoSrc = model->videoSrc;
    if (auto navigation = navigationController()) navigation->pushViewController(preview, true);
}

// The index goes both into the event label, where 2 gives "日历壁纸-2-点击次数", and to the calendar
// screen, so the statistics and the opened style use the same number.
void FourTabBarViewController::tapCalendarPaperBtnAction(NSInteger index) {
    QVAnalysisMgr::qvUmengClickEvent("UmengCalendarPaperEvent",
                                     "日历壁纸-" + std::to_string(index) + "-点击次数");
    auto calendar = std::make_shared<CalendarPaperViewController>();
    calendar->calendarPaperIndex = index;
    if (auto navigation = navigationController()) navigation->pushViewController(calendar, true);
}

// The false branch goes through the ad gate of tapVideoMakeBtnAction instead of pushing the maker
// directly.
void FourTabBarViewController::tapTemDesOrVideoMakeAction(bool isTemDes) {
    if (isTemDes) {
        tapTempleDesBtnAction();
    } else {
        tapVideoMakeBtnAction();
    }
}

void FourTabBarViewController::tapTempleDesBtnAction() {
    if (auto navigation = navigationController())
        navigation->pushViewController(std::make_shared<TempleDesViewController>(), true);
}

void FourTabBarViewController::tapDynamicBtnAction() {
    if (auto navigation = navigationController())
        navigation->pushViewController(std::make_shared<DynamicPhotoViewController>(), true);
}

void FourTabBarViewController::fullVideoDelegateAdDidClose() {
    pushVideoMaker();
}

// The flag is ignored: a failed video opens the maker just as a closed one does, and neither
// stores the unlock.
void FourTabBarViewController::fullVideoDelegateDidFailOrRenderFail(bool) {
    pushVideoMaker();
}
