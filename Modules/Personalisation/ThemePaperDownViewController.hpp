#pragma once
// The theme detail: the theme's previews and values, the installation tutorial, the download of its
// two wallpapers into the photo library, and the install gate — a rewarded video once per theme title
// when the server asks for one — in front of the icon installer.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Advertising/ABUVideoMgr.hpp"
#include "Advertising/QVAdmobVideo.hpp"
#include "Advertising/QVBuadVideo.hpp"
#include "Backend/ThemePaperModel.hpp"
#include "Personalisation/ThemePaperDownView.hpp"
#include "UIKit/UIViewController.hpp"

class ThemePaperDownViewController;
using ThemePaperDownViewControllerPtr = std::shared_ptr<ThemePaperDownViewController>;

class ThemePaperDownViewController : public UIViewController,
                                     public QVBuadVideoDelegate,
                                     public QVAdmobVideoDelegate,
                                     public ABUVideoMgrDelegate {
public:
    static constexpr const char* kEvent = "UmengThemeGroupEvent";
    static constexpr const char* kTutorialTitle = "主题图标安装教程";
    static constexpr const char* kDownloadSucceeded = "下载成功";
    static constexpr const char* kDownloadFailed = "下载失败";
    // The unlock record of a theme title: a bool in the standard user defaults.
    static std::string unlockKeyForTitle(const std::string& themeTitle);

    ThemePaperDownViewController() = default;

    // Set by the list before the push.
    NSInteger listSelectType = 0;
    NSInteger previewType = 0;
    std::string themeTitle;
    std::string themeIcon;
    std::string themeAuthor;
    std::int32_t themeUserNum = 0;
    std::vector<std::string> themeInsidePreviewArr;
    std::vector<std::string> themeDownloadArr;
    ThemePaperModelListPtr themeIconListMuArr = std::make_shared<ThemePaperModelList>();

    ThemePaperDownViewPtr themePaperDownV;
    std::string themeTitleKey;
    std::shared_ptr<QVBuadVideo> buadVideo;
    std::shared_ptr<QVAdmobVideo> admobVideo;
    std::shared_ptr<ABUVideoMgr> abuvideoMgr;

    // The installer's background: download picture 1 for the first theme of the list, picture 0 for
    // every other, percent-escaped; empty when the theme has no such picture.
    std::string installerBackgroundAddress() const;

    void viewDidLoad() override;
    // Covered by another screen with no video under way: the managers let go of this controller.
    void viewDidDisappear(bool animated) override;
    // Taken off the navigation stack: the ad managers, which hold this controller, are dropped.
    void didMoveToParentViewController(UIViewController* parent) override;

    void tapBackBtnAction();
    void tapInstallTutorialBtnAction();
    void tapThemePaperDownBtnAction();
    void tapThemePaperInstallBtnAction();
    void executeThemePaperInstall();
    void showBuadRewardVideo();

    void buadVideoDelegateFailOrClose(bool isClose) override;
    void admobVideoDelegateRewardVideoIsFail(bool isFail, bool isCloseGetReward) override;
    void ABUVideoMgrDelegateRewardVideoIsFail(bool isFail, bool isCloseGetReward) override;

private:
    void unlockAndInstall();
    void showAdmobFallback();
    void showDownloadResult(bool succeeded);
    void releaseAdRootControllers();
    void releaseAdManagers();
    // From the gate's first video to its last report (a fallback included).
    bool isShowingVideo_ = false;
};
