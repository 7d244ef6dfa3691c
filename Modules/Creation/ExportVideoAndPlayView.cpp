/*
 * Stacks a cover picture, a player and two buttons, then plays a movie in a loop. The player
 * starts hidden and is shown by the first status change of its item, if that change is to ready.
 * Each time the item reaches its end, playback goes back to zero and starts again. Views must come
 * from initWithFrame, since the constructor creates no subviews and loadPlaySrcToPlayWithVideoUrl
 * needs avPlayerV to exist.
 */
#include "Creation/ExportVideoAndPlayView.hpp"

#include "AVFoundation/AVPlayerItem.hpp"
#include "Common/ScreenMetrics.hpp"
#include "Common/UIButtonCustomBtn.hpp"
#include "Common/UIColorHex.hpp"
#include "Foundation/WeakSelf.hpp"
#include "Graphics/UIImage.hpp"
#include "UIKit/CABasicAnimation.hpp"
#include "UIKit/UIColor.hpp"
#include "UIKit/UIScreen.hpp"

ExportVideoAndPlayViewPtr ExportVideoAndPlayView::initWithFrame(const CGRect& frame,
                                                                const UIImagePtr& bgCoverImg) {
    auto view = std::make_shared<ExportVideoAndPlayView>(frame);
    view->bgCoverImg = bgCoverImg;
    view->createUIInExportVideoAndPlayView();
    return view;
}

ExportVideoAndPlayView::ExportVideoAndPlayView(const CGRect& frame) : UIView(frame) {}

// In a 375 × 667 view this is a 187.5 × 333.5 rectangle at (125, 222.3), with its middle at about
// (218.8, 389.1).
CGRect ExportVideoAndPlayView::revealStartFrame() const {
    const CGSize size = bounds().size;
    return CGRectMake(size.width / 3, size.height / 3, size.width / 2, size.height / 2);
}

// The player has to come first, because createOperateView places the cover directly below it.
void ExportVideoAndPlayView::createUIInExportVideoAndPlayView() {
    preCreateAvplayView();
    createOperateView();
}

void ExportVideoAndPlayView::preCreateAvplayView() {
    avPlayerV = std::make_shared<AVVPlayerVideoViewFitst>(bounds());
    avPlayerV->isTempleExportVideoPlay = true;
    avPlayerV->configUI();
    if (avPlayerV->avLayer) avPlayerV->avLayer->setFrame(revealStartFrame());
    // Hidden until the item is ready, so the cover shows in the meantime.
    avPlayerV->setHidden(true);
    addSubview(avPlayerV);
}

void ExportVideoAndPlayView::createOperateView() {
    const CGSize size = bounds().size;
    // The width check also prevents a division by zero. The cover fills the view's width and is
    // centred vertically: in a 375 × 667 view a 750 × 1000 photo becomes 500 high at y = 83.5, and
    // a 750 × 2000 photo becomes 1000 high at y = -166.5.
    if (bgCoverImg && bgCoverImg->size().width > 0) {
        const float height = static_cast<float>(bgCoverImg->size().height) * static_cast<float>(size.width) /
                             static_cast<float>(bgCoverImg->size().width);
        bgCoverIV =
            std::make_shared<UIImageView>(CGRectMake(0, (size.height - height) / 2, size.width, height));
        bgCoverIV->setImage(bgCoverImg);
        insertSubviewBelow(bgCoverIV, avPlayerV);
    }

    backBtn = UIButton::buttonWithType(UIButtonType::Custom);
    auto image = UIImage::imageNamed("backBtnBg");
    backBtn->setImage(image, UIControlStateNormal);
    const CGSize imageSize = image ? image->size() : CGSizeZero;
    // The frame is 10 points larger than the picture each way, around a fixed centre line. A 24 ×
    // 24 picture on a tall screen gives a 34 × 34 button at y = 49.
    const CGFloat centerY = isTallScreen() ? 66 : 42;
    backBtn->setFrame(
        CGRectMake(12, centerY - (imageSize.height + 10) / 2, imageSize.width + 10, imageSize.height + 10));
    addSubview(backBtn);

    // B is the save button's height: 45 points on a 375-point screen. On a 667-point-high screen
    // that is not tall, the button's top is then 667 - 18 - 45 = 604.
    const CGFloat B = UIScreen::mainScreen().bounds().size.width * 45 / 375;
    saveAlbumBtn =
        UIButtonCustomBtn::BtnInitWithBGName("", "保存到相册", UIColor::whiteColor(), "", 18, nullptr);
    saveAlbumBtn->setFrame(
        CGRectMake((size.width - 300) / 2, size.height - (isTallScreen() ? 52 : 18) - B, 300, B));
    // Index 0 puts the gradient behind the button's title. The clipping below rounds the
    // gradient's corners too.
    saveAlbumBtn->layer()->insertSublayerAtIndex(
        UIColorHex::setGradualChangingColor(CGRectMake(0, 0, 300, B), "ff976e", "ff4a49"), 0);
    saveAlbumBtn->layer()->setCornerRadius(20);
    saveAlbumBtn->setClipsToBounds(true);
    addSubview(saveAlbumBtn);
}

void ExportVideoAndPlayView::loadPlaySrcToPlayWithVideoUrl(const std::string& videoPath) {
    auto item = AVPlayerItem::playerItemWithURL(videoPath);
    // playItem must be set before addPlayItemObserver, which reads the item from there. A second
    // call reuses the existing player and only swaps its item.
    avPlayerV->playItem = item;
    if (avPlayerV->avPlayer) {
        avPlayerV->avPlayer->replaceCurrentItemWithPlayerItem(item);
    } else {
        avPlayerV->avPlayer = AVPlayer::playerWithPlayerItem(item);
    }
    avPlayerV->avPlayer->play();
    addPlayItemObserver();
}

void ExportVideoAndPlayView::addPlayItemObserver() {
    const AVPlayerItemPtr item = avPlayerV ? avPlayerV->playItem : nullptr;
    if (!item) return;
    auto weak = weakOf(this);
    statusObservation_ =
        item->status.observe([weak](const AVPlayerItemStatus& status, const AVPlayerItemStatus&) {
            if (auto self = weak.lock()) self->playItemStatusChanged(status);
        });
    // Passing the item as the sender keeps the end of other players' items from restarting this
    // one.
    endObservation_ = NSNotificationCenter::defaultCenter().addObserverForName(
        AVPlayerItemDidPlayToEndTimeNotification, item.get(), nullptr, [weak](const NSNotification&) {
            if (auto self = weak.lock()) self->avPlayFinish();
        });
}

// Moving the token into a local ends the observation when this method returns, so the reveal runs
// at most once per load. If the first change is a failure, the player stays hidden and the cover
// remains visible.
void ExportVideoAndPlayView::playItemStatusChanged(AVPlayerItemStatus status) {
    // Only the first change counts, whatever it is.
    auto token = std::move(statusObservation_);
    if (status != AVPlayerItemStatus::ReadyToPlay || !avPlayerV || !avPlayerV->avLayer) return;
    avPlayerV->setHidden(false);
    const CGRect from = revealStartFrame();
    const CGRect to = bounds();
    const auto& layer = avPlayerV->avLayer;
    // The layer gets its final frame first, since the animations change only what is drawn and are
    // removed when they finish. Without this it would jump back to the small frame.
    layer->setFrame(to);
    // Core Animation does not animate a layer's frame, so size and position are animated
    // separately. Their equal durations keep them in step.
    auto grow = CABasicAnimation::animationWithKeyPath("bounds");
    grow->fromValue = CGRectMake(0, 0, from.size.width, from.size.height);
    grow->toValue = CGRectMake(0, 0, to.size.width, to.size.height);
    grow->duration = kRevealDuration;
    layer->addAnimation(grow, "revealBounds");
    auto move = CABasicAnimation::animationWithKeyPath("position");
    move->fromValue = CGPointMake(CGRectGetMidX(from), CGRectGetMidY(from));
    move->toValue = CGPointMake(CGRectGetMidX(to), CGRectGetMidY(to));
    move->duration = kRevealDuration;
    layer->addAnimation(move, "revealPosition");
}

void ExportVideoAndPlayView::avPlayFinish() {
    avPlayContinuePlay();
}

void ExportVideoAndPlayView::avPlayContinuePlay() {
    if (!avPlayerV || !avPlayerV->playItem || !avPlayerV->avPlayer) return;
    if (avPlayerV->playItem->status.get() != AVPlayerItemStatus::ReadyToPlay) return;
    // The seek callback holds the player weakly, so a seek still under way does not keep it alive.
    std::weak_ptr<AVPlayer> player = avPlayerV->avPlayer;
    avPlayerV->avPlayer->seekToTime(kCMTimeZero, [player](bool) {
        if (auto p = player.lock()) p->play();
    });
}
