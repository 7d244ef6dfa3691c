#pragma once
// `this` as a shared or weak reference of its own class, for objects that inherit
// enable_shared_from_this through a base (views, controllers): blocks that may outlive their owner
// capture weakOf(this) and do nothing once it is gone:
//
//     timer = NSTimer::scheduledTimer(4.0, true, [weak = weakOf(this)](NSTimer&) {
//         if (auto self = weak.lock()) self->timerExecuteAction();
//     });

#include <memory>

template <class T>
std::shared_ptr<T> sharedOf(T* self) {
    return std::static_pointer_cast<T>(self->shared_from_this());
}

template <class T>
std::weak_ptr<T> weakOf(T* self) {
    return sharedOf(self);
}
