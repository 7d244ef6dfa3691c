/*
 * Checks geometry, hit testing, ordering and window callbacks on small view trees built inside
 * each test. Centre, bounds and transform decide where a view's content lies, and the frame and
 * all point conversion have to agree with them. Reordering subviews must reorder their layers too.
 * Moves into and out of a window are watched through a subclass that logs its callbacks.
 */
#include <string>
#include <vector>

#include "Support/TestSupport.hpp"
#include "UIKit/UIWindow.hpp"

namespace {

TEST(UIViewTest, FrameBoundsCenterAndTransformStayConsistent) {
    auto v = std::make_shared<UIView>(CGRectMake(10, 20, 100, 50));
    // The centre is the origin plus half the size: 10 + 50 = 60 and 20 + 25 = 45.
    EXPECT_EQ(v->center(), CGPointMake(60, 45));
    EXPECT_EQ(v->bounds(), CGRectMake(0, 0, 100, 50));
    v->setTransform(CGAffineTransformMakeScale(2, 2));
    // Doubling gives 200 by 100 around the fixed centre (60, 45), so the origin is 60 - 100 = -40
    // and 45 - 50 = -5.
    EXPECT_EQ(v->frame(), CGRectMake(-40, -5, 200, 100)) << "the frame is the scaled box about the centre";
    EXPECT_EQ(v->bounds().size, CGSizeMake(100, 50)) << "bounds are not scaled";
    v->setTransform(CGAffineTransformIdentity);
    v->setCenter(CGPointMake(0, 0));
    // Moving the centre keeps the size and shifts the origin to half the size before it.
    EXPECT_EQ(v->frame(), CGRectMake(-50, -25, 100, 50));
}

TEST(UIViewTest, ConversionFollowsOffsetsBoundsOriginsAndTransforms) {
    auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 375, 812));
    auto outer = std::make_shared<UIView>(CGRectMake(10, 100, 200, 200));
    auto inner = std::make_shared<UIView>(CGRectMake(20, 30, 50, 50));
    window->addSubview(outer);
    outer->addSubview(inner);
    // A null view stands for the window. The offsets add up: 10 + 20 = 30 and 100 + 30 = 130.
    EXPECT_EQ(inner->convertPointToView({0, 0}, nullptr), CGPointMake(30, 130));
    EXPECT_EQ(inner->convertRectToView({{0, 0}, {50, 50}}, window.get()), CGRectMake(30, 130, 50, 50));
    // Scrolling moves the bounds origin: content moves up.
    outer->setBounds(CGRectMake(0, 40, 200, 200));
    // The bounds origin is subtracted: 130 - 40 = 90.
    EXPECT_EQ(inner->convertPointToView({0, 0}, nullptr), CGPointMake(30, 90));
    EXPECT_EQ(window->convertPointToView({30, 90}, inner.get()), CGPointMake(0, 0));
    // A rotation by half a turn about the centre of outer.
    outer->setBounds(CGRectMake(0, 0, 200, 200));
    outer->setTransform(CGAffineTransformMakeRotation(M_PI));
    // Outer's centre is (110, 200). Half a turn takes (30, 130) to (220 - 30, 400 - 130) = (190,
    // 270). M_PI is rounded, so the results are compared with a tolerance.
    const CGPoint p = inner->convertPointToView({0, 0}, nullptr);
    EXPECT_NEAR(p.x, 210 - 20, 1e-9);
    EXPECT_NEAR(p.y, 300 - 30, 1e-9);
}

TEST(UIViewTest, HitTestingFindsTheFrontMostInteractiveView) {
    auto root = std::make_shared<UIView>(CGRectMake(0, 0, 300, 300));
    auto back = std::make_shared<UIView>(CGRectMake(0, 0, 200, 200));
    auto front = std::make_shared<UIView>(CGRectMake(100, 100, 200, 200));
    root->addSubview(back);
    root->addSubview(front);
    // The second point lies in both children, and the one added last wins. The third is in neither
    // child, so the root itself answers; the fourth is outside the root.
    struct Case {
        CGPoint point;
        UIView* expected;
    } cases[] = {
        {{50, 50}, back.get()}, {{150, 150}, front.get()}, {{250, 50}, root.get()}, {{350, 50}, nullptr}};
    for (auto& c : cases)
        EXPECT_EQ(root->hitTest(c.point, nullptr), c.expected) << c.point.x << "," << c.point.y;
    // Three ways to take a view out of hit testing, each undone before the next so that only one
    // is at work. The touch falls through to the view behind.
    front->setUserInteractionEnabled(false);
    EXPECT_EQ(root->hitTest({150, 150}, nullptr), back.get());
    front->setUserInteractionEnabled(true);
    front->setAlpha(0);
    EXPECT_EQ(root->hitTest({150, 150}, nullptr), back.get());
    front->setAlpha(1);
    front->setHidden(true);
    EXPECT_EQ(root->hitTest({150, 150}, nullptr), back.get());
}

TEST(UIViewTest, HierarchyOrderMovesAndLayersFollowTheViews) {
    auto root = std::make_shared<UIView>();
    std::vector<std::shared_ptr<UIView>> v;
    for (int i = 0; i < 3; ++i) {
        v.push_back(std::make_shared<UIView>());
        v.back()->tag = i + 1;
        root->addSubview(v.back());
    }
    auto extra = CALayer::layer();
    root->layer()->insertSublayerAtIndex(extra, 0);  // a plain layer stays behind the views
    root->bringSubviewToFront(v[0]);
    // Bringing the first view to the front has made the order 2, 3, 1. View 2 is already right
    // below 3, so moving it there must change nothing.
    root->insertSubviewBelow(v[1], v[2]);
    auto order = [&] {
        std::string s;
        for (auto& sub : root->subviews()) s += std::to_string(sub->tag);
        return s;
    };
    EXPECT_EQ(order(), "231");
    root->sendSubviewToBack(v[2]);
    EXPECT_EQ(order(), "321");
    // Three views and the plain layer. Sending a view to the back puts it behind the other views
    // but still above that layer, at index 1.
    ASSERT_EQ(root->layer()->sublayers().size(), 4u);
    EXPECT_EQ(root->layer()->sublayers()[0], extra);
    EXPECT_EQ(root->layer()->sublayers()[1], v[2]->layer());
    EXPECT_EQ(root->layer()->sublayers()[3], v[0]->layer());
    EXPECT_EQ(root->viewWithTag(2), v[1]);
    root->addSubview(root);  // a view never becomes its own descendant
    // This would make a loop, since v[1] is already inside root; the call must be ignored and root
    // stay without a superview.
    v[1]->addSubview(root);
    EXPECT_EQ(root->superviewPtr(), nullptr);
    v[1]->removeFromSuperview();
    EXPECT_EQ(order(), "31");
    EXPECT_EQ(v[1]->superview(), nullptr);
}

struct HookView : UIView {
    // Not owned: the log must outlive the view, so the test declares it first.
    std::vector<std::string>* log;
    explicit HookView(std::vector<std::string>* l) : log(l) {}
    // A null window means that the view is leaving.
    void willMoveToWindow(UIWindow* w) override {
        log->push_back(w ? "willMoveToWindow" : "willLeaveWindow");
    }
    // Reads window(), which has to hold the new state by the time this is called.
    void didMoveToWindow() override { log->push_back(window() ? "didMoveToWindow" : "didLeaveWindow"); }
    void layoutSubviews() override { log->push_back("layout"); }
};

TEST(UIViewTest, WindowHooksAndLayoutRunWhenTheTreeChanges) {
    std::vector<std::string> log;
    auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 100, 100));
    auto container = std::make_shared<UIView>();
    auto view = std::make_shared<HookView>(&log);
    // The container is in no window yet, so joining it calls no hook.
    container->addSubview(view);
    EXPECT_TRUE(log.empty());
    // Only the container is added, but the hooks must reach the view nested inside it.
    window->addSubview(container);
    EXPECT_EQ(log, (std::vector<std::string>{"willMoveToWindow", "didMoveToWindow"}));
    window->layoutIfNeeded();
    EXPECT_EQ(log.back(), "layout");
    log.clear();
    window->layoutIfNeeded();
    EXPECT_TRUE(log.empty()) << "nothing to lay out";
    // The view had no size before, and the change of size makes it need layout once more.
    view->setFrame(CGRectMake(0, 0, 10, 10));
    window->layoutIfNeeded();
    EXPECT_EQ(log, (std::vector<std::string>{"layout"}));
    log.clear();
    container->removeFromSuperview();
    EXPECT_EQ(log, (std::vector<std::string>{"willLeaveWindow", "didLeaveWindow"}));
}

}  // namespace
