#pragma once
// The ordered result of a photo-library fetch: a snapshot of assets or collections at the time of the
// fetch.

#include <cstddef>
#include <functional>
#include <vector>

#include "Foundation/CGGeometry.hpp"

template <class T>
class PHFetchResult {
public:
    PHFetchResult() = default;
    explicit PHFetchResult(std::vector<T> objects) : objects_(std::move(objects)) {}

    NSUInteger count() const { return objects_.size(); }
    // A null object for an index out of range (the platform would raise).
    T objectAtIndex(NSUInteger index) const { return index < objects_.size() ? objects_[index] : T{}; }
    T firstObject() const { return objects_.empty() ? T{} : objects_.front(); }
    T lastObject() const { return objects_.empty() ? T{} : objects_.back(); }
    // Setting *stop ends the walk.
    void enumerateObjectsUsingBlock(
        const std::function<void(const T& object, NSUInteger index, bool* stop)>& block) const {
        bool stop = false;
        for (NSUInteger i = 0; i < objects_.size() && !stop; ++i) block(objects_[i], i, &stop);
    }

    auto begin() const { return objects_.begin(); }
    auto end() const { return objects_.end(); }
    const std::vector<T>& objects() const { return objects_; }

private:
    std::vector<T> objects_;
};
