/*
 * Builds the thumbnail and player layers of a page and passes playback calls on to the player
 * view, ignoring them until initSubViews has made one. The player reports back through the
 * delegate: onPlayItemStatusUpdate turns its status into the ready and failed flags, then calls
 * the owner's blocks. prepareForReuse clears both flags and cancels loading, so a recycled page
 * does not carry the previous movie's state.
 */
#include "Detail/VideoPlayCollectionViewCell.hpp"

#include "Common/ToolMgr.hpp"
#include "Foundation/WeakSelf.hpp"
#include "UIKit/SVProgressHUD.hpp"
#include "UIKit/UIApplication.hpp"
#include "UIKit/UIWindow.hpp"

VideoPlayCollectionViewCell::VideoPlayCollectionViewCell(const CGRect& frame) : UICollectionViewCell(frame) {
    setBackgroundColor(UIColor::colorWithWhite(0, 0.01));
}

// Run it before initSubViews: each adds its view on top of the content view, and the thumbnail
// belongs under the player.
void VideoPlayCollectionViewCell::createBgIV() {
    bgIV = std::make_shared<UIImageView>(contentView()->bounds());
    bgIV->setClipsToBounds(true);
    bgIV->setContentMode(UIViewContentMode::ScaleAspectFill);
    contentView()->addSubview(bgIV);
    std::weak_ptr<UIImageView> weakBg = bgIV;
    contentView()->layoutHooks.push_back([weakBg](UIView& content) {
        if (auto bg = weakBg.lock(); bg && bg->superviewPtr() == &content) bg->setFrame(content.bounds());
    });
}

// The cell must already be held by a shared pointer, which sharedOf(this) needs. Only a cell with
// a zero frame gets the layout hook; otherwise the player keeps the bounds it is given here.
void VideoPlayCollectionViewCell::initSubViews() {
    playerView = std::make_shared<PlayVideoView>(frame() == CGRectZero ? contentView()->bounds() : bounds());
    playerView->delegate = sharedOf(this);
    contentView()->addSubview(playerView);
    if (frame() == CGRectZero) {
        std::weak_ptr<PlayVideoView> weakPlayer = playerView;
        contentView()->layoutHooks.push_back([weakPlayer](UIView& content) {
            if (auto player = weakPlayer.lock(); player && player->superviewPtr() == &content)
                player->setFrame(content.bounds());
        });
    }
}

void VideoPlayCollectionViewCell::startDownloadBackgroundTask(const std::string& url) {
    isPlayerFailed = false;
    if (playerView) playerView->setPlayerWithUrl(url);
}

void VideoPlayCollectionViewCell::startDownloadHighPriorityTask(const std::string& url) {
    if (playerView) playerView->startDownloadTask(url, false);
}

void VideoPlayCollectionViewCell::play() {
    if (playerView) playerView->play();
}

void VideoPlayCollectionViewCell::pause() {
    if (playerView) playerView->pause();
}

void VideoPlayCollectionViewCell::replay() {
    if (playerView) playerView->replay();
}

void VideoPlayCollectionViewCell::onPlayItemStatusUpdate(NSInteger status) {
    if (status == static_cast<NSInteger>(AVPlayerItemStatus::ReadyToPlay)) {
        // The flag changes before the block runs, so an owner that reads it from the block sees
        // the new state.
        isPlayerReady = true;
        if (onPlayerReady) onPlayerReady();
    } else if (status == static_cast<NSInteger>(AVPlayerItemStatus::Failed)) {
        // Only the reloaded item reports a failure: the first one was answered with the reload.
        isPlayerFailed = true;
        if (onPlayerFailed) onPlayerFailed();
    }
}

// The owner's blocks survive reuse; one that depends on the item has to be set again.
void VideoPlayCollectionViewCell::prepareForReuse() {
    UICollectionViewCell::prepareForReuse();
    isPlayerReady = false;
    isPlayerFailed = false;
    if (playerView) playerView->cancelLoading();
}

void VideoPlayCollectionViewCell::showPlayFailure() {
    if (UIWindow* key = UIApplication::sharedApplication().keyWindow()) {
        if (auto window = std::static_pointer_cast<UIView>(key->shared_from_this()))
            ToolMgr::hiddenHUDForView(window, true);
    }
    SVProgressHUD::showErrorWithStatus(kLoadFailureText);
}
