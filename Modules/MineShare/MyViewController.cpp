/*
 * Connects the mine tab's buttons to the screens they open and runs the banner above the tab bar.
 * viewDidLoad builds the content view before asking for the banner, because a rendered banner
 * shortens that view's list. Most taps push a new screen; the rating tap loads a store sheet
 * first, and the contact tap leaves the app. Banner results arrive as notifications, and the first
 * one ends the observation.
 */
#include "MineShare/MyViewController.hpp"

#include "Backend/NetworkManager.hpp"
#include "Backend/PublicUserInfo.hpp"
#include "Common/Html5ViewController.hpp"
#include "Common/QVAnalysisMgr.hpp"
#include "Common/SVProgressHUDCategory.hpp"
#include "Common/ScreenMetrics.hpp"
#include "Common/SuggestViewController.hpp"
#include "Common/ToolMgr.hpp"
#include "Creation/MyMakeVideoViewController.hpp"
#include "Foundation/BuildSettings.hpp"
#include "Foundation/NSStringUtils.hpp"
#include "Foundation/NSUserDefaults.hpp"
#include "Foundation/WeakSelf.hpp"
#include "MineShare/MyCollectViewController.hpp"
#include "MineShare/MyTutorialViewController.hpp"
#include "UIKit/UIApplication.hpp"
#include "UIKit/UINavigationController.hpp"
#include "UIKit/UIScreen.hpp"

MyViewController::~MyViewController() = default;

// The tall value is the 49-point bar plus the 34 points below it, the same sum createUIInMyView
// subtracts. The two must stay in step, or the list and the banner would no longer meet at the
// same edge.
CGFloat MyViewController::tabBarHeight() {
    return isTallScreen() ? 83 : 49;
}

CGFloat MyViewController::bannerPlaceholderHeight() {
    const CGSize screen = UIScreen::mainScreen().bounds().size;
    return screen.width == 375 && screen.height == 667 ? 50 : 70;
}

std::string MyViewController::groupCardURL() {
    // The number fills the first place of the format and the key the second, so the order of the
    // arguments matters.
    return formatString(kGroupCardFormat, BuildSettings::string("supportGroupNumber").c_str(),
                        BuildSettings::string("supportGroupKey").c_str());
}

// --- Lifecycle --------------------------------------------------------------------------------------------

void MyViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    view()->setBackgroundColor(UIColor::whiteColor());
    createUIInMyView();
    addBannerAd();
}

void MyViewController::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    if (auto navigation = navigationController()) navigation->setNavigationBarHidden(true, animated);
    // The page begin is paired with the end in viewWillDisappear. These events are logged on every
    // appearance, including the return from a pushed screen.
    QVAnalysisMgr::logBeginViewName(kPageName);
    QVAnalysisMgr::qvUmengClickEvent("TapEvent", kShowLabel);
    QVAnalysisMgr::qvUmengClickEvent("MypageShowEvent", kShowLabel);
}

void MyViewController::viewDidAppear(bool animated) {
    UIViewController::viewDidAppear(animated);
    if (!NetworkManager::judgeHaveNetwork())
        SVProgressHUDCategory::SVProgressHUDShowRoundRectMsg(kNoNetworkText, nullptr);
}

void MyViewController::viewWillDisappear(bool animated) {
    UIViewController::viewWillDisappear(animated);
    // The bar is kept hidden on the way out too, so it doesn't slide in while the next screen is
    // coming.
    if (auto navigation = navigationController()) navigation->setNavigationBarHidden(true, animated);
    QVAnalysisMgr::logEndViewName(kPageName);
}

// --- Building ---------------------------------------------------------------------------------------------

void MyViewController::createUIInMyView() {
    const CGSize screen = UIScreen::mainScreen().bounds().size;
    // On an 812-point tall screen this gives 812 - 49 - 34 = 729 points, which ends the view at
    // the tab bar's top.
    const CGFloat height = screen.height - 49 - (isTallScreen() ? 34 : 0);
    myView = MyView::initWithFrame(CGRectMake(0, 0, screen.width, height));
    view()->addSubview(myView);

    auto weak = weakOf(this);
    // initWithFrame has already made the buttons, so the table can copy their pointers. Each row
    // pairs one with the member function to run, which keeps the connecting code in a single loop.
    const struct {
        UIButtonPtr button;
        void (MyViewController::*action)();
    } entries[] = {
        {myView->collectBtn, &MyViewController::tapCollectBtnAction},
        {myView->myMakeBtn, &MyViewController::tapMakeBtnAction},
        {myView->dodoradadUetTutorialBtn, &MyViewController::tapSetTutorialBtnAction},
        {myView->rateAppBtn, &MyViewController::tapRateAppBtnAction},
        {myView->suggestBtn, &MyViewController::tapSuggestBtnAction},
        {myView->qqContactBtn, &MyViewController::tapContactBtnAction},
        {myView->privacyBtn, &MyViewController::tapPrivacyBtnAction},
        {myView->userServiceBtn, &MyViewController::tapUserServiceBtnAction},
    };
    for (const auto& entry : entries) {
        // The handler holds the controller weakly, since the controller owns the view that owns
        // the button. The action is copied into the closure because the table is gone once this
        // method returns.
        entry.button->addTarget(
            [weak, action = entry.action](UIControl&) {
                if (auto self = weak.lock()) (self.get()->*action)();
            },
            UIControlEventTouchUpInside);
    }
}

// --- Entries ----------------------------------------------------------------------------------------------

void MyViewController::push(const UIViewControllerPtr& controller) {
    // Outside a navigation controller the tap does nothing and the new screen is simply released.
    if (auto navigation = navigationController()) navigation->pushViewController(controller, true);
}

void MyViewController::tapCollectBtnAction() {
    push(std::make_shared<MyCollectViewController>());
}

void MyViewController::tapMakeBtnAction() {
    push(std::make_shared<MyMakeVideoViewController>());
}

void MyViewController::tapSetTutorialBtnAction() {
    push(std::make_shared<MyTutorialViewController>());
}

void MyViewController::tapSuggestBtnAction() {
    push(std::make_shared<SuggestViewController>());
}

void MyViewController::tapPrivacyBtnAction() {
    auto page = std::make_shared<Html5ViewController>();
    page->setTitle(kPrivacyTitle);
    // Title and address are set before the push, so they are in place before the page comes on
    // screen.
    page->requestUrl = BuildSettings::string("privacyPolicyUrl");
    push(page);
}

void MyViewController::tapUserServiceBtnAction() {
    auto page = std::make_shared<Html5ViewController>();
    page->setTitle(kAgreementTitle);
    page->requestUrl = BuildSettings::string("userAgreementUrl");
    push(page);
}

// Loads the store page before showing it, so the sheet appears only once it has content. If
// loading reports an error, the system's own rating prompt is used instead.
void MyViewController::tapRateAppBtnAction() {
    auto sheet = std::make_shared<SKStoreProductViewController>();
    sheet->delegate = sharedOf(this);
    storeProductVC = sheet;
    auto weak = weakOf(this);
    // A strong capture would let the sheet's own load callback keep the sheet alive. The member
    // holds it during the load, and a later tap replaces that member, so an older load may find
    // its sheet gone and then does nothing.
    std::weak_ptr<SKStoreProductViewController> weakSheet = sheet;
    sheet->loadProductWithParameters(
        {{SKStoreProductParameterITunesItemIdentifier, BuildSettings::string("appStoreId")}},
        [weak, weakSheet](bool, const NSError* error) {
            auto self = weak.lock();
            auto loaded = weakSheet.lock();
            if (!self || !loaded) return;
            if (error) {
                // Cleared only if it is still this sheet: a second tap may have stored a newer one
                // that is still loading.
                if (self->storeProductVC == loaded) self->storeProductVC = nullptr;
                ToolMgr::systemRateInAppWithIsManual(true);
                return;
            }
            self->presentViewController(loaded, true);
        });
}

void MyViewController::productViewControllerDidFinish(SKStoreProductViewController& viewController) {
    auto weak = weakOf(this);
    // The member is released in the completion, not before, so the sheet stays held while it
    // animates away.
    dismissViewControllerAnimated(true, [weak] {
        if (auto self = weak.lock()) self->storeProductVC = nullptr;
    });
}

void MyViewController::tapContactBtnAction() {
    const std::string url = groupCardURL();
    auto& application = UIApplication::sharedApplication();
    // If nothing on the device can open the address, the tap has no effect.
    if (application.canOpenURL(url)) application.openURL(url);
}

// --- Banner -----------------------------------------------------------------------------------------------

void MyViewController::addBannerAd() {
    const CGSize screen = UIScreen::mainScreen().bounds().size;
    // The container is made once and reused. On a 375 by 667 screen it starts 50 high at 667 - 49
    // - 50 = 568, and it moves when the real height is known. Being added after myView, it draws
    // above the list.
    if (!bannerContentV) {
        const CGFloat height = bannerPlaceholderHeight();
        bannerContentV = std::make_shared<UIView>(
            CGRectMake(0, screen.height - tabBarHeight() - height, screen.width, height));
        view()->addSubview(bannerContentV);
    }
    bannerContentV->setHidden(false);

    const std::string& slot = PublicUserInfo::getInfo().buad_my_bannerId;
    // No slot: nothing to ask for, and the container goes as after a failed banner.
    if (slot.empty()) {
        bannerContentV->setHidden(true);
        return;
    }
    // The banner object must exist before the observers are added, because its address is what
    // they filter on.
    if (!buadBannerAd) buadBannerAd = std::make_shared<QVBuadBanner>();
    buadBannerAd->qvBuadRequestBannerAdWithBannerId(slot, sharedOf(this), CGSizeZero, bannerContentV);

    // Only this tab's own banner moves or hides its container.
    auto weak = weakOf(this);
    auto& center = NSNotificationCenter::defaultCenter();
    bannerRenderToken_ = center.addObserverForName(
        QVBuadBanner::kNotificationRenderSuccess, buadBannerAd.get(), nullptr, [weak](const NSNotification&) {
            if (auto self = weak.lock()) self->bannerRenderSuccessUpdateBannerContentViewFrame();
        });
    bannerErrorToken_ = center.addObserverForName(QVBuadBanner::kNotificationError, buadBannerAd.get(),
                                                  nullptr, [weak](const NSNotification&) {
                                                      if (auto self = weak.lock()) self->bannerRequestError();
                                                  });
}

// Called by both outcomes, so one result ends the wait for the other. Without it, another render
// notification would shorten the list a second time.
void MyViewController::stopObservingBanner() {
    bannerRenderToken_.remove();
    bannerErrorToken_.remove();
}

void MyViewController::bannerRenderSuccessUpdateBannerContentViewFrame() {
    stopObservingBanner();
    const CGSize screen = UIScreen::mainScreen().bounds().size;
    // The height comes from the user defaults, not from the notification. For a 60-point banner on
    // a 375 by 667 screen the container moves to 558.
    const CGFloat height = NSUserDefaults::standardUserDefaults().floatForKey(QVBuadBanner::kHeightKey);
    bannerContentV->setFrame(CGRectMake(0, screen.height - tabBarHeight() - height, screen.width, height));
    buadBannerAd->qvShowBuadBannerView(bannerContentV);
    CGRect frame = myView->contentSV->frame();
    // Subtracts from the current height, so it must run once per banner. In the same example 618
    // becomes 553, which ends the list 5 points above the banner.
    frame.size.height -= height + 5;
    myView->contentSV->setFrame(frame);
}

// The list was not shortened yet, so hiding the container is enough to give it the whole area.
void MyViewController::bannerRequestError() {
    stopObservingBanner();
    bannerContentV->setHidden(true);
}
