/*
 * Starts a run loop timer once enough fingers are down and lets it race the touches. If it fires
 * first the gesture begins and later moves report changes; lifting early or moving too far fails
 * it. The touch handlers and the timer share timer_, which is 0 when nothing is pending.
 */
#include "UIKit/UILongPressGestureRecognizer.hpp"

#include <cmath>

#include "Foundation/WeakSelf.hpp"
#include "UIKit/UITouch.hpp"

UILongPressGestureRecognizer::~UILongPressGestureRecognizer() {
    cancelTimer();
}

void UILongPressGestureRecognizer::cancelTimer() {
    if (timer_) RunLoop::main().cancel(timer_);
    timer_ = 0;
}

void UILongPressGestureRecognizer::touchesBegan(const UITouchSet& touches, UIEvent*) {
    if (numberOfTouches() > numberOfTouchesRequired) {
        cancelTimer();
        if (state() == UIGestureRecognizerState::Possible) setState(UIGestureRecognizerState::Failed);
        return;
    }
    down_ = (*touches.begin())->locationInView(nullptr);
    if (numberOfTouches() < numberOfTouchesRequired) return;
    cancelTimer();
    // The weak reference keeps a pending timer from prolonging the recognizer's life.
    timer_ = RunLoop::main().scheduleAfter(minimumPressDuration, [weak = weakOf(this)] {
        auto self = weak.lock();
        if (!self) return;
        // Cleared before the state changes, so code run by that change finds no timer to cancel.
        self->timer_ = 0;
        self->setState(UIGestureRecognizerState::Began);
    });
}

void UILongPressGestureRecognizer::touchesMoved(const UITouchSet& touches, UIEvent*) {
    if (state() == UIGestureRecognizerState::Possible) {
        const CGPoint p = (*touches.begin())->locationInView(nullptr);
        // The distance is measured in a straight line: a move of 6 across and 8 down is exactly
        // 10, which the default still allows.
        if (std::hypot(p.x - down_.x, p.y - down_.y) > allowableMovement) {
            cancelTimer();
            setState(UIGestureRecognizerState::Failed);
        }
    } else {
        setState(UIGestureRecognizerState::Changed);
    }
}

void UILongPressGestureRecognizer::touchesEnded(const UITouchSet&, UIEvent*) {
    cancelTimer();
    setState(state() == UIGestureRecognizerState::Possible ? UIGestureRecognizerState::Failed
                                                           : UIGestureRecognizerState::Ended);
}

void UILongPressGestureRecognizer::touchesCancelled(const UITouchSet&, UIEvent*) {
    cancelTimer();
    setState(UIGestureRecognizerState::Cancelled);
}

void UILongPressGestureRecognizer::reset() {
    cancelTimer();
}
