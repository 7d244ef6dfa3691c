#pragma once
// Exports an alpha movie over a black background (its picture and sound) at 1280 × 720 at most, with
// a file length limit of 3 MiB per ten seconds of movie.

#include <functional>
#include <memory>
#include <string>

#include "AVFoundation/AVAssetExportSession.hpp"
#include "AVFoundation/AVComposition.hpp"
#include "UIKit/CALayer.hpp"
#include "UIKit/UIImageView.hpp"

class CompositeVideoMgr : public AVVideoCompositionValidationHandling,
                          public std::enable_shared_from_this<CompositeVideoMgr> {
public:
    // success, the output path ("" when nothing was exported) and the progress (1 when done, -1 when
    // the export failed, 0 when it never started).
    using BlockHandler = std::function<void(bool success, const std::string& outputPath, float progress)>;

    AVAssetExportSessionPtr avAssetExportSession;

    // The block is called once, on the export's thread (at once for a movie that cannot be used: no
    // picture, no sound, zero size). The layer and the background image view are taken for the caller's
    // convenience and play no part in the export: the output is the movie's picture over black, with
    // its sound, whatever they show.
    void exportVideoWithAlphaVideoPath(const std::string& alphaVideoPath, const CALayerPtr& superViewLayer,
                                       const UIImageViewPtr& bgIV, const std::string& outputPath,
                                       BlockHandler blockHandler);
    // The same without a layer and a background view.
    void exportVideoWithAlphaVideoPath(const std::string& alphaVideoPath, const std::string& outputPath,
                                       BlockHandler blockHandler) {
        exportVideoWithAlphaVideoPath(alphaVideoPath, nullptr, nullptr, outputPath, std::move(blockHandler));
    }

    // Every validation question is answered "go on".
    bool shouldContinueValidatingAfterFindingInvalidValueForKey(const AVVideoComposition&,
                                                                const std::string&) override {
        return true;
    }
    bool shouldContinueValidatingAfterFindingEmptyTimeRange(const AVVideoComposition&, CMTimeRange) override {
        return true;
    }
    bool shouldContinueValidatingAfterFindingInvalidTimeRangeInInstruction(
        const AVVideoComposition&, const AVMutableVideoCompositionInstruction&) override {
        return true;
    }
    bool shouldContinueValidatingAfterFindingInvalidTrackIDInInstruction(
        const AVVideoComposition&, const AVMutableVideoCompositionInstruction&,
        const AVMutableVideoCompositionLayerInstruction&, const AVAssetPtr&) override {
        return true;
    }

    // Bytes allowed for a movie of this many seconds.
    static long long fileLengthLimitForDuration(double seconds) {
        return static_cast<long long>(seconds / 10.0 * 3145728.0);
    }
};
