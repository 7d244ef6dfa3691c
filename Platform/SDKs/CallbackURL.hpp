#pragma once
// The call-back addresses with which the share apps answer: "<scheme>://<action>[?query]" or a
// universal link "<base><sdk path>/<action>[?query]". Shared by the WeChat and QQ stand-ins.

#include <map>
#include <optional>
#include <string>

struct CallbackURL {
    std::string scheme;                        // lower case; empty for a universal link
    std::string action;                        // without a trailing "/"
    std::map<std::string, std::string> query;  // percent-decoded; the first of a repeated name wins

    // "<scheme>://…": nullopt when the text is not of that form.
    static std::optional<CallbackURL> parse(const std::string& url);
    // A universal link under prefix (compared without case in the scheme and host): nullopt when the
    // URL is not under it. The prefix ends where a path segment ends.
    static std::optional<CallbackURL> parseUniversalLink(const std::string& url, const std::string& prefix);

    // The query value, or fallback.
    std::string value(const std::string& name, const std::string& fallback = {}) const;
};
