#pragma once
// UIResponder: the responder chain and the touch entry points that views and controllers override.

#include <memory>
#include <set>

class UITouch;
class UIEvent;
using UITouchPtr = std::shared_ptr<UITouch>;
using UITouchSet = std::set<UITouchPtr>;

class UIResponder {
public:
    virtual ~UIResponder();

    virtual UIResponder* nextResponder() const { return nullptr; }

    // The defaults pass the touches on to the next responder, as the platform does.
    virtual void touchesBegan(const UITouchSet& touches, UIEvent* event);
    virtual void touchesMoved(const UITouchSet& touches, UIEvent* event);
    virtual void touchesEnded(const UITouchSet& touches, UIEvent* event);
    virtual void touchesCancelled(const UITouchSet& touches, UIEvent* event);

    virtual bool canBecomeFirstResponder() const { return false; }
    virtual bool canResignFirstResponder() const { return true; }
    virtual bool becomeFirstResponder();
    virtual bool resignFirstResponder();
    bool isFirstResponder() const;

    // The one first responder of the process (the focused text field), if any.
    static UIResponder* currentFirstResponder();

protected:
    static void setCurrentFirstResponder(UIResponder* responder);
};
