/*
 * Turns options of the form PATH:KIND or PATH:KIND:ARGUMENT into faults and finds the ones that
 * apply to a request path. Fault::parse() validates everything up front, so a parsed fault already
 * holds a pattern, a kind and a number or duration in range. FaultPlan keeps the list behind a
 * mutex; it can be replaced, extended or cleared while other threads ask for matches, and these
 * get copies.
 */
#include "LocalBackend/FaultPlan.hpp"

#include <cmath>

#include "Foundation/NSStringUtils.hpp"

namespace {

// Glob match with "*" only, iterative with one backtrack point.
bool globMatch(std::string_view pattern, std::string_view text) {
    // star is the latest "*" and resume the text position it has swallowed up to. With "/a*c" and
    // "/abcc", the "*" first takes "b", the "c" matches too early, and the next mismatch lets the
    // "*" take "bc" so that the last "c" ends both. Going back to the latest "*" is enough;
    // earlier ones never need to take more.
    std::size_t p = 0, t = 0, star = std::string_view::npos, resume = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = t;
        } else if (p < pattern.size() && pattern[p] == text[t]) {
            ++p;
            ++t;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            t = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

// Nine digits at most, so the largest value, 999999999, fits a 32-bit int.
bool isUnsigned(std::string_view text) {
    if (text.empty() || text.size() > 9) return false;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

}  // namespace

std::optional<Fault> Fault::parse(std::string_view option, std::string* error) {
    auto fail = [&](const std::string& message) -> std::optional<Fault> {
        if (error) *error = "bad fault \"" + std::string(option) + "\": " + message;
        return std::nullopt;
    };
    const auto colon = option.find(':');
    if (colon == std::string_view::npos || colon == 0) return fail("expected PATH:KIND");
    Fault fault;
    fault.pattern = std::string(option.substr(0, colon));
    fault.text = std::string(option);
    if (fault.pattern.front() != '/' && fault.pattern.front() != '*')
        return fail("the path must start with /");
    const std::string_view rest = option.substr(colon + 1);
    const auto argumentColon = rest.find(':');
    const std::string_view kind = rest.substr(0, argumentColon);
    const std::string_view argument =
        argumentColon == std::string_view::npos ? std::string_view() : rest.substr(argumentColon + 1);
    // Kept apart from the argument's text to tell "malformed" from "malformed:", which is refused.
    const bool hasArgument = argumentColon != std::string_view::npos;

    if (kind == "slow") {
        const double seconds = hasArgument ? doubleValue(argument) : 0;
        // Written as !(seconds > 0) so that NaN is refused too. Exactly 600 is accepted, 0 is not.
        if (!hasArgument || !(seconds > 0) || seconds > 600 || !std::isfinite(seconds)) {
            return fail("slow needs seconds between 0 and 600");
        }
        fault.kind = Kind::Slow;
        fault.seconds = seconds;
    } else if (kind == "error") {
        // The digit test comes first, so intValue sees only short plain numbers; it also refuses a
        // missing argument, which is empty here.
        if (!isUnsigned(argument) || intValue(argument) < 400 || intValue(argument) > 599) {
            return fail("error needs an HTTP status from 400 to 599");
        }
        fault.kind = Kind::Error;
        fault.number = intValue(argument);
    } else if (kind == "code") {
        // One leading minus is set aside for the digit test: "-5" passes, "--5" and "-" do not.
        const bool negative = !argument.empty() && argument.front() == '-';
        if (!isUnsigned(negative ? argument.substr(1) : argument) || intValue(argument) == 0) {
            return fail("code needs a non-zero integer");
        }
        fault.kind = Kind::Code;
        fault.number = intValue(argument);
    } else if (kind == "malformed" && !hasArgument) {
        fault.kind = Kind::Malformed;
    } else if (kind == "truncate" && !hasArgument) {
        fault.kind = Kind::Truncate;
    } else if (kind == "truncate" && argument == "cut") {
        fault.kind = Kind::TruncateCut;
    } else {
        return fail("unknown kind (slow:SECONDS, error:STATUS, code:N, malformed, truncate, truncate:cut)");
    }
    return fault;
}

// The whole path must match: "/api" does not cover "/api/list", but "/api*" does, as "*" also
// crosses slashes.
bool Fault::matches(std::string_view path) const {
    return globMatch(pattern, path);
}

void FaultPlan::set(std::vector<Fault> faults) {
    std::lock_guard lock(mutex_);
    faults_ = std::move(faults);
}

void FaultPlan::add(Fault fault) {
    std::lock_guard lock(mutex_);
    faults_.push_back(std::move(fault));
}

// Takes no lock here because set() does.
void FaultPlan::clear() {
    set({});
}

// Several faults can apply to one path, and they come back in the order they were added.
// "/a:slow:1" and "*:error:500" both match "/a".
std::vector<Fault> FaultPlan::matching(std::string_view path) const {
    std::lock_guard lock(mutex_);
    std::vector<Fault> found;
    for (const auto& fault : faults_) {
        if (fault.matches(path)) found.push_back(fault);
    }
    return found;
}
