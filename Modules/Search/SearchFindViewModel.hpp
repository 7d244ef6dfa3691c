#pragma once
// Requests of the search-find view: one page of hot search words, the hot tags with their preview
// images, and one page of a hot tag's live wallpapers. Each block runs exactly once, on the main queue;
// a failure or an answer of another shape gives an empty list (and 0 pages).

#include <functional>
#include <string>
#include <vector>

#include "Backend/HotTagsModel.hpp"
#include "Search/HotSearchModel.hpp"

class SearchFindViewModel {
public:
    using HotWords = std::vector<HotSearchModelPtr>;
    using HotTags = std::vector<HotTagsModelPtr>;

    // The words of "data"."list" and "data"."totalPageCount" when "data" is a non-empty object.
    static void getHotSearchWordsWithPage(
        const std::string& page, const std::string& pageSize,
        std::function<void(HotWords list, int totalPageCount)> completeBlock);
    // One tag (with its "imgList") for each element of a non-empty "data" array.
    static void getHotSynNetDataWithCompleteBlock(std::function<void(HotTags list)> completeBlock);
    // The items of "data"."list" and "data"."totalPageCount" when "data" is an object.
    static void getSynImgsWithTagId(const std::string& tagId, const std::string& page,
                                    const std::string& pageSize,
                                    std::function<void(HotTags list, int totalPageCount)> completeBlock);
};
