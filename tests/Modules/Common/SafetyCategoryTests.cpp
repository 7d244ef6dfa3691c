/*
 * Pins down how the checked accessors for vectors, JSON arrays and JSON objects treat input that
 * plain access would reject or misread. Object reads return a pointer that is null when there is
 * nothing to read, and changes leave the container as it was when the object is null or the
 * position is out of range. Number readers return an empty optional for what is no number, while
 * the readers by key turn that into 0 or an empty text.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#include "Common/SafetyArr.hpp"
#include "Common/SafetyDic.hpp"
#include "Common/SafetyMuArr.hpp"

namespace {

using json = nlohmann::json;

TEST(SafetyArrayTest, ReadsOutOfRangeGiveNothing) {
    const std::vector<int> numbers{7, 8};
    EXPECT_EQ(*qvSafetyArrayObjectAtIndexVerify(numbers, 1), 8);
    EXPECT_EQ(qvSafetyArrayObjectAtIndexVerify(numbers, 2), nullptr);
    EXPECT_EQ(qvSafetyArrayObjectAtIndexVerify(std::vector<int>{}, 0), nullptr);
    const json array = {"a", nullptr};
    EXPECT_EQ(*qvSafetyArrayObjectAtIndexVerify(array, 0), "a");
    // A JSON null inside the range is still an element, so the pointer is valid and leads to a
    // null value. Reading by key differs: there a null counts as missing.
    EXPECT_TRUE(qvSafetyArrayObjectAtIndexVerify(array, 1)->is_null());
    EXPECT_EQ(qvSafetyArrayObjectAtIndexVerify(array, 2), nullptr);
    // An object is not an array, so even index 0 gives nothing although it has one entry.
    EXPECT_EQ(qvSafetyArrayObjectAtIndexVerify(json{{"a", 1}}, 0), nullptr);
}

TEST(SafetyArrayTest, MutableArraysRefuseNothingAndOutOfRangePositions) {
    auto a = std::make_shared<int>(1), b = std::make_shared<int>(2), c = std::make_shared<int>(3);
    std::vector<std::shared_ptr<int>> items{a, b};
    qvSafetyMutableArrAddObjectVerify(items, std::shared_ptr<int>());
    EXPECT_EQ(items.size(), 2u);
    qvSafetyMutableArrInsertObjectVerify(items, c, 2);  // appending through insert is refused
    qvSafetyMutableArrInsertObjectVerify(items, c, -1);
    EXPECT_EQ(items.size(), 2u);
    // Starting from a, b, the insert at 1 gives a, c, b and the one at 0 then gives c, a, c, b.
    qvSafetyMutableArrInsertObjectVerify(items, c, 1);
    qvSafetyMutableArrInsertObjectVerify(items, c, 0);
    EXPECT_EQ(items, (std::vector<std::shared_ptr<int>>{c, a, c, b}));
    // Deleting by object takes out both occurrences of c, not just the first.
    qvSafetyMutableArrDeleteWithObject(items, c);
    EXPECT_EQ(items, (std::vector<std::shared_ptr<int>>{a, b}));
    qvSafetyMutableArrDeleteWithIndex(items, 5);
    qvSafetyMutableArrDeleteWithIndex(items, 0);
    EXPECT_EQ(items, (std::vector<std::shared_ptr<int>>{b}));
    EXPECT_EQ(qvSafetyMutableArrObjectAtIndex(items, 1), nullptr);

    json array = json::array({1, 2});
    const json three = 3;
    qvSafetyMutableArrAddObjectVerify(array, nullptr);
    qvSafetyMutableArrInsertObjectVerify(array, &three, 2);
    EXPECT_EQ(array, json::array({1, 2}));
    qvSafetyMutableArrInsertObjectVerify(array, &three, 1);
    // The insert has made 1, 3, 2; this appends the second 3 that the deletion by object has to
    // find as well.
    qvSafetyMutableArrAddObjectVerify(array, &three);
    EXPECT_EQ(array, json::array({1, 3, 2, 3}));
    qvSafetyMutableArrDeleteWithObject(array, &three);
    qvSafetyMutableArrDeleteWithIndex(array, 9);
    EXPECT_EQ(array, json::array({1, 2}));
    EXPECT_EQ(*qvSafetyMutableArrObjectAtIndex(array, 1), 2);
}

TEST(SafetyDictionaryTest, NullAndMissingKeysReadAsNothing) {
    const json answer = {{"zero", 0}, {"empty", ""}, {"null", nullptr}, {"id", 42}, {"text", "5 ads"}};
    // Zero and an empty text are values of their own and must not be mistaken for a missing key.
    EXPECT_EQ(*qvSafetyObjectForKey(answer, "zero"), 0);
    EXPECT_EQ(*qvSafetyObjectForKey(answer, "empty"), "");
    EXPECT_EQ(qvSafetyObjectForKey(answer, "null"), nullptr);
    EXPECT_EQ(qvSafetyObjectForKey(answer, "missing"), nullptr);
    EXPECT_EQ(qvSafetyObjectForKey(json::array({1}), "0"), nullptr);

    EXPECT_EQ(qvSafetyTextForKey(answer, "id"), "42");
    EXPECT_EQ(qvSafetyTextForKey(answer, "null"), "");
    EXPECT_EQ(qvSafetyTextForKey(answer, "missing"), "");
    // The number at the start of a text is read and the rest ignored, so "5 ads" gives 5.
    EXPECT_EQ(qvSafetyIntegerForKey(answer, "text"), 5);
    EXPECT_EQ(qvSafetyIntegerForKey(answer, "null"), 0);
    EXPECT_EQ(qvSafetyIntegerForKey(json{{"big", 1e30}}, "big"), LLONG_MAX);
}

// Numbers from outside: NaN, an infinity and a text that is no number are absent; a value beyond the
// type it is read into clamps to the nearest end of that type's range, so that a present non-zero value
// never reads as 0.
TEST(SafetyDictionaryTest, NumbersBeyondTheirTypeClampAndNoNumberIsAbsent) {
    // One input with the result expected from each of the three readers; an empty optional means
    // that the value counts as absent.
    struct Case {
        const char* name;
        json value;
        std::optional<int> asInt;
        std::optional<long long> asLongLong;
        std::optional<double> asNumber;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // The readers disagree on purpose in two rows. As an integer, "1e999" stops at the e and gives
    // 1, while as a floating number it overflows and is absent. A boolean counts as 1 for integers
    // but is no number.
    const Case cases[] = {
        {"integer", 42, 42, 42, 42.0},
        {"negative", -7, -7, -7, -7.0},
        {"fraction truncates", 3.9, 3, 3, 3.9},
        {"negative fraction", -3.9, -3, -3, -3.9},
        {"just past int", 2147483648LL, INT_MAX, 2147483648LL, 2147483648.0},
        {"int minimum", INT_MIN, INT_MIN, INT_MIN, double(INT_MIN)},
        {"just below int", -2147483649LL, INT_MIN, -2147483649LL, -2147483649.0},
        {"1e20", 1e20, INT_MAX, LLONG_MAX, 1e20},
        {"-1e20", -1e20, INT_MIN, LLONG_MIN, -1e20},
        {"1e300", 1e300, INT_MAX, LLONG_MAX, 1e300},
        {"unsigned past long long", 18446744073709551615ULL, INT_MAX, LLONG_MAX, 18446744073709551615.0},
        {"NaN", json(std::nan("")), std::nullopt, std::nullopt, std::nullopt},
        {"infinity", json(inf), std::nullopt, std::nullopt, std::nullopt},
        {"-infinity", json(-inf), std::nullopt, std::nullopt, std::nullopt},
        {"text digits", "12 pages", 12, 12, 12.0},
        {"text past long long", "99999999999999999999", INT_MAX, LLONG_MAX, 1e20},
        {"text below long long", "-99999999999999999999", INT_MIN, LLONG_MIN, -1e20},
        {"text fraction", ".5", 0, 0, 0.5},
        {"text zero", " 0", 0, 0, 0.0},
        {"text no number", "abc", std::nullopt, std::nullopt, std::nullopt},
        {"text empty", "", std::nullopt, std::nullopt, std::nullopt},
        {"text inf", "inf", std::nullopt, std::nullopt, std::nullopt},
        {"text 1e999", "1e999", 1, 1, std::nullopt},
        {"boolean", true, 1, 1, std::nullopt},
        {"array", json::array({1}), std::nullopt, std::nullopt, std::nullopt},
        {"null", nullptr, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(qvSafetyIntegerAs<int>(&c.value), c.asInt);
        EXPECT_EQ(qvSafetyIntegerAs<long long>(&c.value), c.asLongLong);
        EXPECT_EQ(qvSafetyNumberValue(&c.value), c.asNumber);
        // By key, absent and zero can no longer be told apart: both come out as 0.
        EXPECT_EQ(qvSafetyIntForKey(json{{"n", c.value}}, "n"), c.asInt.value_or(0));
        EXPECT_EQ(qvSafetyIntegerForKey(json{{"n", c.value}}, "n"), c.asLongLong.value_or(0));
    }
    EXPECT_EQ(qvSafetyIntegerAs<int>(nullptr), std::nullopt);
    // Row 7 is 1e20, which clamps to 127 for this narrow type. Adding a row before it changes
    // which value is tested.
    EXPECT_EQ(qvSafetyIntegerAs<std::int8_t>(&cases[7].value), INT8_MAX);
}

}  // namespace
