/*
 * Encodes composed frames into a silent movie and then exports it, joined with another file's
 * sound, as the finished movie. A maker from initWithSettings gets its frameTime next, because
 * createMovieInitProperty derives the media timescale from it and each frame's time is a multiple
 * of it. Frames are then appended one by one, and the run ends with either
 * createMovieFinishWithAudioPath or cancel. The silent movie at fileURL is only an intermediate,
 * which must last until the export has read it.
 */
#include "Media/QorvAlphaImgMakeVideo.hpp"

#include <chrono>
#include <thread>

#include "AVFoundation/AVAssetExportSession.hpp"
#include "AVFoundation/AVAssetReader.hpp"
#include "AVFoundation/AVComposition.hpp"
#include "Foundation/DispatchQueue.hpp"
#include "Foundation/NSFileManager.hpp"
#include "Foundation/SystemLog.hpp"

AVOutputSettings QorvAlphaImgMakeVideo::videoSettingsWithCodec(const std::string& codec, long width,
                                                               long height) {
    (void)codec;
    return AVOutputSettings::videoH264(static_cast<int>(width), static_cast<int>(height));
}

QorvAlphaImgMakeVideoPtr QorvAlphaImgMakeVideo::initWithSettings(const AVOutputSettings& settings,
                                                                 const std::string& exportVideoPath,
                                                                 const std::string& silentMoviePath) {
    auto maker = std::make_shared<QorvAlphaImgMakeVideo>();
    maker->outPath = exportVideoPath;
    maker->videoSettings = settings;
    maker->fileURL = silentMoviePath;
    SystemLog::write("log-movieSavePath:" + maker->fileURL);
    auto& files = NSFileManager::defaultManager();
    NSError error;
    // The writer expects a free path, so a leftover movie goes first; a failed removal is logged
    // and the setup still goes on.
    if (files.fileExistsAtPath(maker->fileURL) && !files.removeItemAtPath(maker->fileURL, &error))
        SystemLog::write("Error: " + error.localizedDescription);
    maker->assetWriter = AVAssetWriter::assetWriterWithURL(maker->fileURL, AVFileTypeMPEG4, &error);
    if (!maker->assetWriter) {
        SystemLog::write("Error: " + error.localizedDescription);
        // Returned with assetWriter and writerInput still null; the later steps test for these and
        // report failure instead of using them.
        return maker;
    }
    maker->writerInput = AVAssetWriterInput::assetWriterInputWithMediaType(AVMediaTypeVideo, settings);
    maker->writerInput->expectsMediaDataInRealTime = true;
    if (maker->assetWriter->canAddInput(maker->writerInput)) maker->assetWriter->addInput(maker->writerInput);
    maker->bufferAdapter =
        AVAssetWriterInputPixelBufferAdaptor::assetWriterInputPixelBufferAdaptorWithAssetWriterInput(
            maker->writerInput, kCVPixelFormatType_32BGRA);
    return maker;
}

bool QorvAlphaImgMakeVideo::createMovieInitProperty() {
    if (!assetWriter || !writerInput) return false;
    // Times fall exactly on the media timescale when the frame duration allows it.
    if (CMTIME_IS_NUMERIC(frameTime) && frameTime.timescale > 0) {
        // A frame lasts 600 × value ÷ timescale ticks at 600. For 1/30 s that is 20, so 600 is
        // exact; for 1001/30000 s it is 20.02, so the movie takes 30000 as its timescale and a
        // frame lasts 1001 ticks.
        const bool exactAt600 = (600 * frameTime.value) % frameTime.timescale == 0;
        writerInput->mediaTimeScale = exactAt600 ? 600 : frameTime.timescale;
    }
    if (!assetWriter->startWriting()) {
        if (auto e = assetWriter->error()) SystemLog::write("Error: " + e->localizedDescription);
        return false;
    }
    assetWriter->startSessionAtSourceTime(kCMTimeZero);
    return true;
}

// Waiting comes after the append, so the input is ready again on return and the next call can
// append at once. This holds the caller back to the encoder's pace.
bool QorvAlphaImgMakeVideo::useSamplBufferCreateMovieAppenPixelBufferWithCVPixelBufferRef(
    const CVPixelBufferRef& pixelBuffer, long imgIndex) {
    if (!assetWriter || !writerInput) return false;
    auto writing = [&] { return assetWriter->status() == AVAssetWriterStatus::Writing; };
    if (pixelBuffer && writerInput->isReadyForMoreMediaData()) {
        // Frame i at exactly i × the frame duration.
        const CMTime time =
            imgIndex == 0 ? kCMTimeZero : CMTimeMake(frameTime.value * imgIndex, frameTime.timescale);
        if (!CMTIME_IS_NUMERIC(time)) {
            SystemLog::write("log-MakeVideo-无效时间");
        } else {
            bufferAdapter->appendPixelBuffer(pixelBuffer, time);
            framesAppended_ = std::max(framesAppended_, imgIndex + 1);
        }
    }
    // The writer's input frees a place once it has taken a frame; a writer that failed never will.
    while (!writerInput->isReadyForMoreMediaData()) {
        if (!writing()) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    // Asked again here because the writer may have failed while its input still counted as ready.
    return writing();
}

// Also works on a maker whose writer was never made. outPath is only reported back, not touched.
void QorvAlphaImgMakeVideo::cancel(Completion completion) {
    if (assetWriter) assetWriter->cancelWriting();
    NSFileManager::defaultManager().removeItemAtPath(fileURL);
    finishOnMain(completion, outPath, false);
}

void QorvAlphaImgMakeVideo::createMovieFinishWithAudioPath(const std::string& audioPath,
                                                           Completion completion) {
    // Kept in a member because the outcome comes only after two asynchronous steps, finishing the
    // silent movie and exporting it.
    makeCompletionBlock = std::move(completion);
    if (!assetWriter || !writerInput) return finishOnMain(makeCompletionBlock, outPath, false);
    writerInput->markAsFinished();
    // The handlers share ownership, so the caller may drop its maker at once; shared_from_this
    // needs a maker that a shared_ptr already owns.
    auto self = shared_from_this();
    assetWriter->finishWritingWithCompletionHandler([self, audioPath] {
        if (self->assetWriter->status() != AVAssetWriterStatus::Completed) {
            if (auto e = self->assetWriter->error()) SystemLog::write("Error: " + e->localizedDescription);
            NSFileManager::defaultManager().removeItemAtPath(self->fileURL);
            return finishOnMain(self->makeCompletionBlock, self->outPath, false);
        }
        theVideoWithMixMusic(audioPath, self->fileURL, self->outPath,
                             [self](const std::string& url, bool success) {
                                 NSFileManager::defaultManager().removeItemAtPath(self->fileURL);
                                 if (self->makeCompletionBlock) self->makeCompletionBlock(url, success);
                                 // Cleared so that whatever the completion captured is freed and
                                 // no cycle through the maker remains.
                                 self->makeCompletionBlock = nullptr;
                             });
    });
}

void QorvAlphaImgMakeVideo::theVideoWithMixMusic(const std::string& audioPath, const std::string& videoPath,
                                                 const std::string& savePath, Completion completion) {
    auto& files = NSFileManager::defaultManager();
    if (files.fileExistsAtPath(savePath)) files.removeItemAtPath(savePath);
    auto videoAsset = AVURLAsset::URLAssetWithURL(videoPath);
    auto audioAsset = AVURLAsset::URLAssetWithURL(audioPath);
    auto videoTracks = videoAsset->tracksWithMediaType(AVMediaTypeVideo);
    if (videoTracks.empty()) return finishOnMain(completion, savePath, false);
    const auto& videoTrack = videoTracks.front();

    auto composition = AVMutableComposition::composition();
    const CMTime duration = videoTrack->timeRange.duration;
    auto video = composition->addMutableTrackWithMediaType(AVMediaTypeVideo);
    video->insertTimeRange(CMTimeRangeMake(kCMTimeZero, duration), videoTrack, kCMTimeZero);
    video->preferredTransform = videoTrack->preferredTransform;
    auto audioTracks = audioAsset->tracksWithMediaType(AVMediaTypeAudio);
    // A missing sound track is no failure; the composition then holds the picture alone.
    if (!audioTracks.empty()) {
        const auto& sound = audioTracks.front();
        // For a 10 s picture, sound ending at 12 s is cut to 10 s, while sound ending at 8 s stays
        // 8 s and the rest is silent.
        const CMTime soundLength = CMTimeMinimum(duration, CMTimeRangeGetEnd(sound->timeRange));
        auto audio = composition->addMutableTrackWithMediaType(AVMediaTypeAudio);
        audio->insertTimeRange(CMTimeRangeMake(kCMTimeZero, soundLength), sound, kCMTimeZero);
    }
    auto session = AVAssetExportSession::exportSessionWithAsset(composition, AVAssetExportPreset960x540);
    if (!session) return finishOnMain(completion, savePath, false);
    session->outputURL = savePath;
    session->outputFileType = AVFileTypeMPEG4;
    // A strong pointer in the session's own handler would form a cycle and keep the session from
    // being freed.
    std::weak_ptr<AVAssetExportSession> weak = session;
    // The session keeps itself alive until its handler has run.
    session->exportAsynchronouslyWithCompletionHandler([weak, composition, completion, savePath] {
        auto s = weak.lock();
        const bool ok = s && s->status() == AVAssetExportSessionStatus::Completed;
        if (s && !ok && s->error()) SystemLog::write("Error: " + s->error()->localizedDescription);
        finishOnMain(completion, savePath, ok);
    });
}

// The completion and path are copied into the block because it runs later, when the caller's own
// may be gone; the completion never runs inside the call that reports it.
void QorvAlphaImgMakeVideo::finishOnMain(const Completion& completion, const std::string& path,
                                         bool success) {
    if (!completion) return;
    DispatchQueue::main()->async([completion, path, success] { completion(path, success); });
}
