#pragma once
// The one way JSON from outside (answers, stored files, scenarios) is read: the nesting of arrays and
// objects is measured by a linear scan before anything is built, so a hostile text can neither
// exhaust the stack nor leave a value too deep to copy, print or destroy safely.

#include <cstddef>
#include <string_view>

#include <nlohmann/json.hpp>

// Deepest nesting of arrays and objects accepted; the top-level container counts as 1.
inline constexpr std::size_t kJSONMaxNestingDepth = 128;

enum class JSONParseError { None, Invalid, TooDeep };

// The deepest nesting of arrays and objects in text, outside strings (escapes respected); counting
// stops at limit + 1. Malformed text gets a number too: the parser decides whether it is JSON.
std::size_t jsonNestingDepth(std::string_view text, std::size_t limit = kJSONMaxNestingDepth);

// text as JSON; a discarded value (is_discarded()) when it is not JSON or nests deeper than maxDepth.
// Never throws.
nlohmann::json parseJSON(std::string_view text, JSONParseError* error = nullptr,
                         std::size_t maxDepth = kJSONMaxNestingDepth);
