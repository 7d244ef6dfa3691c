#pragma once
// The album video picker both video makers start from: permission, the camera roll's videos of at
// most 60 whole seconds (newest first) as a grid, and a tap that fetches the picked video from the
// library and hands it to the maker screen the subclass pushes.

#include <functional>
#include <map>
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
    // A loading overlay the picker could put up; the album read and the tap need none, so it stays
    // unset.
    UIViewPtr lottieLoadingView;

    // Keyed stores of thumbnails, file paths, duration texts and fetched videos, and a list of kept
    // models, empty until filled. The grid keeps what it needs in its models instead.
    std::map<std::string, UIImagePtr>& videoImageMuDic() { return videoImageMuDic_; }
    std::map<std::string, std::string>& videoFilePathMuDic() { return videoFilePathMuDic_; }
    std::map<std::string, std::string>& videoTimeMuDic() { return videoTimeMuDic_; }
    std::map<std::string, AVAssetPtr>& videoAssetMuDic() { return videoAssetMuDic_; }
    std::vector<VideoModelPtr>& videoFilterMuArr() { return videoFilterMuArr_; }

    // The answered path (the info's sandbox token after its last ";", or the file asset's own path),
    // a duration text, a flag and the video. Which text and flag depends on the picker (see
    // reportsAnsweredDuration). Called on the image manager's queue; path and video may be empty.
    using VideoPathBlock = std::function<void(const std::string& path, const std::string& text, bool flag,
                                              const AVAssetPtr& asset)>;
    void getVideoPathFromPHAsset(const PHAssetPtr& asset, VideoPathBlock complete);
    // A 300 x 300 thumbnail of the asset, asked synchronously (aspect fit, unedited version, fast
    // resize, opportunistic delivery, network allowed): the block has run once when this returns.
    static void getVideoImageFromPHAsset(const PHAssetPtr& asset,
                                         std::function<void(const UIImagePtr&)> complete);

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
    // Pops the picker.
    virtual void tapBackBtnAction();

    // The listed duration text of a video: whole minutes, a colon and two-digit seconds of its
    // duration truncated to whole seconds ("0:05", "1:00" for 60.9 s).
    static std::string durationText(double seconds);
    // Whether a video of that duration is listed (at most 60 whole seconds).
    static bool isListed(double seconds);

protected:
    // YES: the video request reports the answered video's duration text and whether its whole
    // seconds exceed the limit; NO: "" and NO.
    virtual bool reportsAnsweredDuration() const { return false; }
    virtual std::string vcTitle() const = 0;
    virtual PHVideoRequestOptionsDeliveryMode videoDeliveryMode() const = 0;
    // Pushes the maker with the fetched video.
    virtual void pushMaker(const VideoModelPtr& model, const std::string& path, const AVAssetPtr& asset) = 0;

private:
    std::map<std::string, UIImagePtr> videoImageMuDic_;
    std::map<std::string, std::string> videoFilePathMuDic_;
    std::map<std::string, std::string> videoTimeMuDic_;
    std::map<std::string, AVAssetPtr> videoAssetMuDic_;
    std::vector<VideoModelPtr> videoFilterMuArr_;
};
