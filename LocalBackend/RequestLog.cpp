#include "LocalBackend/RequestLog.hpp"

#include <fcntl.h>
#include <unistd.h>

RequestLog::RequestLog(std::string path) : path_(std::move(path)) {
    if (!path_.empty()) fd_ = open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
}

RequestLog::~RequestLog() {
    if (fd_ >= 0) close(fd_);
}

void RequestLog::append(const nlohmann::json& entry) {
    if (fd_ < 0) return;
    const std::string line = entry.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    std::lock_guard lock(mutex_);
    // One write per line, so a reader never sees half an entry from this process.
    std::size_t written = 0;
    while (written < line.size()) {
        const ssize_t n = write(fd_, line.data() + written, line.size() - written);
        if (n <= 0) break;
        written += static_cast<std::size_t>(n);
    }
}
