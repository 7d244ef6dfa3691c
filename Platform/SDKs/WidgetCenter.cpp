#include "SDKs/WidgetCenter.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <mutex>

#include <nlohmann/json.hpp>

#include "Foundation/AppContainer.hpp"
#include "Foundation/DispatchQueue.hpp"
#include "Foundation/NSFileManager.hpp"
#include "Foundation/NSStringUtils.hpp"
#include "Foundation/RunLoop.hpp"

namespace {

std::mutex gMutex;
std::vector<WidgetReloadRecord> gRecords;

DispatchQueuePtr logQueue() {
    // Never destroyed: worker threads may still use it while the process exits.
    static auto* queue = new DispatchQueuePtr(DispatchQueue::serial("org.localdemo.widgetkit.log"));
    return *queue;
}

// An append-only log: each line goes out in one write() on a file opened for appending, so a crash
// loses at most the line being written.
void appendLine(const std::string& path, const std::string& line) {
    const std::string folder = path.substr(0, path.rfind('/'));
    if (!NSFileManager::defaultManager().createDirectoryAtPath(folder, true)) return;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return;
    [[maybe_unused]] const ssize_t written = ::write(fd, line.data(), line.size());
    ::close(fd);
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
    nlohmann::json line = {{"time", record.time}};
    if (record.all)
        line["reload"] = "all";
    else
        line["kind"] = record.kind;
    // A kind with invalid UTF-8 must not make the log unreadable.
    const std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    const std::string path = logPath();
    {
        std::lock_guard lock(gMutex);
        gRecords.push_back(std::move(record));
    }
    logQueue()->async([path, text] { appendLine(path, text); });
}

std::vector<WidgetReloadRecord> WidgetCenter::recordedReloads() const {
    std::lock_guard lock(gMutex);
    return gRecords;
}

void WidgetCenter::clearRecordedReloads() {
    std::lock_guard lock(gMutex);
    gRecords.clear();
}

void WidgetCenter::flush() {
    logQueue()->sync([] {});
}

std::string WidgetCenter::logPath() {
    return stringByAppendingPathComponent(
        stringByAppendingPathComponent(AppContainer::libraryPath(), "WidgetKit"), "reloads.jsonl");
}
