/*
 * Runs a paged wallpaper search and shows the results in a three-column grid, live or static by
 * the type fixed at construction, with feed ads laid over some cells. A search resets the page and
 * list, and its answer passes through takeAnswer, which appends items before the completion block
 * builds or reloads the grid. Scrolling near the end asks for the next page along the same path.
 * Ads load once on their own track and reload the same grid when rendered. The item list, the page
 * counters and feedState are shared by these paths, so they must be updated before the grid is
 * reloaded.
 */
#include "Search/SearchResultSubPageView.hpp"

#include <climits>

#include "Backend/NetworkManager.hpp"
#include "Backend/PublicUserInfo.hpp"
#include "Backend/StaticPapersSuperModel.hpp"
#include "Common/LivePaperCollectionViewCell.hpp"
#include "Common/SVProgressHUDCategory.hpp"
#include "Common/SafetyDic.hpp"
#include "Common/ScreenMetrics.hpp"
#include "Common/StaticPaperCollectionViewCell.hpp"
#include "Foundation/NSStringUtils.hpp"
#include "Foundation/WeakSelf.hpp"
#include "Graphics/UIImage.hpp"
#include "UIKit/UICollectionViewFlowLayout.hpp"
#include "UIKit/UIImageView.hpp"
#include "UIKit/UIImageViewWebImage.hpp"

namespace {

int pageCountOf(const nlohmann::json* data) {
    return data ? qvSafetyIntForKey(*data, "totalPageCount") : 0;
}

// The loop walks a copy, because removeFromSuperview changes the view's own list of subviews.
void removeSubviews(UIView& view) {
    const auto old = view.subviews();
    for (const auto& subview : old) subview->removeFromSuperview();
}

}  // namespace

// The ad request has to follow make_shared: it needs a shared pointer to this view, which does not
// exist yet inside the constructor. The controller is stored first because the ad loader is given
// it.
SearchResultSubPageViewPtr SearchResultSubPageView::initWithFrame(const CGRect& frame, NSInteger type,
                                                                  const UIViewControllerPtr& rootVC) {
    auto page = std::make_shared<SearchResultSubPageView>(frame, type);
    page->rootVC = rootVC;
    page->requestBuadFeedData();
    return page;
}

SearchResultSubPageView::SearchResultSubPageView(const CGRect& frame, NSInteger type)
    : UIView(frame), searchResultSubPageViewType(type) {}

// Three columns share the width left after 36 points of gaps, and the height keeps a 185 to 113
// ratio. A width of 375 gives 339 / 3 = 113 wide and 185 high, or 225 high on a tall screen.
CGSize SearchResultSubPageView::itemSizeForWidth(CGFloat width) {
    const CGFloat w = (width - 36) / 3;
    CGFloat h = w * 185 / 113;
    if (isTallScreen()) h += 40;
    return CGSizeMake(w, h);
}

std::int32_t SearchResultSubPageView::feedAdInterval() {
    return intValue(PublicUserInfo::getInfo().papersShlowNum);
}

// --- Searching and paging ---------------------------------------------------------------------------------

void SearchResultSubPageView::extensionRequetNetDataIsHotSearch(bool hot, const std::string& word) {
    isHotSearch = hot;
    searchStr = word;
    page = 1;
    // Must change before the request below, which captures the new number. Answers still on their
    // way for the previous search then no longer match and are dropped.
    ++search_;
    // Clears the static list in place, so anything that shares its pointer sees it empty as well.
    dataMuArr.clear();
    auto weak = weakOf(this);
    // Runs after a failed request as well, so a failure and a search without matches both end in
    // the toast and a grid of placeholders.
    requestNetDataWithCompleteBlock([weak](const SearchItems& list) {
        auto self = weak.lock();
        if (!self) return;
        if (list.empty()) SVProgressHUDCategory::SVProgressHUDShowRoundRectMsg(kNothingFoundToast, nullptr);
        self->createSearchResultViewUI();
    });
}

void SearchResultSubPageView::requestNetDataWithCompleteBlock(
    std::function<void(const SearchItems&)> complete) {
    if (page == 0) page = 1;
    const std::uint64_t search = search_;
    // The page is captured by value, since the member may have moved on when the answer arrives.
    const int askedPage = page;
    requesting_ = true;
    auto weak = weakOf(this);
    if (searchResultSubPageViewType == kTypeLive) {
        // The live request reports through two callbacks and the static one through a flag. Both
        // are brought to one form here, where a null answer means failure.
        NetworkManager::getSearchResultWithIsHotSearchWord(
            isHotSearch, searchStr, std::to_string(askedPage), std::to_string(kPageSize),
            [weak, search, askedPage, complete](const nlohmann::json& answer) {
                if (auto self = weak.lock()) self->takeAnswer(search, askedPage, &answer, complete);
            },
            [weak, search, askedPage, complete](const NSError&) {
                if (auto self = weak.lock()) self->takeAnswer(search, askedPage, nullptr, complete);
            });
        return;
    }
    NetworkManager::requestStaticPaperSearchWithSearchKey(
        searchStr, askedPage, kPageSize,
        [weak, search, askedPage, complete](const nlohmann::json* answer, bool ok) {
            if (auto self = weak.lock()) self->takeAnswer(search, askedPage, ok ? answer : nullptr, complete);
        });
}

void SearchResultSubPageView::takeAnswer(std::uint64_t search, int askedPage, const nlohmann::json* answer,
                                         const std::function<void(const SearchItems&)>& complete) {
    // An answer for a search that has since been replaced.
    if (search != search_) return;
    // Reached only by answers of the current search. An outdated answer has already returned,
    // without running its completion block.
    requesting_ = false;
    if (!answer || !NetworkManager::isZeroCodeAnswer(answer)) {
        // A later page is asked again by the next scroll; a first page stays an empty result.
        if (askedPage > 1) page = askedPage - 1;
        // The block must run on failure too: through createSearchResultViewUI it clears
        // isScrollToEnd. Without that, didScroll would stay blocked after one failed page and the
        // retry would not happen.
        if (complete) complete(dataMuArr);
        return;
    }
    const nlohmann::json* data = qvSafetyObjectForKey(*answer, "data");
    // Becomes 0 when the answer has no "data", so the next attempt to page ends at the toast
    // instead of sending a request.
    totalPageCount = pageCountOf(data);
    const nlohmann::json* list = data ? qvSafetyObjectForKey(*data, "list") : nullptr;
    if (list && list->is_array()) {
        // Entries are appended, so pages add up in one list and earlier indexes stay valid. An
        // entry that is not an object is skipped and takes no index.
        for (const auto& entry : *list) {
            if (!entry.is_object()) continue;
            if (searchResultSubPageViewType == kTypeLive)
                dataMuArr.live.push_back(DodoRadaduSuperModel::initWithImgTitleModel(entry));
            else
                dataMuArr.statics->push_back(StaticPapersSuperModel::initStaticPaperSuperModel(entry));
        }
    }
    if (complete) complete(dataMuArr);
}

void SearchResultSubPageView::requestNextPage() {
    // With 3 pages in total, going from 2 to 3 sends a request, while going from 3 to 4 stops at
    // the toast.
    page += 1;
    if (page > totalPageCount) {
        SVProgressHUDCategory::SVProgressHUDShowRoundRectMsg(kEndToast, nullptr);
        isScrollToEnd = false;
        return;
    }
    auto weak = weakOf(this);
    requestNetDataWithCompleteBlock([weak](const SearchItems&) {
        if (auto self = weak.lock()) self->createSearchResultViewUI();
    });
}

// --- Grid -------------------------------------------------------------------------------------------------

void SearchResultSubPageView::createSearchResultViewUI() {
    isScrollToEnd = false;
    // The grid is built once and reloaded afterwards. The cell class and itemSize are therefore
    // settled at the first call, from the type and bounds of that moment.
    if (collectionV) {
        collectionV->reloadData();
        return;
    }
    itemSize = itemSizeForWidth(bounds().size.width);
    auto grid =
        std::make_shared<SuperCollectionView>(bounds(), std::make_shared<UICollectionViewFlowLayout>());
    const auto cellClass = searchResultSubPageViewType == kTypeLive
                               ? SuperCollectionView::cellClass<LivePaperCollectionViewCell>()
                               : SuperCollectionView::cellClass<StaticPaperCollectionViewCell>();
    grid->initCVInQVUseCellClassWithBGColor(UIColor::clearColor(), false, CGSizeZero, CGSizeZero, "", "",
                                            cellClass, kCellId);
    grid->contentInsetAdjustmentBehavior = UIScrollViewContentInsetAdjustmentBehavior::Never;

    // The view owns the grid and the grid owns these blocks, so a strong capture would form a
    // cycle and neither would be freed.
    auto weak = weakOf(this);
    grid->numberSectionsInCV = [](UICollectionView&) { return NSInteger(1); };
    grid->numberItems = [weak](UICollectionView&, NSInteger) {
        auto self = weak.lock();
        if (!self) return NSInteger(0);
        // An empty list still yields cells. configureCell and didSelect must therefore handle an
        // empty list before they index into it.
        return self->dataMuArr.empty() ? kPlaceholderCount : NSInteger(self->dataMuArr.size());
    };
    grid->sizeForItem = [weak](UICollectionView&, UICollectionViewLayout&, const NSIndexPath& indexPath) {
        auto self = weak.lock();
        return self ? self->sizeForItemAt(indexPath.item) : CGSizeZero;
    };
    setGridSpacing(*grid, 6, 12);
    forwardGridToOwner(*grid, weak, kCellId, &SearchResultSubPageView::configureCell,
                       &SearchResultSubPageView::didSelect, &SearchResultSubPageView::didScroll);
    collectionV = grid;
    addSubview(grid);
}

// Asks the manager that isAbuFeedFlag selects, and gives 0 while that manager has not been
// created.
float SearchResultSubPageView::adHeight() const {
    if (feedState.isAbuFeedFlag) return abuFeedMgr ? abuFeedMgr->getABUFeedAdViewHeight() : 0;
    return buadFeedMgr ? buadFeedMgr->getBuadNativeExpressViewsFirstObjectAdViewHeight() : 0;
}

CGSize SearchResultSubPageView::sizeForItemAt(NSInteger index) {
    // Decides only the size of the slot. Whether an ad is drawn there is asked separately in
    // configureCell, so the two answers have to agree for an ad to fit its cell.
    if (feedState.sizeQueryIsAdSlot(feedAdInterval(), index))
        return FeedAdSlotRule::adCellSize(bounds().size.width, adHeight());
    return itemSize;
}

UICollectionViewCellPtr SearchResultSubPageView::configureCell(UICollectionView& view,
                                                               const NSIndexPath& indexPath) {
    auto cell = view.dequeueReusableCellWithReuseIdentifier(kCellId, indexPath);
    const UIViewPtr& content = cell->contentView();
    if (dataMuArr.empty()) {
        // A reused cell still holds the views of its last use, which would otherwise pile up under
        // the new one.
        removeSubviews(*content);
        auto placeholder = std::make_shared<UIImageView>(UIImage::imageNamed("placeholder_img"));
        placeholder->setFrame(content->bounds());
        placeholder->layer()->setCornerRadius(2);
        placeholder->setClipsToBounds(true);
        content->addSubview(placeholder);
        return cell;
    }
    const NSInteger i = indexPath.item;
    // The list can change between reloads. An index from the grid's older count is stopped here,
    // because the vector access below does no bounds check.
    if (i < 0 || std::size_t(i) >= dataMuArr.size()) return cell;

    std::string thumbnail;
    // Points at the flag inside whichever cell type matches, so the ad step below can set it
    // without knowing the type.
    bool* showsAd = nullptr;
    if (auto live = std::dynamic_pointer_cast<LivePaperCollectionViewCell>(cell)) {
        const auto& item = dataMuArr.live[std::size_t(i)];
        live->cellIndex = i;
        live->videoUrlStr = item->visitUrl;
        live->isSecretPaper = item->slideAdType;
        // Reset on each use, since the same cell may have shown an ad before.
        live->isShowBuadFeed = false;
        showsAd = &live->isShowBuadFeed;
        thumbnail = item->smallUrl;
    } else if (auto still = std::dynamic_pointer_cast<StaticPaperCollectionViewCell>(cell)) {
        const auto& item = (*dataMuArr.statics)[std::size_t(i)];
        still->cellIndex = i;
        still->imgUrlStr = item->sourceUrl;
        still->isSecretPaper = item->secretFlag;
        still->isShowBuadFeed = false;
        showsAd = &still->isShowBuadFeed;
        thumbnail = item->smallUrl;
    }
    removeSubviews(*content);

    // Comes after the item's fields are stored, so that a cell covered by an ad can still report
    // its wallpaper on a tap.
    if (feedState.cellShowsAd(i)) {
        const bool shown =
            feedState.isAbuFeedFlag
                ? abuFeedMgr && abuFeedMgr->showABUFeedAdWithContentView(content, indexPath)
                : buadFeedMgr && buadFeedMgr->showBuadFeedAdWithContentView(content, indexPath);
        if (shown) {
            if (showsAd) *showsAd = true;
            return cell;
        }
        // No ad view is free for this cell: it shows its wallpaper rather than stay blank.
    }

    content->layer()->setCornerRadius(2);
    content->setClipsToBounds(true);
    auto picture = std::make_shared<UIImageView>(content->bounds());
    picture->setContentMode(UIViewContentMode::ScaleAspectFill);
    picture->setClipsToBounds(true);
    content->addSubview(picture);
    WebImage::setImage(*picture, thumbnail, UIImage::imageNamed("placeholder_img"));
    if (searchResultSubPageViewType == kTypeLive) {
        auto badgeImage = UIImage::imageNamed("livepaper_flag_img");
        const CGSize badge = badgeImage ? badgeImage->size() : CGSizeZero;
        auto badgeView = std::make_shared<UIImageView>(badgeImage);
        const CGRect bounds = content->bounds();
        // Places the badge 9 points in from the right and bottom edges. In a 113 by 185 cell, a 20
        // by 20 badge starts at x 84, y 156. A missing image gives a zero size.
        badgeView->setFrame(CGRectMake(bounds.size.width - 9 - badge.width,
                                       bounds.size.height - 9 - badge.height, badge.width, badge.height));
        content->addSubview(badgeView);
    }
    return cell;
}

void SearchResultSubPageView::didSelect(UICollectionView& view, const NSIndexPath& indexPath) {
    view.deselectItemAtIndexPath(indexPath, true);
    if (dataMuArr.empty()) {
        SVProgressHUDCategory::SVProgressHUDShowRoundRectMsg(kNoWallpaperToast, nullptr);
        return;
    }
    const NSInteger i = indexPath.item;
    // The grid returns null for a cell that is not visible. Both casts then fail and the block
    // below still runs, with an empty url, no secret flag and a null cell.
    auto cell = view.cellForItemAtIndexPath(indexPath);
    std::string url;
    bool isSecret = false;
    NSInteger secretIndex = 0;
    // The cell carries its item's fields, an ad cell those of the item it covers.
    if (auto live = std::dynamic_pointer_cast<LivePaperCollectionViewCell>(cell)) {
        url = live->videoUrlStr;
        isSecret = live->isSecretPaper;
        secretIndex = live->secretIndex;
    } else if (auto still = std::dynamic_pointer_cast<StaticPaperCollectionViewCell>(cell)) {
        url = still->imgUrlStr;
        isSecret = still->isSecretPaper;
        secretIndex = still->secretIndex;
    }
    // The rectangle carries only the wallpaper size at the origin, not the cell's place on screen,
    // and it stays that size for an ad cell too.
    if (tapCellSelectedBlock)
        tapCellSelectedBlock(searchResultSubPageViewType, i, url, isSecret, secretIndex, dataMuArr, cell,
                             CGRectMake(0, 0, itemSize.width, itemSize.height));
}

void SearchResultSubPageView::didScroll(UIScrollView& scrollView) {
    if (dataMuArr.empty() || isScrollToEnd) return;
    const CGFloat y = scrollView.contentOffset().y;
    // Skips the resting position at the top, so laying out a short list does not ask for another
    // page by itself.
    if (y == 0) return;
    // True once at most two item heights remain below the visible part. With a frame of 600,
    // content of 2000 and items of 185, paging starts at y = 1030.
    if (scrollView.frame().size.height >= scrollView.contentSize().height - y - 2 * itemSize.height) {
        // Set before the call, because requestNextPage clears it at once when no page is left. In
        // the other order it would stay true and block later scrolls.
        isScrollToEnd = true;
        requestNextPage();
    }
}

UICollectionViewCellPtr SearchResultSubPageView::manualRefreshCollectionViewWithCurrentItemIndex(
    NSInteger index) {
    if (!collectionV || index < 0 || std::size_t(index) >= dataMuArr.size()) return nullptr;
    // The grid's own count can lag behind the list, and reloading an item the grid does not know
    // about is an error in UICollectionView.
    if (index >= collectionV->numberOfItemsInSection(0)) return nullptr;
    const NSIndexPath indexPath{0, index};
    collectionV->reloadItemsAtIndexPaths({indexPath});
    collectionV->scrollToItemAtIndexPath(indexPath, UICollectionViewScrollPosition::CenteredVertically,
                                         false);
    // The scroll takes effect in layout. Forcing it now lets the lookup below find the cell
    // instead of returning null for one not yet on screen.
    collectionV->layoutIfNeeded();
    return collectionV->cellForItemAtIndexPath(indexPath);
}

// --- Feed ads ---------------------------------------------------------------------------------------------

void SearchResultSubPageView::requestBuadFeedData() {
    const PublicUserInfo& info = PublicUserInfo::getInfo();
    // One load per view: after the first request the flag stays set, whatever the outcome.
    if (!info.searchresultfeedpear || feedRequested_) return;
    feedRequested_ = true;
    const float width = float(FeedAdSlotRule::adViewWidth(bounds().size.width));
    auto self = sharedOf(this);
    if (info.searchresultfeedtype != 0) {
        // Set before loading, because adHeight and configureCell use this flag to choose the
        // manager they ask.
        feedState.isAbuFeedFlag = false;
        if (!buadFeedMgr) buadFeedMgr = std::make_shared<BuadFeedMgr>();
        buadFeedMgr->loadQVBuadFeedAdWithFeedId(info.buad_homepageitem_feedId, rootVC.lock(), width,
                                                std::shared_ptr<BuadFeedMgrDelegate>(self));
    } else {
        feedState.isAbuFeedFlag = true;
        if (!abuFeedMgr) abuFeedMgr = std::make_shared<ABUFeedMgr>();
        abuFeedMgr->loadABUFeedMgrWithFeedId(info.abualdfeedid, rootVC.lock(), width,
                                             std::shared_ptr<ABUFeedMgrDelegate>(self));
    }
}

void SearchResultSubPageView::adsRendered() {
    // Must precede the reload, which asks feedState again for slots and sizes. If ads arrive
    // before any search answer, this builds the grid with placeholders.
    feedState.isHaveBuadFeed = true;
    createSearchResultViewUI();
}

void SearchResultSubPageView::buadFeedMgrDelegateAdViewRenderSuccessIsReloadSectionItem(
    bool, const std::vector<NSIndexPath>&) {
    // The index paths passed in are not used: an ad changes the size of its cell, so the whole
    // grid is laid out again.
    adsRendered();
}

void SearchResultSubPageView::ABUFeedMgrDelegateAdViewRenderSuccessIsReloadSectionItem(
    bool, const std::vector<NSIndexPath>*) {
    adsRendered();
}
