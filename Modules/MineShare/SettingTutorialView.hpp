#pragma once
// The post-save card of a set-as-wallpaper download ("保存成功", close or open the tutorial), laid over
// the whole window by its caller; and a second, tutorial-showing layout of the same card.

#include <memory>

#include "UIKit/UIButton.hpp"
#include "UIKit/UIImageView.hpp"
#include "UIKit/UILabel.hpp"
#include "UIKit/UIScrollView.hpp"
#include "UIKit/UIView.hpp"
#include "UIKit/UIViewController.hpp"

class SettingTutorialView;
using SettingTutorialViewPtr = std::shared_ptr<SettingTutorialView>;

class SettingTutorialView : public UIView {
public:
    static constexpr const char* kNoRemindUserDefault = "settingTutorialNoRemindUserDefault";
    static constexpr const char* kPausePlayNotification = "notificationNamePausePlay";
    static constexpr const char* kContinuePlayNotification = "notificationNameContinusePlay";

    // initWithFrame: builds nothing until one of the layouts is asked for.
    static SettingTutorialViewPtr initWithFrame(const CGRect& frame);
    explicit SettingTutorialView(const CGRect& frame);

    // Keeps the screen that will present the tutorial and builds the card.
    void createSettingTutorialUIWithRootVC(const UIViewControllerPtr& rootVC);
    // The second layout, and its variant that shows the tutorial pictures in place of the picture.
    void twoCreateSettingTutorialUI();
    void createSetTutorialUIInMyVC();

    void tapSettingBtnAction();
    void tapCloseBtnAction();
    void tapWatchSettingTutorialBtnAction();
    void tapNoRemindBtnAction();

    UIViewPtr coverView;
    UIViewPtr contentView;
    UIButtonPtr settingCloseBtn;
    UILabelPtr topSettingLab;
    UIImageViewPtr settingIV;
    UIScrollViewPtr settingSV;
    UIButtonPtr settingBtn;
    UIButtonPtr noRemindBtn;
    // Weak: the card must not keep the detail screen alive after it has gone.
    std::weak_ptr<UIViewController> rootVC;

private:
    void hideAndRemove();
    void bind(const UIButtonPtr& button, void (SettingTutorialView::*action)());
};
