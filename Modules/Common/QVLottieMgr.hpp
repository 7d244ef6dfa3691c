#pragma once
// Looping Lottie animations as loading indicators and hints: the generic loading spinner, the
// detail screens' download and Live-Photo-making boxes, the rewarded-video loading box, the tracking
// explainer's animation and the scroll hint. No state: callers keep the views they get back.

#include <string>

#include "Foundation/CGGeometry.hpp"
#include "UIKit/LottieAnimationView.hpp"
#include "UIKit/UILabel.hpp"
#include "UIKit/UIView.hpp"

class QVLottieMgr {
public:
    // Removes oldView (may be null) from its superview; adds a container with the frame to superView
    // with "loading" at a third of its size centred in it. Returns the container.
    static UIViewPtr addLottieLoadingWithLottieView(const UIViewPtr& oldView, const CGRect& lottieViewFrame,
                                                    const UIViewPtr& superView);
    // Shows the loading view on top of superView with nothing but "loading" (a third) centred in a
    // rectangle of the frame's size. The loading view's own frame stays as the caller set it.
    static UIViewPtr addPaperDetailLoadingLottieLoadingWithLottieView(const UIViewPtr& loadingView,
                                                                      const CGRect& lottieViewFrame,
                                                                      const UIViewPtr& superView);
    // As the previous, with a dark 162 x 117 box holding "loadingRound" and "动态壁纸制作中...".
    static UIViewPtr addSettinglLottieLoadingWithLottieView(const UIViewPtr& loadingView,
                                                            const CGRect& lottieViewFrame,
                                                            const UIViewPtr& superView);
    // Unhides the loading view; adds "loading" (a third, centred) only when it holds nothing yet.
    static void addLivePaperDownLoadingWithLottieView(const UIViewPtr& loadingView,
                                                      const UIViewPtr& superview);
    // A dark 174 x 117 box centred in superView with "loading" and the unlock or download text.
    static void watchDodoradaduVideoLoadingLottieWithSuperView(const UIViewPtr& superView, bool isSecret);
    // "idfaredict", 200 x 200, horizontally centred at the given y.
    static void showIdfaRedictLottieWithSuperView(const UIViewPtr& superView, CGFloat lottieFrameY);
    // A touch-transparent dim overlay with "scrollgesture" at half size; returns the overlay.
    static UIViewPtr addScrollGestureWithLottieSuperView(const UIViewPtr& superView);
    // Asynchronously on the main queue, so callable from any queue; null does nothing.
    static void removeLottieLoadingViewWithLottieView(const UIViewPtr& view);
    static void hiddenLottieLoadingViewWithLottieView(const UIViewPtr& view);

    static constexpr const char* kMakingText = "动态壁纸制作中...";
    static constexpr const char* kUnlockVideoText = "正在加载视频完成解锁";
    static constexpr const char* kDownloadVideoText = "看个视频完成下载";

private:
    // The named animation, looping and playing, at its natural size divided by divisor.
    static LottieAnimationViewPtr loopingAnimation(const std::string& name, CGFloat divisor);
    static UIViewPtr darkBox(const CGRect& frame);
    static UILabelPtr boxLabel(const std::string& text, CGFloat width);
};
