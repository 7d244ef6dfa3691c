/*
 * Shows pictures in pairs, one grid section per pair, and loads them page by page.
 * requestNetData() asks for the page after the last one that arrived, pageAnswered() appends the
 * answer to dataMuArr and builds or reloads the grid, and scrolling near the end asks again.
 * requesting_ lets one request run at a time, while isScrollToEnd keeps a single scroll to the end
 * from asking repeatedly. Page calls for the detail screen share that request and wait in
 * afterRequest_. Cells, footers and taps all find their item by 2 * section + item, which holds
 * because pages are added in whole pairs.
 */
#include "Categories/CouplesGroupView.hpp"

#include <algorithm>

#include "Backend/FirstTabBarViewModel.hpp"
#include "Common/StaticPaperCollectionViewCell.hpp"
#include "Common/UIColorHex.hpp"
#include "Detail/InteractionTranslationViewController.hpp"
#include "Foundation/WeakSelf.hpp"
#include "Graphics/UIFont.hpp"
#include "Graphics/UIImage.hpp"
#include "UIKit/CAGradientLayer.hpp"
#include "UIKit/UICollectionViewFlowLayout.hpp"
#include "UIKit/UICollectionViewLayout.hpp"
#include "UIKit/UIImageView.hpp"
#include "UIKit/UIImageViewWebImage.hpp"
#include "UIKit/UILabel.hpp"

namespace {

// Loops over a copy of the list, since each removal changes the view's own one.
void removeSubviews(const UIViewPtr& view) {
    const auto old = view->subviews();
    for (const auto& subview : old) subview->removeFromSuperview();
}

}  // namespace

// The grid is not made here: it appears with the first answer, even a failed one, so collectionV
// is null until then.
CouplesGroupViewPtr CouplesGroupView::initWithFrame(const CGRect& frame) {
    auto view = std::make_shared<CouplesGroupView>(frame);
    view->createCouplesGroupTopView();
    view->requestNetData();
    return view;
}

void CouplesGroupView::createCouplesGroupTopView() {
    createTopView();
    navLab->setText(kTitle);
}

// --- Paging -----------------------------------------------------------------------------------------------

void CouplesGroupView::requestNetData() {
    // A call during a running request is dropped, not queued; otherwise the same page would be
    // asked for and appended twice.
    if (requesting_) return;
    requesting_ = true;
    // The number is kept aside and page itself moves only when the answer arrives, so a failure
    // needs no undoing.
    const int askedPage = page + 1;
    auto weak = weakOf(this);
    FirstTabBarViewModel::getStaticPaperDataListWithTypeId(
        kListType, askedPage, kPageSize,
        [weak, askedPage](std::vector<StaticPapersSuperModelPtr> models, int total) {
            if (auto self = weak.lock()) self->pageAnswered(askedPage, std::move(models), total);
        });
}

void CouplesGroupView::requestNextPage() {
    // Past the last page: nothing more is asked, and the latch stays set.
    if (page > 0 && page + 1 > totalPageCount) return;
    requestNetData();
}

void CouplesGroupView::pageAnswered(int askedPage, std::vector<StaticPapersSuperModelPtr> models, int total) {
    // Cleared before the waiting calls run below, so that one of them can start the next request.
    requesting_ = false;
    // A failed request (no items, no pages) is not the end of the list: the counters stay, so the next
    // scroll to the end asks for the same page again.
    if (!(models.empty() && total == 0)) {
        // An answer without items but with a page count lands here too and counts as arrived.
        page = askedPage;
        totalPageCount = total;
        // Whole pairs only: an unpaired last item is neither shown nor handed on.
        models.resize(models.size() - models.size() % 2);
        // With 12 items shown and 11 arriving, 10 are added and the list holds 22. An odd count
        // would shift every later pair by one.
        dataMuArr->insert(dataMuArr->end(), models.begin(), models.end());
    }
    // Runs after a failure as well, so that an empty grid exists and can be pulled.
    createCouplesGroupViewUIWithRefresh();
    // Frees the scroll latch for the next page; didScroll() set it before asking.
    isScrollToEnd = false;

    // The list is moved out before it is run, because a waiting call may enter loadPageForDetail()
    // again and push into afterRequest_, which would invalidate a loop over the member.
    auto waiting = std::move(afterRequest_);
    afterRequest_.clear();
    for (auto& next : waiting) next();
}

// Reports through done whether wantedPage is in the list. With page 2 of 5 loaded, asking for 2
// succeeds at once, 3 starts a request, and 4 fails at once because pages cannot be skipped.
// Before the first page the total is still unknown, so page 1 is asked for without checking it.
void CouplesGroupView::loadPageForDetail(int wantedPage, std::function<void(bool, int)> done) {
    if (!done) return;
    auto weak = weakOf(this);
    if (requesting_) {
        // The whole call is repeated after the running request, since that request may itself
        // bring the wanted page or change the total.
        afterRequest_.push_back([weak, wantedPage, done] {
            if (auto self = weak.lock()) self->loadPageForDetail(wantedPage, done);
        });
        return;
    }
    if (wantedPage <= page) {
        done(true, totalPageCount);
        return;
    }
    if (wantedPage != page + 1 || (page > 0 && wantedPage > totalPageCount)) {
        done(false, totalPageCount);
        return;
    }
    requestNetData();
    afterRequest_.push_back([weak, wantedPage, done] {
        auto self = weak.lock();
        // A failed request leaves page where it was, so this comparison tells success from
        // failure.
        if (self) done(self->page >= wantedPage, self->totalPageCount);
    });
}

// --- Grid -------------------------------------------------------------------------------------------------

CGSize CouplesGroupView::itemSize() const {
    // The 36 is the left inset, the gap between the two items and the right inset, 12 each. A view
    // 374 wide gives items of 169 by 277.
    const CGFloat w = (bounds().size.width - 36) / 2;
    return CGSizeMake(w, w * 277 / 169);
}

CGRect CouplesGroupView::gridFrame() const {
    const CGFloat top = navView ? CGRectGetMaxY(navView->frame()) : 0;
    // The lower bound of 0 keeps the height from going negative while the view is still smaller
    // than its bar.
    return CGRectMake(0, top, bounds().size.width, std::max<CGFloat>(0, bounds().size.height - top));
}

void CouplesGroupView::layoutSubviews() {
    SortSuperView::layoutSubviews();
    if (collectionV) collectionV->setFrame(gridFrame());
}

void CouplesGroupView::createCouplesGroupViewUIWithRefresh() {
    if (collectionV) {
        // A grid left empty by a failed first page can be pulled, so that a pull asks again.
        collectionV->alwaysBounceVertical = dataMuArr->empty();
        collectionV->reloadData();
        return;
    }
    // Settles pending layout first, because gridFrame() reads the bar's frame and the bounds.
    layoutIfNeeded();
    const CGFloat W = bounds().size.width;
    auto grid = std::make_shared<SuperCollectionView>(gridFrame(), std::make_shared<UICollectionViewFlowLayout>());
    // The frame already starts below the bar, so no safe-area inset may be added on top of it.
    grid->contentInsetAdjustmentBehavior = UIScrollViewContentInsetAdjustmentBehavior::Never;
    grid->initCVInQVUseCellClassWithBGColor(UIColor::clearColor(), true, CGSizeMake(W, 25), CGSizeMake(W, 60),
                                            kHeaderId, kFooterId,
                                            SuperCollectionView::cellClass<StaticPaperCollectionViewCell>(),
                                            kCellId);
    grid->alwaysBounceVertical = dataMuArr->empty();

    // The view owns the grid and the grid owns these blocks; a strong capture would form a cycle
    // and neither would be freed.
    auto weak = weakOf(this);
    grid->numberSectionsInCV = [weak](UICollectionView&) {
        auto self = weak.lock();
        return self ? self->numberOfPairs() : NSInteger(0);
    };
    // A fixed 2 is right only because numberOfPairs() counts complete pairs.
    grid->numberItems = [](UICollectionView&, NSInteger) { return NSInteger(2); };
    grid->sizeForItem = [weak](UICollectionView&, UICollectionViewLayout&, const NSIndexPath&) {
        auto self = weak.lock();
        return self ? self->itemSize() : CGSizeZero;
    };
    grid->horizontalDis = [](UICollectionView&, UICollectionViewLayout&, NSInteger) { return CGFloat(12); };
    grid->verticalDis = [](UICollectionView&, UICollectionViewLayout&, NSInteger) { return CGFloat(12); };
    grid->insetForSectionAtIndex = [](UICollectionView&, UICollectionViewLayout&, NSInteger) {
        return UIEdgeInsetsMake(0, 12, 0, 12);
    };
    // The header is an empty gap above each pair.
    grid->sectionHeader = [](UICollectionView& view, const std::string& kind, const NSIndexPath& indexPath) {
        return view.dequeueReusableSupplementaryViewOfKind(kind, kHeaderId, indexPath);
    };
    grid->sectionFooter = [weak](UICollectionView& view, const std::string& kind,
                                 const NSIndexPath& indexPath) -> UICollectionReusableViewPtr {
        auto self = weak.lock();
        if (!self) return view.dequeueReusableSupplementaryViewOfKind(kind, kFooterId, indexPath);
        return self->sectionFooter(view, kind, indexPath);
    };
    forwardGridToOwner(*grid, weak, kCellId, &CouplesGroupView::configureCell, &CouplesGroupView::didSelect,
                       &CouplesGroupView::didScroll);
    collectionV = grid;
    addSubview(grid);
}

UICollectionViewCellPtr CouplesGroupView::configureCell(UICollectionView& view, const NSIndexPath& indexPath) {
    auto cell = std::static_pointer_cast<StaticPaperCollectionViewCell>(
        view.dequeueReusableCellWithReuseIdentifier(kCellId, indexPath));
    // Section 3, item 1 is list index 7.
    const NSInteger index = 2 * indexPath.section + indexPath.item;
    // dataMuArr is shared and can differ from the count the grid last loaded, so an index outside
    // it gives the cell back unfilled.
    if (index < 0 || std::size_t(index) >= dataMuArr->size()) return cell;
    const StaticPapersSuperModelPtr& item = (*dataMuArr)[std::size_t(index)];
    // didSelect() reads the index and URL back from the cell instead of the list, so both must be
    // set on each reuse.
    cell->cellIndex = index;
    cell->imgUrlStr = item ? item->sourceUrl : "";
    cell->isSecretPaper = item && item->secretFlag;
    cell->isShowBuadFeed = false;

    const UIViewPtr& content = cell->contentView();
    // A reused cell still holds the image view of its earlier item; without this they would pile
    // up.
    removeSubviews(content);
    content->layer()->setCornerRadius(2);
    content->setClipsToBounds(true);
    content->layer()->setBorderWidth(0.5);
    content->layer()->setBorderColor(UIColorHex::colorWithHexString("DBDBDB"));
    auto imageView = std::make_shared<UIImageView>(content->bounds());
    imageView->setContentMode(UIViewContentMode::ScaleAspectFill);
    imageView->setClipsToBounds(true);
    content->addSubview(imageView);
    cell->cellIV = imageView;
    // The full image, not the thumbnail.
    WebImage::setImage(*imageView, item ? item->sourceUrl : "", UIImage::imageNamed("placeholder_img"));
    return cell;
}

UICollectionReusableViewPtr CouplesGroupView::sectionFooter(UICollectionView& view, const std::string& kind,
                                                            const NSIndexPath& indexPath) {
    auto footer = view.dequeueReusableSupplementaryViewOfKind(kind, kFooterId, indexPath);
    removeSubviews(footer);
    const CGSize size = footer->bounds().size;
    // The pair is captioned with the name of its first item; the second item's name is not shown.
    const std::size_t first = std::size_t(2 * indexPath.section);

    auto name = std::make_shared<UILabel>(CGRectMake(12, 0, std::max<CGFloat>(0, size.width - 12), size.height));
    name->setFont(UIFont::systemFontOfSize(14));
    name->setTextColor(UIColorHex::colorWithHexString("6B6B72"));
    name->setTextAlignment(NSTextAlignment::Left);
    if (first < dataMuArr->size() && (*dataMuArr)[first]) name->setText((*dataMuArr)[first]->name);
    footer->addSubview(name);

    auto button = UIButton::buttonWithType(UIButtonType::Custom);
    // Right-aligned with a margin of 12 and centred vertically: in a footer 60 high the button
    // starts at 15.
    button->setFrame(CGRectMake(size.width - 12 - 80, (size.height - 30) / 2, 80, 30));
    auto gradient = CAGradientLayer::layer();
    gradient->setFrame(CGRectMake(0, 0, 80, 30));
    gradient->setColors({UIColorHex::colorWithHexString("FEF5D4"), UIColorHex::colorWithHexString("FFE1F0")});
    gradient->setStartPoint(CGPointMake(0.74, 0.5));
    gradient->setEndPoint(CGPointMake(0.22, 0.5));
    // Index 0 puts the gradient beneath the title, which it would otherwise cover.
    button->layer()->insertSublayerAtIndex(gradient, 0);
    button->setTitle(kDownTitle, UIControlStateNormal);
    button->setTitleColor(UIColorHex::colorWithHexString("FE2E8D"), UIControlStateNormal);
    button->titleLabel()->setFont(UIFont::systemFontOfSize(14));
    button->layer()->setBorderWidth(0.5);
    button->layer()->setBorderColor(UIColorHex::colorWithHexString("FE2E8D"));
    // Carries the section to tapNowDownBtnAction(), which takes the base off again; both must use
    // kDownTagBase.
    button->tag = indexPath.section + kDownTagBase;
    auto weak = weakOf(this);
    button->addTarget(
        [weak](UIControl& control) {
            if (auto self = weak.lock()) self->tapNowDownBtnAction(static_cast<UIButton&>(control));
        },
        UIControlEventTouchUpInside);
    footer->addSubview(button);

    auto line = std::make_shared<UIView>(CGRectMake(0, size.height - 0.5, size.width, 0.5));
    line->setBackgroundColor(UIColorHex::colorWithHexString("DBDBDB"));
    footer->addSubview(line);
    return footer;
}

// Turns the tag back into the pair's first index: section 3 has tag 103, and 206 - 200 = 6, so
// items 6 and 7 are handed on. Nothing is reported unless both are in the list.
void CouplesGroupView::tapNowDownBtnAction(const UIButton& button) {
    const long first = 2 * button.tag - 2 * kDownTagBase;
    if (first < 0 || std::size_t(first) + 1 >= dataMuArr->size() || !tapSectionHeaderDownBlock) return;
    const auto& a = (*dataMuArr)[std::size_t(first)];
    const auto& b = (*dataMuArr)[std::size_t(first) + 1];
    tapSectionHeaderDownBlock(a ? a->sourceUrl : "", b ? b->sourceUrl : "");
}

void CouplesGroupView::didSelect(UICollectionView& view, const NSIndexPath& indexPath) {
    view.deselectItemAtIndexPath(indexPath, true);
    auto cell =
        std::dynamic_pointer_cast<StaticPaperCollectionViewCell>(view.cellForItemAtIndexPath(indexPath));
    if (!tapCellSelectedBlock) return;
    if (!cell) {
        // The grid has no cell object for an item that is off screen; the block is still called,
        // with index 0, no URL and an empty frame.
        tapCellSelectedBlock(0, "", false, 0, CGRectZero);
        return;
    }
    // The cell's own frame is in the grid's scrolling coordinates, so the origin is converted to
    // this view's; the size needs no conversion.
    tapCellSelectedBlock(cell->cellIndex, cell->imgUrlStr, false, 0,
                         CGRect{cell->convertPointToView(CGPointZero, this), cell->frame().size});
}

void CouplesGroupView::didScroll(UIScrollView& scrollView) {
    const CGFloat y = scrollView.contentOffset().y;
    const CGFloat visible = scrollView.frame().size.height;
    const CGFloat content = scrollView.contentSize().height;
    // True once less than two item heights remain below the visible part. With content 3000, a
    // visible height of 700 and items 277 high, that is from offset 1746 on. Offset 0 is excluded,
    // so a short or fresh grid does not load by itself.
    if (y != 0 && content - y - 2 * itemSize().height <= visible && !isScrollToEnd) {
        // Set before asking, as scroll events keep coming while the request runs; pageAnswered()
        // clears it.
        isScrollToEnd = true;
        requestNextPage();
    }
}

CGRect CouplesGroupView::manualRefreshCollectionViewWithCurrentItemIndex(NSInteger index) {
    const CGRect none = InteractionTranslationViewController::kCellNotVisibleFrame;
    if (!collectionV || index < 0) return none;
    // The detail may have appended pages to the shared list: the grid learns the new count before an
    // index of it is used.
    if (collectionV->numberOfSections() != numberOfPairs()) {
        collectionV->reloadData();
        collectionV->layoutIfNeeded();
    }
    // Checked against the grid's own count, after the reload, because an index path outside it is
    // an error for the calls below.
    if (index >= 2 * collectionV->numberOfSections()) return none;
    // The reverse of the cell's index rule: item 7 is section 3, item 1.
    const NSIndexPath indexPath{index / 2, index % 2};
    collectionV->reloadItemsAtIndexPaths({indexPath});
    collectionV->scrollToItemAtIndexPath(indexPath, UICollectionViewScrollPosition::CenteredVertically, false);
    // The jump is not animated, and this layout pass makes the cells at the new position; without
    // it the lookup below could find none.
    collectionV->layoutIfNeeded();
    auto cell = collectionV->cellForItemAtIndexPath(indexPath);
    if (!cell) return none;
    return CGRect{cell->convertPointToView(CGPointZero, this), cell->frame().size};
}
