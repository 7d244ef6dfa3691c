#pragma once
// The analytics service's stand-in: events (an id with a label or attributes) and page views go to an
// in-memory recorder that tests read, and as JSON lines to Library/Analytics/events.jsonl of the
// installation. Safe from any thread.

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

struct AnalyticsRecord {
    enum class Kind { Event, PageBegin, PageEnd };
    Kind kind = Kind::Event;
    std::string eventId;                                   // events
    std::string label;                                     // events with a label
    nlohmann::json attributes = nlohmann::json::object();  // events with attributes
    std::string page;                                      // page views
    double time = 0;                                       // seconds since 1970 on the main run loop's clock

    bool operator==(const AnalyticsRecord&) const = default;
};

class UmengAnalytics {
public:
    static void startWithAppKey(const std::string& appKey, const std::string& channel);
    static bool isStarted();
    // What the last start was given; empty before any start.
    static std::string appKey();
    static std::string channel();

    static void event(const std::string& eventId, const std::string& label);
    static void event(const std::string& eventId, const nlohmann::json& attributes);
    static void beginLogPageView(const std::string& page);
    static void endLogPageView(const std::string& page);

    // Tests: what was recorded since the last clear, in order.
    static std::vector<AnalyticsRecord> recordedEvents();
    static void clearRecordedEvents();
    // Waits until every record so far is in the log file.
    static void flush();
    // The log of the installation set up now.
    static std::string logPath();
};
