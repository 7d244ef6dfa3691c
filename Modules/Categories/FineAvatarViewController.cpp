/*
 * Loads the categories, puts a built-in one in front and makes a grid page for each inside a
 * pager. Models, titles and pages are parallel vectors: the pager reports an index that picks the
 * page, so their order and length must match. currentSubpageView follows the pager and decides
 * which page may move it on and which grid gives the frame for a closing detail. Set isStaticSort
 * before the view loads, because it selects the request, the cell shape and the way the detail
 * opens.
 */
#include "Categories/FineAvatarViewController.hpp"

#include "Backend/SecondTabBarViewModel.hpp"
#include "Categories/LiveGroupViewController.hpp"
#include "Common/SafetyArr.hpp"
#include "Detail/StaticPaperDetailViewController.hpp"
#include "Foundation/BuildSettings.hpp"
#include "Foundation/WeakSelf.hpp"
#include "UIKit/UIColor.hpp"
#include "UIKit/UINavigationController.hpp"

void FineAvatarViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    view()->setBackgroundColor(UIColor::whiteColor());
    createFineAvatarUI();
    requestNetData();
}

void FineAvatarViewController::createFineAvatarUI() {
    createTopView();
}

void FineAvatarViewController::createTopView() {
    // createPageView uses the same height as the pager's top, so the bar and the pager meet
    // without overlapping.
    topNavV = std::make_shared<SortSuperView>(
        CGRectMake(0, 0, view()->bounds().size.width, LiveGroupViewController::topBarHeight()));
    view()->addSubview(topNavV);
    // Comes before the title and the back button are used, as it builds the bar's contents.
    topNavV->createTopView();
    topNavV->navLab->setText(screenTitle());
    auto weak = weakOf(this);
    topNavV->backBtn->addTarget(
        topNavV.get(),
        [weak](UIControl&) {
            if (auto self = weak.lock()) self->tapBackBtnAction();
        },
        UIControlEventTouchUpInside);
}

void FineAvatarViewController::requestNetData() {
    // Stops a second request while one is running or after the pager is built. Both callbacks
    // clear the flag, so the request can be repeated after a failure or an empty answer.
    if (requestingCategories_ || pageView) return;
    requestingCategories_ = true;
    auto weak = weakOf(this);
    SecondTabBarViewModel::getStaticPaperSynNetDataWithCategoryType(
        isStaticSort ? kStaticCategoryType : kAvatarCategoryType,
        [weak](std::vector<StaticPapersSuperModelPtr> models, std::vector<std::string> names) {
            auto self = weak.lock();
            if (!self) return;
            self->requestingCategories_ = false;
            // No categories (a failure answers none as well): the screen keeps its title bar only.
            if (models.empty()) return;
            // The built-in category is made only once the server has sent some, so it does not
            // appear alone. Its list id comes from the build settings.
            auto first = std::make_shared<StaticPapersSuperModel>();
            first->name = self->isStaticSort ? kHotStaticName : kFeaturedAvatarName;
            first->imgId =
                BuildSettings::string(self->isStaticSort ? "hotStaticListId" : "featuredAvatarListId");
            // Takes index 0 in both vectors, so the first category from the server lands at index
            // 1.
            self->staticpaperDataMuArr.push_back(first);
            self->staticpaperTitleMuArr.push_back(first->name);
            for (std::size_t i = 0; i < models.size(); ++i) {
                // A null model is left out of both vectors, which keeps them aligned. Names are
                // looked up by the original position i, so the skip does not shift later titles.
                if (!models[i]) continue;
                self->staticpaperDataMuArr.push_back(models[i]);
                // With three models and two names, the third title falls back to models[2]->name.
                self->staticpaperTitleMuArr.push_back(i < names.size() ? names[i] : models[i]->name);
            }
            self->createPageView();
        },
        [weak] {
            if (auto self = weak.lock()) self->requestingCategories_ = false;
        });
}

void FineAvatarViewController::createPageView() {
    // The pager is built once. A repeat would append the same pages to staticpaperViewMuArr again
    // and break its match with the titles.
    if (pageView || staticpaperDataMuArr.empty()) return;
    const CGRect bounds = view()->bounds();
    const CGFloat top = LiveGroupViewController::topBarHeight();
    const CGRect pagerFrame = CGRectMake(0, top, bounds.size.width, bounds.size.height - top);

    auto weak = weakOf(this);
    std::vector<UIViewPtr> pages;
    for (const StaticPapersSuperModelPtr& category : staticpaperDataMuArr) {
        // The page starts 40 below the pager's top and is 40 shorter, so its bottom still meets
        // the pager's bottom.
        auto page = FineAvatarSubPageView::initWithFrame(
            CGRectMake(0, 40, pagerFrame.size.width, pagerFrame.size.height - 40), category->imgId,
            isStaticSort, shared_from_this());
        // The page stores the two blocks below, so holding itself strongly in them would keep it
        // alive for good.
        std::weak_ptr<FineAvatarSubPageView> weakPage = page;
        page->tapCellSelectedBlock = [weak, weakPage](
                                         NSInteger index, int pageNumber, int total,
                                         const FineAvatarSubPageView::PaperList& list, const std::string& url,
                                         const StaticPaperCollectionViewCellPtr& cell, bool secret,
                                         CGFloat width, CGFloat height, NSInteger secretIndex) {
            auto self = weak.lock();
            if (!self) return;
            // The cell's top left corner is converted to this screen's coordinates, where the
            // detail's opening frame is expressed. With no cell on screen the frame starts at zero
            // and keeps the given width and height.
            const CGPoint origin =
                cell ? cell->convertPointToView(CGPointZero, self->view().get()) : CGPointZero;
            self->tapCellPaperDetailWithPage(pageNumber, total, list, index, url,
                                             CGRectMake(origin.x, origin.y, width, height), secret,
                                             secretIndex, weakPage.lock());
        };
        page->scrollToListEndBlock = [weak, weakPage](bool) {
            auto self = weak.lock();
            // Only the page on show moves the pager on.
            if (!self || !self->pageView || self->currentSubpageView != weakPage.lock()) return;
            // The new index comes back through selectedAtIndexDelegatePageView, which loads that
            // page and makes it current.
            self->pageView->setAutoTriggerNextTitleWithNextIndex();
        };
        staticpaperViewMuArr.push_back(page);
        pages.push_back(page);
    }
    // The first page is chosen and loaded by hand, because the delegate is assigned last and hears
    // of no selection made while the pager is built. The other pages wait until they are selected.
    currentSubpageView = staticpaperViewMuArr.front();
    currentSubpageView->extensionRequetNetData();

    pageView = LiveGroupViewController::makeSortPager(pagerFrame, staticpaperTitleMuArr, pages);
    view()->addSubview(pageView);
    pageView->delegate = std::static_pointer_cast<PageControlSuperViewDelegate>(sharedOf(this));
}

void FineAvatarViewController::selectedAtIndexDelegatePageView(NSInteger index, PageControlSuperView& pager) {
    // Ignores other pagers, and a negative index before the cast would turn it into a huge one.
    if (&pager != pageView.get() || index < 0) return;
    // Points into staticpaperViewMuArr, or is null when the index is past the end. The vector does
    // not grow after createPageView, so the pointer holds for this call.
    const FineAvatarSubPageViewPtr* page =
        qvSafetyArrayObjectAtIndexVerify(staticpaperViewMuArr, std::size_t(index));
    if (!page || !*page) return;
    (*page)->extensionRequetNetData();
    // From here on, reaching the end of the list and closing a detail refer to this page.
    currentSubpageView = *page;
}

void FineAvatarViewController::tapBackBtnAction() {
    if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

void FineAvatarViewController::tapCellPaperDetailWithPage(int page, int totalPageCount,
                                                          const FineAvatarSubPageView::PaperList& list,
                                                          NSInteger currentIndex, const std::string& imgUrl,
                                                          const CGRect& seeCellFrame, bool isSecret,
                                                          NSInteger secretIndex,
                                                          const FineAvatarSubPageViewPtr& subPage) {
    if (!list) return;
    // Wallpapers open from the tapped cell's frame with its image and secret state. Avatars use
    // the plain init, where imgUrl, the frame and the secret values play no part, so the list and
    // tapCurrentIndex have to identify the image.
    StaticPaperDetailViewControllerPtr detail =
        isStaticSort ? InteractionTranslationViewController::initWithImgUrl<StaticPaperDetailViewController>(
                           imgUrl, seeCellFrame, isSecret, int(secretIndex))
                     : StaticPaperDetailViewController::init();
    detail->page = page;
    detail->totalPageCount = totalPageCount;
    detail->listDataMuArr = list;
    detail->tapCurrentIndex = currentIndex;
    detail->isAvatar = !isStaticSort;
    if (isStaticSort) detail->comingType = detail->umengComingType = kStaticComingType;
    // Comes after the static type so that it wins when both apply. An avatar detail not opened
    // from there keeps its default types.
    if (isFindComing) detail->comingType = detail->umengComingType = kFindComingType;
    // The page was held weakly by its block, so it can be null here. The detail then opens with
    // the list it was given and gets no nextPageBlock.
    if (subPage) {
        // The detail pages the same list through the page, so the page's counters and grid follow.
        detail->listCategoryId = subPage->listId;
        detail->listPageSize = int(FineAvatarSubPageView::kPageSize);
        std::weak_ptr<FineAvatarSubPageView> weakPage = subPage;
        detail->nextPageBlock = [weakPage](int wanted, std::function<void(bool, int)> done) {
            if (auto pageView = weakPage.lock()) {
                pageView->loadPageForDetail(wanted, std::move(done));
            } else if (done) {
                // Ends the detail's request with no page when the grid has gone, so it is not left
                // waiting.
                done(false, 0);
            }
        };
    }
    // Avatars are pushed and leave here, since only the presented wallpaper detail shrinks back
    // into a cell. Without a navigation controller nothing is shown.
    if (!isStaticSort) {
        if (auto navigation = navigationController()) navigation->pushViewController(detail, true);
        return;
    }
    auto weak = weakOf(this);
    // Asks the screen instead of subPage, so the frame comes from the page that is current when
    // the detail closes.
    detail->tapBackToScrollCurrentIndex = [weak](NSInteger index) {
        auto self = weak.lock();
        if (!self) return InteractionTranslationViewController::kCellNotVisibleFrame;
        return self->backFrameForDetailIndex(index);
    };
    presentViewController(detail, true);
}

CGRect FineAvatarViewController::backFrameForDetailIndex(NSInteger index) {
    // The grid is first moved to the item last viewed in the detail, which may be far from the
    // tapped one, and hands back its cell. A null cell means there is nothing to shrink into.
    auto cell = currentSubpageView
                    ? currentSubpageView->manualRefreshCollectionViewWithCurrentItemIndex(index)
                    : nullptr;
    if (!cell) return InteractionTranslationViewController::kCellNotVisibleFrame;
    // The origin is in this screen's coordinates, like the opening frame, while the size is the
    // cell's own.
    return CGRect{cell->convertPointToView(CGPointZero, view().get()), cell->frame().size};
}
