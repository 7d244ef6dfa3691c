#pragma once
// The three-stack format video: three copies of a video's picture one above the other in one frame,
// with the source's sound, exported to a new movie. The picture is turned upright first; a landscape
// picture gives three whole copies (W × 3H), a portrait or square one three bands of its middle third
// (W × H).

#include <functional>
#include <optional>
#include <string>

#include "AVFoundation/AVAsset.hpp"
#include "AVFoundation/AVAssetExportSession.hpp"
#include "AVFoundation/AVComposition.hpp"
#include "AVFoundation/AVPlayer.hpp"

class VideoMergeVideo {
public:
    // Receives the output path when the export completed, "" when it could not be made (no picture,
    // a failed or cancelled export). Called on the export's thread; "" for a missing picture at once.
    using BlockHandler = std::function<void(const std::string& outputPath)>;

    // url: a movie file (may be empty); videoAsset is used when there is none.
    static void loadVideoUseMethodTwoByUrlWithVideoAsset(const std::string& url, const AVAssetPtr& videoAsset,
                                                         const std::string& outputUrl,
                                                         BlockHandler blockHandler);
    static void loadVideoUseMethodTwoByUrlAndOutputUrl(const std::string& url, const std::string& outputUrl,
                                                       BlockHandler blockHandler);
    // For sources stored a quarter turn from upright: three openings of the file, render size
    // (h, 3w), layers of h × w, medium quality.
    static void loadVideoByUrl(const std::string& url, const std::string& outputUrl,
                               BlockHandler blockHandler);
    // One video track with the source's sound at render size (w, h), the caller's three layers and parent
    // layer handed to the animation tool, highest quality. It also makes an aspect-fill player layer
    // for the player with three sublayers of a third of h each, which the export does not use.
    static void avPlayerLayerMethodByUrl(const std::string& url, const AVAssetPtr& videoAsset,
                                         const AVPlayerPtr& avLayer, const AVCompositionLayerPtr& parentLayer,
                                         const AVCompositionLayerPtr& layerOne,
                                         const AVCompositionLayerPtr& layerTwo,
                                         const AVCompositionLayerPtr& layerThree,
                                         const std::string& outputUrl, BlockHandler blockHandler);
    // Looks at the session on the main queue as long as it is waiting or exporting; reports nothing.
    static void monitorExportProgress(const AVAssetExportSessionPtr& session);

    // The three-stack geometry of a source: upright size (W, H) and output height R.
    struct Geometry {
        double W = 0, H = 0, R = 0;
        CGAffineTransform upright = CGAffineTransformIdentity;  // stored frame → upright, at the origin
    };
    static Geometry geometryForTrack(const AVAssetTrack& track);
};
