#pragma once
// The album video picker's view: a full-screen grid of square video thumbnails with duration
// badges under a large title, and a top bar whose small title shows once the grid has scrolled.
// Two controllers use it with their own texts and decide what a tap means.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AVFoundation/AVAsset.hpp"
#include "Common/SuperCollectionView.hpp"
#include "Media/VideoModel.hpp"
#include "Media/VideoPlayView.hpp"
#include "Photos/PHAsset.hpp"
#include "UIKit/UIButton.hpp"
#include "UIKit/UIImageView.hpp"
#include "UIKit/UILabel.hpp"
#include "UIKit/UIView.hpp"

class VideoMakeCustomView;
using VideoMakeCustomViewPtr = std::shared_ptr<VideoMakeCustomView>;

class VideoMakeCustomView : public UIView {
public:
    static constexpr const char* kHeaderId = "videoMakeVHeaderId";
    static constexpr const char* kFooterId = "videoMakeVFooterId";
    static constexpr const char* kCellId = "videoMakeVCellId";
    static constexpr const char* kBackgroundImageName = "temDesInnerBG.jpg";
    static constexpr const char* kBadgeImageName = "videoMakeTimeBG";
    static constexpr const char* kPlayImageName = "videoMakePlayBtn";

    using UIView::UIView;

    std::string vcTitle;
    std::string vcSubtitle;
    std::vector<VideoModelPtr> dataArr;
    std::function<void(const NSIndexPath& indexPath)> tapVideoMakeCellSelectBlock;

    UIButtonPtr backBtn;
    UILabelPtr vcTitleLab;
    SuperCollectionViewPtr mainCV;
    UIViewPtr topNavV;
    UIImageViewPtr backgroundIV;
    float serachOffsetY = 0;

    // Background, top bar, grid (the texts are set before).
    void configUIInVideoMake();
    void createPlayVideo();
    void topNavView();
    // Builds the grid the first time, reloads it afterwards.
    void createCollectionViewAndRefreshInVideoMake();
    void createSectionHeaderViewInVideoMake(const UIViewPtr& headerContainer);
    // Shows the bar title past serachOffsetY, hides it before; exactly at it nothing changes.
    void cvScrollSearchOffsetInVideoMake(UIScrollView& scrollView);
    // A player over the grid's top; the picker never makes one.
    VideoPlayViewPtr topPlayVideoView;
    // Pauses and releases the top player, when there is one.
    void clearVideoPlayerInVideoMake();
    // The video request at medium quality: the block, on the image manager's queue, gets the answered
    // path, "" and NO, and the video (path and video may be empty).
    static void getVideoPathFromPHAsset(const PHAssetPtr& asset,
                                        std::function<void(const std::string& path, const std::string& text,
                                                           bool flag, const AVAssetPtr& asset)>
                                            complete);

private:
    UICollectionViewCellPtr configureCell(UICollectionView& collectionView, const NSIndexPath& indexPath);
};
