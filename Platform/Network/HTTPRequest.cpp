/*
 * Builds requests and turns fields into form-encoded text. Form bodies and URL queries go through
 * the same encoder, which escapes keys and values before joining them, so a '&' or '=' inside a
 * value cannot be taken for a separator. Header fields keep the order in which they were first
 * set.
 */
#include "Network/HTTPRequest.hpp"

#include <strings.h>

HTTPRequest HTTPRequest::GET(std::string url) {
    HTTPRequest request;
    request.url = std::move(url);
    return request;
}

HTTPRequest HTTPRequest::POSTForm(std::string url, const HTTPFields& fields) {
    HTTPRequest request;
    request.method = "POST";
    request.url = std::move(url);
    request.body = formURLEncode(fields);
    request.setValue("application/x-www-form-urlencoded", "Content-Type");
    return request;
}

// A match keeps its place and its first spelling: setting "content-type" after POSTForm changes
// the value under "Content-Type" and adds no second field.
void HTTPRequest::setValue(const std::string& value, const std::string& headerField) {
    for (auto& [name, existing] : headers) {
        if (strcasecmp(name.c_str(), headerField.c_str()) == 0) {
            existing = value;
            return;
        }
    }
    headers.emplace_back(headerField, value);
}

std::string HTTPRequest::valueForHTTPHeaderField(const std::string& field) const {
    for (const auto& [name, value] : headers) {
        if (strcasecmp(name.c_str(), field.c_str()) == 0) return value;
    }
    return {};
}

std::string HTTPRequest::formEncodeComponent(const std::string& text) {
    static const char* kHex = "0123456789ABCDEF";
    std::string out;
    // The worst case is three output characters for one input byte.
    out.reserve(text.size() * 3);
    // The byte is read as unsigned so that c >> 4 stays within 0 to 15: 0xC3 gives "%C3".
    for (unsigned char c : text) {
        const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                          c == '*' || c == '-' || c == '.' || c == '_';
        if (keep) {
            out.push_back(static_cast<char>(c));
        } else if (c == ' ') {
            out.push_back('+');
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 0xF]);
        }
    }
    return out;
}

std::string HTTPRequest::formURLEncode(const HTTPFields& fields) {
    std::string out;
    for (const auto& [key, value] : fields) {
        // After one pair out holds at least its '=', so even an empty key and value are followed
        // by a separator.
        if (!out.empty()) out.push_back('&');
        out += formEncodeComponent(key);
        out.push_back('=');
        out += formEncodeComponent(value);
    }
    return out;
}

std::string HTTPRequest::urlWithQuery(const std::string& url, const HTTPFields& fields) {
    if (fields.empty()) return url;
    // A query must stand before the fragment, so the '#' part is cut off here and put back last.
    const auto fragment = url.find('#');
    std::string base = url.substr(0, fragment);
    const std::string tail = fragment == std::string::npos ? std::string() : url.substr(fragment);
    const auto query = base.find('?');
    // With k=v, "a?x=1#top" becomes "a?x=1&k=v#top", while "a?" and "a?x=1&" already end in a
    // separator and get none.
    if (query == std::string::npos)
        base.push_back('?');
    else if (query + 1 < base.size() && base.back() != '&')
        base.push_back('&');
    return base + formURLEncode(fields) + tail;
}
