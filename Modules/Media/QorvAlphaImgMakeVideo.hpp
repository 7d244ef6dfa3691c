#pragma once
// The template compositor's movie writer: appends composed BGRA frames as H.264 at i × the frame
// duration into a silent movie, then makes the finished MPEG-4 movie from it and the colour movie's
// sound by an export with the 960 × 540 preset, whatever the picture's size (the preset's own rule
// decides what a picture that already fits becomes).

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
    // A writer of the silent movie at silentMoviePath for the finished movie at exportVideoPath. An
    // older silent movie is deleted. Never nullptr; a writer that cannot be made logs "Error: …" and
    // fails at createMovieInitProperty.
    static QorvAlphaImgMakeVideoPtr initWithSettings(const AVOutputSettings& settings,
                                                     const std::string& exportVideoPath,
                                                     const std::string& silentMoviePath);

    // Starts writing with the timeline at zero; false when the writer cannot start.
    bool createMovieInitProperty();
    // Appends the frame at imgIndex × frameTime and waits until the writer can take the next one.
    // False when the writer failed: the composition must stop (and call cancel()).
    bool useSamplBufferCreateMovieAppenPixelBufferWithCVPixelBufferRef(const CVPixelBufferRef& pixelBuffer,
                                                                       long imgIndex);
    // Finishes the silent movie, then exports it with the sound of audioPath ("" or a file without
    // sound: none) into the finished movie; the silent movie is deleted afterwards.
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
    std::string fileURL;  // the silent movie the writer writes
    std::string outPath;  // the finished movie
    Completion makeCompletionBlock;

private:
    static void finishOnMain(const Completion& completion, const std::string& path, bool success);

    long framesAppended_ = 0;
};
