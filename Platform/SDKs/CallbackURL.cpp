/*
 * Parses call-back addresses into scheme, action and query. Both entry points check and strip what
 * precedes the action, then share split for the rest; text that does not fit gives nullopt.
 */
#include "SDKs/CallbackURL.hpp"

#include "Foundation/NSStringUtils.hpp"

namespace {

// Splits "action?query" and decodes the query; a pair that does not decode is dropped.
CallbackURL split(std::string scheme, std::string rest) {
    if (const auto hash = rest.find('#'); hash != std::string::npos) rest.erase(hash);
    CallbackURL made;
    made.scheme = std::move(scheme);
    const auto mark = rest.find('?');
    // Without a "?" mark is npos, and substr then takes the whole text.
    made.action = rest.substr(0, mark);
    while (!made.action.empty() && made.action.back() == '/') made.action.pop_back();
    if (mark == std::string::npos) return made;
    for (const auto& pair : componentsSeparatedByString(rest.substr(mark + 1), "&")) {
        if (pair.empty()) continue;
        // Splitting comes before decoding, so an encoded "&" or "=" stays inside its value. Only
        // the first "=" separates: "a=b=c" gives "b=c" for a, and a bare "a" gives an empty value.
        const auto equals = pair.find('=');
        const auto name = stringByRemovingPercentEncoding(pair.substr(0, equals));
        const auto value =
            stringByRemovingPercentEncoding(equals == std::string::npos ? "" : pair.substr(equals + 1));
        if (name && value) made.query.emplace(*name, *value);
    }
    return made;
}

// Scheme and authority compare without case; the path as written.
std::size_t authorityEnd(const std::string& url) {
    const auto slashes = url.find("://");
    if (slashes == std::string::npos) return 0;
    const auto end = url.find_first_of("/?#", slashes + 3);
    return end == std::string::npos ? url.size() : end;
}

}  // namespace

std::optional<CallbackURL> CallbackURL::parse(const std::string& url) {
    const auto slashes = url.find("://");
    if (slashes == std::string::npos || slashes == 0) return std::nullopt;
    const std::string scheme = lowercaseString(url.substr(0, slashes));
    for (char c : scheme)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'))
            return std::nullopt;
    return split(scheme, url.substr(slashes + 3));
}

std::optional<CallbackURL> CallbackURL::parseUniversalLink(const std::string& url,
                                                           const std::string& prefix) {
    // The length check also keeps the substr and compare calls below within the URL.
    if (prefix.empty() || url.size() < prefix.size()) return std::nullopt;
    const std::size_t head = std::min(authorityEnd(prefix), prefix.size());
    if (lowercaseString(url.substr(0, head)) != lowercaseString(prefix.substr(0, head))) return std::nullopt;
    if (url.compare(head, prefix.size() - head, prefix, head, std::string::npos) != 0) return std::nullopt;
    std::string rest = url.substr(prefix.size());
    if (prefix.back() != '/') {
        // "…/qq_conn/1109" must not take "…/qq_conn/11090".
        if (!rest.empty() && rest[0] != '/' && rest[0] != '?') return std::nullopt;
        if (!rest.empty() && rest[0] == '/') rest.erase(0, 1);
    }
    return split({}, rest);
}

std::string CallbackURL::value(const std::string& name, const std::string& fallback) const {
    const auto it = query.find(name);
    return it == query.end() ? fallback : it->second;
}
