#pragma once
// UIGestureArena: the touch sequences in progress, the recognisers that receive them and what their
// views are told. The window entry points feed it; recognisers move their states through it, so that
// one recognising prevents the others, cancels the view's touches and releases delayed deliveries.

#include <memory>
#include <vector>

#include "UIKit/UIEvent.hpp"
#include "UIKit/UIGestureRecognizer.hpp"
#include "UIKit/UITouch.hpp"

class UIGestureArena {
public:
    static UIGestureArena& shared();

    // Platform thresholds, in points and seconds.
    static constexpr double kMultiTapInterval = 0.35;
    static constexpr CGFloat kMultiTapDistance = 45;

    // One finger: a touch in a window (window coordinates) on a hit-tested view.
    void touchBegan(UIWindow& window, const UIViewPtr& hitView, CGPoint location, double timestamp);
    void touchMoved(CGPoint location, double timestamp);
    void touchEnded(CGPoint location, double timestamp, bool cancelled);
    // The touch of the sequence in progress (its window and location), if any.
    UITouchPtr activeTouch() const;

    // A recogniser driven without touches (pinch from the host) joins until its gesture is over.
    void track(const UIGestureRecognizerPtr& recognizer);

    // The state machine of every recogniser (UIGestureRecognizer::setState).
    void transition(UIGestureRecognizer& recognizer, UIGestureRecognizerState state);

private:
    struct Sequence {
        UITouchPtr touch;
        std::unique_ptr<UIEvent> event;
        std::weak_ptr<UIView> view;
        std::vector<UIGestureRecognizerPtr> recognizers;
        bool viewBegan = false;      // the view got touchesBegan
        bool detached = false;       // the view gets nothing more (cancelled by a recogniser)
        bool beganDeferred = false;  // held back by delaysTouchesBegan
        bool endDeferred = false;    // held back by delaysTouchesEnded
        bool finished() const;
    };
    using SequencePtr = std::shared_ptr<Sequence>;

    SequencePtr active() const;
    std::vector<UIGestureRecognizerPtr> participants() const;
    bool participates(const UIGestureRecognizer& recognizer) const;
    void begin(UIGestureRecognizer& recognizer, UIGestureRecognizerState state);
    bool canBegin(UIGestureRecognizer& recognizer) const;
    bool blockedByRequirement(const UIGestureRecognizer& recognizer) const;
    bool requirementRecognized(const UIGestureRecognizer& recognizer) const;
    void failed(UIGestureRecognizer& recognizer);
    void cancelViewTouches(UIGestureRecognizer& recognizer);
    void fire(UIGestureRecognizer& recognizer);
    void dropDisabled();
    void settle();
    static bool simultaneous(UIGestureRecognizer& a, UIGestureRecognizer& b);
    static void deliver(Sequence& sequence, UITouchPhase phase);

    std::vector<SequencePtr> sequences_;
    std::vector<UIGestureRecognizerPtr> lingering_;  // out of their sequence, not yet reset
    struct LastTap {
        std::weak_ptr<UIView> window;
        CGPoint location;
        double timestamp = 0;
        unsigned long count = 0;
    } lastTap_;
    int settling_ = 0;
};
