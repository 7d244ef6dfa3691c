#include "Home/SecondTabBarSubPageView.hpp"

#include <algorithm>

#include "Backend/PublicUserInfo.hpp"
#include "Backend/SecondTabBarViewModel.hpp"
#include "Common/ScreenMetrics.hpp"
#include "Common/StaticPaperCollectionViewCell.hpp"
#include "Foundation/DispatchQueue.hpp"
#include "Foundation/WeakSelf.hpp"
#include "Graphics/UIImage.hpp"
#include "UIKit/UICollectionViewFlowLayout.hpp"
#include "UIKit/UIImageView.hpp"
#include "UIKit/UIImageViewWebImage.hpp"
#include "UIKit/UIScreen.hpp"

SecondTabBarSubPageViewPtr SecondTabBarSubPageView::initWithFrame(const CGRect& frame,
                                                                  NSInteger subpageViewType,
                                                                  const std::string& listId,
                                                                  const UIViewControllerPtr& rootVC) {
    if (subpageViewType != kTypeStaticCategory && subpageViewType != kTypeAvatarCategory) return nullptr;
    auto page = std::make_shared<SecondTabBarSubPageView>(frame, subpageViewType, listId);
    page->rootVC = rootVC;
    return page;
}

SecondTabBarSubPageView::SecondTabBarSubPageView(const CGRect& frame, NSInteger subpageViewType,
                                                 std::string listId)
    : UIView(frame), subPageViewType(subpageViewType), listId(std::move(listId)) {}

// --- Paging -----------------------------------------------------------------------------------------------

void SecondTabBarSubPageView::extensionRequetNetData() {
    if (isRequestNetDataFlag) return;
    isRequestNetDataFlag = true;
    requestNetData();
}

void SecondTabBarSubPageView::requestNetData() {
    if (requesting_) return;
    const int askedPage = page + 1;
    requesting_ = true;
    auto weak = weakOf(this);
    SecondTabBarViewModel::getStaticPaperDataListWithTypeId(
        listId, askedPage, kPageSize,
        [weak, askedPage](std::vector<StaticPapersSuperModelPtr> models, int total) {
            auto self = weak.lock();
            if (self) self->pageAnswered(askedPage, std::move(models), total);
        });
}

void SecondTabBarSubPageView::requestNextPage() {
    // Every page up to the total has arrived: the list is exhausted, and the latch stays set until the
    // auto-advance opens it again.
    if (page > 0 && page + 1 > totalPageCount) {
        isGetToEnd = true;
        return;
    }
    requestNetData();
}

void SecondTabBarSubPageView::pageAnswered(int askedPage, std::vector<StaticPapersSuperModelPtr> models,
                                           int total) {
    requesting_ = false;
    // The list source answers a failed request, and an answer that is not a list, as no items and no
    // pages. That is not the end of the list: the page counter stays, so the next scroll asks again.
    const bool failed = models.empty() && total == 0;
    if (!failed) {
        page = askedPage;
        totalPageCount = total;
        isRequestNetDataFlag = true;
        dataMuArr->insert(dataMuArr->end(), models.begin(), models.end());
    } else if (page == 0) {
        // The first page failed: the next selection of the page asks for it again.
        isRequestNetDataFlag = false;
    }
    createSubPageViewUIWithRefresh();
    isScrollToEnd = false;

    auto waiting = std::move(afterRequest_);
    afterRequest_.clear();
    for (auto& next : waiting) next();
}

void SecondTabBarSubPageView::loadPageForDetail(int wantedPage,
                                                std::function<void(bool success, int totalPageCount)> done) {
    if (!done) return;
    if (requesting_) {
        // One request at a time: the detail's turn comes when the page's own answer is in.
        auto weak = weakOf(this);
        afterRequest_.push_back([weak, wantedPage, done] {
            auto self = weak.lock();
            if (self) self->loadPageForDetail(wantedPage, done);
        });
        return;
    }
    // Already in the shared list: nothing to fetch.
    if (wantedPage <= page) {
        done(true, totalPageCount);
        return;
    }
    // Only the next page can be appended in order; a page beyond the total does not exist.
    if (wantedPage != page + 1 || (page > 0 && wantedPage > totalPageCount)) {
        done(false, totalPageCount);
        return;
    }
    requestNetData();
    auto weak = weakOf(this);
    afterRequest_.push_back([weak, wantedPage, done] {
        auto self = weak.lock();
        if (!self) return;
        done(self->page >= wantedPage, self->totalPageCount);
    });
}

// --- Grid -------------------------------------------------------------------------------------------------

CGSize SecondTabBarSubPageView::itemSize() const {
    const CGFloat width = bounds().size.width;
    const CGFloat w = (width - 24 - 12) / 3;
    if (subPageViewType == kTypeAvatarCategory) return CGSizeMake(w, w);
    return CGSizeMake(w, w * 185 / 113 + (isTallScreen() ? 35 : 0));
}

float SecondTabBarSubPageView::adHeight() const {
    if (feedState.isAbuFeedFlag) return abuFeedMgr ? abuFeedMgr->getABUFeedAdViewHeight() : 0;
    return buadFeedMgr ? buadFeedMgr->getBuadNativeExpressViewsFirstObjectAdViewHeight() : 0;
}

std::int32_t SecondTabBarSubPageView::adInterval() const {
    return PublicUserInfo::getInfo().find_livepapergroup_sholwintwerval;
}

void SecondTabBarSubPageView::createSubPageViewUIWithRefresh() {
    if (collectionV) {
        // A grid left empty by a failed first page can be pulled, so that a pull asks again.
        collectionV->alwaysBounceVertical = dataMuArr->empty();
        collectionV->reloadData();
        return;
    }
    auto grid =
        std::make_shared<SuperCollectionView>(bounds(), std::make_shared<UICollectionViewFlowLayout>());
    grid->contentInsetAdjustmentBehavior = UIScrollViewContentInsetAdjustmentBehavior::Never;
    grid->initCVInQVUseCellClassWithBGColor(UIColor::clearColor(), false, CGSizeZero, CGSizeZero, "", "",
                                            SuperCollectionView::cellClass<StaticPaperCollectionViewCell>(),
                                            kCellId);
    grid->alwaysBounceVertical = dataMuArr->empty();

    auto weak = weakOf(this);
    auto self = [weak] { return weak.lock(); };
    grid->numberSectionsInCV = [](UICollectionView&) { return NSInteger(1); };
    grid->numberItems = [self](UICollectionView&, NSInteger) {
        auto page = self();
        return page ? NSInteger(page->dataMuArr->size()) : NSInteger(0);
    };
    grid->sizeForItem = [self](UICollectionView&, UICollectionViewLayout&, const NSIndexPath& indexPath) {
        auto page = self();
        return page ? page->sizeForItemAt(indexPath.item) : CGSizeZero;
    };
    grid->horizontalDis = [](UICollectionView&, UICollectionViewLayout&, NSInteger) { return CGFloat(6); };
    grid->verticalDis = [](UICollectionView&, UICollectionViewLayout&, NSInteger) { return CGFloat(6); };
    grid->insetForSectionAtIndex = [](UICollectionView&, UICollectionViewLayout&, NSInteger) {
        return UIEdgeInsetsMake(0, 12, 0, 12);
    };
    grid->cellForItem = [self](UICollectionView& view,
                               const NSIndexPath& indexPath) -> UICollectionViewCellPtr {
        auto page = self();
        if (!page) return view.dequeueReusableCellWithReuseIdentifier(kCellId, indexPath);
        return page->configureCell(view, indexPath);
    };
    grid->didSelectItem = [self](UICollectionView& view, const NSIndexPath& indexPath) {
        if (auto page = self()) page->didSelect(view, indexPath);
    };
    grid->scrollViewDidScrollInCV = [self](UIScrollView& scrollView) {
        if (auto page = self()) page->didScroll(scrollView);
    };
    grid->scrollViewDidEndDeceleratingBlock = [](UIScrollView&) {};
    grid->setScrollEnabled(isScrollEnable);
    collectionV = grid;
    addSubview(grid);
    grid->setNeedsLayout();

    requestBuadFeedAd();
}

CGSize SecondTabBarSubPageView::sizeForItemAt(NSInteger index) {
    if (feedState.sizeQueryIsAdSlot(adInterval(), index))
        return FeedAdSlotRule::adCellSize(bounds().size.width, adHeight());
    return itemSize();
}

UICollectionViewCellPtr SecondTabBarSubPageView::configureCell(UICollectionView& view,
                                                               const NSIndexPath& indexPath) {
    auto cell = std::static_pointer_cast<StaticPaperCollectionViewCell>(
        view.dequeueReusableCellWithReuseIdentifier(kCellId, indexPath));
    const NSInteger i = indexPath.item;
    if (i < 0 || std::size_t(i) >= dataMuArr->size()) return cell;
    const StaticPapersSuperModelPtr& item = (*dataMuArr)[std::size_t(i)];
    cell->cellIndex = i;
    cell->imgUrlStr = item ? item->sourceUrl : "";
    cell->isSecretPaper = item && item->secretFlag;
    cell->secretIndex = 0;
    cell->isShowBuadFeed = false;
    cell->cellIV = nullptr;

    const UIViewPtr& content = cell->contentView();
    const auto old = content->subviews();
    for (const auto& subview : old) subview->removeFromSuperview();
    content->layer()->setCornerRadius(2);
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
    auto imageView = std::make_shared<UIImageView>(content->bounds());
    imageView->setContentMode(UIViewContentMode::ScaleAspectFill);
    imageView->setClipsToBounds(true);
    content->addSubview(imageView);
    cell->cellIV = imageView;
    WebImage::setImage(*imageView, item ? item->smallUrl : "", UIImage::imageNamed("placeholder_img"));
    return cell;
}

void SecondTabBarSubPageView::didSelect(UICollectionView& view, const NSIndexPath& indexPath) {
    view.deselectItemAtIndexPath(indexPath, true);
    auto cell =
        std::dynamic_pointer_cast<StaticPaperCollectionViewCell>(view.cellForItemAtIndexPath(indexPath));
    std::string url;
    bool secret = false;
    NSInteger secretIndex = 0;
    if (cell) {
        url = cell->imgUrlStr;
        secret = cell->isSecretPaper;
        secretIndex = cell->secretIndex;
    }
    if (!tapCellSelectedBlock) return;
    const CGSize size = itemSize();
    tapCellSelectedBlock(subPageViewType, indexPath.item, url, secret, secretIndex, dataMuArr, page,
                         CGRectMake(0, 0, size.width, size.height), totalPageCount, cell);
}

void SecondTabBarSubPageView::didScroll(UIScrollView& scrollView) {
    const CGFloat y = scrollView.contentOffset().y;
    const CGFloat visible = scrollView.frame().size.height;
    const CGFloat content = scrollView.contentSize().height;
    const CGFloat h = itemSize().height;

    if (y < -10 && tapScrollToTop) tapScrollToTop(false, float(visible - h), float(y));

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

void SecondTabBarSubPageView::jumpNextPageTitle() {
    auto weak = weakOf(this);
    DispatchQueue::main()->after(kAdvanceDelay, [weak] {
        auto self = weak.lock();
        if (self && self->scrollToListEndBlock) self->scrollToListEndBlock(true);
    });
    DispatchQueue::main()->after(kRearmDelay, [weak] {
        auto self = weak.lock();
        if (self) self->isScrollToEnd = false;
    });
}

UICollectionViewCellPtr SecondTabBarSubPageView::manualRefreshCollectionViewWithCurrentItemIndex(
    NSInteger index) {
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
    auto staticCell = std::dynamic_pointer_cast<StaticPaperCollectionViewCell>(cell);
    if (!staticCell || staticCell->isShowBuadFeed) return nullptr;
    return cell;
}

void SecondTabBarSubPageView::goTopCollectionView() {
    if (collectionV) collectionV->setContentOffset(CGPointMake(0, 0));
}

void SecondTabBarSubPageView::setCollectionViewIsCanScroll(bool canScroll) {
    if (collectionV) collectionV->setScrollEnabled(canScroll);
    isScrollEnable = canScroll;
}

void SecondTabBarSubPageView::layoutSubviews() {
    UIView::layoutSubviews();
    if (collectionV) collectionV->setFrame(bounds());
}

// --- Feed ads ---------------------------------------------------------------------------------------------

void SecondTabBarSubPageView::requestBuadFeedAd() {
    const PublicUserInfo& info = PublicUserInfo::getInfo();
    if (!info.findlivepapergroupfeedpear || feedRequested_) return;
    feedRequested_ = true;
    const float width = float(FeedAdSlotRule::adViewWidth(bounds().size.width));
    auto self = sharedOf(this);
    if (info.findlivepapergroupfeedtype != 0) {
        feedState.isAbuFeedFlag = false;
        if (!buadFeedMgr) buadFeedMgr = std::make_shared<BuadFeedMgr>();
        buadFeedMgr->loadQVBuadFeedAdWithFeedId(info.buald_livepapergroup_feedid, rootVC.lock(), width,
                                                std::shared_ptr<BuadFeedMgrDelegate>(self));
    } else {
        feedState.isAbuFeedFlag = true;
        if (!abuFeedMgr) abuFeedMgr = std::make_shared<ABUFeedMgr>();
        abuFeedMgr->loadABUFeedMgrWithFeedId(info.abualdfeedid, rootVC.lock(), width,
                                             std::shared_ptr<ABUFeedMgrDelegate>(self));
    }
}

void SecondTabBarSubPageView::adsRendered() {
    feedState.isHaveBuadFeed = true;
    createSubPageViewUIWithRefresh();
}

void SecondTabBarSubPageView::buadFeedMgrDelegateAdViewRenderSuccessIsReloadSectionItem(
    bool, const std::vector<NSIndexPath>&) {
    adsRendered();
}

void SecondTabBarSubPageView::ABUFeedMgrDelegateAdViewRenderSuccessIsReloadSectionItem(
    bool, const std::vector<NSIndexPath>*) {
    adsRendered();
}
