/*
 * Builds a navigation bar and the parts of a category grid. A host makes the bar with
 * createTopView; the empty image and the grid are made on first call and reused after that. The
 * grid reads modelDataArr live through its callbacks, so data goes into that vector first and
 * createCollectionViewInSortSuperView then builds or reloads the grid. Grid and empty image take
 * turns: showing one hides the other. A banner slot, if there is one, decides where the grid's top
 * sits, and the footer can only be attached once the grid exists.
 */
#include "Categories/SortSuperView.hpp"

#include "Common/SafetyArr.hpp"
#include "Common/ScreenMetrics.hpp"
#include "Common/UILabelCustomLabInit.hpp"
#include "Foundation/WeakSelf.hpp"
#include "Graphics/UIFont.hpp"
#include "Graphics/UIImage.hpp"
#include "UIKit/LayoutConstraints.hpp"
#include "UIKit/RefreshFooter.hpp"
#include "UIKit/UIImageViewWebImage.hpp"

// --- The bar ---------------------------------------------------------------------------------------------

CGFloat SortSuperView::barTop() {
    return isTallScreen() ? 44 : 20;
}

void SortSuperView::createTopView() {
    auto self = sharedOf(this);

    navView = std::make_shared<UIView>();
    addSubview(navView);
    makeConstraints(navView, [&](ConstraintMaker& make) {
        make.top().equalTo(self).offset(barTop());
        make.left().right().equalTo(self);
        make.height().equalTo(kBarHeight);
    });

    backBtn = UIButton::buttonWithType(UIButtonType::Custom);
    const auto backImage = UIImage::imageNamed("blackback_img");
    backBtn->setImage(backImage, UIControlStateNormal);
    navView->addSubview(backBtn);
    // A missing picture counts as size zero and still leaves a button of 24 by 20. Otherwise the
    // button is the picture plus 24 across and 20 down, so a 20 by 20 picture gets a touch area of
    // 44 by 40.
    const CGSize imageSize = backImage ? backImage->size() : CGSizeZero;
    makeConstraints(backBtn, [&](ConstraintMaker& make) {
        make.left().equalTo(navView);
        make.centerY().equalTo(navView);
        make.size().equalTo(CGSizeMake(imageSize.width + 24, imageSize.height + 20));
    });

    navLab = UILabelCustomLabInit::InitLabWithBGColor(
        "", UIColor::colorWithRed(38 / 255.0, 36 / 255.0, 58 / 255.0, 1), "", 16, kDefaultTitle,
        NSTextAlignment::Center);
    navLab->setFont(UIFont::boldSystemFontOfSize(16));
    // Over the whole bar, but touches go through to the back button below it.
    navLab->setUserInteractionEnabled(false);
    navView->addSubview(navLab);
    makeConstraints(navLab, [&](ConstraintMaker& make) { make.edges().equalTo(navView); });
}

// --- The kit ---------------------------------------------------------------------------------------------

void SortSuperView::createBannerView() {
    auto self = sharedOf(this);
    buadBannerView = std::make_shared<UIView>();
    addSubview(buadBannerView);
    makeConstraints(buadBannerView, [&](ConstraintMaker& make) {
        // 108 adds up as the bar's top at 44, its height of 44 and a gap of 20; on other screens
        // it is 20 + 44 + 20 = 84. The height of 10 holds until updateBannerViewWithViewHeight
        // sets another.
        make.top().equalTo(self).offset(isTallScreen() ? 108 : 84);
        make.left().right().equalTo(self);
        make.height().equalTo(10);
    });
}

// Remakes the constraints instead of adding to them, since a second height beside the first would
// conflict. The grid hangs from the slot's bottom, so it moves with the new height. Its bottom now
// ends 83 or 49 above the view's, where creation had pinned it to the view's edge. A part that
// doesn't exist yet is skipped.
void SortSuperView::updateBannerViewWithViewHeight(float height) {
    auto self = sharedOf(this);
    if (buadBannerView) {
        remakeConstraints(buadBannerView, [&](ConstraintMaker& make) {
            make.top().equalTo(self).offset(isTallScreen() ? 108 : 84);
            make.left().right().equalTo(self);
            make.height().equalTo(height);
        });
    }
    if (mainCollectionView) {
        remakeConstraints(mainCollectionView, [&](ConstraintMaker& make) {
            // Without a slot the grid starts right under the bar: 44 + 44 = 88 on tall screens, 20
            // + 44 = 64 on others.
            if (buadBannerView)
                make.top().equalTo(buadBannerView, LayoutAttribute::Bottom).offset(10);
            else
                make.top().equalTo(self).offset(isTallScreen() ? 88 : 64);
            make.left().right().equalTo(self);
            make.bottom().equalTo(self).offset(isTallScreen() ? -83 : -49);
        });
    }
}

void SortSuperView::createNullViewInSortSuperView() {
    // The grid is hidden and not dropped, so its callbacks and footer are still there when
    // createCollectionViewInSortSuperView shows it again.
    if (mainCollectionView) mainCollectionView->setHidden(true);
    if (resultNilIV) {
        resultNilIV->setHidden(false);
        return;
    }
    resultNilIV = std::make_shared<UIImageView>(UIImage::imageNamed("searchResultNil"));
    addSubview(resultNilIV);
    auto self = sharedOf(this);
    makeConstraints(resultNilIV, [&](ConstraintMaker& make) { make.center().equalTo(self); });
}

void SortSuperView::createCollectionViewInSortSuperView() {
    if (resultNilIV) resultNilIV->setHidden(true);
    // Later calls only show and reload the grid. Tile size, spacing and callbacks stay as the
    // first call made them, so a change of isTabSort or of the view's width after that has no
    // effect on them.
    if (mainCollectionView) {
        mainCollectionView->setHidden(false);
        mainCollectionView->reloadData();
        return;
    }
    auto grid =
        std::make_shared<SuperCollectionView>(bounds(), std::make_shared<UICollectionViewFlowLayout>());
    grid->initCVInQVUseCellClassWithBGColor(UIColor::clearColor(), false, CGSizeZero, CGSizeZero, "", "",
                                            SuperCollectionView::cellClass<UICollectionViewCell>(), kCellId);
    mainCollectionView = grid;
    addSubview(grid);
    auto self = sharedOf(this);
    makeConstraints(grid, [&](ConstraintMaker& make) {
        if (buadBannerView)
            make.top().equalTo(buadBannerView, LayoutAttribute::Bottom).offset(10);
        else
            make.top().equalTo(self).offset(isTallScreen() ? 88 : 64);
        make.left().right().bottom().equalTo(self);
    });

    // The geometry is fixed now, from the width the view has at this moment.
    const CGFloat W = bounds().size.width;
    const CGSize screen = UIScreen::mainScreen().bounds().size;
    const bool three = isTabSort;
    // Three columns use 4 at each side and 8 in both gaps, 24 in all: a width of 375 gives (375 -
    // 24) / 3 = 117. Two columns use 12 at each side and 12 between, 36 in all, which gives 169.5.
    // Heights follow the screen: 151 at a screen width of 375, 224 at a screen height of 667. The
    // view must have its width before this call.
    const CGSize item = three ? CGSizeMake((W - 16 - 8) / 3, screen.width * 151 / 375)
                              : CGSizeMake((W - 36) / 2, screen.height * 224 / 667);
    const CGFloat spacing = three ? 8 : 12;
    const CGFloat side = three ? 4 : 12;

    // The view owns the grid and the grid holds these callbacks, so a strong reference would form
    // a cycle and neither would be freed.
    auto weak = weakOf(this);
    grid->numberSectionsInCV = [](UICollectionView&) { return NSInteger(1); };
    grid->numberItems = [weak](UICollectionView&, NSInteger) {
        auto view = weak.lock();
        return view ? NSInteger(view->modelDataArr.size()) : NSInteger(0);
    };
    grid->sizeForItem = [item](UICollectionView&, UICollectionViewLayout&, const NSIndexPath&) {
        return item;
    };
    grid->horizontalDis = [spacing](UICollectionView&, UICollectionViewLayout&, NSInteger) {
        return spacing;
    };
    grid->verticalDis = [spacing](UICollectionView&, UICollectionViewLayout&, NSInteger) { return spacing; };
    grid->insetForSectionAtIndex = [side](UICollectionView&, UICollectionViewLayout&, NSInteger) {
        return UIEdgeInsetsMake(0, side, 0, side);
    };
    grid->cellForItem = [weak](UICollectionView& view,
                               const NSIndexPath& indexPath) -> UICollectionViewCellPtr {
        auto self = weak.lock();
        // The grid has to be given a cell even when the view is gone, so it gets one that isn't
        // filled.
        if (!self) return view.dequeueReusableCellWithReuseIdentifier(kCellId, indexPath);
        return self->kitCell(view, indexPath);
    };
    grid->didSelectItem = [weak](UICollectionView& view, const NSIndexPath& indexPath) {
        view.deselectItemAtIndexPath(indexPath, true);
        auto self = weak.lock();
        if (self && self->tapDidSelectedBlock) self->tapDidSelectedBlock(indexPath);
    };
}

UICollectionViewCellPtr SortSuperView::kitCell(UICollectionView& collectionView,
                                               const NSIndexPath& indexPath) {
    auto cell = collectionView.dequeueReusableCellWithReuseIdentifier(kCellId, indexPath);
    // The sign is tested before the cast, because a negative index would turn into a huge unsigned
    // one. Where no model is found, fillSortTile gets null and draws an empty tile.
    const SortModelPtr* found =
        indexPath.item < 0 ? nullptr
                           : qvSafetyArrayObjectAtIndexVerify(modelDataArr, std::size_t(indexPath.item));
    fillSortTile(*cell, found ? *found : nullptr);
    return cell;
}

void SortSuperView::fillSortTile(UICollectionViewCell& cell, const SortModelPtr& item) {
    cell.layer()->setCornerRadius(5);
    cell.setClipsToBounds(true);
    const UIViewPtr& content = cell.contentView();
    // Cells are reused, so the views of the last filling go first or they would pile up. The list
    // is copied because removing a subview changes the original while the loop runs.
    const auto old = content->subviews();
    for (const auto& subview : old) subview->removeFromSuperview();

    auto imageView = std::make_shared<UIImageView>(content->bounds());
    imageView->setContentMode(UIViewContentMode::ScaleAspectFill);
    imageView->setClipsToBounds(true);
    content->addSubview(imageView);
    // A null item still makes a full tile, with an empty address, the placeholder picture and no
    // name.
    WebImage::setImage(*imageView, item ? item->imageUrl : "", UIImage::imageNamed("placeholder_img"));

    auto mask = std::make_shared<UIImageView>(UIImage::imageNamed("sort_mask"));
    mask->setFrame(content->bounds());
    mask->setHidden(true);
    content->addSubview(mask);

    auto label = UILabelCustomLabInit::InitLabWithBGColor(
        "", UIColor::whiteColor(), "", 22, item ? item->sortName : "", NSTextAlignment::Center);
    label->setFont(UIFont::boldSystemFontOfSize(22));
    content->addSubview(label);
    makeConstraints(label, [&](ConstraintMaker& make) {
        make.left().right().equalTo(content);
        make.centerY().equalTo(content);
    });
}

// --- The footer ------------------------------------------------------------------------------------------

void SortSuperView::addCollectionFooterInSortSuperView() {
    // Without a grid there is nothing to attach to, so the call has no effect before
    // createCollectionViewInSortSuperView has run.
    if (!mainCollectionView) return;
    // requestNextPageInResultView is virtual, so the pointer to the base's method still reaches a
    // subclass's override.
    auto footer = RefreshFooter::footerWithRefreshingTarget(sharedOf(this),
                                                            &SortSuperView::requestNextPageInResultView);
    footer->setTitle("上拉刷新", RefreshState::Idle);
    footer->setTitle("上拉刷新", RefreshState::Pulling);
    footer->setTitle("正在刷新", RefreshState::Refreshing);
    footer->attachTo(mainCollectionView);
}
