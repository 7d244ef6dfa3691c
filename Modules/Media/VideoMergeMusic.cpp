/*
 * Replaces or mixes a video's sound by building a composition in memory and exporting it.
 * Replacing takes one export: pictureWithSound pairs the picture with the music and exportMovie
 * writes the movie. Mixing takes two: both sounds are first rendered to an intermediate audio
 * file, and that file then goes through the same pictureWithSound and exportMovie path as if it
 * were the music. The second export starts from the completion block of the first, because it
 * reads the file the first one writes. Results reach the caller through the main queue, whichever
 * step ends the run.
 */
#include "Media/VideoMergeMusic.hpp"

#include <filesystem>

#include "AVFoundation/AVAssetExportSession.hpp"
#include "Foundation/AppContainer.hpp"
#include "Foundation/DispatchQueue.hpp"

namespace {

// Posting instead of calling directly means that a merge started on the main queue returns before
// its block runs, even when it fails at once. An empty block is accepted.
void onMain(const VideoMergeMusic::Success& success, bool ok) {
    DispatchQueue::main()->async([success, ok] {
        if (success) success(ok);
    });
}

bool exists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

void removeFile(const std::string& path) {
    std::error_code ec;
    std::filesystem::remove(path, ec);
}

// A composition of the video's picture and another file's sound, both over the video's duration.
AVMutableCompositionPtr pictureWithSound(const std::string& videoPath, const std::string& soundPath) {
    // Returns null when either track is missing or cannot be inserted; exportMovie turns that null
    // into a failure, so the callers need no check of their own. With a 20 s video, a 12 s song
    // gives 12 s of sound and a 3 min song is cut at 20 s.
    auto video = AVURLAsset::URLAssetWithURL(videoPath);
    auto sound = AVURLAsset::URLAssetWithURL(soundPath);
    auto pictures = video->tracksWithMediaType(AVMediaTypeVideo);
    auto sounds = sound->tracksWithMediaType(AVMediaTypeAudio);
    if (pictures.empty() || sounds.empty()) return nullptr;
    const CMTime duration = video->duration();
    auto composition = AVMutableComposition::composition();
    auto v = composition->addMutableTrackWithMediaType(AVMediaTypeVideo);
    if (!v->insertTimeRange({kCMTimeZero, duration}, pictures.front(), kCMTimeZero)) return nullptr;
    // The new track does not take over the source's rotation by itself here, so it is copied;
    // without it a clip filmed upright could come out on its side.
    v->preferredTransform = pictures.front()->preferredTransform;
    auto a = composition->addMutableTrackWithMediaType(AVMediaTypeAudio);
    // Music shorter than the video covers what it can.
    const CMTime length = CMTimeMinimum(duration, CMTimeRangeGetEnd(sounds.front()->timeRange));
    if (!a->insertTimeRange({kCMTimeZero, length}, sounds.front(), kCMTimeZero)) return nullptr;
    return composition;
}

// Calls done directly on the caller's thread when no session can be made, and otherwise from the
// session's completion handler, so callers that need the main queue must switch to it themselves.
void exportMovie(const AVMutableCompositionPtr& composition, const std::string& savePath,
                 std::function<void(bool)> done) {
    auto session = composition ? AVAssetExportSession::exportSessionWithAsset(
                                     composition, AVAssetExportPresetMediumQuality)
                               : nullptr;
    if (!session) {
        done(false);
        return;
    }
    session->outputURL = savePath;
    session->outputFileType = AVFileTypeQuickTimeMovie;
    session->shouldOptimizeForNetworkUse = true;
    // The handler holds the session weakly so that the session is not kept alive by its own
    // completion block. A session already gone counts as a failure.
    std::weak_ptr<AVAssetExportSession> weak = session;
    session->exportAsynchronouslyWithCompletionHandler([weak, done] {
        auto s = weak.lock();
        done(s && s->status() == AVAssetExportSessionStatus::Completed);
    });
}

}  // namespace

void VideoMergeMusic::mergeVideoWithMusicNoBgMusicVideo(const std::string& musicPath,
                                                        const std::string& videoPath,
                                                        const std::string& saveVideoPath, Success success) {
    exportMovie(pictureWithSound(videoPath, musicPath), saveVideoPath,
                [success](bool ok) { onMain(success, ok); });
}

// Each call adds a track of its own, so two calls on one composition make the sounds play together
// instead of one after the other.
bool VideoMergeMusic::setUpAndAddAudioAtPath(
    const std::string& path, const AVMutableCompositionPtr& composition, CMTime start, CMTime dura,
    CMTime offset, std::vector<AVMutableAudioMixInputParametersPtr>& addAudioParams) {
    (void)offset;
    auto asset = AVURLAsset::URLAssetWithURL(path);
    auto sounds = asset->tracksWithMediaType(AVMediaTypeAudio);
    if (sounds.empty() || !composition) return false;
    auto track = composition->addMutableTrackWithMediaType(AVMediaTypeAudio);
    // What is left of the sound after start limits the length: start 5 s, dura 20 s and a sound
    // ending at 12 s give 7 s.
    CMTime length = CMTimeMinimum(dura, CMTimeSubtract(CMTimeRangeGetEnd(sounds.front()->timeRange), start));
    if (!track->insertTimeRange({start, length}, sounds.front(), kCMTimeInvalid)) {
        // Takes the empty track out again so that a failed call leaves the composition as it was.
        composition->removeTrack(track);
        return false;
    }
    auto params = AVMutableAudioMixInputParameters::audioMixInputParametersWithTrack(track);
    params->setVolume(kMixVolume, start);
    addAudioParams.push_back(params);
    return true;
}

void VideoMergeMusic::mergeVideoWithMusicVideo(const std::string& musicPath, const std::string& videoPath,
                                               const std::string& saveVideoPath, Success success) {
    auto video = AVURLAsset::URLAssetWithURL(videoPath);
    const CMTime duration = video->duration();
    auto composition = AVMutableComposition::composition();
    std::vector<AVMutableAudioMixInputParametersPtr> params;
    // The video's sound is needed for a mix: without it the merge fails.
    if (!setUpAndAddAudioAtPath(videoPath, composition, kCMTimeZero, duration, CMTimeMake(617400, 44100),
                                params) ||
        !setUpAndAddAudioAtPath(musicPath, composition, kCMTimeZero, duration, kCMTimeZero, params)) {
        onMain(success, false);
        return;
    }
    auto mix = std::make_shared<AVMutableAudioMix>();
    mix->inputParameters = params;
    const std::string mixPath = AppContainer::documentsPath() + "/music.m4a";
    // The completion block below judges success by this file's presence, so a leftover from an
    // earlier run must go first or it would pass for the new mix.
    removeFile(mixPath);
    auto session = AVAssetExportSession::exportSessionWithAsset(composition, AVAssetExportPresetAppleM4A);
    if (!session) {
        onMain(success, false);
        return;
    }
    session->outputURL = mixPath;
    session->outputFileType = AVFileTypeAppleM4A;
    session->audioMix = mix;
    session->exportAsynchronouslyWithCompletionHandler([mixPath, videoPath, saveVideoPath, success] {
        if (exists(mixPath))
            theVideoWithMixMusic(mixPath, videoPath, saveVideoPath, success);
        else
            onMain(success, false);
    });
}

void VideoMergeMusic::theVideoWithMixMusic(const std::string& mixPath, const std::string& videoPath,
                                           const std::string& savePath, Success success) {
    // The mix is an input of this export, so it can go no earlier than here. It is removed after
    // success and failure alike, and before the caller's block runs.
    exportMovie(pictureWithSound(videoPath, mixPath), savePath, [mixPath, success](bool ok) {
        DispatchQueue::main()->async([mixPath, success, ok] {
            removeFile(mixPath);
            if (success) success(ok);
        });
    });
}
