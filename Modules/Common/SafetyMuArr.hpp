#pragma once
// Bounds-safe reads, insertions and removals on mutable arrays (the mutable-array category
// SafetyMuArr): out-of-range positions do nothing or read as nothing, and nothing (a null pointer) is
// never added. For vectors of shared pointers (the models and views) and for JSON arrays, where a
// null pointer to a JSON value stands for nothing.

#include <algorithm>
#include <cstddef>
#include <memory>
#include <vector>

#include <nlohmann/json.hpp>

template <class T>
T* qvSafetyMutableArrObjectAtIndex(std::vector<T>& array, std::size_t index) {
    return index < array.size() ? &array[index] : nullptr;
}

template <class T>
void qvSafetyMutableArrAddObjectVerify(std::vector<std::shared_ptr<T>>& array, std::shared_ptr<T> object) {
    if (object) array.push_back(std::move(object));
}

// Inserts at an existing position only: index 0 to count - 1 (inserting at count, appending, is refused).
template <class T>
void qvSafetyMutableArrInsertObjectVerify(std::vector<std::shared_ptr<T>>& array, std::shared_ptr<T> object,
                                          long index) {
    if (!object || index < 0 || std::size_t(index) >= array.size()) return;
    array.insert(array.begin() + index, std::move(object));
}

// Removes every element that is the object.
template <class T>
void qvSafetyMutableArrDeleteWithObject(std::vector<std::shared_ptr<T>>& array,
                                        const std::shared_ptr<T>& object) {
    if (!object) return;
    array.erase(std::remove(array.begin(), array.end(), object), array.end());
}

template <class T>
void qvSafetyMutableArrDeleteWithIndex(std::vector<T>& array, std::size_t index) {
    if (index < array.size()) array.erase(array.begin() + long(index));
}

// JSON arrays: a value that is not an array is left alone.
nlohmann::json* qvSafetyMutableArrObjectAtIndex(nlohmann::json& array, std::size_t index);
void qvSafetyMutableArrAddObjectVerify(nlohmann::json& array, const nlohmann::json* object);
void qvSafetyMutableArrInsertObjectVerify(nlohmann::json& array, const nlohmann::json* object, long index);
// Removes every element equal to the object.
void qvSafetyMutableArrDeleteWithObject(nlohmann::json& array, const nlohmann::json* object);
void qvSafetyMutableArrDeleteWithIndex(nlohmann::json& array, std::size_t index);
