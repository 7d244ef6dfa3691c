#pragma once
// Loads pictures by address: from the memory cache at once, else from the disk cache, else through the
// HTTP client, with one download per address however many callers wait for it. Pictures are decoded off
// the main thread; callers hear back on the main queue.

#include <functional>
#include <memory>
#include <string>

#include "Foundation/NSError.hpp"
#include "Graphics/UIImage.hpp"
#include "Network/HTTPClient.hpp"
#include "Network/WebImageCache.hpp"

inline constexpr const char* WebImageErrorDomain = "WebImageErrorDomain";
enum WebImageErrorCode : long {
    // Empty, or not an http/https address.
    WebImageErrorInvalidURL = 1000,
    // The answer's body is not a picture we can decode (or is empty).
    WebImageErrorBadImageData = 1001,
    // A non-2xx answer; the status is under HTTPStatusCodeErrorKey.
    WebImageErrorInvalidDownloadStatusCode = 1004,
};

// image is null exactly when error is set; imageURL is the address asked for.
using WebImageCompletion = std::function<void(const UIImagePtr& image, const NSError* error,
                                              WebImageCacheType cacheType, const std::string& imageURL)>;

// One caller's wait for a picture. Cancelling drops the caller's completion (it is never called);
// the download stops only when nobody else waits for the same address.
class WebImageOperation {
public:
    virtual ~WebImageOperation() = default;
    virtual void cancel() = 0;
    virtual bool isCancelled() const = 0;
};
using WebImageOperationPtr = std::shared_ptr<WebImageOperation>;

class WebImageManager {
public:
    // The process's manager: the cache under the installation's Library/Caches, the shared HTTP client.
    static WebImageManager& shared();

    // An empty diskFolder follows the installation (see WebImageCache); client null means the shared one.
    explicit WebImageManager(std::string diskFolder = {}, HTTPClient* client = nullptr);
    ~WebImageManager();  // cancels what is in flight; no completion runs afterwards
    WebImageManager(const WebImageManager&) = delete;
    WebImageManager& operator=(const WebImageManager&) = delete;

    WebImageCache& imageCache();

    // Main thread. The completion runs once unless the operation is cancelled first: before this
    // returns for a memory hit or an address that cannot be loaded (the operation returned is then
    // null), otherwise later on the main queue. A failed address may be tried again. With a display
    // size, the picture is decoded only to what that use needs (see imageForDisplay),
    // and the memory cache answers only with a picture that has those pixels.
    WebImageOperationPtr loadImageWithURL(const std::string& url, WebImageCompletion completion,
                                          WebImageDisplaySize displaySize = nullptr);

    // Addresses being read from disk or downloaded now.
    std::size_t runningLoadCount() const;
    // Cancels every operation in flight.
    void cancelAll();

    // Inactivity time-out of each download, seconds (15 unless set).
    double downloadTimeout() const;
    void setDownloadTimeout(double seconds);
    // The largest image body taken, bytes (the build setting maxPictureDownloadBytes unless set); a
    // longer answer fails with NSURLErrorDataLengthExceedsMaximum.
    long long maxDownloadBytes() const;
    void setMaxDownloadBytes(long long bytes);

    // Whether an address can be loaded at all: http or https with something after the scheme.
    static bool isLoadableURL(const std::string& url);

    struct State;

private:
    std::shared_ptr<State> state_;
};
