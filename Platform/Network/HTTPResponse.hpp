#pragma once
// An HTTP answer as the client hands it over: status, final address, header fields looked up
// without case, and the body (empty for downloads, whose body went to a file).

#include <map>
#include <string>

#include <strings.h>

struct CaseInsensitiveLess {
    bool operator()(const std::string& a, const std::string& b) const {
        return strcasecmp(a.c_str(), b.c_str()) < 0;
    }
};

// Repeated fields are joined with ", ", as the platform reports them.
using HTTPHeaderFields = std::map<std::string, std::string, CaseInsensitiveLess>;

struct HTTPResponse {
    long statusCode = 0;
    std::string url;          // after redirects
    std::string contentType;  // the Content-Type field as sent, parameters included
    HTTPHeaderFields allHeaderFields;
    std::string body;
    long long expectedContentLength = -1;  // from Content-Length, -1 when not sent

    std::string valueForHTTPHeaderField(const std::string& field) const {
        auto it = allHeaderFields.find(field);
        return it == allHeaderFields.end() ? std::string() : it->second;
    }
    // The media type alone, lower case ("text/html" for "Text/HTML; charset=utf-8").
    std::string MIMEType() const {
        std::string type = contentType.substr(0, contentType.find(';'));
        while (!type.empty() && (type.back() == ' ' || type.back() == '\t')) type.pop_back();
        for (auto& c : type) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        return type;
    }
    bool isSuccess() const { return statusCode >= 200 && statusCode < 300; }
};
