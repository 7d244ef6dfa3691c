/*
 * Chooses one source for an inner player view, then follows that view's item to learn when it can
 * play and when it has ended. configUI leads to configPlayVideo, which fills the inner view, lets
 * it build playback and attaches the observers last. The first status report sets isReadToPlay,
 * which gates avPlayContinuePlay; the end notification leads to that same method, and so the movie
 * loops. After clearAVPlayerView the player is null, and the playback methods return early or skip
 * it.
 */
#include "Media/VideoPlayView.hpp"

#include "Foundation/NSBundle.hpp"
#include "Foundation/NSFileManager.hpp"
#include "Foundation/WeakSelf.hpp"

std::function<void()> VideoPlayView::showLoadingHUD;
std::function<void()> VideoPlayView::hideLoadingHUD;

namespace {
// The text after the last "." of the last path component, as a path's extension is read.
std::string pathExtension(const std::string& text) {
    // Cutting to the last component first keeps a dot in a folder name from counting: "a.b/clip"
    // gives "", "a.b/clip.mp4" gives "mp4". A name that only starts with a dot has no extension
    // either.
    const auto slash = text.rfind('/');
    const std::string last = slash == std::string::npos ? text : text.substr(slash + 1);
    const auto dot = last.rfind('.');
    return dot == std::string::npos || dot == 0 ? std::string() : last.substr(dot + 1);
}
}  // namespace

VideoPlayView::VideoPlayView(const CGRect& frame) : UIView(frame) {
    setBackgroundColor(UIColor::whiteColor());
}

VideoPlayView::~VideoPlayView() = default;

void VideoPlayView::configUI() {
    configPlayVideo();
}

void VideoPlayView::configPlayVideo() {
    // Observers of an earlier item go first, so its end cannot restart the player built below.
    removePlayItemObserver();
    avPlayerV = std::make_shared<AVVPlayerVideoViewFitst>();
    addSubview(avPlayerV);

    std::string url;
    // The order decides: an existing file comes before the asset, and the asset before a remote or
    // resource name.
    if (!playVideoStr.empty() && NSFileManager::defaultManager().fileExistsAtPath(playVideoStr)) {
        url = playVideoStr;
    } else if (videoAsset) {
        // the asset plays; no URL
    } else if (pathExtension(playVideoStr) == "mp4") {
        url = playVideoStr;
        if (showLoadingHUD) showLoadingHUD();
        // Remembers that a remote movie is loading, so playItemStatusChanged hides the indicator
        // only in that case.
        isShowLoading = true;
    } else {
        // The field itself is changed: "intro" becomes "intro.mp4". If the resources have no such
        // movie, the inner view stays unconfigured and unobserved, and isReadToPlay is not set.
        playVideoStr = playVideoStr + "." + "mp4";
        auto path = NSBundle::mainBundle().pathForResource(playVideoStr);
        if (!path) return;
        url = *path;
    }

    // Sources and size go in before the inner configUI, and the observers come after it, because
    // addPlayItemObserver does nothing while playItem is null.
    avPlayerV->videoURL = url;
    avPlayerV->videoAsset = videoAsset;
    avPlayerV->viewFrame = CGRectMake(0, 0, bounds().size.width, bounds().size.height);
    avPlayerV->configUI();
    avPlayerV->setFrame(CGRectMake(0, 0, bounds().size.width, bounds().size.height));
    addPlayItemObserver();
}

void VideoPlayView::layoutSubviews() {
    UIView::layoutSubviews();
    // The inner view is pinned: top and sides to this view's, the same height.
    if (avPlayerV) avPlayerV->setFrame(CGRectMake(0, 0, bounds().size.width, bounds().size.height));
}

void VideoPlayView::addPlayItemObserver() {
    if (!avPlayerV || !avPlayerV->playItem) return;
    const AVPlayerItemPtr& item = avPlayerV->playItem;
    // Both callbacks hold the view weakly, so observing does not keep it alive.
    auto weak = weakOf(this);
    statusObservation_ =
        item->status.observe([weak](const AVPlayerItemStatus& status, const AVPlayerItemStatus&) {
            if (auto self = weak.lock()) self->playItemStatusChanged(status);
        });
    // Passing the item as the sender limits this to its own end; another player's movie finishing
    // does not restart this one.
    endObservation_ = NSNotificationCenter::defaultCenter().addObserverForName(
        AVPlayerItemDidPlayToEndTimeNotification, item.get(), nullptr, [weak](const NSNotification&) {
            if (auto self = weak.lock()) self->avPlayFinish();
        });
}

void VideoPlayView::removePlayItemObserver() {
    statusObservation_.invalidate();
    endObservation_.remove();
}

void VideoPlayView::playItemStatusChanged(AVPlayerItemStatus status) {
    if (status == AVPlayerItemStatus::ReadyToPlay) {
        isReadToPlay = true;
        if (isShowLoading) {
            if (hideLoadingHUD) hideLoadingHUD();
            isShowLoading = false;
        }
    } else {
        isReadToPlay = false;
    }
    // One report only.
    statusObservation_.invalidate();
}

void VideoPlayView::avPlayFinish() {
    if (avPlayerV) avPlayContinuePlay();
}

void VideoPlayView::avPlayPause() {
    if (!avPlayerV) return;
    if (avPlayerV->avPlayer) avPlayerV->avPlayer->pause();
    if (hideLoadingHUD) hideLoadingHUD();
}

void VideoPlayView::avPlayContinuePlay() {
    if (!isReadToPlay || !avPlayerV || !avPlayerV->avPlayer) return;
    const AVPlayerItemPtr& item = avPlayerV->avPlayer->currentItem();
    // The rewind uses the item's own timescale and needs a ready item; otherwise play simply goes
    // on from the current position.
    if (item && item->status.get() == AVPlayerItemStatus::ReadyToPlay)
        avPlayerV->avPlayer->seekToTime(CMTimeMake(0, item->currentTime().timescale), [](bool) {});
    avPlayerV->avPlayer->play();
}

void VideoPlayView::clearAVPlayerView() {
    if (!avPlayerV) return;
    if (avPlayerV->avPlayer) avPlayerV->avPlayer->pause();
    if (avPlayerV->avLayer) avPlayerV->avLayer->removeFromSuperlayer();
    // avPlayerV and its playItem stay, but with avPlayer null a late end notification does nothing
    // and getVideoTime answers 0.
    avPlayerV->avLayer = nullptr;
    avPlayerV->avPlayer = nullptr;
    if (avPlayerV->playItem) {
        avPlayerV->playItem->cancelPendingSeeks();
        avPlayerV->playItem->cancelLoading();
    }
}

float VideoPlayView::getVideoTime() const {
    if (!avPlayerV || !avPlayerV->avPlayer || !avPlayerV->avPlayer->currentItem()) return 0;
    const CMTime duration = avPlayerV->avPlayer->currentItem()->duration();
    if (!CMTIME_IS_NUMERIC(duration) || duration.timescale <= 0) return 0;
    // The division is between integers, so the fraction is dropped: 1550 / 600 gives 2, not 2.58.
    // An indefinite duration, as before loading, has already returned 0.
    return static_cast<float>(duration.value / duration.timescale);
}

void VideoPlayView::removeNotificationObserverInDealloc() {
    endObservation_.remove();
}
