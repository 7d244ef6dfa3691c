/*
 * Shows the live and static favourites in a pager and does the paging of the live list for both
 * the grid and the open detail. Pulls from either one advance page and go through
 * requestNetDataIsDetailVC to pageAnswered, which appends to dataArr, refreshes the grid and, if
 * the detail asked, hands the longer list on. requesting_ covers both sources, so two answers
 * cannot append out of order or count a page twice. The static grid is only created and placed
 * here.
 */
#include "MineShare/MyCollectViewController.hpp"

#include <algorithm>
#include <cstdint>

#include "Backend/HotTagsModel.hpp"
#include "Backend/NetworkManager.hpp"
#include "Common/QVAnalysisMgr.hpp"
#include "Common/QVLottieMgr.hpp"
#include "Common/SafetyDic.hpp"
#include "Common/ScreenMetrics.hpp"
#include "Foundation/WeakSelf.hpp"
#include "UIKit/UINavigationController.hpp"
#include "UIKit/UIScreen.hpp"

namespace {

UIColorPtr rgb(int r, int g, int b) {
    return UIColor::colorWithRed(r / 255.0, g / 255.0, b / 255.0, 1);
}

CGFloat statusInset() {
    return isTallScreen() ? 44 : 20;
}

}  // namespace

void MyCollectViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    view()->setBackgroundColor(UIColor::whiteColor());
    // The pages must exist before the request goes out, because pageAnswered writes to livepaperV.
    cerateCollectView();
    lottieLoadingView = QVLottieMgr::addLottieLoadingWithLottieView(nullptr, view()->bounds(), view());
    requestNetDataIsDetailVC(false);
}

void MyCollectViewController::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    QVAnalysisMgr::logBeginViewName(kPageName);
}

void MyCollectViewController::viewWillDisappear(bool animated) {
    UIViewController::viewWillDisappear(animated);
    QVAnalysisMgr::logEndViewName(kPageName);
}

// --- Building ---------------------------------------------------------------------------------------------

void MyCollectViewController::cerateCollectView() {
    const CGRect bounds = view()->bounds();
    const CGFloat top = statusInset();
    collectV = MyCollectView::initWithFrame(CGRectMake(0, top, bounds.size.width, bounds.size.height - top));
    view()->addSubview(collectV);
    auto weak = weakOf(this);
    // backBtn is already there, since MyCollectView::initWithFrame builds the bar at once.
    collectV->backBtn->addTarget(
        [weak](UIControl&) {
            if (auto self = weak.lock()) self->tapBackBtnAction();
        },
        UIControlEventTouchUpInside);
    createPageView();
}

CGRect MyCollectViewController::pageFrame() {
    const CGRect bounds = view()->bounds();
    // For a tall screen of 375 × 812 the bar is 44, so a page is 812 - 44 - 44 - 38 = 686 high.
    // The origin is relative to the pager, not to the screen's view.
    return CGRectMake(0, titleHeight, bounds.size.width,
                      bounds.size.height - statusInset() - MyCollectView::barHeight() - titleHeight);
}

void MyCollectViewController::createPageView() {
    // Set before the two grids are made, because pageFrame reads it for their height.
    titleHeight = 38;
    livepaperV = getLivePaperCollectView();
    firstV = livepaperV;
    secondV = getStaticPaperCollectView();

    const CGRect bounds = view()->bounds();
    const CGFloat top = statusInset() + MyCollectView::barHeight();
    pageView = PageControlSuperView::initWithFrame(
        CGRectMake(0, top, bounds.size.width, bounds.size.height - top), {kLiveTitle, kStaticTitle},
        rgb(180, 180, 180), rgb(255, 36, 219), 15, 17, {firstV, secondV}, titleHeight, 0, titleHeight,
        rgb(255, 36, 219), CGSizeMake(13, 3), 2);
    view()->addSubview(pageView);
}

SearchResultCustomViewPtr MyCollectViewController::getLivePaperCollectView() {
    auto grid = SearchResultCustomView::initWithFrame(pageFrame());
    grid->type = SearchResultCustomView::kTypeCollect;
    grid->superVC = sharedOf(this);
    grid->configUIInSearchResultView();
    auto weak = weakOf(this);
    grid->tapCellSelectedBlock = [weak](NSInteger index, const std::optional<std::string>&, CGRect rect,
                                        const UICollectionViewCellPtr& cell) {
        auto self = weak.lock();
        if (!self) return;
        // The detail needs the cell's place in this screen's view, so the origin is converted from
        // the cell and only the size is taken from rect. Without a cell the origin stays at zero.
        CGPoint origin = CGPointZero;
        if (cell) origin = cell->convertPointToView(CGPointZero, self->view().get());
        self->tapCollectionViewCellActionInTagAllPhoto(
            index, CGRectMake(origin.x, origin.y, rect.size.width, rect.size.height), false, 0);
    };
    grid->pullRequestNextPageBlock = [weak](bool wanted) {
        auto self = weak.lock();
        if (self && wanted) self->requestNextPageInTagList();
    };
    return grid;
}

StaticPaperSubCollectionViewPtr MyCollectViewController::getStaticPaperCollectView() {
    return StaticPaperSubCollectionView::initWithFrame(
        pageFrame(), StaticPaperSubCollectionView::kSubTypeCollectGrid, sharedOf(this));
}

void MyCollectViewController::tapBackBtnAction() {
    if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

// --- Live favourites --------------------------------------------------------------------------------------

int MyCollectViewController::currentPage() {
    // Writes the 1 back into page instead of only returning it, so later steps up and down start
    // from a real page number.
    if (page == 0) page = 1;
    return page;
}

void MyCollectViewController::requestNetDataIsDetailVC(bool forDetail) {
    // Set before the call, so that even an immediate answer finds it set and clears it.
    requesting_ = true;
    auto weak = weakOf(this);
    NetworkManager::getMyCollectListWithPage(
        currentPage(),
        [weak, forDetail](const nlohmann::json& answer) {
            if (auto self = weak.lock()) self->pageAnswered(forDetail, &answer);
        },
        [weak, forDetail](const NSError&) {
            // A transport error arrives as a null answer and so takes the same path as a rejected
            // one.
            if (auto self = weak.lock()) self->pageAnswered(forDetail, nullptr);
        });
}

// Handles success, rejection and failure alike. The order matters: dataArr grows first, then the
// grid is refreshed, then the detail is told. After a failed page 3, page is back at 2, and the
// next pull works out 3 again.
void MyCollectViewController::pageAnswered(bool forDetail, const nlohmann::json* answer) {
    requesting_ = false;
    const bool accepted = answer && answer->is_object() && NetworkManager::isZeroCodeAnswer(answer);
    if (accepted) {
        const nlohmann::json* data = qvSafetyObjectForKey(*answer, "data");
        // An accepted answer without data sets the page count to 0 and adds no items, but still
        // counts as a success for the detail.
        totoalPageCount = data ? qvSafetyIntForKey(*data, "totalPageCount") : 0;
        const nlohmann::json* list = data ? qvSafetyObjectForKey(*data, "list") : nullptr;
        if (list && list->is_array())
            for (const auto& item : *list) dataArr.push_back(HotTagsModel::initWithImgTitleModel(item));
    } else if (page > 0) {
        // Failed or rejected: the page is asked again by the next pull.
        --page;
    }

    // A failed later page leaves the grid as it is; the empty view appears only when no favourite
    // has been loaded at all.
    if (!dataArr.empty()) {
        if (accepted) {
            livepaperV->resultDataArr = dataArr;
            livepaperV->createLivePhotoShowAndRefresh();
        }
    } else {
        livepaperV->createNullView();
    }
    // requesting_ is already false here, so the detail may ask for another page from inside this
    // call.
    if (forDetail) answerDetail(accepted);
    // The loading view belongs to the first request only; for later answers the pointer is already
    // null.
    QVLottieMgr::removeLottieLoadingViewWithLottieView(lottieLoadingView);
    lottieLoadingView = nullptr;
}

void MyCollectViewController::answerDetail(bool success) {
    // Held weakly, so a detail closed before the answer is skipped while the grid still gets the
    // new items.
    auto detail = detailVC.lock();
    if (!detail) return;
    // The detail pages through its own copy of the list.
    if (success) detail->tagPhotoArr = dataArr;
    detail->getNextPageToRefreshSuccess(success);
}

void MyCollectViewController::requestNextPageInTagList() {
    // One request at a time: this pull only ends the footer.
    if (requesting_) {
        livepaperV->endRefreshInNextPage();
        return;
    }
    // With 3 pages in all, a pull at page 2 requests page 3. A pull at page 3 gets 4, steps back
    // to 3 and marks the footer as finished.
    page = currentPage() + 1;
    if (totoalPageCount >= page) {
        requestNetDataIsDetailVC(false);
        // The footer ends at once instead of waiting for the answer; requesting_ holds off further
        // pulls until then.
        livepaperV->endRefreshInNextPage();
    } else {
        --page;
        livepaperV->noMoreDataInNextpage();
    }
}

// --- The live detail --------------------------------------------------------------------------------------

void MyCollectViewController::tapCollectionViewCellActionInTagAllPhoto(NSInteger index,
                                                                       const CGRect& seeCellFrame,
                                                                       bool isSecret, int secretIndex) {
    // A tap whose index has no item opens nothing.
    if (index < 0 || std::size_t(index) >= dataArr.size() || !dataArr[std::size_t(index)]) return;
    const std::string url = dataArr[std::size_t(index)]->visitUrl;
    auto detail = InteractionTranslationViewController::initWithImgUrl<PhotoDetailViewController>(
        url, seeCellFrame, isSecret, secretIndex);
    detailVC = detail;
    detail->comingType = kDetailComingType;
    detail->currentItemIndex = index;
    // The detail gets the list, the position and the page counters together, so it can page on
    // from where the grid stands.
    detail->tagPhotoArr = dataArr;
    detail->totalPageCount = totoalPageCount;
    detail->page = currentPage();

    auto weak = weakOf(this);
    // The detail stores the block below, so a strong pointer to itself in there would keep it
    // alive for good.
    std::weak_ptr<PhotoDetailViewController> weakDetail = detail;
    detail->getNextDataArrBlock = [weak, weakDetail](bool, NSInteger) {
        auto self = weak.lock();
        // Gone, or a page already on its way: the detail steps its own counter back.
        if (!self || self->requesting_) {
            if (auto d = weakDetail.lock()) d->getNextPageToRefreshSuccess(false);
            return;
        }
        // Points detailVC at the detail that asked, since answerDetail delivers to whatever it
        // holds.
        self->detailVC = weakDetail;
        // Moved forward before the request, which reads page; pageAnswered takes the step back on
        // failure.
        self->page = self->currentPage() + 1;
        self->requestNetDataIsDetailVC(true);
    };
    // The user may have moved on to another item in the detail, so the frame is looked up for the
    // current index and not for the tapped one.
    detail->tapBackToScrollCurrentIndex = [weak](NSInteger current) {
        auto self = weak.lock();
        return self ? self->backFrameForIndex(current)
                    : InteractionTranslationViewController::kCellNotVisibleFrame;
    };
    presentViewController(detail, true);
}

CGRect MyCollectViewController::backFrameForIndex(NSInteger index) {
    // The grid is asked for the cell of that index; when it gives none, the detail gets the agreed
    // "not visible" frame instead of a made-up place.
    auto cell = livepaperV ? livepaperV->manualRefreshCollectionViewWithCurrentItemIndex(index) : nullptr;
    if (!cell) return InteractionTranslationViewController::kCellNotVisibleFrame;
    const CGPoint origin = cell->convertPointToView(CGPointZero, view().get());
    return CGRectMake(origin.x, origin.y, cell->frame().size.width, cell->frame().size.height);
}
