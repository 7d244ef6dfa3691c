/*
 * Passes a resource's bytes and its outcome from the delegate that answers to the requester that
 * asked. The delegate appends bytes to the data request and then ends the loading request, while
 * the requester polls for the bytes, the end and the error. The loading request and its data
 * request lock separate mutexes, so bytes can be appended while another thread asks whether the
 * request is finished.
 */
#include "AVFoundation/AVAssetResourceLoader.hpp"

#include <algorithm>
#include <cctype>
#include <utility>

long long AVAssetResourceLoadingDataRequest::currentOffset() const {
    std::lock_guard lock(mutex_);
    // For a request at offset 1000 with 200 bytes handed over, this gives 1200.
    return requestedOffset_ + static_cast<long long>(received_.size());
}

void AVAssetResourceLoadingDataRequest::respondWithData(const std::vector<std::uint8_t>& data) {
    std::lock_guard lock(mutex_);
    received_.insert(received_.end(), data.begin(), data.end());
}

std::vector<std::uint8_t> AVAssetResourceLoadingDataRequest::receivedData() const {
    std::lock_guard lock(mutex_);
    // Returned by value, so the caller's copy stays valid while more bytes are appended.
    return received_;
}

AVAssetResourceLoadingRequest::AVAssetResourceLoadingRequest(std::string url, long long requestedOffset,
                                                             long long requestedLength,
                                                             bool wantsContentInformation)
    : url_(std::move(url)),
      contentInformation_(wantsContentInformation
                              ? std::make_shared<AVAssetResourceLoadingContentInformationRequest>()
                              : nullptr),
      data_(requestedOffset, requestedLength) {}

void AVAssetResourceLoadingRequest::finishLoading() {
    std::lock_guard lock(mutex_);
    finished_ = true;
}

void AVAssetResourceLoadingRequest::finishLoadingWithError(const NSError& error) {
    std::lock_guard lock(mutex_);
    // The first ending wins: an error that arrives after the request has ended is dropped.
    if (finished_) return;
    finished_ = true;
    error_ = error;
}

bool AVAssetResourceLoadingRequest::isFinished() const {
    std::lock_guard lock(mutex_);
    return finished_;
}

std::optional<NSError> AVAssetResourceLoadingRequest::error() const {
    std::lock_guard lock(mutex_);
    return error_;
}

void AVAssetResourceLoadingRequest::cancel() {
    std::lock_guard lock(mutex_);
    cancelled_ = true;
}

bool AVAssetResourceLoadingRequest::isCancelled() const {
    std::lock_guard lock(mutex_);
    return cancelled_;
}

void AVAssetResourceLoader::setDelegate(std::weak_ptr<AVAssetResourceLoaderDelegate> delegate,
                                        DispatchQueuePtr queue) {
    // Held weakly, so the delegate's owner must keep it alive.
    delegate_ = std::move(delegate);
    queue_ = std::move(queue);
}

std::string AVUniformTypeForMIMEType(const std::string& mimeType) {
    // Parameters are cut off first: "Video/MP4; codecs=avc1" becomes "video/mp4" and yields
    // "public.mpeg-4". Without a semicolon, find returns npos and the whole string is kept.
    std::string type = mimeType.substr(0, mimeType.find(';'));
    type.erase(std::remove_if(type.begin(), type.end(), [](unsigned char c) { return std::isspace(c); }),
               type.end());
    std::transform(type.begin(), type.end(), type.begin(), [](unsigned char c) { return std::tolower(c); });
    static const std::pair<const char*, const char*> kTypes[] = {
        {"video/mp4", "public.mpeg-4"},         {"video/quicktime", "com.apple.quicktime-movie"},
        {"video/x-m4v", "com.apple.m4v-video"}, {"audio/mp4", "public.mpeg-4-audio"},
        {"audio/mpeg", "public.mp3"},           {"image/jpeg", "public.jpeg"},
        {"image/png", "public.png"},
    };
    for (const auto& [mime, uniform] : kTypes)
        if (type == mime) return uniform;
    return "public.data";
}
