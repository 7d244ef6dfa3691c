#pragma once
// Bounds-safe reads of arrays (the array category SafetyArr): an index out of range reads as nothing
// instead of failing. For std::vector and for JSON arrays.

#include <cstddef>
#include <vector>

#include <nlohmann/json.hpp>

// The element at index, or nullptr when the index is out of range.
template <class T>
const T* qvSafetyArrayObjectAtIndexVerify(const std::vector<T>& array, std::size_t index) {
    return index < array.size() ? &array[index] : nullptr;
}

// The element at index of a JSON array; nullptr when out of range or when array is not an array.
const nlohmann::json* qvSafetyArrayObjectAtIndexVerify(const nlohmann::json& array, std::size_t index);
