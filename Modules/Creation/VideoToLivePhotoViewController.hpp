#pragma once
// Turns one album video into a Live Photo in the photo library: the video plays full screen in a
// loop; "生成LivePhoto" builds the pair from the whole video (the still at half its duration) and
// saves it, with "已保存到相册" when the library has taken it.

#include <memory>
#include <string>

#include <optional>

#include "AVFoundation/AVAsset.hpp"
#include "Advertising/QVBuadFullScreenVideo.hpp"
#include "Creation/Makers/LivePhotoMakerViewController.hpp"
#include "Foundation/NSStringUtils.hpp"
#include "Media/VideoPlayView.hpp"
#include "UIKit/PHLivePhotoView.hpp"
#include "UIKit/UIButton.hpp"

class VideoToLivePhotoViewController;
using VideoToLivePhotoViewControllerPtr = std::shared_ptr<VideoToLivePhotoViewController>;

class VideoToLivePhotoViewController : public LivePhotoMakerViewController {
public:
    // Set by the picker before the push.
    std::string videoFilePath;
    AVAssetPtr asset;
    UIImagePtr videoThumImg;  // not used here

    VideoPlayViewPtr videoPlayView;
    UIButtonPtr backBtn;
    UIButtonPtr saveAlbumBtn;
    // Room for an exported movie and a full-screen video ad; this screen sets neither.
    std::optional<NSURL> outputVideoURL;
    std::shared_ptr<QVBuadFullScreenVideo> fullScreenVideo;

    // A Live Photo view over the whole screen (aspect fit, clipped), made on first use; the made
    // Live Photo is not shown here, so nothing adds it.
    const PHLivePhotoViewPtr& livePhotoView();
    // A step for showing the made Live Photo; the screen shows none, so it does nothing.
    void createLivePhotoAndShow() {}
    // The upright frame of the movie file at that second (timescale 600, no tolerance either way);
    // nullptr when there is none.
    static UIImagePtr getVideoImageWithTime(double time, const std::string& videoPath);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    void createVideoPlay(const std::string& path, const AVAssetPtr& videoAsset);
    void createBtnInVideoLivePhoto();
    void tapBackBtnAction();
    void tapSaveAlbumBtnInToLivePhotoAction();

protected:
    void buildLivePhotoPair() override;

private:
    PHLivePhotoViewPtr livePhotoView_;
};
