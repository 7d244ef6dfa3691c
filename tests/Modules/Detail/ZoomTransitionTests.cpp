// The detail screens' zoom: presented from a list cell's frame, the picture springs to the full screen
// and settles; the back block's answer decides where the zoom back ends.

#include <gtest/gtest.h>

#include <vector>

#include "Detail/InteractionTranslationViewController.hpp"
#include "Support/TestSupport.hpp"
#include "UIKit/SpringAnimation.hpp"
#include "UIKit/UIScreen.hpp"
#include "UIKit/UIWindow.hpp"

namespace {

// Runs the detail's zoom in a window of the "x" screen profile and reads the picture's frame at
// its start, 0.05 s into the spring and after it has ended. The fixture gives the window a plain
// root controller, and presentedDetail() presents from kCellFrame and waits, so a zoom-back test
// starts from a settled detail. The way back has two separate steps: backFrameFromBlock picks an
// end frame from the block's answers, and superVCTapBackActionWithImgUrl zooms into whatever frame
// it is handed.
constexpr CGRect kCellFrame{{20, 300}, {110, 190}};
constexpr CGRect kNotVisible = InteractionTranslationViewController::kCellNotVisibleFrame;

class ZoomTransitionTest : public ManualClockTest {
protected:
    void SetUp() override {
        ManualClockTest::SetUp();
        // The profile comes before the window, because the window copies its size from the main
        // screen's bounds on the next line.
        UIScreen::mainScreen().setProfile(*UIScreen::profileNamed("x"));
        window = std::make_shared<UIWindow>(UIScreen::mainScreen().bounds());
        root = std::make_shared<UIViewController>();
        window->setRootViewController(root);
        window->makeKeyAndVisible();
    }
    void TearDown() override {
        // The window lets go of its root before both pointers are dropped, and the base fixture is
        // torn down last, the reverse of SetUp.
        window->setRootViewController(nullptr);
        root.reset();
        window.reset();
        ManualClockTest::TearDown();
    }

    // A detail presented from the cell and settled.
    std::shared_ptr<InteractionTranslationViewController> presentedDetail(bool secret = false) {
        auto detail = InteractionTranslationViewController::initWithImgUrl("", kCellFrame, secret, 2);
        root->presentViewController(detail, true, [this] { ++presentations; });
        // Long enough for the spring to end, so callers get a detail whose presentation is over.
        advance(3);
        return detail;
    }

    // True when r equals neither end frame. That tells a picture on its way from one that has not
    // started or has already arrived; the position itself is not measured.
    static bool between(const CGRect& r, const CGRect& a, const CGRect& b) { return r != a && r != b; }

    std::shared_ptr<UIWindow> window;
    std::shared_ptr<UIViewController> root;
    int presentations = 0;
};

TEST_F(ZoomTransitionTest, PresentingSpringsThePictureFromTheCellToTheScreenAndSettles) {
    auto detail = InteractionTranslationViewController::initWithImgUrl("", kCellFrame, false, 1);
    // This style keeps the presenter's view in the window below the detail, which the check on the
    // root's window further down depends on.
    EXPECT_EQ(detail->modalPresentationStyle, UIModalPresentationStyle::OverCurrentContext);
    // The detail is its own delegate, held weakly so that it does not keep itself alive. The cast
    // yields the address of the delegate base, the same one lock() returns.
    EXPECT_EQ(detail->transitioningDelegate.lock().get(),
              static_cast<UIViewControllerTransitioningDelegate*>(detail.get()));

    root->presentViewController(detail, true, [this] { ++presentations; });
    const auto& mgr = detail->translationMgr();
    const UIImageViewPtr& picture = mgr->showImageView();
    EXPECT_TRUE(mgr->isViewShow);
    // The clock has not moved since the presentation, so this reads the spring's first frame.
    EXPECT_EQ(picture->frame(), kCellFrame) << "the zoom starts on the tapped cell";
    ASSERT_TRUE(SpringAnimation::animationForKey(*picture, PaperTranslationMgr::kShowKey));
    const UIViewPtr& detailView = detail->view();
    EXPECT_TRUE(detailView->isHidden()) << "the detail stays hidden under the moving picture";
    EXPECT_EQ(picture->superviewPtr(), detailView->superviewPtr()) << "both in the transition's container";

    advance(0.05);
    EXPECT_TRUE(between(picture->frame(), kCellFrame, UIScreen::mainScreen().bounds()));
    // The completion waits for the spring; it must have run exactly once by the end.
    EXPECT_EQ(presentations, 0);
    EXPECT_TRUE(root->view()->window()) << "the list stays visible underneath";

    advance(3);
    EXPECT_EQ(picture->frame(), UIScreen::mainScreen().bounds());
    EXPECT_TRUE(picture->isHidden());
    EXPECT_FALSE(detailView->isHidden());
    EXPECT_DOUBLE_EQ(detailView->alpha(), 1);
    EXPECT_EQ(presentations, 1);
    EXPECT_EQ(root->presentedViewController(), detail);
}

struct BackCase {
    const char* name;
    // Given out one per question in this order and indexed without a bounds check, so a case needs
    // at least as many answers as the block is called.
    std::vector<CGRect> answers;
    bool withBlock;
    CGRect expected;
    int asked;
};

TEST_F(ZoomTransitionTest, BackFrameAsksAgainWhileTheCellIsNotVisibleThenFallsBackToTheOpeningFrame) {
    const CGRect visible{{200, 100}, {110, 190}};
    const CGRect later{{10, 10}, {110, 190}};
    // The second case traces the rule: the first answer is kNotVisible, the block is asked once
    // more, and that answer is taken. A second kNotVisible ends the asking and gives kCellFrame.
    // Without a block the result is CGRectZero, which updateBackImgUrl treats as "keep the last
    // frame".
    for (const BackCase& c : {BackCase{"visible at once", {visible, later}, true, visible, 1},
                              BackCase{"visible when asked again", {kNotVisible, later}, true, later, 2},
                              BackCase{"never visible", {kNotVisible, kNotVisible}, true, kCellFrame, 2},
                              BackCase{"no block", {}, false, CGRectZero, 0}}) {
        SCOPED_TRACE(c.name);
        auto detail = InteractionTranslationViewController::initWithImgUrl("", kCellFrame, false, 1);
        int asked = 0;
        // Stays empty in the case without a block, so backFrameFromBlock has to test it before
        // calling.
        InteractionTranslationViewController::BackFrameBlock block;
        if (c.withBlock)
            block = [&](NSInteger index) {
                EXPECT_EQ(index, 7);
                return c.answers[asked++];
            };
        EXPECT_EQ(detail->backFrameFromBlock(block, 7), c.expected);
        EXPECT_EQ(asked, c.asked);
    }
}

TEST_F(ZoomTransitionTest, ZoomBackEndsInTheOpeningFrameWhenTheCellStaysOutOfSight) {
    auto detail = presentedDetail();
    // The user paged on; the list moved the opening cell out of sight meanwhile.
    int asked = 0;
    // The comma operator counts the question first and then answers kNotVisible, so two questions
    // lead to the opening frame.
    const CGRect frame = detail->backFrameFromBlock([&](NSInteger) { return ++asked, kNotVisible; }, 5);
    bool dismissed = false;
    detail->superVCTapBackActionWithImgUrl("", frame);
    const auto& mgr = detail->translationMgr();
    const UIImageViewPtr& picture = mgr->showImageView();
    EXPECT_FALSE(mgr->isViewShow);
    EXPECT_FALSE(picture->isHidden());
    ASSERT_TRUE(SpringAnimation::animationForKey(*picture, PaperTranslationMgr::kHiddenKey));
    advance(0.05);
    EXPECT_TRUE(between(picture->frame(), UIScreen::mainScreen().bounds(), kCellFrame));
    EXPECT_TRUE(root->view()->window()) << "the list stays visible during the zoom back";
    advance(3);
    dismissed = root->presentedViewController() == nullptr;
    EXPECT_TRUE(dismissed);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(picture->frame(), kCellFrame) << "not a dot at the presenter's corner";
    EXPECT_TRUE(picture->isHidden());
    EXPECT_DOUBLE_EQ(detail->view()->alpha(), 0);
}

TEST_F(ZoomTransitionTest, ZoomBackShrinksIntoTheItemsCellAndACoveredItemShowsItsCover) {
    auto detail = presentedDetail();
    const CGRect otherCell{{140, 60}, {110, 190}};
    // Both fields are set before updateSecretFlag() so that the call sees the new values; index 3
    // then shows up as the suffix of the cover's image name.
    detail->translationVCIsSecret = true;
    detail->translationVCSecretIndex = 3;
    detail->updateSecretFlag();
    detail->updateBackImgUrl("", CGRectZero);
    const UIImageViewPtr& picture = detail->translationMgr()->showImageView();
    EXPECT_EQ(picture->frame(), kCellFrame) << "a zero frame keeps the last one";
    ASSERT_TRUE(picture->image());
    EXPECT_EQ(picture->image()->name(), "secret_bg_img3");

    detail->superVCTapBackActionWithImgUrl("", otherCell);
    advance(3);
    EXPECT_EQ(root->presentedViewController(), nullptr);
    EXPECT_EQ(picture->frame(), otherCell);
    // The empty URL passed to the zoom back must not replace the cover.
    EXPECT_EQ(picture->image()->name(), "secret_bg_img3");
}

}  // namespace
