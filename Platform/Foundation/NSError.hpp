#pragma once
// An error value as the platform passes it to failure blocks: domain, code, description, user info
// and the underlying error that caused it.

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

struct NSError {
    std::string domain;
    long code = 0;
    std::string localizedDescription;
    nlohmann::json userInfo = nlohmann::json::object();
    std::shared_ptr<const NSError> underlyingError;

    NSError() = default;
    NSError(std::string domain, long code, std::string description = {})
        : domain(std::move(domain)), code(code), localizedDescription(std::move(description)) {}

    NSError& withUnderlying(NSError underlying) {
        underlyingError = std::make_shared<const NSError>(std::move(underlying));
        return *this;
    }
};

// The domain and codes of the URL loading system that the HTTP client reports.
inline constexpr const char* NSURLErrorDomain = "NSURLErrorDomain";
enum NSURLErrorCode : long {
    NSURLErrorUnknown = -1,
    NSURLErrorCancelled = -999,
    NSURLErrorBadURL = -1000,
    NSURLErrorTimedOut = -1001,
    NSURLErrorUnsupportedURL = -1002,
    NSURLErrorCannotFindHost = -1003,
    NSURLErrorCannotConnectToHost = -1004,
    NSURLErrorNetworkConnectionLost = -1005,
    NSURLErrorHTTPTooManyRedirects = -1007,
    NSURLErrorNotConnectedToInternet = -1009,
    NSURLErrorBadServerResponse = -1011,
    NSURLErrorCannotDecodeContentData = -1016,
    NSURLErrorDataLengthExceedsMaximum = -1103,
    NSURLErrorSecureConnectionFailed = -1200,
    NSURLErrorCannotWriteToFile = -3003,
};
