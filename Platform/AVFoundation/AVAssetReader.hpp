#pragma once
// Reading a file asset's tracks sample by sample: decoded frames (BGRA/ARGB pixel buffers), decoded
// audio (float PCM), or the compressed samples unchanged when an output has no settings. Decoding
// runs ahead on a thread of its own per output, a few frames at most, so memory stays bounded.

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "AVFoundation/AVAsset.hpp"
#include "AVFoundation/AVError.hpp"
#include "AVFoundation/CMSampleBuffer.hpp"
#include "Foundation/NSError.hpp"

class AVAssetReaderTrackOutput;
using AVAssetReaderTrackOutputPtr = std::shared_ptr<AVAssetReaderTrackOutput>;

class AVAssetReaderTrackOutput {
public:
    // settings: pixel format for video, linear PCM for audio (resampled/remixed when rate or
    // channels are given); none: compressed samples passed through.
    static AVAssetReaderTrackOutputPtr assetReaderTrackOutputWithTrack(
        const AVAssetTrackPtr& track, std::optional<AVOutputSettings> settings);
    ~AVAssetReaderTrackOutput();

    const AVAssetTrackPtr& track() const { return track_; }
    const std::optional<AVOutputSettings>& outputSettings() const { return settings_; }
    std::string mediaType() const { return track_ ? track_->mediaType : std::string{}; }
    // Kept for the platform's interface; samples are always owned by the caller.
    bool alwaysCopiesSampleData = true;

    // The next sample, or nullptr at the end, after an error or once the reader stopped reading
    // (the reader's status then tells which). Blocks while the decoder works ahead.
    CMSampleBufferRef copyNextSampleBuffer();

    struct Impl;
    AVAssetReaderTrackOutput(AVAssetTrackPtr track, std::optional<AVOutputSettings> settings);

private:
    friend class AVAssetReader;
    AVAssetTrackPtr track_;
    std::optional<AVOutputSettings> settings_;
    std::unique_ptr<Impl> impl_;
};

enum class AVAssetReaderStatus { Unknown, Reading, Completed, Failed, Cancelled };

class AVAssetReader;
using AVAssetReaderPtr = std::shared_ptr<AVAssetReader>;

class AVAssetReader : public std::enable_shared_from_this<AVAssetReader> {
public:
    // nullptr (with error) for an asset that cannot be read from a file.
    static AVAssetReaderPtr assetReaderWithAsset(const AVAssetPtr& asset, NSError* error = nullptr);
    ~AVAssetReader();

    const AVAssetPtr& asset() const { return asset_; }
    // Only the samples in this range are read (set before startReading); the whole asset by default.
    CMTimeRange timeRange;

    bool canAddOutput(const AVAssetReaderTrackOutputPtr& output) const;
    void addOutput(const AVAssetReaderTrackOutputPtr& output);
    const std::vector<AVAssetReaderTrackOutputPtr>& outputs() const { return outputs_; }

    bool startReading();
    void cancelReading();
    AVAssetReaderStatus status() const;
    std::optional<NSError> error() const;

    explicit AVAssetReader(AVAssetPtr asset);

private:
    friend class AVAssetReaderTrackOutput;
    void outputEnded(bool failed, const NSError* error);

    AVAssetPtr asset_;
    std::vector<AVAssetReaderTrackOutputPtr> outputs_;
    mutable std::mutex mutex_;
    AVAssetReaderStatus status_ = AVAssetReaderStatus::Unknown;
    std::optional<NSError> error_;
    std::size_t endedOutputs_ = 0;
};
