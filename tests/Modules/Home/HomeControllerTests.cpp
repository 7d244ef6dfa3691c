// The home tab's controller in its navigation and tab frame against the canned backend: where every
// control of the page leads and what it logs, the go-top button, the live detail's hand-over and zoom
// back, the network-lost placeholder's refresh, and the once-per-launch store-version check.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "Categories/CouplesGroupViewController.hpp"
#include "Categories/FineAvatarViewController.hpp"
#include "Categories/LiveGroupViewController.hpp"
#include "Categories/PaperGroupViewController.hpp"
#include "Categories/PaperSortViewController.hpp"
#include "Categories/SortSuperView.hpp"
#include "Common/NullCustomizeView.hpp"
#include "Common/UIBaseNavigationController.hpp"
#include "Detail/PhotoDetailViewController.hpp"
#include "Detail/StaticPaperDetailViewController.hpp"
#include "Foundation/DispatchQueue.hpp"
#include "Graphics/UIImage.hpp"
#include "Home/SecondTabBarViewController.hpp"
#include "Personalisation/DeskWidgetViewController.hpp"
#include "Personalisation/FontViewController.hpp"
#include "Personalisation/ThemePaperViewController.hpp"
#include "Search/SearchViewController.hpp"
#include "Support/HomeViewTestSupport.hpp"
#include "UIKit/UITabBar.hpp"
#include "UIKit/UITabBarController.hpp"

namespace {

using Events = std::vector<std::pair<std::string, std::string>>;

// Follows the home controller inside its navigation and tab controllers. A test builds that frame
// with buildTab(), or with buildTabAndLoad() when it needs the feed, then taps a control or calls
// one of the page's blocks. It looks for the result on the navigation stack when a screen is
// pushed, or as the tab controller's presented controller when a detail is shown. The members
// home, navigation, tabs and view refer to the frame built last. Recorded events pile up, so tests
// clear them just before the action whose events they compare; loggedEvents() gives them in order,
// without records that have no event id.
Events loggedEvents() {
    Events out;
    for (const auto& record : UmengAnalytics::recordedEvents())
        if (!record.eventId.empty()) out.emplace_back(record.eventId, record.label);
    return out;
}

class HomeControllerTest : public HomeViewTest {
protected:
    void TearDown() override {
        home.reset();
        navigation.reset();
        tabs.reset();
        HomeViewTest::TearDown();
    }

    // The home controller as the tab frame holds it: root of a navigation controller under a tab bar.
    void buildTab() {
        home = std::make_shared<SecondTabBarViewController>();
        // The nesting matters to the checks: pushes are looked up on this navigation controller,
        // presented details and the tab bar on the tab controller around it.
        navigation = UIBaseNavigationController::initWithRootViewController(home);
        tabs = std::make_shared<UITabBarController>();
        tabs->setViewControllers({navigation});
        controller = tabs;
        show(tabs);
        // Taken after show(tabs), when the controller is on screen; the tests reach the page
        // through this member, so it has to follow each new build.
        view = home->secondTabBarV;
    }
    void buildTabAndLoad() {
        buildTab();
        // Loaded means three separate answers have arrived: a hot feed page of 24 items, some live
        // row items and as many banners as the backend serves. Waiting for just one would let a
        // test tap controls whose data is still on its way.
        waitUntil([&] {
            return view->liveHotDataMuArr.size() == 24 && !view->liveDataMuArr.empty() &&
                   view->carouselDataMuArr.size() == std::size_t(bannerCount);
        });
        // Lets work that is already queued run without moving the clock on.
        advance(0);
    }

    // ASSERT_TRUE needs a void function and leaves only this helper. On a null button the failure
    // is recorded, nothing is tapped and the calling test goes on.
    static void tap(const UIButtonPtr& button) {
        ASSERT_TRUE(button);
        button->sendActionsForControlEvents(UIControlEventTouchUpInside);
    }
    // Serves pops as well as pushes: the stack is read after a second has passed, so a transition
    // still under way cannot be mistaken for the result.
    UIViewControllerPtr top() {
        advance(1);  // the push's animation
        return navigation->topViewController();
    }
    // The events are cleared last, because the home page logs its appearance events when the pop
    // brings it back; cleared earlier, they would be counted for the next route.
    void backToRoot() {
        navigation->popToRootViewControllerAnimated(false);
        advance(1);
        UmengAnalytics::clearRecordedEvents();
    }
    // The title a screen shows: its title bar's, or the list header's for the category screens.
    template <class T>
    static std::string titleOf(const std::shared_ptr<T>& screen) {
        if (!screen) return "<none>";
        if constexpr (requires { screen->navView->navSuperNavLab; }) {
            return screen->navView ? screen->navView->navSuperNavLab->text() : "<none>";
        } else {
            auto header = findSortHeader(screen->view());
            return header ? header->navLab->text() : "<none>";
        }
    }
    // Depth first, returning the first header found. A SortSuperView without its navLab does not
    // count, but its subviews are still searched, so callers may read navLab->text() unchecked.
    static SortSuperViewPtr findSortHeader(const UIViewPtr& view) {
        if (!view) return nullptr;
        if (auto header = std::dynamic_pointer_cast<SortSuperView>(view); header && header->navLab)
            return header;
        for (const auto& subview : view->subviews())
            if (auto header = findSortHeader(subview)) return header;
        return nullptr;
    }

    // The frame the controller hands the detail for a feed cell: its origin in the controller's view.
    CGRect frameInHome(const UICollectionViewCellPtr& cell) {
        // Only the origin is converted; the size is taken from the cell's frame. Tests use it for
        // the tapped frame and the return frame alike, so both are in the coordinates of the home
        // view.
        return CGRect{cell->convertPointToView(CGPointZero, home->view().get()), cell->frame().size};
    }

    std::shared_ptr<SecondTabBarViewController> home;
    UIBaseNavigationControllerPtr navigation;
    std::shared_ptr<UITabBarController> tabs;
};

TEST_F(HomeControllerTest, EveryControlPushesItsScreenWithItsSettingsAndEvents) {
    buildTabAndLoad();
    UmengAnalytics::clearRecordedEvents();

    // One row per control: how to tap it, how to check and name the screen that opens, and the
    // exact list of events in order. A wrong screen type turns into the title "<wrong>", so type
    // and title are compared in one check.
    struct Route {
        const char* name;
        std::function<void()> tapIt;
        std::function<std::string(const UIViewControllerPtr&)> titleIfExpected;  // "<wrong>" otherwise
        std::string title;
        Events events;
    };
    // Takes a pointer to member, so the button is looked up in the page when the route runs and
    // not when the table is built.
    auto button = [&](UIButtonPtr SecondTabBarView::*member) {
        return [this, member] { tap((*view).*member); };
    };
    // The type_identity argument carries the screen type to the lambda, since a lambda's template
    // parameter is awkward to name at the call. The result serves routes that need no more than
    // the class and the title.
    auto plain = []<class T>(std::type_identity<T>) {
        return [](const UIViewControllerPtr& c) {
            auto screen = std::dynamic_pointer_cast<T>(c);
            return screen ? titleOf(screen) : std::string("<wrong>");
        };
    };
    const Route routes[] = {
        {"search",
         button(&SecondTabBarView::searchBarBtn),
         [](const UIViewControllerPtr& c) {
             // The search page has no title bar: its hot-word heading stands for it.
             auto screen = std::dynamic_pointer_cast<SearchViewController>(c);
             return screen && screen->searchCView && screen->searchCView->hotSearchLab
                        ? screen->searchCView->hotSearchLab->text()
                        : std::string("<wrong>");
         },
         "热门搜索",
         {{"SearchPageShowEvent", "搜索页面展示次数"}}},  // the page's own, as it opens
        {"categories",
         button(&SecondTabBarView::paperSortBtn),
         [](const UIViewControllerPtr& c) {
             // The browser opens on its first kind.
             auto screen = std::dynamic_pointer_cast<PaperSortViewController>(c);
             // at() throws for an index outside the kinds, so a bad btnIndex ends the test instead
             // of reading past the list.
             return screen && screen->paperSortV ? screen->paperSortV->titleMuArr.at(std::size_t(
                                                       screen->paperSortV->btnIndex))->sortName
                                                 : std::string("<wrong>");
         },
         "壁纸",
         {{"HomepageFunctionEvent", "壁纸分类点击次数"}, {"UmengSortEvent", "点击壁纸次数"}}},
        {"themes",
         button(&SecondTabBarView::themePaperBtn),
         [](const UIViewControllerPtr& c) {
             auto screen = std::dynamic_pointer_cast<ThemePaperViewController>(c);
             // The title bar belongs to the page view here, so titleOf gets themePaperV and not
             // the controller.
             return screen ? titleOf(screen->themePaperV) : std::string("<wrong>");
         },
         "主题桌面",
         {{"UmengTapHomeFreeBtnEvent", "点击主题套图入口次数"},
          {"UmengThemeGroupEvent", "点击主题套图功能入口次数"}}},
        {"widgets",
         button(&SecondTabBarView::widgetBtn),
         [](const UIViewControllerPtr& c) {
             auto screen = std::dynamic_pointer_cast<DeskWidgetViewController>(c);
             return screen && screen->deskWidgetV ? screen->deskWidgetV->navLab->text() : "<wrong>";
         },
         "桌面组件",
         {{"HomepageFunctionEvent", "小组件点击次数"}}},
        {"fonts",
         button(&SecondTabBarView::fontBtn),
         [](const UIViewControllerPtr& c) {
             auto screen = std::dynamic_pointer_cast<FontViewController>(c);
             return screen && screen->fontV ? screen->fontV->navLab->text() : "<wrong>";
         },
         "字体",
         {{"UmengFontEvent", "点击字体功能入口次数"}}},
        {"couples",
         button(&SecondTabBarView::couplesGroupBtn),
         [](const UIViewControllerPtr& c) {
             auto screen = std::dynamic_pointer_cast<CouplesGroupViewController>(c);
             return screen && screen->couplesGroupView ? screen->couplesGroupView->navLab->text()
                                                       : std::string("<wrong>");
         },
         "情侣套图",
         {{"HomepageFunctionEvent", "情侣套图点击次数"}}},
        {"static wallpapers",
         button(&SecondTabBarView::staticPaperBtn),
         [](const UIViewControllerPtr& c) {
             auto screen = std::dynamic_pointer_cast<FineAvatarViewController>(c);
             // This route and the avatar one open the same class. The two flags, set the opposite
             // way round in each, tell the variants apart, so both are checked along with the
             // title.
             return screen && screen->isStaticSort && !screen->isFindComing ? titleOf(screen) : "<wrong>";
         },
         "静态壁纸",
         {{"UmengTapCombinePageEvent", "点击静态壁纸的次数"}}},
        {"avatars",
         button(&SecondTabBarView::avatarBtn),
         [](const UIViewControllerPtr& c) {
             auto screen = std::dynamic_pointer_cast<FineAvatarViewController>(c);
             return screen && !screen->isStaticSort && screen->isFindComing ? titleOf(screen) : "<wrong>";
         },
         "精美头像",
         {{"UmengTapCombinePageEvent", "点击精选头像的次数"}}},
        {"live row's more",
         button(&SecondTabBarView::liveChangeBtn),
         plain(std::type_identity<LiveGroupViewController>{}),
         "动态壁纸",
         {{"FirstTabTapChangeEvent", "点击动态壁纸查看更多"},
          {"FirstTabTapChangeEvent", "点击动态壁纸查看更多"}}},
    };
    // The routes share one home page, so each must leave it as it found it: backToRoot() at the
    // end of a turn restores the stack and empties the event record.
    for (const auto& route : routes) {
        SCOPED_TRACE(route.name);
        route.tapIt();
        auto screen = top();
        // The home controller and one pushed screen; a tap that pushed twice would give 3.
        EXPECT_EQ(navigation->viewControllers().size(), 2u);
        EXPECT_EQ(route.titleIfExpected(screen), route.title);
        // Read after top() has let the push finish, so the list also holds what the new screen
        // logs as it opens, after the button's own events.
        EXPECT_EQ(loggedEvents(), route.events);
        backToRoot();
    }

    // A banner page opens the group of the banner it shows now; the index turns with the carousel.
    const auto& bannerPage = view->carouselBtnMuArr.at(1);
    // Read before the tap, because time passes in top() and the carousel may turn the index. If
    // the page shows banner 2, the group must be "banner-2" with the title 横幅2.
    const auto shown = std::to_string(bannerPage->btnIndex);
    tap(bannerPage);
    auto group = std::dynamic_pointer_cast<PaperGroupViewController>(top());
    ASSERT_TRUE(group);
    EXPECT_EQ(group->groupId, "banner-" + shown);
    EXPECT_EQ(group->groupTitleStr, "横幅" + shown);
    EXPECT_TRUE(group->isFromHomeBanner);
    EXPECT_FALSE(group->isAvtar || group->isFromHomeSort);
    EXPECT_EQ(titleOf(group), group->groupTitleStr);
    // Unlike the routes above, a banner tap logs nothing.
    EXPECT_TRUE(loggedEvents().empty());
    backToRoot();

    // The pushed screens' back button pops them.
    tap(view->fontBtn);
    auto fonts = std::dynamic_pointer_cast<FontViewController>(top());
    ASSERT_TRUE(fonts);
    tap(fonts->fontV->backBtn);
    // Getting home itself back, and not just a screen of its class, shows that the pushed screen
    // was popped.
    EXPECT_EQ(top(), home);
    tap(view->widgetBtn);
    auto widgets = std::dynamic_pointer_cast<DeskWidgetViewController>(top());
    ASSERT_TRUE(widgets);
    tap(widgets->deskWidgetV->backBtn);
    EXPECT_EQ(top(), home);
}

TEST_F(HomeControllerTest, PageAndGoTopButtonLeaveRoomForTheTabBar) {
    struct Screen {
        const char* profile;
        CGFloat pageShortfall;  // tab bar, plus the home indicator on tall screens
        // Distance from the screen's bottom to the button's lower edge. It is the page's shortfall
        // plus 16: 83 + 16 = 99 on tall screens, 49 + 16 = 65 on the others.
        CGFloat goTopBottom;
    };
    const Screen screens[] = {
        {"x", 49 + 34, 99}, {"xr", 49 + 34, 99}, {"8", 49, 65}, {"8plus", 49, 65}, {"se", 49, 65},
    };
    for (const Screen& screen : screens) {
        SCOPED_TRACE(screen.profile);
        // The profile has to change before the frame is built, so each turn lays out a new frame
        // for its own screen.
        useProfile(screen.profile);
        buildTab();
        const CGRect bounds = home->view()->bounds();
        EXPECT_EQ(view->frame(),
                  CGRectMake(0, 0, bounds.size.width, bounds.size.height - screen.pageShortfall));
        const auto& button = *home->goTopBtn;
        // Without the picture the size falls back to zero, and the expected frame is then 24 wide
        // and 0 high.
        const auto picture = UIImage::imageNamed(SecondTabBarViewController::kGoTopImg);
        const CGSize image = picture ? picture->size() : CGSizeZero;
        // The button is 24 points wider than its picture and ends at the screen's right edge: x is
        // the width less image and 24, and its own width adds both back.
        EXPECT_EQ(button.frame(), CGRectMake(bounds.size.width - image.width - 24,
                                             bounds.size.height - screen.goTopBottom - image.height,
                                             image.width + 24, image.height));
        EXPECT_TRUE(button.isHidden());
        // The last subview is drawn on top, so the page cannot cover the button.
        EXPECT_EQ(home->view()->subviews().back(), home->goTopBtn) << "above the page";
    }
}

TEST_F(HomeControllerTest, AppearanceEventsAndGoTopButton) {
    buildTabAndLoad();
    // A blank screen is pushed and popped without animation just to make the home page appear a
    // second time. The record is cleared in between, which leaves the events of that return alone.
    navigation->pushViewController(std::make_shared<UIViewController>(), false);
    advance(1);
    UmengAnalytics::clearRecordedEvents();
    navigation->popViewControllerAnimated(false);
    advance(1);
    EXPECT_EQ(loggedEvents(), (Events{{"TapEvent", "首页展示次数"}, {"HomepageShowEvent", "首页展示次数"}}));

    // The button follows the page: shown once it leaves the top, and back to the top hides it.
    auto& button = *home->goTopBtn;
    // The offset is set directly and no time is advanced, so the button has to react to the scroll
    // itself.
    view->contentSV->setContentOffset(CGPointMake(0, 120));
    EXPECT_FALSE(button.isHidden());
    // The feed grid has an offset of its own besides the page's; one tap on the button must reset
    // both.
    view->liveHotCollectView->setContentOffset(CGPointMake(0, 40));
    tap(home->goTopBtn);
    EXPECT_EQ(view->contentSV->contentOffset(), CGPointZero);
    EXPECT_EQ(view->liveHotCollectView->contentOffset(), CGPointZero);
    EXPECT_TRUE(button.isHidden());
}

TEST_F(HomeControllerTest, FeedItemOpensTheLiveDetailAndItsReturnZoomsBackToTheCell) {
    buildTabAndLoad();
    UmengAnalytics::clearRecordedEvents();
    auto& grid = *view->liveHotCollectView;
    // Cells exist only after layout, and cellForItemAtIndexPath below needs the fifth one.
    grid.layoutIfNeeded();
    const auto path = NSIndexPath::indexPathForItem(4, 0);
    auto cell = grid.cellForItemAtIndexPath(path);
    ASSERT_TRUE(cell);
    // Measured before the tap, while the page is still as the user saw it; the detail must receive
    // the same frame as its zoom's start.
    const CGRect tappedFrame = frameInHome(cell);
    grid.didSelectItem(grid, path);

    // Presented by the tab controller and not pushed, so the detail is looked for there.
    auto detail = std::dynamic_pointer_cast<PhotoDetailViewController>(tabs->presentedViewController());
    ASSERT_TRUE(detail);
    EXPECT_EQ(loggedEvents(), (Events{{"FirstTabLookLivepaperEvent", "发现页点击查看全部动态壁纸次数"},
                                      {"UmengLiveHotDownEvent", "壁纸广场内容到详情页的次数"}}));
    EXPECT_TRUE(tabs->tabBar()->isHidden());
    // Item 4 of page 1, the same position that currentItemIndex carries, so picture and index
    // agree.
    EXPECT_EQ(detail->showImgUrl, visitUrl("hot", 1, 4));
    EXPECT_EQ(detail->seeCellFrame, tappedFrame);
    EXPECT_EQ(detail->currentItemIndex, 4);
    EXPECT_EQ(detail->tagPhotoArr, view->liveHotDataMuArr);
    EXPECT_EQ(detail->tagId, "1");
    EXPECT_EQ(detail->comingType, 4);
    EXPECT_EQ(detail->page, 1);
    EXPECT_EQ(detail->totalPageCount, 3);
    EXPECT_EQ(detail->moduleType, "1");
    EXPECT_EQ(detail->moduleCode, view->moduleCode);
    EXPECT_EQ(detail->moduleTxt, view->moduleTxt);
    EXPECT_FALSE(detail->moduleCode.empty());
    advance(1);

    // The detail pages only within the feed's items: its next-page block asks for nothing.
    ASSERT_TRUE(detail->getNextDataArrBlock);
    // Index 22 is close to the end of the 24 loaded items. The request list is read again after
    // two more seconds, so a late request would be noticed too.
    detail->getNextDataArrBlock(true, 22);
    EXPECT_EQ(view->liveHotPage, 1) << "no further page asked";
    EXPECT_FALSE(view->isRequestNextPageFlag);
    advance(2);
    EXPECT_EQ(pagesAsked("hot"), (std::vector<std::string>{"1"}));
    EXPECT_EQ(detail->tagPhotoArr.size(), 24u);
    EXPECT_EQ(view->liveHotDataMuArr.size(), 24u);

    // Back on a loaded wallpaper: its cell's frame in the controller's view, tab bar shown again.
    ASSERT_TRUE(detail->tapBackToScrollCurrentIndex);
    // The block does the whole return: it shows the tab bar, scrolls the grid to item 12 and
    // answers with that cell's frame.
    const CGRect back = detail->tapBackToScrollCurrentIndex(12);
    EXPECT_FALSE(tabs->tabBar()->isHidden());
    // Looked up after the block has run, since the scroll may be what brought this cell into
    // being.
    auto backCell = grid.cellForItemAtIndexPath(NSIndexPath::indexPathForItem(12, 0));
    ASSERT_TRUE(backCell);
    EXPECT_EQ(back, frameInHome(backCell));
    // Centred in the grid's visible height.
    const CGRect inGrid = backCell->convertRectToView(backCell->bounds(), &grid);
    // The converted rectangle is in the grid's content coordinates, so the offset is subtracted to
    // get the place inside the visible part. With an offset of 300 and a height of 600 the cell's
    // middle must lie at 600 in the content, give or take a point.
    EXPECT_NEAR(CGRectGetMidY(inGrid) - grid.contentOffset().y, grid.bounds().size.height / 2, 1.0);

    // Beyond the loaded items: not visible, and the tab bar is shown on every return.
    tabs->tabBar()->setHidden(true);
    // The feed holds items 0 to 23, so 30 has no cell. The detail's backFrameFromBlock reacts to
    // this answer by asking again and then using the opening frame.
    EXPECT_EQ(detail->tapBackToScrollCurrentIndex(30),
              InteractionTranslationViewController::kCellNotVisibleFrame);
    EXPECT_FALSE(tabs->tabBar()->isHidden());
}

TEST_F(HomeControllerTest, StaticItemsArePresentedAndAvatarsPushedOnTheSharedList) {
    // No feed is needed: the page's blocks are called directly with a list made here.
    buildTab();
    auto items = std::make_shared<std::vector<StaticPapersSuperModelPtr>>();
    for (int i = 0; i < 3; ++i)
        items->push_back(StaticPapersSuperModel::initStaticPaperSuperModel(
            {{"id", std::to_string(i)}, {"sourceUrl", "https://cdn.test/s" + std::to_string(i) + ".jpg"}}));
    UmengAnalytics::clearRecordedEvents();

    ASSERT_TRUE(view->tapStaticCellSelectedBlock);
    // The arguments are index, URL, covered flag, cover index, list, page, page total, frame and
    // cell. The checks below follow them into the detail: index 2, covered with cover 3, page 1 of
    // 5.
    view->tapStaticCellSelectedBlock(2, "https://cdn.test/s2.jpg", true, 3, items, 1, 5,
                                     CGRectMake(0, 0, 100, 160), nullptr);
    auto detail = std::dynamic_pointer_cast<StaticPaperDetailViewController>(tabs->presentedViewController());
    ASSERT_TRUE(detail);
    // Compares shared pointers, so an equal copy would fail. Sharing lets the page and the detail
    // see the same items when the list grows.
    EXPECT_EQ(detail->listDataMuArr, items) << "the list itself, not a copy";
    EXPECT_EQ(detail->tapCurrentIndex, 2);
    EXPECT_EQ(detail->page, 1);
    EXPECT_EQ(detail->totalPageCount, 5);
    EXPECT_EQ(detail->comingType, 2);
    EXPECT_EQ(detail->umengComingType, 2);
    EXPECT_TRUE(detail->translationVCIsSecret);
    EXPECT_EQ(detail->translationVCSecretIndex, 3);
    EXPECT_TRUE(tabs->tabBar()->isHidden());
    // The page has no static grid here, so no cell can be found even though index 2 is in the
    // list; the tab bar must come back all the same.
    EXPECT_EQ(detail->tapBackToScrollCurrentIndex(2),
              InteractionTranslationViewController::kCellNotVisibleFrame);
    EXPECT_FALSE(tabs->tabBar()->isHidden());
    EXPECT_EQ(loggedEvents(), (Events{{"FirstTabLookStaticpaperEvent", "发现页点击查看全部静态壁纸次数"}}));
    // The static detail is dismissed first, so the avatar case starts from the plain home page.
    tabs->dismissViewControllerAnimated(false);
    advance(1);

    UmengAnalytics::clearRecordedEvents();
    ASSERT_TRUE(view->tapAvatarCellSelectedBlock);
    view->tapAvatarCellSelectedBlock(1, "", false, 0, items, 2, 4, CGRectZero, nullptr);
    // Avatars go onto the navigation stack, so this detail is found through top() and not as a
    // presented controller.
    auto avatar = std::dynamic_pointer_cast<StaticPaperDetailViewController>(top());
    ASSERT_TRUE(avatar);
    EXPECT_EQ(avatar->listDataMuArr, items);
    EXPECT_TRUE(avatar->isAvatar);
    EXPECT_EQ(avatar->tapCurrentIndex, 1);
    EXPECT_EQ(avatar->page, 2);
    EXPECT_EQ(avatar->totalPageCount, 4);
    // Same class as the static detail: isAvatar and the value 4, where the static one has 2, mark
    // where it was opened from.
    EXPECT_EQ(avatar->comingType, 4);
    EXPECT_EQ(avatar->umengComingType, 4);
    EXPECT_EQ(loggedEvents(), (Events{{"FirstTabLookAvatarEvent", "发现页点击查看全部头像次数"}}));
}

TEST_F(HomeControllerTest, RefreshWithoutConfigurationShowsThePlaceholderAgain) {
    // The request is process-wide: put back whatever was installed, however the test ends.
    struct RestoreRequest {
        decltype(NullCustomizeView::configurationRequest) saved = NullCustomizeView::configurationRequest;
        // Runs on an early return from an ASSERT as well. The function installed below refers to
        // this test's local variables, so it must not stay behind after the test.
        ~RestoreRequest() { NullCustomizeView::configurationRequest = saved; }
    } restore;
    bool configurationSucceeds = false;
    int configurationRequests = 0;
    NullCustomizeView::configurationRequest = [&](std::function<void(bool)> done) {
        ++configurationRequests;
        // Answers on a later pass of the main queue, as a network reply would, with the outcome
        // fixed at the time of asking. That is why each tap is followed by advance(0) before
        // anything is checked.
        DispatchQueue::main()->async([done, ok = configurationSucceeds] { done(ok); });
    };
    // The version-check test sets this flag too, and there a lookup follows. The empty lookup list
    // at the end is therefore not due to the flag being off.
    PublicUserInfo::getInfo().versionupdatepear = true;
    // Set before the frame is built, because the page decides while it is built: with no network
    // it makes the placeholder and leaves contentSV null.
    Reachability::setStatusOverride(NotReachable);
    buildTab();
    ASSERT_TRUE(view->nullView);
    EXPECT_FALSE(view->nullView->isHidden());
    EXPECT_FALSE(view->contentSV);

    // The network is back, yet the content still depends on the configuration's answer, which
    // fails the first time.
    Reachability::setStatusOverride(ReachableViaWiFi);
    tap(view->nullView->refreshBtn);
    advance(0);
    EXPECT_EQ(configurationRequests, 1);
    EXPECT_FALSE(view->nullView->isHidden()) << "a failed configuration request leaves a blank tab";
    EXPECT_FALSE(view->contentSV);

    configurationSucceeds = true;
    // Lets the button's pause run out, so that the second tap is taken as a new request.
    advance(NullCustomizeView::kRefreshPause);
    tap(view->nullView->refreshBtn);
    advance(0);
    EXPECT_EQ(configurationRequests, 2);
    EXPECT_TRUE(view->nullView->isHidden());
    // The page's content is built only now, after the configuration succeeded; the wait below then
    // covers its first feed page.
    ASSERT_TRUE(view->contentSV);
    waitUntil([&] { return view->liveHotDataMuArr.size() == 24; });
    // The page's routes work after the late build too.
    tap(view->couplesGroupBtn);
    EXPECT_TRUE(std::dynamic_pointer_cast<CouplesGroupViewController>(top()));
    // A refreshed page checks no version.
    EXPECT_TRUE(requestsFor("/lookup").empty());
}

TEST_F(HomeControllerTest, StoreVersionCheckComparesNumbersAndRunsOncePerLaunch) {
    PublicUserInfo::getInfo().versionupdatepear = true;
    // Text comparison is decided in the second part, where "1" sorts before "2"; as numbers 10 is
    // greater than 2, so the update view has to appear.
    storeVersion = "3.10.0";  // older than the application's 3.2.0 as text, newer as numbers
    buildTabAndLoad();
    waitUntil([&] { return view->versionUpdateV != nullptr; });
    // The update view lies directly on the page, not on the window or the controller's view.
    EXPECT_EQ(view->versionUpdateV->superview().get(), static_cast<UIView*>(view.get()));
    EXPECT_EQ(requestsFor("/lookup").size(), 1u);

    // A second home tab in the same launch does not ask again.
    auto first = home;
    auto firstTabs = tabs;
    buildTabAndLoad();
    // Still the first tab's single request. Having no answer of its own, the second page shows no
    // update view.
    EXPECT_EQ(requestsFor("/lookup").size(), 1u);
    EXPECT_FALSE(view->versionUpdateV);
}

}  // namespace
