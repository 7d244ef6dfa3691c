/*
 * Lays out the template list over a full-size background, with a large title in the grid's header
 * and a small one in the fixed bar. Scrolling swaps the two: cvScrollSearchOffset shows the bar's
 * title once the header has moved far enough. The owner sets vcTitle and vcSubtitle before
 * configUIInTempleDesCV, fills CVDataArr, and receives taps through tapTempleDesCellSelectBlock.
 * After the list changes, createCollectionView must be called again to reload the grid.
 */
#include "Creation/TempleDesCView.hpp"

#include "Common/ScreenMetrics.hpp"
#include "Creation/TempleDesCollectionViewCell.hpp"
#include "Foundation/WeakSelf.hpp"
#include "Graphics/UIFont.hpp"
#include "Graphics/UIImage.hpp"
#include "UIKit/UICollectionViewFlowLayout.hpp"
#include "UIKit/UIColor.hpp"
#include "UIKit/UIImageViewWebImage.hpp"
#include "UIKit/UIScreen.hpp"

namespace {

CGFloat statusBarOffset() {
    return isTallScreen() ? 44 : 20;
}

}  // namespace

TempleDesCView::TempleDesCView(const CGRect& frame) : UIView(frame) {}

// The 36 points taken off are the 12-point margins and the 12-point gap between columns. A width
// of 375 gives items 169.5 wide, and two of them with the gap fill the grid's 351. The height does
// not depend on the width.
CGSize TempleDesCView::itemSizeForWidth(CGFloat width) {
    return CGSizeMake((width - 12 - 24) / 2, 302);
}

// The order matters twice: the background has to be added first to lie behind the rest, and the
// grid reads the bar's frame to find its own top edge.
void TempleDesCView::configUIInTempleDesCV() {
    createPlayVideo();
    topNavView();
    createCollectionView();
}

void TempleDesCView::createPlayVideo() {
    bgIV = std::make_shared<UIImageView>(bounds());
    bgIV->setImage(UIImage::imageNamed("temDesInnerBG.jpg"));
    bgIV->setContentMode(UIViewContentMode::ScaleAspectFill);
    bgIV->setClipsToBounds(true);
    addSubview(bgIV);
}

void TempleDesCView::topNavView() {
    const CGFloat width = bounds().size.width;
    topNavV = std::make_shared<UIView>(CGRectMake(0, statusBarOffset(), width, 50));
    topNavV->setBackgroundColor(UIColor::clearColor());
    addSubview(topNavV);
    vcTitleLab = std::make_shared<UILabel>(CGRectMake(0, 0, width, 50));
    // The text is copied into the label here, so a title set later does not reach the bar, whereas
    // the header reads vcTitle each time it is built.
    vcTitleLab->setText(vcTitle);
    vcTitleLab->setTextColor(UIColor::whiteColor());
    vcTitleLab->setFont(UIFont::systemFontOfSize(17));
    vcTitleLab->setTextAlignment(NSTextAlignment::Center);
    // Starts hidden because the header's large title is in view until the list is scrolled.
    vcTitleLab->setHidden(true);
    topNavV->addSubview(vcTitleLab);
    backBtn = UIButton::buttonWithType(UIButtonType::Custom);
    auto image = UIImage::imageNamed("backBtnBg");
    backBtn->setImage(image, UIControlStateNormal);
    const CGSize size = image ? image->size() : CGSizeZero;
    // The touch area is 10 points wider and taller than the picture and is centred in the 50-point
    // bar: a picture 20 high gives a button 30 high at y 10.
    backBtn->setFrame(CGRectMake(12, (50 - size.height - 10) / 2, size.width + 10, size.height + 10));
    topNavV->addSubview(backBtn);
}

void TempleDesCView::createCollectionView() {
    // A repeated call only reloads, so the callbacks, the scroll threshold and the item size from
    // the first call stay in force.
    if (mainCV) {
        mainCV->reloadData();
        return;
    }
    const CGFloat width = bounds().size.width;
    const CGFloat top = CGRectGetMaxY(topNavV->frame());
    auto grid =
        std::make_shared<SuperCollectionView>(CGRectMake(12, top, width - 24, bounds().size.height - top),
                                              std::make_shared<UICollectionViewFlowLayout>());
    // Done before the grid is set up, since the grid is told to make its cells from this nib by
    // name.
    TempleDesCollectionViewCell::registerNib();
    grid->InitCVWithBGColor(UIColor::clearColor(), true, CGSizeMake(width, 140), CGSizeZero, kHeaderId,
                            kFooterId, TempleDesCollectionViewCell::kNibName, kCellId);
    // The grid belongs to this view and stores the callbacks, so they hold the view weakly to
    // avoid a cycle.
    auto weak = weakOf(this);
    grid->numberSectionsInCV = [](UICollectionView&) { return NSInteger(1); };
    grid->numberItems = [weak](UICollectionView&, NSInteger) {
        auto self = weak.lock();
        return self ? NSInteger(self->CVDataArr.size()) : NSInteger(0);
    };
    const CGSize item = itemSizeForWidth(width);
    grid->sizeForItem = [item](UICollectionView&, UICollectionViewLayout&, const NSIndexPath&) {
        return item;
    };
    grid->horizontalDis = [](UICollectionView&, UICollectionViewLayout&, NSInteger) { return CGFloat(12); };
    grid->verticalDis = [](UICollectionView&, UICollectionViewLayout&, NSInteger) { return CGFloat(12); };
    grid->sectionHeader = [weak](UICollectionView& view, const std::string& kind,
                                 const NSIndexPath& indexPath) -> UICollectionReusableViewPtr {
        auto header = view.dequeueReusableSupplementaryViewOfKind(kind, kHeaderId, indexPath);
        // Headers are reused too, so the labels of an earlier use are removed before new ones are
        // added. The loop runs over a copy because each removal changes the header's own list.
        const auto old = header->subviews();
        for (const auto& subview : old) subview->removeFromSuperview();
        auto container = std::make_shared<UIView>(header->bounds());
        header->addSubview(container);
        if (auto self = weak.lock()) self->createSectionHeaderView(container);
        return header;
    };
    grid->cellForItem = [weak](UICollectionView& view,
                               const NSIndexPath& indexPath) -> UICollectionViewCellPtr {
        auto self = weak.lock();
        if (!self) return view.dequeueReusableCellWithReuseIdentifier(kCellId, indexPath);
        return self->configureCell(view, indexPath);
    };
    grid->didSelectItem = [weak](UICollectionView& view, const NSIndexPath& indexPath) {
        view.deselectItemAtIndexPath(indexPath, true);
        auto self = weak.lock();
        if (self && self->tapTempleDesCellSelectBlock) self->tapTempleDesCellSelectBlock(indexPath);
    };
    grid->scrollViewDidScrollInCV = [weak](UIScrollView& scrollView) {
        if (auto self = weak.lock()) self->cvScrollSearchOffset(scrollView);
    };
    // The scroll distance at which the bar's title switches, in the grid's content coordinates,
    // where the header's title starts at y 20.
    serachOffsetY = 55;
    mainCV = grid;
    addSubview(grid);
}

void TempleDesCView::createSectionHeaderView(const UIViewPtr& container) {
    const CGFloat width = container->bounds().size.width;
    auto title = std::make_shared<UILabel>(CGRectZero);
    title->setText(vcTitle);
    title->setTextColor(UIColor::whiteColor());
    title->setFont(UIFont::systemFontOfSize(33));
    title->setTextAlignment(NSTextAlignment::Left);
    // Measured after the font and text are set, because the height depends on the font and the
    // subtitle is placed 20 points below the title's bottom edge.
    const CGFloat titleHeight = title->intrinsicContentSize().height;
    title->setFrame(CGRectMake(12, 20, width - 12, titleHeight));
    container->addSubview(title);
    auto subtitle = std::make_shared<UILabel>(CGRectZero);
    subtitle->setText(vcSubtitle);
    subtitle->setTextColor(UIColor::whiteColor()->colorWithAlphaComponent(0.7));
    subtitle->setFont(UIFont::systemFontOfSize(18));
    subtitle->setTextAlignment(NSTextAlignment::Left);
    const CGFloat subtitleHeight = subtitle->intrinsicContentSize().height;
    subtitle->setFrame(CGRectMake(12, CGRectGetMaxY(title->frame()) + 20, width - 12, subtitleHeight));
    container->addSubview(subtitle);
}

// The cover and both texts are set even when the index has no model, so that a reused cell does
// not go on showing its former template. The cell's parts are weak references, and one that is
// gone is skipped.
UICollectionViewCellPtr TempleDesCView::configureCell(UICollectionView& view, const NSIndexPath& indexPath) {
    auto base = view.dequeueReusableCellWithReuseIdentifier(kCellId, indexPath);
    auto cell = std::dynamic_pointer_cast<TempleDesCollectionViewCell>(base);
    // A cell of another class is returned as it is, without any template data.
    if (!cell) return base;
    cell->setClipsToBounds(true);
    cell->layer()->setCornerRadius(12);
    const NSInteger i = indexPath.item;
    const TemDesModelPtr model =
        i >= 0 && std::size_t(i) < CVDataArr.size() ? CVDataArr[std::size_t(i)] : nullptr;
    if (auto cover = cell->templeDesBgIV.lock())
        WebImage::setImage(*cover, model ? model->videoImg : "", UIImage::imageNamed("placeholder_img"));
    if (auto title = cell->templeDesTilte.lock()) title->setText(model ? model->videoName : "");
    if (auto type = cell->templeDesType.lock()) type->setText(model ? model->videoType : "");
    return cell;
}

void TempleDesCView::cvScrollSearchOffset(UIScrollView& scrollView) {
    const CGFloat y = scrollView.contentOffset().y;
    // At exactly the threshold neither branch runs and the title keeps its state: with 55, an
    // offset of 56 shows it and 54 hides it.
    if (y > serachOffsetY) {
        vcTitleLab->setHidden(false);
    } else if (y < serachOffsetY) {
        vcTitleLab->setHidden(true);
    }
}
