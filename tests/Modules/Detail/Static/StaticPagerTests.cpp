// The static pager's three kinds: their geometry, paging their presenter's own list (and its failures),
// the favourite with its confirmation, and the download quota and avatar gate as the pager applies them.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "Common/NullCustomizeView.hpp"
#include "Detail/DetailOperateCustomizeView.hpp"
#include "Detail/PhotoDetailViewModel.hpp"
#include "Foundation/NSUserDefaults.hpp"
#include "SDKs/UmengAnalytics.hpp"
#include "StaticDetailTestSupport.hpp"
#include "UIKit/RefreshFooter.hpp"
#include "UIKit/SVProgressHUD.hpp"
#include "UIKit/UICollectionViewCell.hpp"
#include "UIKit/UICollectionViewFlowLayout.hpp"
#include "UIKit/UINavigationController.hpp"

namespace static_detail_test {
namespace {

using json = nlohmann::json;

// Drives the pager in its full-screen, favourites-grid and avatar forms against the loopback
// backend. Tests set the answers first, then build a screen, then act through restOn, button
// events or direct calls. New pages go into the list object shared with the presenter, while
// favourite taps change the item at once and the answer confirms or reverts them. Requests finish
// on other threads, so a test waits for a visible result or holds answers in HeldAnswers to fix
// their order. The download tests read the route taken from the gate's mark on each item.
DetailOperateCustomizeViewPtr barOf(const UICollectionViewCellPtr& cell) {
    if (!cell) return nullptr;
    for (const auto& view : cell->contentView()->subviews())
        if (auto bar = std::dynamic_pointer_cast<DetailOperateCustomizeView>(view)) return bar;
    return nullptr;
}

// Section 0 is the one used throughout. The cell is fetched from the collection view, so the
// result may be null and is asserted by callers that look inside it.
UICollectionViewCellPtr cellAt(const StaticPaperSubCollectionView& pager, NSInteger index) {
    return pager.mainCollectV->cellForItemAtIndexPath(NSIndexPath::indexPathForItem(index, 0));
}

// The pager comes to rest on the page (as after a drag).
void restOn(StaticPaperSubCollectionView& pager, NSInteger index) {
    auto& cv = *pager.mainCollectV;
    // The offset is set before the handler runs, so that it finds the new page: index 2 on pages
    // 812 high gives 1624.
    cv.setContentOffset({0, cv.bounds().size.height * index});
    cv.scrollViewDidEndDeceleratingBlock(cv);
}

// The text alone does not make an error toast: the toast must be on screen and its image must show
// as well.
bool errorToastShows(const std::string& text) {
    return SVProgressHUD::isVisible() && SVProgressHUD::sharedView()->statusLabel()->text() == text &&
           SVProgressHUD::sharedView()->imageView() && !SVProgressHUD::sharedView()->imageView()->isHidden();
}

// --- Geometry ---

TEST_F(StaticDetailTest, PagersShowOneFullScreenPagePerItemAndOpenOnTheTappedItem) {
    for (const bool avatar : {false, true}) {
        SCOPED_TRACE(avatar ? "avatar pager" : "static pager");
        auto detail = shownDetail(listOf(3), 1, 1, 1, avatar);
        const auto& pager = *detail->detailView;
        const auto& cv = *pager.mainCollectV;
        EXPECT_EQ(pager.staticpaperSubType, avatar ? 3 : 0);
        EXPECT_TRUE(cv.pagingEnabled);
        EXPECT_FALSE(cv.isHidden()) << "shown again once it stands on the opening item";
        EXPECT_EQ(cv.frame(), CGRectMake(0, 0, 375, 812));
        // Item 1 starts one page height down, 1 × 812, so this offset shows that the pager opened
        // on the tapped item and not on the first.
        EXPECT_EQ(cv.contentOffset().y, 812) << "the opening item fills the screen";
        auto layout = std::dynamic_pointer_cast<UICollectionViewFlowLayout>(cv.collectionViewLayout());
        ASSERT_TRUE(layout);
        const auto cell = cellAt(pager, 1);
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->frame(), CGRectMake(0, 812, 375, 812));
        EXPECT_EQ(pager.backBtn->frame().origin, (CGPoint{0, 44}));

        const auto& content = *cell->contentView();
        if (!avatar) {
            auto bar = barOf(cell);
            ASSERT_TRUE(bar);
            EXPECT_EQ(bar->frame(), content.bounds());
            EXPECT_EQ(content.subviews().front()->frame(), content.bounds()) << "the picture fills the page";
        } else {
            EXPECT_FALSE(barOf(cell));
            // The size is asserted before the two subviews are taken by index; the picture lies
            // first and the download button second.
            ASSERT_EQ(content.subviews().size(), 2u);
            const auto& picture = content.subviews()[0];
            const auto& download = content.subviews()[1];
            // A 300-point square centred on the page: (375 - 300) / 2 = 37.5 across and (812 -
            // 300) / 2 = 256 down. It ends at 556, and the button starts 65.5 below that, centred
            // at 375 / 2 = 187.5.
            EXPECT_EQ(picture->frame(), CGRectMake(37.5, 256, 300, 300));
            EXPECT_EQ(picture->layer()->cornerRadius(), 10);
            EXPECT_DOUBLE_EQ(download->frame().origin.y, 556 + 65.5);
            EXPECT_DOUBLE_EQ(CGRectGetMidX(download->frame()), 187.5);
        }
    }
}

TEST_F(StaticDetailTest,
       BackButtonSitsLowerOnTallScreensAndAnOpeningIndexOutsideTheListLeavesThePagerHidden) {
    // The device profile is switched before the screen is built, because the button's place, 20
    // here against 44 on the taller screen, is part of the layout.
    useProfile("8");
    // Index 5 in a list of two has no item to stand on, so the collection view stays hidden and
    // the visit address is empty.
    auto detail = shownDetail(listOf(2), 5, 1, 1);
    const auto& pager = *detail->detailView;
    EXPECT_EQ(pager.backBtn->frame().origin, (CGPoint{0, 20}));
    EXPECT_TRUE(pager.mainCollectV->isHidden());
    EXPECT_EQ(pager.backStaticpaperVisitUrl(), "");
}

// Follows one shared list through three pages: the first is loaded by the new grid, the second by
// a pull, the third by a detail opened from the grid. Both views must end with the same items and
// the same page number.
TEST_F(StaticDetailTest, FavouritesGridHasThreeColumnsLoadsItsFirstPageAtOnceAndPagesWithItsFooter) {
    backend.on(kCollectListPath, [base = backend.base()](const SentRequest& sent) {
        if (sent.field("page") == "1") {
            std::vector<std::string> ids;
            for (int i = 0; i < 12; ++i) ids.push_back("F-" + std::to_string(i));
            return Answer{200, pageJSON(ids, 3, base).dump()};
        }
        // Later pages hold one item named after their number: page 2 gives F-12 and page 3 gives
        // F-13, which continue F-0 to F-11 from page 1.
        return Answer{200, pageJSON({"F-1" + sent.field("page")}, 3, base).dump()};
    });
    auto host = std::make_shared<UIViewController>();
    auto navigation = UINavigationController::initWithRootViewController(host);
    show(navigation);
    auto grid = StaticPaperSubCollectionView::initWithFrame(CGRectMake(0, 35, 375, 600), 1, host);
    host->view()->addSubview(grid);
    // Nothing here asks for the first page; creating the grid is enough.
    waitUntil([&] { return grid->listDataMuArr->size() == 12; });
    advance(0);
    auto& cv = *grid->mainCollectV;
    cv.layoutIfNeeded();
    EXPECT_EQ(cv.frame(), CGRectMake(0, 13, 375, 587));
    EXPECT_FALSE(cv.pagingEnabled);
    // The width comes to 339 / 3 - 2 = 111 and the height to about 181.7. Three such columns and
    // the two side margins of 12 leave 375 - 24 - 333 = 18 points, so the two gaps are 9 each.
    const float width = (375.0f - 36.0f) / 3.0f - 2.0f;
    const float height = width * 185.0f / 113.0f;
    const auto first = cellAt(*grid, 0);
    const auto second = cellAt(*grid, 1);
    const auto fourth = cellAt(*grid, 3);
    ASSERT_TRUE(first && second && fourth);
    EXPECT_EQ(first->frame(), CGRectMake(12, 0, width, height));
    // Six points at least between columns (the flow layout spreads a row's spare room), six between rows.
    EXPECT_DOUBLE_EQ(second->frame().origin.x - CGRectGetMaxX(first->frame()), (375 - 24 - 3 * width) / 2);
    EXPECT_DOUBLE_EQ(fourth->frame().origin.y - CGRectGetMaxY(first->frame()), 6);
    EXPECT_FALSE(barOf(first)) << "grid cells carry no operation bar";
    EXPECT_EQ(backend.sentTo(kCollectListPath).size(), 1u);

    // Pulling up loads page 2.
    grid->requestNextPageInStaticPaperSubV();
    waitUntil([&] { return grid->listDataMuArr->size() == 13; });
    advance(1);

    // A tap opens the detail on the same list, over the favourite's picture; resting on its last item
    // loads the next favourites page through the grid, into the same list.
    cv.didSelectItem(cv, NSIndexPath::indexPathForItem(12, 0));
    advance(1);
    auto detail = std::dynamic_pointer_cast<StaticPaperDetailViewController>(navigation->topViewController());
    ASSERT_TRUE(detail);
    EXPECT_TRUE(detail->isCollect);
    EXPECT_EQ(detail->listDataMuArr, grid->listDataMuArr);
    EXPECT_EQ(detail->tapCurrentIndex, 12);
    EXPECT_EQ(detail->collectPreviewImgStr, (*grid->listDataMuArr)[12]->sourceUrl);
    ASSERT_TRUE(detail->bgIV);
    // The detail takes over the grid's page number. Starting from 1 again would ask for page 2 a
    // second time and repeat its items.
    EXPECT_EQ(detail->detailView->page, 2);
    // Index 12 is the last of 13 items, so coming to rest here triggers the request for page 3.
    restOn(*detail->detailView, 12);
    waitUntil([&] { return grid->listDataMuArr->size() == 14; });
    EXPECT_EQ((*grid->listDataMuArr)[13]->imgId, "F-13");
    EXPECT_EQ(detail->detailView->page, 3);
    // The request ran through the grid, so its counter has to move along with the detail's;
    // otherwise its next pull would load page 3 again.
    EXPECT_EQ(grid->page, 3);
    EXPECT_EQ(detail->detailView->mainCollectV->numberOfItemsInSection(0), 14);

    // Every page is loaded: the footer says so and nothing more is asked.
    grid->requestNextPageInStaticPaperSubV();
    advance(1);
    const auto sent = backend.sentTo(kCollectListPath);
    // One request for each of the three pages: the last pull, made with page 3 of 3 loaded, adds
    // none.
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].field("pageSize"), "12");
    EXPECT_EQ(sent[2].field("page"), "3");
    RefreshFooter* footer = nullptr;
    for (const auto& view : cv.subviews())
        if (auto f = std::dynamic_pointer_cast<RefreshFooter>(view)) footer = f.get();
    ASSERT_TRUE(footer);
    EXPECT_EQ(footer->state(), RefreshState::NoMoreData);
    EXPECT_EQ(footer->titleForState(RefreshState::NoMoreData), "到底了~");
}

TEST_F(StaticDetailTest, FavouritesGridShowsTheEmptyImageOrAPlaceholderWithoutRefreshButton) {
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "failed first page" : "empty first page");
        if (fails)
            backend.answer(kCollectListPath, {{"code", 500}, {"msg", "busy"}});
        else
            backend.answer(kCollectListPath, pageJSON({}, 0, backend.base()));
        auto host = std::make_shared<UIViewController>();
        show(host);
        // The backend keeps its records across both rounds, so requests are counted from this
        // point on.
        const std::size_t before = backend.sentTo(kCollectListPath).size();
        auto grid = StaticPaperSubCollectionView::initWithFrame(CGRectMake(0, 35, 375, 600), 1, host);
        // The end of the request is awaited rather than a change in the list, because neither
        // round brings an item.
        waitUntil([&] { return !grid->isRequestingNextPage(); });
        EXPECT_EQ(backend.sentTo(kCollectListPath).size(), before + 1);
        EXPECT_TRUE(grid->mainCollectV->isHidden());
        // An empty answer counts as little as a failed one: the counter is at 0, so the next
        // request is for page 1 again.
        EXPECT_EQ(grid->page, 0) << "the page is asked again next time";
        if (fails) {
            ASSERT_TRUE(grid->nullView());
            EXPECT_FALSE(grid->nullView()->isHidden());
            EXPECT_TRUE(grid->nullView()->refreshBtn->isHidden());
            EXPECT_FALSE(grid->resultNilIV);
        } else {
            ASSERT_TRUE(grid->resultNilIV);
            EXPECT_FALSE(grid->resultNilIV->isHidden());
            // The name is compared only when an image was loaded; a null image does not fail the
            // test.
            if (auto image = grid->resultNilIV->image()) {
                EXPECT_EQ(image->name(), "searchResultNil");
            }
            EXPECT_FALSE(grid->nullView());
        }
    }
}

// --- Paging the presenter's own source ---

TEST_F(StaticDetailTest, PagerPagesThePresentersListByItsIdAndPageSizeIntoTheSameListObject) {
    // The answer is in place before the screen is built, since a list of one item sends its
    // request during building.
    backend.answer(kListPath, pageJSON({"S-1", "S-2"}, 4, backend.base()));
    auto list = listOf(1);
    // A list of one item is on its last page at once: the next page is asked while building.
    auto detail = shownDetail(list, 0, 1, 3, false, [](StaticPaperDetailViewController& d) {
        d.listCategoryId = "C-7";
        d.listPageSize = 18;
    });
    auto& pager = *detail->detailView;
    waitUntil([&] { return list->size() == 3; });
    const auto sent = backend.sentTo(kListPath);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].field("categoryId"), "C-7");
    EXPECT_EQ(sent[0].field("page"), "2");
    EXPECT_EQ(sent[0].field("pageSize"), "18");
    // This compares the pointers, not the contents: the pager must append to the presenter's own
    // object and not to a copy.
    EXPECT_EQ(pager.listDataMuArr, list) << "the presenter sees the new items";
    EXPECT_EQ((*list)[2]->imgId, "S-2");
    EXPECT_EQ(pager.page, 2);
    // The answer's total replaces the 3 the presenter gave, and the list has grown from one item
    // to 1 + 2 = 3.
    EXPECT_EQ(pager.totalPageCount, 4);
    EXPECT_EQ(pager.mainCollectV->numberOfItemsInSection(0), 3);
}

// Three conditions must hold together: the pager rests on the last item, pages remain, and the
// presenter gave a source. The rows break one condition at a time, beside one row where they hold.
TEST_F(StaticDetailTest, PagerAsksForTheNextPageOnlyWhenRestingOnTheLastItemAndOnlyWithASource) {
    struct Case {
        const char* name;
        int page, total;
        bool withBlock;
        int restOnIndex;
        std::vector<int> expectedAsks;
    };
    for (const Case& c :
         {Case{"resting before the end", 1, 3, true, 1, {}},
          Case{"resting on the last item", 1, 3, true, 2, {2}}, Case{"all pages loaded", 3, 3, true, 2, {}},
          Case{"no source from the presenter", 1, 3, false, 2, {}}}) {
        SCOPED_TRACE(c.name);
        auto list = listOf(3);
        std::vector<int> asks;
        // The block records the page and drops the completion, so a request stays open. That does
        // no harm, as the pager comes to rest only once in each round.
        auto detail = shownDetail(list, 0, c.page, c.total, false, [&](StaticPaperDetailViewController& d) {
            if (c.withBlock)
                d.nextPageBlock = [&](int page, std::function<void(bool, int)>) { asks.push_back(page); };
        });
        EXPECT_TRUE(asks.empty()) << "nothing asked while building on a longer list";
        restOn(*detail->detailView, c.restOnIndex);
        EXPECT_EQ(detail->detailView->scrollCurrentIndex, c.restOnIndex);
        EXPECT_EQ(asks, c.expectedAsks);
        EXPECT_EQ(list->size(), 3u) << "nothing from another list";
    }
    // No listCategoryId was set, so the pager had no list to load from by itself either; the
    // backend must have seen nothing over the whole table.
    EXPECT_TRUE(backend.sentTo(kListPath).empty());
}

// Plays the presenter by hand: the completion is kept and called when the test chooses. Page 2 is
// asked three times, after a failure, after an empty success and then with a real item, before
// page 3 is due.
TEST_F(StaticDetailTest, AFailedOrEmptyPageIsAskedAgainAndOnlyOneRequestRunsAtATime) {
    auto list = listOf(2);
    std::vector<int> asks;
    std::function<void(bool, int)> pending;
    auto detail = shownDetail(list, 0, 1, 5, false, [&](StaticPaperDetailViewController& d) {
        d.nextPageBlock = [&](int page, std::function<void(bool, int)> done) {
            asks.push_back(page);
            // Kept for later, which holds the request open until the test calls it.
            pending = std::move(done);
        };
    });
    auto& pager = *detail->detailView;
    restOn(pager, 1);
    restOn(pager, 1);
    EXPECT_EQ(asks, (std::vector<int>{2})) << "a second rest while the first request runs asks nothing";

    // A copy of the same completion, so that it can be called a second time after the request has
    // ended.
    auto stale = pending;
    pending(false, 5);
    EXPECT_EQ(pager.page, 1);
    EXPECT_FALSE(SVProgressHUD::isVisible()) << "a failed page says nothing while items show";
    // The late call carries 9 as the total so that it can be told apart: the 5 checked below would
    // change if the answer were taken.
    stale(true, 9);
    EXPECT_EQ(pager.totalPageCount, 5) << "an answer already heard changes nothing";

    restOn(pager, 1);
    pending(true, 5);  // answered, but nothing appended
    EXPECT_EQ(pager.page, 1);
    restOn(pager, 1);
    EXPECT_EQ(asks, (std::vector<int>{2, 2, 2}));

    // The presenter appends first and reports afterwards. The pager judges a success by the growth
    // of the list, as the call above with nothing appended did not advance the page.
    list->push_back(StaticPapersSuperModel::initStaticPaperSuperModel(itemJSON("S-9", backend.base())));
    pending(true, 6);
    EXPECT_EQ(pager.page, 2);
    EXPECT_EQ(pager.totalPageCount, 6);
    EXPECT_EQ(pager.mainCollectV->numberOfItemsInSection(0), 3);
    restOn(pager, 2);
    EXPECT_EQ(asks, (std::vector<int>{2, 2, 2, 3}));
}

TEST_F(StaticDetailTest, AFailedPageRequestOverHTTPStepsBackAndChangesNothingOnScreen) {
    // The status is 200 and the refusal is in the body's code, so the request fails only once its
    // answer has been read.
    backend.answer(kListPath, {{"code", 1}, {"msg", "no"}});
    auto list = listOf(2);
    auto detail = shownDetail(list, 0, 1, 2, false,
                              [](StaticPaperDetailViewController& d) { d.listCategoryId = "C-1"; });
    auto& pager = *detail->detailView;
    restOn(pager, 1);
    waitUntil([&] { return !pager.isRequestingNextPage(); });
    EXPECT_EQ(pager.page, 1);
    EXPECT_EQ(list->size(), 2u);
    // Gives a toast the time to appear before its absence is checked.
    advance(0.1);
    EXPECT_FALSE(SVProgressHUD::isVisible()) << "no toast";
    EXPECT_FALSE(onScreen("加载失败，请稍后重试"));
    EXPECT_FALSE(pager.nullView()) << "the items stay on screen";
    EXPECT_FALSE(pager.mainCollectV->isHidden());
}

// --- Favourite ---

TEST_F(StaticDetailTest, FavouriteStaysOnlyWhenTheBackendConfirmsIt) {
    struct Case {
        const char* name;
        int status;
        json answer;
        bool confirmed;
    };
    // Both the status and the code count: a 502 with code 0 is not a confirmation, while the text
    // "0" is as good as the number.
    for (const Case& c : {Case{"confirmed", 200, {{"code", 0}}, true},
                          Case{"confirmed with a text code", 200, {{"code", "0"}}, true},
                          Case{"refused", 200, {{"code", 3}, {"msg", "no"}}, false},
                          Case{"server error", 502, {{"code", 0}}, false}}) {
        SCOPED_TRACE(c.name);
        SVProgressHUD::reset();
        backend.answer(kActionPath, c.answer, c.status);
        auto list = listOf(2);
        auto detail = shownDetail(list, 1, 1, 1);
        auto& pager = *detail->detailView;
        auto bar = barOf(cellAt(pager, 1));
        ASSERT_TRUE(bar);
        // A reference to the item in the shared list, so the checks below see its changes as they
        // happen.
        const auto& item = *(*list)[1];
        const int count = item.collectNumInt;
        const std::size_t before = backend.sentTo(kActionPath).size();

        bar->collectBtn->sendActionsForControlEvents(UIControlEventTouchUpInside);
        // The button, the flag and the count turn with the tap, before the answer is known. A
        // count of 5 reads 6 here, and goes back to 5 if the backend refuses.
        EXPECT_TRUE(bar->collectBtn->isSelected());
        EXPECT_TRUE(item.collect);
        EXPECT_EQ(item.collectNumInt, count + 1);
        // The backend records a request before answering it, so the record alone does not show
        // that the pager has heard the answer; the toast does.
        waitUntil(
            [&] { return backend.sentTo(kActionPath).size() == before + 1 && SVProgressHUD::isVisible(); });
        const auto sent = backend.sentTo(kActionPath).back();
        EXPECT_EQ(sent.field("action"), "1");
        EXPECT_EQ(sent.field("id"), "S-1");
        EXPECT_EQ(sent.field("isCancel"), "false");
        EXPECT_EQ(bar->collectBtn->isSelected(), c.confirmed);
        EXPECT_EQ(item.collect, c.confirmed);
        EXPECT_EQ(item.collectNumInt, c.confirmed ? count + 1 : count);
        EXPECT_EQ(SVProgressHUD::sharedView()->statusLabel()->text(),
                  c.confirmed ? "收藏成功" : "收藏失败，请稍后重试");
        EXPECT_EQ(errorToastShows("收藏失败，请稍后重试"), !c.confirmed);
    }
}

TEST_F(StaticDetailTest, UnfavouritingReturnsTheCountWithoutAToast) {
    backend.answer(kActionPath, {{"code", 0}});
    auto list = listOf(1);
    auto detail = shownDetail(list, 0, 1, 1);
    auto bar = barOf(cellAt(*detail->detailView, 0));
    ASSERT_TRUE(bar);
    const auto& item = *(*list)[0];
    const int count = item.collectNumInt;
    bar->collectBtn->sendActionsForControlEvents(UIControlEventTouchUpInside);
    waitUntil([&] { return backend.sentTo(kActionPath).size() == 1 && SVProgressHUD::isVisible(); });
    // Clears the toast of the first tap, so that one seen at the end could only come from the
    // second.
    SVProgressHUD::reset();
    bar->collectBtn->sendActionsForControlEvents(UIControlEventTouchUpInside);
    waitUntil([&] { return backend.sentTo(kActionPath).size() == 2; });
    // The second answer leaves no toast to wait for, so a little time passes before its absence is
    // checked.
    advance(0.1);
    EXPECT_EQ(backend.sentTo(kActionPath).back().field("isCancel"), "true");
    EXPECT_FALSE(item.collect);
    EXPECT_EQ(item.collectNumInt, count);
    EXPECT_FALSE(SVProgressHUD::isVisible()) << "no toast when removing";
}

// Answers of the favourite reports, held until the test lets each one go.
struct HeldAnswers {
    // Guards released and answered: wait() runs on the server's threads, while release() and
    // answeredCount() are called by the test.
    std::mutex mutex;
    std::condition_variable changed;
    std::map<int, json> released;  // by tap number (from 1)
    int answered = 0;

    // A report the test never lets go fails after a while, so the server can always stop.
    Answer wait(int number) {
        std::unique_lock lock(mutex);
        // The lock is given up during the wait, so two reports can wait side by side. The
        // condition is checked first, so an answer released before its request arrives is not
        // lost.
        if (!changed.wait_for(lock, std::chrono::seconds(15), [&] { return released.count(number) > 0; }))
            return {500, "{}"};
        // Counted before the answer leaves the server, so a test that sees the count still has to
        // call settle() before it looks at the pager.
        ++answered;
        return {200, released[number].dump()};
    }
    int answeredCount() {
        std::lock_guard lock(mutex);
        return answered;
    }
    void release(int number, json body) {
        {
            std::lock_guard lock(mutex);
            released[number] = std::move(body);
        }
        // Everyone is woken, as the reports wait for different numbers: waking a single one could
        // pick the wrong one and leave the right one asleep.
        changed.notify_all();
    }
};

// Real time for an answer on its way from the loopback server, then its completion on the main queue.
void settle() {
    for (int i = 0; i < 10; ++i) {
        // The condition is never true, so the main loop runs for the full time: ten rounds of 0.03
        // seconds, about 0.3 in total.
        RunLoop::main().waitFor([] { return false; }, 0.03);
        RunLoop::main().drain();
    }
}

// The footer's state and the request are separate: the footer goes back to Idle while
// isRequestingNextPage() stays true. That flag, not the footer, is what keeps a second pull from
// asking for page 2 twice.
TEST_F(StaticDetailTest, TheFavouritesGridFooterEndsAtOnceWithoutWaitingForTheAnswer) {
    // Shared with the handler, which stays in the backend after the locals of this test are gone.
    auto held = std::make_shared<HeldAnswers>();
    backend.on(kCollectListPath, [held, base = backend.base()](const SentRequest& sent) {
        // The page number serves as the key of the held answer, so release(2, ...) answers the
        // request for page 2.
        if (sent.field("page") != "1") return held->wait(std::stoi(sent.field("page")));
        std::vector<std::string> ids;
        for (int i = 0; i < 12; ++i) ids.push_back("F-" + std::to_string(i));
        return Answer{200, pageJSON(ids, 3, base).dump()};
    });
    auto host = std::make_shared<UIViewController>();
    show(host);
    auto grid = StaticPaperSubCollectionView::initWithFrame(CGRectMake(0, 35, 375, 600), 1, host);
    host->view()->addSubview(grid);
    waitUntil([&] { return grid->listDataMuArr->size() == 12; });
    advance(0);
    std::shared_ptr<RefreshFooter> footer;
    for (const auto& view : grid->mainCollectV->subviews())
        if (auto f = std::dynamic_pointer_cast<RefreshFooter>(view)) footer = f;
    ASSERT_TRUE(footer);

    // Pulled: page 2 is asked, and the footer is back to rest while its answer is still held.
    footer->beginRefreshing();
    advance(1);
    // The wait is for the request's arrival; its answer cannot come yet, so what follows is seen
    // with page 2 still open.
    waitUntil([&] { return backend.sentTo(kCollectListPath).size() == 2; });
    advance(1);
    EXPECT_TRUE(grid->isRequestingNextPage());
    EXPECT_EQ(footer->state(), RefreshState::Idle);

    // Pulled again while page 2 is on its way: nothing more is asked, and the footer rests again.
    footer->beginRefreshing();
    advance(1);
    EXPECT_EQ(footer->state(), RefreshState::Idle);
    EXPECT_EQ(backend.sentTo(kCollectListPath).size(), 2u);

    held->release(2, pageJSON({"F-12"}, 3, backend.base()));
    waitUntil([&] { return grid->listDataMuArr->size() == 13; });
    advance(1);
    EXPECT_EQ(grid->page, 2);
    EXPECT_EQ(footer->state(), RefreshState::Idle);
}

TEST_F(StaticDetailTest, EveryFavouriteTapTurnsAndReportsAndTheLatestAnswerDecides) {
    const json ok = {{"code", 0}};
    const json refused = {{"code", 3}, {"msg", "no"}};
    struct Case {
        const char* name;
        json first, second;  // answers to the first tap (add) and the second (remove)
        bool secondAnswersFirst;
        bool collected;   // the state at the end
        const char* toast;  // the error toast, or none
    };
    // In these rows the answer to the second tap settles the end state: taken leaves the item
    // removed, refused brings it back. The first answer has no say, even when it is a refusal that
    // arrives last, as in the third row.
    const Case cases[] = {
        {"both taken, in order", ok, ok, false, false, nullptr},
        {"both taken, the later first", ok, ok, true, false, nullptr},
        {"the earlier refused after the later was taken", refused, ok, true, false, nullptr},
        {"the later refused", ok, refused, false, true, "取消收藏失败，请稍后重试"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SVProgressHUD::reset();
        auto held = std::make_shared<HeldAnswers>();
        // The first tap adds (not a cancel), the second removes.
        backend.on(kActionPath, [held](const SentRequest& sent) {
            // The answers are numbered by what the request asks and not by its arrival, because
            // two requests sent at once may reach the server in either order.
            return held->wait(sent.field("isCancel") == "false" ? 1 : 2);
        });
        auto list = listOf(1);
        auto detail = shownDetail(list, 0, 1, 1);
        auto bar = barOf(cellAt(*detail->detailView, 0));
        ASSERT_TRUE(bar);
        const auto& item = *(*list)[0];
        const int count = item.collectNumInt;
        const std::size_t before = backend.sentTo(kActionPath).size();

        // The second tap does not wait for the first answer.
        bar->collectBtn->sendActionsForControlEvents(UIControlEventTouchUpInside);
        bar->collectBtn->sendActionsForControlEvents(UIControlEventTouchUpInside);
        // Add and removal cancel out before any answer: the count goes from 5 to 6 and back to 5.
        EXPECT_FALSE(bar->collectBtn->isSelected());
        EXPECT_FALSE(item.collect);
        EXPECT_EQ(item.collectNumInt, count);
        waitUntil([&] { return backend.sentTo(kActionPath).size() == before + 2; });
        const auto sent = backend.sentTo(kActionPath);
        ASSERT_EQ(sent.size(), before + 2);
        // A multiset, because the order of arrival is not fixed; it still tells one of each kind
        // from two of the same.
        std::multiset<std::string> cancelFlags{sent[before].field("isCancel"), sent[before + 1].field("isCancel")};
        EXPECT_EQ(cancelFlags, (std::multiset<std::string>{"false", "true"})) << "one add, one removal";

        held->release(c.secondAnswersFirst ? 2 : 1, c.secondAnswersFirst ? c.second : c.first);
        waitUntil([&] { return held->answeredCount() == 1; });
        // The first released answer has to be fully handled before the other one leaves, or the
        // order named by the row would not be the one tested.
        settle();
        held->release(c.secondAnswersFirst ? 1 : 2, c.secondAnswersFirst ? c.first : c.second);
        waitUntil([&] { return held->answeredCount() == 2; });
        settle();
        EXPECT_EQ(item.collect, c.collected);
        EXPECT_EQ(bar->collectBtn->isSelected(), c.collected);
        // Only the refused removal ends at count + 1: from 5 the taps give 6 and 5, and the
        // refusal gives 6 again.
        EXPECT_EQ(item.collectNumInt, c.collected ? count + 1 : count);
        if (c.toast)
            EXPECT_TRUE(errorToastShows(c.toast));
        else
            EXPECT_FALSE(SVProgressHUD::isVisible()) << "no message after a removal that stood";
    }
}

// --- Preview ---

TEST_F(StaticDetailTest, TappingAPageOpensThePreviewAndTappingTheOverlayBringsTheControlsBack) {
    auto detail = shownDetail(listOf(2), 1, 1, 1);
    auto& pager = *detail->detailView;
    // A plain view takes the banner's place, so that its hiding can be checked without loading
    // one.
    pager.bannerContentV = std::make_shared<UIView>();
    auto& cv = *pager.mainCollectV;
    cv.didSelectItem(cv, NSIndexPath::indexPathForItem(1, 0));
    auto bar = barOf(cellAt(pager, 1));
    ASSERT_TRUE(pager.previewIV);
    EXPECT_FALSE(pager.previewIV->isHidden());
    // The last subview is drawn on top, so the preview covers the rest of the pager.
    EXPECT_EQ(pager.subviews().back(), pager.previewIV);
    EXPECT_TRUE(pager.backBtn->isHidden());
    EXPECT_TRUE(pager.bannerContentV->isHidden());
    EXPECT_TRUE(bar->isHidden());
    pager.tapPreviewGR();
    EXPECT_TRUE(pager.previewIV->isHidden());
    EXPECT_FALSE(pager.backBtn->isHidden());
    EXPECT_FALSE(pager.bannerContentV->isHidden());
    EXPECT_FALSE(bar->isHidden());
}

// --- Downloads: the quota and the avatar gate ---

// Whether the item's download went through the gate (the gate marks the item as watched; with the gate's
// switch off it starts the download at once).
bool gated(const std::string& id) {
    return PhotoDetailViewModel::getCurrentImgIsWatchedWithImgId(id);
}

// Reads the route of each tap as a letter. With 2 free, 1 video and an interval of 2 the taps run
// FF, G, FF, G, FF; with 0 free at the start the gate comes first, GFFG. An interval of 0 stays at
// the gate after the first free one, and a negative free count never reaches it.
TEST_F(StaticDetailTest, StaticPagerCountsItsOwnFreeDownloadsAndVideoCycles) {
    struct Case {
        const char* name;
        int origin, videos, interval;
        std::string routes;  // F free, G gate, per tap
    };
    int round = 0;
    for (const Case& c : {Case{"two free, one video, two free", 2, 1, 2, "FFGFFGFF"},
                          Case{"no free downloads after the videos", 1, 1, 0, "FGGG"},
                          Case{"no free downloads at all", 0, 1, 2, "GFFG"},
                          Case{"negative free count never starts", -1, 1, 0, "FFFF"}}) {
        SCOPED_TRACE(c.name);
        auto& info = PublicUserInfo::getInfo();
        // The limits sit in the shared info, so they are set anew for each row before its pager is
        // built.
        info.paper_down_originnnum = c.origin;
        info.paper_down_watchvideomnum = c.videos;
        info.paper_down_intervalznum = c.interval;
        // The gate's mark belongs to the image id and would outlast the round, so each row gets
        // ids of its own, such as Q1-0 and Q2-0.
        const std::string prefix = "Q" + std::to_string(++round) + "-";
        const int n = static_cast<int>(c.routes.size());
        auto detail = shownDetail(listOf(n, prefix), 0, 1, 1);
        auto& pager = *detail->detailView;
        std::string routes;
        for (int i = 0; i < n; ++i) {
            // The download acts on the item at this index, so moving it gives each tap a fresh
            // item without scrolling.
            pager.scrollCurrentIndex = i;
            pager.tapDownloadBtnActionInDetail();
            const bool viaGate = gated(prefix + std::to_string(i));
            routes += viaGate ? 'G' : 'F';
            // What the download object reports when it has asked for the rewarded video.
            if (viaGate) pager.photoDetailVM->setVideoFlagBlock(true);
        }
        EXPECT_EQ(routes, c.routes);
        // The counter rises with each tap, gated or free: after the eight taps of the first row it
        // is 8, not 6.
        EXPECT_EQ(pager.freeNum, n);
    }
}

TEST_F(StaticDetailTest, DownloadLogsItsEventsByOriginAndASecondTapWhileItRunsIsRefused) {
    auto detail = shownDetail(listOf(2), 0, 1, 1, false, [](StaticPaperDetailViewController& d) {
        d.comingType = 2;
        d.umengComingType = 6;
    });
    auto& pager = *detail->detailView;
    // The picture never comes while the test looks: the save stays under way.
    backend.holdPictures();
    // Events from opening the screen are dropped, so the list below holds only what the tap logs.
    UmengAnalytics::clearRecordedEvents();
    pager.tapDownloadBtnActionInDetail();
    std::vector<std::pair<std::string, std::string>> events;
    for (const auto& e : UmengAnalytics::recordedEvents())
        if (e.kind == AnalyticsRecord::Kind::Event) events.emplace_back(e.eventId, e.label);
    // The vectors are compared in order, so the sequence of the four events matters as well as
    // their labels.
    EXPECT_EQ(events, (std::vector<std::pair<std::string, std::string>>{
                          {"TotalStaticpaperDetailEvent", "点击下载按钮次数"},
                          {"UmengSynPageEvent", "下载静态壁纸合辑内容的次数"},
                          {"HomepageDownNumEvent", "下载静态壁纸的次数"},
                          {"HomepageDownEvent", "下载静态壁纸合辑内容的次数"}}));
    ASSERT_TRUE(pager.photoDetailVM);
    EXPECT_EQ(pager.photoDetailVM->imgId(), "S-0");
    EXPECT_EQ(pager.photoDetailVM->sourceUrlStr, (*pager.listDataMuArr)[0]->sourceUrl);
    EXPECT_TRUE(pager.photoDetailVM->isStaticPaperFlag);
    EXPECT_FALSE(pager.photoDetailVM->isAvatar);

    // The running save is looked up by the picture's address. The checks below need it under way,
    // which is why the picture is held at the server.
    ASSERT_TRUE(pager.photoDetailVM->isStaticSaveRunning((*pager.listDataMuArr)[0]->sourceUrl));
    // A download or set-wallpaper tap while the save runs is refused without a word, as on the live
    // detail: no toast, no event, nothing counted.
    const UIViewPtr loader = pager.lottieLoadingView;
    for (const bool setting : {false, true}) {
        SCOPED_TRACE(setting ? "set as wallpaper" : "download");
        UmengAnalytics::clearRecordedEvents();
        if (setting)
            pager.tapSettingBtnAction();
        else
            pager.tapDownloadBtnActionInDetail();
        advance(0.1);
        EXPECT_FALSE(onScreen("正在下载，请稍候"));
        EXPECT_FALSE(SVProgressHUD::isVisible());
        EXPECT_TRUE(UmengAnalytics::recordedEvents().empty());
        EXPECT_EQ(pager.freeNum, 1) << "the tap while the save runs counts nothing";
        // The same loading view as before the tap: a refused tap must not put up a second one.
        EXPECT_EQ(pager.lottieLoadingView, loader);
        EXPECT_FALSE(pager.photoDetailVM->isSetting);
    }
}

TEST_F(StaticDetailTest, APageAnswerCountsWhenItsCodeReadsAsZero) {
    struct Case {
        const char* name;
        json code;
        bool appended;
    };
    // A code beyond 64 bits is not 0: the refused page's items are not appended.
    for (const Case& c :
         {Case{"number", 0, true}, Case{"text", "0", true}, Case{"text one", "1", false},
          Case{"number one", 1, false}, Case{"text past 64 bits", "99999999999999999999", false},
          Case{"1e20", 1e20, false}, Case{"unsigned 64-bit maximum", 18446744073709551615ULL, false},
          Case{"no number", "ok", false}}) {
        SCOPED_TRACE(c.name);
        // The code and the base are captured by value, because the handler runs on the server's
        // thread.
        backend.on(kListPath, [code = c.code, base = backend.base()](const SentRequest&) {
            json page = pageJSON({"N-1"}, 3, base);
            page["code"] = code;
            return Answer{200, page.dump()};
        });
        auto list = listOf(2);
        auto detail = shownDetail(list, 0, 1, 3, false,
                                  [](StaticPaperDetailViewController& d) { d.listCategoryId = "C-1"; });
        auto& pager = *detail->detailView;
        restOn(pager, 1);
        // Waits for the end of the request in both outcomes; waiting for a longer list would never
        // finish in the refused rows.
        waitUntil([&] { return !pager.isRequestingNextPage(); });
        EXPECT_EQ(list->size(), c.appended ? 3u : 2u);
        // The page advances together with the list: an accepted code gives three items and page 2,
        // a refused one leaves two items and page 1.
        EXPECT_EQ(pager.page, c.appended ? 2 : 1);
    }
}

// The first pager's three downloads go free, gated, free, so it is the second tap that meets the
// gate. Once that pager has been through it, a newly built one gates nothing.
TEST_F(StaticDetailTest, AvatarGateUnlocksOnlyTheSecondDownloadOfTheFirstAvatarPagerInALaunch) {
    auto firstList = listOf(3, "A-");
    auto first = shownDetail(firstList, 0, 1, 1, true);
    std::string routes;
    for (int i = 0; i < 3; ++i) {
        first->detailView->scrollCurrentIndex = i;
        first->detailView->tapDownloadBtnActionInDetail();
        routes += gated("A-" + std::to_string(i)) ? 'G' : 'F';
    }
    EXPECT_EQ(routes, "FGF");
    // The flag is in the user defaults and not in the pager, so it is still there when the next
    // pager is built.
    EXPECT_TRUE(NSUserDefaults::standardUserDefaults().boolForKey("AvatarDownUserDefault"));
    EXPECT_TRUE(first->detailView->photoDetailVM->isAvatar);

    // New ids are needed here: marks left on the A- items would otherwise read as gated again.
    auto second = shownDetail(listOf(3, "B-"), 0, 1, 1, true);
    routes.clear();
    for (int i = 0; i < 3; ++i) {
        second->detailView->scrollCurrentIndex = i;
        second->detailView->tapDownloadBtnActionInDetail();
        routes += gated("B-" + std::to_string(i)) ? 'G' : 'F';
    }
    EXPECT_EQ(routes, "FFF");
}

}  // namespace
}  // namespace static_detail_test
