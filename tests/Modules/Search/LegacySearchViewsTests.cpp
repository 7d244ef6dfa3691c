// The search views that no screen opens, driven directly: the dark search bar (the same for any type,
// its return key, the placeholder before and after 13), the static results stub, the strip cell, the
// search-find view model against canned answers, and the search-find view (entry bar geometry, hot
// words, entry buttons, folding on scroll, the strips it answers for and their headings).

#include <cmath>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "Common/SuperTableView.hpp"
#include "Common/UIBaseNavigationController.hpp"
#include "Common/UIColorHex.hpp"
#include "Creation/TempleDesCollectionViewCell.hpp"
#include "Graphics/UIFont.hpp"
#include "Graphics/UIImage.hpp"
#include "Platform/Network/LoopbackServer.hpp"
#include "SDKs/UmengAnalytics.hpp"
#include "Search/SearchBarSuperView.hpp"
#include "Search/SearchFindCView.hpp"
#include "Search/SearchFindViewModel.hpp"
#include "Search/SearchTableViewCell.hpp"
#include "Search/StaticPaperSearchViewController.hpp"
#include "Support/GeometryPrinters.hpp"
#include "Support/ShellTestSupport.hpp"
#include "UIKit/UIDevice.hpp"
#include "UIKit/UINavigationController.hpp"

namespace {

using json = nlohmann::json;

::testing::AssertionResult rectNear(const CGRect& actual, const CGRect& expected) {
    // The expected sizes mix float and double (W * 40 / 375 in float, say), so a hundredth of a
    // point is allowed on each edge. The comparison is strict: a difference of exactly 0.01
    // already counts as a mismatch.
    const double tolerance = 0.01;
    if (std::fabs(actual.origin.x - expected.origin.x) < tolerance &&
        std::fabs(actual.origin.y - expected.origin.y) < tolerance &&
        std::fabs(actual.size.width - expected.size.width) < tolerance &&
        std::fabs(actual.size.height - expected.size.height) < tolerance)
        return ::testing::AssertionSuccess();
    // Both rectangles are printed whole, so a failed layout check shows which edge moved.
    return ::testing::AssertionFailure()
           << NSStringFromCGRect(actual) << " is not " << NSStringFromCGRect(expected);
}

// The view's frame is relative to its own superview, so the bounds are converted instead. That
// works through any number of levels between the view and the ancestor.
CGRect frameIn(const UIView& view, const UIView& ancestor) {
    return view.convertRectToView(view.bounds(), &ancestor);
}

// Runs the real request code against a loopback server. A test cans an answer by path tail, calls
// the view model, and later reads back what was asked. The server's handler and the test body run
// on different threads, so the answers and the request log are touched only under the mutex. A
// plain controller is shown as host for the views under test.
class LegacySearchTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        // One handler takes every POST path, so a test needs to register no routes. It captures
        // the fixture, which means the server has to be stopped before the fixture's members go
        // away.
        backend.server.Post(R"(.*)", [this](const httplib::Request& request, httplib::Response& response) {
            std::lock_guard lock(mutex);
            // A request is logged before an answer is looked up, so one that ends in 404 is logged
            // too. A parameter that was not sent reads as an empty string: page 2 with size 16 and
            // no tag gives "path?&2&16".
            asked.push_back(request.path + "?" + request.get_param_value("syneretizeId") + "&" +
                            request.get_param_value("page") + "&" + request.get_param_value("pageSize"));
            // Matching by the end of the path leaves out whatever the base address puts in front.
            // If two tails fit, the first in the map's key order wins.
            for (const auto& [tail, answer] : answers) {
                if (!request.path.ends_with(tail)) continue;
                // A failing status goes out without its canned body, so the failure cases test the
                // status alone.
                if (answer.status != 200) {
                    response.status = answer.status;
                    return;
                }
                response.set_content(answer.body, "application/json");
                return;
            }
            // A path without a canned answer fails visibly instead of leaving the caller waiting.
            response.status = 404;
        });
        // The server is running before its address is handed to the build settings, and both are
        // done before a screen is shown, so no request can go to another backend.
        backend.start();
        BuildSettings::setBackendOverride(backend.url(""));
        host = std::make_shared<UIViewController>();
        show(host);
    }
    void TearDown() override {
        // The order matters: the fixture lets go of its host, the main loop then runs the work
        // still queued, and only afterwards does the server stop.
        host.reset();
        RunLoop::main().drain();
        backend.stop();
        // The device is shared by all tests in the process, and the placeholder test leaves it on
        // 13.0, so the version is put back here.
        UIDevice::currentDevice().setSystemVersion("15.0");
        ShellTest::TearDown();
    }

    // One prepared answer. The body is kept as raw text, so it can also be empty or not describe
    // an object.
    struct Canned {
        int status = 200;
        std::string body;
    };
    void answer(const std::string& pathTail, const json& body) {
        std::lock_guard lock(mutex);
        answers[pathTail] = {200, body.dump()};
    }
    // Stores the body unparsed and replaces an earlier answer for the same tail. The table-driven
    // tests rely on this to change the answer from case to case within one test.
    void answerRaw(const std::string& pathTail, int status, const std::string& body) {
        std::lock_guard lock(mutex);
        answers[pathTail] = {status, body};
    }
    // Returns a copy made under the lock, so the caller can go through it while the server is
    // still logging.
    std::vector<std::string> requests() {
        std::lock_guard lock(mutex);
        return asked;
    }

    // Declared before the members its handler uses, so it would be destroyed after them. Stopping
    // it in TearDown keeps the handler from running once they are gone.
    LoopbackServer backend;
    std::mutex mutex;
    // Keyed by the tail of the path and guarded by the mutex.
    std::map<std::string, Canned> answers;
    // Requests in order of arrival, never cleared during a test, so front() is the request of the
    // first case.
    std::vector<std::string> asked;
    UIViewControllerPtr host;
};

// --- The dark search bar ---------------------------------------------------------------------------------

class SearchBarTest : public LegacySearchTest {
protected:
    // The bar placed as the static-wallpaper screen places it: 12 in from the sides, 66 tall.
    SearchBarSuperViewPtr place(NSInteger typ) {
        // The initialiser gives no size: the bar stays at zero until its owner sets a frame. Its
        // inner frames are read by the tests, hence the layout pass before it is returned.
        auto bar = SearchBarSuperView::initWithTyp(typ);
        EXPECT_EQ(bar->frame(), CGRectZero);
        const CGFloat W = UIScreen::mainScreen().bounds().size.width;
        bar->setFrame(CGRectMake(12, 44, W - 24, 66));
        host->view()->addSubview(bar);
        host->view()->layoutIfNeeded();
        return bar;
    }
    // Looks only at the field's direct subviews and returns the first label, or null if there is
    // none. The caller uses it on a field without typed text.
    static std::shared_ptr<UILabel> labelOf(UITextField& field) {
        for (const auto& subview : field.subviews())
            if (auto label = std::dynamic_pointer_cast<UILabel>(subview)) return label;
        return nullptr;
    }
};

// The types include a negative and a far too large number, to show that the argument changes
// nothing in what is checked here.
TEST_F(SearchBarTest, AnyTypeGivesTheSameBar) {
    for (const char* profile : {"se", "x", "8"}) {
        SCOPED_TRACE(profile);
        useProfile(profile);
        // The host is shown again after the profile change, before a bar is placed in it, since
        // the bar's width is taken from the current screen.
        show(host);
        const float W = float(UIScreen::mainScreen().bounds().size.width);
        // The height scales with the screen: 40 at a width of 375.
        const float h = W * 40 / 375;
        for (NSInteger typ : {0L, 1L, -7L, 99L}) {
            SCOPED_TRACE(typ);
            auto bar = place(typ);
            // The button is centred in a scaled height of 62, not in the 66 of the bar's frame. At
            // a width of 375 that is y = 31 - 20 = 11, with a width of 351.
            EXPECT_TRUE(
                rectNear(bar->searchBarBtn->frame(), CGRectMake(0, (W * 62 / 375) / 2 - h / 2, W - 24, h)));
            EXPECT_EQ(bar->searchBarBtn->layer()->cornerRadius(), 4);
            EXPECT_TRUE(bar->searchBarBtn->clipsToBounds());
            EXPECT_TRUE(bar->searchBarBtn->backgroundColor()->isEqual(*UIColor::colorWithWhite(1, 0.2)));
            // The bar leaves searchIV null, yet the icon's width still counts in the field's
            // offset checked below.
            EXPECT_EQ(bar->searchIV, nullptr);

            const auto icon = UIImage::imageNamed("search_searchIV");
            ASSERT_NE(icon, nullptr);
            const CGRect field = bar->searchTF->frame();
            EXPECT_EQ(bar->searchTF->superview().get(), bar->searchBarBtn.get());
            // The field lies in the button's coordinates. It begins after 10, the icon and 12
            // more, and takes all that is left up to the button's right edge.
            EXPECT_TRUE(rectNear(field, CGRectMake(10 + icon->size().width + 12, 0,
                                                   W - 24 - (10 + icon->size().width + 12), h)));
            EXPECT_EQ(bar->searchTF->returnKeyType, UIReturnKeyType::Search);
            EXPECT_EQ(bar->searchTF->clearButtonMode(), UITextFieldViewMode::WhileEditing);
            EXPECT_TRUE(bar->searchTF->textColor()->isEqual(*UIColor::whiteColor()));
            ASSERT_NE(bar->searchTF->attributedPlaceholder(), nullptr);
            EXPECT_EQ(bar->searchTF->attributedPlaceholder()->string(), "搜索想要的壁纸");
            // Taken off again so that the next type's bar is measured alone on the host.
            bar->removeFromSuperview();
        }
    }
}

// The version is set before the bar is made, because the choice between an attributed and a plain
// placeholder falls while the bar is being built. Two bars on either side of 13 show both
// branches.
TEST_F(SearchBarTest, BelowThirteenThePlaceholderLabelCarriesColourAndFont) {
    UIDevice::currentDevice().setSystemVersion("12.4");
    auto bar = place(0);
    EXPECT_EQ(bar->searchTF->attributedPlaceholder(), nullptr);
    EXPECT_EQ(bar->searchTF->placeholder(), "搜索想要的壁纸");
    ASSERT_NE(bar->searchTF->placeholderLabelTextColor(), nullptr);
    EXPECT_TRUE(bar->searchTF->placeholderLabelTextColor()->isEqual(*UIColor::colorWithWhite(1, 0.5)));
    EXPECT_EQ(bar->searchTF->placeholderLabelFont()->pointSize(), 16);
    // The accessors above could merely return stored values. Finding the label itself shows that
    // text and colour reach what is drawn.
    const auto label = labelOf(*bar->searchTF);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "搜索想要的壁纸");
    EXPECT_TRUE(label->textColor()->isEqual(*UIColor::colorWithWhite(1, 0.5)));

    UIDevice::currentDevice().setSystemVersion("13.0");
    // A new bar is needed here, as the first one was already set up for 12.4.
    auto newer = place(0);
    ASSERT_NE(newer->searchTF->attributedPlaceholder(), nullptr);
    EXPECT_FALSE(newer->searchTF->placeholderLabelTextColor()->isEqual(*UIColor::colorWithWhite(1, 0.5)))
        << "from 13 on the label keeps the field's default";
}

TEST_F(SearchBarTest, ReturnHandsTheTextOnUnexaminedAndEndsEditing) {
    auto bar = place(0);
    std::vector<std::string> searched;
    bar->tapSearchTFButtonBlock = [&](const std::string& text) { searched.push_back(text); };
    // A text with an inner space and punctuation, then an empty one: both must arrive as typed,
    // neither trimmed nor held back.
    for (const std::string text : {"猫 咪!", ""}) {
        ASSERT_TRUE(bar->searchTF->becomeFirstResponder());
        bar->searchTF->setText(text);
        // The newline goes through the window to the first responder, the way the return key does,
        // so the field has to be editing first.
        window->handleTextInput("\n");
        EXPECT_FALSE(bar->searchTF->isEditing());
    }
    // Two entries show that each return calls the block exactly once, the empty text included.
    EXPECT_EQ(searched, (std::vector<std::string>{"猫 咪!", ""}));

    // The block is optional. Without it the return key must still end editing and leave the text
    // alone.
    bar->tapSearchTFButtonBlock = nullptr;
    ASSERT_TRUE(bar->searchTF->becomeFirstResponder());
    bar->searchTF->setText("abc");
    window->handleTextInput("\n");
    EXPECT_FALSE(bar->searchTF->isEditing()) << "with no block the return key only ends editing";
    EXPECT_EQ(bar->searchTF->text(), "abc");
}

// --- The static results stub -----------------------------------------------------------------------------

TEST_F(LegacySearchTest, StaticResultsStubIsADarkPageView) {
    auto root = std::make_shared<UIViewController>();
    auto navigation = UIBaseNavigationController::initWithRootViewController(root);
    show(navigation);
    // Cleared after the navigation controller is shown and before the push, so that the log holds
    // only what the results page and its removal cause.
    UmengAnalytics::clearRecordedEvents();
    auto results = std::make_shared<StaticPaperSearchViewController>();
    results->searchStr = "猫";
    navigation->pushViewController(results, false);
    advance(1);
    EXPECT_TRUE(navigation->isNavigationBarHidden());
    EXPECT_TRUE(results->view()->backgroundColor()->isEqual(*UIColorHex::colorWithHexString("161922")));
    // A search text was set, yet the page builds no subview and no result view from it.
    EXPECT_TRUE(results->view()->subviews().empty());
    EXPECT_EQ(results->searchResultView, nullptr);

    // Cancel has to pop the page, which also produces the PageEnd record expected below.
    results->tapCancelBtnAction();
    advance(1);
    EXPECT_EQ(navigation->topViewController(), root);
    std::vector<std::pair<AnalyticsRecord::Kind, std::string>> pages;
    // Ordinary events are left out; only the page records and their order matter. One begin and
    // one end prove that the page is neither counted twice nor left open.
    for (const auto& record : UmengAnalytics::recordedEvents())
        if (record.kind != AnalyticsRecord::Kind::Event) pages.emplace_back(record.kind, record.page);
    EXPECT_EQ(pages, (std::vector<std::pair<AnalyticsRecord::Kind, std::string>>{
                         {AnalyticsRecord::Kind::PageBegin, "静态壁纸搜索结果页"},
                         {AnalyticsRecord::Kind::PageEnd, "静态壁纸搜索结果页"}}));
}

// --- The search-find view model --------------------------------------------------------------------------

TEST_F(LegacySearchTest, HotWordsCompleteOnceWithTheWordsOfANonEmptyObject) {
    // One answer of the server and what the completion block must then receive.
    struct Case {
        const char* name;
        int status;
        std::string body;
        std::vector<std::string> words;
        int total;
    };
    // Loosely typed values are accepted: the page count "16" is read as 16 and the name 7 becomes
    // "7". An empty object, an array, a missing data field and a failed request all end in no
    // words and 0 pages.
    const Case cases[] = {
        {"words",
         200,
         json{{"code", 0},
              {"data",
               {{"totalPageCount", "16"},
                {"list", {{{"id", 1}, {"name", "大海"}}, {{"id", 2}, {"name", 7}}}}}}}
             .dump(),
         {"大海", "7"},
         16},
        {"empty data", 200, json{{"code", 0}, {"data", json::object()}}.dump(), {}, 0},
        {"array data", 200, json{{"code", 0}, {"data", json::array({1})}}.dump(), {}, 0},
        {"no data", 200, json{{"code", 1}}.dump(), {}, 0},
        {"failure", 500, "", {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        answerRaw("/search/getPageHotSearchs.do", c.status, c.body);
        int calls = 0;
        std::vector<std::string> words;
        // Starts at a value no case expects, so an answer of 0 pages differs from a block that
        // never set it.
        int total = -1;
        // The block writes to locals of this loop pass, so the pass must not end before the block
        // has run.
        SearchFindViewModel::getHotSearchWordsWithPage("2", "16", [&](auto list, int pages) {
            ++calls;
            for (const auto& model : list) words.push_back(model->hotSearchName);
            total = pages;
        });
        waitUntil([&] { return calls > 0; });
        // Half a second more after the first call, so that a second completion would show up in
        // the count.
        advance(0.5);
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(words, c.words);
        EXPECT_EQ(total, c.total);
    }
    // The first parameter is empty because hot words are asked for without a tag id; page and page
    // size follow as given.
    EXPECT_EQ(requests().front(), "/search/getPageHotSearchs.do?&2&16");
}

TEST_F(LegacySearchTest, HotTagsCompleteOnceWhateverTheAnswer) {
    struct Case {
        const char* name;
        int status;
        std::string body;
        std::vector<std::string> titles;
    };
    // The first tag has a numeric id and one image; the second has its id as text and no image
    // list. Both must come through.
    const json tags =
        json::array({{{"syneretizeId", 4}, {"name", "海边"}, {"imgList", json::array({{{"id", 1}}})}},
                     {{"syneretizeId", "5"}, {"name", "星空"}}});
    // Here data has to be an array, the reverse of the hot words: the same tags wrapped in an
    // object give nothing. An empty body and the valid JSON value null must complete as well, with
    // an empty list.
    const Case cases[] = {
        {"tags", 200, json{{"code", 0}, {"data", tags}}.dump(), {"海边", "星空"}},
        {"empty array", 200, json{{"code", 0}, {"data", json::array()}}.dump(), {}},
        {"dictionary data", 200, json{{"code", 0}, {"data", {{"list", tags}}}}.dump(), {}},
        {"no data", 200, json{{"code", 0}}.dump(), {}},
        {"no answer", 200, "", {}},
        {"null answer", 200, "null", {}},
        {"failure", 503, "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        answerRaw("/liveWallpaper/getHotSyn.do", c.status, c.body);
        int calls = 0;
        std::vector<std::string> titles;
        SearchFindViewModel::HotTags got;
        SearchFindViewModel::getHotSynNetDataWithCompleteBlock([&](auto list) {
            ++calls;
            got = list;
            for (const auto& tag : list) titles.push_back(tag->tagTitle);
        });
        // Waiting for the call rather than for tags is what lets the empty cases finish.
        waitUntil([&] { return calls > 0; });
        advance(0.5);
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(titles, c.titles);
        // Only the first case delivers tags. Its id was sent as the number 4 and has to arrive as
        // the text "4".
        if (!got.empty()) {
            EXPECT_EQ(got[0]->tagId, "4");
            EXPECT_EQ(got[0]->images.size(), 1u);
        }
    }
}

TEST_F(LegacySearchTest, TagImagesAskByTagIdAndReadAnyObjectData) {
    struct Case {
        const char* name;
        int status;
        std::string body;
        std::size_t count;
        int total;
    };
    // The second item has no address but still counts as an image.
    const json items = json::array({{{"id", 1}, {"visitUrl", "https://cdn.test/a.mp4"}}, {{"id", 2}}});
    // The list is read from an object only, so the same items as a bare array give a count of 0.
    // The page count comes as a number here, where the hot words had it as text.
    const Case cases[] = {
        {"items", 200, json{{"code", 0}, {"data", {{"list", items}, {"totalPageCount", 3}}}}.dump(), 2, 3},
        {"empty object", 200, json{{"code", 0}, {"data", json::object()}}.dump(), 0, 0},
        {"array data", 200, json{{"code", 0}, {"data", items}}.dump(), 0, 0},
        {"failure", 500, "", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        answerRaw("/liveWallpaper/syneretizeImgs.do", c.status, c.body);
        int calls = 0;
        // Begins at 99 so that a reported count of 0 is told apart from a count never reported.
        std::size_t count = 99;
        int total = -1;
        std::string first;
        SearchFindViewModel::getSynImgsWithTagId("t9", "2", "12", [&](auto list, int pages) {
            ++calls;
            count = list.size();
            total = pages;
            if (!list.empty()) first = list[0]->visitUrl;
        });
        waitUntil([&] { return calls > 0; });
        advance(0.5);
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(count, c.count);
        EXPECT_EQ(total, c.total);
        // The address can be checked only where the case expects an item; the other lists are
        // empty.
        if (c.count) {
            EXPECT_EQ(first, "https://cdn.test/a.mp4");
        }
    }
    // The tag id travels as syneretizeId, in front of page and page size.
    EXPECT_EQ(requests().front(), "/liveWallpaper/syneretizeImgs.do?t9&2&12");
}

// --- The strip cell --------------------------------------------------------------------------------------

TEST_F(LegacySearchTest, StripCellTakesTheTemplateNibAndFollowsItsFrame) {
    auto cell = std::make_shared<SearchTableViewCell>(UITableViewCellStyle::Default, "searchCell");
    ASSERT_NE(cell->homeCollectionView, nullptr);
    EXPECT_EQ(cell->homeCollectionView->superview().get(), cell->contentView().get());
    auto layout = std::dynamic_pointer_cast<UICollectionViewFlowLayout>(
        cell->homeCollectionView->collectionViewLayout());
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout->scrollDirection(), UICollectionViewScrollDirection::Horizontal);
    EXPECT_FALSE(cell->homeCollectionView->showsHorizontalScrollIndicator);
    EXPECT_FALSE(cell->homeCollectionView->showsVerticalScrollIndicator);
    EXPECT_TRUE(
        cell->homeCollectionView->backgroundColor()->isEqual(*UIColorHex::colorWithHexString("161922")));

    // The second frame is smaller in both directions, which shows that the strip follows later
    // changes and not just its first layout.
    for (const CGRect frame : {CGRectMake(0, 0, 375, 200), CGRectMake(0, 0, 320, 150)}) {
        cell->setFrame(frame);
        cell->layoutIfNeeded();
        // The strip sits inside the content view, so its frame is converted to the cell before it
        // is compared with the cell's bounds.
        EXPECT_TRUE(rectNear(frameIn(*cell->homeCollectionView, *cell), cell->bounds()));
    }

    // What the cell registered is the template cell of its nib.
    auto find = std::make_shared<SearchFindCView>();
    find->setFrame(CGRectMake(0, 0, 375, 600));
    // The tag carries no images; the strip still has a first cell to show.
    find->photoDataArr = {HotTagsModel::initWithTagTitleModel(json{{"name", "海边"}})};
    cell->setCollectionViewDataSourceDelegate(find, NSIndexPath{0, 0});
    EXPECT_EQ(cell->homeCollectionView->dataSource(), find);
    // Cells exist only after a layout pass, so asking for one before this would find nothing.
    cell->homeCollectionView->layoutIfNeeded();
    // The cast gives null both for a missing cell and for a cell of another class, so this one
    // check covers both.
    EXPECT_NE(std::dynamic_pointer_cast<TempleDesCollectionViewCell>(
                  cell->homeCollectionView->cellForItemAtIndexPath({0, 0})),
              nullptr);
}

// --- The search-find view ---------------------------------------------------------------------------------

class SearchFindViewTest : public LegacySearchTest {
protected:
    SearchFindCViewPtr makeView(const CGRect& frame) {
        auto view = std::make_shared<SearchFindCView>();
        // The view has no size of its own; each test gives it a frame before it builds the parts.
        EXPECT_EQ(view->frame(), CGRectZero);
        view->setFrame(frame);
        host->view()->addSubview(view);
        return view;
    }
    // The block also holds a heading and other fixed parts, so the word buttons are told apart by
    // their tags. The unchecked cast relies on tags from the base upwards being used for buttons
    // alone. The order is that of the subviews.
    static std::vector<UIButtonPtr> wordButtons(const SearchFindCView& view) {
        std::vector<UIButtonPtr> out;
        for (const auto& subview : view.hotSearchView()->subviews())
            if (subview->tag >= SearchFindCView::kHotWordTagBase)
                out.push_back(std::static_pointer_cast<UIButton>(subview));
        return out;
    }
    // Makes count entries numbered from 0, each with its own address; a count of 0 gives an empty
    // array.
    static json images(int count) {
        json list = json::array();
        for (int i = 0; i < count; ++i)
            list.push_back({{"id", i}, {"visitUrl", "https://cdn.test/" + std::to_string(i) + ".jpg"}});
        return list;
    }
};

TEST_F(SearchFindViewTest, EntryBarFollowsTheScreenWidth) {
    for (const char* profile : {"se", "8", "x", "xr"}) {
        SCOPED_TRACE(profile);
        // A profile the screen does not know is passed over, so the list may name more devices
        // than are available.
        if (!UIScreen::profileNamed(profile)) continue;
        useProfile(profile);
        show(host);
        const CGSize screen = UIScreen::mainScreen().bounds().size;
        // The scaled bar height: 40 at a width of 375, and in proportion on other screens.
        const float B = float(screen.width) * 40 / 375;
        auto view = makeView(CGRectMake(0, 0, screen.width, screen.height));
        view->createSearchV();
        view->layoutIfNeeded();
        EXPECT_TRUE(view->backgroundColor()->isEqual(*UIColorHex::colorWithHexString("161922")));
        EXPECT_TRUE(rectNear(view->searchBarBtn->frame(), CGRectMake(12, 12, screen.width - 24, B)));
        // This height is more than the button's own: at a width of 375 it is 40 + 17 = 57.
        EXPECT_FLOAT_EQ(view->searchBtnHeight, B + 17);
        EXPECT_EQ(view->searchBarBtn->layer()->cornerRadius(), 4);
        EXPECT_TRUE(view->searchBarBtn->layer()->masksToBounds());

        const auto icon = UIImage::imageNamed("search_searchIV");
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(view->searchLab->text(), "搜索想要的壁纸");
        EXPECT_EQ(view->searchLab->font()->pointSize(), 16);
        EXPECT_TRUE(view->searchLab->textColor()->isEqual(*UIColor::colorWithWhite(1, 0.5)));
        // The label starts 22 plus the icon's width into the button and ends at its right edge, so
        // x and width add up to the button's width, screen.width - 24.
        EXPECT_TRUE(
            rectNear(view->searchLab->frame(),
                     CGRectMake(22 + icon->size().width, 0, screen.width - 24 - 22 - icon->size().width, B)));
        EXPECT_EQ(view->searchBarBtn->allControlEvents(), 0u) << "the entry bar has no action";
        view->removeFromSuperview();
    }
}

TEST_F(SearchFindViewTest, HotWordsAreCutToFourCharactersInAGridOfFour) {
    EXPECT_EQ(SearchFindCView::hotWordTitle(std::string("情侣头像壁纸")), "情侣头像");
    EXPECT_EQ(SearchFindCView::hotWordTitle(std::string("abcd")), "abcd");
    EXPECT_EQ(SearchFindCView::hotWordTitle(std::string("")), "");
    // The limit counts UTF-16 units, not visible characters. Each wave takes two units, so four
    // units keep two of the three waves.
    EXPECT_EQ(SearchFindCView::hotWordTitle(std::string("🌊🌊🌊")), "🌊🌊") << "four UTF-16 units";
    auto named = HotSearchModel::initWithModel(json{{"name", "星空夜景美图"}});
    EXPECT_EQ(SearchFindCView::hotWordTitle(named), "星空夜景");
    // A null model gives an empty title instead of failing.
    EXPECT_EQ(SearchFindCView::hotWordTitle(HotSearchModelPtr()), "");

    useProfile("8");
    show(host);
    const CGFloat W = 375;
    auto view = makeView(CGRectMake(0, 0, W, 667));
    // Models and plain strings may be mixed in one list. Six words are enough to spill into a
    // second row, and two of them are long enough to be cut.
    view->hotSearchDataArr = {named,
                              std::string("大海"),
                              std::string("悲伤的孤独者"),
                              std::string("a"),
                              std::string("可爱"),
                              std::string("猫")};
    std::vector<NSInteger> tapped;
    view->tapHotSearchBtnBlock = [&](NSInteger index) { tapped.push_back(index); };
    view->createSearchV();
    view->createTableViewHeaderView();
    ASSERT_NE(view->hotSearchView(), nullptr);
    EXPECT_EQ(view->hotSearchView()->superview().get(), view->tableHeaderView.get());

    const auto words = wordButtons(*view);
    ASSERT_EQ(words.size(), 6u);
    const std::vector<std::string> titles{"星空夜景", "大海", "悲伤的孤", "a", "可爱", "猫"};
    // The heading's height depends on the font, so it is measured from the label with that text
    // rather than written down. If the label is missing the result is 0 and the assertion below
    // stops the test.
    const CGFloat L = [&] {
        for (const auto& subview : view->hotSearchView()->subviews())
            if (subview->displayedText() == "热门搜索") return subview->frame().size.height;
        return CGFloat(0);
    }();
    ASSERT_GT(L, 0);
    // Four columns with five gaps of 12 between and around them: (375 - 60) / 4 = 78.75.
    const CGFloat w = (W - 60) / 4;
    for (std::size_t i = 0; i < words.size(); ++i) {
        SCOPED_TRACE(i);
        // Column and row follow from the position. Word 5 is in column 1 of row 1, so x = 24 +
        // 78.75 = 102.75 and y = L + 10 + 52, a row step being 40 for the button and 12 for the
        // gap.
        const NSInteger c = NSInteger(i) % 4, r = NSInteger(i) / 4;
        EXPECT_EQ(words[i]->titleForState(UIControlStateNormal), titles[i]);
        EXPECT_EQ(words[i]->tag, long(1300 + i));
        EXPECT_TRUE(rectNear(words[i]->frame(), CGRectMake((c + 1) * 12 + c * w, L + 10 + 52 * r, w, 40)));
        EXPECT_EQ(words[i]->layer()->cornerRadius(), 2);
    }
    // Tapped out of order to show that the block gets the word's position from 0 and not its tag
    // of 1300 and up.
    words[5]->sendActionsForControlEvents(UIControlEventTouchUpInside);
    words[0]->sendActionsForControlEvents(UIControlEventTouchUpInside);
    EXPECT_EQ(tapped, (std::vector<NSInteger>{5, 0}));

    // Heights: the block, where the block would sit on the page, and the header around it.
    const float Hh = float(L) + 24 + 80 + 15;
    // The sum is 147: 40 and 12 for the entry bar and its margin, the rest for the spacing and the
    // row of entry buttons above the block.
    const float Yh = 40.0f + 12 + 14 + 50 + 17 + 14;
    EXPECT_TRUE(rectNear(view->hotSearchView()->frame(), CGRectMake(0, 17, W, Hh)));
    // Despite the block's own height being Hh, the saved value also includes the offset Yh, so it
    // marks where the block would end on the page.
    EXPECT_FLOAT_EQ(view->hotSearchViewHInSave, Hh + Yh);
    EXPECT_TRUE(rectNear(view->searchOriginFrame, CGRectMake(0, Yh, W, Hh)));
    EXPECT_TRUE(rectNear(view->tableHeaderView->frame(), CGRectMake(0, 0, W, Hh + 13)));
    ASSERT_NE(view->changeBatchBtn, nullptr);
    EXPECT_EQ(view->changeBatchBtn->titleForState(UIControlStateNormal), "换一批");
    EXPECT_NEAR(CGRectGetMaxX(view->changeBatchBtn->frame()), W - 12, 0.01);
    EXPECT_EQ(view->changeBatchBtn->allControlEvents(), 0u);

    // A rebuild replaces the words and keeps the one "换一批".
    const auto batch = view->changeBatchBtn;
    // The list goes from six words to one, so a button left over from the first build would show
    // in the counts below.
    view->hotSearchDataArr = {std::string("风景")};
    // The returned height is unchanged although one word fills only one row: it always allows for
    // two rows, the 80 in Hh.
    EXPECT_EQ(view->createHotSearchV(view->tableHeaderView), Hh);
    EXPECT_EQ(view->changeBatchBtn, batch);
    ASSERT_EQ(wordButtons(*view).size(), 1u);
    EXPECT_EQ(wordButtons(*view)[0]->titleForState(UIControlStateNormal), "风景");
    EXPECT_EQ(view->hotSearchView()->subviews().size(), 5u)
        << "flag, heading, corner mark, 换一批 and one word";
}

TEST_F(SearchFindViewTest, EntryButtonsAndTheListFoldAwayWhileScrolled) {
    useProfile("x");
    show(host);
    const CGSize screen = UIScreen::mainScreen().bounds().size;
    auto view = makeView(CGRectMake(0, 0, screen.width, screen.height));
    view->configUIInSearchFindVC();
    view->layoutIfNeeded();
    auto container = std::make_shared<UIView>(CGRectMake(0, 100, screen.width, 62));
    view->addSubview(container);
    // The method adds the three buttons to the given view and returns the height taken up by the
    // row.
    EXPECT_EQ(view->createSpecifyBtnWithSuperView(container), 62);
    // Three buttons with four gaps of 12: at a width of 375 each is 109 wide, and the second
    // begins at 12 + 121 = 133.
    const CGFloat width = (screen.width - 48) / 3;
    const struct {
        UIButtonPtr button;
        const char* title;
        const char* image;
    } entries[] = {{view->todayRecommendBtn, "今日推荐", "home_todayReco"},
                   {view->newestWallBtn, "最新壁纸", "home_newestWall"},
                   {view->hotListBtn, "热门榜单", "home_hotList"}};
    for (std::size_t i = 0; i < 3; ++i) {
        ASSERT_NE(entries[i].button, nullptr);
        EXPECT_EQ(entries[i].button->titleForState(UIControlStateNormal), entries[i].title);
        EXPECT_EQ(entries[i].button->backgroundImageForState(UIControlStateNormal)->name(), entries[i].image);
        EXPECT_TRUE(
            rectNear(entries[i].button->frame(), CGRectMake(12 + CGFloat(i) * (width + 12), 14, width, 50)));
        EXPECT_EQ(entries[i].button->allControlEvents(), 0u);
    }

    view->superTV = std::make_shared<SuperTableView>(CGRectMake(0, 300, screen.width, 400));
    // Unfolding puts the list back to this stored frame, so it has to be recorded before the first
    // fold.
    view->superTVOriginFrame = view->superTV->frame();
    view->addSubview(view->superTV);
    UIScrollView list(CGRectMake(0, 0, 100, 100));
    // The content is much taller than the bounds, which leaves room for the offset of 30 set next.
    list.setContentSize(CGSizeMake(100, 1000));
    list.setContentOffset(CGPointMake(0, 30));
    // The view reads only the scroll view it is handed, so a free-standing one can take the place
    // of a strip or list.
    view->setCollectionViewContentOffset(list);
    EXPECT_TRUE(view->hotSearchView()->isHidden());
    for (const auto& entry : entries) EXPECT_TRUE(entry.button->isHidden());
    // Folded, the list moves up to y = 14 and gets the screen's height less the bottom edge of the
    // entry bar.
    EXPECT_TRUE(rectNear(
        view->superTV->frame(),
        CGRectMake(0, 14, screen.width, screen.height - CGRectGetMaxY(view->searchBarBtn->frame()))));

    // Back at the top everything that was hidden must return, and the list takes exactly its
    // stored frame.
    list.setContentOffset(CGPointMake(0, 0));
    view->setCollectionViewContentOffset(list);
    EXPECT_FALSE(view->hotSearchView()->isHidden());
    for (const auto& entry : entries) EXPECT_FALSE(entry.button->isHidden());
    EXPECT_EQ(view->superTV->frame(), view->superTVOriginFrame);

    view->createNullView();
    ASSERT_NE(view->resultNilIV, nullptr);
    view->layoutIfNeeded();
    EXPECT_NEAR(CGRectGetMidX(view->resultNilIV->frame()), screen.width / 2, 0.01);
    EXPECT_NEAR(CGRectGetMidY(view->resultNilIV->frame()), screen.height / 2, 0.01);
    const auto nil = view->resultNilIV;
    // Hidden by hand so that the second call has something to do: it must show the same image view
    // again and not create another.
    nil->setHidden(true);
    view->createNullView();
    EXPECT_EQ(view->resultNilIV, nil);
    EXPECT_FALSE(nil->isHidden());
}

TEST_F(SearchFindViewTest, StripsShowTheSectionImagesAndReportTheTappedCell) {
    for (const char* profile : {"8", "x"}) {
        SCOPED_TRACE(profile);
        useProfile(profile);
        show(host);
        const CGSize screen = UIScreen::mainScreen().bounds().size;
        auto view = makeView(CGRectMake(0, 0, screen.width, screen.height));
        // The sections have different numbers of images, three and two; the strip below belongs to
        // the shorter one.
        view->photoDataArr = {
            HotTagsModel::initWithTagTitleModel(json{{"name", "海边"}, {"imgList", images(3)}}),
            HotTagsModel::initWithTagTitleModel(json{{"name", "星空"}, {"imgList", images(2)}})};
        // The strip of the second section, in a strip cell as the list would host it.
        auto cell = std::make_shared<SearchTableViewCell>(UITableViewCellStyle::Default, "searchCell");
        // The cell is 8 taller than its items, which makes room for the top inset: 208 at a width
        // of 375.
        cell->setFrame(CGRectMake(0, 60, screen.width, 8 + screen.width * 200 / 375));
        view->addSubview(cell);
        // The tag and the index path both name section 1. The tag is also what the tap block must
        // hand back.
        cell->homeCollectionView->tag = 1;
        cell->setCollectionViewDataSourceDelegate(view, NSIndexPath{1, 0});
        view->layoutIfNeeded();
        const auto& strip = cell->homeCollectionView;
        ASSERT_EQ(strip->numberOfSections(), 1);
        // There are three places although this section has only two images.
        ASSERT_EQ(strip->numberOfItemsInSection(0), 3);

        // Two side margins of 10 and two gaps of 8 are taken off before dividing: (375 - 20 - 16)
        // / 3 = 113.
        const float itemWidth = (float(screen.width) - 20 - 16) / 3;
        const CGFloat itemHeight = screen.width * 200 / 375;
        std::vector<CGRect> frames;
        for (NSInteger item = 0; item < 3; ++item) {
            auto shown = std::dynamic_pointer_cast<TempleDesCollectionViewCell>(
                strip->cellForItemAtIndexPath({0, item}));
            ASSERT_NE(shown, nullptr) << item;
            frames.push_back(shown->frame());
            EXPECT_NEAR(shown->frame().size.width, itemWidth, 0.01);
            EXPECT_NEAR(shown->frame().size.height, itemHeight, 0.01);
            EXPECT_EQ(shown->layer()->cornerRadius(), 5);
            ASSERT_NE(shown->livepaperFlagIV, nullptr);
            // The type and title of the shared template cell are not wanted in a strip and must be
            // hidden. The cell holds these views weakly, hence the lock.
            EXPECT_TRUE(shown->templeDesType.lock()->isHidden());
            EXPECT_TRUE(shown->templeDesTilte.lock()->isHidden());
            EXPECT_EQ(shown->templeDesBgIV.lock()->contentMode(), UIViewContentMode::ScaleAspectFill);
        }
        EXPECT_NEAR(frames[0].origin.x, 10, 0.01);
        EXPECT_NEAR(frames[0].origin.y, 8, 0.01);
        EXPECT_NEAR(frames[1].origin.x - CGRectGetMaxX(frames[0]), 8, 0.01);

        // Reloading keeps one flag per cell.
        strip->reloadData();
        // Cells can be reused after a reload, so a flag added at every configuration would pile up
        // on the same content view.
        strip->layoutIfNeeded();
        const auto again =
            std::dynamic_pointer_cast<TempleDesCollectionViewCell>(strip->cellForItemAtIndexPath({0, 0}));
        std::size_t flags = 0;
        // The flags are counted by image name among the content view's children, so one that the
        // cell no longer points to would be counted as well.
        for (const auto& subview : again->contentView()->subviews())
            if (auto image = std::dynamic_pointer_cast<UIImageView>(subview);
                image && image->image() && image->image()->name() == "livepaper_flag_img")
                ++flags;
        EXPECT_EQ(flags, 1u);

        std::vector<std::tuple<NSInteger, NSIndexPath, CGRect>> tapped;
        view->tapSearchCollectionCellBlock = [&](NSInteger tag, const NSIndexPath& path,
                                                 const CGRect& frame) {
            tapped.emplace_back(tag, path, frame);
        };
        // The third cell has no image of its own in this section, and a tap on it must be reported
        // all the same.
        const auto target = strip->cellForItemAtIndexPath({0, 2});
        const CGRect cellFrame = target->frame();
        const CGPoint converted = target->convertPointToView(cellFrame.origin, view.get());
        // Touches are given in window coordinates, so the middle of the cell is converted with no
        // target view, which means the window.
        const CGRect inWindow = target->convertRectToView(target->bounds(), nullptr);
        window->handleTouch(UITouchPhase::Began,
                            CGPointMake(CGRectGetMidX(inWindow), CGRectGetMidY(inWindow)), now());
        window->handleTouch(UITouchPhase::Ended,
                            CGPointMake(CGRectGetMidX(inWindow), CGRectGetMidY(inWindow)), now());
        // Runs what the touch queued without moving the clock on.
        advance(0);
        ASSERT_EQ(tapped.size(), 1u);
        EXPECT_EQ(std::get<0>(tapped[0]), 1);
        EXPECT_EQ(std::get<1>(tapped[0]).item, 2);
        const bool tall = std::string(profile) == "x";
        // The frame keeps the cell's x and size as they are in the strip. Its y is the converted
        // one plus 10, and 22 more on profile x.
        EXPECT_TRUE(rectNear(std::get<2>(tapped[0]),
                             CGRectMake(cellFrame.origin.x, converted.y + 10 + (tall ? 22 : 0),
                                        cellFrame.size.width, cellFrame.size.height)));

        // With this switch on, the view answers with no sections, so the strip is empty after a
        // reload even though the tags are still there.
        view->isShowFeedAdCell = true;
        strip->reloadData();
        strip->layoutIfNeeded();
        EXPECT_EQ(strip->numberOfSections(), 0);
        view->removeFromSuperview();
    }
}

TEST_F(SearchFindViewTest, SectionHeadingShowsTheTagAndReportsItsSection) {
    auto view = makeView(CGRectMake(0, 0, 375, 812));
    view->photoDataArr = {HotTagsModel::initWithTagTitleModel(json{{"name", "海边"}}),
                          HotTagsModel::initWithTagTitleModel(json{{"name", "星空"}})};
    std::vector<NSInteger> tapped;
    view->tapSectionHeaderBlock = [&](NSInteger section) { tapped.push_back(section); };
    // Section 5 lies beyond the two tags: its heading must have no text, but its button is still
    // there and reports 5. Taking 1 before 0 shows that the number comes from the argument and not
    // from the order of creation.
    for (NSInteger section : {1L, 0L, 5L}) {
        auto heading = view->createSectionHeaderView(section);
        // The heading comes without its final frame. The button and labels are measured only after
        // this frame and a layout pass.
        heading->setFrame(CGRectMake(0, 0, 375, 40));
        view->addSubview(heading);
        heading->layoutIfNeeded();
        ASSERT_EQ(heading->subviews().size(), 1u);
        auto button = std::dynamic_pointer_cast<UIButton>(heading->subviews()[0]);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->frame(), heading->bounds());
        // The section number is kept in the button's tag.
        EXPECT_EQ(button->tag, section);
        const auto texts = textsIn(*heading);
        EXPECT_EQ(texts, section == 5 ? std::vector<std::string>{}
                                      : std::vector<std::string>{section == 1 ? "星空" : "海边"});
        for (const auto& subview : button->subviews()) {
            auto label = std::dynamic_pointer_cast<UILabel>(subview);
            // The button's own title label is skipped; the checks apply to the labels added to it.
            // With this heading they end at the bottom edge, 40, and at x = 325, leaving 50 free
            // on the right.
            if (label && label != button->titleLabel()) {
                EXPECT_TRUE(label->textColor()->isEqual(*UIColorHex::colorWithHexString("F60074")));
                EXPECT_NEAR(CGRectGetMaxY(label->frame()), 40, 0.01);
                EXPECT_NEAR(CGRectGetMaxX(label->frame()), 375 - 50, 0.01);
            }
        }
        button->sendActionsForControlEvents(UIControlEventTouchUpInside);
        heading->removeFromSuperview();
    }
    // One report for each tap, in the order tapped, including the section without a tag.
    EXPECT_EQ(tapped, (std::vector<NSInteger>{1, 0, 5}));
}

}  // namespace
