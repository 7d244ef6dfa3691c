#include <gtest/gtest.h>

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
    EXPECT_EQ(qvSafetyIntegerForKey(json{{"big", 1e30}}, "big"), LLONG_MAX);
}

}  // namespace
