/*
 * Lays out a photo picker page in layers: a background image, a top bar, the grid and, when
 * wanted, a make button. The owner sets its texts and blocks, calls configUIInFlashingPhoto once,
 * and later hands photos to showPhotos, which stores them and reloads the grid. PickerGrid calls
 * back through hooks that read phassetArray, while taps and cell decoration are passed on to the
 * owner's blocks.
 */
#include "Creation/FlashingPhotoCustomView.hpp"

#include "Creation/Makers/MakerSupport.hpp"
#include "Creation/Makers/PickerGrid.hpp"
#include "Creation/VideoMakeCollectionViewCell.hpp"

// vcTitle must be set before this call, because the top bar takes it here. The bar also comes
// before the grid, which is positioned from topNavV.
void FlashingPhotoCustomView::configUIInFlashingPhoto() {
    createPlayAnimateImg();
    topNavView();
    createCollectionViewAndRefreshInFlashingPhoto();
    if (!isDynamicB) createMakeFlashingPhotoBtn();
}

void FlashingPhotoCustomView::createPlayAnimateImg() {
    auto background = std::make_shared<UIImageView>(bounds());
    background->setImage(UIImage::imageNamed(kBackgroundImageName));
    background->setContentMode(UIViewContentMode::ScaleAspectFill);
    background->setClipsToBounds(true);
    insertSubviewAtIndex(background, 0);
}

void FlashingPhotoCustomView::topNavView() {
    topNavV = MakerSupport::pickerTopBar(bounds().size.width, vcTitle, &backBtn, &vcTitleLab);
    addSubview(topNavV);
}

void FlashingPhotoCustomView::createCollectionViewAndRefreshInFlashingPhoto() {
    // The grid is built once; later calls only reload it, so showPhotos can be called repeatedly
    // without stacking grids or wiring the hooks twice.
    if (mainCV) {
        mainCV->reloadData();
        return;
    }
    VideoMakeCollectionViewCell::registerNib();
    const CGFloat width = bounds().size.width;
    mainCV = PickerGrid::make(*this, topNavV);
    mainCV->InitCVWithBGColor(UIColor::clearColor(), true, CGSizeMake(width, 140), CGSizeZero, kHeaderId,
                              kFooterId, VideoMakeCollectionViewCell::kNibName, kCellId);
    // The scroll offset handed to the title rule on every scroll, together with the current
    // offset.
    serachOffsetY = 55;
    PickerGridHooks<FlashingPhotoCustomView> hooks;
    hooks.itemCount = [](FlashingPhotoCustomView& self) { return NSInteger(self.phassetArray.size()); };
    hooks.fillHeader = &FlashingPhotoCustomView::createSectionHeaderViewInFlashingPhoto;
    hooks.cellForItem = &FlashingPhotoCustomView::configureCell;
    hooks.didSelect = [](FlashingPhotoCustomView& self, UICollectionView& cv, const NSIndexPath& indexPath) {
        if (self.tapFlashingPhotoCellSelectBlock) self.tapFlashingPhotoCellSelectBlock(indexPath, cv);
    };
    hooks.didScroll = &FlashingPhotoCustomView::cvScrollSearchOffsetInVFlashingPhoto;
    PickerGrid::wire(*mainCV, this, width, kHeaderId, kCellId, std::move(hooks));
    addSubview(mainCV);
    // A grid built after the make button would otherwise cover it.
    if (makeLivePhotoBtn) bringSubviewToFront(makeLivePhotoBtn);
}

void FlashingPhotoCustomView::showPhotos(std::vector<FlashPhotoModelPtr> models) {
    phassetArray = std::move(models);
    createCollectionViewAndRefreshInFlashingPhoto();
}

void FlashingPhotoCustomView::createMakeFlashingPhotoBtn() {
    makeLivePhotoBtn =
        MakerSupport::mainButton(MakerSupport::kMakeTitle, bounds().size.width, bounds().size.height);
    addSubview(makeLivePhotoBtn);
}

void FlashingPhotoCustomView::createSectionHeaderViewInFlashingPhoto(const UIViewPtr& headerContainer) {
    MakerSupport::fillPickerHeader(headerContainer, vcTitle, vcSubtitle);
}

void FlashingPhotoCustomView::cvScrollSearchOffsetInVFlashingPhoto(UIScrollView& scrollView) {
    if (vcTitleLab)
        MakerSupport::applyPickerTitleRule(*vcTitleLab, scrollView.contentOffset().y, serachOffsetY);
}

UICollectionViewCellPtr FlashingPhotoCustomView::configureCell(UICollectionView& cv,
                                                               const NSIndexPath& indexPath) {
    auto cell = cv.dequeueReusableCellWithReuseIdentifier(kCellId, indexPath);
    // A reused cell still carries its previous photo's views. They are found by tag and removed
    // until none is left, so neither an old thumbnail nor an old badge shows through.
    if (auto nibCell = std::dynamic_pointer_cast<VideoMakeCollectionViewCell>(cell))
        if (auto background = nibCell->videoMakeCellBg.lock()) background->setHidden(true);
    while (auto old = cell->contentView()->viewWithTag(kThumbnailTag)) old->removeFromSuperview();
    while (auto old = cell->contentView()->viewWithTag(kBadgeTag)) old->removeFromSuperview();
    // An index outside the array yields the cleaned, empty cell instead of reading past the end.
    if (indexPath.item < 0 || std::size_t(indexPath.item) >= phassetArray.size()) return cell;
    const FlashPhotoModelPtr model = phassetArray[std::size_t(indexPath.item)];

    // The member pointers tell the helper where in the model to keep the image and the request
    // number; the tag lets the next reuse find this view.
    PickerGrid::addThumbnail(*cell, model, &FlashPhotoModel::previewImg, &FlashPhotoModel::thumbnailRequest,
                             model->imgPhasset)
        ->tag = kThumbnailTag;
    if (decorateCellBlock) decorateCellBlock(cell, indexPath);
    return cell;
}
