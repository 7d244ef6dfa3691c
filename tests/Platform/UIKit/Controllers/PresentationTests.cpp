/*
 * Presents and dismisses controllers in the various modal styles and checks the links between
 * presenter and presented, the order of appearance calls, the completion blocks and the release
 * afterwards. The fixture's root A is the usual presenter, and take() empties the call log between
 * steps. Built-in animations are run by advance(), page sheets are also dragged by touch, and
 * custom transitions end only when the test calls completeTransition on the context its animator
 * stored. Refused presentations are recognised by the warning on stderr together with unchanged
 * state.
 */
#include "Support/ControllerTestSupport.hpp"
#include "UIKit/UINavigationController.hpp"

namespace {

class PresentationTest : public ControllerTest {
protected:
    void SetUp() override {
        ControllerTest::SetUp();
        root = make("A");
        window->setRootViewController(root);
        // Drops the calls of A's first appearance, so that the logs compared later start with the
        // presentation.
        take();
    }
    void TearDown() override {
        window->setRootViewController(nullptr);
        root.reset();
        ControllerTest::TearDown();
    }
    std::shared_ptr<LogController> root;
};

// presenterCalls says whether the style takes the presenter's view out of the window, in which
// case the presenter logs disappear and appear calls too.
struct StyleCase {
    UIModalPresentationStyle style;
    bool presenterCalls;
};

TEST_F(PresentationTest, FullScreenMovesThePresenterOutOverStylesKeepIt) {
    for (auto c : {StyleCase{UIModalPresentationStyle::FullScreen, true},
                   StyleCase{UIModalPresentationStyle::OverCurrentContext, false},
                   StyleCase{UIModalPresentationStyle::OverFullScreen, false},
                   StyleCase{UIModalPresentationStyle::Automatic, false}}) {
        SCOPED_TRACE(int(c.style));
        auto b = make("B");
        b->modalPresentationStyle = c.style;
        std::weak_ptr<UIViewController> weakB = b;
        int completions = 0;
        // One counter serves both directions: 1 once the presentation has ended, 2 once the
        // dismissal has.
        root->presentViewController(b, true, [&] { ++completions; });
        // Both links are in place as soon as the call returns, before any of the animation has
        // run.
        EXPECT_EQ(root->presentedViewController(), b);
        EXPECT_EQ(b->presentingViewController(), root);
        advance(0.2);
        // For the automatic style it is the superview of the controller's view that slides, so the
        // position is measured there.
        const UIView& moving =
            c.style == UIModalPresentationStyle::Automatic ? *b->view()->superviewPtr() : *b->view();
        EXPECT_GT(onScreenOrigin(moving).y, 100) << "slides up from the bottom";
        EXPECT_EQ(completions, 0);
        advance(0.2);
        EXPECT_EQ(completions, 1);
        // In full screen B:didAppear comes before A:didDisappear, the opposite of the order in a
        // navigation push.
        EXPECT_EQ(take(), c.presenterCalls
                              ? (CallLog{"A:willDisappear", "B:willAppear", "B:didAppear", "A:didDisappear"})
                              : (CallLog{"B:willAppear", "B:didAppear"}));
        EXPECT_EQ(root->view()->window() != nullptr, !c.presenterCalls)
            << "a full-screen presenter's view leaves the window";
        EXPECT_EQ(b->view()->window(), window.get());

        // With the test's reference gone, the presentation alone keeps B alive. The lock() below
        // holds it only for the duration of the call.
        b.reset();
        b = nullptr;
        // Dismissed from the presented controller itself.
        weakB.lock()->dismissViewControllerAnimated(true, [&] { ++completions; });
        advance(0.4);
        EXPECT_EQ(completions, 2);
        // The dismissal mirrors the presentation: the controller coming in finishes appearing
        // before the one going out finishes disappearing.
        EXPECT_EQ(take(), c.presenterCalls
                              ? (CallLog{"B:willDisappear", "A:willAppear", "A:didAppear", "B:didDisappear"})
                              : (CallLog{"B:willDisappear", "B:didDisappear"}));
        EXPECT_EQ(root->presentedViewController(), nullptr);
        // Holds for each style: a view that full screen took out is back in the window, the others
        // never left it.
        EXPECT_EQ(root->view()->superviewPtr(), window.get());
        EXPECT_TRUE(weakB.expired()) << "nothing keeps a dismissed controller";
    }
}

TEST_F(PresentationTest, NotAnimatedHappensAtOnceAndThePresenterMayDismiss) {
    auto b = make("B");
    b->modalPresentationStyle = UIModalPresentationStyle::FullScreen;
    bool done = false;
    root->presentViewController(b, false, [&] { done = true; });
    // No time is advanced, so the completion must have run inside the call.
    EXPECT_TRUE(done);
    EXPECT_EQ(take(), (CallLog{"A:willDisappear", "B:willAppear", "B:didAppear", "A:didDisappear"}));
    EXPECT_EQ(b->view()->frame(), window->bounds());
    // Called on the presenter, which presents B, so it is B that goes and not the presenter
    // itself.
    root->dismissViewControllerAnimated(false);
    EXPECT_EQ(take(), (CallLog{"B:willDisappear", "A:willAppear", "A:didAppear", "B:didDisappear"}));
}

TEST_F(PresentationTest, PresentingWhilePresentingWarnsAndPresentsNothing) {
    auto b = make("B"), c = make("C");
    root->presentViewController(b, false);
    take();
    bool called = false;
    // The capture encloses just the refused call, so the text searched below comes from that call.
    testing::internal::CaptureStderr();
    root->presentViewController(c, false, [&] { called = true; });
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Warning: Attempt to present"), std::string::npos) << err;
    EXPECT_NE(err.find("which is already presenting"), std::string::npos) << err;
    EXPECT_FALSE(called);
    EXPECT_EQ(root->presentedViewController(), b);
    // The refusal comes before C's view is ever asked for, so a rejected controller is left
    // untouched.
    EXPECT_FALSE(c->isViewLoaded());
    EXPECT_EQ(take(), CallLog{});
    // The presented controller may present in turn, over it.
    b->presentViewController(c, false);
    // The chain is now A, B, C, each presenting the next.
    EXPECT_EQ(b->presentedViewController(), c);
    EXPECT_EQ(c->presentingViewController(), b);
    // Dismissing from the root takes the whole chain down.
    root->dismissViewControllerAnimated(false);
    EXPECT_EQ(root->presentedViewController(), nullptr);
    // A presented only B, yet C's view must leave the window as well, since C hangs on B.
    EXPECT_EQ(c->view()->window(), nullptr);
}

TEST_F(PresentationTest, AChildPresentsThroughItsOutermostAncestor) {
    auto nav = UINavigationController::initWithRootViewController(make("N"));
    window->setRootViewController(nav);
    auto top = nav->topViewController();
    auto b = make("B");
    b->modalPresentationStyle = UIModalPresentationStyle::OverCurrentContext;
    top->presentViewController(b, false);
    // Although its child was asked, the navigation controller becomes the presenter. The child
    // still reports B as its presented controller, so both ends of the link can be queried.
    EXPECT_EQ(b->presentingViewController(), nav);
    EXPECT_EQ(top->presentedViewController(), b);
    // From a child of the presented side, dismiss reaches the presenter.
    auto inner = UINavigationController::initWithRootViewController(make("I"));
    // B has to go first, as a controller that is already presenting refuses another.
    nav->dismissViewControllerAnimated(false);
    top->presentViewController(inner, false);
    // The call starts at the child of the presented navigation controller, climbs to its container
    // and from there to the presenter.
    inner->topViewController()->dismissViewControllerAnimated(false);
    EXPECT_EQ(nav->presentedViewController(), nullptr);
}

TEST_F(PresentationTest, PageSheetSitsBelowTheStatusBarAndASwipeDownDismissesIt) {
    auto b = make("B");  // automatic: a page sheet
    std::weak_ptr<UIViewController> weakB = b;
    root->presentViewController(b, true);
    advance(0.4);
    take();
    const CGRect onScreen = b->view()->convertRectToView(b->view()->bounds(), nullptr);
    // The sheet starts kSheetTopGap below y = 44 and reaches down to the screen's bottom edge at
    // 812.
    EXPECT_EQ(onScreen.origin.y, 44 + UIViewController::kSheetTopGap);
    EXPECT_EQ(CGRectGetMaxY(onScreen), 812);
    EXPECT_TRUE(root->view()->window()) << "the presenter stays behind";

    // A short slow drag springs back.
    drag({187, 300}, {187, 380}, 1.0, false);
    // The finger rests before it lifts, so the 80 points dragged decide and not the speed.
    advance(0.5);
    up(187, 380);
    advance(0.4);
    EXPECT_EQ(b->view()->convertRectToView(b->view()->bounds(), nullptr), onScreen);
    EXPECT_EQ(root->presentedViewController(), b);
    // The drag announces a disappearance that springing back then revokes, so B appears again
    // without ever logging didDisappear.
    EXPECT_EQ(take(), (CallLog{"B:willDisappear", "B:willAppear", "B:didAppear"}));

    // Far enough: dismissed, and the delegate hears of it.
    struct Listener : UIAdaptivePresentationControllerDelegate {
        int dismissed = 0;
        void presentationControllerDidDismiss(UIViewController&) override { ++dismissed; }
    };
    auto listener = std::make_shared<Listener>();
    b->presentationControllerDelegate = listener;
    // Released after the delegate is set, so the expiry check at the end sees only what the sheet
    // itself kept.
    b.reset();
    // 400 points this time instead of 80, with the same pause before release, so distance alone
    // must dismiss the sheet.
    drag({187, 300}, {187, 700}, 1.0, false);
    advance(0.5);
    up(187, 700);
    advance(0.4);
    EXPECT_EQ(root->presentedViewController(), nullptr);
    EXPECT_EQ(listener->dismissed, 1);
    EXPECT_EQ(take(), (CallLog{"B:willDisappear", "B:didDisappear"}));
    EXPECT_TRUE(weakB.expired());
}

TEST_F(PresentationTest, PageSheetFlickDismisses) {
    auto b = make("B");
    root->presentViewController(b, false);
    // 100 points in 0.05 seconds is 2000 points per second, which dismisses the sheet although the
    // distance is little more than the 80 that sprang back.
    drag({187, 300}, {187, 400}, 0.05);
    advance(0.4);
    EXPECT_EQ(root->presentedViewController(), nullptr);
}

// An animator that records what it is given and leaves the end to the test.
struct ManualAnimator : UIViewControllerAnimatedTransitioning {
    UIViewControllerContextTransitioningPtr context;
    int durationAsked = 0;
    double transitionDuration(const UIViewControllerContextTransitioningPtr&) override {
        ++durationAsked;
        return 0.5;
    }
    void animateTransition(const UIViewControllerContextTransitioningPtr& c) override {
        // Stores the context and ends nothing, so the transition stays open until the test
        // completes it. A later transition replaces the stored context.
        context = c;
        // A view that takes no part in the transition is given as null, so there may be nothing to
        // add to the container.
        if (auto to = c->viewForKey(UITransitionContextToViewKey)) c->containerView()->addSubview(to);
    }
};

struct ZoomDelegate : UIViewControllerTransitioningDelegate {
    // One animator serves both directions, so after a dismissal starts its context is the
    // dismissal's.
    std::shared_ptr<ManualAnimator> animator = std::make_shared<ManualAnimator>();
    UIViewControllerAnimatedTransitioningPtr animationControllerForPresentedController(
        const UIViewControllerPtr&, const UIViewControllerPtr&, const UIViewControllerPtr&) override {
        return animator;
    }
    UIViewControllerAnimatedTransitioningPtr animationControllerForDismissedController(
        const UIViewControllerPtr&) override {
        return animator;
    }
};

TEST_F(PresentationTest, CustomTransitionCompletesOnce) {
    auto b = make("B");
    b->modalPresentationStyle = UIModalPresentationStyle::OverCurrentContext;
    auto delegate = std::make_shared<ZoomDelegate>();
    b->transitioningDelegate = delegate;
    std::weak_ptr<UIViewController> weakB = b;
    int completions = 0;
    root->presentViewController(b, true, [&] { ++completions; });

    auto& animator = *delegate->animator;
    // The animator has been called before presentViewController returns, with no time advanced.
    ASSERT_TRUE(animator.context);
    EXPECT_EQ(animator.durationAsked, 1);
    // Keeps a reference of its own, because the dismissal will overwrite the animator's stored
    // context.
    auto context = animator.context;
    EXPECT_EQ(context->viewControllerForKey(UITransitionContextFromViewControllerKey), root);
    EXPECT_EQ(context->viewControllerForKey(UITransitionContextToViewControllerKey), b);
    EXPECT_EQ(context->viewForKey(UITransitionContextFromViewKey), nullptr)
        << "the presenter's view stays out of an over-context transition";
    EXPECT_EQ(context->finalFrameForViewController(b), window->bounds());
    EXPECT_EQ(context->containerView()->window(), window.get());
    // Ten times the 0.5 seconds the animator announced: the duration alone must not end the
    // transition.
    advance(5);
    EXPECT_EQ(completions, 0) << "waits for completeTransition";
    EXPECT_EQ(take(), CallLog{"B:willAppear"});

    context->completeTransition(true);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(take(), CallLog{"B:didAppear"});
    // The second call is captured separately to show that it warns and changes neither the counter
    // nor the log.
    testing::internal::CaptureStderr();
    context->completeTransition(true);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Warning"), std::string::npos);
    EXPECT_EQ(completions, 1) << "a second completeTransition is ignored";
    EXPECT_EQ(take(), CallLog{});
    // Completing leaves B's view in the container, where the animator put it.
    EXPECT_EQ(b->view()->superviewPtr(), context->containerView().get());
    EXPECT_TRUE(root->view()->window());

    // Dismissal through the same animator.
    b.reset();
    weakB.lock()->dismissViewControllerAnimated(true, [&] { ++completions; });
    auto dismissContext = animator.context;
    // The dismissal gets a context of its own, with the from and to roles exchanged.
    ASSERT_NE(dismissContext, context);
    EXPECT_EQ(dismissContext->viewControllerForKey(UITransitionContextFromViewControllerKey), weakB.lock());
    EXPECT_EQ(dismissContext->viewControllerForKey(UITransitionContextToViewControllerKey), root);
    dismissContext->completeTransition(true);
    EXPECT_EQ(completions, 2);
    EXPECT_EQ(take(), (CallLog{"B:willDisappear", "B:didDisappear"}));
    EXPECT_EQ(root->presentedViewController(), nullptr);
    EXPECT_TRUE(root->view()->window());
    // The test lets go of the contexts of both transitions before it checks that B is released.
    animator.context.reset();
    context.reset();
    dismissContext.reset();
    EXPECT_TRUE(weakB.expired()) << "an animator keeping its context keeps nothing alive";
}

TEST_F(PresentationTest, CustomPresentationCalledOffLeavesEverythingAsBefore) {
    auto b = make("B");
    b->modalPresentationStyle = UIModalPresentationStyle::FullScreen;
    auto delegate = std::make_shared<ZoomDelegate>();
    b->transitioningDelegate = delegate;
    bool done = false;
    root->presentViewController(b, true, [&] { done = true; });
    // Passing false calls the presentation off. Its completion block is not run and the
    // presenter's view returns to the window.
    delegate->animator->context->completeTransition(false);
    EXPECT_FALSE(done);
    EXPECT_EQ(root->presentedViewController(), nullptr);
    EXPECT_EQ(b->view()->window(), nullptr);
    EXPECT_EQ(root->view()->superviewPtr(), window.get());
    // Neither controller had got past its "will" call. B is closed with a disappear pair and A
    // gets a full appear pair, so no controller is left halfway.
    EXPECT_EQ(take(), (CallLog{"A:willDisappear", "B:willAppear", "B:willDisappear", "B:didDisappear",
                               "A:willAppear", "A:didAppear"}));
}

TEST_F(PresentationTest, PresentingFromAControllerOffScreenWarns) {
    auto loose = make("L");
    // Loads the view first, so that the refusal is about the missing window and not about a view
    // that does not exist yet.
    loose->view();
    testing::internal::CaptureStderr();
    loose->presentViewController(make("B"), false);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("not in the window hierarchy"), std::string::npos);
    EXPECT_EQ(loose->presentedViewController(), nullptr);
}

TEST(UIViewControllerTest, ViewLoadsLazilyAndPointsBackAtItsController) {
    // A log of its own and controllers made by hand: this test needs neither window nor fixture.
    CallLog log;
    auto c = std::make_shared<LogController>("C", &log);
    EXPECT_FALSE(c->isViewLoaded());
    EXPECT_TRUE(log.empty());
    // Asking for the view is what loads it; the later call at c->view() must return without
    // logging a second load.
    const UIViewPtr& v = c->view();
    EXPECT_TRUE(c->isViewLoaded());
    EXPECT_EQ(log, CallLog{"C:load"});
    EXPECT_EQ(v->viewController, c.get());
    EXPECT_EQ(v->nextResponder(), c.get());
    c->view();
    EXPECT_EQ(log.size(), 1u) << "loaded once";

    auto child = std::make_shared<LogController>("D", &log);
    c->addChildViewController(child);
    EXPECT_EQ(child->parentViewController(), c);
    EXPECT_EQ(c->childViewControllers().size(), 1u);
    // One call undoes both sides of the relation: the child's parent link and the parent's list of
    // children.
    child->removeFromParentViewController();
    EXPECT_EQ(child->parentViewController(), nullptr);
    EXPECT_TRUE(c->childViewControllers().empty());
}

}  // namespace
