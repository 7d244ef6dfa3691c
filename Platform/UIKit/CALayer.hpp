#pragma once
// CALayer: the retained drawing tree. A layer keeps its model values apart from what is on screen:
// presentation() is the model with the running animations applied at the run loop's current time.
// Every change is reported to the display (CALayer::setDisplayObserver) so that only what changed is
// drawn again. There are no implicit animations.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Foundation/CGGeometry.hpp"
#include "Graphics/CGImage.hpp"
#include "UIKit/UIColor.hpp"

class CALayer;
class CAAnimation;
class UIView;
class CGContext;
using CALayerPtr = std::shared_ptr<CALayer>;
using CAAnimationPtr = std::shared_ptr<CAAnimation>;

// The animatable values of a layer.
struct CALayerState {
    CGRect bounds = CGRectZero;
    CGPoint position = CGPointZero;
    CGPoint anchorPoint = {0.5, 0.5};
    CGAffineTransform transform = CGAffineTransformIdentity;
    CGFloat opacity = 1;
    bool hidden = false;
    UIColorPtr backgroundColor;
    CGFloat cornerRadius = 0;
    CGFloat borderWidth = 0;
    UIColorPtr borderColor;
    UIColorPtr shadowColor;
    CGFloat shadowOpacity = 0;
    CGSize shadowOffset = {0, -3};
    CGFloat shadowRadius = 3;

    // frame as the platform derives it from bounds, position, anchor point and transform.
    CGRect frame() const;
};

// Contents placement, the platform's kCAGravity values.
enum class CAGravity {
    Resize,
    ResizeAspect,
    ResizeAspectFill,
    Center,
    Top,
    Bottom,
    Left,
    Right,
    TopLeft,
    TopRight,
    BottomLeft,
    BottomRight
};

// An animation attached to a layer under a key. Subclasses (basic, keyframe, spring, group) say how
// they change the layer's values at a time; the animation clock removes finished ones and tells their
// delegate.
class CAAnimation {
public:
    virtual ~CAAnimation() = default;
    // Changes state to what this animation shows at time now (seconds on the run loop's clock).
    virtual void applyTo(CALayerState& state, double now) const = 0;
    // Whether the animation has run its whole course at now.
    virtual bool isFinishedAt(double now) const = 0;

    double beginTime = 0;  // absolute; 0 means "when added"
    double duration = 0.25;
    double speed = 1;
    double timeOffset = 0;
    float repeatCount = 0;  // HUGE_VALF repeats for ever
    bool autoreverses = false;
    bool removedOnCompletion = true;
    enum class FillMode { Removed, Forwards, Backwards, Both } fillMode = FillMode::Removed;
    // animationDidStart / animationDidStop:finished: of the platform's delegate.
    std::function<void()> didStart;
    std::function<void(bool finished)> didStop;
};

class CALayer : public std::enable_shared_from_this<CALayer> {
public:
    static CALayerPtr layer() { return std::make_shared<CALayer>(); }
    CALayer() = default;
    virtual ~CALayer();
    CALayer(const CALayer&) = delete;
    CALayer& operator=(const CALayer&) = delete;

    // Geometry and appearance (model values).
    const CALayerState& model() const { return model_; }
    CGRect bounds() const { return model_.bounds; }
    void setBounds(const CGRect& bounds);
    CGPoint position() const { return model_.position; }
    void setPosition(const CGPoint& position);
    CGPoint anchorPoint() const { return model_.anchorPoint; }
    void setAnchorPoint(const CGPoint& anchor);
    CGRect frame() const { return model_.frame(); }
    void setFrame(const CGRect& frame);
    CGAffineTransform affineTransform() const { return model_.transform; }
    void setAffineTransform(const CGAffineTransform& transform);
    CGFloat opacity() const { return model_.opacity; }
    void setOpacity(CGFloat opacity);
    bool isHidden() const { return model_.hidden; }
    void setHidden(bool hidden);
    const UIColorPtr& backgroundColor() const { return model_.backgroundColor; }
    void setBackgroundColor(UIColorPtr color);
    CGFloat cornerRadius() const { return model_.cornerRadius; }
    void setCornerRadius(CGFloat radius);
    bool masksToBounds() const { return masksToBounds_; }
    void setMasksToBounds(bool masks);
    CGFloat borderWidth() const { return model_.borderWidth; }
    void setBorderWidth(CGFloat width);
    const UIColorPtr& borderColor() const { return model_.borderColor; }
    void setBorderColor(UIColorPtr color);
    const UIColorPtr& shadowColor() const { return model_.shadowColor; }
    void setShadowColor(UIColorPtr color);
    CGFloat shadowOpacity() const { return model_.shadowOpacity; }
    void setShadowOpacity(CGFloat opacity);
    CGSize shadowOffset() const { return model_.shadowOffset; }
    void setShadowOffset(const CGSize& offset);
    CGFloat shadowRadius() const { return model_.shadowRadius; }
    void setShadowRadius(CGFloat radius);
    // Any state change at once (used by animations' model updates and by tests).
    void setModel(const CALayerState& state);

    // Bitmap contents, drawn into the bounds by gravity.
    const CGImageRef& contents() const { return contents_; }
    void setContents(CGImageRef image);
    CAGravity contentsGravity() const { return contentsGravity_; }
    void setContentsGravity(CAGravity gravity);
    CGFloat contentsScale() const { return contentsScale_; }
    void setContentsScale(CGFloat scale);

    std::string name;

    // Tree. The superlayer is a plain pointer kept by the parent, which owns its sublayers: views add
    // sublayers in their constructors, before any weak reference to them exists.
    const std::vector<CALayerPtr>& sublayers() const { return sublayers_; }
    CALayer* superlayer() const { return superlayer_; }
    void addSublayer(const CALayerPtr& layer);
    void insertSublayerAtIndex(const CALayerPtr& layer, std::size_t index);
    void insertSublayerBelow(const CALayerPtr& layer, const CALayer* sibling);
    void insertSublayerAbove(const CALayerPtr& layer, const CALayer* sibling);
    void removeFromSuperlayer();

    // The view that this layer backs, if any.
    UIView* delegateView() const { return view_; }
    void setDelegateView(UIView* view) { view_ = view; }

    // Custom drawing: a subclass draws in layer coordinates (the renderer has applied the layer's
    // geometry and clipped to bounds when masksToBounds). The default draws nothing; a view-backed
    // layer lets its view draw (drawRect).
    virtual void drawInContext(CGContext& context);
    // Whether drawInContext draws anything (lets the renderer skip the call).
    virtual bool hasCustomDrawing() const;
    void setNeedsDisplay();
    // Draws this layer's background, contents and sublayers in its own bounds coordinates into
    // context, also when the layer itself is hidden (snapshots). Defined with the renderer.
    void renderInContext(CGContext& context);

    // Animations.
    void addAnimation(CAAnimationPtr animation, const std::string& key);
    CAAnimationPtr animationForKey(const std::string& key) const;
    void removeAnimationForKey(const std::string& key);
    void removeAllAnimations();
    std::vector<std::string> animationKeys() const;
    bool hasAnimations() const { return !animations_.empty(); }
    // The attached animations in the order they were added (keyed or not).
    std::vector<CAAnimationPtr> animations() const;
    // Model values with every attached animation applied at now (the run loop's clock by default).
    CALayerState presentation() const;
    CALayerState presentationAt(double now) const;
    // Runs each finished animation's delegate and drops those removed on completion. Called by the
    // animation clock on every frame.
    void tickAnimations(double now);

    // The display's hook: called with the layer whose appearance changed (also for a changed
    // subtree), so the display can redraw what it covers.
    using DisplayObserver = std::function<void(CALayer& changed)>;
    static void setDisplayObserver(DisplayObserver observer);
    // A layer with a running animation asks the animation clock for frames.
    using AnimationObserver = std::function<void(CALayer& animating)>;
    static void setAnimationObserver(AnimationObserver observer);
    // Counts changes since creation; the renderer compares it with what it drew.
    std::uint64_t changeCount() const { return changeCount_; }

protected:
    void changed();

private:
    struct Attached {
        std::string key;
        CAAnimationPtr animation;
        bool started = false;
    };

    CALayerState model_;
    bool masksToBounds_ = false;
    CGImageRef contents_;
    CAGravity contentsGravity_ = CAGravity::Resize;
    CGFloat contentsScale_ = 1;
    std::vector<CALayerPtr> sublayers_;
    CALayer* superlayer_ = nullptr;
    UIView* view_ = nullptr;
    std::vector<Attached> animations_;
    std::uint64_t changeCount_ = 0;
};
