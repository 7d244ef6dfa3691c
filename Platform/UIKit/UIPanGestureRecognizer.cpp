/*
 * Follows a drag in window coordinates and converts to a view's only when translation or velocity
 * is asked for. sample() records position and speed, touchesMoved decides whether the pan begins,
 * and reset() must clear the samples before a new drag can set its starting point.
 */
#include "UIKit/UIPanGestureRecognizer.hpp"

#include <cmath>

#include "UIKit/UITouch.hpp"

namespace {
constexpr double kVelocityWindow = 0.1;
}

CGPoint UIPanGestureRecognizer::vectorInView(CGPoint vector, const UIView* view) const {
    UIView* window = touchWindow();
    if (!view || !window) return vector;
    // Subtracting the converted zero point removes the view's offset and leaves its scale and
    // rotation.
    const CGPoint a = view->convertPointFromView(CGPointZero, window);
    const CGPoint b = view->convertPointFromView(vector, window);
    return {b.x - a.x, b.y - a.y};
}

CGPoint UIPanGestureRecognizer::translationInView(const UIView* view) const {
    return vectorInView({current_.x - origin_.x, current_.y - origin_.y}, view);
}

void UIPanGestureRecognizer::setTranslation(CGPoint translation, const UIView* view) {
    // The vector back into window coordinates: invert the view's linear mapping.
    const CGPoint ex = vectorInView({1, 0}, view), ey = vectorInView({0, 1}, view);
    // Cramer's rule. If one window point is half a point in the view, det is 0.25 and a
    // translation of (10, 0) becomes (20, 0) in the window. A zero det cannot be inverted, so the
    // vector is used unchanged.
    const CGFloat det = ex.x * ey.y - ey.x * ex.y;
    CGPoint inWindow = translation;
    if (det != 0) {
        inWindow = {(translation.x * ey.y - ey.x * translation.y) / det,
                    (ex.x * translation.y - translation.x * ex.y) / det};
    }
    origin_ = {current_.x - inWindow.x, current_.y - inWindow.y};
}

CGPoint UIPanGestureRecognizer::velocityInView(const UIView* view) const {
    return vectorInView(velocity_, view);
}

void UIPanGestureRecognizer::sample(const UITouch& touch) {
    current_ = touch.locationInView(nullptr);
    const double now = touch.timestamp();
    samples_.push_back({now, current_});
    // Keep the samples of the last tenth of a second and the one before them: the reference.
    while (samples_.size() > 2 && now - samples_[1].time >= kVelocityWindow) samples_.pop_front();
    // With samples at 0, 0.05, 0.12 and 0.16, the first is dropped and 0.05 is the reference,
    // giving a dt of 0.11.
    const Sample& ref = samples_.front();
    const double dt = now - ref.time;
    if (dt > 0) velocity_ = {(current_.x - ref.point.x) / dt, (current_.y - ref.point.y) / dt};
}

void UIPanGestureRecognizer::touchesBegan(const UITouchSet& touches, UIEvent*) {
    // An extra finger fails a pan that has not begun; a running one ignores it.
    if (numberOfTouches() > maximumNumberOfTouches) {
        if (state() == UIGestureRecognizerState::Possible) setState(UIGestureRecognizerState::Failed);
        return;
    }
    const UITouch& touch = **touches.begin();
    // Only the first finger sets the starting point; samples_ is no longer empty for later ones.
    if (state() == UIGestureRecognizerState::Possible && samples_.empty()) {
        down_ = origin_ = current_ = touch.locationInView(nullptr);
        velocity_ = CGPointZero;
    }
    sample(touch);
}

void UIPanGestureRecognizer::touchesMoved(const UITouchSet& touches, UIEvent*) {
    sample(**touches.begin());
    if (state() == UIGestureRecognizerState::Possible) {
        const CGPoint moved = {current_.x - down_.x, current_.y - down_.y};
        // A move of (6, 8) is exactly 10 points and is enough. With too few fingers the pan stays
        // possible and the next move is tested again.
        if (std::hypot(moved.x, moved.y) < kHysteresis || numberOfTouches() < minimumNumberOfTouches) return;
        setState(shouldBeginWithMovement(moved) ? UIGestureRecognizerState::Began
                                                : UIGestureRecognizerState::Failed);
    } else {
        setState(UIGestureRecognizerState::Changed);
    }
}

void UIPanGestureRecognizer::touchesEnded(const UITouchSet& touches, UIEvent*) {
    sample(**touches.begin());
    if (state() == UIGestureRecognizerState::Possible)
        setState(UIGestureRecognizerState::Failed);
    else
        setState(UIGestureRecognizerState::Ended);
}

void UIPanGestureRecognizer::touchesCancelled(const UITouchSet&, UIEvent*) {
    setState(UIGestureRecognizerState::Cancelled);
}

void UIPanGestureRecognizer::reset() {
    // origin_ and current_ stay, so the last translation can still be read.
    samples_.clear();
    velocity_ = CGPointZero;
}
