/*
 * Turns one network answer into models and a page count. Success and failure both end in
 * completeBlock, so callers have a single path to handle.
 */
#include "Categories/FeaturedViewModel.hpp"

#include <climits>

#include "Backend/NetworkManager.hpp"
#include "Common/SafetyDic.hpp"

void FeaturedViewModel::getFeaturedListWithFeaturedId(
    const std::string& featuredId, long page,
    std::function<void(FeaturedModels models, int totalPageCount)> completeBlock) {
    NetworkManager::getFeaturedListWithFeaturedId(
        featuredId, page, "12",
        [completeBlock](const nlohmann::json& answer) {
            FeaturedModels models;
            int totalPageCount = 0;
            if (NetworkManager::isZeroCodeAnswer(&answer)) {
                const nlohmann::json* data = qvSafetyObjectForKey(answer, "data");
                // The count and the list are read independently: an answer with a count but no
                // list array gives no items together with that count.
                totalPageCount = data ? qvSafetyIntForKey(*data, "totalPageCount") : 0;
                const nlohmann::json* list = data ? qvSafetyObjectForKey(*data, "list") : nullptr;
                if (list && list->is_array())
                    for (const auto& item : *list)
                        models.push_back(FeaturedModel::initWithImgTitleModel(item));
            }
            if (completeBlock) completeBlock(std::move(models), totalPageCount);
        },
        [completeBlock](const NSError&) {
            if (completeBlock) completeBlock({}, 0);
        });
}

std::string FeaturedViewModel::getCurrentImgUrl(long index, const FeaturedModels& dataArr) {
    // The sign is tested before the cast, since -1 as a size_t would be a huge number. An empty
    // entry inside the list also gives "".
    if (index < 0 || std::size_t(index) >= dataArr.size() || !dataArr[std::size_t(index)]) return "";
    return dataArr[std::size_t(index)]->visitUrl;
}
