#pragma once
// A looping player placed over a given view: an overlay that shows once its item is ready to play,
// one aspect-fill layer, and play and pause. Main thread only.

#include <memory>
#include <string>

#include "AVFoundation/AVPlayerLayer.hpp"
#include "Foundation/NSNotificationCenter.hpp"
#include "UIKit/UIView.hpp"

class AVPlayerVideoMgr : public std::enable_shared_from_this<AVPlayerVideoMgr> {
public:
    // Plays url in superView: a new overlay when superView is not the last one; the item replaces the
    // player's current one (the player is made on first use).
    void createAVPlayerVideoMgrWithVideoUrl(const std::string& url, const UIViewPtr& superView);
    void AVPlayerVideoMgrPlay();
    void AVPlayerVideoMgrPause();

    const UIViewPtr& overlayView() const { return overlay_; }
    const AVPlayerPtr& player() const { return player_; }

private:
    std::weak_ptr<UIView> lastSuperView_;
    UIViewPtr overlay_;
    AVPlayerPtr player_;
    AVPlayerLayerPtr layer_;
    AVPlayerItemPtr item_;
    ObservationToken statusObservation_;
    NSNotificationCenter::Token endObservation_;
};
