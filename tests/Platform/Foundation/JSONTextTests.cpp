/*
 * Checks the text forms of JSON values: scalars on their own, values looked up by key, and the
 * indented description of lists and objects. Each case is parsed from JSON source and its text
 * compared exactly, spaces and line breaks included.
 */
#include <string>

#include <nlohmann/json.hpp>

#include "Foundation/JSONText.hpp"
#include "Support/TestSupport.hpp"

namespace {

using nlohmann::json;

TEST(JSONTextTest, ScalarsPrintAsThePlatformFormatsThem) {
    // The left side is JSON source, so its escapes are resolved by the parser first. Booleans
    // print as 1 and 0, and 3.0 loses its fraction.
    const std::pair<const char*, const char*> cases[] = {
        {"null", "<null>"},
        {"42", "42"},
        {"-7", "-7"},
        {"18446744073709551615", "18446744073709551615"},
        {"true", "1"},
        {"false", "0"},
        {"0.1", "0.1"},
        {"1.5", "1.5"},
        {"3.0", "3"},
        {"1e21", "1e+21"},
        {"-0.25", "-0.25"},
        {"\"abc\"", "abc"},
        {"\"中文\"", "中文"},
        {"\"\"", ""},
        {"\"a \\\"q\\\"\"", "a \"q\""},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(jsonTextForm(json::parse(text)), expected);
    }
    // A null pointer means that there is no value at all and prints differently from a JSON null,
    // which gives "<null>" above.
    EXPECT_EQ(jsonTextForm(nullptr), "(null)");
}

TEST(JSONTextTest, ValueForKeyTellsMissingFromNull) {
    const json object = json::parse(R"({"id": 12, "name": "壁纸", "gone": null, "rate": 4.5})");
    EXPECT_EQ(jsonTextForKey(object, "id"), "12");
    EXPECT_EQ(jsonTextForKey(object, "name"), "壁纸");
    EXPECT_EQ(jsonTextForKey(object, "gone"), "<null>");
    EXPECT_EQ(jsonTextForKey(object, "rate"), "4.5");
    EXPECT_EQ(jsonTextForKey(object, "missing"), "(null)");
    // A list, a null and a plain string have no keys, so a lookup in them counts as a missing key
    // and does not throw.
    EXPECT_EQ(jsonTextForKey(json::array({1, 2}), "id"), "(null)");
    EXPECT_EQ(jsonTextForKey(json(), "id"), "(null)");
    EXPECT_EQ(jsonTextForKey(json("text"), "id"), "(null)");
}

TEST(JSONTextTest, CollectionsPrintThePlatformDescription) {
    // Each level indents by four spaces and keys come out sorted, so "id" precedes "name" whatever
    // the source order. In the nested case the brace after "data = " is preceded by four more
    // spaces and the bracket after "list = " by eight, matching the indentation of those keys' own
    // lines.
    const std::pair<const char*, const char*> cases[] = {
        {"[1,2]", "(\n    1,\n    2\n)"},
        {"[]", "(\n)"},
        {"{}", "{\n}"},
        {R"({"name":"abc","id":5})", "{\n    id = 5;\n    name = abc;\n}"},
        {R"([null, true, 1.5])", "(\n    <null>,\n    1,\n    1.5\n)"},
        // Strings other than plain ASCII letters and digits are quoted; non-ASCII is escaped.
        {R"(["a b", "中", "x_y", "", "say \"hi\""])",
         "(\n    \"a b\",\n    \"\\U4e2d\",\n    \"x_y\",\n    \"\",\n    \"say \\\"hi\\\"\"\n)"},
        {R"({"access_token": "t1"})", "{\n    \"access_token\" = t1;\n}"},
        // Nested collections start with their own indentation, after "key = " too.
        {R"({"data":{"list":[{"id":1}]}})",
         "{\n    data =     {\n        list =         (\n                        {\n                id = 1;\n"
         "            }\n        );\n    };\n}"},
        {R"([[1],{"a":[]}])",
         "(\n        (\n        1\n    ),\n        {\n        a =         (\n        );\n    }\n)"},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(jsonTextForm(json::parse(text)), expected);
    }
}

}  // namespace
