#pragma once
// Turns the live and static list answers into pages of models: live lists by type id and the
// built-in static lists by list type. Each operation calls its block exactly once, on the main queue;
// a failure or a non-zero "code" gives an empty page and 0 pages.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Backend/DodoRadaduSuperModel.hpp"
#include "Backend/StaticPapersSuperModel.hpp"

class FirstTabBarViewModel {
public:
    using LiveModels = std::vector<DodoRadaduSuperModelPtr>;
    using StaticModels = std::vector<StaticPapersSuperModelPtr>;

    // The visitUrl of the element at index; nullopt when out of range.
    static std::optional<std::string> getCurrentImgUrl(std::size_t index, const LiveModels& dataArr);
    // One page of a live list: FirstTabBarLiveModel items in server order.
    static void getLivePaperDataListWithTypeId(
        const std::string& typeId, long page, const std::string& pageSize,
        std::function<void(LiveModels models, int totalPageCount)> completeBlock);
    // One page of a built-in static list (staticListIds index): FirstTabBarStaticModel items, shuffled
    // so that each couple (positions 2k, 2k + 1) stays side by side.
    static void getStaticPaperDataListWithTypeId(
        long typeId, long page, long pageSize,
        std::function<void(StaticModels models, int totalPageCount)> completeBlock);
};
