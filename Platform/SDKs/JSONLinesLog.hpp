#pragma once
// An append-only log of JSON objects, one a line, written on a serial queue of its own so that
// callers on any thread never wait for the disk.

#include <string>

#include <nlohmann/json.hpp>

#include "Foundation/DispatchQueue.hpp"

class JSONLinesLog {
public:
    // queueLabel names the serial queue the writes run on.
    explicit JSONLinesLog(const std::string& queueLabel);

    // Appends the object as one line to the file at path, making its folder when missing. Invalid
    // UTF-8 in its strings is replaced, so one bad text never makes the log unreadable.
    void append(const std::string& path, const nlohmann::json& object);
    // Waits until every line appended so far is in its file.
    void flush();

private:
    DispatchQueuePtr queue_;
};
