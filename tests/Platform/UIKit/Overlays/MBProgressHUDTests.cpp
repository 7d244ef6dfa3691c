// The view-attached HUD: hiding after a delay, grace and minimum show times, touches, finding a view's
// HUD, and the bezel's layout per mode.

#include <gtest/gtest.h>

#include "Support/TouchTestSupport.hpp"
#include "UIKit/MBProgressHUD.hpp"
#include "UIKit/UIButton.hpp"
#include "UIKit/UIImageView.hpp"

namespace {

// Animations end on the first frame at or after their end time.
constexpr double kFrame = 0.05;

// Gives each test a screen-sized host view inside the window, so that touches and layout reach the
// HUD as they would through a real hierarchy.
class MBProgressHUDTest : public TouchTest {
protected:
    void SetUp() override {
        TouchTest::SetUp();
        host = std::make_shared<UIView>(CGRectMake(0, 0, 375, 812));
        window->addSubview(host);
    }
    // Compares by identity and looks at direct children only; a view nested deeper is not found.
    static bool contains(const UIViewPtr& parent, const UIViewPtr& child) {
        for (const auto& v : parent->subviews())
            if (v == child) return true;
        return false;
    }
    std::shared_ptr<UIView> host;
};

TEST_F(MBProgressHUDTest, TextHintHidesAfterItsDelayAndLeavesTheView) {
    auto hud = MBProgressHUD::showHUDAddedTo(host, true);
    hud->setMode(MBProgressHUDMode::Text);
    hud->label()->setText("请输入搜索关键词");
    hud->setMargin(10);
    hud->setOffset({0, 0});
    hud->setUserInteractionEnabled(false);
    hud->removeFromSuperViewOnHide = true;
    int completions = 0;
    hud->completionBlock = [&] { ++completions; };
    // The three seconds run from this call. The advances below add up to 2.99 and then 3.01,
    // checking both sides of the deadline.
    hud->hideAnimated(true, 3);

    EXPECT_EQ(hud->frame(), host->bounds());
    EXPECT_EQ(hud->indicator(), nullptr);
    // One frame past the fade-in, so the presented opacity has reached its final value.
    advance(MBProgressHUD::kAnimationDuration + kFrame);
    EXPECT_DOUBLE_EQ(hud->layer()->presentation().opacity, 1.0);
    // Takes off the time already spent, which leaves the clock at 2.99 in total.
    advance(2.99 - MBProgressHUD::kAnimationDuration - kFrame);
    EXPECT_TRUE(contains(host, hud));
    EXPECT_FALSE(hud->hasFinished());
    // At 3.01 the hide has begun. hasFinished turns true at the start of the fade, whereas removal
    // from the view is seen only after the fade has ended.
    advance(0.02);
    EXPECT_TRUE(hud->hasFinished());  // fading out
    EXPECT_TRUE(contains(host, hud));
    advance(MBProgressHUD::kAnimationDuration + kFrame);
    EXPECT_FALSE(contains(host, hud));
    EXPECT_EQ(completions, 1);

    // Without removeFromSuperViewOnHide the hidden HUD stays in the view, invisible.
    auto kept = MBProgressHUD::initWithView(host);
    host->addSubview(kept);
    // Showing and hiding without animation both take effect at once, so the clock is not advanced.
    kept->showAnimated(false);
    kept->hideAnimated(false);
    EXPECT_TRUE(contains(host, kept));
    EXPECT_DOUBLE_EQ(kept->alpha(), 0);
}

TEST_F(MBProgressHUDTest, BlocksTouchesUnlessInteractionIsOff) {
    // Added before the HUD, so the HUD covers it. The point (150, 400) lies inside the button's
    // 100-275 by 300-500.
    auto button = std::make_shared<UIButton>(CGRectMake(100, 300, 175, 200));
    host->addSubview(button);
    const CGPoint inside{150, 400};

    auto blocking = MBProgressHUD::showHUDAddedTo(host, false);
    UIView* hit = window->hitTest(inside, nullptr);
    ASSERT_NE(hit, nullptr);
    // Either the HUD or something inside it may take the touch; both keep it from the button.
    EXPECT_TRUE(hit == blocking.get() || hit->isDescendantOfView(blocking.get()));
    EXPECT_TRUE(MBProgressHUD::hideHUDForView(host, false));
    // The unanimated hide clears the way immediately, with no time passing.
    EXPECT_EQ(window->hitTest(inside, nullptr), button.get());

    auto passing = MBProgressHUD::showHUDAddedTo(host, false);
    // Turning interaction off makes the hit test skip the HUD with everything in it, although it
    // stays on screen.
    passing->setUserInteractionEnabled(false);
    EXPECT_EQ(window->hitTest(inside, nullptr), button.get());
}

TEST_F(MBProgressHUDTest, HideHUDForViewHidesThatViewsTopMostHUD) {
    auto other = std::make_shared<UIView>(CGRectMake(0, 0, 100, 100));
    window->addSubview(other);
    auto first = MBProgressHUD::showHUDAddedTo(host, false);
    auto second = MBProgressHUD::showHUDAddedTo(host, false);
    // A HUD in another view, which must be left alone by every call made for host.
    auto elsewhere = MBProgressHUD::showHUDAddedTo(other, false);

    EXPECT_EQ(MBProgressHUD::HUDForView(host), second);
    // With animation the second HUD is still in the view while it fades, so the next lookup has to
    // skip it by its finished state.
    EXPECT_TRUE(MBProgressHUD::hideHUDForView(host, true));
    // The one being hidden no longer counts; the earlier one is next.
    EXPECT_EQ(MBProgressHUD::HUDForView(host), first);
    advance(MBProgressHUD::kAnimationDuration + kFrame);
    EXPECT_FALSE(contains(host, second));
    EXPECT_TRUE(contains(host, first));
    EXPECT_TRUE(contains(other, elsewhere));
    EXPECT_FALSE(elsewhere->hasFinished());

    // Without animation the HUD is removed before the call returns.
    EXPECT_TRUE(MBProgressHUD::hideHUDForView(host, false));
    EXPECT_FALSE(contains(host, first));
    // False means there was no HUD to hide; a null view gives the same answer.
    EXPECT_FALSE(MBProgressHUD::hideHUDForView(host, false));
    EXPECT_EQ(MBProgressHUD::HUDForView(host), nullptr);
    EXPECT_FALSE(MBProgressHUD::hideHUDForView(nullptr, false));
}

TEST_F(MBProgressHUDTest, GraceTimeAndMinimumShowTime) {
    // Hidden within its grace time: never shows.
    auto quick = MBProgressHUD::initWithView(host);
    host->addSubview(quick);
    // Showing only starts the wait: until 0.5 seconds have passed the HUD stays at alpha 0.
    quick->graceTime = 0.5;
    quick->removeFromSuperViewOnHide = true;
    quick->showAnimated(true);
    advance(0.3);
    EXPECT_DOUBLE_EQ(quick->alpha(), 0);
    quick->hideAnimated(true);
    // Carries the clock to 1.3 seconds after the show, well past the grace time, so a show left
    // pending would have become visible by now.
    advance(1);
    EXPECT_DOUBLE_EQ(quick->layer()->presentation().opacity, 0);
    EXPECT_FALSE(contains(host, quick));

    // Once shown it stays its minimum time, however early the hide comes.
    auto slow = MBProgressHUD::showHUDAddedTo(host, true);
    // Set after the show but before the hide, which is early enough for it to count. The time is
    // measured from the show, not from the hide.
    slow->minShowTime = 1.0;
    advance(0.2);
    slow->hideAnimated(true);
    // 0.2 + 0.7 = 0.9 seconds after the show, still within the minimum, so the fade has not begun.
    advance(0.7);
    EXPECT_TRUE(contains(host, slow));
    EXPECT_DOUBLE_EQ(slow->layer()->presentation().opacity, 1.0);
    // The first 0.1 reaches the one-second minimum; the rest covers the fade and the frame that
    // ends it.
    advance(0.1 + MBProgressHUD::kAnimationDuration + kFrame);
    EXPECT_FALSE(contains(host, slow));
}

TEST_F(MBProgressHUDTest, BezelLayoutPerMode) {
    auto hud = MBProgressHUD::showHUDAddedTo(host, false);
    ASSERT_NE(hud->indicator(), nullptr);
    EXPECT_TRUE(hud->indicator()->isAnimating());
    EXPECT_EQ(hud->indicator()->superviewPtr(), hud->bezelView().get());
    const CGRect spinnerBezel = hud->bezelView()->frame();
    // A 37-point spinner plus the default margin of 20 on each side gives 77. The bezel is centred
    // in the 812-point host, hence 406.
    EXPECT_DOUBLE_EQ(spinnerBezel.size.width, 37 + 2 * 20);
    EXPECT_NEAR(CGRectGetMidY(spinnerBezel), 406, 0.5);

    // Text only: the label and the margin; the offset moves the bezel.
    hud->setMode(MBProgressHUDMode::Text);
    hud->label()->setText("LivePhoto生成失败");
    hud->setMargin(10);
    // Moves the bezel down from the centre: 406 + 100 = 506. The margin of 10 counts on both
    // sides, which gives the 20 added to the label's size.
    hud->setOffset({0, 100});
    // The setters above change what the layout depends on, so a pass is run before any frame is
    // read.
    host->layoutIfNeeded();
    const CGRect label = hud->label()->frame();
    const CGRect bezel = hud->bezelView()->frame();
    EXPECT_EQ(hud->indicator(), nullptr);
    EXPECT_DOUBLE_EQ(bezel.size.width, label.size.width + 20);
    EXPECT_DOUBLE_EQ(bezel.size.height, label.size.height + 20);
    EXPECT_NEAR(CGRectGetMidY(bezel), 506, 0.5);
    EXPECT_EQ(hud->displayedText(), "LivePhoto生成失败");

    // A custom view in place of the spinner; a square bezel.
    auto check = std::make_shared<UIImageView>(CGRectMake(0, 0, 28, 28));
    // The label text and the margin of 10 carry over from the step above, so the custom view has
    // to share the bezel with the label and sit above it.
    hud->setCustomView(check);
    hud->setMode(MBProgressHUDMode::CustomView);
    // Forces equal sides, although the label alone would make the bezel wider than it is tall.
    hud->setSquare(true);
    host->layoutIfNeeded();
    EXPECT_EQ(check->superviewPtr(), hud->bezelView().get());
    EXPECT_LT(CGRectGetMaxY(check->frame()), hud->label()->frame().origin.y);
    EXPECT_DOUBLE_EQ(hud->bezelView()->frame().size.width, hud->bezelView()->frame().size.height);

    // A clear solid bezel shows no box.
    hud->bezelView()->setStyle(MBProgressHUDBackgroundStyle::SolidColor);
    hud->bezelView()->setColor(UIColor::clearColor());
    EXPECT_DOUBLE_EQ(hud->bezelView()->color()->alpha(), 0);
}

}  // namespace
