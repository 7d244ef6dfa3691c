/*
 * Sends simulated fingers, wheel steps and host pinches into a window and checks which views and
 * gesture recognisers receive them, and in what order. Two nested views and the recognisers'
 * actions write to one log, so a test sees how view callbacks and recogniser states interleave.
 * When a recogniser wins, its action is logged before the view's touch is cancelled. Tests move
 * the clock themselves, which decides long presses, the wait for a second tap and the measured
 * velocity. Later gestures in a test reuse the same views, so the log is usually cleared between
 * them.
 */
#include <cmath>

#include "Support/TouchTestSupport.hpp"
#include "UIKit/UIControl.hpp"
#include "UIKit/UILongPressGestureRecognizer.hpp"
#include "UIKit/UIPanGestureRecognizer.hpp"
#include "UIKit/UIPinchGestureRecognizer.hpp"
#include "UIKit/UIScreenEdgePanGestureRecognizer.hpp"
#include "UIKit/UITapGestureRecognizer.hpp"
#include "UIKit/UIView.hpp"

namespace {

using Log = std::vector<std::string>;
using State = UIGestureRecognizerState;

// The switch has no default, so a compiler that checks enum switches can report a state added
// later. The final return covers values outside the enumeration.
std::string stateName(State s) {
    switch (s) {
        case State::Possible:
            return "possible";
        case State::Began:
            return "began";
        case State::Changed:
            return "changed";
        case State::Ended:
            return "ended";
        case State::Cancelled:
            return "cancelled";
        case State::Failed:
            return "failed";
    }
    return "?";
}

// Logs each action as "name:state".
template <class G>
std::shared_ptr<G> recognizer(const std::string& name, Log* log) {
    // The name is copied but the log is held by raw pointer, so the log must outlive the
    // recogniser. The state is read while the action runs, which is how an ended gesture is logged
    // before the recogniser resets to possible.
    auto g = std::make_shared<G>(
        [name, log](UIGestureRecognizer& r) { log->push_back(name + ":" + stateName(r.state())); });
    return g;
}

// Gives the same answer whichever recogniser asks. The defaults let a gesture begin and receive
// touches but not share them; tests flip the flags between gestures.
struct Delegate : UIGestureRecognizerDelegate {
    bool begin = true, receive = true, simultaneous = false;
    bool gestureRecognizerShouldBegin(UIGestureRecognizer&) override { return begin; }
    bool gestureRecognizerShouldReceiveTouch(UIGestureRecognizer&, UITouch&) override { return receive; }
    bool gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(UIGestureRecognizer&,
                                                                             UIGestureRecognizer&) override {
        return simultaneous;
    }
};

class GestureTest : public TouchTest {
protected:
    void SetUp() override {
        TouchTest::SetUp();
        // In window coordinates outer covers y 100 to 500, and inner covers x 50 to 250 and y 150
        // to 350. The usual touch at (100, 200) is therefore (50, 50) inside inner.
        outer = std::make_shared<TouchLogView>("outer", &log, CGRectMake(0, 100, 375, 400));
        inner = std::make_shared<TouchLogView>("inner", &log, CGRectMake(50, 50, 200, 200));
        window->addSubview(outer);
        outer->addSubview(inner);
    }
    Log log;
    std::shared_ptr<TouchLogView> outer, inner;
};

TEST_F(GestureTest, TouchesGoToTheHitViewAndUpTheResponderChain) {
    tap(100, 200);
    EXPECT_EQ(log, (Log{"inner:began", "inner:ended"}));
    log.clear();
    // A plain view passes touches on to its superview.
    auto plain = std::make_shared<UIView>(CGRectMake(0, 0, 20, 20));
    // Sits at window (50, 150) to (70, 170), under the first tap below.
    inner->addSubview(plain);
    struct Forwarding : TouchLogView {
        using TouchLogView::TouchLogView;
        // Logs the touch and then runs the plain view behaviour, which passes it to the superview.
        // Only the beginning is forwarded, so inner sees no end for this touch.
        void touchesBegan(const UITouchSet& t, UIEvent* e) override {
            TouchLogView::touchesBegan(t, e);
            UIView::touchesBegan(t, e);
        }
    };
    auto middle = std::make_shared<Forwarding>("middle", &log, CGRectMake(100, 0, 50, 50));
    inner->addSubview(middle);
    tap(60, 160);   // on plain
    tap(160, 160);  // on middle, which forwards its beginning to inner
    EXPECT_EQ(log, (Log{"inner:began", "inner:ended", "middle:began", "inner:began", "middle:ended"}));
}

TEST_F(GestureTest, TheFrontMostVisibleWindowTakesTheTouchAndMovesStayWithIt) {
    auto alert = std::make_shared<UIWindow>(CGRectMake(0, 0, 375, 300));
    // The alert window covers y 0 to 300 above the main one, so (100, 200) now hits cover instead
    // of inner.
    alert->setWindowLevel(UIWindowLevelAlert);
    auto cover = std::make_shared<TouchLogView>("cover", &log, CGRectMake(0, 0, 375, 300));
    alert->addSubview(cover);
    alert->setHidden(false);
    tap(100, 200);
    // Below the alert and below inner, so the touch starts in outer and belongs to it until it is
    // lifted.
    down(100, 400);
    move(100, 250);  // into the alert's area: the touch stays with its view
    up(100, 250);
    // Once the alert is hidden, the same point reaches inner again.
    alert->setHidden(true);
    tap(100, 200);
    EXPECT_EQ(log, (Log{"cover:began", "cover:ended", "outer:began", "outer:moved", "outer:ended",
                        "inner:began", "inner:ended"}));
    // A touch location is reported in any view's coordinates.
    UITouchPtr seen;
    struct Keep : UIView {
        UITouchPtr* out;
        // Stores the touch so the test can question it after the callback. out must be set before
        // the first touch arrives.
        void touchesBegan(const UITouchSet& t, UIEvent*) override { *out = *t.begin(); }
    };
    auto keep = std::make_shared<Keep>();
    keep->out = &seen;
    keep->setFrame(CGRectMake(10, 10, 40, 40));
    inner->addSubview(keep);
    down(70, 170);
    ASSERT_TRUE(seen);
    // keep starts at window (60, 160), so a touch at (70, 170) is (10, 10) inside it. A null view
    // asks for window coordinates.
    EXPECT_EQ(seen->locationInView(keep.get()), CGPointMake(10, 10));
    EXPECT_EQ(seen->locationInView(nullptr), CGPointMake(70, 170));
    EXPECT_EQ(seen->view(), keep);
    EXPECT_EQ(seen->window(), window.get());
    up(70, 170);
}

TEST_F(GestureTest, ARecognisingTapCancelsTheViewsTouchesUnlessToldNotTo) {
    auto tapG = recognizer<UITapGestureRecognizer>("tap", &log);
    // The recogniser is on outer while the touch hits inner: recognisers on ancestors of the hit
    // view take part too.
    outer->addGestureRecognizer(tapG);
    tap(100, 200);
    EXPECT_EQ(log, (Log{"inner:began", "tap:ended", "inner:cancelled"}));
    EXPECT_EQ(tapG->state(), State::Possible) << "reset once the touch is over";
    log.clear();
    // Both still hear the tap, but the view's touch now ends normally instead of being cancelled.
    tapG->cancelsTouchesInView = false;
    tap(100, 200);
    EXPECT_EQ(log, (Log{"inner:began", "tap:ended", "inner:ended"}));
    log.clear();
    tapG->enabled = false;
    tap(100, 200);
    EXPECT_EQ(log, (Log{"inner:began", "inner:ended"}));
}

TEST_F(GestureTest, TapAndPanThresholds) {
    // The table brackets the limits without fixing them: a pan starts somewhere above 9 and by 12
    // points, and a tap is lost somewhere above 40 and by 60.
    struct Case {
        CGFloat dx;
        bool tapAlone, panAlone;
        const char* together;  // which one wins when both are attached
    } cases[] = {
        {0, true, false, "tap"}, {5, true, false, "tap"}, {9, true, false, "tap"},
        {12, true, true, "pan"}, {40, true, true, "pan"}, {60, false, true, "pan"},
    };
    for (const auto& c : cases) {
        // Mode 0 attaches the tap alone, mode 1 the pan alone, mode 2 both. At 12 points each
        // succeeds alone, but together the pan wins because it begins during the movement, while a
        // tap has to wait for the finger to lift.
        for (int mode = 0; mode < 3; ++mode) {
            // Declared before the recognisers, whose actions hold a pointer to it, and new for
            // each run.
            Log events;
            auto tapG = recognizer<UITapGestureRecognizer>("tap", &events);
            auto panG = recognizer<UIPanGestureRecognizer>("pan", &events);
            if (mode != 1) inner->addGestureRecognizer(tapG);
            if (mode != 0) inner->addGestureRecognizer(panG);
            drag({100, 200}, {100 + c.dx, 200}, 0.1);
            const bool tapped = std::find(events.begin(), events.end(), "tap:ended") != events.end();
            const bool panned = std::find(events.begin(), events.end(), "pan:began") != events.end();
            if (mode == 0) {
                EXPECT_EQ(tapped, c.tapAlone) << "tap alone, dx " << c.dx;
            } else if (mode == 1) {
                EXPECT_EQ(panned, c.panAlone) << "pan alone, dx " << c.dx;
            } else {
                EXPECT_EQ(tapped   ? "tap"
                          : panned ? "pan"
                                   : "none",
                          std::string(c.together))
                    << "both, dx " << c.dx;
                EXPECT_FALSE(tapped && panned) << "one touch, one winner";
            }
            // Both are removed in every mode, so removal must also cope with a recogniser that was
            // not attached.
            inner->removeGestureRecognizer(tapG);
            inner->removeGestureRecognizer(panG);
        }
    }
}

TEST_F(GestureTest, PanReportsTranslationVelocityAndStatesInAnyView) {
    auto pan = recognizer<UIPanGestureRecognizer>("pan", &log);
    std::vector<CGPoint> translations;
    pan->addTarget([&](UIGestureRecognizer& g) {
        translations.push_back(static_cast<UIPanGestureRecognizer&>(g).translationInView(outer.get()));
    });
    outer->addGestureRecognizer(pan);
    // Scaling inner by two means 100 window points count as 50 in its own coordinates.
    inner->setTransform(CGAffineTransformMakeScale(2, 2));
    // The last argument keeps the finger down, as the test goes on moving it. 100 points in 0.5
    // seconds gives the 200 points per second expected below.
    drag({100, 200}, {200, 200}, 0.5, false);
    EXPECT_EQ(translations.back(), CGPointMake(100, 0)) << "from where the finger went down";
    EXPECT_NEAR(pan->translationInView(inner.get()).x, 50, 1e-9) << "half as far in a view scaled by two";
    EXPECT_NEAR(pan->velocityInView(outer.get()).x, 200, 1);
    EXPECT_NEAR(pan->velocityInView(outer.get()).y, 0, 1e-9);
    // Makes the current position the new origin, so the move from (200, 200) to (210, 205) reads
    // as (10, 5) and not (110, 5).
    pan->setTranslation(CGPointZero, outer.get());
    advance(0.1);
    move(210, 205);
    EXPECT_EQ(pan->translationInView(outer.get()), CGPointMake(10, 5));
    // After a second without movement the earlier speed must no longer count when the finger
    // lifts.
    advance(1);
    up(210, 205);
    EXPECT_EQ(pan->velocityInView(nullptr), CGPointZero) << "the finger rested before lifting";
    // The view follows the finger until the pan begins, then its touch is cancelled.
    auto began = std::find(log.begin(), log.end(), "pan:began");
    ASSERT_NE(began, log.end());
    EXPECT_EQ(log.front(), "inner:began");
    // Everything between the first touch and the start of the pan must be a move delivered to
    // inner; the cancel follows directly after the start.
    EXPECT_TRUE(std::all_of(log.begin() + 1, began, [](auto& e) { return e == "inner:moved"; }));
    EXPECT_EQ(*(began + 1), "inner:cancelled");
    EXPECT_EQ(log.back(), "pan:ended");
}

TEST_F(GestureTest, LongPressBeginsAfterTheMinimumDurationOnTheClock) {
    auto press = recognizer<UILongPressGestureRecognizer>("press", &log);
    inner->addGestureRecognizer(press);
    down(100, 200);
    // Just short of the default half second; the next 0.02 takes it to 0.51 and the press begins
    // with no further touch event.
    advance(0.49);
    EXPECT_EQ(log, (Log{"inner:began"}));
    advance(0.02);
    EXPECT_EQ(log, (Log{"inner:began", "press:began", "inner:cancelled"}));
    move(130, 200);  // free to move once it has begun
    up(130, 200);
    EXPECT_EQ(log, (Log{"inner:began", "press:began", "inner:cancelled", "press:changed", "press:ended"}));

    log.clear();
    down(100, 200);
    advance(0.2);
    // Fifteen points is too far before the press has begun. The gesture fails for good, so the
    // full second afterwards does not start it, and inner keeps its touch to the end.
    move(115, 200);  // beyond the allowable movement before it began
    advance(1);
    up(115, 200);
    EXPECT_EQ(log, (Log{"inner:began", "inner:moved", "inner:ended"}));

    log.clear();
    press->minimumPressDuration = 1.5;
    // Held for 1.0 second, enough for the default but not for 1.5. The second that passes after
    // lifting must not count.
    down(100, 200);
    advance(1.0);
    up(100, 200);
    advance(1.0);
    EXPECT_EQ(log, (Log{"inner:began", "inner:ended"})) << "lifted too early";
}

TEST_F(GestureTest, ScreenEdgePanStartsOnlyAtItsEdgeMovingAway) {
    auto edge = recognizer<UIScreenEdgePanGestureRecognizer>("edge", &log);
    edge->edges = UIRectEdgeLeft;
    window->addGestureRecognizer(edge);
    // Both the starting point and the direction decide: starting 5 points from the left edge is
    // enough when moving right, but not when moving down.
    struct Case {
        CGPoint from, to;
        bool begins;
    } cases[] = {
        {{5, 300}, {60, 305}, true},      // from the left edge, rightwards
        {{100, 300}, {160, 300}, false},  // not at the edge
        {{5, 300}, {10, 360}, false},     // at the edge but downwards
        {{370, 300}, {300, 300}, false},  // the right edge is not asked for
    };
    for (const auto& c : cases) {
        log.clear();
        drag(c.from, c.to, 0.2);
        const bool began = std::find(log.begin(), log.end(), "edge:began") != log.end();
        EXPECT_EQ(began, c.begins) << c.from.x << "," << c.from.y << " -> " << c.to.x << "," << c.to.y;
    }
}

TEST_F(GestureTest, DelegateCanRefuseTouchesOrTheGestureOrAllowTwoAtOnce) {
    auto delegate = std::make_shared<Delegate>();
    auto tapG = recognizer<UITapGestureRecognizer>("tap", &log);
    tapG->delegate = delegate;
    inner->addGestureRecognizer(tapG);

    // The tap is refused when it tries to begin, after it has followed the touch.
    delegate->begin = false;
    tap(100, 200);
    EXPECT_EQ(log, (Log{"inner:began", "inner:ended"})) << "refused to begin: the view's touch ends normally";

    log.clear();
    delegate->begin = true;
    // Now the touch is withheld from the recogniser altogether; the view's log looks the same in
    // both cases.
    delegate->receive = false;
    tap(100, 200);
    EXPECT_EQ(log, (Log{"inner:began", "inner:ended"})) << "never saw the touch";

    inner->removeGestureRecognizer(tapG);
    log.clear();
    // Neither pan has a delegate yet, so they exclude each other and the one on the inner view
    // wins.
    auto pan1 = recognizer<UIPanGestureRecognizer>("pan1", &log);
    auto pan2 = recognizer<UIPanGestureRecognizer>("pan2", &log);
    inner->addGestureRecognizer(pan1);
    outer->addGestureRecognizer(pan2);
    drag({100, 200}, {150, 200}, 0.1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "pan2:began"), 0) << "the deeper pan wins alone";
    log.clear();
    // The delegate now serves pan2, which would never see the touch if receive were still false
    // from the earlier step. Only pan2 has a delegate, so consent from one side is enough for both
    // to run.
    delegate->receive = true;
    delegate->simultaneous = true;
    pan2->delegate = delegate;
    drag({100, 200}, {150, 200}, 0.1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "pan1:began"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "pan2:began"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "pan1:ended"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "pan2:ended"), 1);
}

TEST_F(GestureTest, SingleTapWaitsForTheDoubleTapToFail) {
    auto single = recognizer<UITapGestureRecognizer>("single", &log);
    auto twice = recognizer<UITapGestureRecognizer>("double", &log);
    twice->numberOfTapsRequired = 2;
    // single may act only after twice has failed, either by running out of time or by going wrong.
    single->requireGestureRecognizerToFail(twice);
    inner->addGestureRecognizer(single);
    inner->addGestureRecognizer(twice);

    tap(100, 200);
    EXPECT_EQ(log, (Log{"inner:began"})) << "the end is held back while the double tap may still come";
    // Passing the time allowed for a second tap fails the double tap. The single tap then fires
    // late, and the held touch of inner is cancelled instead of ended.
    advance(0.4);
    EXPECT_EQ(log, (Log{"inner:began", "single:ended", "inner:cancelled"}));

    log.clear();
    tap(100, 200);
    advance(0.2);
    // A second tap 0.2 seconds later and slightly off still counts. Both touches were held back,
    // hence two cancels, and the extra second shows that the single tap does not fire afterwards.
    tap(102, 201);
    advance(1);
    EXPECT_EQ(log, (Log{"inner:began", "inner:began", "double:ended", "inner:cancelled", "inner:cancelled"}));
}

TEST_F(GestureTest, AControlKeepsItsTapFromAnAncestorsTapRecogniser) {
    auto tapG = recognizer<UITapGestureRecognizer>("tap", &log);
    outer->addGestureRecognizer(tapG);
    auto control = std::make_shared<UIControl>(CGRectMake(0, 0, 40, 40));
    control->addTarget([&](UIControl&) { log.push_back("control:upInside"); }, UIControlEventTouchUpInside);
    inner->addSubview(control);
    tap(60, 160);
    // Neither the ancestor's tap nor inner appears: the control alone handles the touch.
    EXPECT_EQ(log, (Log{"control:upInside"}));
    log.clear();
    // A disabled control is passed over in hit testing, so the touch falls to inner behind it and
    // the tap on outer works again.
    control->setEnabled(false);
    tap(60, 160);
    EXPECT_EQ(log, (Log{"inner:began", "tap:ended", "inner:cancelled"}))
        << "a disabled control takes no touches";
}

TEST_F(GestureTest, WheelGoesToTheDeepestViewThatScrolls) {
    struct Wheel : UIView {
        Log* log;
        std::string name;
        bool accepts;
        Wheel(Log* l, std::string n, bool a, CGRect f) : UIView(f), log(l), name(std::move(n)), accepts(a) {}
        // The result says whether the view used the wheel. A refusal is not logged and lets the
        // offer move on to the superview.
        bool scrollWheel(CGFloat dx, CGFloat dy) override {
            if (accepts) log->push_back(name + ":" + std::to_string(int(dy)));
            return accepts;
        }
    };
    auto scroller = std::make_shared<Wheel>(&log, "scroller", true, CGRectMake(0, 0, 300, 300));
    auto content = std::make_shared<Wheel>(&log, "content", false, CGRectMake(0, 0, 100, 100));
    inner->addSubview(scroller);
    scroller->addSubview(content);
    // The point is (10, 10) inside content, the deepest view there. It refuses, so its parent
    // scroller gets the -30.
    window->handleScrollWheel({60, 160}, 0, -30);
    EXPECT_EQ(log, (Log{"scroller:-30"}));
}

TEST_F(GestureTest, HostPinchesReachPinchRecognisers) {
    auto pinch = recognizer<UIPinchGestureRecognizer>("pinch", &log);
    std::vector<CGFloat> scales;
    pinch->addTarget(
        [&](UIGestureRecognizer& g) { scales.push_back(static_cast<UIPinchGestureRecognizer&>(g).scale); });
    outer->addGestureRecognizer(pinch);
    // The host gives a centre and a scale instead of two fingers, so no view logs a touch in this
    // test.
    window->handlePinch({100, 200}, 1.0, UITouchPhase::Began);
    window->handlePinch({100, 200}, 1.5, UITouchPhase::Moved);
    // The pinch centre is converted like a touch: window (100, 200) is (50, 50) in inner.
    EXPECT_EQ(pinch->locationInView(inner.get()), CGPointMake(50, 50));
    window->handlePinch({100, 200}, 2.0, UITouchPhase::Moved);
    window->handlePinch({100, 200}, 2.0, UITouchPhase::Ended);
    EXPECT_EQ(log, (Log{"pinch:began", "pinch:changed", "pinch:changed", "pinch:ended"}));
    // One action for each of the four calls, with the scale as passed in; the end repeats the last
    // value.
    EXPECT_EQ(scales, (std::vector<CGFloat>{1.0, 1.5, 2.0, 2.0}));
    EXPECT_EQ(pinch->state(), State::Possible);
}

}  // namespace
