/*
 * Springs live in one process-wide registry that the animation clock ticks while it has entries.
 * Adding an animation stores it and starts the ticker; each tick then asks the animation to step,
 * which works out its progress from the elapsed time and writes the value to the view. An
 * animation that arrives, is removed or loses its view leaves the registry first and runs its
 * completion afterwards, so a completion can add or remove animations itself.
 */
#include "UIKit/SpringAnimation.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "UIKit/CAAnimationClock.hpp"

namespace {
// A fraction of the travel: a move of 200 points ends when at most 0.2 points can remain.
constexpr double kRestThreshold = 1e-3;

SpringValue currentValue(const UIView& view, SpringAnimation::Property property) {
    switch (property) {
        case SpringAnimation::Property::Frame:
            return view.frame();
        case SpringAnimation::Property::Center:
            return view.center();
        case SpringAnimation::Property::Alpha:
            return view.alpha();
        // The lengths of the matrix's two axes give the scale whatever the rotation: a quarter
        // turn at scale 2 has a = 0 and b = 2, which reads as 2.
        case SpringAnimation::Property::ScaleXY: {
            const CGAffineTransform t = view.transform();
            return CGPoint{std::hypot(t.a, t.b), std::hypot(t.c, t.d)};
        }
    }
    return 0.0;
}

// A value of the wrong kind for the property is ignored. ScaleXY replaces the view's whole
// transform, so a rotation or translation in it is lost.
void applyValue(UIView& view, SpringAnimation::Property property, const SpringValue& v) {
    switch (property) {
        case SpringAnimation::Property::Frame:
            if (auto r = std::get_if<CGRect>(&v)) view.setFrame(*r);
            break;
        case SpringAnimation::Property::Center:
            if (auto p = std::get_if<CGPoint>(&v)) view.setCenter(*p);
            break;
        case SpringAnimation::Property::Alpha:
            if (auto a = std::get_if<double>(&v)) view.setAlpha(*a);
            break;
        case SpringAnimation::Property::ScaleXY:
            if (auto s = std::get_if<CGPoint>(&v)) view.setTransform(CGAffineTransformMakeScale(s->x, s->y));
            break;
    }
}

double mix(double a, double b, double t) {
    return a + (b - a) * t;
}

// Values of different kinds can't be mixed, so the target is returned at once. t may exceed 1 when
// the spring overshoots: from 0 to 100 at 1.2 gives 120.
SpringValue interpolate(const SpringValue& a, const SpringValue& b, double t) {
    if (a.index() != b.index()) return b;
    if (auto x = std::get_if<double>(&a)) return mix(*x, std::get<double>(b), t);
    if (auto x = std::get_if<CGPoint>(&a)) {
        const CGPoint y = std::get<CGPoint>(b);
        return CGPoint{mix(x->x, y.x, t), mix(x->y, y.y, t)};
    }
    const CGRect x = std::get<CGRect>(a), y = std::get<CGRect>(b);
    return CGRect{{mix(x.origin.x, y.origin.x, t), mix(x.origin.y, y.origin.y, t)},
                  {mix(x.size.width, y.size.width, t), mix(x.size.height, y.size.height, t)}};
}
}  // namespace

struct SpringRegistry {
    struct Entry {
        std::weak_ptr<UIView> view;
        // Used only for comparing addresses, so the entry can be matched without locking the weak
        // pointer.
        const UIView* owner;
        std::string key;
        SpringAnimationPtr animation;
    };
    std::vector<Entry> entries;
    bool ticking = false;

    static SpringRegistry& shared() {
        // Not destroyed, so the pointer held by the ticker stays valid until the process ends.
        static SpringRegistry* registry = new SpringRegistry();
        return *registry;
    }

    // One ticker serves all entries; the flag prevents a second from being registered.
    void ensureTicking() {
        if (ticking) return CAAnimationClock::shared().requestFrameSoon();
        ticking = true;
        CAAnimationClock::shared().addTicker([this](double now) { return tick(now); });
    }

    bool tick(double now) {
        // The loop runs over a copy because steps and completions may change entries. An animation
        // added meanwhile gets its first step on a later tick.
        for (auto& entry : std::vector(entries)) {
            auto view = entry.view.lock();
            bool running = false;
            if (view) running = entry.animation->step(*view, now);
            if (running) continue;
            std::erase_if(entries, [&](const Entry& e) { return e.animation == entry.animation; });
            entry.animation->finish(view != nullptr);
        }
        // Set only after the completions, so a spring added by one of them keeps the current
        // ticker running.
        ticking = !entries.empty();
        return ticking;
    }

    // Takes out the matching entries, then reports them stopped.
    template <class Match>
    void remove(Match match) {
        std::vector<SpringAnimationPtr> removed;
        std::erase_if(entries, [&](const Entry& e) {
            if (!match(e)) return false;
            removed.push_back(e.animation);
            return true;
        });
        // Completions wait until erase_if is done, as changing the vector during its pass would
        // invalidate it.
        for (auto& a : removed) a->finish(false);
    }
};

SpringAnimationPtr SpringAnimation::animationWithPropertyNamed(const std::string& name) {
    if (name == "view.frame") return animationWithProperty(Property::Frame);
    if (name == "view.center") return animationWithProperty(Property::Center);
    if (name == "view.alpha") return animationWithProperty(Property::Alpha);
    if (name == "view.scaleXY") return animationWithProperty(Property::ScaleXY);
    return nullptr;
}

// The default bounciness of 4 gives 0.84, and 0 gives 1, critical damping. From 20 upward the
// ratio stays at 0.2, so the motion still dies away.
double SpringAnimation::dampingRatio() const {
    return std::clamp(1.0 - springBounciness / 25.0, 0.2, 1.0);
}

// The default speed of 12 gives 18 radians per second; the clamp keeps the result between 6 and
// 26.
double SpringAnimation::angularFrequency() const {
    return 6.0 + std::clamp(double(springSpeed), 0.0, 20.0);
}

// The step response of a damped oscillator that starts at rest. Critical damping needs its own
// formula because damped would be 0 and the last term would divide by it. At ratio 0.84 the peak
// is about 1.008, at 0.2 about 1.53.
double SpringAnimation::progressAt(double t) const {
    if (t <= 0) return 0;
    const double zeta = dampingRatio(), omega = angularFrequency();
    if (zeta >= 1) return 1 - std::exp(-omega * t) * (1 + omega * t);
    const double damped = omega * std::sqrt(1 - zeta * zeta);
    return 1 - std::exp(-zeta * omega * t) *
                   (std::cos(damped * t) + zeta * omega / damped * std::sin(damped * t));
}

double SpringAnimation::settlingDuration() const {
    const double zeta = dampingRatio(), omega = angularFrequency();
    // The envelope of the remaining travel decreases monotonically: bisect for the threshold.
    auto envelope = [&](double t) {
        if (zeta >= 1) return std::exp(-omega * t) * (1 + omega * t);
        const double damped = omega * std::sqrt(1 - zeta * zeta);
        return std::exp(-zeta * omega * t) * std::sqrt(1 + std::pow(zeta * omega / damped, 2));
    };
    // lo stays above the threshold and hi at or below it, so hi is the one to return. The defaults
    // settle in about 0.5 s; the slowest, bounciest spring needs under 6 s, well within the 60 s
    // bound.
    double lo = 0, hi = 60;
    for (int i = 0; i < 60; ++i) {
        const double mid = (lo + hi) / 2;
        (envelope(mid) > kRestThreshold ? lo : hi) = mid;
    }
    return hi;
}

// True also means still waiting for beginTime. The start value is read on the first step after
// that, so a delayed spring sets off from wherever the view is by then.
bool SpringAnimation::step(UIView& view, double now) {
    if (!toValue) return false;
    if (now < beginTime) return true;
    if (!started_) {
        started_ = true;
        from_ = fromValue ? *fromValue : currentValue(view, property_);
    }
    const double t = now - beginTime;
    if (t >= settlingDuration()) {
        // Writes the exact target, removing the small remainder the threshold allows.
        applyValue(view, property_, *toValue);
        return false;
    }
    applyValue(view, property_, interpolate(from_, *toValue, progressAt(t)));
    return true;
}

void SpringAnimation::finish(bool finished) {
    if (done_) return;
    done_ = true;
    // Keeps the object alive if the completion drops the last other reference. The block is moved
    // out first, which also breaks a cycle when it captures the animation.
    auto keep = shared_from_this();
    if (auto completion = std::move(completionBlock)) {
        completionBlock = nullptr;
        completion(*this, finished && toValue.has_value());
    }
}

void SpringAnimation::addAnimation(const UIViewPtr& view, const SpringAnimationPtr& animation,
                                   const std::string& key) {
    if (!view || !animation) return;
    auto& registry = SpringRegistry::shared();
    // The replaced animation's completion runs here, before the new entry exists.
    registry.remove([&](const SpringRegistry::Entry& e) { return e.owner == view.get() && e.key == key; });
    if (animation->beginTime == 0) animation->beginTime = RunLoop::main().now();
    // Resetting both flags lets a used animation run again: it takes a new start value and can
    // finish once more.
    animation->started_ = false;
    animation->done_ = false;
    registry.entries.push_back({view, view.get(), key, animation});
    registry.ensureTicking();
}

// The view keeps the value of the last step, and the completion runs before this call returns.
void SpringAnimation::removeAnimationForKey(const UIView& view, const std::string& key) {
    SpringRegistry::shared().remove(
        [&](const SpringRegistry::Entry& e) { return e.owner == &view && e.key == key; });
}

void SpringAnimation::removeAllAnimations(const UIView& view) {
    SpringRegistry::shared().remove([&](const SpringRegistry::Entry& e) { return e.owner == &view; });
}

SpringAnimationPtr SpringAnimation::animationForKey(const UIView& view, const std::string& key) {
    for (auto& e : SpringRegistry::shared().entries)
        if (e.owner == &view && e.key == key) return e.animation;
    return nullptr;
}
