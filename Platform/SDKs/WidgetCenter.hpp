#pragma once
// WidgetKit's widget centre: the application asks for the widgets of a kind (or all) to reload their
// timelines. There is no widget extension here, so each request goes to an in-memory recorder that
// tests read and as a JSON line to Library/WidgetKit/reloads.jsonl of the installation.

#include <string>
#include <vector>

struct WidgetReloadRecord {
    std::string kind;  // empty for all kinds
    bool all = false;
    double time = 0;  // seconds since 1970 on the main run loop's clock

    bool operator==(const WidgetReloadRecord&) const = default;
};

class WidgetCenter {
public:
    static WidgetCenter& sharedCenter();

    void reloadTimelinesOfKind(const std::string& kind);
    void reloadAllTimelines();

    // Tests: the requests since the last clear, in order.
    std::vector<WidgetReloadRecord> recordedReloads() const;
    void clearRecordedReloads();
    // Waits until every request so far is in the log file.
    void flush();
    // The log of the installation set up now.
    static std::string logPath();

private:
    WidgetCenter() = default;
    void record(WidgetReloadRecord record);
};
