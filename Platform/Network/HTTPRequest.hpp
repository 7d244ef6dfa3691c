#pragma once
// An HTTP request as the client sends it: method, address, header fields in order, body, the
// inactivity time-out, the total deadline and the largest answer taken; plus the form encoding that
// builds query strings and form bodies.

#include <string>
#include <utility>
#include <vector>

using HTTPFields = std::vector<std::pair<std::string, std::string>>;

struct HTTPRequest {
    std::string method = "GET";
    std::string url;
    HTTPFields headers;
    std::string body;
    // Seconds without any byte moving before the request fails with NSURLErrorTimedOut.
    double timeoutInterval = 60;
    // Seconds from the start after which the request fails with NSURLErrorTimedOut however steadily
    // bytes arrive; 0 for none (a long download that keeps moving is not cut short).
    double deadline = 0;
    // The largest body taken, announced or received (0 for no limit); a longer one fails with
    // NSURLErrorDataLengthExceedsMaximum and nothing of it is kept.
    static constexpr long long kDefaultMaxBodyBytes = 256LL << 20;
    long long maxBodyBytes = kDefaultMaxBodyBytes;

    static HTTPRequest GET(std::string url);
    // A POST whose body is the form encoding of fields, with the matching Content-Type.
    static HTTPRequest POSTForm(std::string url, const HTTPFields& fields);

    void setValue(const std::string& value, const std::string& headerField);
    // The first value of a header field, compared without case; empty when absent.
    std::string valueForHTTPHeaderField(const std::string& field) const;

    // application/x-www-form-urlencoded: "k=v&k2=v2" in the order given.
    static std::string formURLEncode(const HTTPFields& fields);
    // One component under the form rules: letters, digits and *-._ stay, a space becomes '+',
    // every other byte becomes %XX.
    static std::string formEncodeComponent(const std::string& text);
    // url with the form encoding of fields appended as its query ('?' or '&' as needed).
    static std::string urlWithQuery(const std::string& url, const HTTPFields& fields);
};
