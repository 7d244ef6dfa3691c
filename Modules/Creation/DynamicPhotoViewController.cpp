/*
 * Fills a photo grid from the album and opens the maker for the photo that is tapped. Loading is a
 * chain on the main queue: the view loads, permission is asked, the two arrays are filled, and the
 * grid is given the models. The grid shows flashModelMuArr while a tap looks in phAssetMuArr, so
 * both must keep the same order and length.
 */
#include "Creation/DynamicPhotoViewController.hpp"

#include "Common/QVLottieMgr.hpp"
#include "Common/ToolMgr.hpp"
#include "Common/UIColorHex.hpp"
#include "Creation/DynamicMakePhotoViewController.hpp"
#include "Creation/Makers/AlbumPhotos.hpp"
#include "Foundation/DispatchQueue.hpp"
#include "Foundation/WeakSelf.hpp"
#include "Media/ImgMgr.hpp"
#include "UIKit/UINavigationController.hpp"

void DynamicPhotoViewController::viewDidLoad() {
    view()->setBackgroundColor(UIColorHex::colorWithHexString("161922"));
    configUIInDynamicVC();
    auto weak = weakOf(this);
    // The delay lets viewDidLoad return before permission is asked. The weak reference means that
    // leaving within that time cancels the request.
    DispatchQueue::main()->after(0.1, [weak] {
        if (auto self = weak.lock()) self->getLocalAlbumPhotoInDynamic();
    });
}

void DynamicPhotoViewController::viewWillDisappear(bool animated) {
    UIViewController::viewWillDisappear(animated);
    // The block takes its own copy of the pointer, so the clean-up still runs if the controller is
    // gone by then.
    auto overlay = lottieLoadingView;
    DispatchQueue::main()->async([overlay] {
        ToolMgr::hiddenLoadingUseSVProgress();
        QVLottieMgr::removeLottieLoadingViewWithLottieView(overlay);
    });
}

void DynamicPhotoViewController::configUIInDynamicVC() {
    flashingPhotoCV = std::make_shared<FlashingPhotoCustomView>(view()->bounds());
    flashingPhotoCV->vcTitle = kTitle;
    flashingPhotoCV->vcSubtitle = kSubtitle;
    flashingPhotoCV->isDynamicB = true;
    view()->addSubview(flashingPhotoCV);
    flashingPhotoCV->configUIInFlashingPhoto();
    flashingPhotoCV->backBtn->addTarget(
        flashingPhotoCV.get(), [this](UIControl&) { tapBackBtnAction(); }, UIControlEventTouchUpInside);
    auto weak = weakOf(this);
    // The controller owns the grid and the grid owns this block. A strong reference here would
    // close that circle and keep both alive.
    flashingPhotoCV->tapFlashingPhotoCellSelectBlock = [weak](const NSIndexPath& indexPath,
                                                              UICollectionView& cv) {
        if (auto self = weak.lock()) self->tapFlashingPhotoCellSelectAction(indexPath, cv);
    };
}

void DynamicPhotoViewController::getLocalAlbumPhotoInDynamic() {
    auto weak = weakOf(this);
    AlbumPhotos::askPermission([weak] {
        if (auto self = weak.lock()) self->delayLoadGetLocalPhoto();
    });
}

void DynamicPhotoViewController::delayLoadGetLocalPhoto() {
    auto weak = weakOf(this);
    DispatchQueue::main()->after(0.1, [weak] {
        if (auto self = weak.lock()) self->getAuthorizedGetLocalPhoto();
    });
}

void DynamicPhotoViewController::getAuthorizedGetLocalPhoto() {
    // One call fills both arrays, which keeps their indexes matched. When it returns false the
    // grid is left as it was.
    if (!AlbumPhotos::appendCameraRollPhotos(phAssetMuArr, flashModelMuArr, kNoPhotoMessage)) return;
    backToRefreshInGetLocalDataWithStop(true);
}

void DynamicPhotoViewController::backToRefreshInGetLocalDataWithStop(bool) {
    auto weak = weakOf(this);
    // The models are copied when the block is created, so later changes to flashModelMuArr do not
    // affect what this refresh shows.
    DispatchQueue::main()->async([weak, models = flashModelMuArr] {
        if (auto self = weak.lock()) self->flashingPhotoCV->showPhotos(models);
    });
}

void DynamicPhotoViewController::tapFlashingPhotoCellSelectAction(const NSIndexPath& indexPath,
                                                                  UICollectionView&) {
    // With three photos, items 0 to 2 pass, while -1 and 3 are ignored.
    if (indexPath.item < 0 || std::size_t(indexPath.item) >= phAssetMuArr.size()) return;
    auto weak = weakOf(this);
    ImgMgr::createPHImageRequestOptionsWithPHAsset(
        phAssetMuArr[std::size_t(indexPath.item)], view()->bounds().size, [weak](const UIImagePtr& image) {
            DispatchQueue::main()->async([weak, image] {
                auto self = weak.lock();
                // A photo whose image does not come opens nothing.
                if (!self || !image) return;
                auto maker = std::make_shared<DynamicMakePhotoViewController>();
                // The photo goes in before the push, because the maker reads it as soon as its
                // view loads.
                maker->selectImg = image;
                if (auto navigation = self->navigationController())
                    navigation->pushViewController(maker, true);
            });
        });
}

void DynamicPhotoViewController::tapBackBtnAction() {
    if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}
