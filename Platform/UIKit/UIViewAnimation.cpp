// The view animation blocks: changes of views' animatable values made inside a block are recorded
// (the value on screen before and the model value before), and when the block returns each changed
// value becomes a layer animation from the value on screen to the new model value.

#include <algorithm>
#include <cmath>
#include <map>

#include "Foundation/RunLoop.hpp"
#include "UIKit/CABasicAnimation.hpp"
#include "UIKit/CAKeyframeAnimation.hpp"
#include "UIKit/UIView.hpp"
#include "UIKit/UIViewAnimationState.hpp"

namespace {

// The path reads and writes the value in a layer state. The key names the same value for the
// animation object and is also the name it is added to the layer under.
struct Property {
    CAKeyPath path;
    const char* key;
};
// The values view animations drive: a frame change is a bounds and a position change.
constexpr Property kProperties[] = {
    {CAKeyPath::Bounds, "bounds"},
    {CAKeyPath::Position, "position"},
    {CAKeyPath::Transform, "transform"},
    {CAKeyPath::Opacity, "opacity"},
    {CAKeyPath::BackgroundColor, "backgroundColor"},
};

// Marks the layer animations that view animations make.
struct ViewAnimationTag {
    virtual ~ViewAnimationTag() = default;
    bool allowsUserInteraction = false;
};
// Deriving from both lets code that holds a plain layer animation find the tag with a
// dynamic_cast.
struct ViewBasicAnimation : CABasicAnimation, ViewAnimationTag {
    using CABasicAnimation::CABasicAnimation;
};
struct ViewKeyframeAnimation : CAKeyframeAnimation, ViewAnimationTag {
    using CAKeyframeAnimation::CAKeyframeAnimation;
};

// One completion for all the animations of a block.
struct CompletionGroup {
    std::function<void(bool)> completion;
    // Animations configured but not yet stopped. Each configure adds one and each didStop takes
    // one away.
    int pending = 0;
    bool finished = true;
    bool committed = false;

    // One interrupted animation makes the whole group unfinished. With two pending, stops with
    // true and then false bring the count to 0 and the completion gets false.
    void stopped(bool f) {
        finished = finished && f;
        if (--pending == 0 && committed) fire();
    }
    // Until this call a count of zero means nothing, as the block may still be adding animations.
    // A block that added none fires from here.
    void commit() {
        committed = true;
        if (pending == 0) fire();
    }
    void fire() {
        // Clearing the completion after it has been moved out makes a second call do nothing.
        if (!completion) return;
        // On a later turn, as the platform does: the caller's state is settled by then.
        RunLoop::main().post([done = std::move(completion), f = finished] { done(f); });
        completion = nullptr;
    }
};
using CompletionGroupPtr = std::shared_ptr<CompletionGroup>;

struct Snapshot {
    // Weak, so that recording a change does not keep a removed layer alive. The raw key is used
    // for comparison and is not dereferenced.
    std::weak_ptr<CALayer> layer;
    const CALayer* key;
    CALayerState model;         // before the block's first change
    CALayerState presentation;  // on screen at that moment
};

struct Context {
    enum class Kind { Animate, Plain, Record } kind = Kind::Animate;
    std::vector<Snapshot> snapshots;

    // The returned pointer is valid only until the next snapshot is added, as the vector may move
    // its elements.
    Snapshot* find(const CALayer* layer) {
        for (auto& s : snapshots)
            if (s.key == layer) return &s;
        return nullptr;
    }
};

// The innermost open block is last. The entries point to objects on the stacks of the functions
// that opened them, so they must be popped before those return; runIn sees to that.
std::vector<Context*>& contexts() {
    static std::vector<Context*> stack;
    return stack;
}

bool gAnimationsEnabled = true;

// Colours are compared by content, not by pointer, so setting an equal colour through a new object
// starts no animation. A null colour equals only another null.
bool sameValue(const CAAnimationValue& a, const CAAnimationValue& b) {
    auto ca = std::get_if<UIColorPtr>(&a), cb = std::get_if<UIColorPtr>(&b);
    if (ca && cb) {
        if (!*ca || !*cb) return !*ca && !*cb;
        return (*ca)->isEqual(**cb);
    }
    return a == b;
}

CAMediaTimingFunctionPtr curveFunction(UIViewAnimationOptions options) {
    // The mask isolates bits 16 and 17, so flags such as repeat do not disturb the choice. With
    // options of 0 the curve is ease-in-ease-out.
    switch (options & (3 << 16)) {
        case UIViewAnimationOptionCurveEaseIn:
            return CAMediaTimingFunction::functionWithName(kCAMediaTimingFunctionEaseIn);
        case UIViewAnimationOptionCurveEaseOut:
            return CAMediaTimingFunction::functionWithName(kCAMediaTimingFunctionEaseOut);
        case UIViewAnimationOptionCurveLinear:
            return CAMediaTimingFunction::functionWithName(kCAMediaTimingFunctionLinear);
        default:
            return CAMediaTimingFunction::functionWithName(kCAMediaTimingFunctionEaseInEaseOut);
    }
}

// Timing shared by the animations of one block.
void configure(CATimedAnimation& a, ViewAnimationTag& tag, double duration, double delay,
               UIViewAnimationOptions options, const CompletionGroupPtr& group) {
    // A negative duration counts as zero.
    a.duration = std::max(0.0, duration);
    if (delay > 0) {
        a.beginTime = RunLoop::main().now() + delay;
        a.fillMode = CAAnimation::FillMode::Backwards;  // the old value stays on screen until it starts
    }
    if (options & UIViewAnimationOptionRepeat) a.repeatCount = HUGE_VALF;
    a.autoreverses = (options & UIViewAnimationOptionAutoreverse) != 0;
    tag.allowsUserInteraction = (options & UIViewAnimationOptionAllowUserInteraction) != 0;
    // Counted before the animation reaches the layer, so a stop reported at once finds its count.
    // The closure shares ownership of the group, which therefore lives as long as an animation
    // that can still report to it.
    ++group->pending;
    a.didStop = [group](bool finished) { group->stopped(finished); };
}

// Outer blocks must not animate again what an inner block has dealt with.
void settleInOuterContexts(const CALayer* layer, CAKeyPath path, const CAAnimationValue& value) {
    // Callers run this after their own context is popped, so the stack holds just the enclosing
    // blocks. If an outer block saw alpha 1 and an inner one animates it to 0, the outer snapshot
    // becomes 0 too and shows no difference. A later change to 0.5 in the outer block then starts
    // from 0.
    for (auto* c : contexts()) {
        if (auto* s = c->find(layer)) {
            CAAnimationSetValueForKeyPath(s->model, path, value);
            CAAnimationSetValueForKeyPath(s->presentation, path, value);
        }
    }
}

// Runs a block under a context that is popped even if the block throws.
void runIn(Context& context, const std::function<void()>& block) {
    // The push comes before the guard object is made, so each pop matches a push. An empty block
    // is allowed and changes nothing.
    contexts().push_back(&context);
    struct Pop {
        ~Pop() { contexts().pop_back(); }
    } pop;
    if (block) block();
}

// A value changed by a keyframe block: from where it was to where it went over part of the timeline.
struct Segment {
    // Fractions of the whole timeline, kept as given; they are limited to 0...1 when the key times
    // are built.
    double start, end;
    CAAnimationValue to;
};
// One value of one layer over the whole keyframe block, with its segments in the order they were
// recorded.
struct Track {
    std::weak_ptr<CALayer> layer;
    Property property;
    CAAnimationValue initial;  // on screen before the first change
    std::vector<Segment> segments;
};
struct KeyframeContext {
    std::vector<Track> tracks;

    // skipTracked: values a keyframe block changed are not also changes of the whole block.
    void record(const Context& c, double start, double end, bool skipTracked = false) {
        for (auto& s : c.snapshots) {
            // A layer that died during the block has nothing left to animate.
            auto layer = s.layer.lock();
            if (!layer) continue;
            for (const Property& p : kProperties) {
                // The model changes at once, so a second keyframe starts from the value the first
                // one set. Setting that same value again records no segment.
                const CAAnimationValue before = CAAnimationValueForKeyPath(s.model, p.path);
                const CAAnimationValue after = CAAnimationValueForKeyPath(layer->model(), p.path);
                if (sameValue(before, after)) continue;
                auto it = std::find_if(tracks.begin(), tracks.end(), [&](const Track& t) {
                    return t.layer.lock() == layer && t.property.path == p.path;
                });
                if (it != tracks.end() && skipTracked) continue;
                if (it == tracks.end()) {
                    // The starting value is taken once, from the screen before the first change;
                    // later keyframes only append segments.
                    tracks.push_back({layer, p, CAAnimationValueForKeyPath(s.presentation, p.path), {}});
                    // push_back may have moved the elements, so the iterator is taken afresh.
                    it = tracks.end() - 1;
                }
                it->segments.push_back({start, end, after});
            }
        }
    }
};
std::vector<KeyframeContext*>& keyframeContexts() {
    static std::vector<KeyframeContext*> stack;
    return stack;
}

}  // namespace

// Has to run before the setter writes to the layer. Only the first change of a layer in the
// innermost block takes a snapshot, and it covers the other animatable values too, so later
// setters in that block find it and return. Outside a block nothing is recorded.
void UIView::willChangeAnimatableValue() {
    if (contexts().empty()) return;
    Context* top = contexts().back();
    if (top->find(layer_.get())) return;
    top->snapshots.push_back({layer_, layer_.get(), layer_->model(), layer_->presentation()});
}

void UIView::animateWithDuration(double duration, std::function<void()> animations,
                                 std::function<void(bool)> completion) {
    animateWithDuration(duration, 0, 0, std::move(animations), std::move(completion));
}

void UIView::animateWithDuration(double duration, double delay, UIViewAnimationOptions options,
                                 std::function<void()> animations, std::function<void(bool)> completion) {
    auto group = std::make_shared<CompletionGroup>();
    group->completion = std::move(completion);
    // A delay alone is enough to animate. When this is false the changes still apply and the
    // completion still follows, since commit finds nothing pending.
    const bool animate = gAnimationsEnabled && (duration > 0 || delay > 0);
    Context context;
    context.kind = animate ? Context::Kind::Animate : Context::Kind::Plain;
    // The block runs to its end before anything is compared, so a value set twice gives one
    // animation, to the last value.
    runIn(context, animations);

    for (auto& s : context.snapshots) {
        auto layer = s.layer.lock();
        if (!layer) continue;
        for (const Property& p : kProperties) {
            const CAAnimationValue before = CAAnimationValueForKeyPath(s.model, p.path);
            const CAAnimationValue after = CAAnimationValueForKeyPath(layer->model(), p.path);
            if (sameValue(before, after)) continue;
            // Done even when nothing is animated, or an enclosing block would animate the change
            // instead.
            settleInOuterContexts(layer.get(), p.path, after);
            if (!animate) continue;
            auto a = std::make_shared<ViewBasicAnimation>(p.key);
            // Starts from the screen, not from the old model value. If a position is on its way to
            // 100 and shows 40 when a new block sends it to 200, the new animation runs from 40 to
            // 200.
            a->fromValue = CAAnimationValueForKeyPath(s.presentation, p.path);
            a->toValue = after;
            a->timingFunction = curveFunction(options);
            configure(*a, *a, duration, delay, options, group);
            layer->addAnimation(a, p.key);
        }
    }
    group->commit();
}

void UIView::animateKeyframesWithDuration(double duration, double delay,
                                          UIViewKeyframeAnimationOptions options,
                                          std::function<void()> animations,
                                          std::function<void(bool)> completion) {
    auto group = std::make_shared<CompletionGroup>();
    group->completion = std::move(completion);
    const bool animate = gAnimationsEnabled && (duration > 0 || delay > 0);
    KeyframeContext keyframes;
    Context direct;
    direct.kind = Context::Kind::Record;
    // Both stacks are needed: this one tells addKeyframeWithRelativeStartTime where to report,
    // while the direct context collects changes made outside keyframes.
    keyframeContexts().push_back(&keyframes);
    {
        struct Pop {
            ~Pop() { keyframeContexts().pop_back(); }
        } pop;
        runIn(direct, animations);
    }
    // Changes made outside any keyframe run over the whole duration.
    keyframes.record(direct, 0, 1, true);

    for (auto& track : keyframes.tracks) {
        auto layer = track.layer.lock();
        if (!layer) continue;
        // Must come before the sort, while the last segment is still the one recorded last;
        // sorting by start time may put another there.
        settleInOuterContexts(layer.get(), track.property.path, track.segments.back().to);
        if (!animate) continue;
        // A stable sort keeps segments with equal starts in the order they were recorded.
        std::stable_sort(track.segments.begin(), track.segments.end(),
                         [](const Segment& a, const Segment& b) { return a.start < b.start; });
        std::vector<double> times{0};
        std::vector<CAAnimationValue> values{track.initial};
        for (auto& seg : track.segments) {
            // Clamping to the last key time keeps the times in ascending order. After a segment
            // 0...0.6, one given as 0.4...1 is cut to 0.6...1.
            const double start = std::clamp(seg.start, times.back(), 1.0);
            const double end = std::clamp(seg.end, start, 1.0);
            // A gap holds the previous value. A single segment 0.25...0.5 to A gives times 0,
            // 0.25, 0.5, 1 and values initial, initial, A, A, the last pair coming from the fill
            // to 1 below.
            if (start > times.back()) {
                times.push_back(start);
                values.push_back(values.back());
            }
            // A segment with no length left adds no key time; its target replaces the value
            // already there. Times and values stay equal in number.
            if (end == times.back()) {
                values.back() = seg.to;
            } else {
                times.push_back(end);
                values.push_back(seg.to);
            }
        }
        if (times.back() < 1) {
            times.push_back(1);
            values.push_back(values.back());
        }
        auto a = std::make_shared<ViewKeyframeAnimation>(track.property.key);
        a->values = std::move(values);
        a->keyTimes = std::move(times);
        // The mask isolates bits 10 to 12, so the mode is compared without the other options.
        if ((options & (7 << 10)) == UIViewKeyframeAnimationOptionCalculationModeDiscrete)
            a->calculationMode = kCAAnimationDiscrete;
        configure(*a, *a, duration, delay, options, group);
        layer->addAnimation(a, track.property.key);
    }
    group->commit();
}

void UIView::addKeyframeWithRelativeStartTime(double frameStartTime, double relativeDuration,
                                              std::function<void()> animations) {
    // Outside a keyframe block the changes simply run, and an enclosing ordinary animation block
    // still records them.
    if (keyframeContexts().empty()) {
        if (animations) animations();
        return;
    }
    KeyframeContext* keyframes = keyframeContexts().back();
    // The keyframe gets a context of its own, so its changes are told apart from those of its
    // neighbours and from direct ones.
    Context frame;
    frame.kind = Context::Kind::Record;
    runIn(frame, animations);
    // Turns a start and a length into a start and an end: 0.25 and 0.5 become 0.25...0.75. A
    // negative length counts as zero.
    keyframes->record(frame, frameStartTime, frameStartTime + std::max(0.0, relativeDuration));
}

void UIView::transitionWithView(const UIViewPtr&, double duration, UIViewAnimationOptions,
                                std::function<void()> animations, std::function<void(bool)> completion) {
    performWithoutAnimation(std::move(animations));
    if (!completion) return;
    // The completion gets true whatever happens to the view meanwhile, as it hangs on a timer and
    // not on an animation.
    RunLoop::main().scheduleAfter(std::max(0.0, duration), [done = std::move(completion)] { done(true); });
}

// The context of its own catches the snapshots that an enclosing block would otherwise take.
// Layers which that block had already recorded are then settled to the new values, so it does not
// animate these changes.
void UIView::performWithoutAnimation(std::function<void()> actions) {
    Context context;
    context.kind = Context::Kind::Plain;
    runIn(context, actions);
    for (auto& s : context.snapshots) {
        auto layer = s.layer.lock();
        if (!layer) continue;
        for (const Property& p : kProperties) {
            const CAAnimationValue after = CAAnimationValueForKeyPath(layer->model(), p.path);
            if (!sameValue(CAAnimationValueForKeyPath(s.model, p.path), after))
                settleInOuterContexts(layer.get(), p.path, after);
        }
    }
}

bool UIView::areAnimationsEnabled() {
    return gAnimationsEnabled;
}

// The flag is read when an animation block starts, so animations already added to layers keep
// running.
void UIView::setAnimationsEnabled(bool enabled) {
    gAnimationsEnabled = enabled;
}

// Looks at this view's own layer only, not at its ancestors' layers. Animations without the tag,
// such as those added directly to the layer, do not count, nor do ones already over but still
// attached.
bool UIViewIsAnimatingWithoutInteraction(const UIView& view) {
    const double now = RunLoop::main().now();
    for (auto& a : view.layer()->animations()) {
        auto* tag = dynamic_cast<const ViewAnimationTag*>(a.get());
        if (tag && !tag->allowsUserInteraction && !a->isFinishedAt(now)) return true;
    }
    return false;
}
