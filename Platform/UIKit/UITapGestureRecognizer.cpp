/*
 * Recognizes a run of taps by counting finger lifts in taps_ and failing on a wrong finger count,
 * too much movement or too long a pause. Between taps a timer is pending; the next touch, reset
 * and the destructor each cancel it.
 */
#include "UIKit/UITapGestureRecognizer.hpp"

#include <cmath>

#include "Foundation/WeakSelf.hpp"
#include "UIKit/UIGestureArena.hpp"
#include "UIKit/UITouch.hpp"

namespace {
CGFloat distance(CGPoint a, CGPoint b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}
}  // namespace

UITapGestureRecognizer::~UITapGestureRecognizer() {
    cancelTimer();
}

void UITapGestureRecognizer::cancelTimer() {
    if (timer_) RunLoop::main().cancel(timer_);
    timer_ = 0;
}

void UITapGestureRecognizer::touchesBegan(const UITouchSet& touches, UIEvent*) {
    cancelTimer();
    if (numberOfTouches() > numberOfTouchesRequired) return setState(UIGestureRecognizerState::Failed);
    const CGPoint p = (*touches.begin())->locationInView(nullptr);
    // Later taps are measured against the first one, so a series cannot drift away step by step;
    // movement within a tap is measured from down_ instead.
    if (taps_ == 0)
        firstDown_ = p;
    else if (distance(p, firstDown_) > UIGestureArena::kMultiTapDistance)
        return setState(UIGestureRecognizerState::Failed);
    down_ = p;
}

void UITapGestureRecognizer::touchesMoved(const UITouchSet& touches, UIEvent*) {
    if (distance((*touches.begin())->locationInView(nullptr), down_) > kAllowableMovement)
        setState(UIGestureRecognizerState::Failed);
}

void UITapGestureRecognizer::touchesEnded(const UITouchSet&, UIEvent*) {
    if (numberOfTouches() < numberOfTouchesRequired) return setState(UIGestureRecognizerState::Failed);
    // With two taps required, the first lift makes taps_ 1 and starts the timer, and the second
    // makes it 2 and recognizes.
    if (++taps_ >= numberOfTapsRequired) return setState(UIGestureRecognizerState::Recognized);
    // The next tap has to come soon.
    timer_ = RunLoop::main().scheduleAfter(UIGestureArena::kMultiTapInterval, [weak = weakOf(this)] {
        auto self = weak.lock();
        if (!self) return;
        // The timer has fired, so its id is dropped before the state change can lead to another
        // cancel.
        self->timer_ = 0;
        self->setState(UIGestureRecognizerState::Failed);
    });
}

void UITapGestureRecognizer::touchesCancelled(const UITouchSet&, UIEvent*) {
    setState(UIGestureRecognizerState::Failed);
}

void UITapGestureRecognizer::reset() {
    cancelTimer();
    taps_ = 0;
}
