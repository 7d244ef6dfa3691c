#pragma once
// The system log: diagnostic lines written to standard error, the last ones also kept in memory so
// tests can read what was logged.

#include <string>
#include <vector>

class SystemLog {
public:
    // Writes one line (a trailing newline is added when missing). Safe from any thread.
    static void write(const std::string& line);
    // The lines kept since the last clear, oldest first (at most the last 2000).
    static std::vector<std::string> recordedLines();
    static void clearRecorded();
};
