/*
 * Runs animations on a clock that the tests move by hand, so values halfway and the moment of
 * completion can be checked without waiting. An animation block changes the view's model values at
 * once, while the layer's presentation travels from the old values to the new ones. Completions of
 * blocks are delivered by advancing the clock, even by zero, and write their name and outcome to a
 * shared log. Springs work differently: they move the view's own values as time passes.
 */
#include <cmath>

#include "Support/TestSupport.hpp"
#include "UIKit/CABasicAnimation.hpp"
#include "UIKit/SpringAnimation.hpp"
#include "UIKit/UIView.hpp"

namespace {

using Log = std::vector<std::string>;

class UIViewAnimationTest : public ManualClockTest {
protected:
    void SetUp() override {
        ManualClockTest::SetUp();
        view = std::make_shared<UIView>(CGRectMake(0, 0, 100, 100));
    }
    // What is on screen at the current clock time, as opposed to view->frame(), which already
    // holds the target.
    CGRect shownFrame() const { return view->layer()->presentation().frame(); }
    // Makes a completion block that logs "name:finished" or "name:cancelled". It captures the name
    // and the shared pointer by value, because it runs after the call that made it has returned.
    std::function<void(bool)> note(const std::string& name) {
        return [log = log, name](bool finished) {
            log->push_back(name + (finished ? ":finished" : ":cancelled"));
        };
    }
    std::shared_ptr<UIView> view;
    std::shared_ptr<Log> log = std::make_shared<Log>();
};

TEST_F(UIViewAnimationTest, ABlockAnimatesFromWhatIsShownToTheNewModelValues) {
    UIView::animateWithDuration(
        1, 0, UIViewAnimationOptionCurveLinear,
        [&] {
            view->setFrame(CGRectMake(100, 200, 200, 300));
            view->setAlpha(0);
        },
        note("move"));
    EXPECT_EQ(view->frame(), CGRectMake(100, 200, 200, 300)) << "the model changes at once";
    EXPECT_EQ(shownFrame(), CGRectMake(0, 0, 100, 100));
    advance(0.5);
    // Halfway on a linear curve each number is the mean of both ends: x (0 + 100) / 2 = 50, y 100,
    // width (100 + 200) / 2 = 150 and height (100 + 300) / 2 = 200.
    EXPECT_EQ(shownFrame(), CGRectMake(50, 100, 150, 200));
    EXPECT_NEAR(view->layer()->presentation().opacity, 0.5, 1e-6);
    EXPECT_TRUE(log->empty());
    advance(0.5);
    EXPECT_EQ(*log, (Log{"move:finished"})) << "once, for both values";
    // A finished animation has to leave the layer, after which the presentation is simply the
    // model.
    EXPECT_FALSE(view->layer()->hasAnimations());
    EXPECT_EQ(shownFrame(), view->frame());
}

TEST_F(UIViewAnimationTest, CompletesAtItsEndTimeWhateverTheDuration) {
    // Durations that are not exact in binary, on a clock of seconds since 1970.
    for (double duration : {0.3, 0.15, 0.35, 0.7}) {
        SCOPED_TRACE(duration);
        log->clear();
        // Alpha flips between 1 and 0, so every round has a real change to animate.
        UIView::animateWithDuration(
            duration, [&] { view->setAlpha(view->alpha() > 0.5 ? 0 : 1); }, note("fade"));
        // On such a large clock value the sum is rounded, and the time elapsed can come out a hair
        // under the duration. Completion must still happen in this very step and not one later.
        advance(duration);
        EXPECT_EQ(*log, (Log{"fade:finished"}));
    }
}

TEST_F(UIViewAnimationTest, CurvesShapeTheMiddle) {
    struct Case {
        UIViewAnimationOptions curve;
        double expected;  // x at half time, out of 100
    } cases[] = {{UIViewAnimationOptionCurveLinear, 50},
                 {UIViewAnimationOptionCurveEaseInOut, 50},
                 {UIViewAnimationOptionCurveEaseIn, 31.53},
                 {UIViewAnimationOptionCurveEaseOut, 68.47}};
    for (const auto& c : cases) {
        // Set outside a block, so it jumps back to 0 without animating.
        view->setCenter({0, 0});
        UIView::animateWithDuration(1, 0, c.curve, [&] { view->setCenter({100, 0}); });
        // Reads the value for a future time and leaves the clock where it is. Ease-in and ease-out
        // mirror each other, so their two expected values add up to 100.
        EXPECT_NEAR(view->layer()->presentationAt(now() + 0.5).position.x, c.expected, 0.05) << c.curve;
        // Otherwise the next case would start from the value still shown by this one.
        view->layer()->removeAllAnimations();
    }
}

TEST_F(UIViewAnimationTest, ReplacedAnimationsReportUnfinishedAndStartFromWhereTheyWere) {
    UIView::animateWithDuration(
        1, 0, UIViewAnimationOptionCurveLinear,
        [&] {
            view->setCenter({150, 50});
        },
        note("first"));
    // The centre has gone from 50 towards 150 for half the time, so it is shown at 100. The second
    // block must start there and not at the model value of 150.
    advance(0.5);
    UIView::animateWithDuration(
        1, 0, UIViewAnimationOptionCurveLinear,
        [&] {
            view->setCenter({50, 50});
        },
        note("second"));
    EXPECT_NEAR(view->layer()->presentation().position.x, 100, 1e-6) << "no jump";
    // The replaced block's completion waits for the next turn of the clock, so a step of zero is
    // enough to deliver it.
    advance(0);
    EXPECT_EQ(*log, (Log{"first:cancelled"}));
    advance(1);
    EXPECT_EQ(*log, (Log{"first:cancelled", "second:finished"}));
    // An alpha animation in flight survives a later block that changes something else.
    UIView::animateWithDuration(
        1, [&] { view->setAlpha(0); }, note("fade"));
    UIView::animateWithDuration(
        1,
        [&] {
            view->setCenter({60, 60});
        },
        note("nudge"));
    advance(1);
    // Two entries from before, plus one each for "fade" and "nudge". Had the second block replaced
    // the alpha animation, "fade" would be logged as cancelled.
    EXPECT_EQ(log->size(), 4u);
    EXPECT_EQ(std::count(log->begin(), log->end(), "fade:finished"), 1);
}

TEST_F(UIViewAnimationTest, NoChangeOrNoDurationCompletesOnTheNextTurn) {
    // With nothing changed there is no animation to wait for, yet the completion still runs and
    // reports success, without waiting out the second.
    UIView::animateWithDuration(
        1, [] {}, note("nothing"));
    UIView::animateWithDuration(
        0, [&] { view->setAlpha(0.5); }, note("instant"));
    EXPECT_TRUE(log->empty()) << "never inside the call";
    // With no duration the shown value follows the model immediately, even before the completion
    // has run.
    EXPECT_EQ(view->layer()->presentation().opacity, 0.5);
    EXPECT_FALSE(view->layer()->hasAnimations());
    advance(0);
    EXPECT_EQ(*log, (Log{"nothing:finished", "instant:finished"}));
}

TEST_F(UIViewAnimationTest, DelayHoldsTheOldValueAndRepeatAutoreverseRunsUntilRemoved) {
    UIView::animateWithDuration(
        1, 0.5, UIViewAnimationOptionCurveLinear, [&] { view->setAlpha(0); }, note("later"));
    // Still inside the delay of 0.5, so the old alpha of 1 is shown although the model is already
    // 0.
    advance(0.4);
    EXPECT_EQ(view->layer()->presentation().opacity, 1);
    // The clock is now 1.0 past the start; less the delay of 0.5, that is half of the animation.
    advance(0.6);
    EXPECT_NEAR(view->layer()->presentation().opacity, 0.5, 1e-6);
    advance(0.5);
    EXPECT_EQ(*log, (Log{"later:finished"}));

    UIView::animateWithDuration(
        1, 0,
        UIViewAnimationOptionRepeat | UIViewAnimationOptionAutoreverse | UIViewAnimationOptionCurveLinear,
        [&] { view->setTransform(CGAffineTransformMakeScale(2, 2)); }, note("pulse"));
    // The first second scales from 1 to 2 and the next half second runs back, so the scale is 1.5
    // again.
    advance(1.5);
    EXPECT_NEAR(view->layer()->presentation().transform.a, 1.5, 1e-6);
    advance(10);
    // The one entry is still "later:finished" from above.
    EXPECT_EQ(log->size(), 1u) << "repeats for ever";
    // A repeating animation has no end of its own; removal ends it and counts as cancelled.
    view->layer()->removeAllAnimations();
    advance(0);
    EXPECT_EQ(log->back(), "pulse:cancelled");
}

TEST_F(UIViewAnimationTest, NestedBlocksAndWithoutAnimation) {
    auto other = std::make_shared<UIView>(CGRectMake(0, 0, 10, 10));
    UIView::animateWithDuration(
        1, 0, UIViewAnimationOptionCurveLinear,
        [&] {
            view->setAlpha(0);
            // Animation is off only inside this inner call: the alpha set before it still
            // animates, and the centre gets no animation key.
            UIView::performWithoutAnimation([&] { view->setCenter({500, 500}); });
            UIView::animateWithDuration(
                0.2, 0, UIViewAnimationOptionCurveLinear, [&] { other->setAlpha(0); }, note("inner"));
        },
        note("outer"));
    EXPECT_EQ(view->layer()->animationKeys(), (Log{"opacity"})) << "the centre moved without animation";
    EXPECT_EQ(view->layer()->presentation().position, CGPointMake(500, 500));
    // Halfway through 0.2 seconds. Had the inner block taken the outer duration, the opacity would
    // be 0.9 here.
    EXPECT_NEAR(other->layer()->presentationAt(now() + 0.1).opacity, 0.5, 1e-6)
        << "the inner block's own duration";
    advance(0.2);
    // The blocks complete separately, each at its own end time: the inner at 0.2 and the outer at
    // 1.
    EXPECT_EQ(*log, (Log{"inner:finished"}));
    advance(0.8);
    EXPECT_EQ(*log, (Log{"inner:finished", "outer:finished"}));
}

TEST_F(UIViewAnimationTest, KeyframesSplitTheDuration) {
    UIView::animateKeyframesWithDuration(
        2, 0, UIViewKeyframeAnimationOptionCalculationModeLinear,
        [&] {
            // Start and length are fractions of the 2 seconds, so alpha falls during second 0 to 1
            // and rises during 1 to 2. The centre moves from 0.5 to 1 and is added last, out of
            // time order.
            UIView::addKeyframeWithRelativeStartTime(0, 0.5, [&] { view->setAlpha(0); });
            UIView::addKeyframeWithRelativeStartTime(0.5, 0.5, [&] { view->setAlpha(1); });
            UIView::addKeyframeWithRelativeStartTime(0.25, 0.25, [&] { view->setCenter({150, 50}); });
        },
        note("keys"));
    // At 0.75 alpha is 1 - 0.75 = 0.25, and x is halfway from 50 to 150, that is 100. Outside its
    // own keyframe x holds its value: 50 before and 150 after.
    struct Case {
        double t, alpha, x;
    } cases[] = {{0.5, 0.5, 50}, {1.0, 0, 150}, {1.5, 0.5, 150}, {0.75, 0.25, 100}};
    // Taken once before the clock moves, so all the cases count from the start of the animation.
    const double t0 = now();
    for (auto& c : cases) {
        const CALayerState s = view->layer()->presentationAt(t0 + c.t);
        EXPECT_NEAR(s.opacity, c.alpha, 1e-6) << c.t;
        EXPECT_NEAR(s.position.x, c.x, 1e-6) << c.t;
    }
    advance(2);
    EXPECT_EQ(*log, (Log{"keys:finished"}));
}

TEST_F(UIViewAnimationTest, SpringArrivesAndItsCompletionAlwaysRuns) {
    auto spring = SpringAnimation::animationWithPropertyNamed("view.frame");
    ASSERT_TRUE(spring);
    spring->fromValue = CGRectMake(20, 300, 100, 150);
    spring->toValue = CGRectMake(0, 0, 375, 812);
    spring->springBounciness = 4;
    spring->springSpeed = 10;
    spring->completionBlock = [log = log](SpringAnimation&, bool finished) {
        log->push_back(finished ? "spring:finished" : "spring:cancelled");
    };
    SpringAnimation::addAnimation(view, spring, "animationShowImageViewKeyShow");
    const double settle = spring->settlingDuration();
    EXPECT_GT(settle, 0.2);
    EXPECT_LT(settle, 1.5);
    double widest = 0;
    // The bound keeps the clock short of the settling time, by at most 0.05, so the log must still
    // be empty afterwards. The step of 0.1 that follows is then sure to pass the end.
    for (double t = 0; t < settle - 0.05; t += 0.05) {
        advance(0.05);
        widest = std::max(widest, view->frame().size.width);
    }
    EXPECT_GT(widest, 375) << "a little overshoot";
    EXPECT_TRUE(log->empty());
    advance(0.1);
    // The end value is exact, with nothing left of the overshoot.
    EXPECT_EQ(view->frame(), CGRectMake(0, 0, 375, 812));
    EXPECT_EQ(*log, (Log{"spring:finished"}));
    // A finished spring gives up its key.
    EXPECT_EQ(SpringAnimation::animationForKey(*view, "animationShowImageViewKeyShow"), nullptr);

    // Stopped three ways: removed, replaced, its view gone.
    auto make = [&](const std::string& name) {
        auto s = SpringAnimation::animationWithProperty(SpringAnimation::Property::Alpha);
        s->toValue = 0.0;
        s->completionBlock = [log = log, name](SpringAnimation&, bool finished) {
            log->push_back(name + (finished ? ":finished" : ":cancelled"));
        };
        return s;
    };
    log->clear();
    SpringAnimation::addAnimation(view, make("removed"), "a");
    advance(0.05);
    SpringAnimation::removeAnimationForKey(*view, "a");
    SpringAnimation::addAnimation(view, make("replaced"), "b");
    // The same key again: the first spring under "b" is cancelled and this one runs on.
    SpringAnimation::addAnimation(view, make("replacing"), "b");
    auto doomed = std::make_shared<UIView>();
    SpringAnimation::addAnimation(doomed, make("orphan"), "c");
    // Drops the test's only reference while the spring is pending. A spring whose view is gone
    // must still report to its completion.
    doomed.reset();
    advance(3);
    // All three cancellations come before the one spring that is left to settle.
    EXPECT_EQ(*log,
              (Log{"removed:cancelled", "replaced:cancelled", "orphan:cancelled", "replacing:finished"}));
    EXPECT_EQ(view->alpha(), 0);
}

}  // namespace
