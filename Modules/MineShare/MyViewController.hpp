#pragma once
// The mine tab, the root of the fourth tab for the whole run: a launcher of the favourites, my makes,
// the tutorial, the store rating, feedback, the support group in QQ and the two legal pages, with a
// banner above the tab bar. Made with a plain init by the tab frame.

#include <memory>

#include "Advertising/QVBuadBanner.hpp"
#include "Foundation/NSNotificationCenter.hpp"
#include "MineShare/MyView.hpp"
#include "UIKit/SKStoreProductViewController.hpp"
#include "UIKit/UIViewController.hpp"

class MyViewController;
using MyViewControllerPtr = std::shared_ptr<MyViewController>;

class MyViewController : public UIViewController, public SKStoreProductViewControllerDelegate {
public:
    static constexpr const char* kPageName = "我的页";
    static constexpr const char* kShowLabel = "我的页面展示次数";
    static constexpr const char* kNoNetworkText = "网络丢失啦~";
    static constexpr const char* kPrivacyTitle = "隐私政策";
    static constexpr const char* kAgreementTitle = "用户协议";
    static constexpr const char* kGroupCardFormat =
        "mqqapi://card/"
        "show_pslcard?src_type=internal&version=1&uin=%s&key=%s&card_type=group&source=external";

    MyViewController() = default;
    ~MyViewController() override;

    MyViewPtr myView;
    UIViewPtr bannerContentV;
    std::shared_ptr<QVBuadBanner> buadBannerAd;
    // The store sheet of the last rating tap, kept while it loads and shows.
    SKStoreProductViewControllerPtr storeProductVC;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    void createUIInMyView();
    void addBannerAd();
    void bannerRenderSuccessUpdateBannerContentViewFrame();
    void bannerRequestError();

    void tapCollectBtnAction();
    void tapMakeBtnAction();
    void tapSetTutorialBtnAction();
    void tapRateAppBtnAction();
    void tapSuggestBtnAction();
    void tapContactBtnAction();
    void tapPrivacyBtnAction();
    void tapUserServiceBtnAction();

    // The QQ card address of the support group.
    static std::string groupCardURL();
    // The tab bar's height above the screen's bottom, and the banner container's height before a
    // banner has rendered.
    static CGFloat tabBarHeight();
    static CGFloat bannerPlaceholderHeight();

    void productViewControllerDidFinish(SKStoreProductViewController& viewController) override;

private:
    void push(const UIViewControllerPtr& controller);
    void stopObservingBanner();

    NSNotificationCenter::Token bannerRenderToken_;
    NSNotificationCenter::Token bannerErrorToken_;
};
