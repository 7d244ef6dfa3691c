#pragma once
// The download results: a short status toast (icon and one line, gone after a given number of
// seconds) and the "已下载到相册" pop-up with the way to the Photos app, the setting tutorial and a
// share row. Both are plain views that the caller adds to one of its own views.

#include <memory>
#include <string>

#include "Foundation/NSTimer.hpp"
#include "MineShare/ShareCustomizeView.hpp"
#include "UIKit/UIButton.hpp"
#include "UIKit/UIImageView.hpp"
#include "UIKit/UILabel.hpp"
#include "UIKit/UIView.hpp"
#include "UIKit/UIViewController.hpp"

class DownStatusView;
using DownStatusViewPtr = std::shared_ptr<DownStatusView>;

class DownStatusView : public UIView {
public:
    static constexpr const char* kSuccessIconName = "status_success";
    static constexpr const char* kFailureIconName = "status_failure";
    static constexpr const char* kTopImageName = "downstatus_top_img";
    static constexpr const char* kCloseImageName = "downstatus_close_img";
    static constexpr const char* kTitleText = "已下载到相册";
    static constexpr const char* kJumpToAlbumText = "去相册设置";
    static constexpr const char* kSetTutorialText = "设置教程";
    static constexpr const char* kShareInviteText = "好看的壁纸，要分享给最好的朋友~";
    static constexpr const char* kPhotosURL = "photos-redirect://";
    static constexpr CGFloat kToastWidth = 136;
    static constexpr CGFloat kToastHeight = 100;
    static constexpr CGFloat kCardWidth = 337;
    static constexpr CGFloat kCardHeight = 390;
    // Seconds between a pop-up button's action and the pop-up's close.
    static constexpr double kCloseDelay = 1;

    // The toast. status chooses the icon (success or failure); a text that reports a failure
    // ("下载失败", "保存失败") always gets the failure icon.
    static DownStatusViewPtr initDownStatusInSuccessWithFrame(const CGRect& frame, bool status,
                                                              int hiddenTime,
                                                              const std::string& statusLabText);
    // The pop-up; rootVC presents the tutorial, shareImgStr is the wallpaper's picture address.
    static DownStatusViewPtr initDownStatusCombainWithFrame(const CGRect& frame,
                                                            const UIViewControllerPtr& rootVC,
                                                            const std::string& shareImgStr);
    explicit DownStatusView(const CGRect& frame);
    ~DownStatusView() override;

    // Whether a text reports a failure (its toast then shows the failure icon).
    static bool isFailureText(const std::string& text);

    // Closes either face at once (hidden and removed); a second call changes nothing.
    void hidenView();
    // YES: a WeChat chat; NO: Moments.
    void tapWechatShareWithType(bool type);
    void tapQqBtnAction();
    void tapQqCircleFriendBtnAction();

    // The pop-up's buttons.
    void tapCloseBtnAction();
    void tapJumpToAlbumBtnAction();
    void tapSetTutorialBtnAction();
    void tapWechatBtnAction();
    void tapWechatCircleFriendBtnAction();

    // Builders the two initialisers use.
    void createDownFinish();
    void createScheduleTimer();
    void createDownFinishCombainShare();

    // Toast.
    UIViewPtr coverV;
    UIImageViewPtr statusIV;
    UILabelPtr statusLab;
    int hiddenViewTime = 0;
    bool statusSuccess = true;
    // Pop-up. The presenting controller is held weakly: the pop-up must not keep a left screen alive.
    std::weak_ptr<UIViewController> rootVC;
    ShareCustomizeViewPtr shareV;
    UIViewPtr statusContentV;
    UIButtonPtr closeBtn;
    UIImageViewPtr topIV;
    UILabelPtr topLab;
    UIButtonPtr jumpToAlbumBtn;
    UIImageViewPtr jumpToAlbumLineIV;
    UIButtonPtr setTutorialBtn;
    UIImageViewPtr setTutorialLineIV;
    UIImageViewPtr lineIV;
    UILabelPtr bottomLab;
    UIButtonPtr wechatBtn, wechatCircleFriendBtn, qqBtn, qqCircleFriendBtn;
    UILabelPtr wechatLab, wechatCircleFriendLab, qqLab, qqCircleFriendLab;

private:
    // Runs the action now and closes the pop-up kCloseDelay seconds later.
    void actThenClose(void (DownStatusView::*action)());
    void bind(const UIButtonPtr& button, void (DownStatusView::*action)());

    NSTimerPtr hideTimer_;
};
