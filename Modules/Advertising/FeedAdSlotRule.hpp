#pragma once
// Which items of a wallpaper grid become full-width feed-ad cells once the list's three ads have rendered.
// The answer depends only on the interval, the slots the list remembers and the index, so size queries
// made any number of times and in any order give the same slots.

#include <cstdint>
#include <vector>

#include "Foundation/CGGeometry.hpp"

class FeedAdSlotRule {
public:
    // A list laid out from item 0 gets its slots at N, 2N + 1, 3N + 2, … (every (N + 1)-th item from N);
    // each remembered slot stays a slot and the sequence continues N + 1 items after it. N = 0 makes
    // every item a slot; a negative interval is a broken setting and adds no slot to the remembered ones.
    static bool isAdSlot(std::int32_t interval, const std::vector<NSInteger>& rememberedSlots,
                         NSInteger index);
    // Every slot in [0, count), ascending.
    static std::vector<NSInteger> slotsBelow(std::int32_t interval,
                                             const std::vector<NSInteger>& rememberedSlots, NSInteger count);

    static bool isRemembered(const std::vector<NSInteger>& rememberedSlots, NSInteger index);
    // Appends index unless it is there already.
    static void remember(std::vector<NSInteger>& rememberedSlots, NSInteger index);

    // The width a list asks its feed manager for: the list's width less 24.
    static CGFloat adViewWidth(CGFloat listWidth);
    // An ad cell spans the grid between its 12-pt section insets, as tall as the rendered ad.
    static CGSize adCellSize(CGFloat listWidth, CGFloat adHeight);
};

// The feed-ad state a list view keeps, with the two questions its grid asks.
struct FeedAdSlotState {
    bool isHaveBuadFeed = false;  // the three ads have rendered; no slot before that
    bool isAbuFeedFlag = false;   // the ads come from the mediation manager rather than the Pangle one
    NSInteger lastFeedIndex = 0;  // the slot met last by a size query
    std::vector<NSInteger> saveFeedIndexpathMuArr;  // every slot ever chosen; kept for the list's life

    // The size query for item index: true when it is an ad slot, which is then remembered.
    bool sizeQueryIsAdSlot(std::int32_t interval, NSInteger index);
    // The cell question: the cell at index shows an ad instead of its wallpaper.
    bool cellShowsAd(NSInteger index) const;
};
