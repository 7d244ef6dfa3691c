#pragma once
// AVPlayerLayer: a layer that shows its player's current picture, placed by the video gravity.
// Several layers may show one player. A layer counts as visible when it and every layer above it are
// shown (not hidden, not transparent), it has an area, and its root is a window that is shown; the
// player decodes only while one of its layers is visible (see AVPlayer).

#include <memory>

#include "AVFoundation/AVPlayer.hpp"
#include "UIKit/CALayer.hpp"

enum class AVLayerVideoGravity { Resize, ResizeAspect, ResizeAspectFill };

class AVPlayerLayer;
using AVPlayerLayerPtr = std::shared_ptr<AVPlayerLayer>;

class AVPlayerLayer : public CALayer {
public:
    static AVPlayerLayerPtr playerLayerWithPlayer(const AVPlayerPtr& player);
    AVPlayerLayer();
    ~AVPlayerLayer() override;

    const AVPlayerPtr& player() const { return player_; }
    void setPlayer(const AVPlayerPtr& player);

    // ResizeAspect by default, as on the platform.
    AVLayerVideoGravity videoGravity() const { return gravity_; }
    void setVideoGravity(AVLayerVideoGravity gravity);

    // Whether a picture is on show.
    bool isReadyForDisplay() const { return contents() != nullptr; }
    // Where the picture lies in the layer's bounds (zero without a picture).
    CGRect videoRect() const;

    bool isInVisibleWindowTree() const;

    // The player's new picture (null clears it).
    void showFrame(const CGImageRef& image);

private:
    AVPlayerPtr player_;
    AVLayerVideoGravity gravity_ = AVLayerVideoGravity::ResizeAspect;
};
