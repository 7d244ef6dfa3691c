/*
 * Passes the category request on to SecondTabBarViewModel and looks up ids and names by index,
 * with one shared bounds check for both lookups.
 */
#include "Categories/SortViewModel.hpp"

#include "Backend/SecondTabBarViewModel.hpp"

namespace {

// Returns a pointer into dataArr, valid only while that vector stays unchanged. A null entry
// counts as no category, just like a negative index or one past the end: with three categories,
// index 3 gives null and the callers answer with an empty string.
const SortModelPtr* modelAt(const SortViewModel::SortModels& dataArr, long index) {
    if (index < 0 || std::size_t(index) >= dataArr.size() || !dataArr[std::size_t(index)]) return nullptr;
    return &dataArr[std::size_t(index)];
}

}  // namespace

void SortViewModel::getSortModelNetDataArr(std::function<void(SortModels models)> complete) {
    // The catalogue's live-category request answers exactly as this one does.
    SecondTabBarViewModel::getSortModelNetDataArr(std::move(complete));
}

std::string SortViewModel::getTypeIdWithDataArr(const SortModels& dataArr, long index) {
    const SortModelPtr* model = modelAt(dataArr, index);
    return model ? (*model)->sortId : std::string();
}

std::string SortViewModel::getSortNameWithDataArr(const SortModels& dataArr, long index) {
    const SortModelPtr* model = modelAt(dataArr, index);
    return model ? (*model)->sortName : std::string();
}
