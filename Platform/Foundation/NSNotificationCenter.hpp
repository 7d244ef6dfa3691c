#pragma once
// The notification centre: observers by name (or all names), for any sender or one sender; delivery on
// the posting thread in registration order, or on a given queue. Senders and target observers are
// identified by address.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Foundation/DispatchQueue.hpp"

struct NSNotification {
    std::string name;
    const void* object = nullptr;                        // the sender, or none
    nlohmann::json userInfo = nlohmann::json::object();  // string keys, string or number values
};

class NSNotificationCenter {
public:
    using Block = std::function<void(const NSNotification&)>;

    // Removes its block observer when destroyed (unless released with detach()).
    class Token {
    public:
        Token() = default;
        Token(NSNotificationCenter* center, std::uint64_t id) : center_(center), id_(id) {}
        Token(Token&& other) noexcept { *this = std::move(other); }
        Token& operator=(Token&& other) noexcept;
        ~Token() { remove(); }
        void remove();
        std::uint64_t detach();
        explicit operator bool() const { return id_ != 0; }

    private:
        NSNotificationCenter* center_ = nullptr;
        std::uint64_t id_ = 0;
    };

    static NSNotificationCenter& defaultCenter();

    // addObserverForName:object:queue:usingBlock:. An empty name observes every notification; a null
    // object observes every sender; a null queue delivers on the posting thread.
    [[nodiscard]] Token addObserverForName(const std::string& name, const void* object,
                                           DispatchQueuePtr queue, Block block);
    // addObserver:selector:name:object: for a target identified by address; stays until removed.
    void addObserver(const void* target, const std::string& name, const void* object, Block block);
    void removeObserver(const void* target);
    void removeObserver(const void* target, const std::string& name, const void* object = nullptr);
    void removeObserverId(std::uint64_t id);

    void postNotificationName(const std::string& name, const void* object = nullptr,
                              nlohmann::json userInfo = nlohmann::json::object());
    void postNotification(const NSNotification& notification);

    std::size_t observerCount() const;
    void removeAll();  // between tests

private:
    struct Observer {
        std::uint64_t id;
        const void* target;  // null for block observers
        std::string name;
        const void* object;
        DispatchQueuePtr queue;
        std::shared_ptr<Block> block;
    };

    mutable std::mutex mutex_;
    std::vector<Observer> observers_;
    std::uint64_t nextId_ = 1;
};
