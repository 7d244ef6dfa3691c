#pragma once
// The server's request log: one JSON object a line, appended as each request is answered. Entries hold
// the path, status, answer code, verification result and device, never a field's value or a key.

#include <mutex>
#include <string>

#include <nlohmann/json.hpp>

class RequestLog {
public:
    // An empty path keeps no log.
    explicit RequestLog(std::string path);
    ~RequestLog();
    RequestLog(const RequestLog&) = delete;
    RequestLog& operator=(const RequestLog&) = delete;

    const std::string& path() const { return path_; }
    void append(const nlohmann::json& entry);

private:
    std::string path_;
    std::mutex mutex_;
    int fd_ = -1;
};
