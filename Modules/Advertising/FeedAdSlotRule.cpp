#include "Advertising/FeedAdSlotRule.hpp"

#include <algorithm>
#include <optional>

namespace {

// The remembered slots as an ascending set without negatives, so the chain can jump between them.
std::vector<NSInteger> sortedSlots(const std::vector<NSInteger>& remembered) {
    std::vector<NSInteger> slots;
    slots.reserve(remembered.size());
    for (NSInteger slot : remembered)
        if (slot >= 0) slots.push_back(slot);
    std::sort(slots.begin(), slots.end());
    slots.erase(std::unique(slots.begin(), slots.end()), slots.end());
    return slots;
}

// The slots form a chain: each one is followed by the item N + 1 further on, unless a remembered slot
// (or item N itself) comes first. Between two such fixed points the chain is arithmetic, so a walker
// steps from fixed point to fixed point instead of from item to item.
class SlotChain {
public:
    SlotChain(std::int32_t interval, const std::vector<NSInteger>& remembered)
        : interval_(interval), fixed_(sortedSlots(remembered)) {
        if (interval_ >= 0) {
            auto at = std::lower_bound(fixed_.begin(), fixed_.end(), NSInteger{interval_});
            if (at == fixed_.end() || *at != interval_) fixed_.insert(at, interval_);
        }
    }

    // The first slot at or after from, if any.
    std::optional<NSInteger> firstAtOrAfter(NSInteger from) const {
        if (fixed_.empty()) return std::nullopt;
        NSInteger current = fixed_.front();
        if (current >= from) return current;
        for (;;) {
            auto nextFixed = std::upper_bound(fixed_.begin(), fixed_.end(), current);
            if (interval_ >= 0) {
                const NSInteger step = NSInteger{interval_} + 1;
                const NSInteger limit = nextFixed == fixed_.end() ? from : std::min(from, *nextFixed);
                if (limit > current) {
                    // Arithmetic run from current up to the next fixed point.
                    const NSInteger hop = current + ((limit - current + step - 1) / step) * step;
                    if (hop >= from && (nextFixed == fixed_.end() || hop < *nextFixed)) return hop;
                }
            }
            if (nextFixed == fixed_.end()) return std::nullopt;
            current = *nextFixed;
            if (current >= from) return current;
        }
    }

private:
    std::int32_t interval_;
    std::vector<NSInteger> fixed_;  // remembered slots and item N, ascending
};

}  // namespace

bool FeedAdSlotRule::isAdSlot(std::int32_t interval, const std::vector<NSInteger>& rememberedSlots,
                              NSInteger index) {
    if (index < 0) return false;
    if (isRemembered(rememberedSlots, index)) return true;
    const auto slot = SlotChain(interval, rememberedSlots).firstAtOrAfter(index);
    return slot && *slot == index;
}

std::vector<NSInteger> FeedAdSlotRule::slotsBelow(std::int32_t interval,
                                                  const std::vector<NSInteger>& rememberedSlots,
                                                  NSInteger count) {
    std::vector<NSInteger> slots;
    const SlotChain chain(interval, rememberedSlots);
    for (NSInteger from = 0; from < count;) {
        const auto slot = chain.firstAtOrAfter(from);
        if (!slot || *slot >= count) break;
        slots.push_back(*slot);
        from = *slot + 1;
    }
    return slots;
}

bool FeedAdSlotRule::isRemembered(const std::vector<NSInteger>& rememberedSlots, NSInteger index) {
    return std::find(rememberedSlots.begin(), rememberedSlots.end(), index) != rememberedSlots.end();
}

void FeedAdSlotRule::remember(std::vector<NSInteger>& rememberedSlots, NSInteger index) {
    if (!isRemembered(rememberedSlots, index)) rememberedSlots.push_back(index);
}

CGFloat FeedAdSlotRule::adViewWidth(CGFloat listWidth) {
    return listWidth - 24;
}

CGSize FeedAdSlotRule::adCellSize(CGFloat listWidth, CGFloat adHeight) {
    return CGSize{listWidth - 2 * 12, adHeight};
}

bool FeedAdSlotState::sizeQueryIsAdSlot(std::int32_t interval, NSInteger index) {
    if (!isHaveBuadFeed) return false;
    if (!FeedAdSlotRule::isAdSlot(interval, saveFeedIndexpathMuArr, index)) return false;
    lastFeedIndex = index;
    FeedAdSlotRule::remember(saveFeedIndexpathMuArr, index);
    return true;
}

bool FeedAdSlotState::cellShowsAd(NSInteger index) const {
    return isHaveBuadFeed && FeedAdSlotRule::isRemembered(saveFeedIndexpathMuArr, index);
}
