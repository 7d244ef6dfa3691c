/*
 * Keeps a list of observers and hands a posted notification to those whose name and sender match.
 * Registration and removal edit the list under one mutex; a post copies the matching entries under
 * that mutex and runs their blocks after releasing it. Block observers are owned through a Token
 * that carries their id, while target observers are found again by address. Ids start at 1 and are
 * not reused, so 0 can mean an empty Token.
 */
#include "Foundation/NSNotificationCenter.hpp"

#include <algorithm>

#include "Foundation/RunLoop.hpp"

NSNotificationCenter::Token& NSNotificationCenter::Token::operator=(Token&& other) noexcept {
    if (this != &other) {
        // The observer held so far is unregistered first, because its id is about to be
        // overwritten.
        remove();
        center_ = other.center_;
        id_ = other.id_;
        // Emptying the source keeps its destructor from unregistering the observer that moved
        // here.
        other.center_ = nullptr;
        other.id_ = 0;
    }
    return *this;
}

void NSNotificationCenter::Token::remove() {
    if (center_ && id_) center_->removeObserverId(id_);
    center_ = nullptr;
    id_ = 0;
}

// With the centre pointer cleared, the destructor leaves the observer registered; removeObserverId
// needs the returned id to remove it later.
std::uint64_t NSNotificationCenter::Token::detach() {
    auto id = id_;
    center_ = nullptr;
    id_ = 0;
    return id;
}

NSNotificationCenter& NSNotificationCenter::defaultCenter() {
    // Allocated and never freed, so a Token in a static object can still unregister while the
    // process exits.
    static NSNotificationCenter* center = new NSNotificationCenter();
    return *center;
}

NSNotificationCenter::Token NSNotificationCenter::addObserverForName(const std::string& name,
                                                                     const void* object,
                                                                     DispatchQueuePtr queue, Block block) {
    std::lock_guard lock(mutex_);
    auto id = nextId_++;
    observers_.push_back(
        Observer{id, nullptr, name, object, std::move(queue), std::make_shared<Block>(std::move(block))});
    return Token(this, id);
}

void NSNotificationCenter::addObserver(const void* target, const std::string& name, const void* object,
                                       Block block) {
    std::lock_guard lock(mutex_);
    observers_.push_back(
        Observer{nextId_++, target, name, object, nullptr, std::make_shared<Block>(std::move(block))});
}

void NSNotificationCenter::removeObserver(const void* target) {
    std::lock_guard lock(mutex_);
    // Block observers have a null target; without the first test, removeObserver(nullptr) would
    // erase them.
    std::erase_if(observers_, [&](const Observer& o) { return o.target && o.target == target; });
}

void NSNotificationCenter::removeObserver(const void* target, const std::string& name, const void* object) {
    std::lock_guard lock(mutex_);
    std::erase_if(observers_, [&](const Observer& o) {
        return o.target && o.target == target && (name.empty() || o.name == name) &&
               (!object || o.object == object);
    });
}

void NSNotificationCenter::removeObserverId(std::uint64_t id) {
    std::lock_guard lock(mutex_);
    std::erase_if(observers_, [&](const Observer& o) { return o.id == id; });
}

void NSNotificationCenter::postNotificationName(const std::string& name, const void* object,
                                                nlohmann::json userInfo) {
    postNotification(NSNotification{name, object, std::move(userInfo)});
}

void NSNotificationCenter::postNotification(const NSNotification& notification) {
    // Blocks run from this copy with the mutex free, so they may add, remove or post themselves;
    // the mutex is not recursive.
    std::vector<Observer> matching;
    {
        std::lock_guard lock(mutex_);
        for (const auto& o : observers_) {
            if ((o.name.empty() || o.name == notification.name) &&
                (!o.object || o.object == notification.object))
                matching.push_back(o);
        }
    }
    for (const auto& o : matching) {
        {
            // An observer removed by an earlier one during this post is not called.
            std::lock_guard lock(mutex_);
            if (std::none_of(observers_.begin(), observers_.end(),
                             [&](const Observer& x) { return x.id == o.id; }))
                continue;
        }
        // A block for the main queue runs at once when the post is already on the main thread, so
        // the poster sees its effects on return.
        if (o.queue && !(o.queue->isMain() && RunLoop::isMainThread())) {
            auto block = o.block;
            o.queue->async([block, notification] { (*block)(notification); });
        } else {
            (*o.block)(notification);
        }
    }
}

std::size_t NSNotificationCenter::observerCount() const {
    std::lock_guard lock(mutex_);
    return observers_.size();
}

void NSNotificationCenter::removeAll() {
    std::lock_guard lock(mutex_);
    observers_.clear();
}
