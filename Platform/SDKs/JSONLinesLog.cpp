#include "SDKs/JSONLinesLog.hpp"

#include <fcntl.h>
#include <unistd.h>

#include "Foundation/NSFileManager.hpp"

namespace {

// Each line goes out in one write() on a file opened for appending, so a crash loses at most the
// line being written and never touches earlier lines.
void appendLine(const std::string& path, const std::string& line) {
    const std::string folder = path.substr(0, path.rfind('/'));
    if (!NSFileManager::defaultManager().createDirectoryAtPath(folder, true)) return;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return;
    [[maybe_unused]] const ssize_t written = ::write(fd, line.data(), line.size());
    ::close(fd);
}

}  // namespace

JSONLinesLog::JSONLinesLog(const std::string& queueLabel) : queue_(DispatchQueue::serial(queueLabel)) {}

void JSONLinesLog::append(const std::string& path, const nlohmann::json& object) {
    std::string line = object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    queue_->async([path, line = std::move(line)] { appendLine(path, line); });
}

void JSONLinesLog::flush() {
    queue_->sync([] {});
}
