#pragma once
// SpringAnimation: a spring that moves a view's frame, centre, alpha or scale to a target, setting the
// view's values on every frame of the animation clock (they are model values, not a presentation).
// Bounciness (0...20) sets the damping: 0 arrives without overshoot, 20 swings several times; speed
// (0...20) sets the stiffness. The completion always runs, once: finished when the spring arrived, not
// finished when it was removed, replaced by another under its key, or its view went away.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "UIKit/UIView.hpp"

class SpringAnimation;
using SpringAnimationPtr = std::shared_ptr<SpringAnimation>;

// Frame: CGRect; Center: CGPoint; Alpha: double; ScaleXY: CGPoint (x and y scale).
using SpringValue = std::variant<double, CGPoint, CGRect>;

class SpringAnimation : public std::enable_shared_from_this<SpringAnimation> {
public:
    enum class Property { Frame, Center, Alpha, ScaleXY };

    static SpringAnimationPtr animationWithProperty(Property property) {
        return std::make_shared<SpringAnimation>(property);
    }
    // By the property's name: "view.frame", "view.center", "view.alpha", "view.scaleXY"; null otherwise.
    static SpringAnimationPtr animationWithPropertyNamed(const std::string& name);
    explicit SpringAnimation(Property property) : property_(property) {}

    Property property() const { return property_; }
    // A missing from value is the view's value when the spring starts; without a to value it does not run.
    std::optional<SpringValue> fromValue;
    std::optional<SpringValue> toValue;
    CGFloat springBounciness = 4;
    CGFloat springSpeed = 12;
    // On the run loop's clock; 0 starts when added.
    double beginTime = 0;
    std::string name;
    std::function<void(SpringAnimation& animation, bool finished)> completionBlock;

    // The spring's damping ratio and natural angular frequency (radians per second).
    double dampingRatio() const;
    double angularFrequency() const;
    // Progress from 0 to 1 (overshooting when bouncy) t seconds after it started.
    double progressAt(double t) const;
    // How long it takes to come within a thousandth of its travel, and so how long it runs.
    double settlingDuration() const;

    // Attaches to a view under a key; an animation already under the key stops unfinished.
    static void addAnimation(const UIViewPtr& view, const SpringAnimationPtr& animation,
                             const std::string& key);
    static void removeAnimationForKey(const UIView& view, const std::string& key);
    static void removeAllAnimations(const UIView& view);
    static SpringAnimationPtr animationForKey(const UIView& view, const std::string& key);

private:
    friend struct SpringRegistry;
    // Moves the view; false once the spring has arrived.
    bool step(UIView& view, double now);
    void finish(bool finished);

    Property property_;
    bool started_ = false;
    bool done_ = false;
    SpringValue from_ = 0.0;
};
