#pragma once
// The flashing slideshow maker's photo picker ("快闪相册"): every camera-roll photo, newest first, in
// a grid where up to ten are picked, each numbered 1 to 10 by the lowest number no other pick holds.
// The make button hands the picked photos' full-size images, in number order, to the slideshow
// screen.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Creation/FlashingPhotoCustomView.hpp"
#include "UIKit/UIViewController.hpp"

class FlashingPhotoViewController;
using FlashingPhotoViewControllerPtr = std::shared_ptr<FlashingPhotoViewController>;

class FlashingPhotoViewController : public UIViewController {
public:
    static constexpr const char* kTitle = "快闪相册";
    static constexpr const char* kSubtitle = "选择几张图片合成LivePhoto";
    static constexpr const char* kPageName = "图片合成页";
    static constexpr const char* kNoPhotoMessage = "您当前相册没有图片可选择！";
    static constexpr const char* kTooManyMessage = "已超出最大张数限制";
    static constexpr int kMaximumPicks = 10;

    FlashingPhotoViewController() = default;

    FlashingPhotoCustomViewPtr flashingPhotoCV;
    std::vector<PHAssetPtr> phAssetMuArr;
    std::vector<FlashPhotoModelPtr> flashModelMuArr;
    // Grid index ("%ld") → slot ("0" to "9"); the badge shows slot + 1.
    std::map<std::string, std::string> selectMakeMuDic;
    // Slot → the picked photo's full-size image, once it has arrived.
    std::map<std::string, UIImagePtr> selectImgMuDic;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    void configUIInFlashingVC();
    void getLocalAlbumPhoto();
    void delayLoadGetLocalPhoto();
    void getAuthorizedGetLocalPhoto();
    void backToRefreshInGetLocalDataWithStop(bool stop);
    void tapFlashingPhotoCellSelectAction(const NSIndexPath& indexPath, UICollectionView& collectionView);
    void makeLivePhotoBtnStateMethod();
    void tapMakeLivePhotoBtnAction();
    void tapBackBtnAction();

    // The picked images in slot order, slots without an image left out.
    std::vector<UIImagePtr> pickedImagesInOrder() const;
    // The lowest slot no pick holds, "" when ten are taken.
    std::string lowestFreeSlot() const;

private:
    void addBadge(const UICollectionViewCellPtr& cell, const std::string& slot);
};
