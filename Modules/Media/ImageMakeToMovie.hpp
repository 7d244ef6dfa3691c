#pragma once
// Turns an ordered list of still images into an H.264 QuickTime movie (Documents/export.mov), one
// image per frame: image 0 at time 0, image i at (i - 1) / s + frameTime for a frame time of timescale
// s. The last frame lasts one frame time; the file URL comes back on the main queue.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "AVFoundation/AVAssetWriter.hpp"
#include "AVFoundation/CMTime.hpp"
#include "AVFoundation/CVPixelBuffer.hpp"
#include "Graphics/UIImage.hpp"

class ImageMakeToMovie;
using ImageMakeToMoviePtr = std::shared_ptr<ImageMakeToMovie>;

class ImageMakeToMovie : public std::enable_shared_from_this<ImageMakeToMovie> {
public:
    // The movie's file path, or nullopt when no movie with at least one frame was completed.
    using Completion = std::function<void(const std::optional<std::string>& fileURL)>;

    // {codec H.264, width, height}, the sizes truncated toward zero; the codec argument is not read.
    static AVOutputSettings videoSettingsWithCodec(const std::string& codec, double width, double height);
    // Deletes an existing Documents/export.mov and opens a writer for a new one.
    static ImageMakeToMoviePtr initWithSettings(const AVOutputSettings& videoSettings);

    std::string fileURL;
    AVAssetWriterPtr assetWriter;
    AVAssetWriterInputPtr writerInput;
    std::shared_ptr<AVAssetWriterInputPixelBufferAdaptor> bufferAdapter;
    AVOutputSettings videoSettings;
    CMTime frameTime = CMTimeMake(1, 60);
    Completion completionBlock;

    void setFrameTime(CMTime time) { frameTime = time; }

    // Exactly one create call per writer. Items that give no image are skipped; their index is used up.
    void createMovieFromImages(std::vector<UIImagePtr> images, Completion completion);
    void createMovieFromImageURLs(std::vector<std::string> urls, Completion completion);
    void createMovieFromSource(std::size_t count, std::function<UIImagePtr(std::size_t index)> extractor,
                               Completion completion);

    // A buffer of the video size, cleared to opaque black, with the image drawn at the origin at its
    // own pixel size.
    CVPixelBufferRef newPixelBufferFromCGImage(const CGImageRef& image) const;

    // The presentation time of image i.
    CMTime timeForImageAtIndex(std::size_t index) const;
};
