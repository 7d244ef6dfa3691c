#pragma once
// One page of the live detail's vertical pager: the thumbnail, the page's player above it and the
// operation bar on top. Tells the detail when its player is ready, and when its movie failed for good.

#include <functional>
#include <memory>
#include <string>

#include "Detail/DetailOperateCustomizeView.hpp"
#include "Detail/PlayVideoView.hpp"
#include "UIKit/UICollectionViewCell.hpp"
#include "UIKit/UIImageView.hpp"

class VideoPlayCollectionViewCell;
using VideoPlayCollectionViewCellPtr = std::shared_ptr<VideoPlayCollectionViewCell>;

class VideoPlayCollectionViewCell : public UICollectionViewCell, public AVPlayerUpdateDelegate {
public:
    static constexpr const char* kReuseIdentifier = "listCollectVideoCell";
    // The toast of a movie that failed twice.
    static constexpr const char* kLoadFailureText = "视频加载失败";

    explicit VideoPlayCollectionViewCell(const CGRect& frame = CGRectZero);

    DetailOperateCustomizeViewPtr operateView;
    UIImageViewPtr bgIV;
    std::function<void()> onPlayerReady;
    // Called when the reloaded movie failed as well (the detail sets it on the page on screen).
    std::function<void()> onPlayerFailed;
    PlayVideoViewPtr playerView;
    bool isPlayerReady = false;
    bool isPlayerFailed = false;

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

    // What the page on screen shows when its movie cannot be played: the loading spinner over the key
    // window goes and the load-failure toast (with the failure mark) shows.
    static void showPlayFailure();
};
