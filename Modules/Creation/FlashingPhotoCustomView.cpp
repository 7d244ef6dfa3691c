#include "Creation/FlashingPhotoCustomView.hpp"

#include "Creation/Makers/MakerSupport.hpp"
#include "Creation/VideoMakeCollectionViewCell.hpp"
#include "Foundation/DispatchQueue.hpp"
#include "Foundation/WeakSelf.hpp"
#include "Media/ImgMgr.hpp"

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
    if (mainCV) {
        mainCV->reloadData();
        return;
    }
    VideoMakeCollectionViewCell::registerNib();
    const CGFloat width = bounds().size.width;
    const CGFloat top = topNavV ? CGRectGetMaxY(topNavV->frame()) : 0;
    mainCV = std::make_shared<SuperCollectionView>(CGRectMake(0, top, width, bounds().size.height - top),
                                                   std::make_shared<UICollectionViewFlowLayout>());
    mainCV->contentInsetAdjustmentBehavior = UIScrollViewContentInsetAdjustmentBehavior::Never;
    mainCV->InitCVWithBGColor(UIColor::clearColor(), true, CGSizeMake(width, 140), CGSizeZero, kHeaderId,
                              kFooterId, VideoMakeCollectionViewCell::kNibName, kCellId);
    serachOffsetY = 55;
    auto weak = weakOf(this);
    mainCV->numberSectionsInCV = [](UICollectionView&) -> NSInteger { return 1; };
    mainCV->numberItems = [weak](UICollectionView&, NSInteger) -> NSInteger {
        auto self = weak.lock();
        return self ? NSInteger(self->phassetArray.size()) : 0;
    };
    mainCV->sizeForItem = [width](UICollectionView&, UICollectionViewLayout&, const NSIndexPath&) {
        const CGFloat side = float((width - 12) / 3);
        return CGSizeMake(side, side);
    };
    mainCV->horizontalDis = [](UICollectionView&, UICollectionViewLayout&, NSInteger) { return CGFloat(3); };
    mainCV->verticalDis = [](UICollectionView&, UICollectionViewLayout&, NSInteger) { return CGFloat(3); };
    mainCV->sectionHeader = [weak](UICollectionView& cv, const std::string& kind,
                                   const NSIndexPath& indexPath) -> UICollectionReusableViewPtr {
        auto header = cv.dequeueReusableSupplementaryViewOfKind(kind, kHeaderId, indexPath);
        auto self = weak.lock();
        if (!self || !header) return header;
        for (const auto& subview : std::vector<UIViewPtr>(header->subviews())) subview->removeFromSuperview();
        auto container = std::make_shared<UIView>(header->bounds());
        header->addSubview(container);
        self->createSectionHeaderViewInFlashingPhoto(container);
        return header;
    };
    mainCV->cellForItem = [weak](UICollectionView& cv,
                                 const NSIndexPath& indexPath) -> UICollectionViewCellPtr {
        if (auto self = weak.lock()) return self->configureCell(cv, indexPath);
        return cv.dequeueReusableCellWithReuseIdentifier(kCellId, indexPath);
    };
    mainCV->didSelectItem = [weak](UICollectionView& cv, const NSIndexPath& indexPath) {
        cv.deselectItemAtIndexPath(indexPath, true);
        auto self = weak.lock();
        if (self && self->tapFlashingPhotoCellSelectBlock)
            self->tapFlashingPhotoCellSelectBlock(indexPath, cv);
    };
    mainCV->scrollViewDidScrollInCV = [weak](UIScrollView& scrollView) {
        if (auto self = weak.lock()) self->cvScrollSearchOffsetInVFlashingPhoto(scrollView);
    };
    addSubview(mainCV);
    if (makeLivePhotoBtn) bringSubviewToFront(makeLivePhotoBtn);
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
    if (auto nibCell = std::dynamic_pointer_cast<VideoMakeCollectionViewCell>(cell))
        if (auto background = nibCell->videoMakeCellBg.lock()) background->setHidden(true);
    while (auto old = cell->contentView()->viewWithTag(kThumbnailTag)) old->removeFromSuperview();
    while (auto old = cell->contentView()->viewWithTag(kBadgeTag)) old->removeFromSuperview();
    if (indexPath.item < 0 || std::size_t(indexPath.item) >= phassetArray.size()) return cell;
    const FlashPhotoModelPtr model = phassetArray[std::size_t(indexPath.item)];

    const CGSize size = cell->bounds().size;
    auto thumbnail = std::make_shared<UIImageView>(CGRectMake(0, 0, size.width, size.height));
    thumbnail->tag = kThumbnailTag;
    thumbnail->setContentMode(UIViewContentMode::ScaleAspectFill);
    thumbnail->setClipsToBounds(true);
    cell->contentView()->addSubview(thumbnail);
    if (model->previewImg) {
        thumbnail->setImage(model->previewImg);
    } else {
        std::weak_ptr<UIImageView> weakThumbnail = thumbnail;
        std::weak_ptr<FlashPhotoModel> weakModel = model;
        ImgMgr::getVideoImageFromPHAsset(model->imgPhasset,
                                         [weakThumbnail, weakModel](const UIImagePtr& image) {
                                             DispatchQueue::main()->async([weakThumbnail, weakModel, image] {
                                                 // The first answer is kept and shown by every cell.
                                                 auto m = weakModel.lock();
                                                 if (m && !m->previewImg) m->previewImg = image;
                                                 const UIImagePtr shown = m ? m->previewImg : image;
                                                 if (auto view = weakThumbnail.lock()) view->setImage(shown);
                                             });
                                         });
    }
    if (decorateCellBlock) decorateCellBlock(cell, indexPath);
    return cell;
}
