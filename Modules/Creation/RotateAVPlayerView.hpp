#pragma once
// One player shown through three layers stacked vertically: the three-stack maker's live preview.

#include <memory>

#include "AVFoundation/AVPlayer.hpp"
#include "AVFoundation/AVPlayerItem.hpp"
#include "AVFoundation/AVPlayerLayer.hpp"
#include "UIKit/UIView.hpp"

class RotateAVPlayerView;
using RotateAVPlayerViewPtr = std::shared_ptr<RotateAVPlayerView>;

class RotateAVPlayerView : public UIView {
public:
    explicit RotateAVPlayerView(const CGRect& frame = CGRectZero);

    // The source; the URL (a file path) wins when both are set.
    std::string videoURL;
    AVAssetPtr videoAsset;
    AVPlayerItemPtr playItem;
    AVPlayerPtr avPlayer;
    AVPlayerLayerPtr avLayerOne, avLayerTwo, avLayerThree;
    CGRect viewFrameOne{}, viewFrameTwo{}, viewFrameThree{};

    // The player, its three aspect-fill layers at the three frames, then play.
    void configVideoPlayInRotate();
    void layoutSubviews() override;
};
