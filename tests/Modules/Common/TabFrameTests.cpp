// The tab frame (order from the configuration, items, bar), the navigation base (tab bar hidden above
// the root, swipe back only above it) and the launch screen's choice of image.

#include <gtest/gtest.h>

#include "Common/QVLaunchViewController.hpp"
#include "MineShare/MyViewController.hpp"
#include "Common/UIBaseNavigationController.hpp"
#include "Common/UIBaseTabBarViewController.hpp"
#include "Creation/FourTabBarViewController.hpp"
#include "Foundation/NSBundle.hpp"
#include "Graphics/UIFont.hpp"
#include "Home/FirstTabBarViewController.hpp"
#include "Home/SecondTabBarViewController.hpp"
#include "Support/ShellTestSupport.hpp"
#include "UIKit/UIImageView.hpp"
#include "UIKit/UITabBarItem.hpp"

namespace {

using json = nlohmann::json;

// A tab whose controller is not a UIBaseNavigationController, or whose stack is empty, gives false
// rather than a null dereference, so the caller's expectation fails cleanly. The cast also accepts
// classes derived from T.
template <class T>
bool rootIs(const UIViewControllerPtr& navigation) {
    auto nav = std::dynamic_pointer_cast<UIBaseNavigationController>(navigation);
    return nav && !nav->viewControllers().empty() &&
           std::dynamic_pointer_cast<T>(nav->viewControllers().front()) != nullptr;
}

// Components run from 0 to 1, so they are scaled by 255 to compare with whole numbers; the
// tolerance absorbs rounding, since 194 / 255 has no exact binary form. ASSERT_NE returns from
// this helper only, so the calling test carries on after a null colour.
void expectColor(const UIColorPtr& color, double r, double g, double b) {
    ASSERT_NE(color, nullptr);
    EXPECT_NEAR(color->red() * 255, r, 0.01);
    EXPECT_NEAR(color->green() * 255, g, 0.01);
    EXPECT_NEAR(color->blue() * 255, b, 0.01);
}

class TabFrameTest : public ShellTest {};

TEST_F(TabFrameTest, TheConfigurationOrdersTheFirstTwoTabsAndNothingElse) {
    // Both settings run through the same checks. With true, the first tab is rooted in
    // FirstTabBarViewController and the second in SecondTabBarViewController; with false the two
    // swap, while tabs three and four stay put.
    for (bool staticFirst : {false, true}) {
        PublicUserInfo::getInfo().isfirsttabbarpear = staticFirst;
        auto tabs = UIBaseTabBarViewController::createTabBarFrame();
        // A configuration arriving later does not reorder the frame.
        PublicUserInfo::getInfo().isfirsttabbarpear = !staticFirst;

        const auto& controllers = tabs->viewControllers();
        // An assertion rather than an expectation, because the lines below index positions 0 to 3.
        ASSERT_EQ(controllers.size(), 4u);
        EXPECT_EQ(rootIs<FirstTabBarViewController>(controllers[0]), staticFirst);
        EXPECT_EQ(rootIs<SecondTabBarViewController>(controllers[0]), !staticFirst);
        EXPECT_EQ(rootIs<SecondTabBarViewController>(controllers[1]), staticFirst);
        EXPECT_EQ(rootIs<FirstTabBarViewController>(controllers[1]), !staticFirst);
        EXPECT_TRUE(rootIs<FourTabBarViewController>(controllers[2]));
        EXPECT_TRUE(rootIs<MyViewController>(controllers[3]));

        // Titles, images and tags belong to positions, not to the controllers behind them: tab 0
        // is 首页 with tag 110 in both orders. That is why one table serves both passes of the outer
        // loop.
        const struct {
            const char* title;
            const char* image;
            long tag;
        } expected[] = {{"首页", "tabbar_first", 110},
                        {"静图", "tabbar_second", 111},
                        {"制作", "tabbar_third", 112},
                        {"我的", "tabbar_four", 113}};
        for (std::size_t i = 0; i < 4; ++i) {
            const auto& item = controllers[i]->tabBarItem();
            EXPECT_EQ(item->title(), expected[i].title);
            EXPECT_EQ(item->tag(), expected[i].tag);
            ASSERT_NE(item->image(), nullptr);
            // AlwaysOriginal keeps the artwork's own colours; otherwise UIKit would draw the tab
            // images as tinted templates.
            EXPECT_EQ(item->image()->renderingMode(), UIImageRenderingMode::AlwaysOriginal);
            EXPECT_EQ(item->selectedImage()->renderingMode(), UIImageRenderingMode::AlwaysOriginal);
            // The unselected image is the one with the "_dis" suffix, for example
            // "tabbar_first_dis". Only sizes are compared here, so the next check is what proves
            // that the selected state uses a different bitmap.
            EXPECT_EQ(item->image()->size(),
                      UIImage::imageNamed(std::string(expected[i].image) + "_dis")->size());
            EXPECT_NE(item->selectedImage()->CGImage(), item->image()->CGImage());

            const auto normal = item->titleTextAttributesForState(UIControlStateNormal);
            expectColor(normal.foregroundColor, 194, 194, 194);
            ASSERT_NE(normal.font, nullptr);
            EXPECT_EQ(normal.font->pointSize(), 13);
            const auto selected = item->titleTextAttributesForState(UIControlStateSelected);
            expectColor(selected.foregroundColor, 52, 52, 52);
            EXPECT_EQ(selected.font->pointSize(), 13);
        }
        expectColor(tabs->tabBar()->barTintColor(), 255, 255, 255);
        EXPECT_EQ(tabs->homepageTabBarView, nullptr);
    }
}

TEST_F(TabFrameTest, APushedScreenHidesTheTabBarAndOnlyItCanBeSwipedBack) {
    auto tabs = UIBaseTabBarViewController::createTabBarFrame();
    show(tabs);
    auto navigation = std::static_pointer_cast<UIBaseNavigationController>(tabs->viewControllers()[0]);
    // The same recognizer is questioned at the root, above it and at the root again, so the answer
    // has to follow the depth of the stack at the time of the call.
    auto& pop = *navigation->interactivePopGestureRecognizer();
    EXPECT_FALSE(tabs->tabBar()->isHidden());
    EXPECT_FALSE(navigation->gestureRecognizerShouldBegin(pop));

    auto pushed = std::make_shared<UIViewController>();
    navigation->pushViewController(pushed, false);
    // Advancing by zero lets pending work run without moving the clock, so the bar's state is read
    // after the push has taken effect.
    advance(0);
    // The test never sets this flag on the plain controller, so it must come from
    // pushViewController. The root has to keep it false, or the tab bar would be hidden on the
    // first screen too.
    EXPECT_TRUE(pushed->hidesBottomBarWhenPushed);
    EXPECT_FALSE(navigation->viewControllers().front()->hidesBottomBarWhenPushed);
    EXPECT_TRUE(tabs->tabBar()->isHidden());
    EXPECT_TRUE(navigation->gestureRecognizerShouldBegin(pop));

    navigation->popViewControllerAnimated(false);
    advance(0);
    EXPECT_FALSE(tabs->tabBar()->isHidden());
    EXPECT_FALSE(navigation->gestureRecognizerShouldBegin(pop));
}

TEST_F(TabFrameTest, TheSwipeBackPopsAPushedScreenAndNothingAtTheRoot) {
    auto tabs = UIBaseTabBarViewController::createTabBarFrame();
    show(tabs);
    // The static cast relies on every tab being a UIBaseNavigationController, which the ordering
    // test establishes through rootIs.
    auto navigation = std::static_pointer_cast<UIBaseNavigationController>(tabs->viewControllers()[0]);
    // One finger drag starting 2 points from the left edge: 20 moves of 15 points, one per 1/60 s,
    // end at x = 2 + 300 = 302. The final second leaves time for the pop transition to finish
    // before anything is checked.
    const auto swipe = [&] {
        window->handleTouch(UITouchPhase::Began, {2, 400}, now());
        for (int i = 1; i <= 20; ++i) {
            advance(1.0 / 60);
            window->handleTouch(UITouchPhase::Moved, {2.0 + i * 15, 400}, now());
        }
        window->handleTouch(UITouchPhase::Ended, {302, 400}, now());
        advance(1);
    };
    swipe();
    // At the root the whole gesture must leave the single controller in place. After the push
    // below, the identical gesture takes the stack from two back to one.
    EXPECT_EQ(navigation->viewControllers().size(), 1u);

    navigation->pushViewController(std::make_shared<UIViewController>(), false);
    advance(0);
    swipe();
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
    EXPECT_FALSE(tabs->tabBar()->isHidden());
}

// The cases below rewrite the launch image list in the shared main bundle, so the fixture keeps a
// copy and puts it back before the base class tears down. That also covers a test that stopped at
// an assertion or erased the key.
class LaunchScreenTest : public ShellTest {
protected:
    void TearDown() override {
        NSBundle::mainBundle().infoDictionary()["UILaunchImages"] = saved;
        ShellTest::TearDown();
    }
    // Builds one list entry in the property list form, where the size is a string such as "{375,
    // 812}" rather than a pair of numbers. Orientation defaults to portrait, so only the landscape
    // case names it.
    static json entry(const std::string& name, const std::string& size,
                      const std::string& orientation = "Portrait") {
        return {{"UILaunchImageName", name},
                {"UILaunchImageSize", size},
                {"UILaunchImageOrientation", orientation}};
    }
    // Read while the fixture is being constructed, before the test body can change the list.
    json saved = NSBundle::mainBundle().infoDictionary()["UILaunchImages"];
};

TEST_F(LaunchScreenTest, TheBundledListHasAnImageForEveryDevice) {
    for (const auto& profile : UIScreen::profiles()) {
        // The profile has to be in place before the controller loads its view, because the image
        // is chosen by the view's size.
        useProfile(profile.name);
        auto launch = std::make_shared<QVLaunchViewController>();
        launch->loadViewIfNeeded();
        const auto name = launch->createUIInLaunchVC();
        // The name is optional, and an empty result must stop the test here since it is
        // dereferenced on the next lines.
        ASSERT_TRUE(name) << profile.name;
        auto image = UIImage::imageNamed(*name);
        ASSERT_NE(image, nullptr) << *name;
        EXPECT_EQ(image->size(), profile.size) << *name;
        // viewDidLoad added one, the explicit call another, each filling the view.
        ASSERT_EQ(launch->view()->subviews().size(), 2u);
        auto* shown = dynamic_cast<UIImageView*>(launch->view()->subviews()[0].get());
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->frame(), launch->view()->frame());
        EXPECT_EQ(shown->contentMode(), UIViewContentMode::ScaleAspectFill);
    }
}

TEST_F(LaunchScreenTest, ThePortraitEntryOfTheViewsSizeWinsTheLastOneWhenSeveral) {
    // The sizes are matched against a 375 by 812 view. In the first case A fits, then B fits as
    // well and replaces it, so B is the answer; in the second B has the right size but the wrong
    // orientation, so A stays. The malformed list holds a bare string and an entry whose name is a
    // number: both must be passed over without an exception.
    const struct {
        const char* name;
        json list;
        std::optional<std::string> chosen;
    } cases[] = {
        {"two matches", json::array({entry("A", "{375, 812}"), entry("B", "{375, 812}")}), "B"},
        {"landscape skipped", json::array({entry("A", "{375, 812}"), entry("B", "{375, 812}", "Landscape")}),
         "A"},
        {"no size fits", json::array({entry("A", "{414, 896}")}), std::nullopt},
        {"empty list", json::array(), std::nullopt},
        {"malformed entries", json::array({json("text"), json{{"UILaunchImageName", 3}}}), std::nullopt},
        {"missing list", json(nullptr), std::nullopt},
    };
    for (const auto& c : cases) {
        auto& info = NSBundle::mainBundle().infoDictionary();
        // A null list in the table stands for an absent key, so the key is erased instead of being
        // stored with a null value.
        if (c.list.is_null())
            info.erase("UILaunchImages");
        else
            info["UILaunchImages"] = c.list;
        // Each case needs a new controller made after the list is set, because loading the view
        // already reads the list once.
        auto launch = std::make_shared<QVLaunchViewController>();
        launch->loadViewIfNeeded();
        EXPECT_EQ(launch->createUIInLaunchVC(), c.chosen) << c.name;
        // With a match, loading and the explicit call add an image view each, giving two. Without
        // one neither adds anything, so the view stays empty.
        EXPECT_EQ(launch->view()->subviews().size(), c.chosen ? 2u : 0u) << c.name;
    }
}

}  // namespace
