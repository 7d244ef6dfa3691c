/*
 * Draws the list screen and hands taps back to its owner through tapMyMakeViewCellBlock. The
 * factory builds the top bar first, because the grid is placed by the bar's bottom edge. The owner
 * then fills listDataMuArr and asks for either the grid or the empty-state picture. The grid
 * copies nothing from that list: its callbacks read it each time the collection view asks, so a
 * change to the list needs another call to createListCollectionViewWithRefresh to show.
 */
#include "Creation/MyMakeView.hpp"

#include "Common/UILabelCustomLabInit.hpp"
#include "Foundation/WeakSelf.hpp"
#include "Graphics/UIImage.hpp"
#include "Media/ImgMgr.hpp"
#include "UIKit/UICollectionViewFlowLayout.hpp"
#include "UIKit/UIColor.hpp"
#include "UIKit/UILabel.hpp"

// Use this rather than the constructor alone: the constructor leaves topSearchOrBackView null, and
// building the grid reads that view's frame without a check.
MyMakeViewPtr MyMakeView::initWithFrame(const CGRect& frame) {
    auto view = std::make_shared<MyMakeView>(frame);
    view->createTopNavView();
    return view;
}

MyMakeView::MyMakeView(const CGRect& frame) : UIView(frame) {}

// The 44 taken off is the 16-point margin on both sides plus the 12-point gap between the columns.
// A width of 375 gives items 165.5 wide and about 278.2 tall.
CGSize MyMakeView::itemSizeForWidth(CGFloat width) {
    const float itemWidth = (static_cast<float>(width) - 12 - 32) / 2;
    return CGSizeMake(itemWidth, itemWidth * 1.680722891566265);
}

// The bar's height scales with the width: 44 points at a width of 375, 88 at 750.
void MyMakeView::createTopNavView() {
    const CGFloat width = bounds().size.width;
    const CGFloat height = width * 44 / 375;
    topSearchOrBackView = std::make_shared<UIView>(CGRectMake(0, 0, width, height));
    topSearchOrBackView->setBackgroundColor(UIColor::clearColor());
    addSubview(topSearchOrBackView);

    backBtn = UIButton::buttonWithType(UIButtonType::Custom);
    auto image = UIImage::imageNamed("blackback_img");
    backBtn->setImage(image, UIControlStateNormal);
    const CGSize size = image ? image->size() : CGSizeZero;
    // The button is larger than its picture by 12 points left and right and 10 above and below,
    // which widens the touch area while keeping the picture centred in the bar. Without a picture
    // it is still a 24 by 20 button.
    backBtn->setFrame(CGRectMake(12, (height - size.height - 20) / 2, size.width + 24, size.height + 20));
    topSearchOrBackView->addSubview(backBtn);

    auto title = UILabelCustomLabInit::InitLabWithBGColor(
        "", UIColor::colorWithRed(38 / 255.0, 36 / 255.0, 58 / 255.0, 1), "", 17, "我的制作",
        NSTextAlignment::Center);
    // The label has to be sized to its text before its frame is read, since both the centring and
    // the final size come from that measurement.
    title->sizeToFit();
    const CGSize titleSize = title->frame().size;
    title->setFrame(CGRectMake((width - titleSize.width) / 2,
                               CGRectGetMidY(backBtn->frame()) - titleSize.height / 2, titleSize.width,
                               titleSize.height));
    topSearchOrBackView->addSubview(title);
}

void MyMakeView::createListCollectionViewWithRefresh() {
    if (listCollectionView) {
        listCollectionView->reloadData();
        return;
    }
    const CGFloat width = bounds().size.width;
    const CGFloat top = CGRectGetMaxY(topSearchOrBackView->frame()) + 24.5;
    auto grid =
        std::make_shared<SuperCollectionView>(CGRectMake(16, top, width - 32, bounds().size.height - top),
                                              std::make_shared<UICollectionViewFlowLayout>());
    grid->initCVInQVUseCellClassWithBGColor(UIColor::clearColor(), false, CGSizeZero, CGSizeZero, "", "",
                                            SuperCollectionView::cellClass<UICollectionViewCell>(), kCellId);
    // The grid is owned by this view and keeps these callbacks, so a strong capture would form a
    // cycle and neither would be freed.
    auto weak = weakOf(this);
    grid->numberSectionsInCV = [](UICollectionView&) { return NSInteger(1); };
    grid->numberItems = [weak](UICollectionView&, NSInteger) {
        auto self = weak.lock();
        return self ? NSInteger(self->listDataMuArr.size()) : NSInteger(0);
    };
    // Worked out once and captured by value, so a later change of the view's width does not resize
    // the items. At a width of 375 two items and the gap take 165.5 + 12 + 165.5 = 343, exactly
    // the grid's width of 375 − 32.
    const CGSize item = itemSizeForWidth(width);
    grid->sizeForItem = [item](UICollectionView&, UICollectionViewLayout&, const NSIndexPath&) {
        return item;
    };
    grid->horizontalDis = [](UICollectionView&, UICollectionViewLayout&, NSInteger) { return CGFloat(12); };
    grid->verticalDis = [](UICollectionView&, UICollectionViewLayout&, NSInteger) { return CGFloat(12); };
    grid->cellForItem = [weak](UICollectionView& view,
                               const NSIndexPath& indexPath) -> UICollectionViewCellPtr {
        auto self = weak.lock();
        if (!self) return view.dequeueReusableCellWithReuseIdentifier(kCellId, indexPath);
        return self->configureCell(view, indexPath);
    };
    grid->didSelectItem = [weak](UICollectionView& view, const NSIndexPath& indexPath) {
        view.deselectItemAtIndexPath(indexPath, true);
        auto self = weak.lock();
        if (self && self->tapMyMakeViewCellBlock) self->tapMyMakeViewCellBlock(indexPath.item);
    };
    listCollectionView = grid;
    addSubview(grid);
}

UICollectionViewCellPtr MyMakeView::configureCell(UICollectionView& view, const NSIndexPath& indexPath) {
    auto cell = view.dequeueReusableCellWithReuseIdentifier(kCellId, indexPath);
    const UIViewPtr& content = cell->contentView();
    // Cells are reused, so the picture from an earlier use must go first or they would pile up.
    // The list is copied because removing a subview changes the original.
    const auto old = content->subviews();
    for (const auto& subview : old) subview->removeFromSuperview();
    cell->setClipsToBounds(true);
    cell->layer()->setCornerRadius(5);
    auto imageView = std::make_shared<UIImageView>(content->bounds());
    imageView->setContentMode(UIViewContentMode::ScaleAspectFill);
    imageView->setClipsToBounds(true);
    imageView->setImage(UIImage::imageNamed("placeholder_img"));
    content->addSubview(imageView);
    const NSInteger i = indexPath.item;
    // An index outside the list leaves the placeholder in place. Entries inside the list must not
    // be null, as they are used unchecked below.
    if (i < 0 || std::size_t(i) >= listDataMuArr.size()) return cell;
    const MyMakeModelPtr& model = listDataMuArr[std::size_t(i)];
    // Taken once per screen, the first time the cell shows.
    if (!model->previewImg) model->previewImg = ImgMgr::getQVThumbnailImageFromVideo(model->videoPath);
    imageView->setImage(model->previewImg);
    return cell;
}

// The picture is centred at its own size, and the grid is hidden rather than removed, so it keeps
// its callbacks.
void MyMakeView::createNullView() {
    if (listCollectionView) listCollectionView->setHidden(true);
    if (resultNilIV) {
        resultNilIV->setHidden(false);
        return;
    }
    resultNilIV = std::make_shared<UIImageView>(UIImage::imageNamed("searchResultNil"));
    const CGSize size = resultNilIV->image() ? resultNilIV->image()->size() : CGSizeZero;
    resultNilIV->setFrame(CGRectMake((bounds().size.width - size.width) / 2,
                                     (bounds().size.height - size.height) / 2, size.width, size.height));
    addSubview(resultNilIV);
}
