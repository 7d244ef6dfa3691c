/*
 * Looks up the settings compiled into the program, lets a run replace them, and expands "{name}"
 * references when a value is read. find() takes the raw text from the overrides or the generated
 * table and passes it through expand(); string(), list() and number() are built on find(). Because
 * expansion happens on reading, a changed override or backend also shows in the settings that
 * refer to it. One mutex guards the overrides.
 */
#include "Foundation/BuildSettings.hpp"

#include <charconv>
#include <cmath>
#include <map>
#include <mutex>

#include "BuildSettingsTable.hpp"

namespace {

// Not recursive: rawValue() and expand() expect the caller to hold it and must not call the public
// methods.
std::mutex gMutex;
std::string gBackendOverride;
std::map<std::string, std::string> gOverrides;

std::optional<std::string> rawValue(const std::string& key) {
    if (auto it = gOverrides.find(key); it != gOverrides.end()) return it->second;
    std::optional<std::string> found;
    // The scan runs to the end instead of stopping at the first match, so the last duplicate of a
    // key counts.
    for (const auto& [k, v] : wp_generated::kSettings) {
        if (k == key) found = std::string(v);  // a later file (the generated local settings) wins
    }
    return found;
}

// Replaces references from left to right, expanding each referenced value in turn. The depth limit
// ends circular references: a value "{a}x" stored under "a" stops at depth 8 and yields "{a}"
// followed by nine x's.
std::string expand(const std::string& value, int depth) {
    std::string out;
    std::size_t i = 0;
    while (i < value.size()) {
        auto open = value.find('{', i);
        if (open == std::string::npos) break;
        auto close = value.find('}', open);
        if (close == std::string::npos) break;
        out.append(value, i, open - i);
        const std::string name = value.substr(open + 1, close - open - 1);
        // Tested before the table, so a setting named "backend" cannot replace the base address in
        // a reference.
        if (name == "backend") {
            out += gBackendOverride.empty() ? std::string(wp_generated::kDefaultBackend) : gBackendOverride;
        } else if (auto ref = rawValue(name); ref && depth < 8) {
            out += expand(*ref, depth + 1);
        } else {
            out.append(value, open, close - open + 1);  // not a reference: kept as written
        }
        i = close + 1;
    }
    // Adds the text after the last reference, or the whole rest when a "{" has no closing "}".
    out.append(value, i, std::string::npos);
    return out;
}

}  // namespace

std::optional<std::string> BuildSettings::find(const std::string& key) {
    std::lock_guard lock(gMutex);
    auto raw = rawValue(key);
    if (!raw) return std::nullopt;
    return expand(*raw, 0);
}

std::string BuildSettings::string(const std::string& key) {
    return find(key).value_or(std::string());
}

std::vector<std::string> BuildSettings::list(const std::string& key) {
    std::vector<std::string> items;
    const std::string value = string(key);
    std::size_t start = 0;
    // The <= keeps an empty item after a final comma: "a, b," gives "a", "b" and "". An empty
    // value gives no items at all.
    while (start <= value.size() && !value.empty()) {
        auto comma = value.find(',', start);
        std::string item =
            value.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        auto b = item.find_first_not_of(" \t");
        auto e = item.find_last_not_of(" \t");
        items.push_back(b == std::string::npos ? std::string() : item.substr(b, e - b + 1));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return items;
}

double BuildSettings::number(const std::string& key, double fallback) {
    const auto value = find(key);
    if (!value) return fallback;
    const char* begin = value->data();
    while (*begin == ' ' || *begin == '\t') ++begin;
    const char* end = value->data() + value->size();
    while (end > begin && (end[-1] == ' ' || end[-1] == '\t')) --end;
    double number = 0;
    // from_chars ignores the locale, so the decimal sign is a point everywhere. The whole trimmed
    // text must be used up: "1e3" gives 1000, but "12 MB" gives the fallback, as do blank text and
    // "inf".
    const auto [stop, error] = std::from_chars(begin, end, number);
    return error == std::errc() && stop == end && std::isfinite(number) ? number : fallback;
}

std::string BuildSettings::backend() {
    std::lock_guard lock(gMutex);
    return gBackendOverride.empty() ? std::string(wp_generated::kDefaultBackend) : gBackendOverride;
}

void BuildSettings::setBackendOverride(const std::string& url) {
    std::lock_guard lock(gMutex);
    // References add their own slash after the base, so the loop below drops every trailing one; a
    // url of just "/" ends up empty and selects the default again.
    gBackendOverride = url;
    while (!gBackendOverride.empty() && gBackendOverride.back() == '/') gBackendOverride.pop_back();
}

void BuildSettings::setOverride(const std::string& key, const std::string& value) {
    std::lock_guard lock(gMutex);
    gOverrides[key] = value;
}

void BuildSettings::clearOverrides() {
    std::lock_guard lock(gMutex);
    gOverrides.clear();
    gBackendOverride.clear();
}
