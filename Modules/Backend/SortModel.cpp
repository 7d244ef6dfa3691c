/*
 * Fills the level-1 fields of a category from JSON; a missing or null object still gives a model,
 * never nullptr.
 */
#include "Backend/SortModel.hpp"

#include "Common/SafetyDic.hpp"

SortModelPtr SortModel::initModelWithObj(const nlohmann::json* object) {
    auto model = std::make_shared<SortModel>();
    if (!object || object->is_null()) return model;
    model->sortId = qvSafetyTextForKey(*object, "id");
    model->imageUrl = qvSafetyTextForKey(*object, "image");
    model->sortName = qvSafetyTextForKey(*object, "name");
    return model;
}
