/*
 * Turns a form body into an ordered list of name and value pairs and answers lookups by scanning
 * that list from the front. Parsing cuts at "&", then at the first "=", and only then decodes each
 * side, so an encoded %26 or %3D stays inside its name or value. One bad piece rejects the whole
 * body.
 */
#include "LocalBackend/FormFields.hpp"

#include <set>

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::optional<std::string> decodeComponent(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%') {
            // Two characters must follow the "%": for "%4" at the end, i + 2 equals the size and
            // the text is rejected.
            if (i + 2 >= text.size()) return std::nullopt;
            const int high = hexValue(text[i + 1]), low = hexValue(text[i + 2]);
            if (high < 0 || low < 0) return std::nullopt;
            out += static_cast<char>(high * 16 + low);
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

std::optional<FormFields> FormFields::parse(std::string_view body) {
    std::vector<Field> fields;
    std::set<std::string> seen;
    std::size_t start = 0;
    // A trailing "&" or an empty body gives one last empty piece, which is skipped; an empty body
    // therefore parses to no fields.
    while (start <= body.size()) {
        std::size_t end = body.find('&', start);
        if (end == std::string_view::npos) end = body.size();
        const std::string_view piece = body.substr(start, end - start);
        start = end + 1;
        if (piece.empty()) continue;
        const std::size_t equals = piece.find('=');
        auto name = decodeComponent(piece.substr(0, equals));
        auto value =
            decodeComponent(equals == std::string_view::npos ? std::string_view() : piece.substr(equals + 1));
        if (!name || !value) return std::nullopt;
        // Names are compared after decoding, so "a=1&%61=2" counts as a repeat.
        if (!seen.insert(*name).second) return std::nullopt;
        fields.emplace_back(std::move(*name), std::move(*value));
    }
    return FormFields(std::move(fields));
}

const std::string* FormFields::find(const std::string& name) const {
    for (const auto& [key, value] : fields_) {
        if (key == name) return &value;
    }
    return nullptr;
}

std::string FormFields::value(const std::string& name) const {
    const std::string* found = find(name);
    return found ? *found : std::string();
}
