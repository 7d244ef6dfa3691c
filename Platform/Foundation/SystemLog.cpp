#include "Foundation/SystemLog.hpp"

#include <cstdio>
#include <deque>
#include <mutex>

namespace {

constexpr std::size_t kKeptLines = 2000;

std::mutex& logMutex() {
    // Never destroyed: worker threads may still use it while the process exits.
    static auto* m = new std::mutex();
    return *m;
}

std::deque<std::string>& kept() {
    // Never destroyed: worker threads may still use it while the process exits.
    static auto* lines = new std::deque<std::string>();
    return *lines;
}

}  // namespace

void SystemLog::write(const std::string& line) {
    std::string text = line;
    while (!text.empty() && text.back() == '\n') text.pop_back();
    std::lock_guard<std::mutex> lock(logMutex());
    std::fprintf(stderr, "%s\n", text.c_str());
    auto& lines = kept();
    lines.push_back(std::move(text));
    if (lines.size() > kKeptLines) lines.pop_front();
}

std::vector<std::string> SystemLog::recordedLines() {
    std::lock_guard<std::mutex> lock(logMutex());
    return {kept().begin(), kept().end()};
}

void SystemLog::clearRecorded() {
    std::lock_guard<std::mutex> lock(logMutex());
    kept().clear();
}
