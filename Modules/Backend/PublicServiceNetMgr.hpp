#pragma once
// The calls outside the content API: the App Store version check, the start-up configuration
// request (its answer's "data" decrypted), feedback and the device-information report. The last
// three travel in the public-service envelope. Callable from any thread; blocks run on the main queue.

#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "Foundation/NSError.hpp"

class PublicServiceNetMgr {
public:
    // fields plus the public-service common parameters, which replace fields of the same name.
    static nlohmann::json getPublicServiceCommonDic(const nlohmann::json& fields);
    // The hardware model identifier (e.g. "iPhone13,2"); "" when unknown.
    static std::string deviceModel();

    // Calls updateBlock(true) when the store's version is newer than the application's; otherwise,
    // and on any failure, calls nothing.
    static void getTZOCheckVersionWithUpdateBlock(std::function<void(bool)> updateBlock);
    // Dot-separated numbers compared component by component, a missing component reading as 0.
    static bool isVersionNewer(const std::string& candidate, const std::string& current);

    // success gets the answer with "data" decrypted. fail gets nullptr for an answer whose "code" is
    // not present and 0 or whose "data" cannot be decrypted, the error for a transport failure.
    // Analytics events record the request and its outcome.
    static void publicServiceADConfigWithSuccess(std::function<void(const nlohmann::json& answer)> success,
                                                 std::function<void(const NSError* error)> fail);
    // complete(true) only for an answer whose "code" is present and 0.
    static void publicServiceSuggestionWithContent(const std::string& content,
                                                   std::function<void(bool success)> completeBlock);
    // Sent once tracking is allowed; the answer and any failure are ignored.
    static void requestPlublwicSeprviceUlserIwnfoCpollect();
    // The report's outer object before the envelope; nullopt when its inner part cannot be encrypted.
    static std::optional<nlohmann::json> userInfoCollectObject();

    static constexpr const char* kIdfaKey = "QVSaveIdfaKey";
    static constexpr const char* kWebUserAgentKey = "QVWebViewDefaultWebUserAgent";
};
