#pragma once
// The photo-frame maker's picker ("动态相框"): the camera roll's photos, newest first, in the photo
// grid; a tap opens the photo-frame maker with that photo.

#include <memory>
#include <string>
#include <vector>

#include "Creation/FlashingPhotoCustomView.hpp"
#include "UIKit/UIViewController.hpp"

class DynamicPhotoViewController;
using DynamicPhotoViewControllerPtr = std::shared_ptr<DynamicPhotoViewController>;

class DynamicPhotoViewController : public UIViewController {
public:
    static constexpr const char* kTitle = "动态相框";
    static constexpr const char* kSubtitle = "选择一张照片转化为LivePhoto";
    static constexpr const char* kNoPhotoMessage = "您当前相册没有图片可选择！";

    DynamicPhotoViewController() = default;

    FlashingPhotoCustomViewPtr flashingPhotoCV;
    std::vector<PHAssetPtr> phAssetMuArr;
    std::vector<FlashPhotoModelPtr> flashModelMuArr;
    UIViewPtr lottieLoadingView;

    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;
    void configUIInDynamicVC();
    void getLocalAlbumPhotoInDynamic();
    void delayLoadGetLocalPhoto();
    void getAuthorizedGetLocalPhoto();
    void backToRefreshInGetLocalDataWithStop(bool stop);
    void tapFlashingPhotoCellSelectAction(const NSIndexPath& indexPath, UICollectionView& collectionView);
    void tapBackBtnAction();
};
