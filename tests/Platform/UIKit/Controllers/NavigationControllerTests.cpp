/*
 * Drives a UINavigationController through pushes, pops, bar changes and edge swipes, and compares
 * the appearance calls of its controllers with the expected order. The fixture makes controller A
 * the root of the navigation controller and that the root of the window. The controllers write to
 * a shared log, and take() returns what has gathered since the last take(), so where a test calls
 * it decides which calls are compared. Operations without animation finish within the call;
 * animated ones and swipes need advance() to reach their end.
 */
#include "Support/ControllerTestSupport.hpp"
#include "UIKit/UINavigationController.hpp"
#include "UIKit/UITabBarController.hpp"

namespace {

class NavigationTest : public ControllerTest {
protected:
    void SetUp() override {
        ControllerTest::SetUp();
        root = make("A");
        nav = UINavigationController::initWithRootViewController(root);
        window->setRootViewController(nav);
        // Drops the calls A logged on appearing, so each test starts from an empty log.
        take();
    }
    void TearDown() override {
        // The window lets go first, then the fixture releases the navigation controller and its
        // root, all before the base tears down.
        window->setRootViewController(nullptr);
        nav.reset();
        root.reset();
        ControllerTest::TearDown();
    }
    std::shared_ptr<LogController> root;
    UINavigationControllerPtr nav;
};

TEST_F(NavigationTest, RootAppearsWithTheWindowAndFillsIt) {
    auto other = make("R");
    auto w = std::make_shared<UIWindow>(CGRectMake(0, 0, 375, 812));
    // The window has not been shown yet. Setting a root loads its view, but the appearance calls
    // wait until the window becomes visible.
    w->setRootViewController(other);
    EXPECT_TRUE(other->isViewLoaded());
    EXPECT_EQ(take(), CallLog{}) << "a hidden window's root does not appear";
    w->makeKeyAndVisible();
    EXPECT_EQ(take(), (CallLog{"R:willAppear", "R:didAppear"}));
    EXPECT_EQ(other->view()->frame(), w->bounds());
    EXPECT_EQ(other->view()->superviewPtr(), w.get());
    // Replacing the root: the old one disappears and is released.
    std::weak_ptr<UIViewController> weakOld = other;
    // From here the window's root reference is what keeps R alive, so replacing the root should
    // release it.
    other.reset();
    auto next = make("S");
    w->setRootViewController(next);
    // Both "will" calls come before both "did" calls, and in each pair the leaving controller goes
    // first.
    EXPECT_EQ(take(), (CallLog{"R:willDisappear", "S:willAppear", "R:didDisappear", "S:didAppear"}));
    EXPECT_TRUE(weakOld.expired());
    // The extra window took over as key window above, so the fixture's window is made key again.
    window->makeKeyAndVisible();
}

TEST_F(NavigationTest, PushAndPopGiveThePlatformOrderAnimatedAndNot) {
    // Each pass ends with its pop, so both start with A alone on the stack.
    for (bool animated : {false, true}) {
        SCOPED_TRACE(animated ? "animated" : "not animated");
        auto b = make("B");
        std::weak_ptr<UIViewController> weakB = b;
        nav->pushViewController(b, animated);
        EXPECT_EQ(nav->topViewController(), b) << "the stack changes at once";
        EXPECT_EQ(b->navigationController(), nav);
        if (animated) {
            EXPECT_EQ(take(), (CallLog{"A:willDisappear", "B:willAppear"}));
            // Looks at the slide part-way: after 0.2 the view is still more than 50 points from
            // its place, and a further 0.2 is enough to finish.
            advance(0.2);
            EXPECT_GT(onScreenOrigin(*b->view()).x, 50) << "slides in from the right";
            EXPECT_EQ(take(), CallLog{});
            advance(0.2);
            EXPECT_EQ(take(), (CallLog{"A:didDisappear", "B:didAppear"}));
        } else {
            EXPECT_EQ(take(), (CallLog{"A:willDisappear", "B:willAppear", "A:didDisappear", "B:didAppear"}));
        }
        EXPECT_EQ(b->view()->frame(), nav->view()->bounds());
        EXPECT_EQ(root->view()->superviewPtr(), nullptr) << "the covered view leaves the hierarchy";

        // The test's reference goes before the pop, leaving weakB to tell when the navigation side
        // has released the controller.
        b.reset();
        nav->popViewControllerAnimated(animated);
        EXPECT_EQ(nav->topViewController(), root);
        if (animated) {
            EXPECT_EQ(take(), (CallLog{"B:willDisappear", "A:willAppear"}));
            EXPECT_FALSE(weakB.expired()) << "kept until its disappear calls";
            advance(0.4);
        }
        // The animated pass already took the two "will" calls, so only the "did" calls remain.
        // Without animation nothing was taken since the pop, and all four are there together.
        EXPECT_EQ(take(),
                  animated ? (CallLog{"B:didDisappear", "A:didAppear"})
                           : (CallLog{"B:willDisappear", "A:willAppear", "B:didDisappear", "A:didAppear"}));
        EXPECT_TRUE(weakB.expired()) << "nothing keeps a popped controller";
    }
}

TEST_F(NavigationTest, PopToRootSkipsTheMiddleAndReleasesEverything) {
    auto b = make("B"), c = make("C");
    nav->pushViewController(b, false);
    nav->pushViewController(c, true);  // waits for nothing: the first push was immediate
    advance(0.4);
    take();
    std::weak_ptr<UIViewController> weakB = b, weakC = c;
    b.reset();
    c.reset();
    auto popped = nav->popToRootViewControllerAnimated(true);
    ASSERT_EQ(popped.size(), 2u);
    // The returned vector holds strong references to B and C, so it must be emptied before their
    // release can be checked.
    popped.clear();
    advance(0.4);
    EXPECT_EQ(take(), (CallLog{"C:willDisappear", "A:willAppear", "C:didDisappear", "A:didAppear"}))
        << "the middle controller never appears";
    EXPECT_EQ(nav->viewControllers().size(), 1u);
    EXPECT_TRUE(weakB.expired());
    EXPECT_TRUE(weakC.expired());
}

TEST_F(NavigationTest, OperationsDuringATransitionWaitForItsEnd) {
    auto b = make("B");
    nav->pushViewController(b, true);
    // Asked for while the push is still running, the pop is held back, not dropped. B therefore
    // stays on top until the first advance, and the second gives the pop time to finish.
    nav->popViewControllerAnimated(true);
    EXPECT_EQ(nav->topViewController(), b);
    advance(0.4);
    EXPECT_EQ(nav->topViewController(), root) << "the pop ran after the push";
    advance(0.4);
    // A single take() covers both transitions, showing that the pop's calls start only after the
    // push's last one.
    EXPECT_EQ(take(), (CallLog{"A:willDisappear", "B:willAppear", "A:didDisappear", "B:didAppear",
                               "B:willDisappear", "A:willAppear", "B:didDisappear", "A:didAppear"}));
}

TEST_F(NavigationTest, BarShowsTheTopTitleAndCanHide) {
    root->setTitle("Home");
    auto b = make("B");
    b->setTitle("Detail");
    nav->pushViewController(b, false);
    EXPECT_EQ(nav->navigationBar()->title(), "Detail");
    EXPECT_FALSE(nav->navigationBar()->backButton()->isHidden());
    // The bar lies from y = 44 to y = 88 across the full width of 375 points.
    EXPECT_EQ(nav->navigationBar()->frame(), CGRectMake(0, 44, 375, 44));
    nav->setNavigationBarHidden(true, true);
    advance(0.4);
    EXPECT_TRUE(nav->navigationBar()->isHidden());
    EXPECT_EQ(b->view()->frame(), window->bounds()) << "the content fills the screen";
    nav->setNavigationBarHidden(false);
    // The back button pops.
    layout();
    auto* back = nav->navigationBar()->backButton().get();
    // The point (30, 22) is in the button's coordinates and is converted to window coordinates for
    // the tap.
    tapAt(back->convertPointToView(CGPointMake(30, 22), nullptr));
    advance(0.4);
    EXPECT_EQ(nav->topViewController(), root);
    EXPECT_EQ(nav->navigationBar()->title(), "Home");
    EXPECT_TRUE(nav->navigationBar()->backButton()->isHidden());
}

TEST_F(NavigationTest, BackButtonNamesTheScreenBelowOrSaysReturn) {
    auto b = make("B");
    nav->pushViewController(b, false);
    EXPECT_EQ(nav->navigationBar()->backButton()->titleForState(UIControlStateNormal), "‹ 返回")
        << "the screen below has no title";
    // B gets its title while on top. It names B's own screen, so it shows up in the back button
    // only once C is pushed above it.
    b->setTitle("详情");
    nav->pushViewController(make("C"), false);
    EXPECT_EQ(nav->navigationBar()->backButton()->titleForState(UIControlStateNormal), "‹ 详情")
        << "the screen below has a title";
}

// A delegate of the swipe back that may veto it.
struct VetoDelegate : UIGestureRecognizerDelegate {
    bool allow = true;
    // Counting the questions lets a test tell a vetoed swipe from one that never got as far as
    // asking.
    int asked = 0;
    bool gestureRecognizerShouldBegin(UIGestureRecognizer&) override {
        ++asked;
        return allow;
    }
};

TEST_F(NavigationTest, EdgeSwipePopsPastHalfAndCancelsShortOfIt) {
    auto b = make("B");
    std::weak_ptr<UIViewController> weakB = b;
    nav->pushViewController(b, false);
    take();

    // Short of half, slowly: the pop is called off with the calls reversed.
    drag({5, 400}, {120, 400}, 1.0, false);
    // The drag's last argument left the finger down, so the pop is under way but undecided. It is
    // up() that settles it.
    EXPECT_TRUE(nav->isTransitioning());
    EXPECT_EQ(take(), (CallLog{"B:willDisappear", "A:willAppear"}));
    // The finger moved from x = 5 to x = 120, hence 115.
    EXPECT_NEAR(b->view()->frame().origin.x, 115, 1) << "the top view follows the finger";
    // Resting before the release takes the speed out of the gesture, so distance alone decides:
    // 115 points is short of half of 375, which is 187.5.
    advance(0.5);
    up(120, 400);
    advance(0.4);
    // The calling-off is logged as its own reversal: A, which never reached didAppear, disappears
    // again, and B gets a full pair of appear calls.
    EXPECT_EQ(take(), (CallLog{"A:willDisappear", "A:didDisappear", "B:willAppear", "B:didAppear"}));
    EXPECT_EQ(nav->topViewController(), b);
    EXPECT_EQ(b->view()->frame(), nav->view()->bounds());

    // Past half: popped.
    b.reset();
    drag({5, 400}, {250, 400}, 1.0, false);
    // The same pause as before, but 245 points is past 187.5, so this release completes the pop.
    advance(0.5);
    up(250, 400);
    advance(0.4);
    EXPECT_EQ(take(), (CallLog{"B:willDisappear", "A:willAppear", "B:didDisappear", "A:didAppear"}));
    EXPECT_EQ(nav->topViewController(), root);
    EXPECT_TRUE(weakB.expired());

    // On the root the swipe does nothing.
    drag({5, 400}, {300, 400}, 0.3);
    advance(0.4);
    EXPECT_EQ(take(), CallLog{});
}

TEST_F(NavigationTest, EdgeSwipeFlickPops) {
    nav->pushViewController(make("B"), false);
    take();
    // Covers only 95 points, about a quarter of the width, but in 0.1 seconds. The speed has to
    // make up for the missing distance.
    drag({5, 400}, {100, 400}, 0.1);
    advance(0.4);
    EXPECT_EQ(nav->topViewController(), root);
}

TEST_F(NavigationTest, EdgeSwipeHonoursTheEnabledFlagAndTheDelegate) {
    nav->pushViewController(make("B"), false);
    take();
    nav->interactivePopGestureRecognizer()->enabled = false;
    // At 295 points this swipe would pop if the recognizer were enabled, so the unchanged stack is
    // due to the flag.
    drag({5, 400}, {300, 400}, 0.5);
    advance(0.4);
    EXPECT_EQ(nav->viewControllers().size(), 2u);

    nav->interactivePopGestureRecognizer()->enabled = true;
    auto veto = std::make_shared<VetoDelegate>();
    veto->allow = false;
    nav->interactivePopGestureRecognizer()->delegate = veto;
    drag({5, 400}, {300, 400}, 0.5);
    advance(0.4);
    // One question for the whole drag: after a refusal the moves that follow do not ask again.
    EXPECT_EQ(veto->asked, 1);
    EXPECT_EQ(nav->viewControllers().size(), 2u);
    EXPECT_EQ(take(), CallLog{});

    veto->allow = true;
    drag({5, 400}, {300, 400}, 0.5);
    advance(0.4);
    EXPECT_EQ(nav->viewControllers().size(), 1u);
}

TEST_F(NavigationTest, DelegateHearsWillShowAndDidShow) {
    // Writes into the same log as the controllers, so the delegate calls can be placed in order
    // among the appearance calls.
    struct Recorder : UINavigationControllerDelegate {
        CallLog* log;
        void navigationControllerWillShowViewController(UINavigationController&, const UIViewControllerPtr& c,
                                                        bool) override {
            // The cast is unchecked and relies on the controllers shown here being LogControllers.
            log->push_back("willShow:" + std::static_pointer_cast<LogController>(c)->name);
        }
        void navigationControllerDidShowViewController(UINavigationController&, const UIViewControllerPtr& c,
                                                       bool) override {
            log->push_back("didShow:" + std::static_pointer_cast<LogController>(c)->name);
        }
    };
    auto recorder = std::make_shared<Recorder>();
    // The pointer has no initial value, so it must be set before the recorder becomes the
    // delegate.
    recorder->log = &log;
    nav->delegate = recorder;
    nav->pushViewController(make("B"), true);
    advance(0.4);
    // The delegate calls enclose the transition: willShow precedes the first appearance call and
    // didShow follows the last.
    EXPECT_EQ(take(), (CallLog{"willShow:B", "A:willDisappear", "B:willAppear", "A:didDisappear",
                               "B:didAppear", "didShow:B"}));
}

TEST_F(NavigationTest, HidesBottomBarWhenPushedHidesTheTabBarWhileOnTop) {
    auto tabs = std::make_shared<UITabBarController>();
    auto other = make("O");
    tabs->setViewControllers({nav, other});
    // The tab bar controller takes the navigation controller's place as window root, and the calls
    // this causes are discarded below.
    window->setRootViewController(tabs);
    take();
    EXPECT_FALSE(tabs->tabBar()->isHidden());

    auto b = make("B");
    // The flag belongs to the pushed controller and is set before the push, so that it can take
    // effect with it.
    b->hidesBottomBarWhenPushed = true;
    nav->pushViewController(b, true);
    advance(0.4);
    EXPECT_TRUE(tabs->tabBar()->isHidden());
    auto c = make("C");
    // C does not set the flag itself. The bar stays hidden because B, which does, is still on the
    // stack beneath it.
    nav->pushViewController(c, false);
    EXPECT_TRUE(tabs->tabBar()->isHidden()) << "stays hidden above it";
    // Removes B and C in one go, after which no controller on the stack asks for the bar to be
    // hidden.
    nav->popToRootViewControllerAnimated(true);
    advance(0.4);
    EXPECT_FALSE(tabs->tabBar()->isHidden());
}

}  // namespace
