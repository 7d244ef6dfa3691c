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

// The most items kept in any one array of a parsed text: the setting maxJSONListItems (2000 when it
// is not set), far above any page an answer holds.
std::size_t jsonMaxListItems();

// text as JSON; a discarded value (is_discarded()) when it is not JSON or nests deeper than maxDepth.
// An array longer than maxListItems keeps its first maxListItems items: the rest is dropped before it
// is built, and one log line says so for the whole text. Never throws.
nlohmann::json parseJSON(std::string_view text, JSONParseError* error = nullptr,
                         std::size_t maxDepth = kJSONMaxNestingDepth,
                         std::size_t maxListItems = jsonMaxListItems());
