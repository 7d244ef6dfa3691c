/*
 * Parses recorded server answers into the content models and compares the resulting fields with
 * literal expectations. The recordings are loaded once into constant lists that the tests share,
 * so a test that needs a variant copies an item, changes one key and parses the copy. The
 * expectation tables are tied to positions in the recordings, which makes the order of the
 * recorded items as important as their content. Live items go through two model types and static
 * items through two others, so a parsing rule checked on one type is not thereby checked on its
 * sibling.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <utility>

#include "Backend/DodoRadaduSuperModel.hpp"
#include "Backend/FirstTabBarStaticModel.hpp"
#include "Backend/HotTagsModel.hpp"
#include "Backend/SortModel.hpp"
#include "Backend/StaticPapersSuperModel.hpp"
#include "BackendTestSupport.hpp"
#include "Search/HotSearchModel.hpp"

namespace {

using json = nlohmann::json;

// The list is copied into a function-local static on the first call, so the returned reference
// stays valid for the rest of the run and does not depend on how long the parsed document lives.
const json& liveItems() {
    static const json list = recordedAnswer("live-list.json")["data"]["list"];
    return list;
}

const json& staticItems() {
    static const json list = recordedAnswer("static-list.json")["data"]["list"];
    return list;
}

TEST(ContentModelTest, LiveItemsReadEveryField) {
    const auto first = DodoRadaduSuperModel::initWithImgTitleModel(liveItems()[0]);
    EXPECT_EQ(first->imgId, "50101");  // a number becomes its digits
    EXPECT_EQ(first->imgitle, "海边日落");
    EXPECT_EQ(first->smallUrl, "http://cdn.local/live/50101/small.jpg");
    EXPECT_EQ(first->visitUrl, "http://cdn.local/live/50101/visit.jpg");
    EXPECT_EQ(first->movUrl, "http://cdn.local/live/50101/clip.mp4");
    EXPECT_EQ(first->statDataTypeKey, "live_hot");
    EXPECT_EQ(first->comType, "3");
    EXPECT_EQ(first->authorAvatar, "http://cdn.local/avatars/7.jpg");
    EXPECT_EQ(first->authorName, "小林");
    EXPECT_FALSE(first->collectFlag);
    EXPECT_FALSE(first->slideAdType);

    // Row i describes recorded item i, so an item inserted into the recording shifts every later
    // expectation; one appended at the end is simply not checked here.
    struct Expected {
        bool collectFlag, slideAdType;
        std::string authorAvatar, authorName;
    } expected[] = {
        {false, false, "http://cdn.local/avatars/7.jpg", "小林"},
        {true, true, "", ""},  // collectionFlag 2, slideAdType "1", null avatar, no author
        {true, true, "http://cdn.local/avatars/9.jpg", "阿木"},
        {false, false, "", "Lee"},  // slideAdType "abc"
        {false, false, "", "Mei"},  // slideAdType "0"
    };
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const auto model = HotTagsModel::initWithImgTitleModel(liveItems()[i]);
        SCOPED_TRACE(i);
        EXPECT_EQ(model->collectFlag, expected[i].collectFlag);
        EXPECT_EQ(model->slideAdType, expected[i].slideAdType);
        EXPECT_EQ(model->authorAvatar, expected[i].authorAvatar);
        EXPECT_EQ(model->authorName, expected[i].authorName);
    }
    // A favourite flag beyond 64 bits is still not 0; one that is no number is not set.
    const std::pair<json, bool> flags[] = {
        {"99999999999999999999", true},
        {1e20, true},
        {18446744073709551615ULL, true},
        {-1e20, true},
        {"abc", false},
        {json(std::nan("")), false},
    };
    // The large values sit just where a conversion to a signed 64-bit integer would mislead:
    // 18446744073709551615 is 2^64 - 1, which wraps to -1, and 1e20 lies beyond even the unsigned
    // range. In a failure message the NaN row shows as null, because JSON has no text for NaN.
    for (const auto& [flag, favourite] : flags) {
        // The item must be a copy, since the recorded list is shared with the other tests.
        json item = liveItems()[0];
        item["collectionFlag"] = flag;
        EXPECT_EQ(DodoRadaduSuperModel::initWithImgTitleModel(item)->collectFlag, favourite) << flag.dump();
    }

    // Nothing in the item: every text empty, never "(null)".
    const auto empty = DodoRadaduSuperModel::initWithImgTitleModel(json::object());
    for (const std::string* text : {&empty->imgId, &empty->imgitle, &empty->visitUrl, &empty->authorName})
        EXPECT_EQ(*text, "");
}

TEST(ContentModelTest, FavouriteCountsAreDrawnAnewOnEachParse) {
    std::set<int> counts;
    for (int i = 0; i < 50; ++i) {
        const int count = DodoRadaduSuperModel::initWithImgTitleModel(liveItems()[0])->collectNumInt;
        EXPECT_GE(count, 1000);
        EXPECT_LE(count, 10999);
        // Only the live counts are collected for the distinctness check; the static ones are
        // checked for their range alone.
        counts.insert(count);
        const int staticCount =
            StaticPapersSuperModel::initStaticPaperSuperModel(staticItems()[0])->collectNumInt;
        EXPECT_GE(staticCount, 1000);
        EXPECT_LE(staticCount, 10999);
    }
    // The range 1000 to 10999 holds 10000 values, so 50 even draws collide about 0.12 times on
    // average (50 * 49 / 2 / 10000). Asking for more than 40 different counts leaves ample room
    // for chance, while a count that was fixed or cached would leave a set of size 1.
    EXPECT_GT(counts.size(), 40u);
}

TEST(ContentModelTest, TagEntriesKeepTheirImages) {
    const json tags = recordedAnswer("hot-tags.json")["data"];
    const auto first = DodoRadaduSuperModel::initWithTagTitleModel(tags[0]);
    EXPECT_EQ(first->tagTitle, "风景");
    EXPECT_EQ(first->tagId, "T-100");
    EXPECT_EQ(first->images.size(), 2u);
    EXPECT_EQ(HotTagsModel::initWithTagTitleModel(tags[1])->tagId, "200");
    // Null is checked explicitly because the size of a JSON null and of an empty array are both 0,
    // so a size check could not tell them apart.
    EXPECT_TRUE(HotTagsModel::initWithTagTitleModel(tags[2])->images.is_null());
}

TEST(ContentModelTest, StaticItemsReadEveryFieldAndPreferNamesOverFileNames) {
    // Whichever of title and author is not a file name is expected to fill both fields, as
    // "Moonlight" does in the first row. When both are file names, one of them is still used for
    // both. An author that is simply empty stays empty, as in the last row, and does not take over
    // the name.
    struct Expected {
        std::string imgId, name, authorName, authorAvatar, smallId;
        bool collect;
    } expected[] = {
        {"S-1", "Moonlight", "Moonlight", "http://cdn.local/avatars/3.jpg", "9001",
         true},                                          // "IMG_1.JPG" title
        {"S-2", "Sunset", "Sunset", "", "9002", false},  // "a.JPG" author, collect 2
        {"S-3", "C.JPG", "C.JPG", "", "", true},         // both file names
        {"4", "雪山", "", "", "", false},
    };
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const auto model = FirstTabBarStaticModel::initStaticPaperSuperModel(staticItems()[i]);
        SCOPED_TRACE(i);
        EXPECT_EQ(model->imgId, expected[i].imgId);
        EXPECT_EQ(model->name, expected[i].name);
        EXPECT_EQ(model->authorName, expected[i].authorName);
        EXPECT_EQ(model->authorAvatar, expected[i].authorAvatar);
        EXPECT_EQ(model->smallId, expected[i].smallId);
        EXPECT_EQ(model->collect, expected[i].collect);
        EXPECT_FALSE(model->secretFlag);
    }
    // Only a "collect" that reads as exactly 1 is a favourite; beyond 64 bits it is not 1.
    const std::pair<json, bool> collects[] = {
        {"1", true}, {1.5, true}, {1e20, false}, {18446744073709551615ULL, false}, {"x", false}};
    // This rule is stricter than the one for live items: a "collectionFlag" of 2 makes a
    // favourite, a "collect" of 2 does not. The value 1.5 is expected to count because its
    // fraction is dropped before the comparison with 1.
    for (const auto& [value, favourite] : collects) {
        json item = staticItems()[0];
        item["collect"] = value;
        EXPECT_EQ(StaticPapersSuperModel::initStaticPaperSuperModel(item)->collect, favourite)
            << value.dump();
    }
    const auto first = StaticPapersSuperModel::initStaticPaperSuperModel(staticItems()[0]);
    EXPECT_EQ(first->sourceUrl, "http://cdn.local/static/1.jpg");
    EXPECT_EQ(first->relationId, "R-1");
    EXPECT_EQ(first->type, "1");
    EXPECT_EQ(first->inTime, "2021-03-01T10:00:00.000+0000");
    EXPECT_EQ(first->typeId, "T-9");
}

TEST(ContentModelTest, CategoriesReadTheirFirstLevel) {
    const json sorts = recordedAnswer("live-sorts.json")["data"]["list"];
    const auto sort = SortModel::initModelWithObj(&sorts[0]);
    EXPECT_EQ(sort->sortId, "11");
    EXPECT_EQ(sort->imageUrl, "http://cdn.local/sorts/11.png");
    EXPECT_EQ(sort->sortName, "风景");
    EXPECT_EQ(SortModel::initModelWithObj(&sorts[2])->imageUrl, "");
    const json null;
    // A null pointer and a pointer to a JSON null must both give a model with empty texts. The
    // cast is needed because the elements of a braced list in a range-for must share one type, and
    // a bare nullptr has its own.
    for (const json* object : {static_cast<const json*>(nullptr), &null}) {
        const auto empty = SortModel::initModelWithObj(object);
        EXPECT_EQ(empty->sortId, "");
        EXPECT_EQ(empty->sortName, "");
    }
}

TEST(ContentModelTest, HotSearchWordsReadNameAndId) {
    const auto word = HotSearchModel::initWithModel(json{{"name", "情侣"}, {"id", 42}});
    EXPECT_EQ(word->hotSearchName, "情侣");
    EXPECT_EQ(word->hotSearchId, "42");
    // The last two values are not objects at all. The JSON library throws when a key is looked up
    // in a string with the index operator, so the parser has to check the shape before reading.
    for (const json& odd : {json::object(), json{{"name", nullptr}}, json(nullptr), json("text")}) {
        const auto empty = HotSearchModel::initWithModel(odd);
        EXPECT_EQ(empty->hotSearchName, "");
        EXPECT_EQ(empty->hotSearchId, "");
    }
}

}  // namespace
