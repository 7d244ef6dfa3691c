/*
 * Guards reads and edits of JSON arrays: each function checks the type, pointer or index it
 * depends on before it touches an element.
 */
#include "Common/SafetyMuArr.hpp"

nlohmann::json* qvSafetyMutableArrObjectAtIndex(nlohmann::json& array, std::size_t index) {
    if (!array.is_array() || index >= array.size()) return nullptr;
    return &array[index];
}

void qvSafetyMutableArrAddObjectVerify(nlohmann::json& array, const nlohmann::json* object) {
    if (object && array.is_array()) array.push_back(*object);
}

void qvSafetyMutableArrInsertObjectVerify(nlohmann::json& array, const nlohmann::json* object, long index) {
    // The sign is tested before the cast, which would turn -1 into a huge index; an empty array
    // refuses every index.
    if (!object || !array.is_array() || index < 0 || std::size_t(index) >= array.size()) return;
    array.insert(array.begin() + index, *object);
}

void qvSafetyMutableArrDeleteWithObject(nlohmann::json& array, const nlohmann::json* object) {
    if (!object || !array.is_array()) return;
    // The elements to keep are moved over in their order. Those equal to object are not moved, so
    // object may point at one of them while the loop runs.
    nlohmann::json kept = nlohmann::json::array();
    for (auto& element : array) {
        if (element != *object) kept.push_back(std::move(element));
    }
    array = std::move(kept);
}

void qvSafetyMutableArrDeleteWithIndex(nlohmann::json& array, std::size_t index) {
    if (array.is_array() && index < array.size()) array.erase(index);
}
