#include "SDKs/UmengAnalytics.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <mutex>

#include "Foundation/AppContainer.hpp"
#include "Foundation/DispatchQueue.hpp"
#include "Foundation/NSFileManager.hpp"
#include "Foundation/NSStringUtils.hpp"
#include "Foundation/RunLoop.hpp"

namespace {

std::mutex gMutex;
std::vector<AnalyticsRecord> gRecords;
bool gStarted = false;

DispatchQueuePtr logQueue() {
    // Never destroyed: worker threads may still use it while the process exits.
    static auto* queue = new DispatchQueuePtr(DispatchQueue::serial("org.localdemo.analytics.log"));
    return *queue;
}

nlohmann::json lineFor(const AnalyticsRecord& record) {
    nlohmann::json line = {{"time", record.time}};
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

// An append-only log: each line goes out in one write() on a file opened for appending, so a crash
// loses at most the line being written and never touches earlier lines.
void appendLine(const std::string& path, const std::string& line) {
    const std::string folder = path.substr(0, path.rfind('/'));
    if (!NSFileManager::defaultManager().createDirectoryAtPath(folder, true)) return;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return;
    [[maybe_unused]] const ssize_t written = ::write(fd, line.data(), line.size());
    ::close(fd);
}

void record(AnalyticsRecord record) {
    record.time = RunLoop::main().now();
    // Invalid UTF-8 in a label must not make the log unreadable.
    const std::string line =
        lineFor(record).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    const std::string path = UmengAnalytics::logPath();
    {
        std::lock_guard lock(gMutex);
        gRecords.push_back(std::move(record));
    }
    logQueue()->async([path, line] { appendLine(path, line); });
}

}  // namespace

void UmengAnalytics::startWithAppKey(const std::string& appKey, const std::string& channel) {
    std::lock_guard lock(gMutex);
    gStarted = true;
}

bool UmengAnalytics::isStarted() {
    std::lock_guard lock(gMutex);
    return gStarted;
}

void UmengAnalytics::event(const std::string& eventId, const std::string& label) {
    AnalyticsRecord made;
    made.eventId = eventId;
    made.label = label;
    record(std::move(made));
}

void UmengAnalytics::event(const std::string& eventId, const nlohmann::json& attributes) {
    AnalyticsRecord made;
    made.eventId = eventId;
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

void UmengAnalytics::clearRecordedEvents() {
    std::lock_guard lock(gMutex);
    gRecords.clear();
}

void UmengAnalytics::flush() {
    logQueue()->sync([] {});
}

std::string UmengAnalytics::logPath() {
    return stringByAppendingPathComponent(
        stringByAppendingPathComponent(AppContainer::libraryPath(), "Analytics"), "events.jsonl");
}
