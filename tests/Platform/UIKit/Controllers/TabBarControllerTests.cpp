/*
 * Runs a tab bar controller with logging child controllers in the fixture's window and checks
 * selection, taps and item drawing. The children and the delegate write to one CallLog, so one
 * expected list fixes the order of appearance and delegate calls together. take() hands over what
 * was logged since the last take(), so a test calls it first to drop the entries of the set-up.
 */
#include "Support/ControllerTestSupport.hpp"
#include "Graphics/UIFont.hpp"
#include "UIKit/UINavigationController.hpp"
#include "UIKit/UITabBarController.hpp"

namespace {

// Logs each call by the controller's title. refuse is the index of the tab to turn down, and log
// must be set before a tap arrives.
struct Veto : UITabBarControllerDelegate {
    long refuse = -1;
    CallLog* log = nullptr;
    bool tabBarControllerShouldSelectViewController(UITabBarController& tabs,
                                                    const UIViewControllerPtr& c) override {
        log->push_back("should:" + c->title());
        const auto& list = tabs.viewControllers();
        // The sign is tested first, so -1 never becomes an index. With refuse = 0 the answer is
        // false for the controller at index 0 and true for the others.
        return refuse < 0 || list[std::size_t(refuse)] != c;
    }
    void tabBarControllerDidSelectViewController(UITabBarController&, const UIViewControllerPtr& c) override {
        log->push_back("did:" + c->title());
    }
};

class TabBarTest : public ControllerTest {
protected:
    void SetUp() override {
        ControllerTest::SetUp();
        // Names and titles differ on purpose of the log: appearance calls show "A", delegate calls
        // show the title.
        first = make("A");
        first->setTitle("首页");
        second = make("B");
        second->setTitle("静图");
        tabs = std::make_shared<UITabBarController>();
        tabs->setViewControllers({first, second});
        window->setRootViewController(tabs);
    }
    void TearDown() override {
        window->setRootViewController(nullptr);
        ControllerTest::TearDown();
    }
    void tapItem(long index) {
        layout();
        UIView* button = tabs->tabBar()->buttonForItem(tabs->tabBar()->items()[std::size_t(index)]);
        // A point in the upper part of the button, halfway across. Converting to a null view gives
        // window coordinates, which the tap needs.
        const CGPoint p =
            button->convertPointToView(CGPointMake(button->bounds().size.width / 2, 20), nullptr);
        tapAt(p);
    }
    std::shared_ptr<LogController> first, second;
    UITabBarControllerPtr tabs;
};

TEST_F(TabBarTest, TheSelectedTabAppearsAndTheBarSitsAtTheBottom) {
    EXPECT_EQ(take(), (CallLog{"A:willAppear", "A:didAppear"}));
    EXPECT_FALSE(second->isViewLoaded()) << "an unselected tab loads on first selection";
    EXPECT_EQ(tabs->tabBar()->frame(), CGRectMake(0, 812 - 49 - 34, 375, 49 + 34));
    EXPECT_EQ(first->view()->frame(), window->bounds()) << "a translucent bar lies over the content";
    EXPECT_EQ(first->tabBarController(), tabs);
    EXPECT_EQ(tabs->tabBar()->items()[1]->title(), "静图") << "the title names the item";
}

TEST_F(TabBarTest, TappingAnItemSwitchesWithTheCallsAndAsksTheDelegate) {
    auto veto = std::make_shared<Veto>();
    veto->log = &log;
    tabs->delegate = veto;
    take();
    tapItem(1);
    EXPECT_EQ(tabs->selectedIndex(), 1);
    // The question comes before anything moves, and "did" only after both controllers have
    // finished their appearance calls.
    EXPECT_EQ(take(), (CallLog{"should:静图", "A:willDisappear", "B:willAppear", "A:didDisappear",
                               "B:didAppear", "did:静图"}));
    EXPECT_EQ(first->view()->superviewPtr(), nullptr);

    veto->refuse = 0;
    tapItem(0);
    EXPECT_EQ(tabs->selectedIndex(), 1);
    EXPECT_EQ(take(), CallLog{"should:首页"});
    EXPECT_EQ(tabs->tabBar()->selectedItem(), second->tabBarItem());

    // Code selects without asking.
    tabs->setSelectedIndex(0);
    // refuse is still 0 here, yet the switch to index 0 goes through and the delegate logs
    // nothing.
    EXPECT_EQ(take(), (CallLog{"B:willDisappear", "A:willAppear", "B:didDisappear", "A:didAppear"}));
}

TEST_F(TabBarTest, ItemsDrawTheirStateAttributesAndImages) {
    auto item = second->tabBarItem();
    item->setTag(111);
    NSAttributes normal;
    normal.font = UIFont::boldSystemFontOfSize(13);
    normal.foregroundColor = UIColor::colorWithRed(194 / 255.0, 194 / 255.0, 194 / 255.0, 1);
    NSAttributes selected;
    selected.foregroundColor = UIColor::colorWithRed(52 / 255.0, 52 / 255.0, 52 / 255.0, 1);
    item->setTitleTextAttributes(normal, UIControlStateNormal);
    item->setTitleTextAttributes(selected, UIControlStateSelected);
    // selected sets only a colour, so the font has to come from the normal state.
    const NSAttributes merged = item->titleTextAttributesForState(UIControlStateSelected);
    EXPECT_EQ(merged.font, normal.font) << "the selected state keeps the normal font";
    EXPECT_TRUE(merged.foregroundColor->isEqual(*selected.foregroundColor));

    auto findLabel = [&](const std::string& text) -> UILabel* {
        UIView* button = tabs->tabBar()->buttonForItem(item);
        for (auto& sub : button->subviews())
            if (auto* label = dynamic_cast<UILabel*>(sub.get()); label && label->text() == text) return label;
        return nullptr;
    };
    UILabel* label = findLabel("静图");
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->textColor()->isEqual(*normal.foregroundColor));
    tabs->setSelectedIndex(1);
    // Looked up afresh, so the check does not depend on the bar keeping the same label object.
    label = findLabel("静图");
    EXPECT_TRUE(label->textColor()->isEqual(*selected.foregroundColor));
    EXPECT_EQ(label->font(), normal.font);

    tabs->tabBar()->setBarTintColor(UIColor::whiteColor());
    EXPECT_TRUE(tabs->tabBar()->backgroundColor()->isEqual(*UIColor::whiteColor()));
    tabs->tabBar()->setHidden(true);
    EXPECT_TRUE(tabs->tabBar()->isHidden());
}

TEST_F(TabBarTest, TappingTheCurrentTabTakesItsNavigationBackToTheRoot) {
    auto nav = UINavigationController::initWithRootViewController(make("N"));
    nav->setTitle("制作");
    tabs->setViewControllers({first, second, nav});
    tabs->setSelectedIndex(2);
    nav->pushViewController(make("P"), false);
    // Index 2 is already selected, so the tap pops P instead of switching tabs; the time that
    // follows lets the pop finish.
    tapItem(2);
    advance(0.4);
    EXPECT_EQ(nav->viewControllers().size(), 1u);
}

}  // namespace
