/*
 * Checks that view, layer, controller and renderer calls abort when made from a thread other than
 * the one the main run loop is bound to. Each entry of kTouches pairs a call with the name
 * expected in the abort message. The parameterised test makes the call on the bound thread first
 * and then repeats it on a worker inside a death test. The last test moves the binding to another
 * thread and back, showing that the check follows the run loop.
 */
#include <functional>
#include <string>
#include <thread>

#include "Foundation/RunLoop.hpp"
#include "Support/TestSupport.hpp"
#include "UIKit/CAGradientLayer.hpp"
#include "UIKit/ScreenRenderer.hpp"
#include "UIKit/UINavigationController.hpp"
#include "UIKit/UIWindow.hpp"

namespace {

// The tree a case touches, built on the test's thread, which the fixture binds to the main run loop.
struct Tree {
    std::shared_ptr<UIWindow> window = std::make_shared<UIWindow>(CGRectMake(0, 0, 375, 812));
    UIViewPtr view = std::make_shared<UIView>(CGRectMake(0, 0, 100, 100));
    CAGradientLayerPtr gradient = CAGradientLayer::layer();
    // Must stay declared before navigation: members are initialised in declaration order, and
    // navigation's initialiser reads root.
    UIViewControllerPtr root = std::make_shared<UIViewController>();
    UINavigationControllerPtr navigation = UINavigationController::initWithRootViewController(root);
    Tree() {
        // The controller is installed in a visible window, so the push and present cases act on a
        // live hierarchy.
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
    }
};

struct Touch {
    // Becomes the test's name suffix, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    std::function<void(Tree&)> touch;
    const char* reported;  // the entry point the failure names
};

class MainThreadCheckTest : public ManualClockTest, public ::testing::WithParamInterface<Touch> {
protected:
    void SetUp() override {
        ManualClockTest::SetUp();
#ifdef NDEBUG
        GTEST_SKIP() << "release builds compile the checks out";
#endif
        // In this style the death test runs in a freshly started copy of the test program, not in
        // a bare fork, which matters because the statement starts a thread. The copy repeats the
        // test from its beginning.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
    }
};

TEST_P(MainThreadCheckTest, TouchFromAWorkerAbortsNamingTheEntryPoint) {
    Tree tree;
    const Touch& c = GetParam();
    // Passing here also shows that the call itself is valid, so the thread is the only difference
    // in the death below.
    c.touch(tree);  // on the main thread: allowed
    // The abort happens in the child process, so this process and its tree carry on unchanged. The
    // expected text is a regular expression, with room between the entry point and the message.
    EXPECT_DEATH(std::thread([&] { c.touch(tree); }).join(),
                 std::string(c.reported) + ".*called off the main thread");
}

// The reported name belongs to the class whose check fires, which may be a base of the object
// used: presenting from the navigation controller reports UIViewController.
const Touch kTouches[] = {
    {"AddSubview", [](Tree& t) { t.window->addSubview(t.view); }, "UIView::addSubview"},
    {"RemoveFromSuperview", [](Tree& t) { t.view->removeFromSuperview(); }, "UIView::removeFromSuperview"},
    {"SetFrame", [](Tree& t) { t.view->setFrame(CGRectMake(1, 2, 3, 4)); }, "UIView::setFrame"},
    {"SetHidden", [](Tree& t) { t.view->setHidden(true); }, "UIView::setHidden"},
    {"SetNeedsLayout", [](Tree& t) { t.view->setNeedsLayout(); }, "UIView::setNeedsLayout"},
    {"LayoutIfNeeded", [](Tree& t) { t.window->layoutIfNeeded(); }, "UIView::layoutIfNeeded"},
    {"SetContents", [](Tree& t) { t.view->layer()->setContents(nullptr); }, "CALayer::setContents"},
    {"AddSublayer", [](Tree& t) { t.view->layer()->addSublayer(CALayer::layer()); }, "CALayer::addSublayer"},
    // A subclass's own setter reaches the display through the base class's change report.
    {"GradientColors",
     [](Tree& t) {
         t.gradient->setColors({UIColor::redColor(), UIColor::blueColor()});
     },
     "CALayer::changed"},
    {"LoadControllerView", [](Tree&) { std::make_shared<UIViewController>()->view(); },
     "UIViewController::view"},
    {"PushController",
     [](Tree& t) { t.navigation->pushViewController(std::make_shared<UIViewController>(), false); },
     "UINavigationController::pushViewController"},
    {"PresentController",
     [](Tree& t) { t.navigation->presentViewController(std::make_shared<UIViewController>(), false); },
     "UIViewController::presentViewController"},
    {"RendererFrame", [](Tree&) { ScreenRenderer(CGSizeMake(10, 10), 1).update(); },
     "ScreenRenderer::update"},
};

// Names each case after its entry instead of its index.
INSTANTIATE_TEST_SUITE_P(EntryPoints, MainThreadCheckTest, ::testing::ValuesIn(kTouches),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ManualClockTest, MainThreadIsTheOneTheRunLoopIsBoundTo) {
#ifdef NDEBUG
    GTEST_SKIP() << "release builds compile the checks out";
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto view = std::make_shared<UIView>();
    // A thread the loop is bound to may touch views; the thread it left may not.
    std::thread([&] {
        // The join below ends this thread before the view is used again, so the two threads never
        // touch it at the same time.
        RunLoop::main().bindToCurrentThread();
        view->setAlpha(0.5);
    }).join();
    EXPECT_EQ(view->alpha(), 0.5);
    // The loop is still bound to the finished worker, so the original thread now counts as off the
    // main one.
    EXPECT_DEATH(view->setAlpha(1), "UIView::setAlpha.*called off the main thread");
    // Takes the binding back; without it the next setAlpha would abort the test itself.
    RunLoop::main().bindToCurrentThread();
    view->setAlpha(1);
    EXPECT_EQ(view->alpha(), 1);
}

}  // namespace
