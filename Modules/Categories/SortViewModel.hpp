#pragma once
// The sort view's requests: the live categories, and the id or name of the category at an index.

#include <functional>
#include <string>
#include <vector>

#include "Backend/SortModel.hpp"

class SortViewModel {
public:
    using SortModels = std::vector<SortModelPtr>;

    // The live categories; none when the answer holds none or the request fails. Main queue, once.
    static void getSortModelNetDataArr(std::function<void(SortModels models)> complete);
    // The category's sortId (sortName) at the index; "" for an index without a category.
    static std::string getTypeIdWithDataArr(const SortModels& dataArr, long index);
    static std::string getSortNameWithDataArr(const SortModels& dataArr, long index);
};
