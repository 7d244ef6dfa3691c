/*
 * Playback is arithmetic on a clock rather than a frame counter: progress is an anchor value plus
 * the time passed since the anchor, scaled by speed and duration. play, pause, a speed change and
 * a window change move the anchor to now before they alter the state it was computed from. While
 * running, a one-shot timer calls tick, which asks for a redraw when the frame number has changed
 * and schedules the next timer, or ends a single run. drawRect works out the frame from the clock
 * itself and keeps the last rendered bitmap for repeated draws.
 */
#include "UIKit/LottieAnimationView.hpp"

#include <rlottie.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>

#include "Foundation/NSBundle.hpp"
#include "Foundation/NSFileManager.hpp"
#include "Foundation/SystemLog.hpp"
#include "Foundation/WeakSelf.hpp"
#include "Graphics/UIGraphics.hpp"
#include "UIKit/UIImageView.hpp"
#include "UIKit/UIScreen.hpp"

namespace {

// Bitmaps beyond this many pixels a side are not worth rendering (a runaway frame).
constexpr int kMaxBitmapSide = 4096;
// While hidden nothing is drawn; the clock is only looked at now and then.
constexpr double kHiddenCheckInterval = 0.1;
// The clock counts seconds since 1970 in a double, good to about a microsecond: times this close
// (in frames) to a frame's start belong to that frame.
constexpr double kFrameTolerance = 1e-4;

CAGravity gravityFor(UIViewContentMode mode) {
    return contentsGravityForContentMode(mode, CAGravity::ResizeAspect);
}

// Gives the path of the JSON resource, trying the bundle's top level before "lottie/". The name
// may carry its extension: "walk.json" and "walk" both look up base "walk". A name that is just
// ".json" is not stripped, as its base would be empty.
std::optional<std::string> resourcePath(const std::string& name, const NSBundle& bundle) {
    const bool hasExtension = name.size() > 5 && name.ends_with(".json");
    const std::string base = hasExtension ? name.substr(0, name.size() - 5) : name;
    if (auto path = bundle.pathForResource(base, "json")) return path;
    return bundle.pathForResource("lottie/" + base, "json");
}

}  // namespace

LottieAnimationView::LottieAnimationView(const CGRect& frame) : UIView(frame) {
    setContentMode(UIViewContentMode::ScaleAspectFit);
}

// A completion still pending hears false here, so a caller waiting for the end of the run is not
// left hanging.
LottieAnimationView::~LottieAnimationView() {
    cancelTick();
    callCompletion(false);
}

LottieAnimationViewPtr LottieAnimationView::animationNamed(const std::string& name) {
    return animationNamed(name, NSBundle::mainBundle());
}

// The frame takes the natural size only after a successful load; on failure the caller still gets
// a view, empty and with its default frame.
LottieAnimationViewPtr LottieAnimationView::animationNamed(const std::string& name, const NSBundle& bundle) {
    auto view = std::make_shared<LottieAnimationView>();
    if (view->load(name, bundle)) view->setFrame({{0, 0}, view->naturalSize_});
    return view;
}

bool LottieAnimationView::setAnimationNamed(const std::string& name) {
    return setAnimationNamed(name, NSBundle::mainBundle());
}

bool LottieAnimationView::setAnimationNamed(const std::string& name, const NSBundle& bundle) {
    return load(name, bundle);
}

// The old animation is stopped and dropped before the new one is looked up, so a failed load
// leaves an empty view and not the previous animation.
bool LottieAnimationView::load(const std::string& name, const NSBundle& bundle) {
    stop();
    clearAnimation();
    auto path = resourcePath(name, bundle);
    if (!path) {
        SystemLog::write("LottieAnimationView: no animation named \"" + name + "\"");
        return false;
    }
    auto bytes = NSFileManager::defaultManager().contentsAtPath(*path);
    if (!bytes) {
        SystemLog::write("LottieAnimationView: cannot read " + *path);
        return false;
    }
    // The path is the cache key: views of the same resource share one parsed model.
    auto animation = rlottie::Animation::loadFromData(std::string(bytes->begin(), bytes->end()), *path,
                                                      std::filesystem::path(*path).parent_path().string());
    std::size_t width = 0, height = 0;
    if (animation) animation->size(width, height);
    // A zero frame count or rate is refused because duration_ divides by the rate and currentFrame
    // subtracts one from the count. 60 frames at 30 per second give a duration of 2 seconds.
    if (!animation || width == 0 || height == 0 || animation->totalFrame() == 0 ||
        !(animation->frameRate() > 0)) {
        SystemLog::write("LottieAnimationView: " + *path + " is not a usable Lottie animation");
        return false;
    }
    animation_ = std::move(animation);
    naturalSize_ = {CGFloat(width), CGFloat(height)};
    frameRate_ = animation_->frameRate();
    // A run lasts its frame count at the frame rate, the last frame included.
    duration_ = double(animation_->totalFrame()) / frameRate_;
    anchorProgress_ = 0;
    // SIZE_MAX matches no frame number, so the first comparison with the new animation's frame
    // counts as a change.
    shownFrame_ = SIZE_MAX;
    setNeedsDisplay();
    // The intrinsic size has changed with the animation, so the superview has to place its views
    // again.
    if (UIView* parent = superviewPtr()) parent->setNeedsLayout();
    return true;
}

void LottieAnimationView::clearAnimation() {
    animation_.reset();
    cachedBitmap_.reset();
    cachedFrame_ = SIZE_MAX;
    naturalSize_ = CGSizeZero;
    duration_ = frameRate_ = 0;
    setNeedsDisplay();
}

// -1 in a dimension is UIKit's mark for having no intrinsic size there.
CGSize LottieAnimationView::intrinsicContentSize() const {
    return animation_ ? naturalSize_ : CGSize{-1, -1};
}

// Playback

double LottieAnimationView::progressAt(double now) const {
    double p = anchorProgress_;
    if (running_ && duration_ > 0) p += (now - anchorTime_) * speed_ / duration_;
    if (loopAnimation) {
        // Subtracting the floor wraps in both directions: 1.25 becomes 0.25, and -0.25, reached
        // when playing backwards, becomes 0.75. Exactly 1 wraps to 0.
        p -= std::floor(p);
        return p;
    }
    return std::clamp(p, 0.0, 1.0);
}

double LottieAnimationView::animationProgress() const {
    return progressAt(RunLoop::main().now());
}

// Call this before changing speed_ or running_, since progressAt reads both: time already passed
// must be counted under the old values.
void LottieAnimationView::anchor(double now) {
    anchorProgress_ = progressAt(now);
    anchorTime_ = now;
}

void LottieAnimationView::play() {
    playWithCompletion(nullptr);
}

void LottieAnimationView::playWithCompletion(std::function<void(bool finished)> completion) {
    callCompletion(false);
    if (!animation_) {
        // Nothing to play: the caller still hears that its run is over.
        if (completion) RunLoop::main().post([c = std::move(completion)] { c(false); });
        return;
    }
    const double now = RunLoop::main().now();
    anchor(now);
    // A finished run starts again.
    if (!loopAnimation && speed_ >= 0 && anchorProgress_ >= 1) anchorProgress_ = 0;
    if (!loopAnimation && speed_ < 0 && anchorProgress_ <= 0) anchorProgress_ = 1;
    completion_ = std::move(completion);
    playing_ = true;
    // Outside a window the view is playing but not running; didMoveToWindow starts the clock once
    // it has a window.
    running_ = window() != nullptr;
    scheduleTick();
}

void LottieAnimationView::pause() {
    anchor(RunLoop::main().now());
    playing_ = running_ = false;
    cancelTick();
    // Called last, so the completion finds the view already paused.
    callCompletion(false);
}

void LottieAnimationView::stop() {
    pause();
    anchorProgress_ = speed_ < 0 ? 1 : 0;
    if (currentFrame() != shownFrame_) setNeedsDisplay();
}

void LottieAnimationView::setAnimationProgress(double progress) {
    pause();
    anchorProgress_ = std::clamp(progress, 0.0, 1.0);
    if (currentFrame() != shownFrame_) setNeedsDisplay();
}

// Without the new anchor the changed speed would apply to time already played: 1 second into a 4
// second run progress is 0.25, and switching to speed 2 would make it jump to 0.5.
void LottieAnimationView::setAnimationSpeed(double speed) {
    anchor(RunLoop::main().now());
    speed_ = speed;
    if (running_) scheduleTick();
}

std::size_t LottieAnimationView::currentFrame() const {
    if (!animation_) return 0;
    // The frame whose time slot the progress falls in; the end of a run shows the last frame.
    const std::size_t total = animation_->totalFrame();
    // With 60 frames, progress 0.5 gives index 30; progress 1 gives 60, which is held at 59, the
    // last frame.
    const auto index = std::size_t(std::floor(animationProgress() * double(total) + kFrameTolerance));
    return animation_->frameAtPos(0) + std::min(index, total - 1);
}

void LottieAnimationView::callCompletion(bool finished) {
    if (!completion_) return;
    // The member is emptied before the call, so a completion that starts another run can store a
    // new one without it being cleared afterwards, and none is called twice.
    auto completion = std::move(completion_);
    completion_ = nullptr;
    completion(finished);
}

void LottieAnimationView::cancelTick() {
    if (tick_) RunLoop::main().cancel(tick_);
    tick_ = 0;
}

// The next look at the clock: where the next frame begins, or the end of a single run.
void LottieAnimationView::scheduleTick() {
    cancelTick();
    // At speed 0 no timer is set, as progress cannot change; setAnimationSpeed schedules again.
    if (!running_ || !animation_ || speed_ == 0) return;
    const double now = RunLoop::main().now();
    double next;
    if (isEffectivelyHidden()) {
        next = now + kHiddenCheckInterval;
    } else {
        const double interval = 1.0 / (frameRate_ * std::fabs(speed_));
        // Times are counted from the anchor, not from the previous tick, so late timers do not add
        // up to drift. At 30 frames per second and speed 2 the interval is 1/60 s: 0.02 s after
        // the anchor, floor(1.2) + 1 = 2 intervals, so the next tick is due at about 0.033 s.
        next = anchorTime_ + (std::floor((now - anchorTime_) / interval + kFrameTolerance) + 1) * interval;
    }
    if (!loopAnimation) {
        // The share of the run left from the anchor, in the direction of play. At speed -1 from
        // 0.25 in a 2 second run the end comes 0.5 s after the anchor. The earlier of both times
        // wins, so a hidden view also ends its run on time.
        const double remaining = speed_ > 0 ? 1 - anchorProgress_ : anchorProgress_;
        next = std::min(next, anchorTime_ + remaining * duration_ / std::fabs(speed_));
    }
    auto weak = weakOf(this);
    // Never at the same instant again: rounding must not make the clock spin in place.
    tick_ = RunLoop::main().schedule(std::max(next, now + 1e-6), [this, weak] {
        // The strong reference keeps the view alive through tick, even if a completion drops the
        // last other one.
        auto self = weak.lock();
        if (!self) return;
        // This timer has fired, so its id is forgotten before tick schedules the next.
        tick_ = 0;
        tick();
    });
}

void LottieAnimationView::tick() {
    if (!running_) return;
    const double now = RunLoop::main().now();
    if (!loopAnimation) {
        // Computed without the clamp of progressAt, and compared with a small tolerance so that a
        // timer firing a rounding error early still ends the run.
        const double p = anchorProgress_ + (now - anchorTime_) * speed_ / duration_;
        const double tolerance = kFrameTolerance / double(animation_->totalFrame());
        if ((speed_ > 0 && p >= 1 - tolerance) || (speed_ < 0 && p <= tolerance)) return finishRun();
    }
    const std::size_t frame = currentFrame();
    // While hidden, shownFrame_ stays as it was, so the first tick after the view reappears sees a
    // different frame and redraws.
    if (frame != shownFrame_ && !isEffectivelyHidden()) {
        shownFrame_ = frame;
        setNeedsDisplay();
    }
    scheduleTick();
}

void LottieAnimationView::finishRun() {
    // Progress is set exactly to the end reached, which removes any overshoot and lets the next
    // play recognise a finished run.
    anchorProgress_ = speed_ > 0 ? 1 : 0;
    anchorTime_ = RunLoop::main().now();
    playing_ = running_ = false;
    if (currentFrame() != shownFrame_) {
        shownFrame_ = currentFrame();
        setNeedsDisplay();
    }
    callCompletion(true);
}

// One hidden or nearly transparent ancestor is enough to hide the view.
bool LottieAnimationView::isEffectivelyHidden() const {
    for (const UIView* v = this; v; v = v->superviewPtr())
        if (v->isHidden() || v->alpha() <= 0.01) return true;
    return false;
}

// Away from a window the run stands still; back in one it goes on from where it stood.
void LottieAnimationView::didMoveToWindow() {
    UIView::didMoveToWindow();
    const bool inWindow = window() != nullptr;
    // A move from one window straight to another leaves running_ as it is, so anchor and timer
    // carry on.
    if (!playing_ || inWindow == running_) return;
    // On leaving, this keeps the progress made so far; on return, it moves the anchor time to now
    // so the time away is not counted.
    anchor(RunLoop::main().now());
    running_ = inWindow;
    if (running_)
        scheduleTick();
    else
        cancelTick();
}

void LottieAnimationView::willMoveToSuperview(UIView* newSuperview) {
    UIView::willMoveToSuperview(newSuperview);
    // Removal ends the wait of the completion but leaves playing_ set, so the run goes on, without
    // a completion, when the view is back in a window.
    if (!newSuperview) callCompletion(false);
}

// Drawing

void LottieAnimationView::drawRect(const CGRect&) {
    CGContext* context = UIGraphicsGetCurrentContext();
    if (!context || !animation_) return;
    const CGRect target = CAGravityRect(gravityFor(contentMode()), naturalSize_, bounds());
    CGFloat scale = context->scale();
    if (!(scale > 0)) scale = UIScreen::mainScreen().scale();
    // Pixels are points times scale, rounded up: 100.5 points at scale 2 need 201. A side over the
    // limit is rendered smaller and stretched to the target when drawn.
    const int width = std::min(kMaxBitmapSide, int(std::ceil(target.size.width * scale)));
    const int height = std::min(kMaxBitmapSide, int(std::ceil(target.size.height * scale)));
    if (width <= 0 || height <= 0) return;
    const std::size_t frame = currentFrame();
    // A new frame of the same size reuses the bitmap; a size change needs a new one.
    if (!cachedBitmap_ || frame != cachedFrame_ || width != cachedWidth_ || height != cachedHeight_) {
        if (!cachedBitmap_ || width != cachedWidth_ || height != cachedHeight_)
            cachedBitmap_ = CGImage::create(width, height);
        if (!cachedBitmap_) return;
        // A reused bitmap still holds the previous frame, which would show through transparent
        // areas.
        std::fill_n(cachedBitmap_->data(), std::size_t(cachedBitmap_->stride()) * std::size_t(height), 0);
        rlottie::Surface surface(reinterpret_cast<std::uint32_t*>(cachedBitmap_->data()), std::size_t(width),
                                 std::size_t(height), std::size_t(cachedBitmap_->stride()));
        // The target rectangle has the shape the content mode asks for already.
        animation_->renderSync(frame, surface, /*keepAspectRatio=*/false);
        cachedBitmap_->markDirty();
        cachedFrame_ = frame;
        cachedWidth_ = width;
        cachedHeight_ = height;
    }
    // Recorded for any draw, whatever caused it, so the next tick does not ask for the same frame
    // again.
    shownFrame_ = frame;
    context->drawImage(target, cachedBitmap_);
}
