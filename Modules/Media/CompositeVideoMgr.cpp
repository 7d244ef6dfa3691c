/*
 * Copies a movie's first picture track and first sound track into a new composition, renders it
 * over an opaque black layer and exports it. Input that cannot be used is answered at once on the
 * calling thread, before the output file is touched; otherwise the block waits for the export's
 * completion handler. The session is kept in avAssetExportSession while it runs.
 */
#include "Media/CompositeVideoMgr.hpp"

#include <filesystem>

void CompositeVideoMgr::exportVideoWithAlphaVideoPath(const std::string& alphaVideoPath,
                                                      const CALayerPtr& /*superViewLayer*/,
                                                      const UIImageViewPtr& /*bgIV*/,
                                                      const std::string& outputPath,
                                                      BlockHandler blockHandler) {
    auto fail = [&] {
        if (blockHandler) blockHandler(false, "", 0.0f);
    };
    auto asset = AVURLAsset::URLAssetWithURL(alphaVideoPath);
    auto pictures = asset->tracksWithMediaType(AVMediaTypeVideo);
    auto sounds = asset->tracksWithMediaType(AVMediaTypeAudio);
    // A movie without a picture or without sound ends in failure.
    if (pictures.empty() || sounds.empty()) return fail();
    const auto& picture = pictures.front();
    const CMTime duration = picture->timeRange.duration;
    auto composition = AVMutableComposition::composition();
    auto v = composition->addMutableTrackWithMediaType(AVMediaTypeVideo);
    auto a = composition->addMutableTrackWithMediaType(AVMediaTypeAudio);
    v->insertTimeRange({kCMTimeZero, duration}, picture, kCMTimeZero);
    // The picture's length rules: with 10 s of picture, 12 s of sound is cut to 10 s, and 8 s of
    // sound leaves the last 2 s silent.
    a->insertTimeRange({kCMTimeZero, CMTimeMinimum(duration, sounds.front()->timeRange.duration)},
                       sounds.front(), kCMTimeZero);

    auto instruction = std::make_shared<AVMutableVideoCompositionInstruction>();
    instruction->timeRange = {kCMTimeZero, duration};
    auto layer = AVMutableVideoCompositionLayerInstruction::videoCompositionLayerInstructionWithAssetTrack(v);
    // Opacity drops to zero only at the end time, so the picture shows until then.
    layer->setOpacity(0.0f, duration);
    instruction->layerInstructions.push_back(layer);

    const CGSize size = picture->naturalSize;
    if (size.width <= 0 || size.height <= 0) {
        if (blockHandler) blockHandler(false, "", 0.0f);
        return;
    }
    auto video = AVMutableVideoCompositionMake();
    video->renderSize = size;
    // A missing rate counts as 30 frames per second and a missing time scale as 600; one frame
    // then lasts 1/30 s, or 20/600.
    const double rate = picture->nominalFrameRate > 0 ? picture->nominalFrameRate : 30;
    video->frameDuration =
        CMTimeMakeWithSeconds(1.0 / rate, picture->naturalTimeScale > 0 ? picture->naturalTimeScale : 600);
    video->instructions = {instruction};
    auto black = std::make_shared<AVCompositionLayer>();
    black->frame = {{0, 0}, size};
    black->backgroundColor[3] = 1.0f;  // opaque black
    auto videoLayer = std::make_shared<AVCompositionLayer>();
    videoLayer->frame = {{0, 0}, size};
    // The movie's frames are drawn into videoLayer; as a sublayer of black it lets the background
    // show wherever the picture is transparent.
    black->sublayers.push_back(videoLayer);
    video->animationTool =
        AVVideoCompositionCoreAnimationTool::videoCompositionCoreAnimationToolWithPostProcessingAsVideoLayers(
            {videoLayer}, black);
    // Validation answers every question with "go on"; its outcome is not used.
    video->isValidForAsset(composition, {kCMTimeZero, duration}, this);

    std::error_code ec;
    // The exporter does not overwrite, so an older file has to go first; the error code keeps a
    // failed removal from throwing.
    std::filesystem::remove(outputPath, ec);
    avAssetExportSession =
        AVAssetExportSession::exportSessionWithAsset(composition, AVAssetExportPreset1280x720);
    auto session = avAssetExportSession;
    session->videoComposition = video;
    session->outputURL = outputPath;
    const auto types = session->supportedFileTypes();
    session->outputFileType = std::find(types.begin(), types.end(), AVFileTypeQuickTimeMovie) != types.end()
                                  ? AVFileTypeQuickTimeMovie
                                  : AVFileTypeMPEG4;
    // For 25 s of movie this gives 25 / 10 * 3145728 = 7864320 bytes.
    session->fileLengthLimit = fileLengthLimitForDuration(CMTimeGetSeconds(duration));
    // A strong capture would make the session hold itself through its own handler. A session that
    // is gone by then counts as failed.
    std::weak_ptr<AVAssetExportSession> weak = session;
    session->exportAsynchronouslyWithCompletionHandler([weak, outputPath, blockHandler] {
        auto s = weak.lock();
        const bool completed = s && s->status() == AVAssetExportSessionStatus::Completed;
        if (blockHandler) blockHandler(completed, outputPath, completed ? 1.0f : -1.0f);
    });
}
