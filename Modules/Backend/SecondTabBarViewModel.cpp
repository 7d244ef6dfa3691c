/*
 * Turns content API answers into model lists for the caller. Each method starts one request
 * through NetworkManager or NetDataMgr, checks the shape of the answer, builds the models and
 * passes them to the caller's block. The list requests generally report failure as empty lists, so
 * a screen can treat "no data" and "failed" alike; the category request can use a separate failure
 * block instead. The theme list differs: it is downloaded to a file, parsed from there, and its
 * block runs only on success.
 */
#include "Backend/SecondTabBarViewModel.hpp"

#include <climits>

#include "Backend/NetDataMgr.hpp"
#include "Backend/NetworkManager.hpp"
#include "Common/FileToolMgr.hpp"
#include "Common/SafetyDic.hpp"
#include "Common/ToolMgr.hpp"
#include "Foundation/BuildSettings.hpp"
#include "Foundation/JSONParse.hpp"
#include "Foundation/NSFileManager.hpp"
#include "Foundation/NSStringUtils.hpp"

namespace {

// The total comes from the server's answer and is not derived from the number of items received.
int pageCountOf(const nlohmann::json& data) {
    return qvSafetyIntForKey(data, "totalPageCount");
}

// Folds missing, not an array and empty into nullptr, so callers need a single test before
// looping. The pointer refers into the answer and must not outlive it.
const nlohmann::json* nonEmptyArray(const nlohmann::json* value) {
    return value && value->is_array() && !value->empty() ? value : nullptr;
}

}  // namespace

// Puts a fixed "hot" entry ahead of the server's tags, so three tags give four models and four
// titles. The two lists are filled in step: titles[i] belongs to models[i].
void SecondTabBarViewModel::getHotSynNetDataWithCompleteBlock(
    std::function<void(LiveModels models, Titles titles)> complete) {
    NetworkManager::getHotTagsSuccess(
        [complete](const nlohmann::json& answer) {
            LiveModels models;
            Titles titles;
            // The fixed entry is added only when the server sent at least one tag; otherwise both
            // lists stay empty.
            if (const nlohmann::json* tags = nonEmptyArray(qvSafetyObjectForKey(answer, "data"))) {
                auto hot = std::make_shared<DodoRadaduSuperModel>();
                hot->tagId = "hot";
                hot->tagTitle = "热门";
                models.push_back(hot);
                titles.push_back("热门");
                for (const auto& tag : *tags) {
                    models.push_back(DodoRadaduSuperModel::initWithTagTitleModel(tag));
                    titles.push_back(qvSafetyTextForKey(tag, "name"));
                }
            }
            if (complete) complete(std::move(models), std::move(titles));
        },
        [complete](const NSError&) {
            if (complete) complete({}, {});
        });
}

// Delivers one page of images together with the total page count. A failed request gives an empty
// list and 0 pages.
void SecondTabBarViewModel::getSynImgsWithTagId(
    const std::string& tagId, const std::string& page, const std::string& pageSize,
    std::function<void(LiveModels models, int totalPageCount)> completeBlock) {
    NetworkManager::getTagLivePhotoWithTagTxt(
        "", tagId, page, pageSize,
        [completeBlock](const nlohmann::json& answer) {
            LiveModels models;
            int totalPageCount = 0;
            const nlohmann::json* data = qvSafetyObjectForKey(answer, "data");
            if (data && data->is_object()) {
                // Read before the list is examined, so a page with no items still reports the
                // total.
                totalPageCount = pageCountOf(*data);
                if (const nlohmann::json* list = nonEmptyArray(qvSafetyObjectForKey(*data, "list"))) {
                    // The models take the order that sortedRandomArrayByArray returns, so callers
                    // should not rely on the order of the server's list.
                    for (const auto& item : ToolMgr::sortedRandomArrayByArray(*list))
                        models.push_back(DodoRadaduSuperModel::initWithImgTitleModel(item));
                }
            }
            if (completeBlock) completeBlock(std::move(models), totalPageCount);
        },
        [completeBlock](const NSError&) {
            if (completeBlock) completeBlock({}, 0);
        });
}

void SecondTabBarViewModel::getSortModelNetDataArr(std::function<void(SortModels models)> complete) {
    NetworkManager::getDodoRadaduSortWithSuccess(
        [complete](const nlohmann::json& answer) {
            SortModels models;
            const nlohmann::json* data = qvSafetyObjectForKey(answer, "data");
            const nlohmann::json* list = data ? nonEmptyArray(qvSafetyObjectForKey(*data, "list")) : nullptr;
            if (list) {
                for (const auto& item : *list) models.push_back(SortModel::initModelWithObj(&item));
            }
            if (complete) complete(std::move(models));
        },
        [complete](const NSError&) {
            if (complete) complete({});
        });
}

// When the request did not arrive and failBlock is set, only failBlock runs; in other cases
// completeBlock runs, possibly with empty lists. The two are never both called for one answer.
void SecondTabBarViewModel::getStaticPaperSynNetDataWithCategoryType(
    long categoryType, std::function<void(StaticModels models, Titles names)> completeBlock,
    std::function<void()> failBlock) {
    // A value outside the range of int becomes -1 instead of being narrowed. Where long has 64
    // bits, 4294967298 could otherwise turn into 2, which is a different category.
    const int slot = categoryType < INT_MIN || categoryType > INT_MAX ? -1 : int(categoryType);
    NetworkManager::requestStaticPaperGetCategoryInfoWithCategoryType(
        slot, [completeBlock, failBlock](const nlohmann::json* answer, bool arrived) {
            if (!arrived && failBlock) {
                failBlock();
                return;
            }
            StaticModels models;
            Titles names;
            const nlohmann::json* data =
                answer ? nonEmptyArray(qvSafetyObjectForKey(*answer, "data")) : nullptr;
            if (data) {
                for (const auto& category : *data) {
                    auto model = std::make_shared<StaticPapersSuperModel>();
                    model->imgId = qvSafetyTextForKey(category, "id");
                    model->name = qvSafetyTextForKey(category, "name");
                    model->smallUrl = qvSafetyTextForKey(category, "icon");
                    // A category brings a single image address, so the small and the full image
                    // share it.
                    model->sourceUrl = model->smallUrl;
                    // The name must be copied before the next line moves the model pointer away;
                    // names[i] then matches models[i].
                    names.push_back(model->name);
                    models.push_back(std::move(model));
                }
            }
            // Without a failure block a transport failure answers too, with nothing, so the caller
            // always hears back.
            if (completeBlock) completeBlock(std::move(models), std::move(names));
        });
}

// Unlike the category requests, this one requires the answer's code to be zero before its data is
// read. A failure or another code gives an empty list and 0 pages, and the caller has no failure
// block to tell them apart.
void SecondTabBarViewModel::getStaticPaperDataListWithTypeId(
    const std::string& typeId, long page, long pageSize,
    std::function<void(StaticModels models, int totalPageCount)> completeBlock) {
    NetworkManager::requestStaticPaperListWithCategoryId(
        typeId, int(page), int(pageSize), [completeBlock](const nlohmann::json* answer, bool arrived) {
            StaticModels models;
            int totalPageCount = 0;
            if (arrived && NetworkManager::isZeroCodeAnswer(answer)) {
                const nlohmann::json* data = qvSafetyObjectForKey(*answer, "data");
                if (data && data->is_object()) {
                    totalPageCount = pageCountOf(*data);
                    const nlohmann::json* list = qvSafetyObjectForKey(*data, "list");
                    // An empty list is accepted as it stands: the loop adds nothing and the page
                    // count is still delivered.
                    if (list && list->is_array()) {
                        for (const auto& item : *list)
                            models.push_back(StaticPapersSuperModel::initStaticPaperSuperModel(item));
                    }
                }
            }
            if (completeBlock) completeBlock(std::move(models), totalPageCount);
        });
}

// Uses the same request as getStaticPaperSynNetDataWithCategoryType, fixed to category type 2, but
// builds SortModel objects. The arrival flag is ignored, since a null answer already leads to an
// empty list.
void SecondTabBarViewModel::getStaticPaperSortModelNetDataArr(
    std::function<void(SortModels models)> complete) {
    NetworkManager::requestStaticPaperGetCategoryInfoWithCategoryType(
        2, [complete](const nlohmann::json* answer, bool) {
            SortModels models;
            const nlohmann::json* data =
                answer ? nonEmptyArray(qvSafetyObjectForKey(*answer, "data")) : nullptr;
            if (data) {
                for (const auto& category : *data) {
                    auto model = std::make_shared<SortModel>();
                    model->sortId = qvSafetyTextForKey(category, "id");
                    model->sortName = qvSafetyTextForKey(category, "name");
                    model->imageUrl = qvSafetyTextForKey(category, "icon");
                    models.push_back(std::move(model));
                }
            }
            if (complete) complete(std::move(models));
        });
}

// Keeps two results apart: nullptr means the text is not a usable theme list, while an empty list
// means it is valid but has no themes. Entries that are not objects are skipped, so [{...}, 5,
// {...}] gives two themes.
ThemePaperModelListPtr SecondTabBarViewModel::themesFromThemeListText(const std::string& text) {
    if (text.empty()) return nullptr;
    const nlohmann::json top = parseJSON(text);
    // parseJSON marks unreadable text as discarded, which is tested before the value is used as an
    // object.
    if (top.is_discarded() || !top.is_object()) return nullptr;
    const nlohmann::json* data = qvSafetyObjectForKey(top, "data");
    if (!data || !data->is_array()) return nullptr;
    auto themes = std::make_shared<ThemePaperModelList>();
    for (const auto& theme : *data) {
        if (theme.is_object()) themes->push_back(ThemePaperModel::initThemeWithObj(theme));
    }
    return themes;
}

// The block runs only after a successful download and parse; on failure it is not called, so a
// caller must not wait for it. A valid but empty list does count as success. The returned task
// gives the caller a handle on the running download.
HTTPTaskPtr SecondTabBarViewModel::getThemeJsonDataWithCompleteBlock(
    std::function<void(ThemePaperModelListPtr themes)> complete) {
    const std::string url = BuildSettings::string("themeListUrl");
    // Takes the text after the last slash, or the whole text if there is none, and the next line
    // cuts it at the first "?" or "#": "/list/themes.json?v=2" becomes "themes.json" before
    // safeFileName is applied.
    std::string name = url.substr(url.find_last_of('/') == std::string::npos ? 0 : url.find_last_of('/') + 1);
    name = NetDataMgr::safeFileName(name.substr(0, name.find_first_of("?#")));
    const std::string path = stringByAppendingPathComponent(FileToolMgr::getCacheFilePath(), name);
    // The earlier copy is removed before the download starts, so old content is not left at the
    // path when the new fetch fails.
    if (FileToolMgr::judgePathFile(path)) FileToolMgr::removeItemWithPath(path);
    return NetDataMgr::downloadToPath(
        url, path, nullptr,
        [complete](const std::string& filePath, const NSError* error) {
            // Only what this fetch wrote counts: a failure never falls back to an earlier copy.
            if (error || filePath.empty()) return;
            auto text = NSFileManager::defaultManager().contentsAtPath(filePath);
            if (!text) return;
            auto themes = themesFromThemeListText(*text);
            // Only nullptr is filtered out here; an empty theme list is passed on, letting the
            // caller show that there are none.
            if (themes && complete) complete(std::move(themes));
        },
        NetDataMgr::DownloadKind::JSON);
}
