/*
 * Lays out a video picker as a background, a top bar and a grid, and fills the grid's cells from
 * dataArr. The owner sets the titles and then calls configUIInVideoMake; after changing dataArr it
 * calls createCollectionViewAndRefreshInVideoMake again, which reloads the existing grid. Hooks
 * passed to PickerGrid lead item counts, header filling, cells, taps and scrolling back into this
 * view, and taps go on to the owner's block.
 */
#include "Creation/VideoMakeCustomView.hpp"

#include "Common/UILabelCustomLabInit.hpp"
#include "Creation/Makers/AlbumPhotos.hpp"
#include "Creation/Makers/MakerSupport.hpp"
#include "Creation/Makers/PickerGrid.hpp"
#include "UIKit/UIScreen.hpp"

// The top bar has to come before the grid, since PickerGrid::make is given topNavV.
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
    // Index 0 keeps the picture behind the other subviews whatever has been added before.
    insertSubviewAtIndex(backgroundIV, 0);
}

void VideoMakeCustomView::topNavView() {
    // The call also hands back the back button and the small title label through the two pointers.
    // No action is attached to the button here.
    topNavV = MakerSupport::pickerTopBar(bounds().size.width, vcTitle, &backBtn, &vcTitleLab);
    addSubview(topNavV);
}

void VideoMakeCustomView::createCollectionViewAndRefreshInVideoMake() {
    if (mainCV) {
        mainCV->reloadData();
        return;
    }
    const CGFloat width = bounds().size.width;
    mainCV = PickerGrid::make(*this, topNavV);
    mainCV->initCVInQVUseCellClassWithBGColor(
        UIColor::clearColor(), true, CGSizeMake(width, 140), CGSizeZero, kHeaderId, kFooterId,
        SuperCollectionView::cellClass<UICollectionViewCell>(), kCellId);
    // Set before the scroll hook is wired, because the hook compares the grid's offset with it.
    serachOffsetY = 55;
    // The hooks receive the view as an argument instead of capturing it, so they hold no pointer
    // to it themselves.
    PickerGridHooks<VideoMakeCustomView> hooks;
    hooks.itemCount = [](VideoMakeCustomView& self) { return NSInteger(self.dataArr.size()); };
    hooks.fillHeader = &VideoMakeCustomView::createSectionHeaderViewInVideoMake;
    hooks.cellForItem = &VideoMakeCustomView::configureCell;
    hooks.didSelect = [](VideoMakeCustomView& self, UICollectionView&, const NSIndexPath& indexPath) {
        if (self.tapVideoMakeCellSelectBlock) self.tapVideoMakeCellSelectBlock(indexPath);
    };
    hooks.didScroll = &VideoMakeCustomView::cvScrollSearchOffsetInVideoMake;
    PickerGrid::wire(*mainCV, this, width, kHeaderId, kCellId, std::move(hooks));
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
    // Reused cells still carry the old thumbnail and badge, which would pile up under the new
    // ones. Both loops walk a copy because removeFromSuperview changes the list being read; the
    // content view itself is kept.
    for (const auto& subview : std::vector<UIViewPtr>(cell->subviews()))
        if (subview != cell->contentView()) subview->removeFromSuperview();
    for (const auto& subview : std::vector<UIViewPtr>(cell->contentView()->subviews()))
        subview->removeFromSuperview();
    // An index outside dataArr yields the emptied cell rather than reading past the end.
    if (indexPath.item < 0 || std::size_t(indexPath.item) >= dataArr.size()) return cell;
    const VideoModelPtr model = dataArr[std::size_t(indexPath.item)];
    const CGSize size = cell->bounds().size;

    PickerGrid::addThumbnail(*cell, model, &VideoModel::videoPreviewImg, &VideoModel::thumbnailRequest,
                             model->videoPhasset);

    const CGFloat screenWidth = UIScreen::mainScreen().bounds().size.width;
    const CGFloat badgeHeight = screenWidth * 14 / 375;
    auto play = std::make_shared<UIImageView>(UIImage::imageNamed(kPlayImageName));
    auto durationLab = UILabelCustomLabInit::InitLabWithBGColor(
        "", UIColor::whiteColor(), "", 9, model->videoDuration.empty() ? "0:00" : model->videoDuration,
        NSTextAlignment::Right);
    durationLab->sizeToFit();
    const CGSize playSize = play->image() ? play->image()->size() : CGSizeZero;
    const CGSize textSize = durationLab->frame().size;
    // The 20 pt cover the gaps and some slack. With an icon 8 wide and text 22 wide the badge is
    // 50: the icon spans 5 to 13 and the label 15 to 47, leaving 10 pt spare, which right
    // alignment puts before the text.
    const CGFloat badgeWidth = playSize.width + textSize.width + 20;
    // The badge sits 6 pt from the right and bottom edges: in a 120 pt square cell, a 50 by 14
    // badge starts at (64, 100).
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

void VideoMakeCustomView::clearVideoPlayerInVideoMake() {
    // Clearing the pointer at the end makes a repeated call harmless.
    if (!topPlayVideoView) return;
    topPlayVideoView->avPlayPause();
    topPlayVideoView->clearAVPlayerView();
    topPlayVideoView->removeFromSuperview();
    topPlayVideoView = nullptr;
}

void VideoMakeCustomView::getVideoPathFromPHAsset(
    const PHAssetPtr& asset,
    std::function<void(const std::string& path, const std::string& text, bool flag, const AVAssetPtr& asset)>
        complete) {
    // The text and flag given to complete are constants, so callers learn the outcome from path
    // and video alone.
    AlbumPhotos::requestVideoPath(
        asset, PHVideoRequestOptionsDeliveryModeMediumQualityFormat,
        [complete = std::move(complete)](const std::string& path, const AVAssetPtr& video) {
            if (complete) complete(path, "", false, video);
        });
}
