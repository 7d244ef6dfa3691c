#pragma once
// The reuse pools of the list views (collection and table views): what each reuse identifier makes,
// and the views off screen that wait under it to be used again.

#include <algorithm>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "UIKit/UINib.hpp"

// View: what the pool keeps; Arg: what its factories are given (a frame or a reuse identifier).
template <class View, class Arg>
class ReusePool {
public:
    using ViewPtr = std::shared_ptr<View>;
    using Factory = std::function<ViewPtr(Arg)>;

    // A registration replaces the previous one under the same key.
    void registerFactory(const std::string& key, Factory factory) { factories_[key] = std::move(factory); }
    // Views made from the nib, whose top-level view must be a View (std::logic_error naming typeName
    // otherwise, when one is made); a null nib removes the registration.
    void registerNib(const std::string& key, const UINibPtr& nib, const std::string& typeName) {
        if (!nib) {
            factories_.erase(key);
            return;
        }
        registerFactory(key, [nib, typeName](Arg arg) -> ViewPtr {
            CGRect frame = CGRectZero;
            if constexpr (std::is_convertible_v<Arg, const CGRect&>) frame = arg;
            auto view = std::dynamic_pointer_cast<View>(nib->instantiate(frame));
            if (!view) throw std::logic_error("nib '" + nib->name() + "' does not make a " + typeName);
            return view;
        });
    }
    // The factory registered under the key; null when there is none.
    const Factory* factory(const std::string& key) const {
        auto it = factories_.find(key);
        return it == factories_.end() || !it->second ? nullptr : &it->second;
    }

    // A view that waited under the key, made ready by its prepareForReuse; null when none waits.
    ViewPtr dequeue(const std::string& key) {
        auto& pool = pools_[key];
        if (pool.empty()) return nullptr;
        ViewPtr view = std::move(pool.back());
        pool.pop_back();
        view->prepareForReuse();
        return view;
    }
    // Takes the view off screen and keeps it under the key while the pool has room.
    void enqueue(const std::string& key, ViewPtr view) {
        view->removeFromSuperview();
        auto& pool = pools_[key];
        if (pool.size() < std::max(kMinimumPool, peakVisible_)) pool.push_back(std::move(view));
    }
    // How many views the list shows at once now.
    void noteVisible(std::size_t count) { peakVisible_ = std::max(peakVisible_, count); }

private:
    // A pool keeps at least this many views per key, and at most as many as were ever on screen at
    // once: enough to refill the screen after a jump, never more.
    static constexpr std::size_t kMinimumPool = 4;

    std::map<std::string, Factory> factories_;
    std::map<std::string, std::vector<ViewPtr>> pools_;
    std::size_t peakVisible_ = 0;
};
