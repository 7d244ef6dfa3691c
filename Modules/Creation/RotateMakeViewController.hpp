#pragma once
// The three-stack ("格式壁纸") maker: a live preview of the chosen video in three stacked layers, and
// "生成LivePhoto", which has the compositor write three stacked copies of the video to
// Documents/RotatePhoto/generateVideo.mov, builds a Live Photo of that movie (the still at half its
// duration) and saves it to the photo library.

#include <memory>
#include <string>

#include "AVFoundation/AVAsset.hpp"
#include "Creation/Makers/LivePhotoMakerViewController.hpp"
#include "Creation/RotatePhotoCustomizeView.hpp"
#include "UIKit/UIButton.hpp"

class RotateMakeViewController;
using RotateMakeViewControllerPtr = std::shared_ptr<RotateMakeViewController>;

class RotateMakeViewController : public LivePhotoMakerViewController {
public:
    static constexpr const char* kMovieName = "generateVideo.mov";
    static constexpr const char* kCopyName = "tmp.mov";
    static constexpr const char* kCopyFailedText = "视频加载失败";

    // Set by the picker before the push.
    AVAssetPtr asset;

    RotatePhotoCustomizeViewPtr rotatePhotoCView;
    UIButtonPtr backBtn;
    UIButtonPtr saveAlbumBtn;
    // The stacked movie, once the compositor has written it.
    std::string videoURL;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    void showThreeFormatViewWithVideoPath(const std::string& path);
    void createBtnInRotateVC();
    void tapBackBtnAction();
    void tapSaveAlbumBtnInToLivePhotoAction();
    // The compositor's stacked movie, then the pair.
    void generateNewThreeFormatVideoWithOriginVideoPath(const AVAssetPtr& originAsset);
    // The still at half the stacked movie's duration and the movie as one pair.
    void loadVideoWithVideoURL(const std::string& moviePath);
    // The Caches folder.
    static std::string filePath();
    // Where the stacked movie is written.
    static std::string stackedMoviePath();
    // Copies the chosen video unchanged to Documents/RotatePhoto/tmp.mov (highest quality, QuickTime),
    // replacing an older copy. The overlay goes as soon as the copy has started; a copy that ends
    // without the file shows "视频加载失败". The maker's own build does not need it.
    void createThreeFormatVideo();

protected:
    void buildLivePhotoPair() override;

private:
    void copyFailed();
};
