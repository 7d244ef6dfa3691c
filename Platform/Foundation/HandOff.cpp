/*
 * Keeps one process-wide list of hand-offs and one of observers, both guarded by the same mutex.
 * record() stamps an entry, appends it, then calls the observers that were registered at that
 * moment. Readers get copies, so they can work on them without holding the lock.
 */
#include "Foundation/HandOff.hpp"

#include <mutex>
#include <utility>

#include "Foundation/RunLoop.hpp"

namespace {

struct HandOffState {
    std::mutex mutex;
    std::vector<HandOffRecord> records;
    std::vector<std::pair<HandOff::ObserverId, std::function<void(const HandOffRecord&)>>> observers;
    HandOff::ObserverId nextObserver = 1;
};

HandOffState& state() {
    static HandOffState* shared = new HandOffState();  // used until exit, also from other threads
    return *shared;
}

}  // namespace

void HandOff::record(const std::string& url) {
    HandOffRecord entry{url, RunLoop::main().now()};
    std::vector<std::function<void(const HandOffRecord&)>> observers;
    {
        auto& s = state();
        std::lock_guard lock(s.mutex);
        s.records.push_back(entry);
        for (const auto& [id, observer] : s.observers) observers.push_back(observer);
    }
    // Outside the lock, so an observer may record or look at the list itself.
    for (const auto& observer : observers) observer(entry);
}

std::vector<HandOffRecord> HandOff::recorded() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    return s.records;
}

std::vector<std::string> HandOff::recordedURLs() {
    std::vector<std::string> urls;
    for (const auto& entry : recorded()) urls.push_back(entry.url);
    return urls;
}

// Observers stay registered, and their ids keep counting up.
void HandOff::clear() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.records.clear();
}

HandOff::ObserverId HandOff::addObserver(std::function<void(const HandOffRecord&)> observer) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    // Ids start at 1 and are not reused, so a stale id cannot remove a newer observer.
    const ObserverId id = s.nextObserver++;
    s.observers.emplace_back(id, std::move(observer));
    return id;
}

// An unknown id changes nothing. A record() already under way on another thread may still call the
// removed observer, because it works from its own copy.
void HandOff::removeObserver(ObserverId id) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    std::erase_if(s.observers, [id](const auto& entry) { return entry.first == id; });
}
