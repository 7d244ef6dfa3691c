/*
 * Puts a search bar and a two-page pager on one screen and reports page views to the analytics.
 * viewDidLoad builds the search view first and the pager over it; the pager then reports each tab
 * change to selectedAtIndexDelegate. A search word comes back through searchStrToListBlock and
 * opens a results screen.
 */
#include "Categories/StaticPaperViewController.hpp"

#include "Common/QVAnalysisMgr.hpp"
#include "Common/ScreenMetrics.hpp"
#include "Common/UIColorHex.hpp"
#include "Foundation/WeakSelf.hpp"
#include "Search/StaticPaperSearchViewController.hpp"
#include "UIKit/UINavigationController.hpp"

namespace {

UIColorPtr pink() {
    return UIColor::colorWithRed(255 / 255.0, 36 / 255.0, 219 / 255.0, 1);
}

}  // namespace

void StaticPaperViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    view()->setBackgroundColor(UIColor::colorWithRed(22 / 255.0, 25 / 255.0, 34 / 255.0, 1));
    createUIInStaticPaperVC();
    createPageView();
}

void StaticPaperViewController::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    QVAnalysisMgr::logBeginViewName(kScreenPage);
    QVAnalysisMgr::logBeginViewName(kHotPage);
}

void StaticPaperViewController::viewWillDisappear(bool animated) {
    UIViewController::viewWillDisappear(animated);
    // Ends all four names without keeping track of which tab is showing.
    for (const char* page : {kScreenPage, kHotPage, kNewestPage, kFeaturedPage})
        QVAnalysisMgr::logEndViewName(page);
}

void StaticPaperViewController::createUIInStaticPaperVC() {
    staticPaperV = StaticPaperView::initWithFrame(view()->bounds());
    view()->addSubview(staticPaperV);
    auto weak = weakOf(this);
    staticPaperV->searchStrToListBlock = [weak](const std::string& text) {
        if (auto self = weak.lock()) self->comingToDetailVCWithSearchStr(text);
    };
}

void StaticPaperViewController::createPageView() {
    const CGSize size = view()->bounds().size;
    // The search bar's band ends at 44 + 66 = 110, or 20 + 66 = 86, so the pager begins 12 points
    // above that end. It is added after the search view and therefore lies on top where they
    // overlap.
    const CGFloat y = isTallScreen() ? 98 : 74;
    std::vector<UIViewPtr> pages{getStaticPaperCollectViewWithType(0), getStaticPaperCollectViewWithType(1)};
    pageView = PageControlSuperView::initWithFrame(
        CGRectMake(0, y, size.width, size.height - y - 49), {"热门", "最新"}, UIColor::whiteColor(), pink(),
        15, 17, pages, titleHeight, 0, titleHeight, pink(), CGSizeMake(13, 3), 2);
    // The pager lines the pages up side by side; each keeps the height this screen gave it.
    for (const auto& page : pages) {
        CGRect frame = page->frame();
        frame.size.height = pageHeight();
        page->setFrame(frame);
    }
    // The delegate is set once the pager is complete, so selectedAtIndexDelegate can't be called
    // while the pager is being made.
    pageView->delegate = std::static_pointer_cast<PageControlSuperViewDelegate>(sharedOf(this));
    view()->addSubview(pageView);
}

StaticPaperSubCollectionViewPtr StaticPaperViewController::getStaticPaperCollectViewWithType(NSInteger type) {
    const CGSize size = view()->bounds().size;
    return StaticPaperSubCollectionView::initWithFrame(CGRectMake(0, titleHeight, size.width, pageHeight()),
                                                       type, sharedOf(this));
}

CGFloat StaticPaperViewController::pageHeight() {
    // 110 and 86 are the lower end of the search bar's band. A tall screen of 812 gives 812 - 110
    // - 35 - 49 = 618; one of 667 that isn't tall gives 667 - 86 - 35 - 49 = 497.
    return view()->bounds().size.height - (isTallScreen() ? 110 : 86) - titleHeight - 49;
}

void StaticPaperViewController::comingToDetailVCWithSearchStr(const std::string& searchStr) {
    auto results = std::make_shared<StaticPaperSearchViewController>();
    // The word is set before the push, so the results screen has it by the time its view loads.
    // Without a navigation controller the new screen is simply dropped.
    results->searchStr = searchStr;
    if (auto navigation = navigationController()) navigation->pushViewController(results, true);
}

void StaticPaperViewController::selectedAtIndexDelegate(NSInteger index) {
    // Begins the page now showing and ends the other two names. An index other than 0 or 1 logs
    // nothing.
    if (index == 0) {
        QVAnalysisMgr::logBeginViewName(kHotPage);
        QVAnalysisMgr::logEndViewName(kNewestPage);
        QVAnalysisMgr::logEndViewName(kFeaturedPage);
    } else if (index == 1) {
        QVAnalysisMgr::logBeginViewName(kNewestPage);
        QVAnalysisMgr::logEndViewName(kHotPage);
        QVAnalysisMgr::logEndViewName(kFeaturedPage);
    }
}
