/*
 * Checks that generated UUIDs are distinct, upper-case and of version 4, and that the validator
 * accepts either case but no malformed text.
 */
#include <set>

#include <gtest/gtest.h>

#include "Foundation/NSUUID.hpp"

namespace {

TEST(UUIDTest, RandomVersionFourInUpperCase) {
    std::set<std::string> seen;
    for (int i = 0; i < 100; ++i) {
        const std::string text = NSUUID::UUIDString();
        ASSERT_TRUE(NSUUID::isValidUUIDString(text)) << text;
        // Index 14 opens the third group and holds the version. Index 19 opens the fourth, where
        // the variant bits 10 leave only 8, 9, A or B.
        EXPECT_EQ(text[14], '4') << text;
        EXPECT_NE(std::string("89AB").find(text[19]), std::string::npos) << text;
        for (char c : text) EXPECT_FALSE(c >= 'a' && c <= 'z') << text;
        seen.insert(text);
    }
    EXPECT_EQ(seen.size(), 100u);
}

TEST(UUIDTest, ValidatesTheTextForm) {
    struct Case {
        const char* text;
        bool valid;
    } cases[] = {
        {"E621E1F8-C36C-495A-93FC-0C247A3E6E5F", true},
        {"e621e1f8-c36c-495a-93fc-0c247a3e6e5f", true},
        {"E621E1F8C36C495A93FC0C247A3E6E5F", false},
        {"E621E1F8-C36C-495A-93FC-0C247A3E6E5", false},
        {"G621E1F8-C36C-495A-93FC-0C247A3E6E5F", false},
        {"E621E1F8-C36C-495A-93FC_0C247A3E6E5F", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(NSUUID::isValidUUIDString(c.text), c.valid) << c.text;
}

}  // namespace
