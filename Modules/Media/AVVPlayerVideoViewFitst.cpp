/*
 * Shows one player in a black, aspect-fill layer and starts it as soon as it is configured.
 * configUI passes the videoURL and viewFrame fields on, so the owner has to fill them in first;
 * layoutSubviews later keeps the layer at viewFrame's size.
 */
#include "Media/AVVPlayerVideoViewFitst.hpp"

AVVPlayerVideoViewFitst::AVVPlayerVideoViewFitst(const CGRect& frame) : UIView(frame) {
    setBackgroundColor(UIColor::whiteColor());
}

void AVVPlayerVideoViewFitst::configUI() {
    configVideoPlayWithURL(videoURL, CGRectMake(0, 0, viewFrame.size.width, viewFrame.size.height));
}

void AVVPlayerVideoViewFitst::removePlayItemObserver() {}

void AVVPlayerVideoViewFitst::addLayer(const CGRect& layerFrame) {
    avLayer = AVPlayerLayer::playerLayerWithPlayer(avPlayer);
    avLayer->setFrame(layerFrame);
    avLayer->setBackgroundColor(UIColor::blackColor());
    avLayer->setVideoGravity(AVLayerVideoGravity::ResizeAspectFill);
    layer()->addSublayer(avLayer);
}

void AVVPlayerVideoViewFitst::configVideoPlayWithURL(const std::string& url, const CGRect& layerFrame) {
    removePlayItemObserver();
    if (videoURL.empty() && !videoAsset) {
        // Without any source an empty player still gets its layer, and nothing is started.
        avPlayer = AVPlayer::player();
        addLayer(layerFrame);
        return;
    }
    if (!avPlayer) {
        // A URL wins over the asset.
        playItem = !url.empty() ? AVPlayerItem::playerItemWithURL(url)
                                : AVPlayerItem::playerItemWithAsset(videoAsset);
        avPlayer = AVPlayer::playerWithPlayerItem(playItem);
    }
    addLayer(layerFrame);
    avPlayer->play();
}

void AVVPlayerVideoViewFitst::layoutSubviews() {
    UIView::layoutSubviews();
    // Without the flag, an owner's own placement of the layer would be overwritten at the next
    // layout.
    if (!isTempleExportVideoPlay && avLayer)
        avLayer->setFrame(CGRectMake(0, 0, viewFrame.size.width, viewFrame.size.height));
}
