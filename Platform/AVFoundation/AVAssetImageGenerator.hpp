#pragma once
// Frames of a file asset as images: the frame shown at a time (exactly, or any frame within the
// tolerances), upright when the track's transform is applied, scaled down to fit a maximum size.

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "AVFoundation/AVAsset.hpp"
#include "AVFoundation/CMTime.hpp"
#include "AVFoundation/CVPixelBuffer.hpp"
#include "Foundation/NSError.hpp"
#include "Graphics/CGImage.hpp"
#include "Graphics/UIImage.hpp"

inline const std::string AVAssetImageGeneratorApertureModeCleanAperture = "CleanAperture";
inline const std::string AVAssetImageGeneratorApertureModeProductionAperture = "ProductionAperture";
inline const std::string AVAssetImageGeneratorApertureModeEncodedPixels = "EncodedPixels";

enum class AVAssetImageGeneratorResult { Succeeded, Failed, Cancelled };

class AVAssetImageGenerator;
using AVAssetImageGeneratorPtr = std::shared_ptr<AVAssetImageGenerator>;

class AVAssetImageGenerator : public std::enable_shared_from_this<AVAssetImageGenerator> {
public:
    static AVAssetImageGeneratorPtr assetImageGeneratorWithAsset(const AVAssetPtr& asset);

    const AVAssetPtr& asset() const { return asset_; }
    bool appliesPreferredTrackTransform = false;
    // Zero: no limit. The image keeps its aspect ratio inside this box.
    CGSize maximumSize{};
    // Only the encoded pixels exist here; every mode gives them.
    std::string apertureMode = AVAssetImageGeneratorApertureModeCleanAperture;
    CMTime requestedTimeToleranceBefore = kCMTimePositiveInfinity;
    CMTime requestedTimeToleranceAfter = kCMTimePositiveInfinity;

    // The frame shown at requestedTime (the last frame starting at or before it, or the first frame
    // when none does) with zero tolerances; with tolerances, the nearest decodable frame in the
    // allowed window, reached with as little decoding as possible. nullptr with error when the asset
    // has no video or the time lies outside it.
    CGImageRef copyCGImageAtTime(CMTime requestedTime, CMTime* actualTime = nullptr,
                                 NSError* error = nullptr);

    // The picture of one decoded frame of the asset's first video track (a track output's sample), as
    // copyCGImageAtTime gives that frame with these settings, so that a reader already decoding the
    // track can keep a frame without a second decode. nullptr when it cannot be converted.
    CGImageRef imageFromPixelBuffer(const CVPixelBufferRef& buffer) const;

    // Generates the frames on a background queue, calling handler once per requested time, in order.
    using CompletionHandler = std::function<void(CMTime requestedTime, CGImageRef image, CMTime actualTime,
                                                 AVAssetImageGeneratorResult result, const NSError* error)>;
    void generateCGImagesAsynchronouslyForTimes(std::vector<CMTime> requestedTimes,
                                                CompletionHandler handler);
    void cancelAllCGImageGeneration();

    explicit AVAssetImageGenerator(AVAssetPtr asset) : asset_(std::move(asset)) {}

private:
    AVAssetPtr asset_;
    std::shared_ptr<std::atomic<bool>> cancelled_ = std::make_shared<std::atomic<bool>>(false);
};
