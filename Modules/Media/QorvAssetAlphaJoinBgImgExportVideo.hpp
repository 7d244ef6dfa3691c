#pragma once
// The template compositor: lays a template's colour movie, through its grey alpha movie, over the
// user's photo frame by frame on a thread of its own, writes the result with the colour movie's sound
// and announces the end with "AlphaVideoCombineImgFinishNotification" on the main queue, itself as the
// sender.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Foundation/CGGeometry.hpp"
#include "Foundation/WorkFiles.hpp"
#include "Graphics/UIImage.hpp"
#include "Media/QorvAssetFrameDecoder.hpp"
#include "Media/QorvCGFrameBuffer.hpp"

// Posted on the main queue at every end of a composition, made, failed or cancelled; the object is the
// compositor that ran it (kept alive until the post, so no other compositor has its address then).
inline const std::string AlphaVideoCombineImgFinishNotification = "AlphaVideoCombineImgFinishNotification";
// User info: 1 when the finished movie was made, else 0.
inline const std::string AlphaVideoCombineImgFinishSuccessKey = "isSuccess";
// User info: the output path the composition was asked for.
inline const std::string AlphaVideoCombineImgFinishOutPathKey = "outPath";

class QorvAssetAlphaJoinBgImgExportVideo;
using QorvAssetAlphaJoinBgImgExportVideoPtr = std::shared_ptr<QorvAssetAlphaJoinBgImgExportVideo>;

class QorvAssetAlphaJoinBgImgExportVideo
    : public std::enable_shared_from_this<QorvAssetAlphaJoinBgImgExportVideo> {
public:
    // Reports the end of a composition once: whether the movie was made.
    using Finish = std::function<void(bool success)>;

    // What the composition's thread receives.
    struct Request {
        std::string rgbPath;
        std::string alphaPath;
        std::string outPath;
        std::string bgCoverPath;  // the photo, as PNG, under a name of this run
        std::string silentPath;   // the silent movie, under a name of this run
        std::string partPath;     // the movie being made, beside outPath; renamed onto it when made
        std::shared_ptr<std::atomic<bool>> cancelled;
        std::shared_ptr<const void> sender;  // the compositor, until its finish is posted
        CGPoint bgCoverImgPoint{};
        CGSize needCoverImgSize{};
        // This run's files, held as running work until the last copy of the request goes.
        std::vector<WorkFiles::Hold> scratchHolds;
    };

    static QorvAssetAlphaJoinBgImgExportVideoPtr qorvAssetAlphaJoinBgImgExportVideo();

    // Starts a composition and returns at once; its end comes only as the notification. The photo
    // covers whole rows from row point.y (clamped into the frame) down; point.x and the size are not
    // used. Compositions may overlap: each run keeps its own temporary files, and outPath is replaced
    // only by a finished movie.
    void loadAVAnimationResourcesWithMovieRGBFilePath(const std::string& rgbPath,
                                                      const std::string& alphaPath,
                                                      const std::string& outPath,
                                                      const UIImagePtr& bgCoverImg, CGPoint bgCoverImgPoint,
                                                      CGSize needCoverImgSize);

    // Stops the running composition: it ends with a failed finish and leaves outPath as it was. Nothing
    // happens once the finish is on its way.
    void cancel();

    // The composition's thread: join, then the notification.
    static void detachThreadLoadEntryPoint(const Request& request);
    // Checks the two movies and runs the frame loop; finish is called exactly once (false at once
    // when a check fails). True when the frame loop ran.
    static bool joinRGBAlphaWithrgbPath(const Request& request, Finish finish);
    // Decodes, blends and appends every frame, then finishes the movie.
    static bool executeForLoop(long numFrames, QorvAssetFrameDecoder& rgbDecoder,
                               QorvAssetFrameDecoder& alphaDecoder, long width, long height,
                               const Request& request, Finish finish);
    // The photo scaled to the frame width, aspect kept, cut at maxHeight rows; nullptr for an empty
    // photo or nothing to cover.
    static QorvCGFrameBufferPtr getBgCoverImgFrameBufferWithCurrentImg(const CGImageRef& image, long width,
                                                                       long maxHeight);
    // The first frame row the photo covers: point.y made a whole row in [0, height] (not a number and
    // negative values give 0, values past the frame give height: no photo).
    static long placementRow(CGPoint point, long height);

    // The blend, in place: colour pixels from start on, while both the photo (photoPixels) and the
    // frame (numPixels) last, become colour × a + photo × (1 − a), a from the alpha pixel.
    static void updateRGBPixelWithAndAlphaPixelsNumPixels(std::size_t numPixels, std::uint32_t* rgbPixels,
                                                          const std::uint32_t* alphaPixels,
                                                          std::size_t photoNumPixels,
                                                          const std::uint32_t* photoPixels,
                                                          std::size_t start);
    // The same blend into a separate buffer; pixels outside the photo's span are copied unchanged.
    static void combineRGBAndAlphaPixels(std::size_t numPixels, std::uint32_t* combinedPixels,
                                         const std::uint32_t* rgbPixels, const std::uint32_t* alphaPixels,
                                         std::size_t photoNumPixels, const std::uint32_t* photoPixels,
                                         std::size_t start);
    // The blend of every frame: as combineRGBAndAlphaPixels with a read from the alpha movie's
    // full-range luma (one byte a pixel), in integer arithmetic (truncated, as the float form), the span
    // shared among the cores.
    static void combineRGBAndLumaPixels(std::size_t numPixels, std::uint32_t* combinedPixels,
                                        const std::uint32_t* rgbPixels, const std::uint8_t* alphaLuma,
                                        std::size_t photoNumPixels, const std::uint32_t* photoPixels,
                                        std::size_t start);
    // The alpha value (0..255) an alpha-movie pixel 0xXXRRGGBB stands for.
    static int alphaValue(std::uint32_t alphaPixel);

    std::string movieRGBFilename;
    std::string movieAlphaFilename;
    std::string outPath;
    UIImagePtr bgCoverImg;
    CGPoint bgCoverImgPoint{};

private:
    std::shared_ptr<std::atomic<bool>> cancelled_;
};
