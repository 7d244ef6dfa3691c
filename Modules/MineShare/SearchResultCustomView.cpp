/*
 * Shows wallpapers in a three-column grid that can mix in feed ads, under a top bar chosen by
 * type. The owner sets type and resultDataArr and then calls configUIInSearchResultView, which
 * builds the bar, the grid if there are items, and asks for ads. Grid callbacks read resultDataArr
 * and feedState live, so changes show after a reload. Taps, searches and page requests leave
 * through blocks. Returning from the detail switches the ads off until the next drag.
 */
#include "MineShare/SearchResultCustomView.hpp"

#include <algorithm>

#include "Backend/NetworkManager.hpp"
#include "Backend/PublicUserInfo.hpp"
#include "Common/ScreenMetrics.hpp"
#include "Foundation/NSStringUtils.hpp"
#include "Foundation/WeakSelf.hpp"
#include "Graphics/UIFont.hpp"
#include "Graphics/UIImage.hpp"
#include "UIKit/NSAttributedString.hpp"
#include "UIKit/UICollectionViewCell.hpp"
#include "UIKit/UICollectionViewFlowLayout.hpp"
#include "UIKit/UIImageViewWebImage.hpp"
#include "UIKit/UIScreen.hpp"

namespace {

UIColorPtr rgb(int r, int g, int b, CGFloat alpha = 1) {
    return UIColor::colorWithRed(r / 255.0, g / 255.0, b / 255.0, alpha);
}

CGSize imageSize(const UIImagePtr& image) {
    return image ? image->size() : CGSizeZero;
}

}  // namespace

// Makes the bare view only. Nothing is built until configUIInSearchResultView runs, which leaves
// the caller time to set the type, the title and the items.
SearchResultCustomViewPtr SearchResultCustomView::initWithFrame(const CGRect& frame) {
    return std::make_shared<SearchResultCustomView>(frame);
}

SearchResultCustomView::SearchResultCustomView(const CGRect& frame) : UIView(frame) {}

// Gives null for an index outside the array, and callers rely on that, since the grid's indexes
// can be older than the array. With 20 items, 19 is the last valid index and both -1 and 20 give
// null.
DodoRadaduSuperModelPtr SearchResultCustomView::itemAt(NSInteger index) const {
    if (index < 0 || std::size_t(index) >= resultDataArr.size()) return nullptr;
    return resultDataArr[std::size_t(index)];
}

// Read from the user info at each call, so a changed setting takes effect at the next size query.
std::int32_t SearchResultCustomView::feedAdInterval() {
    return intValue(PublicUserInfo::getInfo().papersShlowNum);
}

// Three cells share what the side insets and the two gaps leave. If those take 39 of 375 points,
// 336 / 3 - 1 gives 111. The point taken off each cell leaves 3 spare points per row, so rounding
// can't push the third cell onto the next line.
CGSize SearchResultCustomView::itemSizeForWidth(CGFloat width) {
    // Both in single precision, as the grid has always been measured.
    const float itemWidth = float(width - 2 * kInset - 2 * kSpacing) / 3.0f - 1.0f;
    float itemHeight = itemWidth * float(kItemAspect);
    if (isTallScreen()) itemHeight += float(kTallExtraHeight);
    return CGSizeMake(itemWidth, itemHeight);
}

// --- Building ---------------------------------------------------------------------------------------------

void SearchResultCustomView::configUIInSearchResultView() {
    // The bar comes before the grid because gridFrame starts at the bar's bottom. Ads are
    // requested even without items; once they render, adsRendered tries to build the grid again.
    if (type != kTypeCollect) createTopSearchBarInResult();
    createLivePhotoShowAndRefresh();
    loadBuadFeedData();
}

void SearchResultCustomView::createTopSearchBarInResult() {
    // The bar is built once, so changing type afterwards doesn't rebuild it.
    if (topSearchOrBackView) return;
    const CGFloat width = bounds().size.width;
    const CGFloat screenWidth = UIScreen::mainScreen().bounds().size.width;
    topSearchOrBackView = std::make_shared<UIView>();
    addSubview(topSearchOrBackView);

    // This type gets a bar 0.01 high with no controls, so the grid starts practically at the top
    // while the bar still exists for the check above.
    if (type == kTypeEmptyBar) {
        topSearchOrBackView->setFrame(CGRectMake(0, 0, width, 0.01));
        return;
    }

    // Sizes scale with the screen from a 375-point design, and both heights are centred on the
    // same line at 31. At 375 the search bar is 40 high from 11, and the other is 35 high from
    // 13.5.
    const CGFloat barHeight = screenWidth * (type == kTypeSearch ? 40 : 35) / 375;
    const CGFloat barTop = 31 * screenWidth / 375 - barHeight / 2;
    CGFloat rightGap = 24;
    if (type == kTypeSearch) {
        cancelBtn = UIButton::buttonWithType(UIButtonType::Custom);
        cancelBtn->setTitle(kCancelTitle, UIControlStateNormal);
        cancelBtn->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
        cancelBtn->titleLabel()->setFont(UIFont::systemFontOfSize(16));
        // Measured after the title and font are set, as both decide it. With a 32-point title in a
        // 375-point view, rightGap is 56: the bar runs from 12 to 319 and the button from 331 to
        // 363, leaving 12 points on either side of the button.
        const CGSize title = cancelBtn->titleLabel()->intrinsicContentSize();
        rightGap = title.width + 24;
        const CGFloat height = title.height + 10;
        cancelBtn->setFrame(
            CGRectMake(width - rightGap + 12, barTop + (barHeight - height) / 2, title.width, height));
        // Added to this view, not to the bar: it lies outside the bar's frame, and the search bar
        // clips its content.
        addSubview(cancelBtn);
    }
    // The width is held at zero or more, so a very narrow view can't produce a negative frame.
    const CGRect bar = CGRectMake(12, barTop, std::max<CGFloat>(0, width - 12 - rightGap), barHeight);
    topSearchOrBackView->setFrame(bar);

    if (type == kTypeSearch) {
        topSearchOrBackView->setBackgroundColor(UIColor::colorWithWhite(1, 0.2));
        topSearchOrBackView->layer()->setCornerRadius(4);
        topSearchOrBackView->setClipsToBounds(true);

        auto magnifier = UIImage::imageNamed("search_searchIV");
        searchIV = std::make_shared<UIImageView>(magnifier);
        const CGSize glass = imageSize(magnifier);
        searchIV->setFrame(CGRectMake(10, (barHeight - glass.height) / 2, glass.width, glass.height));
        topSearchOrBackView->addSubview(searchIV);

        const CGFloat fieldX = CGRectGetMaxX(searchIV->frame()) + 12;
        searchTF = std::make_shared<UITextField>(
            CGRectMake(fieldX, 0, std::max<CGFloat>(0, bar.size.width - fieldX), barHeight));
        searchTF->setTextColor(UIColor::whiteColor());
        NSAttributes placeholder;
        placeholder.foregroundColor = UIColor::colorWithWhite(1, 0.5);
        placeholder.font = UIFont::systemFontOfSize(16);
        searchTF->setAttributedPlaceholder(
            std::make_shared<NSAttributedString>(kSearchPlaceholder, placeholder));
        searchTF->setClearButtonMode(UITextFieldViewMode::WhileEditing);
        searchTF->returnKeyType = UIReturnKeyType::Search;
        searchTF->delegate = std::shared_ptr<UITextFieldDelegate>(sharedOf(this));
        topSearchOrBackView->addSubview(searchTF);
        // The search bar ends here, so backBtn and titleLab stay null for this type, just as
        // searchTF and cancelBtn stay null for the titled ones.
        return;
    }

    // Types 1 and 2: the back button and the title.
    backBtn = UIButton::buttonWithType(UIButtonType::Custom);
    auto back = UIImage::imageNamed("blackback_img");
    backBtn->setImage(back, UIControlStateNormal);
    // The button is larger than its picture, by 24 points across and 20 down, to be easier to hit.
    // A missing picture still leaves a 24 by 20 button.
    const CGSize backSize{imageSize(back).width + 24, imageSize(back).height + 20};
    backBtn->setFrame(CGRectMake(0, (barHeight - backSize.height) / 2, backSize.width, backSize.height));
    topSearchOrBackView->addSubview(backBtn);

    titleLab = std::make_shared<UILabel>();
    // The text is copied at build time, so tagPhotoStr must be set before the bar is made.
    titleLab->setText(tagPhotoStr);
    titleLab->setTextColor(rgb(38, 36, 58));
    titleLab->setFont(UIFont::systemFontOfSize(17));
    titleLab->setTextAlignment(NSTextAlignment::Center);
    // The title is centred in the space right of the back button, not in the whole bar.
    const CGFloat titleX = CGRectGetMaxX(backBtn->frame()) + 10;
    titleLab->setFrame(CGRectMake(titleX, 0, std::max<CGFloat>(0, bar.size.width - titleX), barHeight));
    topSearchOrBackView->addSubview(titleLab);
}

// The grid fills the view when there is no bar and otherwise takes what lies below it. A bar
// ending at 51 in a 600-point view leaves 549 points.
CGRect SearchResultCustomView::gridFrame() const {
    const CGRect area = bounds();
    if (type == kTypeCollect || !topSearchOrBackView) return area;
    const CGFloat top = CGRectGetMaxY(topSearchOrBackView->frame());
    return CGRectMake(0, top, area.size.width, std::max<CGFloat>(0, area.size.height - top));
}

void SearchResultCustomView::createLivePhotoShowAndRefresh() {
    // With no items this returns without touching the grid, not even to reload it. Showing the
    // empty state is createNullView's job.
    if (resultDataArr.empty()) return;
    // The grid is made once; later calls bring it back into view, hide the empty image and reload.
    if (mainCV) {
        mainCV->setHidden(false);
        if (resultNilIV) resultNilIV->setHidden(true);
        mainCV->reloadData();
        return;
    }
    buildCollectionView();
    // Items after the empty image: the grid replaces it.
    if (resultNilIV) resultNilIV->setHidden(true);
}

void SearchResultCustomView::buildCollectionView() {
    mainCV =
        std::make_shared<SuperCollectionView>(gridFrame(), std::make_shared<UICollectionViewFlowLayout>());
    mainCV->initCVInQVUseCellClassWithBGColor(UIColor::clearColor(), false, CGSizeZero, CGSizeZero, "", "",
                                              SuperCollectionView::cellClass<UICollectionViewCell>(),
                                              kCellId);
    mainCV->contentInsetAdjustmentBehavior = UIScrollViewContentInsetAdjustmentBehavior::Never;
    // Under the empty image when that was shown first.
    if (resultNilIV)
        insertSubviewBelow(mainCV, resultNilIV);
    else
        addSubview(mainCV);

    // The grid stores these closures and this view owns the grid, so they hold the view weakly to
    // avoid a cycle. If the view is gone, the grid sees no items.
    auto weak = weakOf(this);
    mainCV->numberSectionsInCV = [](UICollectionView&) { return NSInteger(1); };
    mainCV->numberItems = [weak](UICollectionView&, NSInteger) {
        auto self = weak.lock();
        return self ? NSInteger(self->resultDataArr.size()) : NSInteger(0);
    };
    mainCV->sizeForItem = [weak](UICollectionView&, UICollectionViewLayout&, const NSIndexPath& indexPath) {
        auto self = weak.lock();
        return self ? self->sizeForItemAt(indexPath.item) : CGSizeZero;
    };
    mainCV->horizontalDis = [](UICollectionView&, UICollectionViewLayout&, NSInteger) { return kSpacing; };
    mainCV->verticalDis = [](UICollectionView&, UICollectionViewLayout&, NSInteger) { return kSpacing; };
    mainCV->insetForSectionAtIndex = [](UICollectionView&, UICollectionViewLayout&, NSInteger) {
        return UIEdgeInsetsMake(kInset, kInset, 0, kInset);
    };
    // A collection view needs a cell back in every case, so an unconfigured one is dequeued when
    // the view is gone.
    mainCV->cellForItem = [weak](UICollectionView& view, const NSIndexPath& indexPath) {
        auto self = weak.lock();
        return self ? self->configureCell(view, indexPath)
                    : view.dequeueReusableCellWithReuseIdentifier(kCellId, indexPath);
    };
    mainCV->didSelectItem = [weak](UICollectionView& view, const NSIndexPath& indexPath) {
        if (auto self = weak.lock()) self->didSelect(view, indexPath);
    };
    mainCV->scrollViewWillBeginDraggingInCV = [weak](UIScrollView&) {
        if (auto self = weak.lock()) self->willBeginDragging();
    };
    mainCV->scrollViewDidScrollInCV = [weak](UIScrollView&) {
        if (auto self = weak.lock()) self->resultCollectionViewDidScroll();
    };
    mainCV->scrollViewDidEndDragging = [](UIScrollView&) {};

    // Stored before the first layout asks for sizes. It is not updated when the bounds change, and
    // taps and the way back from the detail use the same value.
    eachCellSize = itemSizeForWidth(bounds().size.width);

    // Fires when the footer starts refreshing, whether by a pull or from code, and leads to
    // requestNextPageInResultView in both cases.
    footer = RefreshFooter::footerWithRefreshingBlock([weak] {
        if (auto self = weak.lock()) self->requestNextPageInResultView();
    });
    footer->setTitle(kFooterIdleTitle, RefreshState::Idle);
    footer->setTitle(kFooterIdleTitle, RefreshState::Pulling);
    footer->setTitle(kFooterRefreshingTitle, RefreshState::Refreshing);
    footer->setTitle(kFooterNoMoreTitle, RefreshState::NoMoreData);
    footer->attachTo(mainCV);
}

// Reuses the image after the first call but centres it again each time, so it follows the current
// bounds. It hides the grid, and createLivePhotoShowAndRefresh reverses that once there are items.
void SearchResultCustomView::createNullView() {
    if (!resultNilIV) {
        resultNilIV = std::make_shared<UIImageView>(UIImage::imageNamed(kNilImageName));
        addSubview(resultNilIV);
    }
    const CGSize size = imageSize(resultNilIV->image());
    resultNilIV->setFrame(CGRectMake((bounds().size.width - size.width) / 2,
                                     (bounds().size.height - size.height) / 2, size.width, size.height));
    resultNilIV->setHidden(false);
    if (mainCV) mainCV->setHidden(true);
}

// --- Cells ------------------------------------------------------------------------------------------------

float SearchResultCustomView::adHeight() const {
    if (feedState.isAbuFeedFlag) return abuFeedMgr ? abuFeedMgr->getABUFeedAdViewHeight() : 0;
    return buadFeedMgr ? buadFeedMgr->getBuadNativeExpressViewsFirstObjectAdViewHeight() : 0;
}

// An ad slot gets its size from the view's width and the ad's height, while other cells share the
// wallpaper size. Sizes are settled at layout, so a rendered ad needs a reload before its height
// counts.
CGSize SearchResultCustomView::sizeForItemAt(NSInteger index) {
    if (feedState.sizeQueryIsAdSlot(feedAdInterval(), index))
        return FeedAdSlotRule::adCellSize(bounds().size.width, adHeight());
    return eachCellSize;
}

UICollectionViewCellPtr SearchResultCustomView::configureCell(UICollectionView& view,
                                                              const NSIndexPath& indexPath) {
    auto cell = view.dequeueReusableCellWithReuseIdentifier(kCellId, indexPath);
    const UIViewPtr& content = cell->contentView();
    content->setClipsToBounds(true);
    content->layer()->setCornerRadius(5);
    // Cells are reused, so the previous content is taken out first or pictures would pile up. The
    // list is copied because removing a subview changes the one being walked.
    const auto old = content->subviews();
    for (const auto& subview : old) subview->removeFromSuperview();

    const NSInteger i = indexPath.item;
    // An ad takes over the cell of item i instead of adding a cell, so cell and item indexes stay
    // equal. The null checks make a missing manager count as no ad shown.
    if (feedState.cellShowsAd(i)) {
        const bool shown =
            feedState.isAbuFeedFlag
                ? abuFeedMgr && abuFeedMgr->showABUFeedAdWithContentView(content, indexPath)
                : buadFeedMgr && buadFeedMgr->showBuadFeedAdWithContentView(content, indexPath);
        if (shown) return cell;
        // No ad view is free for this cell: it shows its wallpaper rather than stay blank.
    }

    const auto item = itemAt(i);
    auto picture = std::make_shared<UIImageView>(content->bounds());
    picture->setContentMode(UIViewContentMode::ScaleAspectFill);
    picture->setClipsToBounds(true);
    content->addSubview(picture);
    // A missing item gives an empty address, and the placeholder is passed along for the time
    // without a picture.
    WebImage::setImage(*picture, item ? item->visitUrl : "", UIImage::imageNamed("placeholder_img"));

    // Reported when a cell is prepared, not when it is tapped, so scrolling back or reloading
    // reports the item again. A cell that showed an ad has already returned.
    browseImgWitIndex(i);

    // The cover pictures repeat in threes: items 0, 1, 2 and 3 use 1, 2, 3 and 1. The cover goes
    // over the picture and under the badge, following the order of the calls.
    if (item && item->slideAdType) {
        auto cover =
            std::make_shared<UIImageView>(UIImage::imageNamed("secret_bg_img" + std::to_string(i % 3 + 1)));
        cover->setFrame(content->bounds());
        content->addSubview(cover);
    }
    auto badgeImage = UIImage::imageNamed("livepaper_flag_img");
    auto badge = std::make_shared<UIImageView>(badgeImage);
    const CGSize badgeSize = imageSize(badgeImage);
    badge->setFrame(CGRectMake(8, content->bounds().size.height - 8 - badgeSize.height, badgeSize.width,
                               badgeSize.height));
    content->addSubview(badge);
    return cell;
}

void SearchResultCustomView::browseImgWitIndex(NSInteger index) {
    const auto item = itemAt(index);
    // An item without an id has nothing to report.
    if (!item || item->imgId.empty()) return;
    NetworkManager::browsePaperWithImgId(item->imgId, item->statDataTypeKey, item->comType);
}

void SearchResultCustomView::didSelect(UICollectionView& view, const NSIndexPath& indexPath) {
    view.deselectItemAtIndexPath(indexPath, true);
    const NSInteger i = indexPath.item;
    const auto item = itemAt(i);
    // Only the size is meaningful here, as the origin is zero. getRectFromIndexPath gives a cell's
    // place within this view.
    const CGRect rect = CGRectMake(0, 0, eachCellSize.width, eachCellSize.height);
    if (type == kTypeCollect) {
        if (!tapCellSelectedBlock) return;
        // No value means the item is missing, which the receiver can tell from an item whose
        // address is empty.
        const std::optional<std::string> url =
            item ? std::optional<std::string>(item->visitUrl) : std::nullopt;
        tapCellSelectedBlock(i, url, rect, view.cellForItemAtIndexPath(indexPath));
        return;
    }
    // The last argument repeats the number of the cover picture used in configureCell, so the two
    // formulas must stay the same.
    if (tapSearchResultCellSelectBlock)
        tapSearchResultCellSelectBlock(indexPath, rect, item && item->slideAdType, i % 3 + 1);
}

// --- Scrolling --------------------------------------------------------------------------------------------

void SearchResultCustomView::willBeginDragging() {
    // Only the first drag after a return from the detail does anything. It turns the ads back on
    // and reloads, which undoes what detailBackToScrollListViewWithCurrentIndex did.
    if (!isFromDetailRefreshFlag) return;
    isFromDetailRefreshFlag = false;
    feedState.isHaveBuadFeed = true;
    if (mainCV) mainCV->reloadData();
}

void SearchResultCustomView::resultCollectionViewDidScroll() {
    // Any movement of the grid puts the keyboard away, including scrolling done from code.
    if (searchTF) searchTF->resignFirstResponder();
}

// --- Paging -----------------------------------------------------------------------------------------------

void SearchResultCustomView::requestNextPageInResultView() {
    // A call from code on an idle footer only starts it; the footer's action then calls this
    // method again in the Refreshing state, and that second pass reaches the block. Calling the
    // block on the first pass too would request the page twice. Without a footer, when no grid
    // exists yet, the block is called directly.
    if (footer) {
        // Started from code: the footer makes its room and comes back here through its action.
        if (footer->state() == RefreshState::WillRefresh) return;
        if (footer->state() != RefreshState::Refreshing) {
            footer->beginRefreshing();
            return;
        }
    }
    // The flag is false for the search type and true for the others.
    if (pullRequestNextPageBlock) pullRequestNextPageBlock(type != kTypeSearch);
}

// After a page request either this or noMoreDataInNextpage has to be called, since nothing else
// here takes the footer out of its refreshing state.
void SearchResultCustomView::endRefreshInNextPage() {
    if (footer) footer->endRefreshing();
}

void SearchResultCustomView::noMoreDataInNextpage() {
    if (footer) footer->endRefreshingWithNoMoreData();
}

// --- The way back from the detail -------------------------------------------------------------------------

UICollectionViewCellPtr SearchResultCustomView::manualRefreshCollectionViewWithCurrentItemIndex(
    NSInteger index) {
    if (!mainCV || !itemAt(index)) return nullptr;
    // The array may have grown since the last reload. With 40 items but only 20 known to the grid,
    // index 25 passes the first check and is stopped here, before it reaches a reload the grid
    // can't do.
    if (index >= mainCV->numberOfItemsInSection(0)) return nullptr;
    const NSIndexPath indexPath{0, index};
    mainCV->reloadItemsAtIndexPaths({indexPath});
    mainCV->scrollToItemAtIndexPath(indexPath, UICollectionViewScrollPosition::CenteredVertically, false);
    // Scrolling alone doesn't create the cell. The layout is forced so that the lookup on the next
    // line can find it.
    mainCV->layoutIfNeeded();
    return mainCV->cellForItemAtIndexPath(indexPath);
}

CGRect SearchResultCustomView::detailBackToScrollListViewWithCurrentIndex(NSInteger index) {
    // Done only while ads are on, because the flag makes the next drag turn them on; without this
    // check, a drag could enable ads that never rendered. It comes before the scroll since
    // removing ad cells moves the items. It also runs when the index turns out to be invalid.
    if (feedState.isHaveBuadFeed && mainCV) {
        isFromDetailRefreshFlag = true;
        feedState.isHaveBuadFeed = false;
        mainCV->reloadData();
    }
    if (!mainCV || !itemAt(index)) return CGRectZero;
    const NSIndexPath indexPath{0, index};
    // The first layout gives the reloaded grid its new positions to scroll to, and the second
    // creates the cells at the place it reached.
    mainCV->layoutIfNeeded();
    mainCV->scrollToItemAtIndexPath(indexPath, UICollectionViewScrollPosition::CenteredVertically, false);
    mainCV->layoutIfNeeded();
    const CGRect grid = mainCV->frame();
    // The cell's own y is measured in the scrolled content, so the middle of the grid is used
    // instead. For a grid at 60 that is 600 high and cells 200 high, y is 60 + 200 = 260.
    const CGFloat y = grid.origin.y + (grid.size.height - eachCellSize.height) / 2;
    if (auto cell = mainCV->cellForItemAtIndexPath(indexPath)) {
        CGRect frame = cell->frame();
        frame.origin.y = y;
        return frame;
    }
    const CGFloat x = index % 2 == 0 ? kInset : eachCellSize.width + 24;
    return CGRectMake(x, y, eachCellSize.width, eachCellSize.height);
}

// Converts a cell's frame from content to view coordinates. With the grid at 60, a cell at 1000
// and an offset of 800, y is 260. A cell partly above the view is held at 0, and one that isn't on
// screen gives an empty rectangle.
CGRect SearchResultCustomView::getRectFromIndexPath(const NSIndexPath& indexPath) {
    if (!mainCV) return CGRectZero;
    auto cell = mainCV->cellForItemAtIndexPath(indexPath);
    if (!cell) return CGRectZero;
    CGRect frame = cell->frame();
    frame.origin.y =
        std::max<CGFloat>(0, mainCV->frame().origin.y + frame.origin.y - mainCV->contentOffset().y);
    return frame;
}

// --- Search field -----------------------------------------------------------------------------------------

void SearchResultCustomView::textFieldDidBeginEditing(UITextField& textField) {
    // Each new edit starts from an empty field, so the earlier search text is not kept for
    // correcting.
    textField.setText("");
}

bool SearchResultCustomView::textFieldShouldReturn(UITextField& textField) {
    // The text is passed on as typed, even when empty, so the receiver decides what counts as a
    // search.
    if (tapSearchTFDoneBtnBlock) tapSearchTFDoneBtnBlock(textField.text());
    return true;
}

// --- Feed ads ---------------------------------------------------------------------------------------------

void SearchResultCustomView::loadBuadFeedData() {
    const PublicUserInfo& info = PublicUserInfo::getInfo();
    // The feature can be switched off in the user info, and then no manager is created and the
    // cells stay wallpapers.
    if (!info.searchresultfeedpear) return;
    const float width = float(FeedAdSlotRule::adViewWidth(bounds().size.width));
    auto self = sharedOf(this);
    if (info.searchresultfeedtype != 0) {
        // The flag is set before loading because adHeight and configureCell use it to pick the
        // manager, and they must ask the one that is about to deliver. A nonzero
        // searchresultfeedtype chooses buadFeedMgr and zero chooses abuFeedMgr. Both are kept once
        // made, so a repeated load reuses them.
        feedState.isAbuFeedFlag = false;
        if (!buadFeedMgr) buadFeedMgr = std::make_shared<BuadFeedMgr>();
        buadFeedMgr->loadQVBuadFeedAdWithFeedId(info.buad_homepageitem_feedId, superVC.lock(), width,
                                                std::shared_ptr<BuadFeedMgrDelegate>(self));
    } else {
        feedState.isAbuFeedFlag = true;
        if (!abuFeedMgr) abuFeedMgr = std::make_shared<ABUFeedMgr>();
        abuFeedMgr->loadABUFeedMgrWithFeedId(info.abualdfeedid, superVC.lock(), width,
                                             std::shared_ptr<ABUFeedMgrDelegate>(self));
    }
}

// Both ad sources end here. The flag is set before the reload so that the new pass over sizes and
// cells takes the ads into account. If there are no items yet, the flag stays set and applies when
// the grid is built.
void SearchResultCustomView::adsRendered() {
    feedState.isHaveBuadFeed = true;
    createLivePhotoShowAndRefresh();
}

void SearchResultCustomView::buadFeedMgrDelegateAdViewRenderSuccessIsReloadSectionItem(
    bool, const std::vector<NSIndexPath>&) {
    // The index paths are ignored in favour of a full reload, since an ad's height changes the
    // position of the cells after it.
    adsRendered();
}

void SearchResultCustomView::ABUFeedMgrDelegateAdViewRenderSuccessIsReloadSectionItem(
    bool, const std::vector<NSIndexPath>*) {
    adsRendered();
}
