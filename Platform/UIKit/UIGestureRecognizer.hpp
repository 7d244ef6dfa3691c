#pragma once
// UIGestureRecognizer: the base of the tap, pan, long-press, edge-pan and pinch recognisers attached to
// views. Recognisers see a touch before its view does; one that recognises prevents the others of the
// same touch (unless their delegates allow both) and, by default, cancels the view's touches.

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "Foundation/CGGeometry.hpp"
#include "UIKit/UIResponder.hpp"

class UIView;
class UIGestureRecognizer;
using UIGestureRecognizerPtr = std::shared_ptr<UIGestureRecognizer>;

enum class UIGestureRecognizerState {
    Possible,
    Began,
    Changed,
    Ended,
    Cancelled,
    Failed,
    Recognized = Ended
};

class UIGestureRecognizerDelegate {
public:
    virtual ~UIGestureRecognizerDelegate() = default;
    virtual bool gestureRecognizerShouldBegin(UIGestureRecognizer& recognizer) { return true; }
    virtual bool gestureRecognizerShouldReceiveTouch(UIGestureRecognizer& recognizer, UITouch& touch) {
        return true;
    }
    virtual bool gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(
        UIGestureRecognizer& recognizer, UIGestureRecognizer& other) {
        return false;
    }
};

class UIGestureRecognizer : public std::enable_shared_from_this<UIGestureRecognizer> {
public:
    using Action = std::function<void(UIGestureRecognizer& recognizer)>;

    UIGestureRecognizer() = default;
    // initWithTarget:action:
    explicit UIGestureRecognizer(Action action);
    virtual ~UIGestureRecognizer();
    UIGestureRecognizer(const UIGestureRecognizer&) = delete;
    UIGestureRecognizer& operator=(const UIGestureRecognizer&) = delete;

    // The view it is attached to; the view owns the recogniser and clears this when it goes.
    UIView* view() const { return view_; }
    // Called by UIView when the recogniser is added or removed; a gesture in progress is cancelled.
    virtual void setView(UIView* view);

    // A disabled recogniser receives no touches. Setting the field takes effect with the next touch;
    // setEnabled(false) also cancels a gesture in progress, as the platform's setter does.
    bool enabled = true;
    bool isEnabled() const { return enabled; }
    void setEnabled(bool enabled);

    UIGestureRecognizerState state() const { return state_; }

    // Actions run on every state change of a continuous gesture and once when a discrete one
    // recognises.
    void addTarget(Action action);
    void removeAllTargets();

    std::weak_ptr<UIGestureRecognizerDelegate> delegate;
    bool cancelsTouchesInView = true;
    // The view sees the touch's beginning only after this recogniser failed.
    bool delaysTouchesBegan = false;
    // The view sees the touch's end only after this recogniser recognised or failed.
    bool delaysTouchesEnded = true;

    // This recogniser recognises only once the other one failed (held weakly).
    void requireGestureRecognizerToFail(const UIGestureRecognizerPtr& other);

    // The centroid of the touches (window coordinates for a null view).
    virtual CGPoint locationInView(const UIView* view) const;
    std::size_t numberOfTouches() const { return touches_.size(); }

    // What subclasses implement: they read the touches and move the state with setState.
    virtual void touchesBegan(const UITouchSet& touches, UIEvent* event) {}
    virtual void touchesMoved(const UITouchSet& touches, UIEvent* event) {}
    virtual void touchesEnded(const UITouchSet& touches, UIEvent* event) {}
    virtual void touchesCancelled(const UITouchSet& touches, UIEvent* event) {}
    // Back to Possible once a gesture is over; subclasses drop their per-gesture values.
    virtual void reset() {}
    // A single one-finger tap: an enabled control under the touch takes precedence over it.
    virtual bool isDefaultControlAction() const { return false; }

protected:
    // The state machine: Began/Recognized are checked (enabled, view and delegate consent, other
    // recognisers, failure requirements) and may end as Failed or wait for a required failure.
    void setState(UIGestureRecognizerState state);
    const std::vector<UITouchPtr>& touches() const { return touches_; }
    // The window the current touches are in (for converting window vectors into views).
    UIView* touchWindow() const;

private:
    friend class UIGestureArena;

    UIView* view_ = nullptr;
    UIGestureRecognizerState state_ = UIGestureRecognizerState::Possible;
    std::optional<UIGestureRecognizerState> pending_;  // waiting for a required failure
    std::vector<Action> targets_;
    std::vector<std::weak_ptr<UIGestureRecognizer>> requiredToFail_;
    std::vector<UITouchPtr> touches_;
};
