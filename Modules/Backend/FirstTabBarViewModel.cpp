/*
 * Fetches pages of live and static wallpapers through NetworkManager and hands them to the caller
 * as vectors of models with a total page count. Both list methods take the same path: test the
 * answer's code, take "data", read the page count from it, then build one model per element of
 * "list". The count is read before the list, so an answer without a usable list can still report
 * pages with an empty vector. No state is kept between calls; each callback holds its own copy of
 * the caller's block.
 */
#include "Backend/FirstTabBarViewModel.hpp"

#include <climits>

#include "Backend/FirstTabBarLiveModel.hpp"
#include "Backend/FirstTabBarStaticModel.hpp"
#include "Backend/NetworkManager.hpp"
#include "Common/SafetyDic.hpp"
#include "Common/ToolMgr.hpp"

namespace {

// A null data gives 0, so both list methods can pass their lookup's result without testing it
// first.
int pageCountOf(const nlohmann::json* data) {
    return data ? qvSafetyIntForKey(*data, "totalPageCount") : 0;
}

}  // namespace

std::optional<std::string> FirstTabBarViewModel::getCurrentImgUrl(std::size_t index,
                                                                  const LiveModels& dataArr) {
    // The range test comes first, so an index equal to the size never reaches the element access.
    // A null element also gives nullopt.
    if (index >= dataArr.size() || !dataArr[index]) return std::nullopt;
    return dataArr[index]->visitUrl;
}

void FirstTabBarViewModel::getLivePaperDataListWithTypeId(
    const std::string& typeId, long page, const std::string& pageSize,
    std::function<void(LiveModels models, int totalPageCount)> completeBlock) {
    NetworkManager::getFeaturedListWithFeaturedId(
        typeId, page, pageSize,
        [completeBlock](const nlohmann::json& answer) {
            LiveModels models;
            int totalPageCount = 0;
            if (NetworkManager::isZeroCodeAnswer(&answer)) {
                const nlohmann::json* data = qvSafetyObjectForKey(answer, "data");
                totalPageCount = pageCountOf(data);
                const nlohmann::json* list = data ? qvSafetyObjectForKey(*data, "list") : nullptr;
                if (list && list->is_array()) {
                    for (const auto& item : *list)
                        models.push_back(FirstTabBarLiveModel::initWithImgTitleModel(item));
                }
            }
            if (completeBlock) completeBlock(std::move(models), totalPageCount);
        },
        [completeBlock](const NSError&) {
            if (completeBlock) completeBlock({}, 0);
        });
}

void FirstTabBarViewModel::getStaticPaperDataListWithTypeId(
    long typeId, long page, long pageSize,
    std::function<void(StaticModels models, int totalPageCount)> completeBlock) {
    // A negative type is out of the table, like a too large one: the first list answers.
    const unsigned long listType = typeId < 0 ? ULONG_MAX : (unsigned long)typeId;
    // A typeId of -1 arrives here as ULONG_MAX and 2 as 2. page and pageSize are narrowed from
    // long, so callers must keep them within int's range.
    NetworkManager::requestStaticPaperListWithCateogryIdType(
        listType, int(page), int(pageSize), [completeBlock](const nlohmann::json* answer, bool arrived) {
            StaticModels models;
            int totalPageCount = 0;
            // A request that did not arrive skips the whole block and reaches the final call with
            // the empty vector and 0.
            if (arrived && NetworkManager::isZeroCodeAnswer(answer)) {
                const nlohmann::json* data = qvSafetyObjectForKey(*answer, "data");
                totalPageCount = pageCountOf(data);
                const nlohmann::json* list = data ? qvSafetyObjectForKey(*data, "list") : nullptr;
                if (list && list->is_array()) {
                    // The shuffle works on the JSON items before models are made, so the models
                    // take over its order, couples included.
                    for (const auto& item : ToolMgr::sortedCoupleRandomArrayByArray(*list))
                        models.push_back(FirstTabBarStaticModel::initStaticPaperSuperModel(item));
                }
            }
            if (completeBlock) completeBlock(std::move(models), totalPageCount);
        });
}
