// The shared HUD: display times on the manual clock, replacement, persistent settings, touches.

#include <gtest/gtest.h>

#include "Support/TouchTestSupport.hpp"
#include "UIKit/SVProgressHUD.hpp"
#include "UIKit/UIButton.hpp"

namespace {

// Animations end on the first frame at or after their end time.
constexpr double kFrame = 0.05;

// The HUD is one shared object, so its settings, timers and place on screen would carry over from
// one test to the next without the resets before and after. The two checks below are not
// opposites: during a fade-out the HUD is neither shown nor gone, because isVisible is already
// false while the view still has a superview.
class SVProgressHUDTest : public TouchTest {
protected:
    void SetUp() override {
        TouchTest::SetUp();
        SVProgressHUD::reset();
    }
    void TearDown() override {
        // Comes before the base teardown, so the HUD lets go of the window while the fixture still
        // has it.
        SVProgressHUD::reset();
        TouchTest::TearDown();
    }
    static UIView* hudSuperview() { return SVProgressHUD::sharedView()->superviewPtr(); }
    // Shown: on screen and not being dismissed.
    static bool shown() { return SVProgressHUD::isVisible() && hudSuperview() != nullptr; }
    // Gone: dismissed and taken off screen.
    static bool gone() { return !SVProgressHUD::isVisible() && hudSuperview() == nullptr; }
};

struct ToastCase {
    const char* name;
    const char* text;
    // Bounds in seconds on the time worked out from the text; equal bounds fix that time whatever
    // the text is.
    double minimum, maximum;
    bool success;     // the success mark instead of text alone
    double expected;  // seconds the toast stays before it fades
};

// Ten UTF-16 units give 1.1 s, which lies between the bounds 1 and 1.5 and comes through
// unchanged; four units give less than 1 s and are raised to it. Five emoji take a surrogate pair
// each, so they also count as ten units and stay 1.1 s.
TEST_F(SVProgressHUDTest, ToastStaysForItsTextLengthWithinTheBounds) {
    const ToastCase cases[] = {
        {"short text stays the minimum", "收藏成功", 1, 1.5, false, 1.0},
        {"medium text grows with its length", "0123456789", 1, 1.5, false, 1.1},
        {"long text stops at the maximum", "这是一条很长很长很长很长很长很长很长很长很长很长的提示文字", 1,
         1.5, false, 1.5},
        {"success mark with equal bounds stays exactly", "下载成功", 3, 3, true, 3.0},
        {"length counts UTF-16 units", "😀😀😀😀😀", 0, 10, false, 1.1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SVProgressHUD::reset();
        SVProgressHUD::setMinimumDismissTimeInterval(c.minimum);
        SVProgressHUD::setMaximumDismissTimeInterval(c.maximum);
        SVProgressHUD::setDefaultStyle(SVProgressHUDStyle::Dark);
        EXPECT_DOUBLE_EQ(SVProgressHUD::displayDurationForString(c.text), c.expected);
        if (c.success)
            SVProgressHUD::showSuccessWithStatus(c.text);
        else
            SVProgressHUD::showImage(nullptr, c.text);
        EXPECT_TRUE(shown());
        EXPECT_EQ(hudSuperview(), window.get());
        // The two advances bracket the end by 10 ms on either side: with an expected 1.1 s the
        // toast must still stand at 1.09 s and be fading at 1.11 s.
        advance(c.expected - 0.01);
        EXPECT_TRUE(shown());
        // The presentation layer carries the value drawn in mid-animation, so a fade that began
        // early would show up here as less than 1.
        EXPECT_DOUBLE_EQ(SVProgressHUD::sharedView()->layer()->presentation().opacity, 1.0);
        advance(0.02);
        EXPECT_FALSE(SVProgressHUD::isVisible());  // fading out
        advance(SVProgressHUD::kFadeOutAnimationDuration + kFrame);
        EXPECT_TRUE(gone());
    }
}

TEST_F(SVProgressHUDTest, ShortToastOfTheApplicationIsVisibleAtNineTenthsAndGoneAfterItsMaximum) {
    SVProgressHUD::setMinimumDismissTimeInterval(1);
    SVProgressHUD::setMaximumDismissTimeInterval(1.5);
    SVProgressHUD::setDefaultStyle(SVProgressHUDStyle::Dark);
    SVProgressHUD::showImage(UIImage::imageNamed(""), "已经到底了~");
    advance(0.9);
    EXPECT_TRUE(shown());
    EXPECT_EQ(SVProgressHUD::sharedView()->statusLabel()->text(), "已经到底了~");
    EXPECT_TRUE(SVProgressHUD::sharedView()->imageView()->isHidden());
    // 0.9 + 0.6 reaches the 1.5 s maximum, so whatever time the text length gave has run out by
    // then; the fade and one frame come on top.
    advance(0.6 + SVProgressHUD::kFadeOutAnimationDuration + kFrame);
    EXPECT_TRUE(gone());
}

TEST_F(SVProgressHUDTest, SpinnerAndProgressStayUntilDismissed) {
    SVProgressHUD::setMinimumDismissTimeInterval(1);
    SVProgressHUD::setMaximumDismissTimeInterval(1.5);
    SVProgressHUD::showWithStatus("加载中");
    auto hud = SVProgressHUD::sharedView();
    EXPECT_TRUE(hud->indefiniteAnimatedView()->isAnimating());
    // A minute is far beyond the 1.5 s maximum, which shows that the bounds for toasts do not end
    // a spinner.
    advance(60);
    EXPECT_TRUE(shown());

    SVProgressHUD::showProgress(0.4f, "下载中");
    // The pointer taken earlier still serves, because showProgress changes the one shared HUD in
    // place: the ring replaces the spinner.
    EXPECT_FLOAT_EQ(hud->progress(), 0.4f);
    EXPECT_FALSE(hud->ringView()->isHidden());
    EXPECT_FALSE(hud->indefiniteAnimatedView()->isAnimating());
    advance(60);
    EXPECT_TRUE(shown());

    int completions = 0;
    SVProgressHUD::dismissWithCompletion([&] { ++completions; });
    // No time has passed since the call, so isVisible must flip at once, ahead of the fade and the
    // removal from the window.
    EXPECT_FALSE(SVProgressHUD::isVisible());
    advance(SVProgressHUD::kFadeOutAnimationDuration + kFrame);
    EXPECT_TRUE(gone());
    EXPECT_EQ(completions, 1);
}

TEST_F(SVProgressHUDTest, DismissWithDelayWaitsOnTheRunLoopClock) {
    SVProgressHUD::show();
    int completions = 0;
    SVProgressHUD::dismissWithDelay(2.0, [&] { ++completions; });
    advance(1.99);
    EXPECT_TRUE(shown());
    // 1.99 + 0.01 reaches the 2 s delay, and the fade starts only then, so its full length has to
    // be added.
    advance(0.01 + SVProgressHUD::kFadeOutAnimationDuration + kFrame);
    EXPECT_TRUE(gone());
    EXPECT_EQ(completions, 1);
    // Nothing to dismiss: the completion still comes, once.
    SVProgressHUD::dismissWithCompletion([&] { ++completions; });
    // A short step gives the completion its turn even if it is queued on the run loop rather than
    // called directly.
    advance(0.01);
    EXPECT_EQ(completions, 2);
}

TEST_F(SVProgressHUDTest, NewShowReplacesTheContentAndTheTimerOfThePreviousOne) {
    SVProgressHUD::setMinimumDismissTimeInterval(1);
    SVProgressHUD::setMaximumDismissTimeInterval(1.5);
    SVProgressHUD::showImage(nullptr, "第一条");
    advance(0.8);
    // The second toast starts at 0.8 s. At 1.3 s the first one's 1 s has run out, but the second
    // is 0.5 s old; at 1.81 s the second is 1.01 s old and starts to fade.
    SVProgressHUD::showImage(nullptr, "第二条");
    long huds = 0;
    // The cast gives null for other views, so each comparison adds 0 or 1 and the sum counts the
    // HUDs in the window.
    for (const auto& v : window->subviews()) huds += std::dynamic_pointer_cast<SVProgressHUD>(v) != nullptr;
    EXPECT_EQ(huds, 1);
    EXPECT_EQ(SVProgressHUD::sharedView()->displayedText(), "第二条");
    advance(0.5);  // the first toast's time is over; the second's is not
    EXPECT_TRUE(shown());
    advance(0.51 + SVProgressHUD::kFadeOutAnimationDuration + kFrame);
    EXPECT_TRUE(gone());

    // A spinner during a toast's fade-out takes the HUD over and stays.
    SVProgressHUD::showImage(nullptr, "第三条");
    // Just past the 1 s minimum, so the toast has been dismissed and its fade has begun.
    advance(1.05);
    EXPECT_FALSE(SVProgressHUD::isVisible());
    SVProgressHUD::showWithStatus("加载中");
    // Long enough for the old fade to have finished: if its ending still took the view away, or
    // left it transparent, the two checks below would fail.
    advance(5);
    EXPECT_TRUE(shown());
    EXPECT_DOUBLE_EQ(SVProgressHUD::sharedView()->layer()->presentation().opacity, 1.0);
}

TEST_F(SVProgressHUDTest, ContainerAndStyleSettingsPersistAcrossCalls) {
    auto container = std::make_shared<UIView>(CGRectMake(0, 100, 375, 500));
    window->addSubview(container);
    SVProgressHUD::setContainerView(container);
    SVProgressHUD::setDefaultStyle(SVProgressHUDStyle::Light);
    SVProgressHUD::setMinimumDismissTimeInterval(2);
    SVProgressHUD::setMaximumDismissTimeInterval(2.5);
    SVProgressHUD::showImage(nullptr, "收藏成功");
    EXPECT_EQ(hudSuperview(), container.get());
    // The HUD fills its container in the container's own coordinates: (0, 0, 375, 500), without
    // the container's offset of 100.
    EXPECT_EQ(SVProgressHUD::sharedView()->frame(), container->bounds());
    // Runs past the 2.5 s maximum, so the spinner below starts from a HUD that has left the
    // container.
    advance(3);
    EXPECT_TRUE(gone());

    // A later spinner that sets nothing shows in the same container, in the same style.
    SVProgressHUD::showWithStatus("加载中");
    auto hud = SVProgressHUD::sharedView();
    EXPECT_EQ(hudSuperview(), container.get());
    EXPECT_TRUE(hud->hudView()->backgroundColor()->isEqual(*UIColor::whiteColor()));
    EXPECT_TRUE(hud->statusLabel()->textColor()->isEqual(*UIColor::blackColor()));

    // The dark style and the window again once the container is cleared.
    SVProgressHUD::setDefaultStyle(SVProgressHUDStyle::Dark);
    SVProgressHUD::setContainerView(nullptr);
    SVProgressHUD::showImage(nullptr, "网络丢失啦~");
    // The container is still in the window here, so this tells a cleared setting from a container
    // that merely went away.
    EXPECT_EQ(hudSuperview(), window.get());
    EXPECT_TRUE(hud->hudView()->backgroundColor()->isEqual(*UIColor::blackColor()));
    EXPECT_TRUE(hud->statusLabel()->textColor()->isEqual(*UIColor::whiteColor()));
}

TEST_F(SVProgressHUDTest, TouchesPassWithoutAMaskAndAreTakenWithOne) {
    auto button = std::make_shared<UIButton>(CGRectMake(0, 0, 375, 812));
    window->addSubview(button);
    SVProgressHUD::showWithStatus("生成中");
    // The HUD fills the window, so a point in its coordinates can be used for the window's hit
    // test as it is.
    const CGPoint centre = SVProgressHUD::sharedView()->hudView()->center();
    EXPECT_EQ(window->hitTest(centre, nullptr), button.get());

    SVProgressHUD::setDefaultMaskType(SVProgressHUDMaskType::Clear);
    SVProgressHUD::showWithStatus("生成中");
    EXPECT_EQ(window->hitTest(centre, nullptr), SVProgressHUD::sharedView().get());
    // A point near the corner, far from the bezel: with a mask the whole area takes touches, not
    // just the bezel.
    EXPECT_EQ(window->hitTest({5, 5}, nullptr), SVProgressHUD::sharedView().get());

    // Once dismissed, the screen takes touches again.
    SVProgressHUD::dismiss();
    advance(0.2);
    EXPECT_EQ(window->hitTest(centre, nullptr), button.get());
}

TEST_F(SVProgressHUDTest, BezelFitsItsContent) {
    SVProgressHUD::setMinimumDismissTimeInterval(1);
    SVProgressHUD::setMaximumDismissTimeInterval(1.5);
    SVProgressHUD::showImage(nullptr, "导出失败");
    auto hud = SVProgressHUD::sharedView();
    const CGRect text = hud->statusLabel()->frame();
    const CGRect bezel = hud->hudView()->frame();
    EXPECT_GT(text.size.width, 0);
    // With no picture the bezel is the text plus a 12 point margin on each side.
    EXPECT_DOUBLE_EQ(bezel.size.height, 12 + text.size.height + 12);
    EXPECT_DOUBLE_EQ(bezel.size.width, 12 + text.size.width + 12);
    // Half a point of tolerance leaves room for a frame placed on whole points, since the middle
    // of 375 is 187.5.
    EXPECT_NEAR(CGRectGetMidX(bezel), 375 / 2.0, 0.5);
    EXPECT_NEAR(CGRectGetMidY(bezel), 812 / 2.0, 0.5);

    // With the success mark the picture stands above the text.
    SVProgressHUD::showSuccessWithStatus("保存成功");
    EXPECT_FALSE(hud->imageView()->isHidden());
    // Stops the test here if there is no picture, as the position check below would then mean
    // nothing.
    ASSERT_TRUE(hud->imageView()->image());
    EXPECT_LT(CGRectGetMaxY(hud->imageView()->frame()), hud->statusLabel()->frame().origin.y);
    EXPECT_EQ(SVProgressHUD::extensionView(), nullptr);
}

}  // namespace
