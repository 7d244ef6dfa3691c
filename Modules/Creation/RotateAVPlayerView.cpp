/*
 * Plays one source through a single player feeding three layers, so the copies share one clock and
 * cannot drift apart. The owner sets the source and the three frames first, then calls
 * configVideoPlayInRotate.
 */
#include "Creation/RotateAVPlayerView.hpp"

#include "UIKit/UIColor.hpp"

RotateAVPlayerView::RotateAVPlayerView(const CGRect& frame) : UIView(frame) {
    setBackgroundColor(UIColor::whiteColor());
}

void RotateAVPlayerView::configVideoPlayInRotate() {
    playItem = !videoURL.empty() ? AVPlayerItem::playerItemWithURL(videoURL)
                                 : AVPlayerItem::playerItemWithAsset(videoAsset);
    avPlayer = AVPlayer::playerWithPlayerItem(playItem);
    auto makeLayer = [this](const CGRect& frame) {
        auto playerLayer = AVPlayerLayer::playerLayerWithPlayer(avPlayer);
        playerLayer->setFrame(frame);
        playerLayer->setVideoGravity(AVLayerVideoGravity::ResizeAspectFill);
        layer()->addSublayer(playerLayer);
        return playerLayer;
    };
    // The frames are read here once; setting viewFrameTwo or viewFrameThree afterwards does not
    // move its layer.
    avLayerOne = makeLayer(viewFrameOne);
    avLayerTwo = makeLayer(viewFrameTwo);
    avLayerThree = makeLayer(viewFrameThree);
    avPlayer->play();
}

void RotateAVPlayerView::layoutSubviews() {
    UIView::layoutSubviews();
    if (avLayerOne) avLayerOne->setFrame({{0, 0}, viewFrameOne.size});
}
