#pragma once
// The sort list screen's requests: one page of a live sort, and the picture of an item.

#include <functional>
#include <string>
#include <vector>

#include "Backend/DodoRadaduSuperModel.hpp"

class SortNextViewModel {
public:
    using LiveItems = std::vector<DodoRadaduSuperModelPtr>;

    // Page `page` (12 a page) of the live list of the type id: HotTagsModel items and the total page
    // count when "code" is 0; no items and 0 otherwise and on a failure. Answers on the main queue.
    static void getListWithTypeId(const std::string& typeId, int page,
                                  std::function<void(LiveItems models, int totalPageCount)> modelNetDataArr);
    // The item's smallUrl; "" for an index without an item.
    static std::string getCurrentIndexImgUrlWithIndex(long index, const LiveItems& dataArr);
};
