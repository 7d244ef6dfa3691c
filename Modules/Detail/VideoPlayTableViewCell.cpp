/*
 * Builds a live page's layers for a table cell and pins them to its edges, then passes playback
 * calls on to the player view. The player's status comes back through onPlayItemStatusUpdate,
 * where only readiness sets the flag and reaches the owner; a failure is dropped. Reuse clears the
 * flag and cancels loading.
 */
#include "Detail/VideoPlayTableViewCell.hpp"
#include "Foundation/WeakSelf.hpp"

VideoPlayTableViewCell::VideoPlayTableViewCell(UITableViewCellStyle style, const std::string& reuseIdentifier)
    : UITableViewCell(style, reuseIdentifier) {
    selectionStyle = UITableViewCellSelectionStyle::None;
}

// The hook outlives the view it pins, so it holds the view weakly and skips one that has left this
// cell. Each call adds another hook; pin a view once.
void VideoPlayTableViewCell::pinToEdges(const UIViewPtr& view) {
    view->setFrame(bounds());
    std::weak_ptr<UIView> weakView = view;
    layoutHooks.push_back([weakView](UIView& cell) {
        if (auto pinned = weakView.lock(); pinned && pinned->superviewPtr() == &cell)
            pinned->setFrame(cell.bounds());
    });
}

void VideoPlayTableViewCell::createBgIV() {
    bgIV = std::make_shared<UIImageView>(bounds());
    bgIV->setClipsToBounds(true);
    bgIV->setContentMode(UIViewContentMode::ScaleAspectFill);
    addSubview(bgIV);
    pinToEdges(bgIV);
}

// Needs a cell already owned by a shared pointer, for sharedOf(this). Call it after createBgIV, or
// the thumbnail covers the player.
void VideoPlayTableViewCell::initSubViews() {
    playerView = std::make_shared<PlayVideoView>(bounds());
    playerView->delegate = sharedOf(this);
    addSubview(playerView);
    pinToEdges(playerView);
}

void VideoPlayTableViewCell::startDownloadBackgroundTask(const std::string& url) {
    if (playerView) playerView->setPlayerWithUrl(url);
}

void VideoPlayTableViewCell::startDownloadHighPriorityTask(const std::string& url) {
    if (playerView) playerView->startDownloadTask(url, false);
}

// Forwarded as they stand; a cell without a player view ignores them.
void VideoPlayTableViewCell::play() {
    if (playerView) playerView->play();
}

void VideoPlayTableViewCell::pause() {
    if (playerView) playerView->pause();
}

void VideoPlayTableViewCell::replay() {
    if (playerView) playerView->replay();
}

void VideoPlayTableViewCell::onPlayItemStatusUpdate(NSInteger status) {
    if (status != static_cast<NSInteger>(AVPlayerItemStatus::ReadyToPlay)) return;
    isPlayerReady = true;
    if (onPlayerReady) onPlayerReady();
}

void VideoPlayTableViewCell::prepareForReuse() {
    UITableViewCell::prepareForReuse();
    isPlayerReady = false;
    if (playerView) playerView->cancelLoading();
}
