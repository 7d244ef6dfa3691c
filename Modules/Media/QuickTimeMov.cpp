#include "Media/QuickTimeMov.hpp"

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <mutex>

#include "AVFoundation/AVAsset.hpp"
#include "AVFoundation/AVAssetImageGenerator.hpp"
#include "AVFoundation/AVAssetReader.hpp"
#include "AVFoundation/AVAssetWriter.hpp"
#include "Foundation/DispatchQueue.hpp"
#include "Foundation/RunLoop.hpp"

namespace {

const char* const kContentIdentifierKey = "com.apple.quicktime.content.identifier";
const char* const kStillImageTimeKey = "com.apple.quicktime.still-image-time";

void removeFile(const std::string& path) {
    std::error_code ec;
    std::filesystem::remove(path, ec);
}

// One attempt's shared state: the passes signal the waiting thread when writing has ended.
struct Attempt {
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;

    void finish() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            done = true;
        }
        ended.notify_all();
        // Wake the main run loop if the caller waits there.
        RunLoop::main().post([] {});
    }
    bool isDone() {
        std::lock_guard<std::mutex> lock(mutex);
        return done;
    }
};

}  // namespace

// The cover frame among the samples of the video pass: the last one starting at or before the time,
// else the first one. Only the video pass touches it until the write has ended.
struct QuickTimeMov::CoverCapture {
    CMTime time;
    AVAssetImageGeneratorPtr converter;
    std::function<void(CGImageRef)> ready;
    CVPixelBufferRef candidate;
    CGImageRef image;
    bool done = false;

    void consider(const CMSampleBufferRef& sample) {
        if (done || !sample->imageBuffer) return;
        if (candidate && CMTimeCompare(sample->presentationTimeStamp, time) > 0) return finish();
        candidate = sample->imageBuffer;
        if (CMTimeCompare(sample->presentationTimeStamp, time) > 0) finish();
    }
    void finish() {
        if (done) return;
        done = true;
        if (candidate) image = converter->imageFromPixelBuffer(candidate);
        candidate = nullptr;
        if (image && ready) ready(image);
    }
};

CGImageRef QuickTimeMov::coverImage() const {
    return cover_ ? cover_->image : nullptr;
}

QuickTimeMov::QuickTimeMov(std::string path)
    : path(std::move(path)), dummyTimeRange{CMTimeMake(0, 1000), CMTimeMake(200, 3000)} {}

AVURLAssetPtr QuickTimeMov::asset() {
    if (!assetTried_) {
        assetTried_ = true;
        auto a = AVURLAsset::URLAssetWithURL(path);
        if (a->isReadable()) asset_ = a;
    }
    return asset_;
}

AVMetadataItem QuickTimeMov::metadataFor(const std::string& assetIdentifier) {
    AVMetadataItem item;
    item.key = kContentIdentifierKey;
    item.keySpace = AVMetadataKeySpaceQuickTimeMetadata;
    item.dataType = kCMMetadataBaseDataType_UTF8;
    item.value = assetIdentifier;
    return item;
}

AVMetadataItem QuickTimeMov::metadataForStillImageTime() {
    AVMetadataItem item;
    item.key = kStillImageTimeKey;
    item.keySpace = AVMetadataKeySpaceQuickTimeMetadata;
    item.dataType = kCMMetadataBaseDataType_SInt8;
    item.value = 0LL;
    return item;
}

AVOutputSettings QuickTimeMov::videoSettings(CGSize size) {
    return AVOutputSettings::videoH264(static_cast<int>(size.width), static_cast<int>(size.height));
}

QuickTimeMovResult QuickTimeMov::quickTimeWrite(const std::string& destination,
                                                const std::string& assetIdentifier) {
    if (packageWrite(destination, assetIdentifier, true)) return QuickTimeMovResult::Written;
    removeFile(destination);
    if (packageWrite(destination, assetIdentifier, false))
        return QuickTimeMovResult::WrittenWithoutSecondTrack;
    removeFile(destination);
    return QuickTimeMovResult::Failed;
}

bool QuickTimeMov::packageWrite(const std::string& destination, const std::string& assetIdentifier,
                                bool isHasAudioTrack) {
    auto source = asset();
    if (!source) return false;
    auto videoTracks = source->tracksWithMediaType(AVMediaTypeVideo);
    if (videoTracks.empty()) return false;
    const auto videoTrack = videoTracks.front();
    if (videoTrack->naturalSize.width < 1 || videoTrack->naturalSize.height < 1) return false;

    auto videoReader = AVAssetReader::assetReaderWithAsset(source);
    if (!videoReader) return false;
    auto videoOutput = AVAssetReaderTrackOutput::assetReaderTrackOutputWithTrack(
        videoTrack, AVOutputSettings::pixelFormat(kCVPixelFormatType_32BGRA));
    videoReader->addOutput(videoOutput);

    auto writer = AVAssetWriter::assetWriterWithURL(destination, AVFileTypeQuickTimeMovie);
    if (!writer) return false;
    writer->metadata = {metadataFor(assetIdentifier)};

    AVOutputSettings settings = videoSettings(videoTrack->naturalSize);
    settings.expectedSourceFrameRate = videoTrack->nominalFrameRate;
    auto videoInput = AVAssetWriterInput::assetWriterInputWithMediaType(AVMediaTypeVideo, settings);
    videoInput->expectsMediaDataInRealTime = true;
    videoInput->transform = videoTrack->preferredTransform;
    if (!writer->canAddInput(videoInput)) return false;
    writer->addInput(videoInput);

    // The sound, copied sample by sample from a second opening of the file. A source of two tracks or
    // more is taken to carry sound; when none of its tracks is sound the attempt fails here, before
    // any work, and the fallback writes the movie without it. The fallback attempt writes no second
    // track at all: copying the picture again in the sound's place would give a movie with two video
    // tracks, one of them without the rotation, which a photo library cannot show as one picture.
    AVAssetWriterInputPtr secondInput;
    AVAssetReaderPtr secondReader;
    AVAssetReaderTrackOutputPtr secondOutput;
    if (isHasAudioTrack) {
        auto secondAsset = AVURLAsset::URLAssetWithURL(path);
        if (secondAsset->tracks().size() >= 2) {
            auto audioTracks = secondAsset->tracksWithMediaType(AVMediaTypeAudio);
            if (audioTracks.empty()) return false;
            const auto& audioTrack = audioTracks.front();
            secondInput = AVAssetWriterInput::assetWriterInputWithMediaType(
                AVMediaTypeAudio, std::nullopt,
                audioTrack->formatDescriptions.empty() ? nullptr : audioTrack->formatDescriptions.front());
            secondInput->expectsMediaDataInRealTime = false;
            if (writer->canAddInput(secondInput))
                writer->addInput(secondInput);
            else
                secondInput = nullptr;
            secondReader = AVAssetReader::assetReaderWithAsset(secondAsset);
            secondOutput =
                AVAssetReaderTrackOutput::assetReaderTrackOutputWithTrack(audioTrack, std::nullopt);
            if (secondReader && secondReader->canAddOutput(secondOutput))
                secondReader->addOutput(secondOutput);
            else
                secondReader = nullptr;
        }
    }

    auto metadataInput = AVAssetWriterInput::assetWriterInputWithMediaType(
        AVMediaTypeMetadata, std::nullopt,
        CMFormatDescription::createBoxedMetadata(
            {{AVMetadataIdentifierForKey(kStillImageTimeKey, AVMetadataKeySpaceQuickTimeMetadata),
              kCMMetadataBaseDataType_SInt8}}));
    if (!writer->canAddInput(metadataInput)) return false;
    writer->addInput(metadataInput);
    auto metadataAdaptor =
        AVAssetWriterInputMetadataAdaptor::assetWriterInputMetadataAdaptorWithAssetWriterInput(metadataInput);

    if (!writer->startWriting()) return false;
    if (!videoReader->startReading()) {
        writer->cancelWriting();
        return false;
    }
    writer->startSessionAtSourceTime(kCMTimeZero);
    if (!metadataAdaptor->appendTimedMetadataGroup({{metadataForStillImageTime()}, dummyTimeRange})) {
        videoReader->cancelReading();
        writer->cancelWriting();
        return false;
    }
    metadataInput->markAsFinished();

    // The cover comes from the first attempt that decodes it; a second attempt decodes the same frames.
    if (coverTime && !(cover_ && cover_->image)) {
        cover_ = std::make_shared<CoverCapture>();
        cover_->time = *coverTime;
        cover_->converter = AVAssetImageGenerator::assetImageGeneratorWithAsset(source);
        cover_->converter->appliesPreferredTrackTransform = true;
        cover_->ready = coverReady;
    }
    std::shared_ptr<CoverCapture> cover = coverTime && !cover_->done ? cover_ : nullptr;

    auto attempt = std::make_shared<Attempt>();
    auto finishWriter = [writer, attempt] {
        writer->finishWritingWithCompletionHandler([attempt] { attempt->finish(); });
    };

    // Second pass: the sound, after the picture.
    auto secondPass = [secondInput, secondReader, secondOutput, finishWriter, writer]() {
        while (secondInput->isReadyForMoreMediaData()) {
            CMSampleBufferRef sample = secondOutput->copyNextSampleBuffer();
            if (sample && secondReader->status() == AVAssetReaderStatus::Reading) {
                if (!secondInput->appendSampleBuffer(sample)) secondReader->cancelReading();
                continue;
            }
            secondInput->markAsFinished();
            // A sound track that could not be read to its end fails this attempt (the fallback then
            // writes the movie without it) rather than leaving it short.
            if (secondReader->status() != AVAssetReaderStatus::Completed) writer->cancelWriting();
            finishWriter();
            return;
        }
    };

    auto videoPass = [videoInput, videoReader, videoOutput, secondInput, secondReader, secondOutput,
                      secondPass, finishWriter, writer, cover]() {
        while (videoInput->isReadyForMoreMediaData()) {
            if (videoReader->status() == AVAssetReaderStatus::Reading) {
                CMSampleBufferRef sample = videoOutput->copyNextSampleBuffer();
                if (sample) {
                    if (cover) cover->consider(sample);
                    if (!videoInput->appendSampleBuffer(sample)) videoReader->cancelReading();
                    continue;
                }
            }
            if (videoReader->status() == AVAssetReaderStatus::Reading) continue;
            videoInput->markAsFinished();
            const bool completed = videoReader->status() == AVAssetReaderStatus::Completed;
            if (cover && completed) cover->finish();  // the time lies in the last frame
            if (!completed) {
                // The picture could not be read to its end: this attempt must not pass as a movie.
                writer->cancelWriting();
                finishWriter();
                return;
            }
            if (secondInput && secondReader && secondOutput && secondReader->startReading()) {
                secondInput->requestMediaDataWhenReadyOnQueue(DispatchQueue::serial("assetAudioWriterQueue"),
                                                              secondPass);
            } else {
                if (secondInput) secondInput->markAsFinished();
                finishWriter();
            }
            return;
        }
    };
    videoInput->requestMediaDataWhenReadyOnQueue(DispatchQueue::serial("assetVideoWriterQueue"), videoPass);

    // Wait for the end of writing. On the main thread the run loop keeps serving tasks and timers.
    auto writing = [&] { return !attempt->isDone() && writer->status() == AVAssetWriterStatus::Writing; };
    if (RunLoop::isMainThread()) {
        while (writing()) RunLoop::main().waitFor([&] { return !writing(); }, 0.5);
    } else {
        std::unique_lock<std::mutex> lock(attempt->mutex);
        while (!attempt->done && writer->status() == AVAssetWriterStatus::Writing)
            attempt->ended.wait_for(lock, std::chrono::milliseconds(50));
    }
    if (!attempt->isDone()) {
        // The writer failed without its passes finishing it: stop everything and wait for the end.
        videoReader->cancelReading();
        if (secondReader) secondReader->cancelReading();
        writer->cancelWriting();
        std::unique_lock<std::mutex> lock(attempt->mutex);
        attempt->ended.wait_for(lock, std::chrono::seconds(10), [&] { return attempt->done; });
    }
    return writer->status() == AVAssetWriterStatus::Completed && !writer->error();
}

std::vector<AVMetadataItem> QuickTimeMov::metadata() {
    auto a = asset();
    if (!a) return {};
    return a->metadata();
}

std::optional<std::string> QuickTimeMov::readAssetIdentifier() {
    for (const auto& item : metadata())
        if (item.key == kContentIdentifierKey && item.keySpace == AVMetadataKeySpaceQuickTimeMetadata)
            return item.stringValue();
    return std::nullopt;
}

std::optional<CMTime> QuickTimeMov::readStillImageTime() {
    auto a = asset();
    if (!a) return std::nullopt;
    for (const auto& item : a->timedMetadataItems())
        if (item.key == kStillImageTimeKey && item.keySpace == AVMetadataKeySpaceQuickTimeMetadata)
            return item.time;
    return std::nullopt;
}
