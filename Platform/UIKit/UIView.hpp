#pragma once
// UIView: a rectangle of the screen in a tree of views, backed by a layer that holds its geometry and
// appearance. Frames are in points in the superview's coordinates.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Foundation/CGGeometry.hpp"
#include "UIKit/CALayer.hpp"
#include "UIKit/UIColor.hpp"
#include "UIKit/UIResponder.hpp"
#include "UIKit/UIViewAnimationOptions.hpp"

class UIView;
class UIWindow;
class UIGestureRecognizer;
using UIViewPtr = std::shared_ptr<UIView>;
using UIGestureRecognizerPtr = std::shared_ptr<UIGestureRecognizer>;

enum class UIViewContentMode {
    ScaleToFill,
    ScaleAspectFit,
    ScaleAspectFill,
    Redraw,
    Center,
    Top,
    Bottom,
    Left,
    Right,
    TopLeft,
    TopRight,
    BottomLeft,
    BottomRight,
};

// How a content mode places a layer's contents; Redraw, which stretches a view's own drawing, places
// contents as redrawGravity says.
CAGravity contentsGravityForContentMode(UIViewContentMode mode, CAGravity redrawGravity = CAGravity::Resize);

class UIView : public UIResponder, public std::enable_shared_from_this<UIView> {
public:
    explicit UIView(const CGRect& frame = CGRectZero);
    // A view backed by a layer of a given class (layerClass on the platform).
    UIView(const CGRect& frame, CALayerPtr layer);
    ~UIView() override;
    UIView(const UIView&) = delete;
    UIView& operator=(const UIView&) = delete;

    const CALayerPtr& layer() const { return layer_; }

    // Geometry.
    CGRect frame() const { return layer_->frame(); }
    virtual void setFrame(const CGRect& frame);
    CGRect bounds() const { return layer_->bounds(); }
    virtual void setBounds(const CGRect& bounds);
    CGPoint center() const { return layer_->position(); }
    void setCenter(const CGPoint& center);
    CGAffineTransform transform() const { return layer_->affineTransform(); }
    void setTransform(const CGAffineTransform& transform);

    // Appearance.
    CGFloat alpha() const { return layer_->opacity(); }
    void setAlpha(CGFloat alpha);
    bool isHidden() const { return layer_->isHidden(); }
    void setHidden(bool hidden);
    UIColorPtr backgroundColor() const { return layer_->backgroundColor(); }
    virtual void setBackgroundColor(UIColorPtr color);
    bool clipsToBounds() const { return layer_->masksToBounds(); }
    void setClipsToBounds(bool clips);
    UIViewContentMode contentMode() const { return contentMode_; }
    virtual void setContentMode(UIViewContentMode mode);
    // The tint colour: this view's own, else the nearest ancestor's, else the system blue.
    UIColorPtr tintColor() const;
    void setTintColor(UIColorPtr color);
    virtual void tintColorDidChange() {}

    // Identity and interaction.
    long tag = 0;
    std::string accessibilityIdentifier;
    std::string accessibilityLabel;
    bool isUserInteractionEnabled() const { return userInteractionEnabled_; }
    virtual void setUserInteractionEnabled(bool enabled) { userInteractionEnabled_ = enabled; }
    bool multipleTouchEnabled = false;
    bool exclusiveTouch = false;
    // Whether the view promises to fill its bounds (snapshots of an opaque view have no alpha).
    bool opaque = true;

    // Hierarchy.
    const std::vector<UIViewPtr>& subviews() const { return subviews_; }
    // The parent owns its subviews; this plain pointer is cleared when the view leaves it.
    UIView* superviewPtr() const { return superview_; }
    UIViewPtr superview() const;
    UIWindow* window() const;
    void addSubview(const UIViewPtr& view);
    void insertSubviewAtIndex(const UIViewPtr& view, long index);
    void insertSubviewBelow(const UIViewPtr& view, const UIViewPtr& sibling);
    void insertSubviewAbove(const UIViewPtr& view, const UIViewPtr& sibling);
    void removeFromSuperview();
    void bringSubviewToFront(const UIViewPtr& view);
    void sendSubviewToBack(const UIViewPtr& view);
    void exchangeSubviewAtIndex(long index1, long index2);
    bool isDescendantOfView(const UIView* view) const;
    // The first view of the subtree (this one included) with the tag, depth first.
    UIViewPtr viewWithTag(long tag);

    // Hooks of the hierarchy, as on the platform.
    virtual void willMoveToSuperview(UIView* newSuperview) {}
    virtual void didMoveToSuperview() {}
    virtual void willMoveToWindow(UIWindow* newWindow) {}
    virtual void didMoveToWindow() {}
    virtual void didAddSubview(UIView* subview) {}
    virtual void willRemoveSubview(UIView* subview) {}

    // Layout.
    void setNeedsLayout();
    bool needsLayout() const { return needsLayout_; }
    void layoutIfNeeded();
    virtual void layoutSubviews();
    virtual CGSize sizeThatFits(const CGSize& size) const;
    void sizeToFit();
    virtual CGSize intrinsicContentSize() const { return {-1, -1}; }
    // Layout hooks for helpers that resolve into frames (the constraint helper).
    std::vector<std::function<void(UIView&)>> layoutHooks;
    UIEdgeInsets safeAreaInsets() const;

    // Drawing: a view that draws its own content overrides drawRect and returns true from
    // hasCustomDrawing; drawRect draws into UIGraphicsGetCurrentContext(), in bounds coordinates.
    virtual void drawRect(const CGRect& rect) {}
    virtual bool hasCustomDrawing() const { return false; }
    void setNeedsDisplay();
    // Lays the subtree out and draws it, scaled to rect, into the current graphics context. Defined
    // with the renderer.
    bool drawViewHierarchyInRect(const CGRect& rect, bool afterScreenUpdates);

    // Coordinates.
    CGPoint convertPointToView(const CGPoint& point, const UIView* view) const;
    CGPoint convertPointFromView(const CGPoint& point, const UIView* view) const;
    CGRect convertRectToView(const CGRect& rect, const UIView* view) const;
    CGRect convertRectFromView(const CGRect& rect, const UIView* view) const;

    // Hit testing: the deepest visible, interactive view that contains the point (in this view's
    // coordinates), front-most first; null when none.
    virtual UIView* hitTest(const CGPoint& point, UIEvent* event);
    virtual bool pointInside(const CGPoint& point, UIEvent* event) const;

    // Gesture recognisers attached to this view.
    const std::vector<UIGestureRecognizerPtr>& gestureRecognizers() const { return gestureRecognizers_; }
    void addGestureRecognizer(const UIGestureRecognizerPtr& recognizer);
    void removeGestureRecognizer(const UIGestureRecognizerPtr& recognizer);
    // Asked before a recogniser of this view begins; false makes it fail.
    virtual bool gestureRecognizerShouldBegin(UIGestureRecognizer& recognizer) { return true; }
    // The mouse wheel over this view (points); true when the view scrolled, else the superview is asked.
    virtual bool scrollWheel(CGFloat dx, CGFloat dy) { return false; }

    // View animations (UIViewAnimation.cpp). Inside the block, changes of frame, bounds, center,
    // alpha, transform and background colour become layer animations from what is on screen to the
    // new values; the completion runs once they are over, with finished false when they were replaced
    // or removed. Without a change, or with no duration and no delay, it runs on the next turn.
    static void animateWithDuration(double duration, std::function<void()> animations,
                                    std::function<void(bool finished)> completion = nullptr);
    static void animateWithDuration(double duration, double delay, UIViewAnimationOptions options,
                                    std::function<void()> animations,
                                    std::function<void(bool finished)> completion = nullptr);
    // Inside, addKeyframeWithRelativeStartTime blocks animate over their share (0...1) of the duration.
    static void animateKeyframesWithDuration(double duration, double delay,
                                             UIViewKeyframeAnimationOptions options,
                                             std::function<void()> animations,
                                             std::function<void(bool finished)> completion = nullptr);
    static void addKeyframeWithRelativeStartTime(double frameStartTime, double relativeDuration,
                                                 std::function<void()> animations);
    // The changes apply at once; the completion follows after the duration.
    static void transitionWithView(const UIViewPtr& view, double duration, UIViewAnimationOptions options,
                                   std::function<void()> animations,
                                   std::function<void(bool finished)> completion = nullptr);
    static void performWithoutAnimation(std::function<void()> actions);
    static bool areAnimationsEnabled();
    static void setAnimationsEnabled(bool enabled);

    // Responder chain: the view's controller when it is a controller's root view, else the superview.
    UIResponder* nextResponder() const override;
    UIResponder* viewController = nullptr;  // set by the controller that owns this view as its root

    // The view's own transform from its superview's coordinates into its own (model values).
    CGAffineTransform transformFromSuperview() const;

    // For visual descriptions in tests and the script host: the text a view shows, if any.
    virtual std::string displayedText() const { return {}; }

    // Ends editing in this subtree (the focused field resigns). True when nothing is left focused.
    bool endEditing(bool force);

protected:
    // Called when the window of this subtree changes (after the move).
    void notifyWindowChange(UIWindow* oldWindow, UIWindow* newWindow);

private:
    // An animatable value of this view is about to change (recorded by an animation block).
    void willChangeAnimatableValue();
    void attachSubview(const UIViewPtr& view, std::size_t index);
    void detachFromSuperview();

    CALayerPtr layer_;
    std::vector<UIViewPtr> subviews_;
    UIView* superview_ = nullptr;
    UIViewContentMode contentMode_ = UIViewContentMode::ScaleToFill;
    UIColorPtr tintColor_;
    bool userInteractionEnabled_ = true;
    bool needsLayout_ = true;
    std::vector<UIGestureRecognizerPtr> gestureRecognizers_;
};

// A layer class whose drawing is its view's drawRect.
class UIViewBackingLayer : public CALayer {
public:
    void drawInContext(CGContext& context) override;
    bool hasCustomDrawing() const override;
};
