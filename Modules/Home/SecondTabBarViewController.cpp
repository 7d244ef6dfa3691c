/*
 * Hosts the home page view and turns its taps into navigation. On load it creates the page, wires
 * the page's buttons and blocks to its own route methods, then lays the go-to-top button over it.
 * Most routes count an analytics event and push a screen; live and static wallpapers are instead
 * presented from the tapped cell's frame, with the tab bar hidden. Their detail screens call back
 * with the item shown last, and the answer is that item's cell frame in this view, or a marker
 * when the cell cannot be had. The page and the details reach the controller through weak
 * references, since the controller owns the page and the page owns the blocks.
 */
#include "Home/SecondTabBarViewController.hpp"

#include "Categories/CouplesGroupViewController.hpp"
#include "Categories/FineAvatarViewController.hpp"
#include "Categories/LiveGroupViewController.hpp"
#include "Categories/PaperGroupViewController.hpp"
#include "Categories/PaperSortViewController.hpp"
#include "Common/QVAnalysisMgr.hpp"
#include "Common/ScreenMetrics.hpp"
#include "Detail/PhotoDetailViewController.hpp"
#include "Detail/StaticPaperDetailViewController.hpp"
#include "Foundation/WeakSelf.hpp"
#include "Graphics/UIImage.hpp"
#include "Personalisation/DeskWidgetViewController.hpp"
#include "Personalisation/FontViewController.hpp"
#include "Personalisation/ThemePaperViewController.hpp"
#include "Search/SearchViewController.hpp"
#include "UIKit/LayoutConstraints.hpp"
#include "UIKit/UIColor.hpp"
#include "UIKit/UINavigationController.hpp"
#include "UIKit/UIScreen.hpp"
#include "UIKit/UITabBar.hpp"
#include "UIKit/UITabBarController.hpp"

namespace {

// Wires a control of the page to one of the controller's routes without keeping the controller alive.
void route(const UIButtonPtr& button, const std::weak_ptr<SecondTabBarViewController>& weak,
           void (SecondTabBarViewController::*action)()) {
    // A control that was not created is skipped, so wiring does not depend on which buttons the
    // page has.
    if (!button) return;
    button->addTarget(
        [weak, action](UIControl&) {
            if (auto self = weak.lock()) ((*self).*action)();
        },
        UIControlEventTouchUpInside);
}

}  // namespace

// The page stops short of the view's bottom edge. A tall screen of 812 pt gives 812 - 49 - 34 =
// 729; another of 667 pt gives 618.
CGFloat SecondTabBarViewController::pageHeightForViewHeight(CGFloat viewHeight) {
    return viewHeight - 49 - (isTallScreen() ? 34 : 0);
}

// Measured from the view's bottom, not the page's. The page ends 83 pt above that edge on tall
// screens and 49 pt on others, so the button stands 16 pt above the page's end in both cases: 99 -
// 83 and 65 - 49. Changing the numbers in pageHeightForViewHeight means changing these too.
CGFloat SecondTabBarViewController::goTopBottomDistance() {
    return isTallScreen() ? 99 : 65;
}

// ---- Lifecycle ---------------------------------------------------------------------------------------

void SecondTabBarViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    view()->setBackgroundColor(UIColor::whiteColor());
    // The page goes in before the go-to-top button, because later subviews lie on top; in the
    // other order the page would cover the button.
    createUIInSecondTabBarVC();
    createGoTopBtnUI();
}

void SecondTabBarViewController::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    // Repeated on each appearance, not just on load, since a pushed screen may have shown the bar
    // again. The counts below therefore include returns to this screen.
    if (auto navigation = navigationController()) navigation->setNavigationBarHidden(true, animated);
    QVAnalysisMgr::qvUmengClickEvent("TapEvent", "首页展示次数");
    QVAnalysisMgr::qvUmengClickEvent("HomepageShowEvent", "首页展示次数");
}

void SecondTabBarViewController::viewWillDisappear(bool animated) {
    UIViewController::viewWillDisappear(animated);
}

// ---- Construction ------------------------------------------------------------------------------------

void SecondTabBarViewController::createUIInSecondTabBarVC() {
    const CGSize size = view()->bounds().size;
    secondTabBarV = SecondTabBarView::initWithFrame(
        CGRectMake(0, 0, size.width, pageHeightForViewHeight(size.height)), shared_from_this());
    view()->addSubview(secondTabBarV);

    auto weak = std::weak_ptr<SecondTabBarViewController>(sharedOf(this));
    using Self = SecondTabBarViewController;
    // The page creates these buttons even when it opens on its network-lost placeholder, so wiring
    // them once here also serves a page built later by the refresh.
    route(secondTabBarV->searchBarBtn, weak, &Self::tapSearchBtnAction);
    route(secondTabBarV->paperSortBtn, weak, &Self::tapPaperSortBtnAction);
    route(secondTabBarV->themePaperBtn, weak, &Self::tapFreeBtnAction);
    route(secondTabBarV->widgetBtn, weak, &Self::tapDeskWidgetBtnAction);
    route(secondTabBarV->fontBtn, weak, &Self::tapFontBtnAction);
    route(secondTabBarV->couplesGroupBtn, weak, &Self::tapCouplesGroupBtnAction);
    route(secondTabBarV->staticPaperBtn, weak, &Self::tapStaticLookMoreBtnAction);
    route(secondTabBarV->avatarBtn, weak, &Self::tapAvatarLookMoreBtnAction);

    secondTabBarV->tapTopBannerBtnBlock = [weak](NSInteger index, const std::string& name,
                                                 const std::string& bannerId) {
        if (auto self = weak.lock()) self->tapTopBannerBtnWithIndex(index, name, bannerId);
    };
    secondTabBarV->tapLiveCellLookMoreBlock = [weak](bool) {
        if (auto self = weak.lock()) self->tapLiveLookMoreBtnAction();
    };
    secondTabBarV->tapLiveCellSelectedBlock =
        [weak](NSInteger index, const std::string& imgUrl, bool isSecret, NSInteger secretIndex,
               SecondTabBarView::LiveItems items, int page, int totalPageCount, CGRect cellFrame,
               bool isLiveHot, const UICollectionViewCellPtr& cell) {
            auto self = weak.lock();
            if (!self) return;
            CGRect frame = cellFrame;
            // The frame arrives with its origin at (0, 0), so only its size is usable as it
            // stands. The cell's own corner, converted to this view, supplies the place: a 113 by
            // 200 cell standing at (12, 300) here gives (12, 300, 113, 200). Without a cell the
            // origin stays at zero.
            if (cell) frame.origin = cell->convertPointToView(CGPointZero, self->view().get());
            self->tapLiveSelectedIndex(index, items, page, totalPageCount, isLiveHot, imgUrl, frame, isSecret,
                                       secretIndex);
        };
    secondTabBarV->tapStaticCellSelectedBlock =
        [weak](NSInteger index, const std::string& imgUrl, bool isSecret, NSInteger secretIndex,
               SecondTabBarView::StaticItems items, int page, int totalPageCount, CGRect cellFrame,
               const UICollectionViewCellPtr& cell) {
            auto self = weak.lock();
            if (!self) return;
            CGRect frame = cellFrame;
            if (cell) frame.origin = cell->convertPointToView(CGPointZero, self->view().get());
            self->tapStaticSelectedIndex(index, items, page, totalPageCount, imgUrl, frame, isSecret,
                                         secretIndex);
        };
    // Avatars open by a plain push, so the image URL, secret values, frame and cell that a
    // presentation from the cell would need are dropped.
    secondTabBarV->tapAvatarCellSelectedBlock =
        [weak](NSInteger index, const std::string&, bool, NSInteger, SecondTabBarView::StaticItems items,
               int page, int totalPageCount, CGRect, const UICollectionViewCellPtr&) {
            if (auto self = weak.lock()) self->tapAvatarSelectedIndex(index, items, page, totalPageCount);
        };
    secondTabBarV->tapHiddenGoTopBtnBlock = [weak](bool hide) {
        auto self = weak.lock();
        // The page is created before the button, so a call in between finds goTopBtn null and is
        // ignored.
        if (!self || !self->goTopBtn) return;
        if (self->goTopBtn->isHidden() != hide) self->goTopBtn->setHidden(hide);
    };
}

void SecondTabBarViewController::createGoTopBtnUI() {
    goTopBtn = UIButton::buttonWithType(UIButtonType::Custom);
    auto image = UIImage::imageNamed(kGoTopImg);
    goTopBtn->setImage(image, UIControlStateNormal);
    goTopBtn->setHidden(true);
    view()->addSubview(goTopBtn);
    // A missing image counts as zero size, which leaves a button 24 pt wide and 0 high instead of
    // a crash. A 40 by 40 image gives a 64 by 40 button, the extra width enlarging the area that
    // takes taps.
    const CGSize imageSize = image ? image->size() : CGSizeZero;
    const UIViewPtr& superview = view();
    makeConstraints(goTopBtn, [&](ConstraintMaker& make) {
        make.right().equalTo(superview);
        make.bottom().equalTo(superview).offset(-goTopBottomDistance());
        make.size().equalTo(CGSizeMake(imageSize.width + 24, imageSize.height));
    });
    // Resolves the constraints at once, so the button has its real frame before the next layout
    // pass.
    view()->layoutIfNeeded();
    route(goTopBtn, sharedOf(this), &SecondTabBarViewController::tapGoTopBtnAction);
}

// ---- Routes ------------------------------------------------------------------------------------------

void SecondTabBarViewController::push(const UIViewControllerPtr& controller) {
    // Without a navigation controller the new screen is simply dropped, though a route may have
    // counted its tap.
    if (auto navigation = navigationController()) navigation->pushViewController(controller, true);
}

void SecondTabBarViewController::setTabBarHidden(bool hidden) {
    if (auto tabs = tabBarController()) tabs->tabBar()->setHidden(hidden);
}

void SecondTabBarViewController::tapSearchBtnAction() {
    push(std::make_shared<SearchViewController>());
}

void SecondTabBarViewController::tapPaperSortBtnAction() {
    QVAnalysisMgr::qvUmengClickEvent("HomepageFunctionEvent", "壁纸分类点击次数");
    push(std::make_shared<PaperSortViewController>());
}

// Wired to themePaperBtn, whatever the name suggests; one tap counts under two events.
void SecondTabBarViewController::tapFreeBtnAction() {
    QVAnalysisMgr::qvUmengClickEvent("UmengTapHomeFreeBtnEvent", "点击主题套图入口次数");
    QVAnalysisMgr::qvUmengClickEvent("UmengThemeGroupEvent", "点击主题套图功能入口次数");
    push(std::make_shared<ThemePaperViewController>());
}

void SecondTabBarViewController::tapDeskWidgetBtnAction() {
    QVAnalysisMgr::qvUmengClickEvent("HomepageFunctionEvent", "小组件点击次数");
    push(std::make_shared<DeskWidgetViewController>());
}

void SecondTabBarViewController::tapFontBtnAction() {
    push(std::make_shared<FontViewController>());
}

void SecondTabBarViewController::tapCouplesGroupBtnAction() {
    QVAnalysisMgr::qvUmengClickEvent("HomepageFunctionEvent", "情侣套图点击次数");
    push(std::make_shared<CouplesGroupViewController>());
}

// The static and avatar entries open the same screen class and differ by the flag set on it. The
// flag goes in before the push, so it is in place when the screen's view loads.
void SecondTabBarViewController::tapStaticLookMoreBtnAction() {
    auto screen = std::make_shared<FineAvatarViewController>();
    screen->isStaticSort = true;
    push(screen);
    QVAnalysisMgr::qvUmengClickEvent("UmengTapCombinePageEvent", "点击静态壁纸的次数");
}

void SecondTabBarViewController::tapAvatarLookMoreBtnAction() {
    auto screen = std::make_shared<FineAvatarViewController>();
    screen->isFindComing = true;
    push(screen);
    QVAnalysisMgr::qvUmengClickEvent("UmengTapCombinePageEvent", "点击精选头像的次数");
}

void SecondTabBarViewController::tapFineAvatarBtnAction() {
    QVAnalysisMgr::qvUmengClickEvent("HomepageFunctionEvent", "精美头像点击次数");
    push(std::make_shared<FineAvatarViewController>());
}

void SecondTabBarViewController::tapLiveLookMoreBtnAction() {
    push(std::make_shared<LiveGroupViewController>());
}

// The banner's index is not needed: its name becomes the group's title and its id selects the
// group.
void SecondTabBarViewController::tapTopBannerBtnWithIndex(NSInteger, const std::string& bannerName,
                                                          const std::string& bannerId) {
    auto screen = std::make_shared<PaperGroupViewController>();
    screen->groupTitleStr = bannerName;
    screen->groupId = bannerId;
    screen->isFromHomeBanner = true;
    push(screen);
}

void SecondTabBarViewController::tapGoTopBtnAction() {
    if (secondTabBarV) secondTabBarV->tapGoTopBtnAction();
}

// ---- Live detail -------------------------------------------------------------------------------------

void SecondTabBarViewController::tapLiveSelectedIndex(NSInteger index,
                                                      const SecondTabBarView::LiveItems& dataMuArr, int page,
                                                      int totalPageCount, bool, const std::string& imgUrl,
                                                      const CGRect& seeCellFrame, bool isSecret,
                                                      NSInteger secretIndex) {
    QVAnalysisMgr::qvUmengClickEvent("FirstTabLookLivepaperEvent", "发现页点击查看全部动态壁纸次数");
    QVAnalysisMgr::qvUmengClickEvent("UmengLiveHotDownEvent", "壁纸广场内容到详情页的次数");

    auto detail = InteractionTranslationViewController::initWithImgUrl<PhotoDetailViewController>(
        imgUrl, seeCellFrame, isSecret, int(secretIndex));
    detail->currentItemIndex = index;
    detail->tagPhotoArr = dataMuArr;
    detail->tagId = kDetailTagId;
    detail->comingType = kDetailComingType;
    detail->page = page;
    detail->totalPageCount = totalPageCount;

    // The detail pages only within the items the feed has loaded: its next-page block asks nothing.
    detail->getNextDataArrBlock = [](bool, NSInteger) {};
    auto weak = std::weak_ptr<SecondTabBarViewController>(sharedOf(this));
    detail->tapBackToScrollCurrentIndex = [weak](NSInteger current) {
        auto self = weak.lock();
        // With the controller gone there is no view to convert into, so the detail gets the
        // not-visible marker in place of a frame.
        if (!self) return InteractionTranslationViewController::kCellNotVisibleFrame;
        return self->backFrameForDetailIndex(current);
    };
    detail->moduleType = kDetailModuleType;
    // The tag's id and title are read at the moment of opening, so they belong to the tag selected
    // then; the id is empty while no tag has been selected.
    if (secondTabBarV) {
        detail->moduleCode = secondTabBarV->moduleCode;
        detail->moduleTxt = secondTabBarV->moduleTxt;
    }

    // The bar is shown again by the return block through backFrameForDetailIndex. A new way of
    // closing the detail has to run that block or restore the bar itself.
    setTabBarHidden(true);
    presentViewController(detail, true);
}

void SecondTabBarViewController::tapStaticSelectedIndex(NSInteger index,
                                                        const SecondTabBarView::StaticItems& dataMuArr,
                                                        int page, int totalPageCount,
                                                        const std::string& imgUrl, const CGRect& seeCellFrame,
                                                        bool isSecret, NSInteger secretIndex) {
    // Leaving before the event and the tab bar change matters: with no detail presented, no return
    // block would bring a hidden bar back.
    if (!dataMuArr) return;
    QVAnalysisMgr::qvUmengClickEvent("FirstTabLookStaticpaperEvent", "发现页点击查看全部静态壁纸次数");
    auto detail = InteractionTranslationViewController::initWithImgUrl<StaticPaperDetailViewController>(
        imgUrl, seeCellFrame, isSecret, int(secretIndex));
    detail->page = page;
    detail->totalPageCount = totalPageCount;
    // StaticItems is a shared pointer, so this passes on the page's own list, where the live route
    // passes a vector by value.
    detail->listDataMuArr = dataMuArr;
    detail->tapCurrentIndex = index;
    detail->comingType = kStaticDetailComingType;
    detail->umengComingType = kStaticDetailUmengComingType;
    // Back into the static grid's cell for the item the detail shows last.
    auto weak = std::weak_ptr<SecondTabBarViewController>(sharedOf(this));
    detail->tapBackToScrollCurrentIndex = [weak](NSInteger index) {
        auto self = weak.lock();
        if (!self) return InteractionTranslationViewController::kCellNotVisibleFrame;
        // The bar comes back before the cell is looked up, so it also returns when the item has no
        // cell on screen.
        self->setTabBarHidden(false);
        auto cell = self->secondTabBarV
                        ? self->secondTabBarV->manualRefreshStaticCollectionViewWithCurrentItemIndex(index)
                        : nullptr;
        if (!cell) return InteractionTranslationViewController::kCellNotVisibleFrame;
        return CGRect{cell->convertPointToView(CGPointZero, self->view().get()), cell->frame().size};
    };
    setTabBarHidden(true);
    presentViewController(detail, true);
}

// Since this detail is pushed, it gets no return block and the tab bar is left alone; isAvatar
// marks the list as avatars for a screen class that static wallpapers use too.
void SecondTabBarViewController::tapAvatarSelectedIndex(NSInteger index,
                                                        const SecondTabBarView::StaticItems& dataMuArr,
                                                        int page, int totalPageCount) {
    if (!dataMuArr) return;
    QVAnalysisMgr::qvUmengClickEvent("FirstTabLookAvatarEvent", "发现页点击查看全部头像次数");
    auto detail = std::make_shared<StaticPaperDetailViewController>();
    detail->page = page;
    detail->totalPageCount = totalPageCount;
    detail->listDataMuArr = dataMuArr;
    detail->tapCurrentIndex = index;
    detail->isAvatar = true;
    detail->comingType = kAvatarDetailComingType;
    detail->umengComingType = kAvatarDetailUmengComingType;
    push(detail);
}

// The order counts. The bar is restored first, so the early returns cannot leave it hidden, and
// the feed scrolls to the item before its corner is converted, or the frame would describe the old
// position. The cell's own frame origin is relative to the grid, so only its size is taken: a 113
// by 200 cell at y 2400 in the grid that now stands at (131, 250) here answers (131, 250, 113,
// 200).
CGRect SecondTabBarViewController::backFrameForDetailIndex(NSInteger index) {
    setTabBarHidden(false);
    if (!secondTabBarV) return InteractionTranslationViewController::kCellNotVisibleFrame;
    auto cell = secondTabBarV->manualRefreshLiveHotCollectionViewWithCurrentItemIndex(index);
    if (!cell) return InteractionTranslationViewController::kCellNotVisibleFrame;
    return CGRect{cell->convertPointToView(CGPointZero, view().get()), cell->frame().size};
}
