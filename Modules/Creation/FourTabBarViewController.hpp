#pragma once
// The make tab's root screen ("制作"): shows the make page, asks once for the template list, and pushes
// the makers its entries name; the album video maker may first need a rewarded video.

#include <memory>

#include "Creation/FourTabBarView.hpp"
#include "Foundation/NSNotificationCenter.hpp"
#include "UIKit/UIViewController.hpp"

class FourTabBarViewController;
using FourTabBarViewControllerPtr = std::shared_ptr<FourTabBarViewController>;

class FourTabBarViewController : public UIViewController {
public:
    static constexpr const char* kAlbumUnlockKey = "AlbumMakeLivepaperUnlonckUserDefault";
    static constexpr const char* kPageName = "制作页";

    FourTabBarViewController() = default;

    FourTabBarViewPtr paperMakeNewV;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    void createWallpapersMakeNewInVC();
    void requestNetworkInTemDes();

    // The album video entry and its unlock.
    void tapVideoMakeBtnAction();
    void showBuadVideo();
    void watchVideoNotification(const NSNotification& notification);
    void showAdmobVideoFailOrClose();

    void tapFlashingBtnAction();
    void tapRotatePhotoBtnAction();
    void tapTempleDesAction(NSInteger item);
    void tapCalendarPaperBtnAction(NSInteger index);

    // Routes nothing calls: the template list screen and the photo-frame maker stay unreachable.
    void tapTemDesOrVideoMakeAction(bool isTemDes);
    void tapTempleDesBtnAction();
    void tapDynamicBtnAction();
    // The full-screen video's answers; the tab shows no full-screen video, so they never come.
    void fullVideoDelegateAdDidClose();
    void fullVideoDelegateDidFailOrRenderFail(bool isFail);

    // The tab-bar allowance under the page: 83 pt on tall screens, else 49.
    static CGFloat tabBarHeight();

private:
    void pushVideoMaker();
    void stopWatchingAdmob();

    NSNotificationCenter::Token buadVideoToken_;
    NSNotificationCenter::Token admobRewardToken_;
    NSNotificationCenter::Token admobFailToken_;
};
