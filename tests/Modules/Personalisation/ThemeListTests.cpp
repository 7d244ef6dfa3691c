// The theme list: its parse, level by level, and its fetch — always afresh, only what this fetch wrote
// is read, and a failure ends without a callback.

#include <set>

#include "Backend/ThemePaperModel.hpp"
#include "Foundation/NSFileManager.hpp"
#include "ThemeTestSupport.hpp"

namespace {

// One theme as the test reads it back.
struct Seen {
    std::string title, icon;
    std::vector<std::string> outside, inside, downloads;
    std::vector<std::string> apps;  // name|icon|bundle|url|appid
    // Compares member by member, which lets whole vectors of themes be checked with one EXPECT_EQ.
    bool operator==(const Seen&) const = default;
};

// Flattens the shared model objects into plain values, so two fetches that created different
// objects still compare equal when their contents and order match.
std::vector<Seen> seen(const ThemePaperModelList& themes) {
    std::vector<Seen> out;
    for (const auto& t : themes) {
        Seen s{t->themeTitle,
               t->themeIcon,
               t->themeOutsidePreviewArr,
               t->themeInsidePreviewArr,
               t->themeDownloadArr,
               {}};
        // The five texts are joined with bars, and an absent one leaves its place empty: an icon
        // with just the name n reads "n||||", so a value in the wrong field shows.
        for (const auto& a : *t->themeIconListMuArr)
            s.apps.push_back(a->appName + "|" + a->appIcon + "|" + a->appBundleId + "|" + a->appUrl + "|" +
                             a->appId);
        out.push_back(s);
    }
    return out;
}

}  // namespace

TEST(ThemeListParseTest, EveryLevelIsChecked) {
    // Fills each field once and adds an unknown key, which must not disturb the rest.
    const std::string full =
        R"({"mainListName":"星空","headImg":"h.png","mainListImg":["m1","m2"],"insideListImg":["i1","i2"],)"
        R"("downloadListImg":["d1","d2"],"iconList":[{"appid":"1","name":"微信","icon":"w.png","bundleid":"b","url":"u://"}],"other":1})";
    const struct {
        const char* name;
        std::string text;
        // No value means the text is rejected as a whole; an empty vector means a valid list
        // without themes. The two must stay distinct.
        std::optional<std::vector<Seen>> themes;
    } cases[] = {
        {"a good file", R"({"data":[)" + full + "]}",
         std::vector<Seen>{
             {"星空", "h.png", {"m1", "m2"}, {"i1", "i2"}, {"d1", "d2"}, {"微信|w.png|b|u://|1"}}}},
        {"an empty list", R"({"data":[]})", std::vector<Seen>{}},
        {"no data", R"({"list":[]})", std::nullopt},
        {"data not an array", R"({"data":{"a":1}})", std::nullopt},
        {"data null", R"({"data":null})", std::nullopt},
        {"a top-level array", "[" + full + "]", std::nullopt},
        {"a top-level text", R"("data")", std::nullopt},
        {"malformed", R"({"data":[)", std::nullopt},
        {"empty", "", std::nullopt},
        {"elements that are no object are skipped", R"({"data":[1,"x",null,[],{"mainListName":"a"}]})",
         std::vector<Seen>{{"a", "", {}, {}, {}, {}}}},
        {"no iconList", R"({"data":[{"mainListName":"a"}]})", std::vector<Seen>{{"a", "", {}, {}, {}, {}}}},
        {"iconList not an array", R"({"data":[{"mainListName":"a","iconList":{"name":"x"}}]})",
         std::vector<Seen>{{"a", "", {}, {}, {}, {}}}},
        {"iconList elements that are no object", R"({"data":[{"iconList":[1,"x",{"name":"n","url":7}]}]})",
         std::vector<Seen>{{"", "", {}, {}, {}, {"n||||"}}}},
        {"picture lists not arrays, or with other values",
         R"({"data":[{"mainListImg":"m","insideListImg":{"0":"i"},"downloadListImg":["d",5,null,"e"]}]})",
         std::vector<Seen>{{"", "", {}, {}, {"d", "", "", "e"}, {}}}},
        {"values that are no text", R"({"data":[{"mainListName":42,"headImg":null}]})",
         std::vector<Seen>{{"", "", {}, {}, {}, {}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto themes = SecondTabBarViewModel::themesFromThemeListText(c.text);
        // Checks that both sides agree on having a value, so the dereference of c.themes below
        // cannot hit an empty optional.
        ASSERT_EQ(bool(themes), bool(c.themes));
        if (themes) {
            EXPECT_EQ(seen(*themes), *c.themes);
        }
    }
}

TEST(ThemeListParseTest, AuthorsAndUserCountsAreDrawnPerTheme) {
    BuildSettings::clearOverrides();
    const auto names = ThemePaperModel::authorNames();
    ASSERT_EQ(names.size(), 2u);
    EXPECT_NE(names[0], names[1]);
    std::set<std::string> authors;
    // If both names are equally likely, the chance that 200 draws show just one is 2 in 2 to the
    // power 200, so asking for both below does not make the test unreliable.
    for (int i = 0; i < 200; ++i) {
        auto theme = ThemePaperModel::initThemeWithObj(nlohmann::json::object());
        EXPECT_TRUE(theme->themeAuthor == names[0] || theme->themeAuthor == names[1]);
        // Both ends are included, which allows 10,000 different counts.
        EXPECT_GE(theme->themeUserNum, 1000);
        EXPECT_LE(theme->themeUserNum, 10999);
        authors.insert(theme->themeAuthor);
    }
    EXPECT_EQ(authors.size(), 2u);
}

using ThemeListFetchTest = ThemeTest;

TEST_F(ThemeListFetchTest, FetchesAfreshAndReadsOnlyWhatItWrote) {
    serveThemes(nlohmann::json::array({theme("星空"), theme("海风", 3)}));
    auto first = fetch();
    ASSERT_TRUE(first);
    // Asserted before the themes are indexed below.
    ASSERT_EQ(first->size(), 2u);
    EXPECT_EQ((*first)[0]->themeTitle, "星空");
    EXPECT_EQ((*first)[1]->themeIconListMuArr->size(), 3u);
    EXPECT_TRUE(NSFileManager::defaultManager().fileExistsAtPath(themeListCachePath()));

    // The same file again: the same themes in the same order, fetched again.
    auto second = fetch();
    ASSERT_TRUE(second);
    EXPECT_EQ(seen(*second), seen(*first));
    int listRequests = 0;
    // The comparison adds one or zero; two requests for two fetches show that the file left by the
    // first was not used in place of a request.
    for (const auto& path : requested()) listRequests += path == "/themes/ThemeList.json";
    EXPECT_EQ(listRequests, 2);

    // Faults: nothing is handed over, and never the copy the earlier fetch left.
    const struct {
        const char* name;
        // The body sent with status 500 is a well-formed list, so the status alone must be enough
        // to refuse it.
        int status;
        // In the deeply nested case the brackets balance, and a shallow array inside data would
        // merely be skipped, giving an empty list. The refusal expected here is therefore due to
        // the depth.
        std::string body;
        // The cut-off body is valid JSON when whole, so the refusal has to come from the transfer
        // ending early.
        bool truncate;
    } faults[] = {
        {"error", 500, nlohmann::json{{"data", nlohmann::json::array({theme("错误")})}}.dump(), false},
        {"not found", 404, "", false},
        {"malformed", 200, R"({"data":[{"mainListName":)", false},
        {"truncated", 200, nlohmann::json{{"data", nlohmann::json::array({theme("截断")})}}.dump(), true},
        {"empty", 200, "", false},
        {"nested 10,000 levels", 200,
         R"({"data":[)" + std::string(10000, '[') + std::string(10000, ']') + "]}", false},
    };
    for (const auto& fault : faults) {
        SCOPED_TRACE(fault.name);
        serveThemes(nlohmann::json::array({theme("旧的")}));
        // A good fetch comes before each fault, so there is an older copy on disk that the failing
        // fetch could wrongly fall back on.
        ASSERT_TRUE(fetch());
        setList(fault.status, fault.body, fault.truncate);
        EXPECT_FALSE(fetch());
    }

    setList(200, R"({"data": []})");
    auto empty = fetch();
    // An empty list counts as success and is handed over, unlike the faults above.
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->empty());

    // A list longer than a JSON answer may be is not taken, nor left behind.
    serveThemes(nlohmann::json::array({theme("长的")}));
    BuildSettings::setOverride("maxJSONAnswerBytes", "100");
    EXPECT_FALSE(fetch());
    // Earlier successful fetches wrote to this path, so the file's absence shows that the refused
    // answer was not kept and the older copy is gone too.
    EXPECT_FALSE(NSFileManager::defaultManager().fileExistsAtPath(themeListCachePath()));
}
