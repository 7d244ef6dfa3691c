/*
 * Loads the camera roll into a grid and tracks which photos are picked. Permission leads to
 * loading, and loading to a reload of the grid on the main queue. A tap either undoes a pick or
 * gives the photo a slot and requests its large image, which arrives later and is stored under
 * that slot. selectMakeMuDic therefore records the picks at once, while selectImgMuDic lags behind
 * it and alone decides whether the make button shows.
 */
#include "Creation/FlashingPhotoViewController.hpp"

#include <algorithm>

#include "Common/QVAnalysisMgr.hpp"
#include "Common/ToolMgr.hpp"
#include "Common/UIColorHex.hpp"
#include "Common/UILabelCustomLabInit.hpp"
#include "Creation/FlashingPlayViewController.hpp"
#include "Creation/Makers/AlbumPhotos.hpp"
#include "Foundation/DispatchQueue.hpp"
#include "Foundation/WeakSelf.hpp"
#include "Media/ImgMgr.hpp"
#include "UIKit/UINavigationController.hpp"
#include "UIKit/UIScreen.hpp"

// The grid view has to exist before loading starts, since the loaded photos are delivered to
// flashingPhotoCV.
void FlashingPhotoViewController::viewDidLoad() {
    view()->setBackgroundColor(UIColorHex::colorWithHexString("161922"));
    configUIInFlashingVC();
    getLocalAlbumPhoto();
}

void FlashingPhotoViewController::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    QVAnalysisMgr::logBeginViewName(kPageName);
}

void FlashingPhotoViewController::viewWillDisappear(bool animated) {
    UIViewController::viewWillDisappear(animated);
    QVAnalysisMgr::logEndViewName(kPageName);
}

void FlashingPhotoViewController::configUIInFlashingVC() {
    flashingPhotoCV = std::make_shared<FlashingPhotoCustomView>(view()->bounds());
    view()->addSubview(flashingPhotoCV);
    // The texts go in before configUIInFlashingPhoto, which builds the top bar from them. That
    // call also creates backBtn and makeLivePhotoBtn, so targets can be added only after it. The
    // make button exists here because isDynamicB keeps its default of false.
    flashingPhotoCV->vcTitle = kTitle;
    flashingPhotoCV->vcSubtitle = kSubtitle;
    flashingPhotoCV->configUIInFlashingPhoto();
    flashingPhotoCV->backBtn->addTarget(
        flashingPhotoCV.get(), [this](UIControl&) { tapBackBtnAction(); }, UIControlEventTouchUpInside);
    flashingPhotoCV->makeLivePhotoBtn->addTarget(
        flashingPhotoCV.get(), [this](UIControl&) { tapMakeLivePhotoBtnAction(); },
        UIControlEventTouchUpInside);
    // The blocks are stored in a view this screen owns, so a strong reference to the screen would
    // keep both alive forever.
    auto weak = weakOf(this);
    flashingPhotoCV->tapFlashingPhotoCellSelectBlock = [weak](const NSIndexPath& indexPath,
                                                              UICollectionView& cv) {
        if (auto self = weak.lock()) self->tapFlashingPhotoCellSelectAction(indexPath, cv);
    };
    // A reused cell shows the badge of its own photo's pick only.
    flashingPhotoCV->decorateCellBlock = [weak](const UICollectionViewCellPtr& cell,
                                                const NSIndexPath& indexPath) {
        auto self = weak.lock();
        if (!self) return;
        const auto pick = self->selectMakeMuDic.find(std::to_string(indexPath.item));
        if (pick != self->selectMakeMuDic.end()) self->addBadge(cell, pick->second);
    };
    // With no image yet, this hides the make button from the start.
    makeLivePhotoBtnStateMethod();
}

void FlashingPhotoViewController::getLocalAlbumPhoto() {
    auto weak = weakOf(this);
    AlbumPhotos::askPermission([weak] {
        if (auto self = weak.lock()) self->delayLoadGetLocalPhoto();
    });
}

void FlashingPhotoViewController::delayLoadGetLocalPhoto() {
    getAuthorizedGetLocalPhoto();
}

void FlashingPhotoViewController::getAuthorizedGetLocalPhoto() {
    // The two arrays must stay in step: the grid shows flashModelMuArr, but a tap uses the same
    // index in phAssetMuArr.
    if (!AlbumPhotos::appendCameraRollPhotos(phAssetMuArr, flashModelMuArr, kNoPhotoMessage)) return;
    backToRefreshInGetLocalDataWithStop(true);
}

void FlashingPhotoViewController::backToRefreshInGetLocalDataWithStop(bool) {
    auto weak = weakOf(this);
    // The block carries its own copy of the model list, so it doesn't read the member when it runs
    // later.
    DispatchQueue::main()->async([weak, models = flashModelMuArr] {
        if (auto self = weak.lock()) self->flashingPhotoCV->showPhotos(models);
    });
}

// Undone picks leave gaps that are filled first. With slots 0, 1 and 2 taken and 1 released, the
// next pick gets "1" and shows badge 2, while the others keep their numbers.
std::string FlashingPhotoViewController::lowestFreeSlot() const {
    for (int slot = 0; slot < kMaximumPicks; ++slot) {
        const std::string text = std::to_string(slot);
        const bool taken = std::any_of(selectMakeMuDic.begin(), selectMakeMuDic.end(),
                                       [&](const auto& pick) { return pick.second == text; });
        if (!taken) return text;
    }
    return {};
}

// The slot must be a number in text form, as std::stoi throws on an empty string. Old badges go
// first, so a cell never carries two.
void FlashingPhotoViewController::addBadge(const UICollectionViewCellPtr& cell, const std::string& slot) {
    while (auto old = cell->contentView()->viewWithTag(FlashingPhotoCustomView::kBadgeTag))
        old->removeFromSuperview();
    // The badge scales with the screen: 22 points at a width of 375, about 24.3 at 414. It sits
    // flush in the cell's bottom right corner.
    const CGFloat side = UIScreen::mainScreen().bounds().size.width * 22 / 375;
    auto badge = UILabelCustomLabInit::InitLabWithBGColor("ff5c7f", UIColor::whiteColor(), "", 15,
                                                          std::to_string(std::stoi(slot) + 1),
                                                          NSTextAlignment::Center);
    badge->tag = FlashingPhotoCustomView::kBadgeTag;
    const CGSize size = cell->bounds().size;
    badge->setFrame(CGRectMake(size.width - side, size.height - side, side, side));
    cell->contentView()->addSubview(badge);
}

void FlashingPhotoViewController::tapFlashingPhotoCellSelectAction(const NSIndexPath& indexPath,
                                                                   UICollectionView& collectionView) {
    const std::string key = std::to_string(indexPath.item);
    // This is null when the cell isn't on screen, so the pick is recorded either way and only the
    // badge work depends on the cell.
    auto cell = collectionView.cellForItemAtIndexPath(indexPath);
    if (auto pick = selectMakeMuDic.find(key); pick != selectMakeMuDic.end()) {
        if (cell)
            while (auto badge = cell->contentView()->viewWithTag(FlashingPhotoCustomView::kBadgeTag))
                badge->removeFromSuperview();
        // The image goes first because its slot is read through the iterator, which erasing the
        // pick invalidates.
        selectImgMuDic.erase(pick->second);
        selectMakeMuDic.erase(pick);
        makeLivePhotoBtnStateMethod();
        return;
    }
    // Checked after the undo branch, so a pick can still be undone when all ten are taken. It also
    // guarantees that lowestFreeSlot finds a slot below.
    if (selectMakeMuDic.size() >= std::size_t(kMaximumPicks)) {
        ToolMgr::showAlertViewWithoutVCTitle(AlbumPhotos::kNoticeTitle, kTooManyMessage,
                                             AlbumPhotos::kOkTitle, "");
        return;
    }
    if (indexPath.item < 0 || std::size_t(indexPath.item) >= phAssetMuArr.size()) return;
    const std::string slot = lowestFreeSlot();
    // Recorded before the image is requested, because the answer is accepted only if it finds this
    // pick.
    selectMakeMuDic[key] = slot;
    auto weak = weakOf(this);
    ImgMgr::getHighFormatImgWithPHAsset(
        phAssetMuArr[std::size_t(indexPath.item)], [weak, key, slot](const UIImagePtr& image) {
            if (!image) return;
            DispatchQueue::main()->async([weak, key, slot, image] {
                auto self = weak.lock();
                if (!self) return;
                // An image whose pick was undone meanwhile is dropped.
                const auto pick = self->selectMakeMuDic.find(key);
                // Comparing the slot as well catches a photo undone and picked again. Say photo 7
                // held "0", was undone, photo 3 took "0", and photo 7 came back with "1": a late
                // answer for 7 and "0" must not overwrite photo 3's image.
                if (pick == self->selectMakeMuDic.end() || pick->second != slot) return;
                self->selectImgMuDic[slot] = image;
                self->makeLivePhotoBtnStateMethod();
            });
        });
    if (cell) addBadge(cell, slot);
    makeLivePhotoBtnStateMethod();
}

void FlashingPhotoViewController::makeLivePhotoBtnStateMethod() {
    if (!flashingPhotoCV || !flashingPhotoCV->makeLivePhotoBtn) return;
    // Counts arrived images, not picks, so the button stays hidden after a first tap until its
    // image is there.
    const bool ready = !selectImgMuDic.empty();
    flashingPhotoCV->makeLivePhotoBtn->setEnabled(ready);
    flashingPhotoCV->makeLivePhotoBtn->setHidden(!ready);
}

// If slots 0 and 2 have images and slot 1 is still waiting, the result is two images, slot 0's
// then slot 2's.
std::vector<UIImagePtr> FlashingPhotoViewController::pickedImagesInOrder() const {
    std::vector<UIImagePtr> images;
    for (int slot = 0; slot < kMaximumPicks; ++slot)
        if (auto it = selectImgMuDic.find(std::to_string(slot)); it != selectImgMuDic.end() && it->second)
            images.push_back(it->second);
    return images;
}

void FlashingPhotoViewController::tapMakeLivePhotoBtnAction() {
    auto images = pickedImagesInOrder();
    if (images.empty()) return;
    auto play = std::make_shared<FlashingPlayViewController>();
    // Set before the push, since the next screen starts building its movie from this array as soon
    // as its view loads.
    play->makeImgArr = std::move(images);
    if (auto navigation = navigationController()) navigation->pushViewController(play, true);
}

void FlashingPhotoViewController::tapBackBtnAction() {
    if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}
