#pragma once
// NSIndexPath: an item (or row) in a section of a collection or table view; a plain ordered value.

#include <compare>
#include <cstddef>
#include <functional>
#include <string>

#include "Foundation/CGGeometry.hpp"

struct NSIndexPath {
    NSInteger section = 0;
    NSInteger item = 0;

    static NSIndexPath indexPathForItem(NSInteger item, NSInteger section) {
        return {.section = section, .item = item};
    }
    static NSIndexPath indexPathForRow(NSInteger row, NSInteger section) {
        return {.section = section, .item = row};
    }
    // The table view's name for the item.
    NSInteger row() const { return item; }

    // Section first, then item: the order in which views lay out and ask for their elements.
    auto operator<=>(const NSIndexPath&) const = default;

    std::string description() const;
};

template <>
struct std::hash<NSIndexPath> {
    std::size_t operator()(const NSIndexPath& p) const noexcept {
        return std::hash<long long>()((static_cast<long long>(p.section) << 32) ^
                                      static_cast<long long>(p.item));
    }
};
