#pragma once
// LottieAnimationView: plays a Lottie JSON animation from the application's resources (through
// rlottie), stepping on the run loop's clock and drawing the current frame at the screen's scale.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "Foundation/RunLoop.hpp"
#include "Graphics/CGImage.hpp"
#include "UIKit/UIView.hpp"

class NSBundle;
namespace rlottie {
class Animation;
}

class LottieAnimationView;
using LottieAnimationViewPtr = std::shared_ptr<LottieAnimationView>;

class LottieAnimationView : public UIView {
public:
    // An empty view; setAnimationNamed gives it an animation.
    explicit LottieAnimationView(const CGRect& frame = CGRectZero);
    ~LottieAnimationView() override;

    // The animation of the resource "name.json" (also looked up under "lottie/"), with the
    // animation's natural size as its frame. A missing or unreadable resource gives an empty view and
    // a logged error.
    static LottieAnimationViewPtr animationNamed(const std::string& name);
    static LottieAnimationViewPtr animationNamed(const std::string& name, const NSBundle& bundle);
    static LottieAnimationViewPtr initWithName(const std::string& name) { return animationNamed(name); }
    // Replaces the animation (playback stops, its completion gets false). False when it cannot load.
    bool setAnimationNamed(const std::string& name);
    bool setAnimationNamed(const std::string& name, const NSBundle& bundle);
    bool hasAnimation() const { return animation_ != nullptr; }

    // The animation's own size in points; zero without an animation.
    CGSize naturalSize() const { return naturalSize_; }
    CGSize intrinsicContentSize() const override;
    // Seconds of one run at speed 1; frames per second.
    double animationDuration() const { return duration_; }
    double frameRate() const { return frameRate_; }

    bool loopAnimation = false;

    // Starts or resumes from the current progress (from the start when a run has ended). A pending
    // completion of an earlier play gets false.
    void play();
    // completion(true) when a non-looping run reaches its end; completion(false) when playback is
    // paused, stopped, replaced, or the view leaves its superview.
    void playWithCompletion(std::function<void(bool finished)> completion);
    // Stays at the current frame.
    void pause();
    // Back to the first frame.
    void stop();
    bool isAnimationPlaying() const { return playing_; }

    // 0...1 through the animation; setting it pauses playback.
    double animationProgress() const;
    void setAnimationProgress(double progress);
    // A factor on the animation's time; negative plays backwards.
    double animationSpeed() const { return speed_; }
    void setAnimationSpeed(double speed);
    // The frame number the view shows now.
    std::size_t currentFrame() const;

    bool hasCustomDrawing() const override { return animation_ != nullptr; }
    void drawRect(const CGRect& rect) override;
    void willMoveToSuperview(UIView* newSuperview) override;
    void didMoveToWindow() override;

private:
    bool load(const std::string& name, const NSBundle& bundle);
    void clearAnimation();
    // Progress of the run at a time of the clock, wrapped when looping, else held at its ends.
    double progressAt(double now) const;
    // Fixes the progress of now as the new starting point.
    void anchor(double now);
    void scheduleTick();
    void cancelTick();
    void tick();
    void finishRun();
    void callCompletion(bool finished);
    bool isEffectivelyHidden() const;

    std::unique_ptr<rlottie::Animation> animation_;
    CGSize naturalSize_ = CGSizeZero;
    double duration_ = 0;
    double frameRate_ = 0;

    bool playing_ = false;
    bool running_ = false;  // playing and in a window: the clock moves the progress
    double speed_ = 1;
    double anchorTime_ = 0;
    double anchorProgress_ = 0;
    std::function<void(bool)> completion_;
    RunLoop::TimerId tick_ = 0;
    std::size_t shownFrame_ = SIZE_MAX;

    // The last rendered frame.
    CGImageRef cachedBitmap_;
    std::size_t cachedFrame_ = SIZE_MAX;
    int cachedWidth_ = 0, cachedHeight_ = 0;
};
