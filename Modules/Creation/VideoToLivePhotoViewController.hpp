#pragma once
// Turns one album video into a Live Photo in the photo library: the video plays full screen in a
// loop; "生成LivePhoto" builds the pair from the whole video (the still at half its duration) and
// saves it, with "已保存到相册" when the library has taken it.

#include <memory>
#include <string>

#include "AVFoundation/AVAsset.hpp"
#include "Creation/Makers/LivePhotoMakerViewController.hpp"
#include "Media/VideoPlayView.hpp"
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
};
