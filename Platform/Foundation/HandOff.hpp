#pragma once
// Hand-offs to other applications (Settings, Safari, the Photos app, the App Store, QQ groups): on
// Linux nothing is opened, so each one is recorded here for tests, the headless host and the log.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct HandOffRecord {
    // The address handed over, e.g. "app-settings:" or "photos-redirect://".
    std::string url;
    // When it happened, on the main run loop's clock.
    double time = 0;
};

class HandOff {
public:
    using ObserverId = std::uint64_t;

    // Records one hand-off and tells the observers, on the calling thread. Thread-safe.
    static void record(const std::string& url);
    static std::vector<HandOffRecord> recorded();
    // The addresses only, in order.
    static std::vector<std::string> recordedURLs();
    static void clear();

    // Observers see every later hand-off (the Safari stand-in fetches what it is given).
    static ObserverId addObserver(std::function<void(const HandOffRecord&)> observer);
    static void removeObserver(ObserverId id);
};

// The address of the application's own page in the system Settings.
inline constexpr const char* UIApplicationOpenSettingsURLString = "app-settings:";
