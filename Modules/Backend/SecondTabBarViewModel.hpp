#pragma once
// Turns the answers of the catalogue endpoints into models for the list screens: hot tags and their
// wallpapers, live categories, static category entries and static wallpapers of a category. Each
// operation calls its block exactly once, on the main queue; a failure gives empty results unless the
// operation takes a failure block.

#include <functional>
#include <string>
#include <vector>

#include "Backend/DodoRadaduSuperModel.hpp"
#include "Backend/SortModel.hpp"
#include "Backend/StaticPapersSuperModel.hpp"
#include "Backend/ThemePaperModel.hpp"
#include "Network/HTTPTask.hpp"

class SecondTabBarViewModel {
public:
    using LiveModels = std::vector<DodoRadaduSuperModelPtr>;
    using StaticModels = std::vector<StaticPapersSuperModelPtr>;
    using SortModels = std::vector<SortModelPtr>;
    using Titles = std::vector<std::string>;

    // The hot tags, led by a made-up tag "hot" / "热门" when the answer holds at least one tag.
    static void getHotSynNetDataWithCompleteBlock(
        std::function<void(LiveModels models, Titles titles)> complete);
    // One page of a hot tag's live wallpapers, shuffled within the page.
    static void getSynImgsWithTagId(const std::string& tagId, const std::string& page,
                                    const std::string& pageSize,
                                    std::function<void(LiveModels models, int totalPageCount)> completeBlock);
    // The live-wallpaper categories.
    static void getSortModelNetDataArr(std::function<void(SortModels models)> complete);
    // The category entries of one staticCategoryIds slot (0 to 7): id, name and icon, with their names.
    // A failed request calls failBlock instead when one is given (a caller that keeps what it shows
    // on a failure but clears it on an empty answer), else completeBlock with nothing.
    static void getStaticPaperSynNetDataWithCategoryType(
        long categoryType, std::function<void(StaticModels models, Titles names)> completeBlock,
        std::function<void()> failBlock = nullptr);
    // One page of the static wallpapers of a category id, in server order.
    static void getStaticPaperDataListWithTypeId(
        const std::string& typeId, long page, long pageSize,
        std::function<void(StaticModels models, int totalPageCount)> completeBlock);
    // The static sorts (category slot 2) as categories.
    static void getStaticPaperSortModelNetDataArr(std::function<void(SortModels models)> complete);

    // The icon themes of the theme list at themeListUrl, fetched afresh into Caches (the earlier copy
    // deleted first) and read from that file only. The block runs on the main queue with the themes of
    // "data" in file order (none for an empty array); it never runs when the fetch fails (an error or
    // a non-2xx answer), the file is empty or not JSON, the top level is not an object, or "data" is
    // missing or not an array. A "data" element that is not an object is skipped. Returns the download.
    static HTTPTaskPtr getThemeJsonDataWithCompleteBlock(
        std::function<void(ThemePaperModelListPtr themes)> complete);
    // The themes of a theme list's text; nullptr where the fetch above would not call its block.
    static ThemePaperModelListPtr themesFromThemeListText(const std::string& text);
};
