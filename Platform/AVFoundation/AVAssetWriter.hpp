#pragma once
// Writing QuickTime and MPEG-4 movies (and M4A audio): H.264 through libx264, AAC, compressed samples
// passed through, movie-level QuickTime metadata and timed-metadata tracks. Each encoding input
// converts and encodes on a thread of its own behind a short queue; the file is written under a
// temporary name and renamed into place when writing completes, so a failed write leaves nothing.
// Video is encoded without frame reordering: each sample keeps the time and duration it was appended
// with, and the track lasts until the last frame's end. The last frame's duration is decided when
// writing finishes: the session end, when one was given by then (whether before or after the input was
// marked finished), else its own duration, else the interval before it.

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "AVFoundation/AVAssetReader.hpp"
#include "AVFoundation/AVMediaFormat.hpp"
#include "AVFoundation/AVMetadataItem.hpp"
#include "AVFoundation/CMSampleBuffer.hpp"
#include "Foundation/CGGeometry.hpp"
#include "Foundation/DispatchQueue.hpp"

class AVAssetWriter;
class AVAssetWriterInput;
using AVAssetWriterPtr = std::shared_ptr<AVAssetWriter>;
using AVAssetWriterInputPtr = std::shared_ptr<AVAssetWriterInput>;

class AVAssetWriterInput : public std::enable_shared_from_this<AVAssetWriterInput> {
public:
    // settings: H.264 for video, AAC for audio; none: samples are written as they come, and
    // sourceFormatHint (the source track's format description) declares them; metadata inputs take a
    // boxed-metadata format description as hint and no settings.
    static AVAssetWriterInputPtr assetWriterInputWithMediaType(
        const std::string& mediaType, std::optional<AVOutputSettings> outputSettings,
        CMFormatDescriptionRef sourceFormatHint = nullptr);
    ~AVAssetWriterInput();

    const std::string& mediaType() const { return mediaType_; }
    const std::optional<AVOutputSettings>& outputSettings() const { return settings_; }
    const CMFormatDescriptionRef& sourceFormatHint() const { return hint_; }
    // Written as the track's matrix (the display matrix).
    CGAffineTransform transform = CGAffineTransformIdentity;
    // Accepted for the platform's interface; inputs never drop data.
    bool expectsMediaDataInRealTime = false;
    // The timescale of the track's media (encoded video uses 600 when unset).
    CMTimeScale mediaTimeScale = 0;

    // True while the input can take another sample without waiting.
    bool isReadyForMoreMediaData() const;
    // Calls block on queue, again and again, until the input is marked finished (or writing ends):
    // each time the input is ready after the previous call returned.
    void requestMediaDataWhenReadyOnQueue(const DispatchQueuePtr& queue, std::function<void()> block);
    // Waits while the input is full; false when the writer is not writing or the sample does not fit
    // the input (e.g. audio into a video input).
    bool appendSampleBuffer(const CMSampleBufferRef& sample);
    void markAsFinished();
    // Not of the platform, for tests: blocks until the encoding thread has encoded every sample
    // appended so far and has nothing left to do before the writer finishes (at once for an input
    // that does not encode).
    void waitUntilEncoderIdle();

    struct Impl;
    Impl& impl() { return *impl_; }
    AVAssetWriterInput(std::string mediaType, std::optional<AVOutputSettings> settings,
                       CMFormatDescriptionRef hint);

private:
    friend class AVAssetWriter;
    friend class AVAssetWriterInputPixelBufferAdaptor;
    friend class AVAssetWriterInputMetadataAdaptor;
    std::string mediaType_;
    std::optional<AVOutputSettings> settings_;
    CMFormatDescriptionRef hint_;
    std::unique_ptr<Impl> impl_;
};

// Appends pixel buffers to a video input at given times.
class AVAssetWriterInputPixelBufferAdaptor {
public:
    static std::shared_ptr<AVAssetWriterInputPixelBufferAdaptor>
    assetWriterInputPixelBufferAdaptorWithAssetWriterInput(
        const AVAssetWriterInputPtr& input, OSType sourcePixelFormatType = kCVPixelFormatType_32BGRA);
    const AVAssetWriterInputPtr& assetWriterInput() const { return input_; }
    OSType sourcePixelFormatType() const { return format_; }
    bool appendPixelBuffer(const CVPixelBufferRef& pixelBuffer, CMTime presentationTime);

    AVAssetWriterInputPixelBufferAdaptor(AVAssetWriterInputPtr input, OSType format)
        : input_(std::move(input)), format_(format) {}

private:
    AVAssetWriterInputPtr input_;
    OSType format_;
};

// Appends timed metadata groups to a timed-metadata input (QuickTime movies only).
class AVAssetWriterInputMetadataAdaptor {
public:
    static std::shared_ptr<AVAssetWriterInputMetadataAdaptor>
    assetWriterInputMetadataAdaptorWithAssetWriterInput(const AVAssetWriterInputPtr& input);
    const AVAssetWriterInputPtr& assetWriterInput() const { return input_; }
    // False when an item's identifier is not in the input's format description or its value does not
    // fit the data type.
    bool appendTimedMetadataGroup(const AVTimedMetadataGroup& group);

    explicit AVAssetWriterInputMetadataAdaptor(AVAssetWriterInputPtr input) : input_(std::move(input)) {}

private:
    AVAssetWriterInputPtr input_;
};

enum class AVAssetWriterStatus { Unknown, Writing, Completed, Failed, Cancelled };

class AVAssetWriter : public std::enable_shared_from_this<AVAssetWriter> {
public:
    // nullptr (with error) for an unknown file type or an empty path. The file is not created yet.
    static AVAssetWriterPtr assetWriterWithURL(const std::string& path, const AVFileType& fileType,
                                               NSError* error = nullptr);
    ~AVAssetWriter();

    const std::string& outputURL() const { return path_; }
    const AVFileType& outputFileType() const { return fileType_; }
    // Movie-level metadata, written as QuickTime 'mdta' items in moov/meta (QuickTime files only).
    std::vector<AVMetadataItem> metadata;
    // Puts the movie header before the media data.
    bool shouldOptimizeForNetworkUse = false;
    // Stops taking samples once the file would pass this many bytes (0: no limit); writing still
    // completes with what was taken.
    long long fileLengthLimit = 0;

    bool canAddInput(const AVAssetWriterInputPtr& input) const;
    void addInput(const AVAssetWriterInputPtr& input);
    const std::vector<AVAssetWriterInputPtr>& inputs() const { return inputs_; }

    bool startWriting();
    void startSessionAtSourceTime(CMTime startTime);
    void endSessionAtSourceTime(CMTime endTime);
    // Marks every input finished, waits for their encoders to drain, completes the file, then calls
    // handler on a background queue.
    void finishWritingWithCompletionHandler(std::function<void()> handler);
    // The same, blocking the caller; true when the file was completed.
    bool finishWriting();
    void cancelWriting();

    AVAssetWriterStatus status() const;
    std::optional<NSError> error() const;
    // Bytes written to the file so far.
    long long bytesWritten() const;
    // True once the file length limit was reached.
    bool reachedFileLengthLimit() const;

    struct Impl;
    Impl& impl() { return *impl_; }
    AVAssetWriter(std::string path, AVFileType fileType);

private:
    friend class AVAssetWriterInput;
    std::string path_;
    AVFileType fileType_;
    std::vector<AVAssetWriterInputPtr> inputs_;
    std::unique_ptr<Impl> impl_;
};
