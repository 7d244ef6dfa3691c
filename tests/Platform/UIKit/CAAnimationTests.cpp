/*
 * Checks what animated layers show, when their callbacks come and what is left after the end, on a
 * clock that the tests move by hand. Each test gets a new layer, adds animations to it and reads
 * time in two ways. presentationAt gives the state at a chosen moment and leaves the clock alone,
 * while advance moves the clock and so brings on starts, ends and removals. The layer's own values
 * are not changed by an animation, so they serve as the reference once nothing covers them.
 */
#include <cmath>

#include "Support/TestSupport.hpp"
#include "UIKit/CAAnimationClock.hpp"
#include "UIKit/CAAnimationGroup.hpp"
#include "UIKit/CABasicAnimation.hpp"
#include "UIKit/CAKeyframeAnimation.hpp"

namespace {

class CAAnimationTest : public ManualClockTest {
protected:
    void SetUp() override {
        ManualClockTest::SetUp();
        layer = CALayer::layer();
        // Puts the layer's position at (50, 50), the model value that many checks below fall back
        // to.
        layer->setFrame(CGRectMake(0, 0, 100, 100));
    }
    CALayerPtr layer;
};

// Sets no timing function, and the tests count on such an animation running evenly: 0 to 100 over
// 2 seconds stands at 50 after 1. The value types must suit the key path.
CABasicAnimationPtr basic(const std::string& path, CAAnimationValue from, CAAnimationValue to,
                          double duration) {
    auto a = CABasicAnimation::animationWithKeyPath(path);
    a->fromValue = from;
    a->toValue = to;
    a->duration = duration;
    return a;
}

TEST_F(CAAnimationTest, ValuesHalfwayFollowTheTimingFunction) {
    struct Case {
        std::string function;
        double expected;  // progress at half the duration
    } cases[] = {
        {kCAMediaTimingFunctionLinear, 0.5},     {kCAMediaTimingFunctionEaseIn, 0.3153},
        {kCAMediaTimingFunctionEaseOut, 0.6847}, {kCAMediaTimingFunctionEaseInEaseOut, 0.5},
        {kCAMediaTimingFunctionDefault, 0.8024},
    };
    for (const auto& c : cases) {
        auto a = basic("position.x", 0.0, 100.0, 2);
        a->timingFunction = CAMediaTimingFunction::functionWithName(c.function);
        layer->addAnimation(a, "move");
        // The expected progress is rounded to four places, which is at most 0.005 on a way of 100,
        // well within the tolerance.
        EXPECT_NEAR(layer->presentationAt(now() + 1).position.x, 100 * c.expected, 0.05) << c.function;
        EXPECT_EQ(layer->presentationAt(now() + 0).position.x, 0) << c.function;
        layer->removeAllAnimations();
    }
    auto ease = CAMediaTimingFunction::functionWithName(kCAMediaTimingFunctionEaseIn);
    // The curve must rise and must end at exactly 1, or an animation would miss its final value.
    EXPECT_LT(ease->evaluate(0.25), ease->evaluate(0.5));
    EXPECT_EQ(ease->evaluate(1), 1);
}

TEST_F(CAAnimationTest, KeyPathsChangeTheirPartOfTheLayer) {
    // Gives the model a quarter turn, so the transform checks can show what an animation leaves in
    // place.
    layer->setAffineTransform(CGAffineTransformMakeRotation(M_PI / 2));
    // Adds the animation, samples it halfway without moving the clock, and removes it again, so
    // that each check starts from the plain model.
    auto check = [&](CABasicAnimationPtr a, auto expect) {
        layer->addAnimation(a, "k");
        const CALayerState s = layer->presentationAt(now() + a->duration / 2);
        expect(s);
        layer->removeAnimationForKey("k");
    };
    check(basic("opacity", 1.0, 0.0, 1), [](const CALayerState& s) { EXPECT_NEAR(s.opacity, 0.5, 1e-6); });
    check(basic("position", CGPoint{0, 0}, CGPoint{100, 50}, 1),
          [](const CALayerState& s) { EXPECT_EQ(s.position, CGPointMake(50, 25)); });
    check(basic("bounds.size", CGSize{100, 100}, CGSize{200, 300}, 1),
          [](const CALayerState& s) { EXPECT_EQ(s.bounds.size, CGSizeMake(150, 200)); });
    check(basic("cornerRadius", 0.0, 10.0, 1),
          [](const CALayerState& s) { EXPECT_NEAR(s.cornerRadius, 5, 1e-6); });
    check(basic("backgroundColor", UIColor::blackColor(), UIColor::whiteColor(), 1),
          [](const CALayerState& s) { EXPECT_NEAR(s.backgroundColor->red(), 0.5, 1e-6); });
    // A scale keeps the model's rotation.
    check(basic("transform.scale", 1.0, 3.0, 1), [](const CALayerState& s) {
        // Under a quarter turn the scale cannot be read from a alone, which is about 0. The length
        // of (a, b) is the scale, 2 halfway from 1 to 3, and its angle is the rotation.
        EXPECT_NEAR(std::hypot(s.transform.a, s.transform.b), 2, 1e-6);
        EXPECT_NEAR(std::atan2(s.transform.b, s.transform.a), M_PI / 2, 1e-6);
    });
    check(basic("transform.rotation.z", 0.0, M_PI, 1), [](const CALayerState& s) {
        EXPECT_NEAR(std::atan2(s.transform.b, s.transform.a), M_PI / 2, 1e-6);
    });
    check(basic("transform.translation.y", 0.0, 40.0, 1),
          [](const CALayerState& s) { EXPECT_NEAR(s.transform.ty, 20, 1e-6); });
    // to only: from the value on screen; by only: relative to it.
    auto to = CABasicAnimation::animationWithKeyPath("position.y");
    to->toValue = 250.0;
    to->duration = 1;
    // Starts from the model's 50: halfway to 250 is 150.
    check(to, [](const CALayerState& s) { EXPECT_NEAR(s.position.y, 150, 1e-6); });
    auto by = CABasicAnimation::animationWithKeyPath("position.y");
    by->byValue = 100.0;
    by->duration = 1;
    // Here 100 is a distance, not a target: 50 plus half of 100 is 100.
    check(by, [](const CALayerState& s) { EXPECT_NEAR(s.position.y, 100, 1e-6); });
    EXPECT_EQ(layer->presentation().position, CGPointMake(50, 50)) << "model untouched";
}

TEST_F(CAAnimationTest, CompletionsComeInOrderAtTheirEndsAndRemovedAnimationsStopUnfinished) {
    std::vector<std::string> log;
    // The name is captured by value because the returned handler outlives this call; the log is
    // shared by reference.
    auto note = [&](std::string name) {
        return [&log, name](bool finished) { log.push_back(name + (finished ? ":done" : ":stopped")); };
    };
    auto shortOne = basic("opacity", 1.0, 0.0, 0.2);
    auto longOne = basic("position.x", 0.0, 10.0, 0.5);
    auto replaced = basic("cornerRadius", 0.0, 10.0, 1);
    shortOne->didStop = note("short");
    longOne->didStop = note("long");
    replaced->didStop = note("replaced");
    shortOne->didStart = [&] { log.push_back("short:start"); };
    // The long one is added first on purpose: completions must follow the end times, not the order
    // of adding.
    layer->addAnimation(longOne, "long");
    layer->addAnimation(shortOne, "short");
    layer->addAnimation(replaced, "radius");
    // Adding under a key in use replaces the old animation, which is told at once, without any
    // advance, that it stopped unfinished.
    layer->addAnimation(basic("cornerRadius", 5.0, 10.0, 1), "radius");
    EXPECT_EQ(log, (std::vector<std::string>{"replaced:stopped"}));
    advance(0.19);
    // The start is reported when the clock moves, not when the animation is added.
    EXPECT_EQ(log.back(), "short:start");
    advance(0.01);
    EXPECT_EQ(log.back(), "short:done") << "exactly at its end";
    // Brings the total to 0.49, just short of the long one's end at 0.5.
    advance(0.29);
    EXPECT_EQ(log.back(), "short:done");
    advance(0.01);
    EXPECT_EQ(log.back(), "long:done");
    // Only the second radius animation is left; it lasts 1 second and half of that has passed.
    EXPECT_EQ(layer->animationKeys(), (std::vector<std::string>{"radius"}));
    EXPECT_EQ(layer->presentation().opacity, 1) << "removed on completion: back to the model";
    layer->removeAllAnimations();
    EXPECT_FALSE(layer->hasAnimations());
}

TEST_F(CAAnimationTest, RepeatAndAutoreverse) {
    auto a = basic("position.x", 0.0, 100.0, 1);
    a->autoreverses = true;
    a->repeatCount = 2;
    int stops = 0;
    a->didStop = [&](bool finished) { stops += finished; };
    layer->addAnimation(a, "pulse");
    const double t0 = now();
    struct Case {
        // One cycle is 2 seconds, out and back. At 1.25 a quarter of the way back is done, giving
        // 75; 2.5 is 0.5 into the second cycle, giving 50; 3.75 is three quarters of the way back,
        // giving 25.
        double t, x;
    } cases[] = {{0.5, 50}, {1.0, 100}, {1.25, 75}, {2.5, 50}, {3.75, 25}};
    for (auto& c : cases) EXPECT_NEAR(layer->presentationAt(t0 + c.t).position.x, c.x, 1e-6) << c.t;
    advance(3.9);
    EXPECT_EQ(stops, 0);
    advance(0.1);
    EXPECT_EQ(stops, 1) << "two forward-and-back cycles take four seconds";

    auto forever = basic("transform.scale", 1.0, 1.1, 1);
    forever->autoreverses = true;
    // An infinite count, so the animation never ends and never removes itself.
    forever->repeatCount = HUGE_VALF;
    layer->addAnimation(forever, "changeBtnSize");
    advance(100.5);
    // 100.5 seconds are 50 full cycles of 2 and another 0.5, halfway from 1.0 to 1.1.
    EXPECT_NEAR(layer->presentation().transform.a, 1.05, 1e-6);
    EXPECT_EQ(layer->animationForKey("changeBtnSize"), forever);
}

TEST_F(CAAnimationTest, KeptAnimationFillsForwardsAfterItsEnd) {
    auto a = basic("opacity", 1.0, 0.2, 0.5);
    a->removedOnCompletion = false;
    a->fillMode = CAAnimation::FillMode::Forwards;
    int stops = 0;
    // An unfinished stop adds 100, so a total of 1 means exactly one report, and a finished one.
    a->didStop = [&](bool finished) { stops += finished ? 1 : 100; };
    layer->addAnimation(a, "fade");
    advance(2);
    EXPECT_EQ(stops, 1) << "reported once";
    EXPECT_NEAR(layer->presentation().opacity, 0.2, 1e-6);
    EXPECT_EQ(layer->opacity(), 1) << "the model keeps its value";
    EXPECT_EQ(layer->animationKeys(), (std::vector<std::string>{"fade"}));
    // Takes effect on an animation already added: the layer reads the same object, not a copy
    // taken when it was added.
    a->fillMode = CAAnimation::FillMode::Removed;
    EXPECT_EQ(layer->presentation().opacity, 1) << "kept without filling shows the model";
    // A delayed animation fills backwards only when asked.
    auto later = basic("position.x", 10.0, 20.0, 1);
    // On a layer the begin time is a moment on the clock, here 1 second ahead. Until then the
    // model's 50 shows, unless backwards filling brings the from value, 10, forward.
    later->beginTime = now() + 1;
    layer->addAnimation(later, "later");
    EXPECT_EQ(layer->presentation().position.x, 50);
    later->fillMode = CAAnimation::FillMode::Backwards;
    EXPECT_EQ(layer->presentation().position.x, 10);
}

TEST_F(CAAnimationTest, KeyframesAndGroups) {
    auto k = CAKeyframeAnimation::animationWithKeyPath("transform.scale");
    k->values = {1.0, 2.0, 1.0};
    // Key times are fractions of the duration, one for each value.
    k->keyTimes = {0, 0.25, 1};
    k->duration = 1;
    layer->addAnimation(k, "k");
    const double t0 = now();
    // 0.125 is half of the first stretch, from 0 to 0.25. 0.625 is half of the second, (0.625 -
    // 0.25) / 0.75 = 0.5, on the way back from 2 to 1.
    EXPECT_NEAR(layer->presentationAt(t0 + 0.125).transform.a, 1.5, 1e-6);
    EXPECT_NEAR(layer->presentationAt(t0 + 0.625).transform.a, 1.5, 1e-6);
    // Discrete mode does not blend: each value holds until the next key time, so the scale jumps
    // from 1 to 2 at 0.25.
    k->calculationMode = kCAAnimationDiscrete;
    EXPECT_NEAR(layer->presentationAt(t0 + 0.2).transform.a, 1.0, 1e-6);
    EXPECT_NEAR(layer->presentationAt(t0 + 0.3).transform.a, 2.0, 1e-6);
    layer->removeAllAnimations();

    auto group = CAAnimationGroup::animation();
    auto fade = basic("opacity", 1.0, 0.0, 1);
    auto slide = basic("position.x", 0.0, 100.0, 1);
    slide->beginTime = 1;  // an offset into the group
    group->animations = {fade, slide};
    // Long enough for both children, the fade from 0 to 1 and the slide from 1 to 2.
    group->duration = 2;
    bool done = false;
    group->didStop = [&](bool finished) { done = finished; };
    layer->addAnimation(group, "group");
    const double g0 = now();
    EXPECT_NEAR(layer->presentationAt(g0 + 0.5).opacity, 0.5, 1e-6);
    EXPECT_EQ(layer->presentationAt(g0 + 0.5).position.x, 50) << "not begun: the model";
    EXPECT_NEAR(layer->presentationAt(g0 + 1.5).position.x, 50, 1e-6);
    // A child without filling lets go of its property at its own end, even though the group is
    // still running.
    EXPECT_EQ(layer->presentationAt(g0 + 1.5).opacity, 1) << "the fade is over";
    advance(2);
    EXPECT_TRUE(done);
}

}  // namespace
