#pragma once
// A view that plays one video in a player layer as large as the view: once for the launch video,
// looping otherwise.

#include <functional>
#include <memory>
#include <string>

#include "AVFoundation/AVPlayer.hpp"
#include "AVFoundation/AVPlayerItem.hpp"
#include "AVFoundation/AVPlayerLayer.hpp"
#include "Foundation/NSNotificationCenter.hpp"
#include "UIKit/UIView.hpp"

class WallpapersPlayVideoView;
using WallpapersPlayVideoViewPtr = std::shared_ptr<WallpapersPlayVideoView>;

class WallpapersPlayVideoView : public UIView {
public:
    explicit WallpapersPlayVideoView(const CGRect& frame = CGRectZero);
    ~WallpapersPlayVideoView() override;

    std::string videoURL;
    AVPlayerItemPtr playItem;
    AVPlayerPtr avPlayer;
    AVPlayerLayerPtr avLayer;
    // YES: played once (the launch video); NO: loops.
    bool isStartUse = false;
    // Kept for a ready call-back; nothing sets or calls it.
    std::function<void()> currentVideoReadyToPlay;

    void layoutSubviews() override;
    void configVideoPlay();
    void avPlayFinishInWallpapers();
    void avPlayContinuePlayInWallpapers();
    // Pauses and drops the player and its layer, and stops the item's seeks and loading.
    void stopAndRelease();

private:
    ObservationToken statusToken_;
    NSNotificationCenter::Token endToken_;
};
