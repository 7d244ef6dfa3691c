#pragma once
// The template compositor's movie writer: appends composed BGRA frames as H.264 at i × the frame
// duration and makes the finished MPEG-4 movie with the colour movie's sound, fitted into the 960 × 540
// box (long side to long side). A picture that already fits the box is written straight into the
// finished movie with the sound copied alongside (one encode); a larger one goes through a silent movie
// and the export with the preset.

#include <functional>
#include <memory>
#include <string>

#include "AVFoundation/AVAssetWriter.hpp"
#include "AVFoundation/CMTime.hpp"
#include "AVFoundation/CVPixelBuffer.hpp"

class QorvAlphaImgMakeVideo;
using QorvAlphaImgMakeVideoPtr = std::shared_ptr<QorvAlphaImgMakeVideo>;

class QorvAlphaImgMakeVideo : public std::enable_shared_from_this<QorvAlphaImgMakeVideo> {
public:
    // Called once, on the main queue, with the finished movie's path and whether it was made.
    using Completion = std::function<void(const std::string& fileURL, bool success)>;

    // H.264 at the given size, whatever codec is asked for. The size is kept exactly: the encoder
    // needs no multiple of 16, so no columns are added that would have to be cut away again.
    static AVOutputSettings videoSettingsWithCodec(const std::string& codec, long width, long height);
    // A writer for the finished movie at exportVideoPath with the sound of audioPath ("" for none).
    // When the picture must be scaled down afterwards, frames go first to a silent movie at
    // silentMoviePath. An older file at either path is deleted. Never nullptr; a writer that cannot be
    // made logs "Error: …" and fails at createMovieInitProperty.
    static QorvAlphaImgMakeVideoPtr initWithSettings(const AVOutputSettings& settings,
                                                     const std::string& exportVideoPath,
                                                     const std::string& silentMoviePath,
                                                     const std::string& audioPath = {});
    static bool fitsPresetBox(double width, double height);

    // Starts writing with the timeline at zero; false when the writer cannot start.
    bool createMovieInitProperty();
    // Appends the frame at imgIndex × frameTime and waits until the writer can take the next one.
    // False when the writer failed: the composition must stop (and call cancel()).
    bool useSamplBufferCreateMovieAppenPixelBufferWithCVPixelBufferRef(const CVPixelBufferRef& pixelBuffer,
                                                                       long imgIndex);
    // Finishes the movie (with the sound of audioPath when it goes through the export).
    void createMovieFinishWithAudioPath(const std::string& audioPath, Completion completion);
    // Stops writing, deletes the silent movie and reports failure through completion.
    void cancel(Completion completion);
    // The export: the silent movie's picture and audioPath's first sound track (cut to the picture's
    // length) into savePath (replaced), with the 960 × 540 preset.
    static void theVideoWithMixMusic(const std::string& audioPath, const std::string& videoPath,
                                     const std::string& savePath, Completion completion);

    AVAssetWriterPtr assetWriter;
    AVAssetWriterInputPtr writerInput;
    std::shared_ptr<AVAssetWriterInputPixelBufferAdaptor> bufferAdapter;
    AVOutputSettings videoSettings;
    // Duration of one frame; 1/60 s until the compositor sets the colour movie's.
    CMTime frameTime = CMTimeMake(1, 60);
    std::string fileURL;  // what the writer writes: the finished movie itself, or the silent movie
    std::string outPath;  // the finished movie
    Completion makeCompletionBlock;

private:
    static void finishOnMain(const Completion& completion, const std::string& path, bool success);
    // Copies the sound's samples that start before `until` (the direct path only).
    bool appendSoundUntil(CMTime until);

    bool direct_ = false;
    AVAssetReaderPtr soundReader_;
    AVAssetReaderTrackOutputPtr soundOutput_;
    AVAssetWriterInputPtr soundInput_;
    CMSampleBufferRef pendingSound_;
    long framesAppended_ = 0;
};
