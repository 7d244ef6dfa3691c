#include <gtest/gtest.h>

#include <climits>
#include <cmath>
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
    EXPECT_TRUE(qvSafetyArrayObjectAtIndexVerify(array, 1)->is_null());
    EXPECT_EQ(qvSafetyArrayObjectAtIndexVerify(array, 2), nullptr);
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
    qvSafetyMutableArrInsertObjectVerify(items, c, 1);
    qvSafetyMutableArrInsertObjectVerify(items, c, 0);
    EXPECT_EQ(items, (std::vector<std::shared_ptr<int>>{c, a, c, b}));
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
    qvSafetyMutableArrAddObjectVerify(array, &three);
    EXPECT_EQ(array, json::array({1, 3, 2, 3}));
    qvSafetyMutableArrDeleteWithObject(array, &three);
    qvSafetyMutableArrDeleteWithIndex(array, 9);
    EXPECT_EQ(array, json::array({1, 2}));
    EXPECT_EQ(*qvSafetyMutableArrObjectAtIndex(array, 1), 2);
}

TEST(SafetyDictionaryTest, NullAndMissingKeysReadAsNothing) {
    const json answer = {{"zero", 0}, {"empty", ""}, {"null", nullptr}, {"id", 42}, {"text", "5 ads"}};
    EXPECT_EQ(*qvSafetyObjectForKey(answer, "zero"), 0);
    EXPECT_EQ(*qvSafetyObjectForKey(answer, "empty"), "");
    EXPECT_EQ(qvSafetyObjectForKey(answer, "null"), nullptr);
    EXPECT_EQ(qvSafetyObjectForKey(answer, "missing"), nullptr);
    EXPECT_EQ(qvSafetyObjectForKey(json::array({1}), "0"), nullptr);

    EXPECT_EQ(qvSafetyTextForKey(answer, "id"), "42");
    EXPECT_EQ(qvSafetyTextForKey(answer, "null"), "");
    EXPECT_EQ(qvSafetyTextForKey(answer, "missing"), "");
    EXPECT_EQ(qvSafetyIntegerForKey(answer, "text"), 5);
    EXPECT_EQ(qvSafetyIntegerForKey(answer, "null"), 0);
    EXPECT_EQ(qvSafetyIntegerForKey(json{{"big", 1e30}}, "big"), 0);
}

// Numbers from outside: a value that does not fit the type it is read into is absent, never saturated
// or cast into another value.
TEST(SafetyDictionaryTest, NumbersOutOfRangeOrNotFiniteAreAbsent) {
    struct Case {
        const char* name;
        json value;
        std::optional<int> asInt;
        std::optional<long long> asLongLong;
        std::optional<double> asNumber;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {"integer", 42, 42, 42, 42.0},
        {"negative", -7, -7, -7, -7.0},
        {"fraction truncates", 3.9, 3, 3, 3.9},
        {"negative fraction", -3.9, -3, -3, -3.9},
        {"just past int", 2147483648LL, std::nullopt, 2147483648LL, 2147483648.0},
        {"int minimum", INT_MIN, INT_MIN, INT_MIN, double(INT_MIN)},
        {"1e20", 1e20, std::nullopt, std::nullopt, 1e20},
        {"1e300", 1e300, std::nullopt, std::nullopt, 1e300},
        {"unsigned past long long", 18446744073709551615ULL, std::nullopt, std::nullopt, 18446744073709551615.0},
        {"NaN", json(std::nan("")), std::nullopt, std::nullopt, std::nullopt},
        {"infinity", json(inf), std::nullopt, std::nullopt, std::nullopt},
        {"text digits", "12 pages", 12, 12, 12.0},
        {"text past long long", "99999999999999999999", std::nullopt, std::nullopt, 1e20},
        {"text inf", "inf", 0, 0, 0.0},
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
        EXPECT_EQ(qvSafetyIntForKey(json{{"n", c.value}}, "n"), c.asInt.value_or(0));
    }
    EXPECT_EQ(qvSafetyIntegerAs<int>(nullptr), std::nullopt);
    EXPECT_EQ(qvSafetyIntegerAs<unsigned>(&cases[1].value), std::nullopt);
}

}  // namespace
