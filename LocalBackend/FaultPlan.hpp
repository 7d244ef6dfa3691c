#pragma once
// Faults the server plays on request, for tests and demos: "PATTERN:KIND" where PATTERN is a request
// path ("*" matches any run of characters) and KIND is slow:SECONDS, error:STATUS, code:N, malformed,
// truncate (half the body as a complete answer) or truncate:cut (the full length announced, the
// connection closed after half).

#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct Fault {
    enum class Kind { Slow, Error, Code, Malformed, Truncate, TruncateCut };
    std::string pattern;
    Kind kind = Kind::Slow;
    double seconds = 0;  // Slow
    int number = 0;      // Error: the HTTP status; Code: the answer's "code"
    std::string text;    // as given, for the request log

    static std::optional<Fault> parse(std::string_view option, std::string* error = nullptr);
    bool matches(std::string_view path) const;
};

// The faults in force; safe to change while the server answers.
class FaultPlan {
public:
    void set(std::vector<Fault> faults);
    void add(Fault fault);
    void clear();
    // Every fault whose pattern matches the path, in the order given.
    std::vector<Fault> matching(std::string_view path) const;

private:
    mutable std::mutex mutex_;
    std::vector<Fault> faults_;
};
