#include "Creation/VideoMakeCustomView.hpp"

#include "Common/UILabelCustomLabInit.hpp"
#include "Creation/Makers/MakerSupport.hpp"
#include "Foundation/DispatchQueue.hpp"
#include "Foundation/WeakSelf.hpp"
#include "Media/ImgMgr.hpp"
#include "UIKit/UIScreen.hpp"

void VideoMakeCustomView::configUIInVideoMake() {
    createPlayVideo();
    topNavView();
    createCollectionViewAndRefreshInVideoMake();
}

void VideoMakeCustomView::createPlayVideo() {
    backgroundIV = std::make_shared<UIImageView>(bounds());
    backgroundIV->setImage(UIImage::imageNamed(kBackgroundImageName));
    backgroundIV->setContentMode(UIViewContentMode::ScaleAspectFill);
    backgroundIV->setClipsToBounds(true);
    insertSubviewAtIndex(backgroundIV, 0);
}

void VideoMakeCustomView::topNavView() {
    topNavV = MakerSupport::pickerTopBar(bounds().size.width, vcTitle, &backBtn, &vcTitleLab);
    addSubview(topNavV);
}

void VideoMakeCustomView::createCollectionViewAndRefreshInVideoMake() {
    if (mainCV) {
        mainCV->reloadData();
        return;
    }
    const CGFloat width = bounds().size.width;
    const CGFloat top = topNavV ? CGRectGetMaxY(topNavV->frame()) : 0;
    mainCV = std::make_shared<SuperCollectionView>(CGRectMake(0, top, width, bounds().size.height - top),
                                                   std::make_shared<UICollectionViewFlowLayout>());
    mainCV->contentInsetAdjustmentBehavior = UIScrollViewContentInsetAdjustmentBehavior::Never;
    mainCV->initCVInQVUseCellClassWithBGColor(
        UIColor::clearColor(), true, CGSizeMake(width, 140), CGSizeZero, kHeaderId, kFooterId,
        SuperCollectionView::cellClass<UICollectionViewCell>(), kCellId);
    serachOffsetY = 55;
    auto weak = weakOf(this);
    mainCV->numberSectionsInCV = [](UICollectionView&) -> NSInteger { return 1; };
    mainCV->numberItems = [weak](UICollectionView&, NSInteger) -> NSInteger {
        auto self = weak.lock();
        return self ? NSInteger(self->dataArr.size()) : 0;
    };
    mainCV->sizeForItem = [width](UICollectionView&, UICollectionViewLayout&, const NSIndexPath&) {
        const CGFloat side = itemSide(width);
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
        self->createSectionHeaderViewInVideoMake(container);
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
        if (self && self->tapVideoMakeCellSelectBlock) self->tapVideoMakeCellSelectBlock(indexPath);
    };
    mainCV->scrollViewDidScrollInCV = [weak](UIScrollView& scrollView) {
        if (auto self = weak.lock()) self->cvScrollSearchOffsetInVideoMake(scrollView);
    };
    addSubview(mainCV);
}

void VideoMakeCustomView::createSectionHeaderViewInVideoMake(const UIViewPtr& headerContainer) {
    MakerSupport::fillPickerHeader(headerContainer, vcTitle, vcSubtitle);
}

void VideoMakeCustomView::cvScrollSearchOffsetInVideoMake(UIScrollView& scrollView) {
    if (vcTitleLab)
        MakerSupport::applyPickerTitleRule(*vcTitleLab, scrollView.contentOffset().y, serachOffsetY);
}

UICollectionViewCellPtr VideoMakeCustomView::configureCell(UICollectionView& cv,
                                                           const NSIndexPath& indexPath) {
    auto cell = cv.dequeueReusableCellWithReuseIdentifier(kCellId, indexPath);
    for (const auto& subview : std::vector<UIViewPtr>(cell->subviews()))
        if (subview != cell->contentView()) subview->removeFromSuperview();
    for (const auto& subview : std::vector<UIViewPtr>(cell->contentView()->subviews()))
        subview->removeFromSuperview();
    if (indexPath.item < 0 || std::size_t(indexPath.item) >= dataArr.size()) return cell;
    const VideoModelPtr model = dataArr[std::size_t(indexPath.item)];
    const CGSize size = cell->bounds().size;

    auto thumbnail = std::make_shared<UIImageView>(CGRectMake(0, 0, size.width, size.height));
    thumbnail->setContentMode(UIViewContentMode::ScaleAspectFill);
    thumbnail->setClipsToBounds(true);
    cell->contentView()->addSubview(thumbnail);
    if (model->videoPreviewImg) {
        thumbnail->setImage(model->videoPreviewImg);
    } else {
        std::weak_ptr<UIImageView> weakThumbnail = thumbnail;
        std::weak_ptr<VideoModel> weakModel = model;
        ImgMgr::getVideoImageFromPHAsset(model->videoPhasset,
                                         [weakThumbnail, weakModel](const UIImagePtr& image) {
                                             DispatchQueue::main()->async([weakThumbnail, weakModel, image] {
                                                 // Cells made again before the first answer ask again:
                                                 // the first answer is kept and shown by all of them.
                                                 auto m = weakModel.lock();
                                                 if (m && !m->videoPreviewImg) m->videoPreviewImg = image;
                                                 const UIImagePtr shown = m ? m->videoPreviewImg : image;
                                                 if (auto view = weakThumbnail.lock()) view->setImage(shown);
                                             });
                                         });
    }

    const CGFloat screenWidth = UIScreen::mainScreen().bounds().size.width;
    const CGFloat badgeHeight = screenWidth * 14 / 375;
    auto play = std::make_shared<UIImageView>(UIImage::imageNamed(kPlayImageName));
    auto durationLab = UILabelCustomLabInit::InitLabWithBGColor(
        "", UIColor::whiteColor(), "", 9, model->videoDuration.empty() ? "0:00" : model->videoDuration,
        NSTextAlignment::Right);
    durationLab->sizeToFit();
    const CGSize playSize = play->image() ? play->image()->size() : CGSizeZero;
    const CGSize textSize = durationLab->frame().size;
    const CGFloat badgeWidth = playSize.width + textSize.width + 20;
    auto badge = std::make_shared<UIImageView>(
        CGRectMake(size.width - 6 - badgeWidth, size.height - 6 - badgeHeight, badgeWidth, badgeHeight));
    badge->setImage(UIImage::imageNamed(kBadgeImageName));
    cell->contentView()->addSubview(badge);
    play->setFrame(CGRectMake(5, (badgeHeight - playSize.height) / 2, playSize.width, playSize.height));
    badge->addSubview(play);
    // Left 2 pt after the icon, right 3 pt before the badge's edge.
    const CGFloat labLeft = CGRectGetMaxX(play->frame()) + 2;
    durationLab->setFrame(
        CGRectMake(labLeft, (badgeHeight - textSize.height) / 2, badgeWidth - 3 - labLeft, textSize.height));
    badge->addSubview(durationLab);
    return cell;
}
