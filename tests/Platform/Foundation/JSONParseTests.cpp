/*
 * Checks the limits that parseJSON puts on its input. Nesting depth is counted over the raw text
 * first, and a text that is too deep is refused; lists that are too long are cut to their first
 * items and the cut is logged. Small helpers build the deep and long texts, and the list limit can
 * be passed in or come from the build settings.
 */
#include <gtest/gtest.h>

#include <string>

#include "Foundation/BuildSettings.hpp"
#include "Foundation/JSONParse.hpp"
#include "Foundation/SystemLog.hpp"

namespace {

// For depth 3 this gives "[[[]]]". With an empty close string the text is never closed, and with
// an object opening each level is an object under one key.
std::string nested(std::size_t depth, const std::string& open = "[", const std::string& close = "]") {
    std::string text;
    for (std::size_t i = 0; i < depth; ++i) text += open;
    for (std::size_t i = 0; i < depth; ++i) text += close;
    return text;
}

TEST(JSONParseTest, NestingIsCountedOutsideStringsOnly) {
    const struct {
        std::string text;
        std::size_t depth;
    } cases[] = {
        {"42", 0},
        {R"({"a": [1, {"b": []}]})", 4},
        {R"(["[[[[", "{{{{"])", 1},
        {R"(["a \"[[[ quoted", "\\", [[]]])", 3},  // an escaped quote does not end the string
        {R"(["\\\"[["])", 1},
        {"]]]][[", 2},  // malformed: counted anyway, the parser refuses it
    };
    for (const auto& c : cases) EXPECT_EQ(jsonNestingDepth(c.text), c.depth) << c.text;
    // The result is one more than the limit and not 10000, so the caller can tell "too deep"
    // without the whole text being scanned.
    EXPECT_EQ(jsonNestingDepth(nested(10000)), kJSONMaxNestingDepth + 1) << "counting stops past the limit";
}

TEST(JSONParseTest, DeepTextsAreRefusedBeforeAnythingIsBuilt) {
    const struct {
        std::string text;
        JSONParseError error;
    } cases[] = {
        {nested(kJSONMaxNestingDepth), JSONParseError::None},
        {"{\"a\":" + nested(kJSONMaxNestingDepth - 1) + "}", JSONParseError::None},
        {nested(kJSONMaxNestingDepth + 1), JSONParseError::TooDeep},
        {nested(10000), JSONParseError::TooDeep},
        {nested(10000, "{\"k\":", "}"), JSONParseError::TooDeep},
        {nested(100000, "[", ""), JSONParseError::TooDeep},  // never closed
        {R"({"code": 0,)", JSONParseError::Invalid},
        {"", JSONParseError::Invalid},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        // Starts as Invalid so that a successful parse has to write None itself to pass.
        JSONParseError error = JSONParseError::Invalid;
        const nlohmann::json parsed = parseJSON(c.text, &error);
        EXPECT_EQ(error, c.error);
        // A refused text comes back as a discarded value, so callers can check that instead of the
        // error.
        EXPECT_EQ(parsed.is_discarded(), c.error != JSONParseError::None);
    }
    EXPECT_EQ(parseJSON(R"({"list": [1, "two"]})")["list"][1], "two");
}

// For three items of "7" this gives "[7,7,7]"; the comma goes before every item but the first.
std::string listOf(std::size_t items, const std::string& item) {
    std::string text = "[";
    for (std::size_t i = 0; i < items; ++i) text += (i ? "," : "") + item;
    return text + "]";
}

// Counts the log lines that report a cut. Each comparison adds 1 or 0, and the count covers
// everything logged since the last clear.
std::size_t cutLines() {
    std::size_t count = 0;
    for (const auto& line : SystemLog::recordedLines()) count += line.find("was cut") != std::string::npos;
    return count;
}

// A hostile answer with tens of thousands of items costs no more than a long page: every list keeps
// its first items, at any depth, and the cut is logged once for the text.
TEST(JSONParseTest, LongListsKeepTheirFirstItems) {
    const struct {
        const char* name;
        std::string text;
        std::size_t kept;  // items of data.list
        std::string last;  // its last item kept
        std::size_t logged;
    } cases[] = {
        {"at the limit", R"({"data": {"list": )" + listOf(5, R"({"id": 1})") + "}}", 5, R"({"id": 1})", 0},
        {"objects past it", R"({"data": {"list": )" + listOf(40000, R"({"id": [1, 2]})") + "}}", 5,
         R"({"id": [1, 2]})", 1},
        {"numbers past it", R"({"data": {"list": )" + listOf(6, "7") + "}}", 5, "7", 1},
        {"lists of lists",
         R"({"data": {"list": )" + listOf(9, listOf(9, "[1]")) + R"(, "more": )" + listOf(9, "1") + "}}", 5,
         listOf(5, "[1]"), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared in each round, so that a line from an earlier case is not counted here.
        SystemLog::clearRecorded();
        // The last argument sets the limit to 5: five items pass untouched and unlogged, while six
        // lose one. The case with lists of lists cuts many lists but still logs one line.
        const nlohmann::json parsed = parseJSON(c.text, nullptr, kJSONMaxNestingDepth, 5);
        ASSERT_FALSE(parsed.is_discarded());
        const auto& list = parsed["data"]["list"];
        ASSERT_EQ(list.size(), c.kept);
        EXPECT_EQ(list.back(), nlohmann::json::parse(c.last));
        EXPECT_EQ(cutLines(), c.logged);
        // Only the last case has this second list, which shows that the limit applies to each list
        // and is not shared between them.
        if (parsed["data"].contains("more")) EXPECT_EQ(parsed["data"]["more"].size(), 5u);
    }
    EXPECT_EQ(parseJSON(listOf(7, "1"), nullptr, kJSONMaxNestingDepth, 5).size(), 5u) << "a top-level list";
}

TEST(JSONParseTest, TheListLimitComesFromTheSettings) {
    EXPECT_EQ(jsonMaxListItems(), 2000u);
    EXPECT_EQ(parseJSON(listOf(2001, "0")).size(), 2000u);
    BuildSettings::setOverride("maxJSONListItems", "3");
    // The override takes effect on the next parse, so the limit is not fixed at first use.
    EXPECT_EQ(parseJSON(listOf(4, "0")).size(), 3u);
    BuildSettings::setOverride("maxJSONListItems", "-1");
    EXPECT_EQ(jsonMaxListItems(), 2000u) << "a nonsense setting keeps the default";
    // Overrides outlive the test, so they are removed here to give later tests the default again.
    BuildSettings::clearOverrides();
}

}  // namespace
