/*
 * Checks how the two tab view models turn server answers into lists of models, and what their
 * completion blocks receive when an answer is refused, empty or missing. Each test puts a recorded
 * or hand-written answer on a route, passes the block of a Calls recorder to the view model, and
 * lets awaitOnce confirm a single call on the main thread before it reads the stored arguments.
 * Several tests then replace the answer on the same route and use a new recorder, since counts are
 * never reset. Where order is random, the tests compare sorted contents or look at several runs.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "Backend/FirstTabBarLiveModel.hpp"
#include "Backend/FirstTabBarStaticModel.hpp"
#include "Backend/FirstTabBarViewModel.hpp"
#include "Backend/SecondTabBarViewModel.hpp"
#include "BackendTestSupport.hpp"
#include "Foundation/BuildSettings.hpp"
#include "Foundation/RunLoop.hpp"

namespace {

using json = nlohmann::json;

const std::string kHotTags = "/liveWallpaper/getHotSyn.do";
const std::string kTagImages = "/liveWallpaper/syneretizeImgs.do";
const std::string kLiveList = "/liveWallpaper/list.do";
const std::string kLiveSorts = "/liveWallpaper/type/list.do";
const std::string kCategoryInfo = "/dynamic-wallpaper-api/api/categoryImage/categoryInfo.do";
const std::string kStaticList = "/dynamic-wallpaper-api/api/categoryImage/detail.do";

// Collects the calls of a completion block: their number, thread and last arguments.
template <class... Args>
struct Calls {
    int count = 0;
    bool onMain = true;
    // Holds decayed copies, so the values can still be read after the call, even if the block was
    // given references. Without arguments, as in Calls<>, the tuple is empty and just the count
    // matters.
    std::tuple<std::decay_t<Args>...> last;
    // The returned function points back at this object, so the recorder must neither move nor go
    // out of scope before the call has come.
    std::function<void(Args...)> block() {
        return [this](Args... args) {
            ++count;
            onMain = onMain && RunLoop::isMainThread();
            last = std::make_tuple(std::move(args)...);
        };
    }
};

class ListViewModelTest : public BackendTest {
protected:
    // Waits for the first call and then insists on exactly one. A second call is noticed only if
    // it comes before the count is checked.
    template <class C>
    void awaitOnce(C& calls) {
        waitUntil([&] { return calls.count > 0; });
        EXPECT_EQ(calls.count, 1);
        EXPECT_TRUE(calls.onMain);
    }
};

using LivePage = Calls<std::vector<DodoRadaduSuperModelPtr>, int>;
using StaticPage = Calls<std::vector<StaticPapersSuperModelPtr>, int>;
using TagList = Calls<std::vector<DodoRadaduSuperModelPtr>, std::vector<std::string>>;
using StaticEntries = Calls<std::vector<StaticPapersSuperModelPtr>, std::vector<std::string>>;
using Sorts = Calls<std::vector<SortModelPtr>>;

// Reduces the models to their ids, so that order and content can be compared in one step.
std::vector<std::string> ids(const std::vector<DodoRadaduSuperModelPtr>& models) {
    std::vector<std::string> out;
    for (const auto& model : models) out.push_back(model->imgId);
    return out;
}

TEST_F(ListViewModelTest, HotTagsAreLedByTheMadeUpHotTag) {
    backend.answerRecorded(kHotTags, "hot-tags.json");
    TagList tags;
    SecondTabBarViewModel::getHotSynNetDataWithCompleteBlock(tags.block());
    awaitOnce(tags);
    const auto& [models, titles] = tags.last;
    // One more than the server sent: the made-up tag takes index 0 and the first recorded tag,
    // T-100, moves to index 1. The titles are parallel to the models and shift with them.
    ASSERT_EQ(models.size(), 4u);
    EXPECT_EQ(titles, (std::vector<std::string>{"热门", "风景", "动漫", "萌宠"}));
    EXPECT_EQ(models[0]->tagId, "hot");
    EXPECT_EQ(models[0]->tagTitle, "热门");
    EXPECT_EQ(models[1]->tagId, "T-100");

    // An empty array and an object where an array belongs. In both cases the made-up tag must not
    // appear on its own, so both lists stay empty.
    for (const std::string& body :
         {std::string(R"({"code":0,"data":[]})"), std::string(R"({"code":0,"data":{}})")}) {
        backend.answerRaw(kHotTags, body);
        TagList none;
        SecondTabBarViewModel::getHotSynNetDataWithCompleteBlock(none.block());
        awaitOnce(none);
        EXPECT_TRUE(std::get<0>(none.last).empty() && std::get<1>(none.last).empty()) << body;
    }
    // The completion has no separate failure path here, so a server error must still call it, with
    // nothing in it.
    backend.answerRaw(kHotTags, "", 500);
    TagList failed;
    SecondTabBarViewModel::getHotSynNetDataWithCompleteBlock(failed.block());
    awaitOnce(failed);
    EXPECT_TRUE(std::get<0>(failed.last).empty());
}

TEST_F(ListViewModelTest, ATagsWallpapersComeShuffledWithinThePage) {
    backend.answerRecorded(kTagImages, "tag-images.json");
    std::vector<std::vector<std::string>> orders;
    for (int i = 0; i < 3; ++i) {
        LivePage page;
        SecondTabBarViewModel::getSynImgsWithTagId("T-100", "1", "24", page.block());
        awaitOnce(page);
        // The second value is not the number of models on the page, which is ten.
        EXPECT_EQ(std::get<1>(page.last), 3);
        orders.push_back(ids(std::get<0>(page.last)));
    }
    // Sorting a copy removes the effect of the shuffle and shows that no wallpaper was lost or
    // doubled. The ids 60000 to 60009 have the same length, so their order as text is their order
    // as numbers.
    auto sorted = orders[0];
    std::sort(sorted.begin(), sorted.end());
    std::vector<std::string> expected;
    for (int i = 0; i < 10; ++i) expected.push_back(std::to_string(60000 + i));
    EXPECT_EQ(sorted, expected);
    // Three equal orders of ten items would happen once in 10!^2 runs.
    EXPECT_FALSE(orders[0] == orders[1] && orders[1] == orders[2]);
    EXPECT_EQ(backend.lastRequestTo(kTagImages)->field("syneretizeId"), "T-100");

    // A failed request gives an empty page and a total of 0.
    backend.answerRaw(kTagImages, "", 404);
    LivePage failed;
    SecondTabBarViewModel::getSynImgsWithTagId("T-100", "1", "24", failed.block());
    awaitOnce(failed);
    EXPECT_TRUE(std::get<0>(failed.last).empty());
    EXPECT_EQ(std::get<1>(failed.last), 0);
}

TEST_F(ListViewModelTest, LiveSortsBecomeCategories) {
    backend.answerRecorded(kLiveSorts, "live-sorts.json");
    Sorts sorts;
    SecondTabBarViewModel::getSortModelNetDataArr(sorts.block());
    awaitOnce(sorts);
    const auto& models = std::get<0>(sorts.last);
    ASSERT_EQ(models.size(), 3u);
    EXPECT_EQ(models[1]->sortId, "12");
    EXPECT_EQ(models[1]->sortName, "动漫");

    backend.answerRaw(kLiveSorts, "", 500);
    Sorts failed;
    SecondTabBarViewModel::getSortModelNetDataArr(failed.block());
    awaitOnce(failed);
    EXPECT_TRUE(std::get<0>(failed.last).empty());
}

// The category-info operations answer on a transport failure too, with nothing.
TEST_F(ListViewModelTest, CategoryInfoEntriesAnswerEvenWhenTheRequestFails) {
    backend.answerRecorded(kCategoryInfo, "category-info.json");
    StaticEntries entries;
    SecondTabBarViewModel::getStaticPaperSynNetDataWithCategoryType(1, entries.block());
    awaitOnce(entries);
    const auto& [models, names] = entries.last;
    ASSERT_EQ(models.size(), 3u);
    EXPECT_EQ(names, (std::vector<std::string>{"热门", "风景", "头像"}));
    EXPECT_EQ(models[1]->imgId, "C-2");
    EXPECT_EQ(models[1]->smallUrl, "http://cdn.local/categories/2.png");
    // These entries have a single picture, so both address fields carry it.
    EXPECT_EQ(models[1]->sourceUrl, models[1]->smallUrl);
    // An entry without a picture address stays in the list with an empty string, which keeps names
    // and models the same length.
    EXPECT_EQ(models[2]->smallUrl, "");

    Sorts sorts;
    SecondTabBarViewModel::getStaticPaperSortModelNetDataArr(sorts.block());
    awaitOnce(sorts);
    ASSERT_EQ(std::get<0>(sorts.last).size(), 3u);
    EXPECT_EQ(std::get<0>(sorts.last)[0]->imageUrl, "http://cdn.local/categories/1.png");
    // The sort list always asks for the third configured category id, whereas the entries above
    // choose theirs by the type passed in.
    EXPECT_EQ(backend.lastRequestTo(kCategoryInfo)->field("categoryId"),
              BuildSettings::list("staticCategoryIds")[2]);

    // Both requests are started before either is awaited; separate recorders keep their answers
    // apart.
    backend.answerRaw(kCategoryInfo, "", 503);
    StaticEntries failedEntries;
    Sorts failedSorts;
    SecondTabBarViewModel::getStaticPaperSynNetDataWithCategoryType(5, failedEntries.block());
    SecondTabBarViewModel::getStaticPaperSortModelNetDataArr(failedSorts.block());
    awaitOnce(failedEntries);
    awaitOnce(failedSorts);
    EXPECT_TRUE(std::get<0>(failedEntries.last).empty());
    EXPECT_TRUE(std::get<0>(failedSorts.last).empty());
}

// With a failure block, a failed request calls only it, and a successful one without categories only
// the completion, with nothing.
TEST_F(ListViewModelTest, CategoryInfoEntriesWithAFailureBlockTellAFailureFromAnEmptyAnswer) {
    struct Case {
        const char* name;
        std::string body;
        int status;
        // True if the failure block is expected. An answer that arrives with status 200 but has no
        // categories is not a failure, whether "data" is missing or empty.
        bool fails;
    };
    const Case cases[] = {
        {"server error", "", 503, true},
        {"no data", R"({"code": 0})", 200, false},
        {"empty data", R"({"code": 0, "data": []})", 200, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        backend.answerRaw(kCategoryInfo, c.body, c.status);
        StaticEntries entries;
        Calls<> failures;
        SecondTabBarViewModel::getStaticPaperSynNetDataWithCategoryType(0, entries.block(), failures.block());
        if (c.fails) {
            awaitOnce(failures);
            // Read after the other block has been called, so this shows that the two exclude each
            // other.
            EXPECT_EQ(entries.count, 0);
        } else {
            awaitOnce(entries);
            EXPECT_TRUE(std::get<0>(entries.last).empty());
            EXPECT_EQ(failures.count, 0);
        }
    }
}

TEST_F(ListViewModelTest, StaticPagesOfACategoryKeepServerOrder) {
    backend.answerRecorded(kStaticList, "static-list.json");
    StaticPage page;
    SecondTabBarViewModel::getStaticPaperDataListWithTypeId("C-2", 2, 18, page.block());
    awaitOnce(page);
    const auto& [models, total] = page.last;
    // The total comes from the server and counts more than this page holds: 7 against 4 models.
    EXPECT_EQ(total, 7);
    ASSERT_EQ(models.size(), 4u);
    EXPECT_EQ(models[0]->imgId, "S-1");
    EXPECT_EQ(models[3]->imgId, "4");
    const auto request = backend.lastRequestTo(kStaticList);
    // The page and its size are passed as numbers and have to arrive as text in the fields of
    // these names.
    EXPECT_EQ(request->field("categoryId"), "C-2");
    EXPECT_EQ(request->field("page"), "2");
    EXPECT_EQ(request->field("pageSize"), "18");

    // The recorded data stays as it was and just the code changes, so the empty result can be due
    // to the code alone.
    json refused = recordedAnswer("static-list.json");
    refused["code"] = 1;
    backend.answerJSON(kStaticList, refused);
    StaticPage empty;
    SecondTabBarViewModel::getStaticPaperDataListWithTypeId("C-2", 1, 18, empty.block());
    awaitOnce(empty);
    EXPECT_TRUE(std::get<0>(empty.last).empty());
    EXPECT_EQ(std::get<1>(empty.last), 0);
}

TEST_F(ListViewModelTest, LiveListsTakeOnlyZeroCodeAnswers) {
    backend.answerRecorded(kLiveList, "live-list.json");
    LivePage page;
    FirstTabBarViewModel::getLivePaperDataListWithTypeId("hot", 1, "24", page.block());
    awaitOnce(page);
    const auto& [models, total] = page.last;
    EXPECT_EQ(total, 4);
    EXPECT_EQ(ids(models), (std::vector<std::string>{"50101", "50102", "50103", "50104", "50105"}));
    // The list is typed by the base class, but its elements must be the tab's own class, which
    // callers may cast to.
    for (const auto& model : models) EXPECT_TRUE(std::dynamic_pointer_cast<FirstTabBarLiveModel>(model));
    // The index counts from 0, so 1 picks the second wallpaper, 50102. With five models the last
    // valid index is 4; 5 must give no address and must not read past the end.
    EXPECT_EQ(FirstTabBarViewModel::getCurrentImgUrl(1, models), "http://cdn.local/live/50102/visit.jpg");
    EXPECT_FALSE(FirstTabBarViewModel::getCurrentImgUrl(5, models));

    // Only a missing code reads as 0; a code beyond 64 bits is not 0, and one that is no number refuses.
    const struct {
        // Deliberately mixed types. The text "0" and the fraction 0.0 both count as zero, but an
        // empty text does not. The value 1e20 and the digits in quotes lie outside the 64-bit
        // range and must not be turned into 0 by a conversion.
        json code;  // discarded: no "code" at all
        bool taken;
    } codes[] = {
        {1, false},     {"99999999999999999999", false},
        {1e20, false},  {18446744073709551615ULL, false},
        {-1e20, false}, {"ok", false},
        {"", false},    {"0", true},
        {0.0, true},    {json(json::value_t::discarded), true},
    };
    for (const auto& c : codes) {
        SCOPED_TRACE(c.code.is_discarded() ? "no code" : c.code.dump());
        // Starts from the recorded answer again in each case, because the previous one may have
        // changed or erased the code.
        json answer = recordedAnswer("live-list.json");
        if (c.code.is_discarded())
            answer.erase("code");
        else
            answer["code"] = c.code;
        backend.answerJSON(kLiveList, answer);
        LivePage again;
        FirstTabBarViewModel::getLivePaperDataListWithTypeId("hot", 1, "24", again.block());
        awaitOnce(again);
        // A refused answer loses the total along with the models, even though the server sent
        // both.
        EXPECT_EQ(std::get<0>(again.last).size(), c.taken ? 5u : 0u);
        EXPECT_EQ(std::get<1>(again.last), c.taken ? 4 : 0);
    }
}

TEST_F(ListViewModelTest, CoupleListsKeepEachPairTogether) {
    backend.answerRecorded(kStaticList, "couples.json");
    bool swappedSeen = false, reorderedSeen = false;
    // A single run may happen to leave everything in server order. If each of the three pairs is
    // swapped on a fair, independent draw, twelve runs without one swap have a chance of 1 in
    // 2^36, and twelve without a new order 1 in 6^12.
    for (int run = 0; run < 12; ++run) {
        StaticPage page;
        FirstTabBarViewModel::getStaticPaperDataListWithTypeId(3, 1, 12, page.block());
        awaitOnce(page);
        const auto& models = std::get<0>(page.last);
        ASSERT_EQ(models.size(), 6u);
        std::vector<std::string> order;
        // Steps by two, because a couple takes two neighbouring places. In an id the first
        // character names the couple and the second the partner, so "A2" in front of "A1" is a
        // swapped pair A.
        for (std::size_t i = 0; i < models.size(); i += 2) {
            EXPECT_TRUE(std::dynamic_pointer_cast<FirstTabBarStaticModel>(models[i]));
            const std::string a = models[i]->imgId, b = models[i + 1]->imgId;
            EXPECT_EQ(a[0], b[0]) << a << " " << b;  // the same couple
            EXPECT_NE(a, b);
            swappedSeen = swappedSeen || a[1] == '2';
            order.push_back(a.substr(0, 1));
        }
        // Compares just the couples' letters, so a swap inside a pair does not count as a new
        // order.
        reorderedSeen = reorderedSeen || order != std::vector<std::string>{"A", "B", "C"};
    }
    EXPECT_TRUE(swappedSeen);
    EXPECT_TRUE(reorderedSeen);
    // The type passed in, 3, is an index into the configured ids and so selects the fourth.
    EXPECT_EQ(backend.lastRequestTo(kStaticList)->field("categoryId"),
              BuildSettings::list("staticListIds")[3]);
}

}  // namespace
