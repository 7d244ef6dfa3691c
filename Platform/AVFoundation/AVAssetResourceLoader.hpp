#pragma once
// AVAssetResourceLoader and its loading requests: the hand-over through which an asset asks its
// delegate for the bytes of a resource that it cannot load itself. A loading request carries the URL,
// an optional content-information request (type, length, byte ranges) and a data request (the range
// wanted, the bytes handed over so far); the delegate answers with respondWithData and ends it with
// finishLoading. Requests may be answered from any thread: each guards its own state.
//
// Stand-in limits: no asset of ours asks a loader (our assets read files and http(s) URLs with
// libavformat), so requests come only from whoever makes them; the loader only holds the delegate and
// its queue.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/DispatchQueue.hpp"
#include "Foundation/NSError.hpp"

class AVAssetResourceLoadingRequest;
using AVAssetResourceLoadingRequestPtr = std::shared_ptr<AVAssetResourceLoadingRequest>;

// What the requester wants to know about the resource; filled by the delegate.
struct AVAssetResourceLoadingContentInformationRequest {
    std::string contentType;  // a uniform type identifier ("public.mpeg-4")
    long long contentLength = 0;
    bool byteRangeAccessSupported = false;
};

class AVAssetResourceLoadingDataRequest {
public:
    AVAssetResourceLoadingDataRequest(long long requestedOffset, long long requestedLength)
        : requestedOffset_(requestedOffset), requestedLength_(requestedLength) {}

    long long requestedOffset() const { return requestedOffset_; }
    long long requestedLength() const { return requestedLength_; }
    // Where the next bytes handed over start: the requested offset plus what was handed over so far.
    long long currentOffset() const;
    // Hands over the next bytes of the range.
    void respondWithData(const std::vector<std::uint8_t>& data);
    // Every byte handed over so far, in order.
    std::vector<std::uint8_t> receivedData() const;

private:
    mutable std::mutex mutex_;
    long long requestedOffset_;
    long long requestedLength_;
    std::vector<std::uint8_t> received_;
};

class AVAssetResourceLoadingRequest {
public:
    // wantsContentInformation: the requester also asks for the resource's type and length.
    AVAssetResourceLoadingRequest(std::string url, long long requestedOffset, long long requestedLength,
                                  bool wantsContentInformation);
    virtual ~AVAssetResourceLoadingRequest() = default;
    AVAssetResourceLoadingRequest(const AVAssetResourceLoadingRequest&) = delete;
    AVAssetResourceLoadingRequest& operator=(const AVAssetResourceLoadingRequest&) = delete;

    // The URL of the request (request.URL).
    const std::string& URL() const { return url_; }
    // Null when the requester does not ask for it. The delegate fills it before finishing.
    const std::shared_ptr<AVAssetResourceLoadingContentInformationRequest>& contentInformationRequest() const {
        return contentInformation_;
    }
    AVAssetResourceLoadingDataRequest& dataRequest() { return data_; }
    const AVAssetResourceLoadingDataRequest& dataRequest() const { return data_; }

    // Ends the request with what was handed over; later calls change nothing.
    virtual void finishLoading();
    virtual void finishLoadingWithError(const NSError& error);
    bool isFinished() const;
    std::optional<NSError> error() const;
    // The requester gave the request up (its delegate hears resourceLoaderDidCancelLoadingRequest).
    void cancel();
    bool isCancelled() const;

private:
    std::string url_;
    std::shared_ptr<AVAssetResourceLoadingContentInformationRequest> contentInformation_;
    AVAssetResourceLoadingDataRequest data_;
    mutable std::mutex mutex_;
    bool finished_ = false;
    bool cancelled_ = false;
    std::optional<NSError> error_;
};

class AVAssetResourceLoader;

class AVAssetResourceLoaderDelegate {
public:
    virtual ~AVAssetResourceLoaderDelegate() = default;
    // YES: the delegate takes the request and will finish it later.
    virtual bool resourceLoaderShouldWaitForLoadingOfRequestedResource(
        AVAssetResourceLoader& loader, const AVAssetResourceLoadingRequestPtr& loadingRequest) = 0;
    virtual void resourceLoaderDidCancelLoadingRequest(AVAssetResourceLoader& loader,
                                                       const AVAssetResourceLoadingRequestPtr& loadingRequest) {
    }
};

class AVAssetResourceLoader {
public:
    void setDelegate(std::weak_ptr<AVAssetResourceLoaderDelegate> delegate, DispatchQueuePtr queue);
    std::shared_ptr<AVAssetResourceLoaderDelegate> delegate() const { return delegate_.lock(); }
    const DispatchQueuePtr& delegateQueue() const { return queue_; }

private:
    std::weak_ptr<AVAssetResourceLoaderDelegate> delegate_;
    DispatchQueuePtr queue_;
};

// The uniform type identifier of a MIME type ("video/mp4" → "public.mpeg-4"); types it does not know
// become "public.data".
std::string AVUniformTypeForMIMEType(const std::string& mimeType);
