#include <gtest/gtest.h>

#include <string>

#include "Foundation/JSONParse.hpp"

namespace {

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
        JSONParseError error = JSONParseError::Invalid;
        const nlohmann::json parsed = parseJSON(c.text, &error);
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(parsed.is_discarded(), c.error != JSONParseError::None);
    }
    EXPECT_EQ(parseJSON(R"({"list": [1, "two"]})")["list"][1], "two");
}

}  // namespace
