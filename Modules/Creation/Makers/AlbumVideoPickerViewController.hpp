#pragma once
// The album video picker both video makers start from: permission, the camera roll's videos of at
// most 60 whole seconds (newest first) as a grid, and a tap that fetches the picked video from the
// library and hands it to the maker screen the subclass pushes.

#include <memory>
#include <string>
#include <vector>

#include "Creation/VideoMakeCustomView.hpp"
#include "Photos/PHAssetCollection.hpp"
#include "Photos/PHImageRequestOptions.hpp"
#include "UIKit/UIViewController.hpp"

class AlbumVideoPickerViewController : public UIViewController {
public:
    static constexpr const char* kSubtitle = "选择一个视频转化为LivePhoto";
    static constexpr const char* kNoVideoMessage = "您当前相册没有视频可选择！";
    // Videos longer than this many whole seconds are not listed.
    static constexpr long kMaximumSeconds = 60;

    VideoMakeCustomViewPtr videoMakeCV;
    std::vector<VideoModelPtr> dataArr;

    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;

    void configUIInVideoMakedVC();
    // Permission, then the album read.
    void getLocalVideo();
    void delayGetLocalVideo();
    void getAuthorizedGetLocalVideo();
    static bool isCameraRollAlbum(const PHAssetCollection& collection);
    // A non-empty list goes to the grid; an empty one is ignored.
    void getDataToRefreshWithDatArr(const std::vector<VideoModelPtr>& list);
    void tapVideoMakeCellSelectAction(const NSIndexPath& indexPath);
    void tapBackBtnAction();

    // The listed duration text of a video: whole minutes, a colon and two-digit seconds of its
    // duration truncated to whole seconds ("0:05", "1:00" for 60.9 s).
    static std::string durationText(double seconds);
    // Whether a video of that duration is listed (at most 60 whole seconds).
    static bool isListed(double seconds);

protected:
    virtual std::string vcTitle() const = 0;
    virtual PHVideoRequestOptionsDeliveryMode videoDeliveryMode() const = 0;
    // Pushes the maker with the fetched video.
    virtual void pushMaker(const VideoModelPtr& model, const std::string& path, const AVAssetPtr& asset) = 0;
};
