#pragma once
// A bare view that owns one player, its item and an aspect-fill player layer: the template export
// view uses it directly and VideoPlayView wraps it.

#include <string>

#include "AVFoundation/AVPlayerLayer.hpp"
#include "UIKit/UIView.hpp"

class AVVPlayerVideoViewFitst : public UIView {
public:
    explicit AVVPlayerVideoViewFitst(const CGRect& frame = CGRectZero);

    // Source used when there is no URL.
    AVAssetPtr videoAsset;
    // A file path or a remote URL; empty for none.
    std::string videoURL;
    AVPlayerItemPtr playItem;
    AVPlayerPtr avPlayer;
    AVPlayerLayerPtr avLayer;
    // The layer's size (its origin is ignored: the layer sits at 0,0).
    CGRect viewFrame = CGRectZero;
    // Set when the owner places the layer itself.
    bool isTempleExportVideoPlay = false;

    void configUI();
    // Builds the player (once; later calls reuse it) and a new layer with layerFrame, and plays.
    void configVideoPlayWithURL(const std::string& url, const CGRect& layerFrame);
    // This view registers no observation of its item (owners do), so there is nothing of its own to end.
    void removePlayItemObserver();
    void layoutSubviews() override;

private:
    void addLayer(const CGRect& layerFrame);
};
using AVVPlayerVideoViewFitstPtr = std::shared_ptr<AVVPlayerVideoViewFitst>;
