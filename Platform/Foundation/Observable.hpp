/*
 * Couples a value with a list of callbacks: observe() adds a callback under a fresh id and returns
 * a token whose destruction removes it, and set() stores the value before calling the callbacks
 * one after another. Both sides reach the same heap-allocated State, the token through a weak
 * reference, so a token may outlive its Observable. The mutex covers the list and the ids, not the
 * value, and is released before a callback runs.
 */
#pragma once
// Key-value observing in C++: a property that tells its observers of each new value (and, when asked,
// of the value it holds at the time of registering). Observers are called on the setting thread, in
// registration order; an observation ends when its token is destroyed.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

class ObservationToken {
public:
    ObservationToken() = default;
    explicit ObservationToken(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
    ObservationToken(ObservationToken&& other) noexcept : cancel_(std::move(other.cancel_)) {
        // A moved-from std::function may still hold its target, so it is emptied here to keep two
        // tokens from cancelling the same observation.
        other.cancel_ = nullptr;
    }
    ObservationToken& operator=(ObservationToken&& other) noexcept {
        if (this != &other) {
            invalidate();
            cancel_ = std::move(other.cancel_);
            other.cancel_ = nullptr;
        }
        return *this;
    }
    ObservationToken(const ObservationToken&) = delete;
    ObservationToken& operator=(const ObservationToken&) = delete;
    ~ObservationToken() { invalidate(); }
    void invalidate() {
        if (cancel_) {
            auto cancel = std::move(cancel_);
            // Emptied before the call, so a nested or later invalidate() finds nothing to do.
            cancel_ = nullptr;
            cancel();
        }
    }

private:
    std::function<void()> cancel_;
};

enum class ObservingOptions { New, InitialAndNew };

template <class T>
class Observable {
public:
    using Observer = std::function<void(const T& newValue, const T& oldValue)>;

    Observable() : state_(std::make_shared<State>()) {}
    explicit Observable(T initial) : Observable() { state_->value = std::move(initial); }
    Observable(const Observable&) = delete;
    Observable& operator=(const Observable&) = delete;

    const T& get() const { return state_->value; }
    operator const T&() const { return state_->value; }

    // Observers hear of every set, even one that keeps the same value, as the platform's setters do.
    void set(T value) {
        T old = std::exchange(state_->value, std::move(value));
        std::vector<std::pair<std::uint64_t, std::shared_ptr<Observer>>> observers;
        {
            std::lock_guard lock(state_->mutex);
            // Works on a copy, so a callback can add or remove observers without deadlocking or
            // disturbing the loop; an observer added meanwhile first hears the next set().
            observers = state_->observers;
        }
        for (auto& [id, observer] : observers) {
            // Asks again for each id, since an earlier callback may have destroyed this observer's
            // token.
            if (isRegistered(id)) (*observer)(state_->value, old);
        }
    }
    Observable& operator=(T value) {
        set(std::move(value));
        return *this;
    }

    [[nodiscard]] ObservationToken observe(Observer observer,
                                           ObservingOptions options = ObservingOptions::New) {
        auto shared = std::make_shared<Observer>(std::move(observer));
        std::uint64_t id;
        {
            std::lock_guard lock(state_->mutex);
            id = state_->nextId++;
            state_->observers.emplace_back(id, shared);
        }
        // Passes the current value as both new and old. The observer is already listed, so a set()
        // made from inside this call reaches it too.
        if (options == ObservingOptions::InitialAndNew) (*shared)(state_->value, state_->value);
        std::weak_ptr<State> weak = state_;
        return ObservationToken([weak, id] {
            if (auto state = weak.lock()) {
                std::lock_guard lock(state->mutex);
                std::erase_if(state->observers, [id](const auto& o) { return o.first == id; });
            }
        });
    }

private:
    struct State {
        T value{};
        std::mutex mutex;
        std::uint64_t nextId = 1;
        std::vector<std::pair<std::uint64_t, std::shared_ptr<Observer>>> observers;
    };

    bool isRegistered(std::uint64_t id) const {
        std::lock_guard lock(state_->mutex);
        for (auto& o : state_->observers)
            if (o.first == id) return true;
        return false;
    }

    std::shared_ptr<State> state_;
};
