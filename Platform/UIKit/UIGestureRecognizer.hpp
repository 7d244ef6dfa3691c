#pragma once
// UIGestureRecognizer: the base of the tap, pan, long-press and edge-pan recognisers attached to views.

#include <memory>

class UIView;

class UIGestureRecognizer : public std::enable_shared_from_this<UIGestureRecognizer> {
public:
    virtual ~UIGestureRecognizer() = default;

    // The view it is attached to; the view owns the recogniser and clears this when it goes.
    UIView* view() const { return view_; }
    // Called by UIView when the recogniser is added or removed.
    virtual void setView(UIView* view) { view_ = view; }

    bool enabled = true;

private:
    UIView* view_ = nullptr;
};
