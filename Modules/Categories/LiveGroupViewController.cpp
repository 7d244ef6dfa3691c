/*
 * Runs a screen of live wallpaper sorts. Loading draws the title bar, then asks for the sorts; the
 * answer, led by a sort made on the device, becomes one title and one grid page each in a pager.
 * The first page loads at once and the others when they are selected. currentSubpageView follows
 * the selection, and both the automatic move to the next sort and the detail's way back depend on
 * it.
 */
#include "Categories/LiveGroupViewController.hpp"

#include "Backend/SecondTabBarViewModel.hpp"
#include "Common/SafetyArr.hpp"
#include "Common/ScreenMetrics.hpp"
#include "Common/UIColorHex.hpp"
#include "Detail/PhotoDetailViewController.hpp"
#include "Foundation/WeakSelf.hpp"
#include "UIKit/UIColor.hpp"
#include "UIKit/UINavigationController.hpp"

// The title bar and the pager both take their position from this value, so the pager starts
// exactly where the bar ends.
CGFloat LiveGroupViewController::topBarHeight() {
    return isTallScreen() ? 88 : 64;
}

PageControlSuperViewPtr LiveGroupViewController::makeSortPager(const CGRect& frame,
                                                               const std::vector<std::string>& titles,
                                                               const std::vector<UIViewPtr>& pages) {
    return PageControlSuperView::initWithFrame(frame, titles, UIColorHex::colorWithHexString("9D9EA3"),
                                               UIColorHex::colorWithHexString("26243A"), 15, 15, pages, 30, 0,
                                               40, UIColor::clearColor(), CGSizeMake(30, 9.6), 5);
}

// The bar comes before the request, so the title and the back button are there while the sorts
// load and also when none arrive.
void LiveGroupViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    view()->setBackgroundColor(UIColor::whiteColor());
    createUIInLiveGroupVC();
    requestNetData();
}

void LiveGroupViewController::createUIInLiveGroupVC() {
    createTopView();
}

void LiveGroupViewController::createTopView() {
    topNavV = std::make_shared<SortSuperView>(CGRectMake(0, 0, view()->bounds().size.width, topBarHeight()));
    view()->addSubview(topNavV);
    topNavV->createTopView();
    topNavV->navLab->setText(kTitle);
    // The screen owns the bar and, through it, the button's handler; the weak capture avoids an
    // ownership cycle.
    auto weak = weakOf(this);
    topNavV->backBtn->addTarget(
        topNavV.get(),
        [weak](UIControl&) {
            if (auto self = weak.lock()) self->tapBackBtnAction();
        },
        UIControlEventTouchUpInside);
}

void LiveGroupViewController::requestNetData() {
    // One request at a time, and none once the pager exists. A second answer would append the hot
    // sort and all the others to liveDataMuArr again.
    if (requestingSorts_ || pageView) return;
    requestingSorts_ = true;
    auto weak = weakOf(this);
    SecondTabBarViewModel::getSortModelNetDataArr([weak](SecondTabBarViewModel::SortModels sorts) {
        auto self = weak.lock();
        if (!self) return;
        // Cleared before the empty check, so after an answer without sorts requestNetData can be
        // called again.
        self->requestingSorts_ = false;
        // No sorts (a failure answers none as well): the screen keeps its title bar only.
        if (sorts.empty()) return;
        auto hot = std::make_shared<SortModel>();
        hot->sortId = kHotSortId;
        hot->sortName = kHotSortName;
        self->liveDataMuArr.push_back(hot);
        // Null entries are dropped here because createPageView dereferences each sort unchecked.
        // Moving is fine, as the answer's vector belongs to this callback.
        for (auto& sort : sorts)
            if (sort) self->liveDataMuArr.push_back(std::move(sort));
        self->createPageView();
    });
}

// Titles, pages and sorts are filled in the same order, so a pager index selects the matching
// entry in each of them.
void LiveGroupViewController::createPageView() {
    if (pageView || liveDataMuArr.empty()) return;
    const CGRect bounds = view()->bounds();
    const CGFloat top = topBarHeight();
    // On a short screen 667 high the pager starts at 64 and is 603 high; its pages, 40 points
    // down, get 563.
    const CGRect pagerFrame = CGRectMake(0, top, bounds.size.width, bounds.size.height - top);

    auto weak = weakOf(this);
    std::vector<UIViewPtr> pages;
    for (const SortModelPtr& sort : liveDataMuArr) {
        liveTitleMuArr.push_back(sort->sortName);
        auto page = LiveGroupSubPageView::initWithFrame(
            CGRectMake(0, 40, pagerFrame.size.width, pagerFrame.size.height - 40), sort->sortId,
            shared_from_this());
        // Copied into the tap block, so the detail gets the id and name of the sort this page was
        // built for, whichever sort is current by then.
        const std::string sortId = sort->sortId;
        const std::string sortName = sort->sortName;
        page->tapCellSelectedBlock = [weak, sortId, sortName](NSInteger index, const std::string& url,
                                                              const LivePaperCollectionViewCellPtr& cell,
                                                              bool secret, NSInteger secretIndex,
                                                              const LiveGroupSubPageView::LiveList& items,
                                                              int pageNumber, CGFloat width, CGFloat height,
                                                              int total, const std::string&) {
            auto self = weak.lock();
            if (!self) return;
            // The page reports only the cell's size, so its origin is converted to this screen's
            // coordinates here. With no cell the frame starts at the view's top left corner.
            const CGPoint origin =
                cell ? cell->convertPointToView(CGPointZero, self->view().get()) : CGPointZero;
            self->tapLiveSelectedIndex(index, items, pageNumber, total, url,
                                       CGRectMake(origin.x, origin.y, width, height), secret, secretIndex,
                                       sortId, sortName);
        };
        // The page stores this block, so holding the page strongly in it would make the page own
        // itself.
        std::weak_ptr<LiveGroupSubPageView> weakPage = page;
        page->scrollToListEndBlock = [weak, weakPage](bool) {
            auto self = weak.lock();
            // Only the page on show moves the pager on: a late signal from a page the user has left
            // must not skip the one now shown.
            if (!self || !self->pageView || self->currentSubpageView != weakPage.lock()) return;
            self->pageView->setAutoTriggerNextTitleWithNextIndex();
        };
        liveViewMuArr.push_back(page);
        pages.push_back(page);
    }
    // The early return on an empty liveDataMuArr guarantees a first page here.
    currentSubpageView = liveViewMuArr.front();
    // The first page has to be loaded by hand: the pager has no delegate until the end of this
    // method, so no selection has reached selectedAtIndexDelegatePageView.
    currentSubpageView->extensionRequetNetData();

    pageView = makeSortPager(pagerFrame, liveTitleMuArr, pages);
    view()->addSubview(pageView);
    pageView->delegate = std::static_pointer_cast<PageControlSuperViewDelegate>(sharedOf(this));
}

void LiveGroupViewController::selectedAtIndexDelegatePageView(NSInteger index, PageControlSuperView& pager) {
    // Negative indexes are refused before the cast to size_t, which would turn -1 into a huge
    // position. Indexes past the end are left to the lookup below, whose null result is checked.
    if (&pager != pageView.get() || index < 0) return;
    const LiveGroupSubPageViewPtr* page = qvSafetyArrayObjectAtIndexVerify(liveViewMuArr, std::size_t(index));
    if (!page || !*page) return;
    (*page)->extensionRequetNetData();
    currentSubpageView = *page;
}

void LiveGroupViewController::tapBackBtnAction() {
    if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

void LiveGroupViewController::tapLiveSelectedIndex(NSInteger index,
                                                   const LiveGroupSubPageView::LiveList& dataMuArr, int page,
                                                   int totalPageCount, const std::string& imgUrl,
                                                   const CGRect& seeCellFrame, bool isSecret,
                                                   NSInteger secretIndex, const std::string& listId,
                                                   const std::string& listTxt) {
    // The list is a shared pointer and is dereferenced for the copy below, so a null one opens no
    // detail.
    if (!dataMuArr) return;
    auto detail = InteractionTranslationViewController::initWithImgUrl<PhotoDetailViewController>(
        imgUrl, seeCellFrame, isSecret, int(secretIndex));
    detail->currentItemIndex = index;
    // The detail keeps its own copy of the items and pages only within them.
    detail->tagPhotoArr = *dataMuArr;
    detail->tagId = kDetailTagId;
    detail->comingType = kDetailComingType;
    detail->page = page;
    detail->totalPageCount = totalPageCount;
    detail->getNextDataArrBlock = [](bool, NSInteger) {};
    auto weak = weakOf(this);
    // The detail passes the index it is on at that moment, which can differ from the tapped one.
    // If this screen is gone, the not-visible frame is the answer.
    detail->tapBackToScrollCurrentIndex = [weak](NSInteger current) {
        auto self = weak.lock();
        if (!self) return InteractionTranslationViewController::kCellNotVisibleFrame;
        return self->backFrameForDetailIndex(current);
    };
    detail->moduleType = kDetailModuleType;
    detail->moduleCode = listId;
    detail->moduleTxt = listTxt;
    presentViewController(detail, true);
}

CGRect LiveGroupViewController::backFrameForDetailIndex(NSInteger index) {
    // Looks in the page now shown, since index counts within that page's list. The call may return
    // no cell, and the caller then gets the not-visible frame, not an empty rectangle.
    auto cell = currentSubpageView
                    ? currentSubpageView->manualRefreshCollectionViewWithCurrentItemIndex(index)
                    : nullptr;
    if (!cell) return InteractionTranslationViewController::kCellNotVisibleFrame;
    return CGRect{cell->convertPointToView(CGPointZero, view().get()), cell->frame().size};
}
