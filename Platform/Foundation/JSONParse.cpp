#include "Foundation/JSONParse.hpp"

#include <cmath>
#include <vector>

#include "Foundation/BuildSettings.hpp"
#include "Foundation/SystemLog.hpp"

std::size_t jsonNestingDepth(std::string_view text, std::size_t limit) {
    std::size_t depth = 0, deepest = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;  // the escaped character, a quote included, cannot end the string
            else if (c == '"')
                inString = false;
            continue;
        }
        switch (c) {
            case '"':
                inString = true;
                break;
            case '[':
            case '{':
                if (++depth > deepest) {
                    deepest = depth;
                    if (deepest > limit) return deepest;
                }
                break;
            case ']':
            case '}':
                if (depth > 0) --depth;
                break;
            default:
                break;
        }
    }
    return deepest;
}

nlohmann::json parseJSON(std::string_view text, JSONParseError* error, std::size_t maxDepth,
                         std::size_t maxListItems) {
    if (jsonNestingDepth(text, maxDepth) > maxDepth) {
        if (error) *error = JSONParseError::TooDeep;
        return nlohmann::json(nlohmann::json::value_t::discarded);
    }
    // Items of each open container, by nesting level; only arrays count theirs. The parser reports a
    // container's start at its parent's level and a plain value at its own container's level, so an
    // item is counted where it begins and an item past the limit is skipped without being built.
    struct Level {
        bool isArray = false;
        std::size_t items = 0;
    };
    std::vector<Level> levels(1);
    bool cut = false;
    const auto keep = [&](int depth, nlohmann::json::parse_event_t event, nlohmann::json&) {
        using Event = nlohmann::json::parse_event_t;
        const auto level = static_cast<std::size_t>(depth);
        const bool starts = event == Event::array_start || event == Event::object_start;
        if (starts) {
            if (levels.size() < level + 2) levels.resize(level + 2);
            levels[level + 1] = Level{event == Event::array_start, 0};
        }
        if ((starts || event == Event::value) && level < levels.size() && levels[level].isArray &&
            ++levels[level].items > maxListItems) {
            cut = true;
            return false;
        }
        return true;
    };
    nlohmann::json parsed;
    try {
        parsed = nlohmann::json::parse(text, keep, /*allow_exceptions=*/false);
    } catch (const std::exception&) {
        // Not expected with exceptions off; an allocation failure on a huge text lands here too.
        parsed = nlohmann::json(nlohmann::json::value_t::discarded);
    }
    if (error) *error = parsed.is_discarded() ? JSONParseError::Invalid : JSONParseError::None;
    if (cut && !parsed.is_discarded())
        SystemLog::write("JSON: a list longer than " + std::to_string(maxListItems) +
                         " items was cut to its first " + std::to_string(maxListItems));
    return parsed;
}

std::size_t jsonMaxListItems() {
    const double items = BuildSettings::number("maxJSONListItems", 2000);
    return std::isfinite(items) && items >= 1 && items < 1e9 ? static_cast<std::size_t>(items) : 2000;
}
