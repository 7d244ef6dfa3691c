#pragma once
// The table-view form of a live detail page: the thumbnail, the page's player above it and a cover
// view on top, each pinned to the cell's edges. Tells its owner when its player is ready.

#include <functional>
#include <memory>
#include <string>

#include "Detail/PhotoDetailCustomView.hpp"
#include "Detail/PlayVideoView.hpp"
#include "UIKit/UIImageView.hpp"
#include "UIKit/UITableViewCell.hpp"

class VideoPlayTableViewCell;
using VideoPlayTableViewCellPtr = std::shared_ptr<VideoPlayTableViewCell>;

class VideoPlayTableViewCell : public UITableViewCell, public AVPlayerUpdateDelegate {
public:
    VideoPlayTableViewCell(UITableViewCellStyle style, const std::string& reuseIdentifier);

    PhotoDetailCustomViewPtr operateView;
    UIImageViewPtr bgIV;
    std::function<void()> onPlayerReady;
    PlayVideoViewPtr playerView;
    bool isPlayerReady = false;

    void createBgIV();
    void initSubViews();
    void startDownloadBackgroundTask(const std::string& url);
    void startDownloadHighPriorityTask(const std::string& url);
    void play();
    void pause();
    void replay();

    void onPlayItemStatusUpdate(NSInteger status) override;
    void onProgressUpdate(CGFloat current, CGFloat total) override {}
    void prepareForReuse() override;

private:
    // Keeps view pinned to the cell's bounds at every layout.
    void pinToEdges(const UIViewPtr& view);
};
