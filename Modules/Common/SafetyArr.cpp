/*
 * Looks up a JSON array element without copying it: the pointer returned aims into the array.
 */
#include "Common/SafetyArr.hpp"

const nlohmann::json* qvSafetyArrayObjectAtIndexVerify(const nlohmann::json& array, std::size_t index) {
    if (!array.is_array() || index >= array.size()) return nullptr;
    return &array[index];
}
