#pragma once
// The HTTP layer under every backend call: a form POST (or GET) answered with JSON, a file download
// into a folder, and the file name a downloaded URL is kept under. Requests start from any thread;
// every answer, failure and download completion arrives on the main queue exactly once.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Foundation/NSError.hpp"
#include "Network/HTTPRequest.hpp"
#include "Network/HTTPTask.hpp"

// How far a download has come: bytes received and announced (-1 while unknown).
struct NSProgress {
    long long completedUnitCount = 0;
    long long totalUnitCount = -1;
    double fractionCompleted() const {
        return totalUnitCount > 0 ? double(completedUnitCount) / double(totalUnitCount) : 0;
    }
};

class NetDataMgr {
public:
    using Success = std::function<void(const nlohmann::json& answer)>;
    using Failure = std::function<void(const NSError& error)>;
    // Runs on a background queue, never the main queue.
    using ProgressBlock = std::function<void(const NSProgress& progress)>;
    // The path of the file written, or an error (and an empty path).
    using DownloadCompletion = std::function<void(const std::string& filePath, const NSError* error)>;

    static constexpr double kTimeoutInterval = 6.0;

    // What a download fetches; it chooses the largest answer taken (the settings
    // maxVideoDownloadBytes, maxPictureDownloadBytes and maxJSONAnswerBytes). Unspecified keeps the
    // HTTP client's default limit.
    enum class DownloadKind { Unspecified, Video, Picture, JSON };
    static long long maxBytesForDownloadKind(DownloadKind kind);
    // Seconds after which a JSON request fails with the time-out error however steadily its answer
    // trickles in (the setting requestDeadline, four times the time-out by default).
    static double requestDeadline();
    // The failure of a 2xx answer without a body.
    static constexpr const char* kNullResponseDomain = "domain with response object null";

    // A form POST of parameters (a JSON object of texts; other values in their text form, null as
    // the empty text). success gets the answer's JSON object or array whatever its "code"; failure
    // gets the transport error, a non-2xx status, an unaccepted content type, unreadable JSON or an
    // empty body ("response object null"). One attempt, 6-second time-out, the total deadline and the
    // JSON size limit; an answer nested deeper than kJSONMaxNestingDepth is unreadable JSON.
    static HTTPTaskPtr AFHttpDataTaskPostMethodWithURLString(const std::string& url,
                                                             const nlohmann::json& parameters,
                                                             Success success, Failure failure);
    // The same with the parameters in the query of a GET.
    static HTTPTaskPtr AFHttpDataTaskGETMethodWithURLString(const std::string& url,
                                                            const nlohmann::json& parameters, Success success,
                                                            Failure failure);
    // The request the POST sends (its time-out, deadline, size limit, body and content type).
    static HTTPRequest postRequest(const std::string& url, const nlohmann::json& parameters);

    // Downloads url (parameters appended to it as they are) into folder (the Caches folder when empty)
    // under the file name the answer suggests, made safe. A non-empty ticket is sent as the "ticket"
    // header. A partial, failed or oversized transfer leaves nothing behind.
    static HTTPTaskPtr createDownloadTaskWithDownloadStr(const std::string& url,
                                                         const std::string& parameters,
                                                         const std::string& folder, const std::string& ticket,
                                                         ProgressBlock progress,
                                                         DownloadCompletion completion,
                                                         DownloadKind kind = DownloadKind::Unspecified);
    // Downloads url to exactly path; the file appears there only when complete.
    static HTTPTaskPtr downloadToPath(const std::string& url, const std::string& path, ProgressBlock progress,
                                      DownloadCompletion completion,
                                      DownloadKind kind = DownloadKind::Unspecified);

    // The local file name of a downloaded URL: a short hash of the whole URL, "-", and the URL's last
    // path component made safe. Two URLs that end in the same name get different files.
    static std::string localFileNameForURL(const std::string& url);
    // A name that stays inside its folder: the base name only (nothing up to the last "/" or "\"),
    // no control characters, no leading dots, at most 200 bytes with the extension kept;
    // "download" when nothing is left.
    static std::string safeFileName(const std::string& name);
    // The file name an answer suggests: Content-Disposition's filename, else the last component of the
    // answer's URL, made safe.
    static std::string suggestedFileName(const std::string& contentDisposition, const std::string& url);
};
