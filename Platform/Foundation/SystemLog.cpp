#include "Foundation/SystemLog.hpp"

#include <cstdio>
#include <deque>
#include <mutex>

namespace {

constexpr std::size_t kKeptLines = 2000;

std::mutex& logMutex() {
    static std::mutex m;
    return m;
}

std::deque<std::string>& kept() {
    static std::deque<std::string> lines;
    return lines;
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
