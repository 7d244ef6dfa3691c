/*
 * Exports a video whose picture is shown in three bands stacked from top to bottom. The source's
 * tracks are copied into a composition, a video composition sets the render size and frame rate,
 * and an animation tool places the rendered frames in three layers under one parent layer. The
 * load methods build those layers themselves, while avPlayerLayerMethodByUrl takes them from the
 * caller. These paths end in exportComposition, which hands the block the output URL on success;
 * an empty string means failure. Blocks run on whatever thread the result arises on, with no
 * switch to the main queue.
 */
#include "Media/VideoMergeVideo.hpp"

#include "AVFoundation/AVPlayerLayer.hpp"

#include <cmath>
#include <filesystem>

#include "AVFoundation/AVComposition.hpp"
#include "Foundation/DispatchQueue.hpp"

namespace {

void removeFile(const std::string& path) {
    std::error_code ec;
    std::filesystem::remove(path, ec);
}

// Prefers MP4 and falls back to QuickTime. The choice depends on what the session supports, not on
// the extension of the output URL, so the session has to exist first.
AVFileType outputTypeFor(const AVAssetExportSessionPtr& session) {
    const auto types = session->supportedFileTypes();
    return std::find(types.begin(), types.end(), AVFileTypeMPEG4) != types.end() ? AVFileTypeMPEG4
                                                                                 : AVFileTypeQuickTimeMovie;
}

// Falls back to 30 frames per second and a time scale of 600 when the track reports none, which
// gives 20/600 s per frame and keeps the division away from zero.
CMTime frameDurationOf(const AVAssetTrack& track) {
    const double rate = track.nominalFrameRate > 0 ? track.nominalFrameRate : 30;
    const CMTimeScale scale = track.naturalTimeScale > 0 ? track.naturalTimeScale : 600;
    return CMTimeMakeWithSeconds(1.0 / rate, scale);
}

void exportComposition(const AVMutableCompositionPtr& composition, const AVMutableVideoCompositionPtr& video,
                       const std::string& preset, const std::string& outputUrl,
                       VideoMergeVideo::BlockHandler block) {
    // Clears the destination so that a file found there after a completed export comes from this
    // run. The removal needs a file path, while the session and the block get the URL unchanged.
    removeFile(AVFilePathFromURL(outputUrl));
    auto session = AVAssetExportSession::exportSessionWithAsset(composition, preset);
    if (!session) {
        if (block) block("");
        return;
    }
    session->videoComposition = video;
    session->outputURL = outputUrl;
    session->outputFileType = outputTypeFor(session);
    session->shouldOptimizeForNetworkUse = false;
    std::weak_ptr<AVAssetExportSession> weak = session;
    session->exportAsynchronouslyWithCompletionHandler([weak, outputUrl, block] {
        auto s = weak.lock();
        const bool completed = s && s->status() == AVAssetExportSessionStatus::Completed;
        // The block gets the URL back only for a completed export; a failed or cancelled one, or a
        // session that is already gone, gives the empty string.
        if (block) block(completed ? outputUrl : std::string());
    });
}

}  // namespace

// Rotating about the origin can move the picture to negative coordinates, so the box's origin is
// subtracted after the transform. A 1920x1080 track with a quarter turn may land at x = -1080;
// shifting it by 1080 gives an upright 1080x1920 picture at (0, 0). R is the height of the whole
// output: three full pictures for landscape (1920x1080 gives 3240), and the picture's own height
// for portrait or square (1080x1920 gives 1920).
VideoMergeVideo::Geometry VideoMergeVideo::geometryForTrack(const AVAssetTrack& track) {
    Geometry g;
    const CGRect box = CGRectApplyAffineTransform({{0, 0}, track.naturalSize}, track.preferredTransform);
    g.upright = CGAffineTransformConcat(track.preferredTransform,
                                        CGAffineTransformMakeTranslation(-box.origin.x, -box.origin.y));
    g.W = std::round(box.size.width);
    g.H = std::round(box.size.height);
    g.R = g.W > g.H ? 3 * g.H : g.H;
    return g;
}

void VideoMergeVideo::loadVideoUseMethodTwoByUrlWithVideoAsset(const std::string& url,
                                                               const AVAssetPtr& videoAsset,
                                                               const std::string& outputUrl,
                                                               BlockHandler blockHandler) {
    // A non-empty url wins over videoAsset, which is used only when url is empty. A null source
    // ends in the same failure as one without a video track.
    AVAssetPtr source = url.empty() ? videoAsset : AVAssetPtr(AVURLAsset::URLAssetWithURL(url));
    auto videos = source ? source->tracksWithMediaType(AVMediaTypeVideo) : std::vector<AVAssetTrackPtr>{};
    if (videos.empty()) {
        if (blockHandler) blockHandler("");
        return;
    }
    const auto& track = videos.front();
    const CMTime duration = source->duration();
    auto composition = AVMutableComposition::composition();
    std::vector<AVMutableCompositionTrackPtr> stack;
    // The three tracks hold the same picture over the same time and lie exactly on top of each
    // other. The bands come from the layers further down, not from these tracks.
    for (int i = 0; i < 3; ++i) {
        auto t = composition->addMutableTrackWithMediaType(AVMediaTypeVideo);
        t->insertTimeRange({kCMTimeZero, duration}, track, kCMTimeZero);
        stack.push_back(t);
    }
    auto audio = composition->addMutableTrackWithMediaType(AVMediaTypeAudio);
    auto audios = source->tracksWithMediaType(AVMediaTypeAudio);
    if (!audios.empty()) {
        // Puts the length on a 1/30 s grid, so 10.01 s becomes 300/30 = 10 s, then limits it to
        // the end of the audio track so that the range never asks for sound past it.
        CMTime length = CMTimeMakeWithSeconds(CMTimeGetSeconds(duration), 30);
        length = CMTimeMinimum(length, CMTimeRangeGetEnd(audios.front()->timeRange));
        audio->insertTimeRange({kCMTimeZero, length}, audios.front(), kCMTimeZero);
    }

    // The picture is turned upright before it is stacked; a source stored upright keeps the plain
    // rules (scale (1, 3) for landscape, its own transform otherwise).
    const Geometry g = geometryForTrack(*track);
    // A track without a usable size would give an empty render area and empty bands, so it is
    // reported as a failure before any export starts.
    if (g.W <= 0 || g.R <= 0) {
        if (blockHandler) blockHandler("");
        return;
    }
    // Landscape is stretched to three times its height to fill the render area, and each band then
    // squeezes the full frame back to a third. For 1920x1080 the frame becomes 1920x3240 and each
    // band shows it at 1920x1080, in its right proportions. The stretch and the band height must
    // therefore change together.
    const CGAffineTransform layerTransform =
        g.W > g.H ? CGAffineTransformConcat(g.upright, CGAffineTransformMakeScale(1, 3)) : g.upright;
    auto instruction = std::make_shared<AVMutableVideoCompositionInstruction>();
    instruction->timeRange = {kCMTimeZero, duration};
    for (const auto& t : stack) {
        auto layer =
            AVMutableVideoCompositionLayerInstruction::videoCompositionLayerInstructionWithAssetTrack(t);
        layer->setTransform(layerTransform, kCMTimeZero);
        // The opacity drops at the end of the instruction's range, so the picture stays visible
        // for the whole movie.
        layer->setOpacity(0.0f, duration);
        instruction->layerInstructions.push_back(layer);
    }

    auto video = AVMutableVideoCompositionMake();
    video->renderSize = {g.W, g.R};
    video->frameDuration = frameDurationOf(*track);
    video->instructions = {instruction};
    auto parent = std::make_shared<AVCompositionLayer>();
    parent->frame = {{0, 0}, {g.W, g.R}};
    std::vector<AVCompositionLayerPtr> layers;
    for (int i = 0; i < 3; ++i) {
        auto l = std::make_shared<AVCompositionLayer>();
        // Bands are R / 3 high: 1080 each for a 1920x1080 source, 640 each for a 1080x1920 one.
        // They show the same frame, so their vertical order makes no difference.
        l->frame = {{0, i * g.R / 3}, {g.W, g.R / 3}};
        // Portrait and square frames are not stretched beforehand, so each band fills its width
        // and cuts off the overflow. For 1080x1920 a band shows a 1080x640 strip of the frame;
        // without the mask the strips would run into each other.
        if (g.W <= g.H) {
            l->aspectFill = true;
            l->masksToBounds = true;
        }
        parent->sublayers.push_back(l);
        layers.push_back(l);
    }
    // The tool puts each rendered frame into the three layers and then renders the parent as the
    // output frame, which is why the parent's frame equals the render size.
    video->animationTool =
        AVVideoCompositionCoreAnimationTool::videoCompositionCoreAnimationToolWithPostProcessingAsVideoLayers(
            layers, parent);
    exportComposition(composition, video, AVAssetExportPresetHighestQuality, outputUrl,
                      std::move(blockHandler));
}

// Passes no asset, so an empty url ends in the no-video failure.
void VideoMergeVideo::loadVideoUseMethodTwoByUrlAndOutputUrl(const std::string& url,
                                                             const std::string& outputUrl,
                                                             BlockHandler blockHandler) {
    loadVideoUseMethodTwoByUrlWithVideoAsset(url, nullptr, outputUrl, std::move(blockHandler));
}

// Unlike the method above, this one copies no sound, uses a fixed rate of 30 frames per second and
// exports at medium quality.
void VideoMergeVideo::loadVideoByUrl(const std::string& url, const std::string& outputUrl,
                                     BlockHandler blockHandler) {
    auto composition = AVMutableComposition::composition();
    std::vector<AVMutableCompositionTrackPtr> stack;
    AVAssetTrackPtr first;
    for (int i = 0; i < 3; ++i) {
        auto source = AVURLAsset::URLAssetWithURL(url);
        auto videos = source->tracksWithMediaType(AVMediaTypeVideo);
        if (videos.empty()) {
            if (blockHandler) blockHandler("");
            return;
        }
        if (!first) first = videos.front();
        auto t = composition->addMutableTrackWithMediaType(AVMediaTypeVideo);
        t->insertTimeRange({kCMTimeZero, CMTimeMakeWithSeconds(CMTimeGetSeconds(source->duration()), 30)},
                           videos.front(), kCMTimeZero);
        stack.push_back(t);
    }
    const double w = first->naturalSize.width, h = first->naturalSize.height;
    // Read from the composition, not the source, because the inserted ranges were put on a 1/30 s
    // grid; the instruction has to cover what was really inserted.
    const CMTime duration = composition->duration();
    auto instruction = std::make_shared<AVMutableVideoCompositionInstruction>();
    instruction->timeRange = {kCMTimeZero, duration};
    auto layer = AVMutableVideoCompositionLayerInstruction::videoCompositionLayerInstructionWithAssetTrack(
        stack.front());
    layer->setTransform(first->preferredTransform, kCMTimeZero);
    instruction->layerInstructions.push_back(layer);
    auto video = AVMutableVideoCompositionMake();
    // Width and height are swapped because naturalSize is the size before rotation, so the layout
    // is meant for tracks stored on their side. A 1920x1080 track gives a 1080x5760 output with
    // three bands of 1080x1920.
    video->renderSize = {h, 3 * w};
    video->frameDuration = CMTimeMake(1, 30);
    video->instructions = {instruction};
    auto parent = std::make_shared<AVCompositionLayer>();
    parent->frame = {{0, 0}, {h, 3 * w}};
    std::vector<AVCompositionLayerPtr> layers;
    for (int i = 0; i < 3; ++i) {
        auto l = std::make_shared<AVCompositionLayer>();
        l->frame = {{0, i * w}, {h, w}};
        parent->sublayers.push_back(l);
        layers.push_back(l);
    }
    video->animationTool =
        AVVideoCompositionCoreAnimationTool::videoCompositionCoreAnimationToolWithPostProcessingAsVideoLayers(
            layers, parent);
    exportComposition(composition, video, AVAssetExportPresetMediumQuality, outputUrl,
                      std::move(blockHandler));
}

// The caller's layers are used as they come: no frame is set here and none is added to
// parentLayer, so they must be sized and arranged before the call. The output has the track's
// natural size, and a missing layer fails the call.
void VideoMergeVideo::avPlayerLayerMethodByUrl(const std::string& url, const AVAssetPtr& videoAsset,
                                               const AVPlayerPtr& avLayer,
                                               const AVCompositionLayerPtr& parentLayer,
                                               const AVCompositionLayerPtr& layerOne,
                                               const AVCompositionLayerPtr& layerTwo,
                                               const AVCompositionLayerPtr& layerThree,
                                               const std::string& outputUrl, BlockHandler blockHandler) {
    AVAssetPtr source = url.empty() ? videoAsset : AVAssetPtr(AVURLAsset::URLAssetWithURL(url));
    auto videos = source ? source->tracksWithMediaType(AVMediaTypeVideo) : std::vector<AVAssetTrackPtr>{};
    if (videos.empty() || !parentLayer || !layerOne || !layerTwo || !layerThree) {
        if (blockHandler) blockHandler("");
        return;
    }
    const auto& track = videos.front();
    const CMTime duration = source->duration();
    const double w = track->naturalSize.width, h = track->naturalSize.height;
    if (w <= 0 || h <= 0) {
        if (blockHandler) blockHandler("");
        return;
    }
    auto composition = AVMutableComposition::composition();
    auto picture = composition->addMutableTrackWithMediaType(AVMediaTypeVideo);
    picture->insertTimeRange({kCMTimeZero, duration}, track, kCMTimeZero);
    auto audios = source->tracksWithMediaType(AVMediaTypeAudio);
    if (!audios.empty()) {
        auto audio = composition->addMutableTrackWithMediaType(AVMediaTypeAudio);
        // The sound ends with the video or with its own track, whichever comes first; a 10 s video
        // with 8 s of sound gets 8 s.
        audio->insertTimeRange(
            {kCMTimeZero, CMTimeMinimum(duration, CMTimeRangeGetEnd(audios.front()->timeRange))},
            audios.front(), kCMTimeZero);
    }

    // The player's own layer, made as the export's companion; nothing of it goes into the movie.
    if (avLayer) {
        auto playerLayer = AVPlayerLayer::playerLayerWithPlayer(avLayer);
        playerLayer->setVideoGravity(AVLayerVideoGravity::ResizeAspectFill);
        playerLayer->setFrame({{0, 0}, {w, h}});
        for (int i = 0; i < 3; ++i) {
            auto band = std::make_shared<CALayer>();
            band->setFrame({{0, i * h / 3}, {w, h / 3}});
            playerLayer->addSublayer(band);
        }
    }

    auto instruction = std::make_shared<AVMutableVideoCompositionInstruction>();
    instruction->timeRange = {kCMTimeZero, duration};
    // No transform is set, so the picture is drawn as it is stored, matching the unrotated size
    // used for rendering.
    instruction->layerInstructions.push_back(
        AVMutableVideoCompositionLayerInstruction::videoCompositionLayerInstructionWithAssetTrack(picture));
    auto video = AVMutableVideoCompositionMake();
    video->renderSize = {w, h};
    video->frameDuration = frameDurationOf(*track);
    video->instructions = {instruction};
    video->animationTool =
        AVVideoCompositionCoreAnimationTool::videoCompositionCoreAnimationToolWithPostProcessingAsVideoLayers(
            {layerOne, layerTwo, layerThree}, parentLayer);
    exportComposition(composition, video, AVAssetExportPresetHighestQuality, outputUrl,
                      std::move(blockHandler));
}

// Follows the session by posting itself to the main queue again while the export waits or runs,
// and stops at any other status. Each check is a separate block, so other work on the queue gets
// its turn in between. The block holds the session strongly, which keeps it alive until the checks
// end.
void VideoMergeVideo::monitorExportProgress(const AVAssetExportSessionPtr& session) {
    if (!session) return;
    DispatchQueue::main()->async([session] {
        const auto status = session->status();
        if (status == AVAssetExportSessionStatus::Waiting || status == AVAssetExportSessionStatus::Exporting)
            monitorExportProgress(session);
    });
}
