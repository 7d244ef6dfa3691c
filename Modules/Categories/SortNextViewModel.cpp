/*
 * Fetches one page of a live list and turns the JSON answer into model objects plus a page count.
 * Success, a refused answer and a network failure all end in the same callback, so a caller can
 * clear its waiting state there. It keeps no state of its own; paging belongs to the caller.
 */
#include "Categories/SortNextViewModel.hpp"

#include <algorithm>
#include <climits>

#include "Backend/HotTagsModel.hpp"
#include "Backend/NetworkManager.hpp"
#include "Common/SafetyDic.hpp"

void SortNextViewModel::getListWithTypeId(
    const std::string& typeId, int page,
    std::function<void(LiveItems models, int totalPageCount)> modelNetDataArr) {
    NetworkManager::getDodoRadaduListWithTypeId(
        typeId, page,
        [modelNetDataArr](const nlohmann::json& answer) {
            LiveItems models;
            int total = 0;
            if (answer.is_object() && NetworkManager::isZeroCodeAnswer(&answer)) {
                // Each level may be absent: without data the total stays 0 and list is null. The
                // total is read apart from the list, so it can be nonzero with no items.
                const nlohmann::json* data = qvSafetyObjectForKey(answer, "data");
                if (data)
                    total = qvSafetyIntForKey(*data, "totalPageCount");
                const nlohmann::json* list = data ? qvSafetyObjectForKey(*data, "list") : nullptr;
                if (list && list->is_array())
                    for (const auto& item : *list)
                        models.push_back(HotTagsModel::initWithImgTitleModel(item));
            }
            if (modelNetDataArr) modelNetDataArr(std::move(models), total);
        },
        [modelNetDataArr](const NSError&) {
            if (modelNetDataArr) modelNetDataArr({}, 0);
        });
}

std::string SortNextViewModel::getCurrentIndexImgUrlWithIndex(long index, const LiveItems& dataArr) {
    // A null entry inside the range also gives "", so it is never dereferenced.
    if (index < 0 || std::size_t(index) >= dataArr.size() || !dataArr[std::size_t(index)]) return "";
    return dataArr[std::size_t(index)]->smallUrl;
}
