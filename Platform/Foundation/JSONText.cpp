/*
 * Renders JSON values as text in the platform's description style. jsonTextForm() sends arrays and
 * objects to the recursive description(), and gives any other value straight to scalarText(). A
 * string is therefore raw at the top level, but may be quoted and escaped inside a collection.
 * jsonTextForKey() adds a lookup in front of the same path.
 */
#include "Foundation/JSONText.hpp"

#include "Foundation/NSStringUtils.hpp"

namespace {

std::string indent(int level) {
    return std::string(std::size_t(level) * 4, ' ');
}

bool isAsciiAlphanumeric(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// A string inside a collection's description: bare when it is plain ASCII letters and digits, else
// quoted with escapes, non-ASCII characters as \Uxxxx UTF-16 units.
std::string quotedIfNeeded(const std::string& text) {
    // Empty text is never bare, so it comes out as a pair of quotes instead of vanishing from the
    // layout.
    bool bare = !text.empty();
    for (unsigned char c : text) bare = bare && isAsciiAlphanumeric(c);
    if (bare) return text;
    std::string out = "\"";
    for (char16_t unit : toUTF16(text)) {
        switch (unit) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                // Control characters without a short escape, DEL and everything above go out as
                // four hex digits: é (U+00E9) becomes \U00e9.
                if (unit < 0x20 || unit >= 0x7F)
                    out += formatString("\\U%04x", unsigned(unit));
                else
                    out += char(unit);
        }
    }
    return out + "\"";
}

// A JSON null is "<null>", distinct from the "(null)" that stands for no value at all. Strings are
// returned unquoted, so description() must catch them before calling here.
std::string scalarText(const nlohmann::json& value) {
    switch (value.type()) {
        case nlohmann::json::value_t::null:
            return "<null>";
        case nlohmann::json::value_t::boolean:
            return value.get<bool>() ? "1" : "0";
        case nlohmann::json::value_t::number_integer:
            return std::to_string(value.get<long long>());
        case nlohmann::json::value_t::number_unsigned:
            return std::to_string(value.get<unsigned long long>());
        case nlohmann::json::value_t::number_float:
            return shortestNumberString(value.get<double>());
        case nlohmann::json::value_t::string:
            return value.get<std::string>();
        case nlohmann::json::value_t::binary:
            return "<binary>";
        default:
            return {};
    }
}

// The platform's collection description: a nested collection starts with its own indentation even
// after "key = ", which gives the familiar staggered layout.
std::string description(const nlohmann::json& value, int level) {
    // For {"a":[1]} the entry line is 4 spaces and "a = ", then the array's own 4 spaces and "(";
    // its item sits at 8 spaces and the closing ")" at 4.
    if (value.is_array()) {
        std::string out = indent(level) + "(\n";
        for (std::size_t i = 0; i < value.size(); ++i) {
            out += indent(level + 1) + description(value[i], level + 1);
            // Commas only separate array items, whereas every object entry ends with a semicolon,
            // the last included.
            out += i + 1 < value.size() ? ",\n" : "\n";
        }
        return out + indent(level) + ")";
    }
    if (value.is_object()) {
        std::string out = indent(level) + "{\n";
        for (const auto& [key, item] : value.items())
            out += indent(level + 1) + quotedIfNeeded(key) + " = " + description(item, level + 1) + ";\n";
        return out + indent(level) + "}";
    }
    if (value.is_string()) return quotedIfNeeded(value.get<std::string>());
    return scalarText(value);
}

}  // namespace

std::string jsonTextForm(const nlohmann::json* value) {
    if (!value) return "(null)";
    if (value->is_array() || value->is_object()) return description(*value, 0);
    return scalarText(*value);
}

std::string jsonTextForm(const nlohmann::json& value) {
    return jsonTextForm(&value);
}

// A key that is present but holds null gives "<null>"; an absent key, or a value that is not an
// object, gives "(null)".
std::string jsonTextForKey(const nlohmann::json& object, const std::string& key) {
    if (!object.is_object()) return "(null)";
    const auto found = object.find(key);
    return found == object.end() ? "(null)" : jsonTextForm(&*found);
}
