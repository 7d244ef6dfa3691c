#pragma once
// The featured live lists: one page of a featured list as FeaturedModels with the total page count, and
// the visit URL of an item.

#include <functional>
#include <string>
#include <vector>

#include "Backend/FeaturedModel.hpp"

class FeaturedViewModel {
public:
    using FeaturedModels = std::vector<FeaturedModelPtr>;

    // 12 a page; a failure or a non-zero "code" answers no items and 0 pages. The block runs once, on
    // the main queue.
    static void getFeaturedListWithFeaturedId(
        const std::string& featuredId, long page,
        std::function<void(FeaturedModels models, int totalPageCount)> completeBlock);
    // The item's visitUrl; "" when the index is outside the list.
    static std::string getCurrentImgUrl(long index, const FeaturedModels& dataArr);
};
