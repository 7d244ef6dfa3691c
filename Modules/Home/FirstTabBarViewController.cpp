/*
 * Builds the tab's view and turns its taps into screens: the search page and the avatar detail are
 * pushed, the static and live details are presented. A tap travels from the view's blocks into one
 * of two detail methods, carrying the item's list, index and frame. Static and avatar details
 * share the page's list and load further pages through that page, while the live detail works on a
 * copy. Presenting a detail hides the tab bar, and the block made by backFrameBlock shows it again
 * when the detail asks which frame to return to.
 */
#include "Home/FirstTabBarViewController.hpp"

#include "Common/QVAnalysisMgr.hpp"
#include "Detail/PhotoDetailViewController.hpp"
#include "Detail/StaticPaperDetailViewController.hpp"
#include "Foundation/WeakSelf.hpp"
#include "Search/SearchViewController.hpp"
#include "UIKit/UIColor.hpp"
#include "UIKit/UINavigationController.hpp"
#include "UIKit/UIScreen.hpp"
#include "UIKit/UITabBar.hpp"
#include "UIKit/UITabBarController.hpp"

namespace {

// Does nothing for a controller that is not inside a tab bar controller.
void setTabBarHidden(UIViewController& controller, bool hidden) {
    if (auto tabs = controller.tabBarController()) tabs->tabBar()->setHidden(hidden);
}

}  // namespace

void FirstTabBarViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    view()->setBackgroundColor(UIColor::whiteColor());
    createUIInFirstTabBarUI();
}

void FirstTabBarViewController::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    if (auto navigation = navigationController()) navigation->setNavigationBarHidden(true, animated);
    // Both events are sent on every appearance, so coming back from a pushed screen counts again.
    QVAnalysisMgr::qvUmengClickEvent("TapEvent", "发现页面展示次数");
    QVAnalysisMgr::qvUmengClickEvent("FindpageShowEvent", "发现页面展示次数");
}

void FirstTabBarViewController::viewWillDisappear(bool animated) {
    UIViewController::viewWillDisappear(animated);
    if (auto navigation = navigationController()) navigation->setNavigationBarHidden(true, animated);
}

void FirstTabBarViewController::createUIInFirstTabBarUI() {
    // shared_from_this needs the controller to be owned by a shared_ptr already, so this can run
    // from viewDidLoad but not from a constructor.
    firstTabBarV = FirstTabBarView::initWithFrame(UIScreen::mainScreen().bounds(), shared_from_this());
    view()->addSubview(firstTabBarV);
    // The controller holds the view and the view holds these blocks; a strong capture would close
    // that circle and keep both alive.
    auto weak = weakOf(this);
    firstTabBarV->tapSearchBtnBlock = [weak] {
        if (auto self = weak.lock()) self->tapSearchBtnAction();
    };
    firstTabBarV->tapCellSelectedBlock =
        [weak](NSInteger paperType, NSInteger index, const std::string& url, bool secret,
               NSInteger secretIndex, const FirstTabBarView::PaperList& items, int page, CGRect frame,
               int total, const SecondTabBarSubPageViewPtr& subPage) {
            auto self = weak.lock();
            if (!self) return;
            self->tapPaperDetailWithIsLivePaper(paperType, index, url, frame, secret, secretIndex, items,
                                                page, total, subPage);
        };
    firstTabBarV->tapLiveCellSelectedBlock = [weak](NSInteger index, const std::string& url, bool secret,
                                                    NSInteger secretIndex,
                                                    const FirstTabBarView::LiveList& items, int page,
                                                    CGRect frame, int total) {
        auto self = weak.lock();
        // The list is dereferenced below, so a tap that brings no list has to end here.
        if (!self || !items) return;
        // The detail gets its own copy of the tag's items.
        self->tapLivePaperDetailWithCurrentIndex(index, url, frame, secret, secretIndex, *items, page, total);
    };
}

void FirstTabBarViewController::tapSearchBtnAction() {
    auto navigation = navigationController();
    // Each tap makes a new search page, so no earlier search state carries over; without a
    // navigation controller the tap has no effect.
    if (navigation) navigation->pushViewController(std::make_shared<SearchViewController>(), true);
}

void FirstTabBarViewController::tapPaperDetailWithIsLivePaper(
    NSInteger paperType, NSInteger currentIndex, const std::string& imgUrl, const CGRect& seeCellFrame,
    bool isSecret, NSInteger secretIndex, const FirstTabBarView::PaperList& dataMuArr, int page,
    int totalPageCount, const SecondTabBarSubPageViewPtr& subPage) {
    // Type 0 stops here, as does a null list, before a screen is made or an event is sent.
    if (!dataMuArr || (paperType != kPaperTypeStatic && paperType != kPaperTypeAvatar)) return;
    if (paperType == kPaperTypeAvatar) {
        // The avatar detail is pushed, not zoomed out of the cell, so imgUrl, seeCellFrame and the
        // two secret values go unused in this branch.
        auto detail = StaticPaperDetailViewController::init();
        detail->page = page;
        detail->totalPageCount = totalPageCount;
        detail->listDataMuArr = dataMuArr;
        detail->tapCurrentIndex = currentIndex;
        detail->isAvatar = true;
        detail->umengComingType = kAvatarDetailUmengComingType;
        pageDetailThroughSubPage(*detail, subPage);
        QVAnalysisMgr::qvUmengClickEvent("UmengSynPageEvent", "点击头像合辑内容的次数");
        detail->tapBackToScrollCurrentIndex = backFrameBlock();
        if (auto navigation = navigationController()) navigation->pushViewController(detail, true);
        return;
    }
    auto detail = InteractionTranslationViewController::initWithImgUrl<StaticPaperDetailViewController>(
        imgUrl, seeCellFrame, isSecret, int(secretIndex));
    detail->page = page;
    detail->totalPageCount = totalPageCount;
    // The pointer is shared, so currentIndex stays valid for the detail and items appended through
    // the page show up in both places.
    detail->listDataMuArr = dataMuArr;
    detail->tapCurrentIndex = currentIndex;
    detail->comingType = kDetailComingType;
    detail->umengComingType = kDetailUmengComingType;
    pageDetailThroughSubPage(*detail, subPage);
    QVAnalysisMgr::qvUmengClickEvent("UmengSynPageEvent", "点击静态壁纸合辑内容的次数");
    detail->tapBackToScrollCurrentIndex = backFrameBlock();
    // Undone by the block from backFrameBlock, which must therefore be set on the detail whenever
    // the bar is hidden.
    setTabBarHidden(*this, true);
    presentViewController(detail, true);
}

void FirstTabBarViewController::tapLivePaperDetailWithCurrentIndex(
    NSInteger currentIndex, const std::string& imgUrl, const CGRect& seeCellFrame, bool isSecret,
    NSInteger secretIndex, const std::vector<DodoRadaduSuperModelPtr>& items, int page, int totalPageCount) {
    auto detail = InteractionTranslationViewController::initWithImgUrl<PhotoDetailViewController>(
        imgUrl, seeCellFrame, isSecret, int(secretIndex));
    detail->currentItemIndex = currentIndex;
    // The detail keeps its own copy and asks for no further page.
    detail->tagPhotoArr = items;
    detail->tagId = kLiveDetailTagId;
    detail->comingType = kLiveDetailComingType;
    detail->page = page;
    detail->totalPageCount = totalPageCount;
    // Calling an empty std::function throws, so a block that does nothing is set instead.
    detail->getNextDataArrBlock = [](bool, NSInteger) {};
    detail->tapBackToScrollCurrentIndex = backFrameBlock();
    setTabBarHidden(*this, true);
    presentViewController(detail, true);
    QVAnalysisMgr::qvUmengClickEvent("UmengSynPageEvent", "点击动态壁纸合辑内容的次数");
}

void FirstTabBarViewController::pageDetailThroughSubPage(StaticPaperDetailViewController& detail,
                                                         const SecondTabBarSubPageViewPtr& subPage) {
    // Without a page the detail keeps whatever list id, page size and paging block it already had.
    if (!subPage) return;
    // The detail pages the same list: through the page itself, so the page's counters and grid follow
    // whatever the detail appends.
    detail.listCategoryId = subPage->listId;
    // Must equal the size the page itself requests (18), or the same page number would cover
    // different items in the detail and the grid.
    detail.listPageSize = int(SecondTabBarSubPageView::kPageSize);
    // The detail does not keep the page alive; the page may be gone by the time more items are
    // wanted.
    std::weak_ptr<SecondTabBarSubPageView> weakPage = subPage;
    detail.nextPageBlock = [weakPage](int wanted, std::function<void(bool, int)> done) {
        if (auto page = weakPage.lock()) {
            page->loadPageForDetail(wanted, std::move(done));
        } else if (done) {
            // Answers even when the page is gone, so the caller is not left waiting for its
            // callback.
            done(false, 0);
        }
    };
}

// The frame is worked out when the detail calls the block, from the index it passes then, so it
// can differ from the tapped item. If the controller or its view is gone, the not-visible frame is
// returned and the tab bar is left as it was.
std::function<CGRect(NSInteger)> FirstTabBarViewController::backFrameBlock() {
    auto weak = weakOf(this);
    return [weak](NSInteger index) {
        auto self = weak.lock();
        if (!self || !self->firstTabBarV) return InteractionTranslationViewController::kCellNotVisibleFrame;
        setTabBarHidden(*self, false);
        return self->firstTabBarV->backGetScrollListViewWithCurretnItemIndex(index);
    };
}
