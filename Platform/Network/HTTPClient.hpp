#pragma once
// The HTTP client: data and download tasks run on libcurl's multi interface on one network thread;
// each task's completion reaches the main queue exactly once, a cancelled task's with
// NSURLErrorCancelled, a failed one's with an NSURLErrorDomain error over the curl error. A request
// ends with NSURLErrorTimedOut after its time-out of silence or at its deadline, and with
// NSURLErrorDataLengthExceedsMaximum when its answer passes its size limit.

#include <functional>
#include <memory>
#include <string>

#include "Foundation/NSError.hpp"
#include "Network/HTTPRequest.hpp"
#include "Network/HTTPResponse.hpp"
#include "Network/HTTPTask.hpp"

// The domain of the underlying errors: the code is libcurl's, the description curl's own text.
inline constexpr const char* CURLErrorDomain = "CURLErrorDomain";
// userInfo keys of the client's errors.
inline constexpr const char* NSURLErrorFailingURLStringErrorKey = "NSErrorFailingURLStringKey";
inline constexpr const char* HTTPStatusCodeErrorKey = "statusCode";

class HTTPClient {
public:
    // response is null when no answer arrived; error is null on success. A data task's non-2xx answer
    // is not an error: the caller gets the response and its body.
    using Completion = std::function<void(const HTTPResponse* response, const NSError* error)>;
    // Bytes of the body received so far and the announced total (-1 when unknown).
    using Progress = std::function<void(long long received, long long expected)>;

    // The process's client; stopped by an exit handler so no transfer outlives the process's libraries.
    static HTTPClient& shared();

    HTTPClient();
    ~HTTPClient();  // invalidateAndCancel()
    HTTPClient(const HTTPClient&) = delete;
    HTTPClient& operator=(const HTTPClient&) = delete;

    // Starts at once, from any thread.
    HTTPTaskPtr dataTask(HTTPRequest request, Completion completion);
    // Writes the body under a temporary name beside destinationPath and renames it into place only
    // after a 2xx status and a complete body; otherwise nothing is kept and an existing file at
    // destinationPath stays as it was. A non-2xx status fails with NSURLErrorBadServerResponse (the
    // status under HTTPStatusCodeErrorKey). progress runs on a background serial queue, never the main
    // queue, and every progress call comes before the completion is queued.
    HTTPTaskPtr downloadTask(HTTPRequest request, std::string destinationPath, Progress progress,
                             Completion completion);

    // Cancels every task and stops the network thread; tasks started afterwards complete at once
    // with NSURLErrorCancelled.
    void invalidateAndCancel();

    // The NSURLErrorDomain error for a curl result, with the curl error underneath.
    static NSError errorForCURLCode(int curlCode, const std::string& url, const std::string& detail = {});

    class Engine;
    class Transfer;

private:
    std::shared_ptr<Engine> engine_;
};
