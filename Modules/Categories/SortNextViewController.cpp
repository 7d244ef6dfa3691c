/*
 * Shows a paged list of live items and keeps it in step with a detail screen that pages through
 * the same data. Pulls on the list and requests from the detail both advance page and go through
 * getListNetDataWithDetailVC; pageAnswered then appends the items to dataArr, refreshes the list
 * and, if the detail asked, passes the result on. The two screens share page, dataArr and
 * requesting_, so one request runs at a time and the pages stay in order. listView has to exist
 * before the first request, because the answer uses it unchecked.
 */
#include "Categories/SortNextViewController.hpp"

#include "Categories/SortNextViewModel.hpp"
#include "Common/QVAnalysisMgr.hpp"
#include "Common/QVLottieMgr.hpp"
#include "Common/ScreenMetrics.hpp"
#include "Foundation/WeakSelf.hpp"
#include "UIKit/UINavigationController.hpp"

namespace {

// The height kept free above listView. Cell frames are shifted by the same value, so the layout
// and the shifts must both take it from here.
CGFloat statusInset() {
    return isTallScreen() ? 44 : 20;
}

CGRect movedDown(CGRect frame, CGFloat by) {
    frame.origin.y += by;
    return frame;
}

}  // namespace

// Without isSpecifyBtn the button index is ignored; with it, an index outside 0 to 2 falls back to
// typeId.
std::string SortNextViewController::requestTypeId() const {
    if (!isSpecifyBtn) return typeId;
    switch (selectedSpecifyBtn) {
        case 0:
            return "1";
        case 1:
            return "new";
        case 2:
            return "hot";
        default:
            return typeId;
    }
}

// Writes the 1 back into page instead of just returning it, so the later page + 1 and --page count
// from a real page number.
int SortNextViewController::currentPage() {
    if (page == 0) page = 1;
    return page;
}

void SortNextViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    view()->setBackgroundColor(UIColor::whiteColor());
    createUIInNextList();
    // Put up before the request, since the answer is what takes it down.
    lottieLoadingView = QVLottieMgr::addLottieLoadingWithLottieView(nullptr, view()->bounds(), view());
    getListNetDataWithDetailVC(false);
}

void SortNextViewController::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    if (auto navigation = navigationController()) navigation->setNavigationBarHidden(true, animated);
    QVAnalysisMgr::logBeginViewName(kPageName);
}

void SortNextViewController::viewWillDisappear(bool animated) {
    UIViewController::viewWillDisappear(animated);
    QVAnalysisMgr::logEndViewName(kPageName);
}

void SortNextViewController::createUIInNextList() {
    const CGRect bounds = view()->bounds();
    const CGFloat top = statusInset();
    listView = SearchResultCustomView::initWithFrame(
        CGRectMake(0, top, bounds.size.width, bounds.size.height - top));
    // The view's settings are filled in before configUIInSearchResultView runs, so they are in
    // place while it builds; the handlers are attached afterwards.
    listView->type = 2;
    listView->superVC = sharedOf(this);
    listView->tagPhotoStr = listName;
    view()->addSubview(listView);
    listView->configUIInSearchResultView();

    auto weak = weakOf(this);
    listView->backBtn->addTarget(
        [weak](UIControl&) {
            if (auto self = weak.lock()) self->tapBackBtnAction();
        },
        UIControlEventTouchUpInside);
    listView->pullRequestNextPageBlock = [weak](bool) {
        if (auto self = weak.lock()) self->requestNextPageInTagList();
    };
    listView->tapSearchResultCellSelectBlock = [weak](const NSIndexPath& indexPath, CGRect, bool isSecret,
                                                      NSInteger secretIndex) {
        auto self = weak.lock();
        if (!self) return;
        // The rectangle comes from listView, which starts statusInset() below the top of this
        // screen, so it is moved down by that much: y 100 becomes 144 with an inset of 44.
        const CGRect cell = movedDown(self->listView->getRectFromIndexPath(indexPath), statusInset());
        self->tapCollectionViewCellActionInTagAllPhoto(indexPath.item, cell, isSecret, secretIndex);
    };
}

void SortNextViewController::tapBackBtnAction() {
    if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

// --- Pages ------------------------------------------------------------------------------------------------

void SortNextViewController::getListNetDataWithDetailVC(bool forDetail) {
    // Set before the call, so that an answer delivered inside it would still leave the flag false.
    requesting_ = true;
    auto weak = weakOf(this);
    SortNextViewModel::getListWithTypeId(
        requestTypeId(), currentPage(),
        [weak, forDetail](SearchResultCustomView::LiveItems models, int total) {
            if (auto self = weak.lock()) self->pageAnswered(forDetail, std::move(models), total);
        });
}

void SortNextViewController::pageAnswered(bool forDetail, SearchResultCustomView::LiveItems models,
                                          int total) {
    // Cleared before the detail is told, so a further page it asks for from there is not refused.
    requesting_ = false;
    const bool gotItems = !models.empty();
    if (gotItems) {
        dataArr.insert(dataArr.end(), models.begin(), models.end());
        totoalPageCount = total;
    } else if (page > 0) {
        // Empty or failed: the page is asked again next time.
        --page;
    }
    listView->resultDataArr = dataArr;
    if (!dataArr.empty())
        listView->createLivePhotoShowAndRefresh();
    else
        listView->createNullView();

    if (forDetail) {
        // The detail is held weakly, so one closed before the answer is skipped while the list
        // still gains the page. An open one receives the whole accumulated list, which keeps its
        // item indexes matching dataArr, and it is told of an empty result too.
        if (auto detail = detailVC.lock()) {
            if (gotItems) detail->tagPhotoArr = dataArr;
            detail->getNextPageToRefreshSuccess(gotItems);
        }
    }
    QVLottieMgr::removeLottieLoadingViewWithLottieView(lottieLoadingView);
    lottieLoadingView = nullptr;
}

void SortNextViewController::requestNextPageInTagList() {
    // One request at a time, so pages append in order: this pull only ends the footer.
    if (requesting_) {
        listView->endRefreshInNextPage();
        return;
    }
    // With 5 pages in total, page 2 moves to 3 and is requested; page 5 moves to 6, is put back to
    // 5 and the footer reports the end.
    page = currentPage() + 1;
    if (page > totoalPageCount) {
        --page;
        listView->noMoreDataInNextpage();
        return;
    }
    getListNetDataWithDetailVC(false);
    // The footer ends once the request is handed over; pageAnswered does not touch it.
    listView->endRefreshInNextPage();
}

// --- The live detail --------------------------------------------------------------------------------------

void SortNextViewController::tapCollectionViewCellActionInTagAllPhoto(NSInteger index,
                                                                      const CGRect& seeCellFrame,
                                                                      bool isSecret, NSInteger secretIndex) {
    // A tap whose index has no item opens nothing.
    if (index < 0 || std::size_t(index) >= dataArr.size()) return;
    auto detail = InteractionTranslationViewController::initWithImgUrl<PhotoDetailViewController>(
        SortNextViewModel::getCurrentIndexImgUrlWithIndex(index, dataArr), seeCellFrame, isSecret,
        int(secretIndex));
    detailVC = detail;
    detail->currentItemIndex = index;
    detail->tagPhotoArr = dataArr;
    if (isFromSort) detail->comingType = 0;
    detail->totalPageCount = totoalPageCount;
    // The detail starts from this screen's paging state, so its first request for more continues
    // after the pages already loaded.
    detail->page = currentPage();
    detail->moduleType = kModuleType;
    // This is the plain typeId, even when isSpecifyBtn makes the requests use another id.
    detail->moduleCode = typeId;
    detail->moduleTxt = listName;

    auto weak = weakOf(this);
    // The block is stored in the detail itself, so capturing the detail strongly would keep it
    // alive forever.
    std::weak_ptr<PhotoDetailViewController> weakDetail = detail;
    detail->getNextDataArrBlock = [weak, weakDetail](bool, NSInteger) {
        auto self = weak.lock();
        // A refusal is still answered with false, so the detail is not left waiting for a page
        // that was never requested.
        if (!self || self->requesting_) {
            if (auto d = weakDetail.lock()) d->getNextPageToRefreshSuccess(false);
            return;
        }
        // Points detailVC at the detail that asked, as pageAnswered delivers to whatever it refers
        // to.
        self->detailVC = weakDetail;
        self->page = self->currentPage() + 1;
        self->getListNetDataWithDetailVC(true);
    };
    detail->tapBackToScrollCurrentIndex = [weak](NSInteger current) {
        auto self = weak.lock();
        if (!self) return InteractionTranslationViewController::kCellNotVisibleFrame;
        return movedDown(self->listView->detailBackToScrollListViewWithCurrentIndex(current), statusInset());
    };
    if (auto navigation = navigationController()) navigation->pushViewController(detail, true);
}
