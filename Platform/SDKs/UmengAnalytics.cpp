/*
 * Funnels each event and page view into record(), which stamps the time, builds the JSON line,
 * adds the record to the list in memory and then hands the line to the file log. The list is
 * current once the call returns, while the file needs flush() first. Recording does not depend on
 * startWithAppKey, which merely stores its values.
 */
#include "SDKs/UmengAnalytics.hpp"

#include <mutex>

#include "Foundation/AppContainer.hpp"
#include "Foundation/NSStringUtils.hpp"
#include "Foundation/RunLoop.hpp"
#include "SDKs/JSONLinesLog.hpp"

namespace {

std::mutex gMutex;
std::vector<AnalyticsRecord> gRecords;
bool gStarted = false;
std::string gAppKey;
std::string gChannel;

// One log object serves whichever path comes with the line.
JSONLinesLog& eventLog() {
    // Never destroyed: worker threads may still use it while the process exits.
    static auto* log = new JSONLinesLog("org.localdemo.analytics.log");
    return *log;
}

nlohmann::json lineFor(const AnalyticsRecord& record) {
    nlohmann::json line = {{"time", record.time}};
    // There is no default case, so a new Kind needs its own branch or its lines would carry
    // nothing but the time. An event "open" without label or attributes at time 5 gives the keys
    // event, kind and time.
    switch (record.kind) {
        case AnalyticsRecord::Kind::Event:
            line["kind"] = "event";
            line["event"] = record.eventId;
            if (!record.label.empty()) line["label"] = record.label;
            if (!record.attributes.empty()) line["attributes"] = record.attributes;
            break;
        case AnalyticsRecord::Kind::PageBegin:
            line["kind"] = "pageBegin";
            line["page"] = record.page;
            break;
        case AnalyticsRecord::Kind::PageEnd:
            line["kind"] = "pageEnd";
            line["page"] = record.page;
            break;
    }
    return line;
}

void record(AnalyticsRecord record) {
    record.time = RunLoop::main().now();
    // Built before the record is moved into the list, after which its fields can no longer be
    // relied on.
    const nlohmann::json line = lineFor(record);
    // Looked up for each record, so lines follow a change of installation.
    const std::string path = UmengAnalytics::logPath();
    {
        // Released before the append, so the mutex is not held during log work; with several
        // threads the list and the file may differ in order.
        std::lock_guard lock(gMutex);
        gRecords.push_back(std::move(record));
    }
    eventLog().append(path, line);
}

}  // namespace

// A second start replaces the key and channel of the first.
void UmengAnalytics::startWithAppKey(const std::string& appKey, const std::string& channel) {
    std::lock_guard lock(gMutex);
    gStarted = true;
    gAppKey = appKey;
    gChannel = channel;
}

bool UmengAnalytics::isStarted() {
    std::lock_guard lock(gMutex);
    return gStarted;
}

std::string UmengAnalytics::appKey() {
    std::lock_guard lock(gMutex);
    return gAppKey;
}

std::string UmengAnalytics::channel() {
    std::lock_guard lock(gMutex);
    return gChannel;
}

void UmengAnalytics::event(const std::string& eventId, const std::string& label) {
    // The kind keeps its default, Event.
    AnalyticsRecord made;
    made.eventId = eventId;
    made.label = label;
    record(std::move(made));
}

void UmengAnalytics::event(const std::string& eventId, const nlohmann::json& attributes) {
    AnalyticsRecord made;
    made.eventId = eventId;
    // Attributes that are not an object, such as an array, are dropped, yet the event itself is
    // still recorded.
    if (attributes.is_object()) made.attributes = attributes;
    record(std::move(made));
}

void UmengAnalytics::beginLogPageView(const std::string& page) {
    AnalyticsRecord made;
    made.kind = AnalyticsRecord::Kind::PageBegin;
    made.page = page;
    record(std::move(made));
}

void UmengAnalytics::endLogPageView(const std::string& page) {
    AnalyticsRecord made;
    made.kind = AnalyticsRecord::Kind::PageEnd;
    made.page = page;
    record(std::move(made));
}

std::vector<AnalyticsRecord> UmengAnalytics::recordedEvents() {
    std::lock_guard lock(gMutex);
    return gRecords;
}

// Neither the log file nor the start state is touched.
void UmengAnalytics::clearRecordedEvents() {
    std::lock_guard lock(gMutex);
    gRecords.clear();
}

void UmengAnalytics::flush() {
    eventLog().flush();
}

std::string UmengAnalytics::logPath() {
    return stringByAppendingPathComponent(
        stringByAppendingPathComponent(AppContainer::libraryPath(), "Analytics"), "events.jsonl");
}
