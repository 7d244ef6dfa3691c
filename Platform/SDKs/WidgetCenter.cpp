/*
 * Stamps each reload request with the run loop's time and stores it twice: in a process-wide list
 * under a mutex, and as a line passed to a JSON log. Both public requests go through record().
 * Call flush() before reading the file.
 */
#include "SDKs/WidgetCenter.hpp"

#include <mutex>

#include <nlohmann/json.hpp>

#include "Foundation/AppContainer.hpp"
#include "Foundation/NSStringUtils.hpp"
#include "Foundation/RunLoop.hpp"
#include "SDKs/JSONLinesLog.hpp"

namespace {

std::mutex gMutex;
std::vector<WidgetReloadRecord> gRecords;

JSONLinesLog& reloadLog() {
    // Never destroyed: worker threads may still use it while the process exits.
    static auto* log = new JSONLinesLog("org.localdemo.widgetkit.log");
    return *log;
}

}  // namespace

WidgetCenter& WidgetCenter::sharedCenter() {
    // Never destroyed: worker threads may still use it while the process exits.
    static auto* center = new WidgetCenter();
    return *center;
}

void WidgetCenter::reloadTimelinesOfKind(const std::string& kind) {
    record({kind, false, 0});
}

void WidgetCenter::reloadAllTimelines() {
    record({{}, true, 0});
}

void WidgetCenter::record(WidgetReloadRecord record) {
    record.time = RunLoop::main().now();
    // Built before the record is moved into the list below, which leaves its kind unusable.
    nlohmann::json line = {{"time", record.time}};
    if (record.all)
        line["reload"] = "all";
    else
        line["kind"] = record.kind;
    const std::string path = logPath();
    {
        // The lock covers just the list, so the log append does not hold up readers.
        std::lock_guard lock(gMutex);
        gRecords.push_back(std::move(record));
    }
    reloadLog().append(path, line);
}

std::vector<WidgetReloadRecord> WidgetCenter::recordedReloads() const {
    std::lock_guard lock(gMutex);
    return gRecords;
}

// Empties the list in memory; lines already logged stay.
void WidgetCenter::clearRecordedReloads() {
    std::lock_guard lock(gMutex);
    gRecords.clear();
}

void WidgetCenter::flush() {
    reloadLog().flush();
}

std::string WidgetCenter::logPath() {
    return stringByAppendingPathComponent(
        stringByAppendingPathComponent(AppContainer::libraryPath(), "WidgetKit"), "reloads.jsonl");
}
