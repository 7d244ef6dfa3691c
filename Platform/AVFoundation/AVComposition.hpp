#pragma once
// Compositions: tracks assembled from time ranges of other assets' tracks, the video composition that
// says how their frames are laid into the output picture (per-track transforms and opacity, plus the
// post-processing layers of the animation tool) and the audio mix (per-track volume).

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "AVFoundation/AVAsset.hpp"
#include "Foundation/NSError.hpp"

// One piece of a composition track: source media (or nothing, for an empty edit) placed at target.
struct AVCompositionTrackSegment {
    AVAssetTrackPtr sourceTrack;  // nullptr for an empty segment
    AVAssetPtr sourceAsset;       // kept alive as long as the composition uses it
    CMTimeRange sourceRange = kCMTimeRangeZero;
    CMTimeRange targetRange = kCMTimeRangeZero;
    bool isEmpty() const { return !sourceTrack; }
};

class AVMutableCompositionTrack;
using AVMutableCompositionTrackPtr = std::shared_ptr<AVMutableCompositionTrack>;

class AVMutableCompositionTrack : public AVAssetTrack {
public:
    // Places timeRange of track at atTime (an invalid atTime appends at the track's end), shifting
    // later segments. False (with error) for a track of another media type, an empty or invalid range
    // or a range outside the source track.
    bool insertTimeRange(CMTimeRange timeRange, const AVAssetTrackPtr& ofTrack, CMTime atTime,
                         NSError* error = nullptr);
    void insertEmptyTimeRange(CMTimeRange timeRange);
    const std::vector<AVCompositionTrackSegment>& segments() const { return segments_; }
    // The segment playing at a composition time, with that time mapped into the source.
    const AVCompositionTrackSegment* segmentForTrackTime(CMTime time, CMTime* sourceTime = nullptr) const;

private:
    void updateTiming();
    std::vector<AVCompositionTrackSegment> segments_;
};

class AVMutableComposition;
using AVMutableCompositionPtr = std::shared_ptr<AVMutableComposition>;

class AVMutableComposition : public AVAsset {
public:
    static AVMutableCompositionPtr composition();
    // preferredTrackID 0 picks the next free identifier.
    AVMutableCompositionTrackPtr addMutableTrackWithMediaType(const std::string& mediaType,
                                                              CMPersistentTrackID preferredTrackID = 0);
    void removeTrack(const AVAssetTrackPtr& track);
    CMTime duration() const override;
    bool isReadable() const override { return true; }
};

// --- Video composition ------------------------------------------------------------------------------

class AVMutableVideoCompositionLayerInstruction;
using AVMutableVideoCompositionLayerInstructionPtr =
    std::shared_ptr<AVMutableVideoCompositionLayerInstruction>;

class AVMutableVideoCompositionLayerInstruction {
public:
    static AVMutableVideoCompositionLayerInstructionPtr videoCompositionLayerInstructionWithAssetTrack(
        const AVAssetTrackPtr& track);
    CMPersistentTrackID trackID = kCMPersistentTrackID_Invalid;
    // Each value holds from its time until the next one; before the first, the first one holds.
    void setTransform(const CGAffineTransform& transform, CMTime atTime);
    void setOpacity(float opacity, CMTime atTime);
    CGAffineTransform transformAtTime(CMTime time) const;
    float opacityAtTime(CMTime time) const;

private:
    std::vector<std::pair<CMTime, CGAffineTransform>> transforms_;
    std::vector<std::pair<CMTime, float>> opacities_;
};

struct AVMutableVideoCompositionInstruction {
    CMTimeRange timeRange = kCMTimeRangeZero;
    // First is topmost.
    std::vector<AVMutableVideoCompositionLayerInstructionPtr> layerInstructions;
    // RGBA 0..1; opaque black by default.
    float backgroundColor[4] = {0, 0, 0, 1};
};
using AVMutableVideoCompositionInstructionPtr = std::shared_ptr<AVMutableVideoCompositionInstruction>;

// A layer of the animation tool's tree, in the parent's pixel coordinates (origin at the top left).
// A video layer shows the composed picture, stretched to its frame unless it fills with aspect fill.
struct AVCompositionLayer {
    CGRect frame{};
    float backgroundColor[4] = {0, 0, 0, 0};
    bool isVideoLayer = false;
    bool aspectFill = false;
    bool masksToBounds = false;
    std::vector<std::shared_ptr<AVCompositionLayer>> sublayers;
};
using AVCompositionLayerPtr = std::shared_ptr<AVCompositionLayer>;

// Draws each composed frame into the video layers inside the parent layer; the parent layer's
// picture is the output.
struct AVVideoCompositionCoreAnimationTool {
    static std::shared_ptr<AVVideoCompositionCoreAnimationTool>
    videoCompositionCoreAnimationToolWithPostProcessingAsVideoLayers(
        std::vector<AVCompositionLayerPtr> videoLayers, AVCompositionLayerPtr inLayer);
    std::vector<AVCompositionLayerPtr> videoLayers;
    AVCompositionLayerPtr parentLayer;
};

class AVVideoComposition;

// Answers the questions of a validation; true goes on validating.
class AVVideoCompositionValidationHandling {
public:
    virtual ~AVVideoCompositionValidationHandling() = default;
    virtual bool shouldContinueValidatingAfterFindingInvalidValueForKey(const AVVideoComposition& composition,
                                                                        const std::string& key) {
        return true;
    }
    virtual bool shouldContinueValidatingAfterFindingEmptyTimeRange(const AVVideoComposition& composition,
                                                                    CMTimeRange timeRange) {
        return true;
    }
    virtual bool shouldContinueValidatingAfterFindingInvalidTimeRangeInInstruction(
        const AVVideoComposition& composition, const AVMutableVideoCompositionInstruction& instruction) {
        return true;
    }
    virtual bool shouldContinueValidatingAfterFindingInvalidTrackIDInInstruction(
        const AVVideoComposition& composition, const AVMutableVideoCompositionInstruction& instruction,
        const AVMutableVideoCompositionLayerInstruction& layerInstruction, const AVAssetPtr& asset) {
        return true;
    }
};

class AVVideoComposition {
public:
    virtual ~AVVideoComposition() = default;
    CGSize renderSize{};
    CMTime frameDuration = kCMTimeInvalid;
    std::vector<AVMutableVideoCompositionInstructionPtr> instructions;
    std::shared_ptr<AVVideoCompositionCoreAnimationTool> animationTool;

    // True when nothing invalid was found; the delegate decides whether to look further after each
    // finding.
    bool isValidForAsset(const AVAssetPtr& asset, CMTimeRange timeRange,
                         AVVideoCompositionValidationHandling* validationDelegate) const;
};
using AVMutableVideoComposition = AVVideoComposition;
using AVMutableVideoCompositionPtr = std::shared_ptr<AVVideoComposition>;
inline AVMutableVideoCompositionPtr AVMutableVideoCompositionMake() {
    return std::make_shared<AVVideoComposition>();
}

// --- Audio mix --------------------------------------------------------------------------------------

class AVMutableAudioMixInputParameters;
using AVMutableAudioMixInputParametersPtr = std::shared_ptr<AVMutableAudioMixInputParameters>;

class AVMutableAudioMixInputParameters {
public:
    static AVMutableAudioMixInputParametersPtr audioMixInputParametersWithTrack(const AVAssetTrackPtr& track);
    CMPersistentTrackID trackID = kCMPersistentTrackID_Invalid;
    // The volume holds from its time on; 1 before the first.
    void setVolume(float volume, CMTime atTime);
    float volumeAtTime(CMTime time) const;

private:
    std::vector<std::pair<CMTime, float>> volumes_;
};

struct AVMutableAudioMix {
    std::vector<AVMutableAudioMixInputParametersPtr> inputParameters;
};
using AVMutableAudioMixPtr = std::shared_ptr<AVMutableAudioMix>;
