/*
 * Turns three backend answers into model lists and hands them to the caller's block. Each request
 * gives NetworkManager a success and a failure callback, and both hold their own copy of
 * completeBlock, since the calling method may have returned by the time an answer comes. The shape
 * checks are made here, before any element reaches a model initializer. Nothing is kept between
 * calls, so page numbers and overlapping requests are the caller's concern.
 */
#include "Search/SearchFindViewModel.hpp"

#include <climits>

#include "Backend/NetworkManager.hpp"
#include "Common/SafetyDic.hpp"

namespace {

int pageCountOf(const nlohmann::json& data) {
    return qvSafetyIntForKey(data, "totalPageCount");
}

// The result is not owned, so use it only while the answer is alive. A missing "list" and one that
// is not an array both come back as null.
const nlohmann::json* listOf(const nlohmann::json& data) {
    const nlohmann::json* list = qvSafetyObjectForKey(data, "list");
    return list && list->is_array() ? list : nullptr;
}

}  // namespace

void SearchFindViewModel::getHotSearchWordsWithPage(
    const std::string& page, const std::string& pageSize,
    std::function<void(HotWords list, int totalPageCount)> completeBlock) {
    NetworkManager::getHotSearchWithPage(
        page, pageSize,
        [completeBlock](const nlohmann::json& answer) {
            HotWords words;
            int total = 0;
            const nlohmann::json* data = qvSafetyObjectForKey(answer, "data");
            if (data && data->is_object() && !data->empty()) {
                // Read apart from the list, so an answer with a page count but no usable list
                // still reports its pages with no words.
                total = pageCountOf(*data);
                if (const nlohmann::json* list = listOf(*data))
                    for (const auto& entry : *list) words.push_back(HotSearchModel::initWithModel(entry));
            }
            if (completeBlock) completeBlock(std::move(words), total);
        },
        [completeBlock](const NSError&) {
            if (completeBlock) completeBlock({}, 0);
        });
}

void SearchFindViewModel::getHotSynNetDataWithCompleteBlock(std::function<void(HotTags list)> completeBlock) {
    NetworkManager::getHotTagsSuccess(
        [completeBlock](const nlohmann::json& answer) {
            HotTags tags;
            const nlohmann::json* data = qvSafetyObjectForKey(answer, "data");
            // Here "data" is itself the array, with no "list" inside and no page count to pass on.
            if (data && data->is_array())
                for (const auto& tag : *data) tags.push_back(HotTagsModel::initWithTagTitleModel(tag));
            // Whatever the answer holds, even nothing, the caller hears once.
            if (completeBlock) completeBlock(std::move(tags));
        },
        [completeBlock](const NSError&) {
            if (completeBlock) completeBlock({});
        });
}

void SearchFindViewModel::getSynImgsWithTagId(
    const std::string& tagId, const std::string& page, const std::string& pageSize,
    std::function<void(HotTags list, int totalPageCount)> completeBlock) {
    NetworkManager::getTagLivePhotoWithTagTxt(
        "", tagId, page, pageSize,
        [completeBlock](const nlohmann::json& answer) {
            HotTags items;
            int total = 0;
            const nlohmann::json* data = qvSafetyObjectForKey(answer, "data");
            // An empty object passes this check too, but it has no "list", so nothing is added.
            if (data && data->is_object()) {
                total = pageCountOf(*data);
                if (const nlohmann::json* list = listOf(*data))
                    for (const auto& item : *list) items.push_back(HotTagsModel::initWithImgTitleModel(item));
            }
            if (completeBlock) completeBlock(std::move(items), total);
        },
        [completeBlock](const NSError&) {
            if (completeBlock) completeBlock({}, 0);
        });
}
