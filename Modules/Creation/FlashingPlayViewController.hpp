#pragma once
// The flashing slideshow's second step: the picked photos become a short movie (one photo after the
// other), a Live Photo built from it plays full screen, and "保存到相册" saves it. The save button
// waits for this screen's Live Photo; a save adds only this screen's pair, building it again first
// when another build has replaced the Caches pair since.

#include <memory>
#include <string>
#include <vector>

#include "Creation/Makers/MakerSupport.hpp"
#include "UIKit/PHLivePhotoView.hpp"
#include "UIKit/UIButton.hpp"
#include "UIKit/UIViewController.hpp"

class FlashingPlayViewController;
using FlashingPlayViewControllerPtr = std::shared_ptr<FlashingPlayViewController>;

class FlashingPlayViewController : public UIViewController {
public:
    static constexpr const char* kBuildingStatus = "生成livephoto中,请不要离开或锁屏";
    static constexpr const char* kReadyHint = "LivePhoto已生成,长按屏幕查看效果";
    static constexpr const char* kSaveTitle = "保存到相册";

    // The photos in slideshow order, set by the picker before the push.
    std::vector<UIImagePtr> makeImgArr;

    UIButtonPtr backBtn;
    UIButtonPtr saveAlbumBtn;
    MakerLivePhotoPair livePhotoPair;
    // The slideshow movie written last.
    std::string movieURL;

    const PHLivePhotoViewPtr& livePhotoView();

    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;

    void createLivePhotoAndShowInFlashingPhoto();
    // The slideshow movie, then the Live Photo.
    void createLivePhotoMov();
    void createLivePhotoInFlashing(const std::string& moviePath);
    void createBtnInFlashing();
    void tapSaveAlbumBtnInToLivePhotoAction();
    void tapSaveAlbumBtnInToLivePhotoActionExecuteTwo();
    void tapBackBtnAction();

private:
    void buildFailed();
    void exportPair();
    PHLivePhotoViewPtr livePhotoView_;
    bool building_ = false;
    bool savePending_ = false;
};
