#include "Foundation/JSONParse.hpp"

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

nlohmann::json parseJSON(std::string_view text, JSONParseError* error, std::size_t maxDepth) {
    if (jsonNestingDepth(text, maxDepth) > maxDepth) {
        if (error) *error = JSONParseError::TooDeep;
        return nlohmann::json(nlohmann::json::value_t::discarded);
    }
    nlohmann::json parsed;
    try {
        parsed = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    } catch (const std::exception&) {
        // Not expected with exceptions off; an allocation failure on a huge text lands here too.
        parsed = nlohmann::json(nlohmann::json::value_t::discarded);
    }
    if (error) *error = parsed.is_discarded() ? JSONParseError::Invalid : JSONParseError::None;
    return parsed;
}
