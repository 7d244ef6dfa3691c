/*
 * Checks which feed items become ads. A table of worked cases drives slotsBelow() and isAdSlot()
 * with the same input, so the list and the single-item answer must agree. A plain in-order model
 * then confirms the list for many intervals and kept slots, and the stateful variant is queried in
 * different orders to show that the slots do not depend on the order.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "Advertising/FeedAdSlotRule.hpp"

namespace {

using Slots = std::vector<NSInteger>;

struct SlotCase {
    const char* name;
    std::int32_t interval;
    Slots remembered;
    NSInteger count;
    Slots expected;
};

TEST(FeedAdSlotRule, SlotTable) {
    // The first slot is item N and the next ones follow N + 1 apart: N = 5 gives 5, 11, 17, 23. A
    // kept slot moves the count: with 7 kept, the slot after it is 7 + 6 = 13, not 11.
    const SlotCase cases[] = {
        {"first page, N = 5", 5, {}, 24, {5, 11, 17, 23}},
        {"second page continues the kept slots", 5, {5, 11, 17, 23}, 48, {5, 11, 17, 23, 29, 35, 41, 47}},
        {"N = 2", 2, {}, 12, {2, 5, 8, 11}},
        {"N = 0 makes every item a slot", 0, {}, 4, {0, 1, 2, 3}},
        {"fewer than N + 1 items show no ad", 5, {}, 5, {}},
        {"exactly N + 1 items show one ad", 5, {}, 6, {5}},
        {"a slot kept from earlier restarts the sequence", 5, {7}, 20, {5, 7, 13, 19}},
        {"a kept slot below N", 3, {1}, 10, {1, 3, 7}},
        {"kept slots beyond the list do not count", 5, {40}, 24, {5, 11, 17, 23}},
        {"a negative interval adds nothing to the kept slots", -1, {3}, 10, {3}},
        {"negative kept indexes are ignored", 5, {-6}, 12, {5, 11}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FeedAdSlotRule::slotsBelow(c.interval, c.remembered, c.count), c.expected);
        // Starts at -1 so that an index below the list is also checked to be no slot.
        for (NSInteger i = -1; i < c.count; ++i) {
            const bool expected = std::find(c.expected.begin(), c.expected.end(), i) != c.expected.end();
            EXPECT_EQ(FeedAdSlotRule::isAdSlot(c.interval, c.remembered, i), expected) << "item " << i;
        }
    }
}

// The rule as a grid laid out from item 0 meets it: each item in order, moving the last slot as it goes.
Slots laidOutInOrder(std::int32_t n, Slots remembered, NSInteger count) {
    Slots slots;
    NSInteger last = 0;
    for (NSInteger i = 0; i < count; ++i) {
        const NSInteger d = i > last ? i - last : last - i;
        const bool kept = std::find(remembered.begin(), remembered.end(), i) != remembered.end();
        if ((d == n + 1 && i >= n + 1) || kept || i == n) {
            last = i;
            slots.push_back(i);
        }
    }
    return slots;
}

TEST(FeedAdSlotRule, AgreesWithAnInOrderLayoutForEveryIntervalAndKeptSlot) {
    for (std::int32_t n = 0; n <= 7; ++n) {
        // -1 stands for no kept slots. Otherwise the pair lies 9 apart, wider than the largest
        // step of 8, so the rule also has to place a slot between the two.
        for (NSInteger kept = -1; kept < 30; ++kept) {
            Slots remembered;
            if (kept >= 0) remembered = {kept, kept + 9};
            SCOPED_TRACE(testing::Message() << "N " << n << " kept " << kept);
            EXPECT_EQ(FeedAdSlotRule::slotsBelow(n, remembered, 60), laidOutInOrder(n, remembered, 60));
        }
    }
}

TEST(FeedAdSlotRule, SizeQueriesInAnyOrderGiveTheSameSlots) {
    FeedAdSlotState state;
    // Until isHaveBuadFeed is set no query is a slot and nothing is remembered.
    for (NSInteger i = 0; i < 24; ++i) EXPECT_FALSE(state.sizeQueryIsAdSlot(5, i));
    EXPECT_TRUE(state.saveFeedIndexpathMuArr.empty());
    EXPECT_FALSE(state.cellShowsAd(5));

    state.isHaveBuadFeed = true;
    auto ask = [&](auto first, auto last) {
        Slots found;
        for (auto it = first; it != last; ++it)
            if (state.sizeQueryIsAdSlot(5, *it)) found.push_back(*it);
        std::sort(found.begin(), found.end());
        return found;
    };
    Slots items(24);
    for (NSInteger i = 0; i < 24; ++i) items[i] = i;
    const Slots expected{5, 11, 17, 23};
    EXPECT_EQ(ask(items.rbegin(), items.rend()), expected);
    // lastFeedIndex follows the order of the queries: the descending pass ends on slot 5, the
    // ascending ones on 23.
    EXPECT_EQ(state.lastFeedIndex, 5);
    EXPECT_EQ(ask(items.begin(), items.end()), expected);
    EXPECT_EQ(ask(items.begin(), items.end()), expected);
    EXPECT_EQ(state.lastFeedIndex, 23);
    Slots kept = state.saveFeedIndexpathMuArr;
    std::sort(kept.begin(), kept.end());
    // Equality after three passes also shows that no slot was stored twice.
    EXPECT_EQ(kept, expected);
    EXPECT_TRUE(state.cellShowsAd(11));
    EXPECT_FALSE(state.cellShowsAd(12));

    // New content of fewer items keeps the slots; a longer list later continues after them.
    for (NSInteger i = 0; i < 8; ++i) state.sizeQueryIsAdSlot(5, i);
    EXPECT_TRUE(state.cellShowsAd(23));
    // 29 is 23 + 6, counted from the highest kept slot although the latest queries were for items
    // 0 to 7.
    EXPECT_TRUE(state.sizeQueryIsAdSlot(5, 29));
    EXPECT_FALSE(state.sizeQueryIsAdSlot(5, 28));
}

TEST(FeedAdSlotRule, AdCellSpansTheGridBetweenItsInsets) {
    // The ad is 24 points narrower than the grid; the height passes through unchanged.
    EXPECT_EQ(FeedAdSlotRule::adViewWidth(375), 351);
    EXPECT_EQ(FeedAdSlotRule::adCellSize(375, 210.5), (CGSize{351, 210.5}));
}

}  // namespace
