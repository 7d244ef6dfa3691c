#pragma once
// The full-screen prompt that asks the user to watch a rewarded video before an unlock. It plays
// nothing itself: "立即解锁" closes it and tells the owner through its block.

#include <functional>
#include <memory>

#include "UIKit/UIButton.hpp"
#include "UIKit/UIImageView.hpp"
#include "UIKit/UILabel.hpp"
#include "UIKit/UIView.hpp"

class DownVideoView;
using DownVideoViewPtr = std::shared_ptr<DownVideoView>;

class DownVideoView : public UIView {
public:
    static constexpr const char* kEventId = "UmengUnlolckPwopEvent";
    static constexpr CGFloat kCardWidth = 311;
    static constexpr CGFloat kCardHeight = 360;

    // Records the prompt's showing and builds it over the frame.
    static DownVideoViewPtr initWithFrame(const CGRect& frame, bool isSetting);
    DownVideoView(const CGRect& frame, bool isSetting);

    UIViewPtr coverV;
    UIViewPtr popContentV;
    UIImageViewPtr topIV;
    UILabelPtr alertLab;
    UILabelPtr alertLab2;
    UIButtonPtr watchVideoBtn;
    UIButtonPtr cancelBtn;
    std::function<void(bool)> tapSeeVideoBtnActionBlock;
    bool isSetting = false;

    void setTapSeeVideoBtnActionBlock(std::function<void(bool)> block) {
        tapSeeVideoBtnActionBlock = std::move(block);
    }
    void tapSeeVideoBtn();
    void tapCloseView();
    // A pulse on the watch button.
    void addBtnScaleAnimation();

private:
    void createPopViewUI();
};
