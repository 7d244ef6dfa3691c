/*
 * Runs a table of finger gestures against a control that sits in a horizontal scroll view inside a
 * vertical one, and checks what reached the control and which view moved. The fixture rebuilds
 * both views for each case, with the content-touch delay on or off, and its control targets store
 * the touch-down time and count the touch-ups inside. A gesture must start through the fixture's
 * finger-down helper, since the touch-down time is measured from the moment it notes. All times
 * come from the test clock, so a case can name the exact moment it expects.
 */
#include <functional>
#include <optional>

#include "Platform/UIKit/Scrolling/ScrollTestSupport.hpp"
#include "UIKit/UIControl.hpp"

namespace {

// A control in a horizontal strip inside a vertical page (a tag strip on a feed page), with the
// control's touch-down and touch-up-inside logged with the time since the finger went down.
class ContentTouchTest : public ScrollTest {
protected:
    // In window coordinates the strip starts at y = 100 + 400 = 500 and the control covers x 200
    // to 280 and y 500 to 530, so this is its middle.
    static constexpr CGPoint kOnControl{240, 515};

    void build(bool delaysContentTouches) {
        page = makeScrollView(CGRectMake(0, 100, 375, 600), {375, 3000});
        strip = makeScrollView(CGRectMake(0, 400, 375, 30), {1500, 30}, page.get());
        // The control lies inside both scroll views, so both get the same setting.
        strip->delaysContentTouches = delaysContentTouches;
        page->delaysContentTouches = delaysContentTouches;
        control = std::make_shared<UIControl>(CGRectMake(200, 0, 80, 30));
        strip->addSubview(control);
        control->addTarget([this](UIControl&) { touchDownAt = now() - fingerDownAt; },
                           UIControlEventTouchDown);
        control->addTarget([this](UIControl&) { ++touchUpInside; }, UIControlEventTouchUpInside);
    }
    void fingerDown() {
        fingerDownAt = now();
        down(kOnControl.x, kOnControl.y);
    }

    std::shared_ptr<UIScrollView> page, strip;
    std::shared_ptr<UIControl> control;
    double fingerDownAt = 0;
    // Empty until the control hears a touch-down, which keeps "never" apart from "after 0
    // seconds".
    std::optional<double> touchDownAt;
    int touchUpInside = 0;
};

TEST_F(ContentTouchTest, ATapOrAHoldTouchesTheControlDownButASwipeFromItOnlyScrolls) {
    enum class Moved { Nothing, Strip, Page, Either };
    struct Case {
        const char* name;
        bool delays;
        std::function<void()> gesture;
        std::optional<double> touchDownAfter;  // seconds after the finger went down; nullopt: never
        int touchUpInside;
        Moved moved;
    };
    // A fifth of a second from the control to `to`, in steps of a sixtieth.
    auto swipeTo = [this](CGPoint to) {
        // Captures the target by value, because the returned function runs later from the table,
        // when this call's parameter is gone.
        return [this, to] {
            fingerDown();
            for (int i = 1; i <= 12; ++i) {
                advance(1.0 / 60);
                move(kOnControl.x + (to.x - kOnControl.x) * i / 12,
                     kOnControl.y + (to.y - kOnControl.y) * i / 12);
            }
            up(to.x, to.y);
        };
    };
    auto tap = [this] {
        fingerDown();
        advance(0.05);
        up(kOnControl.x, kOnControl.y);
    };
    auto holdThenSwipe = [this] {
        fingerDown();
        // Twice the 0.15 s after which a held touch is expected to reach the control.
        advance(0.3);
        EXPECT_TRUE(touchDownAt) << "delivered while the finger is still down";
        for (int i = 1; i <= 12; ++i) {
            advance(1.0 / 60);
            move(kOnControl.x - 20 * i, kOnControl.y);
        }
        up(kOnControl.x - 240, kOnControl.y);
    };
    const Case cases[] = {
        {"tap: the delayed touch-down comes with the lift", true, tap, 0.05, 1, Moved::Nothing},
        {"quick swipe along the strip", true, swipeTo({40, 515}), std::nullopt, 0, Moved::Strip},
        {"quick swipe across the strip", true, swipeTo({240, 215}), std::nullopt, 0, Moved::Page},
        {"hold, then swipe", true, holdThenSwipe, 0.15, 0, Moved::Either},
        {"tap without the delay", false, tap, 0.0, 1, Moved::Nothing},
        {"quick swipe without the delay", false, swipeTo({40, 515}), 0.0, 0, Moved::Strip},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        build(c.delays);
        c.gesture();
        settle();
        // Has to stop the test on a mismatch: the comparison below reads the expected time and
        // would otherwise read an empty optional.
        ASSERT_EQ(touchDownAt.has_value(), c.touchDownAfter.has_value());
        if (touchDownAt) {
            EXPECT_NEAR(*touchDownAt, *c.touchDownAfter, 1e-6);
        }
        EXPECT_EQ(touchUpInside, c.touchUpInside);
        if (c.moved != Moved::Either) {
            // Comparing two booleans checks both directions: the named view must have moved and
            // the other must have stayed at 0.
            EXPECT_EQ(strip->contentOffset().x > 0, c.moved == Moved::Strip);
            EXPECT_EQ(page->contentOffset().y > 0, c.moved == Moved::Page);
        }
        // The next case adds its own page to the same window, so the old one must leave it first.
        page->removeFromSuperview();
        touchDownAt.reset();
        touchUpInside = 0;
    }
}

}  // namespace
