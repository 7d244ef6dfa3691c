#pragma once
// What the paged wallpaper lists share: a three-column grid of one backend list, paged one request at
// a time, with feed ads at the server's interval, a detail screen that can page the same list through
// it, and the move to the next title at the end of an exhausted list. Each list says where its pages
// come from, its item size, its cells, its feed-ad settings and what its end does.
//
// The page counter grows by one on every load-more attempt, also on one past the last page that asks
// nothing. A failed page (the list sources answer it as no items and no pages) is never the end of a
// list: the counter steps back to the last page received, the total stays and the latch opens, so the
// next scroll asks for the same page again. While the last answer is a failure the grid bounces, so even
// a grid left empty can be pulled to ask again; a list that answered, even with no items, does not.
//
// Base is the view the list derives from (a plain UIView, or a view with a header of its own).

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Advertising/ABUFeedMgr.hpp"
#include "Advertising/BuadFeedMgr.hpp"
#include "Advertising/FeedAdSlotRule.hpp"
#include "Backend/PublicUserInfo.hpp"
#include "Common/SuperCollectionView.hpp"
#include "Foundation/DispatchQueue.hpp"
#include "Foundation/WeakSelf.hpp"
#include "Graphics/UIImage.hpp"
#include "UIKit/UICollectionViewFlowLayout.hpp"
#include "UIKit/UIImageView.hpp"
#include "UIKit/UIImageViewWebImage.hpp"
#include "UIKit/UIView.hpp"
#include "UIKit/UIViewController.hpp"

template <class Item, class Cell, class Base = UIView>
class PagedWallpaperGridView : public Base, public BuadFeedMgrDelegate, public ABUFeedMgrDelegate {
public:
    // The auto-advance: the owner is told this long after the exhausted list's bottom was reached, and
    // the load-more latch opens again this long after it.
    static constexpr double kAdvanceDelay = 0.3;
    static constexpr double kRearmDelay = 2.0;
    static constexpr const char* kEndToast = "已经到底了~";

    // The list shared by reference with the detail screen a list opens (it may append to it).
    using ItemList = std::shared_ptr<std::vector<Item>>;
    using PageAnswer = std::function<void(std::vector<Item> items, int totalPageCount)>;

    // A list's feed-ad settings, read from the server configuration when they are used.
    struct FeedSettings {
        bool enabled = false;
        std::int64_t networkType = 0;  // 0: the mediation manager; any other value: Pangle
        std::string pangleSlot;
        std::int32_t interval = 0;
    };

    explicit PagedWallpaperGridView(const CGRect& frame) : Base(frame) {}

    // The controller the feed ads present from (the list's host owns it).
    std::weak_ptr<UIViewController> rootVC;
    SuperCollectionViewPtr collectionV;
    // Every item received so far, in arrival order; never null.
    ItemList dataMuArr = std::make_shared<std::vector<Item>>();
    // The page last asked for or attempted (0 before the first request): it grows on every load-more
    // attempt, and steps back to the last page received when a page fails.
    int page = 0;
    int totalPageCount = 0;
    bool isRequestNetDataFlag = false;
    bool isScrollToEnd = false;  // the load-more latch
    bool isGetToEnd = false;     // the list is exhausted and waits at its bottom
    CGFloat lastContentYOffset = 0;
    FeedAdSlotState feedState;
    std::shared_ptr<BuadFeedMgr> buadFeedMgr;
    std::shared_ptr<ABUFeedMgr> abuFeedMgr;
    bool isScrollEnable = true;
    // Always true: the exhausted list's end was reached.
    std::function<void(bool)> scrollToListEndBlock;

    // The first load, only the first time (again after a first page that failed).
    void extensionRequetNetData() {
        if (isRequestNetDataFlag) return;
        isRequestNetDataFlag = true;
        requestNetData();
    }
    // Asks for the page the counter stands on (page 1 when it stands on 0), unless a request is under
    // way.
    void requestNetData();
    // The load-more attempt: the counter moves on, and the page it reaches is asked, or past the last
    // page the list's end is reached.
    void requestNextPage();
    // Loads one given page through the list's own source, for the detail screen that pages the shared
    // list: the items are appended and the counters follow, as for the list's own load-more.
    void loadPageForDetail(int wantedPage, std::function<void(bool success, int totalPageCount)> done);
    // Builds the grid the first time (and asks for the feed ads); afterwards only reloads it.
    void createGridWithRefresh();
    void requestBuadFeedAd();
    // The detail's way back: the cell of the item at index, centred in the grid, or null when there is
    // none to zoom into (index outside the list, cell not on screen, or a cell showing an ad).
    UICollectionViewCellPtr manualRefreshCollectionViewWithCurrentItemIndex(NSInteger index);
    void jumpNextPageTitle();
    void goTopCollectionView() {
        if (collectionV) collectionV->setContentOffset(CGPointMake(0, 0));
    }
    void setCollectionViewIsCanScroll(bool canScroll) {
        if (collectionV) collectionV->setScrollEnabled(canScroll);
        isScrollEnable = canScroll;
    }
    bool isRequesting() const { return requesting_; }
    // The pages the shared list holds: the last page received.
    int receivedPage() const { return receivedPage_; }
    // The last answer was a failure (no answer yet counts as none).
    bool lastAnswerFailed() const { return lastAnswerFailed_; }

    // A wallpaper item's size in this list.
    virtual CGSize itemSize() const = 0;

    void buadFeedMgrDelegateAdViewRenderSuccessIsReloadSectionItem(bool,
                                                                   const std::vector<NSIndexPath>&) override {
        adsRendered();
    }
    void buadFeedMgrDelegateDislikeCurrentIndexpath(const NSIndexPath&) override {}
    void ABUFeedMgrDelegateAdViewRenderSuccessIsReloadSectionItem(bool,
                                                                  const std::vector<NSIndexPath>*) override {
        adsRendered();
    }

    void layoutSubviews() override {
        Base::layoutSubviews();
        if (collectionV) collectionV->setFrame(gridFrame());
    }

protected:
    // One page of the list; the answer comes once, on the main queue.
    virtual void fetchPage(int wantedPage, PageAnswer answer) = 0;
    virtual FeedSettings feedSettings() const = 0;
    virtual const char* cellReuseId() const = 0;
    // The cell's own fields for the item (its URL, secret flag...), set before anything is drawn.
    virtual void configureItemCell(Cell& cell, NSInteger index, const Item& item) = 0;
    // What a wallpaper cell shows, into its emptied content view.
    virtual void fillItemContent(Cell& cell, UIView& content, NSInteger index, const Item& item) = 0;
    virtual void itemTapped(NSInteger index, const std::shared_ptr<Cell>& cell) = 0;
    virtual CGFloat cellCornerRadius() const { return 2; }
    // Where the grid lies in the view.
    virtual CGRect gridFrame() const { return this->bounds(); }
    // The list pulled down beyond the top: (the grid's height less an item's height, the offset).
    virtual void pulledDown(CGFloat, CGFloat) {}
    // A load-more attempt past the last page: by default the list waits at its bottom for the move on.
    virtual void listEndReached() { isGetToEnd = true; }
    // After each answer has been taken in.
    virtual void pageTakenIn() {}
    // Whether an answer builds (the first time) or reloads the grid; by default every answer does.
    virtual bool answerShowsGrid(int /*askedPage*/, bool /*hasItems*/) const { return true; }
    // Whether the total of an answer that brought items replaces the one held; by default every total
    // does, also 0.
    virtual bool takesTotal(int /*answeredTotal*/) const { return true; }

    // A wallpaper's picture filling the content view (aspect fill, clipped), loaded from url over the
    // placeholder.
    static UIImageViewPtr addPicture(UIView& content, const std::string& url) {
        auto picture = std::make_shared<UIImageView>(content.bounds());
        picture->setContentMode(UIViewContentMode::ScaleAspectFill);
        picture->setClipsToBounds(true);
        content.addSubview(picture);
        WebImage::setImage(*picture, url, UIImage::imageNamed("placeholder_img"));
        return picture;
    }

private:
    void pageAnswered(int askedPage, std::vector<Item> models, int total);
    void askPage(int askedPage);
    void adsRendered() {
        feedState.isHaveBuadFeed = true;
        createGridWithRefresh();
    }
    UICollectionViewCellPtr configureCell(UICollectionView& view, const NSIndexPath& indexPath);
    CGSize sizeForItemAt(NSInteger index);
    void didSelect(UICollectionView& view, const NSIndexPath& indexPath);
    void didScroll(UIScrollView& scrollView);
    float adHeight() const {
        if (feedState.isAbuFeedFlag) return abuFeedMgr ? abuFeedMgr->getABUFeedAdViewHeight() : 0;
        return buadFeedMgr ? buadFeedMgr->getBuadNativeExpressViewsFirstObjectAdViewHeight() : 0;
    }

    bool requesting_ = false;
    bool feedRequested_ = false;
    int receivedPage_ = 0;
    bool lastAnswerFailed_ = false;
    // Detail requests waiting for the answer of the request in flight.
    std::vector<std::function<void()>> afterRequest_;
};

// --- Paging ---------------------------------------------------------------------------------------------

template <class Item, class Cell, class Base>
void PagedWallpaperGridView<Item, Cell, Base>::requestNetData() {
    if (requesting_) return;
    if (page == 0) page = 1;
    askPage(page);
}

template <class Item, class Cell, class Base>
void PagedWallpaperGridView<Item, Cell, Base>::askPage(int askedPage) {
    requesting_ = true;
    auto weak = weakOf(this);
    fetchPage(askedPage, [weak, askedPage](std::vector<Item> models, int total) {
        if (auto self = weak.lock()) self->pageAnswered(askedPage, std::move(models), total);
    });
}

template <class Item, class Cell, class Base>
void PagedWallpaperGridView<Item, Cell, Base>::requestNextPage() {
    if (requesting_) return;
    ++page;
    // Past the total of a list that has answered: the list is exhausted. Before any page has arrived
    // there is no total to be past, so the first page is asked again.
    if (receivedPage_ > 0 && page > totalPageCount) {
        listEndReached();
        return;
    }
    askPage(page);
}

template <class Item, class Cell, class Base>
void PagedWallpaperGridView<Item, Cell, Base>::pageAnswered(int askedPage, std::vector<Item> models,
                                                            int total) {
    requesting_ = false;
    // No items and no pages is how the sources answer a failure: not the end of the list, the counter
    // steps back, so the next attempt asks for the same page again.
    const bool failed = models.empty() && total == 0;
    lastAnswerFailed_ = failed;
    const bool hasItems = !models.empty();
    if (!failed) {
        receivedPage_ = std::max(receivedPage_, askedPage);
        page = std::max(page, askedPage);
        if (takesTotal(total)) totalPageCount = total;
        isRequestNetDataFlag = true;
        dataMuArr->insert(dataMuArr->end(), models.begin(), models.end());
    } else {
        page = receivedPage_;
        // The first page failed: the next selection of the list asks for it again.
        if (receivedPage_ == 0) isRequestNetDataFlag = false;
    }
    if (answerShowsGrid(askedPage, hasItems)) createGridWithRefresh();
    isScrollToEnd = false;
    pageTakenIn();

    auto waiting = std::move(afterRequest_);
    afterRequest_.clear();
    for (auto& next : waiting) next();
}

template <class Item, class Cell, class Base>
void PagedWallpaperGridView<Item, Cell, Base>::loadPageForDetail(
    int wantedPage, std::function<void(bool success, int totalPageCount)> done) {
    if (!done) return;
    if (requesting_) {
        // One request at a time: the detail's turn comes when the list's own answer is in.
        auto weak = weakOf(this);
        afterRequest_.push_back([weak, wantedPage, done] {
            if (auto self = weak.lock()) self->loadPageForDetail(wantedPage, done);
        });
        return;
    }
    // Already in the shared list: nothing to fetch.
    if (wantedPage <= receivedPage_) {
        done(true, totalPageCount);
        return;
    }
    // Only the next page can be appended in order; a page beyond the total does not exist.
    if (wantedPage != receivedPage_ + 1 || (receivedPage_ > 0 && wantedPage > totalPageCount)) {
        done(false, totalPageCount);
        return;
    }
    page = std::max(page, wantedPage);
    askPage(wantedPage);
    auto weak = weakOf(this);
    afterRequest_.push_back([weak, wantedPage, done] {
        auto self = weak.lock();
        if (!self) return;
        done(self->receivedPage_ >= wantedPage, self->totalPageCount);
    });
}

// --- Grid -----------------------------------------------------------------------------------------------

template <class Item, class Cell, class Base>
void PagedWallpaperGridView<Item, Cell, Base>::createGridWithRefresh() {
    if (collectionV) {
        // After a failed page the grid can be pulled (even when empty), so that a pull asks again.
        collectionV->alwaysBounceVertical = lastAnswerFailed_;
        collectionV->reloadData();
        return;
    }
    auto grid =
        std::make_shared<SuperCollectionView>(gridFrame(), std::make_shared<UICollectionViewFlowLayout>());
    grid->contentInsetAdjustmentBehavior = UIScrollViewContentInsetAdjustmentBehavior::Never;
    grid->initCVInQVUseCellClassWithBGColor(UIColor::clearColor(), false, CGSizeZero, CGSizeZero, "", "",
                                            SuperCollectionView::cellClass<Cell>(), cellReuseId());
    grid->alwaysBounceVertical = lastAnswerFailed_;

    auto weak = weakOf(this);
    grid->numberSectionsInCV = [](UICollectionView&) { return NSInteger(1); };
    grid->numberItems = [weak](UICollectionView&, NSInteger) {
        auto self = weak.lock();
        return self ? NSInteger(self->dataMuArr->size()) : NSInteger(0);
    };
    grid->sizeForItem = [weak](UICollectionView&, UICollectionViewLayout&, const NSIndexPath& indexPath) {
        auto self = weak.lock();
        return self ? self->sizeForItemAt(indexPath.item) : CGSizeZero;
    };
    setGridSpacing(*grid, 6, 12);
    forwardGridToOwner(*grid, weak, cellReuseId(), &PagedWallpaperGridView::configureCell,
                       &PagedWallpaperGridView::didSelect, &PagedWallpaperGridView::didScroll);
    grid->setScrollEnabled(isScrollEnable);
    collectionV = grid;
    this->addSubview(grid);
    grid->setNeedsLayout();

    requestBuadFeedAd();
}

template <class Item, class Cell, class Base>
CGSize PagedWallpaperGridView<Item, Cell, Base>::sizeForItemAt(NSInteger index) {
    if (feedState.sizeQueryIsAdSlot(feedSettings().interval, index))
        return FeedAdSlotRule::adCellSize(this->bounds().size.width, adHeight());
    return itemSize();
}

template <class Item, class Cell, class Base>
UICollectionViewCellPtr PagedWallpaperGridView<Item, Cell, Base>::configureCell(
    UICollectionView& view, const NSIndexPath& indexPath) {
    auto dequeued = view.dequeueReusableCellWithReuseIdentifier(cellReuseId(), indexPath);
    auto cell = std::dynamic_pointer_cast<Cell>(dequeued);
    const NSInteger i = indexPath.item;
    if (!cell || i < 0 || std::size_t(i) >= dataMuArr->size()) return dequeued;
    const Item& item = (*dataMuArr)[std::size_t(i)];
    cell->isShowBuadFeed = false;
    configureItemCell(*cell, i, item);

    const UIViewPtr& content = cell->contentView();
    const auto old = content->subviews();
    for (const auto& subview : old) subview->removeFromSuperview();
    content->layer()->setCornerRadius(cellCornerRadius());
    content->setClipsToBounds(true);

    if (feedState.cellShowsAd(i)) {
        const bool shown =
            feedState.isAbuFeedFlag
                ? abuFeedMgr && abuFeedMgr->showABUFeedAdWithContentView(content, indexPath)
                : buadFeedMgr && buadFeedMgr->showBuadFeedAdWithContentView(content, indexPath);
        if (shown) {
            cell->isShowBuadFeed = true;
            return cell;
        }
        // No ad view is free for this cell: it shows its wallpaper rather than stay blank.
    }
    fillItemContent(*cell, *content, i, item);
    return cell;
}

template <class Item, class Cell, class Base>
void PagedWallpaperGridView<Item, Cell, Base>::didSelect(UICollectionView& view,
                                                         const NSIndexPath& indexPath) {
    view.deselectItemAtIndexPath(indexPath, true);
    itemTapped(indexPath.item, std::dynamic_pointer_cast<Cell>(view.cellForItemAtIndexPath(indexPath)));
}

template <class Item, class Cell, class Base>
void PagedWallpaperGridView<Item, Cell, Base>::didScroll(UIScrollView& scrollView) {
    const CGFloat y = scrollView.contentOffset().y;
    const CGFloat visible = scrollView.frame().size.height;
    const CGFloat content = scrollView.contentSize().height;
    const CGFloat h = itemSize().height;

    if (y < -10) pulledDown(visible - h, y);

    // Load more two item heights before the end.
    if (y != 0 && content - y - 2 * h <= visible && !isScrollToEnd) {
        isScrollToEnd = true;
        requestNextPage();
    }
    // At (or past) the bottom of an exhausted list, and not moving further down than at the last bottom
    // event: the owner moves on.
    if (content - y <= visible) {
        if ((y <= lastContentYOffset || lastContentYOffset == 0) && isGetToEnd) {
            isGetToEnd = false;
            jumpNextPageTitle();
        }
        // A pull beyond the top of a short list is not a bottom position to compare later ones with.
        lastContentYOffset = std::max<CGFloat>(y, 0);
    }
}

template <class Item, class Cell, class Base>
void PagedWallpaperGridView<Item, Cell, Base>::jumpNextPageTitle() {
    auto weak = weakOf(this);
    DispatchQueue::main()->after(kAdvanceDelay, [weak] {
        auto self = weak.lock();
        if (self && self->scrollToListEndBlock) self->scrollToListEndBlock(true);
    });
    DispatchQueue::main()->after(kRearmDelay, [weak] {
        if (auto self = weak.lock()) self->isScrollToEnd = false;
    });
}

template <class Item, class Cell, class Base>
UICollectionViewCellPtr
PagedWallpaperGridView<Item, Cell, Base>::manualRefreshCollectionViewWithCurrentItemIndex(NSInteger index) {
    if (!collectionV || index < 0 || std::size_t(index) >= dataMuArr->size()) return nullptr;
    // The detail may have appended to the shared list: the grid learns the new count before any index
    // of it is used.
    if (collectionV->numberOfItemsInSection(0) != NSInteger(dataMuArr->size())) {
        collectionV->reloadData();
        collectionV->layoutIfNeeded();
    }
    if (index >= collectionV->numberOfItemsInSection(0)) return nullptr;
    const NSIndexPath indexPath{0, index};
    collectionV->reloadItemsAtIndexPaths({indexPath});
    collectionV->scrollToItemAtIndexPath(indexPath, UICollectionViewScrollPosition::CenteredVertically,
                                         false);
    collectionV->layoutIfNeeded();
    auto cell = collectionV->cellForItemAtIndexPath(indexPath);
    auto listCell = std::dynamic_pointer_cast<Cell>(cell);
    if (!listCell || listCell->isShowBuadFeed) return nullptr;
    return cell;
}

// --- Feed ads -------------------------------------------------------------------------------------------

template <class Item, class Cell, class Base>
void PagedWallpaperGridView<Item, Cell, Base>::requestBuadFeedAd() {
    const FeedSettings settings = feedSettings();
    if (!settings.enabled || feedRequested_) return;
    feedRequested_ = true;
    const float width = float(FeedAdSlotRule::adViewWidth(this->bounds().size.width));
    auto self = sharedOf(this);
    if (settings.networkType != 0) {
        feedState.isAbuFeedFlag = false;
        if (!buadFeedMgr) buadFeedMgr = std::make_shared<BuadFeedMgr>();
        buadFeedMgr->loadQVBuadFeedAdWithFeedId(settings.pangleSlot, rootVC.lock(), width,
                                                std::shared_ptr<BuadFeedMgrDelegate>(self));
    } else {
        feedState.isAbuFeedFlag = true;
        if (!abuFeedMgr) abuFeedMgr = std::make_shared<ABUFeedMgr>();
        abuFeedMgr->loadABUFeedMgrWithFeedId(PublicUserInfo::getInfo().abualdfeedid, rootVC.lock(), width,
                                             std::shared_ptr<ABUFeedMgrDelegate>(self));
    }
}
