#include "Home/FirstTabBarView.hpp"

#include "Backend/NetworkManager.hpp"
#include "Backend/PublicServiceNetMgr.hpp"
#include "Backend/PublicUserInfo.hpp"
#include "Backend/SecondTabBarViewModel.hpp"
#include "Common/SafetyArr.hpp"
#include "Common/ScreenMetrics.hpp"
#include "Common/UIColorHex.hpp"
#include "Detail/InteractionTranslationViewController.hpp"
#include "Foundation/NSUserDefaults.hpp"
#include "Foundation/WeakSelf.hpp"
#include "Graphics/UIImage.hpp"
#include "UIKit/UIImageView.hpp"
#include "UIKit/UIScreen.hpp"

FirstTabBarViewPtr FirstTabBarView::initWithFrame(const CGRect& frame, const UIViewControllerPtr& rootVC) {
    auto view = std::make_shared<FirstTabBarView>(frame);
    view->rootVC = rootVC;
    view->buildContentOrPlaceholder();
    return view;
}

FirstTabBarView::FirstTabBarView(const CGRect& frame) : UIView(frame) {}

void FirstTabBarView::buildContentOrPlaceholder() {
    if (NetworkManager::judgeHaveNetwork()) {
        constructInitFrameView();
        checkNewVersion();
    } else {
        showNullView();
    }
}

void FirstTabBarView::showNullView() {
    if (!nullView) {
        nullView = NullCustomizeView::initWithFrame(bounds());
        auto weak = weakOf(this);
        nullView->setTapRefreshBtnBlock([weak](bool) {
            if (auto self = weak.lock()) self->constructInitFrameView();
        });
        addSubview(nullView);
    }
    nullView->setHidden(false);
    bringSubviewToFront(nullView);
}

void FirstTabBarView::checkNewVersion() {
    NSUserDefaults& defaults = NSUserDefaults::standardUserDefaults();
    if (!PublicUserInfo::getInfo().versionupdatepear || defaults.boolForKey(kCheckNewVersionKey)) return;
    // Latched before the lookup, so the other browsing tab built meanwhile does not ask again.
    defaults.setBool(true, kCheckNewVersionKey);
    auto weak = weakOf(this);
    PublicServiceNetMgr::getTZOCheckVersionWithUpdateBlock([weak](bool hasNewVersion) {
        auto self = weak.lock();
        if (!self || !hasNewVersion) return;
        self->versionUpdateV = VersionUpdateView::initWithFrame(self->bounds());
        self->addSubview(self->versionUpdateV);
    });
}

void FirstTabBarView::constructInitFrameView() {
    if (!searchBarBtn) createSearchBtnUIWithSuperview(shared_from_this());
    requestSecondTabBarNetDataWithPaperType(kStaticCategoryType);
}

void FirstTabBarView::createSearchBtnUIWithSuperview(const UIViewPtr& superview) {
    if (!superview) return;
    const CGFloat width = bounds().size.width;
    const CGFloat buttonWidth = width - 24;
    searchBarBtn = UIButton::buttonWithType(UIButtonType::Custom);
    searchBarBtn->setBackgroundColor(UIColorHex::colorWithHexString("F0F0F0"));
    searchBarBtn->layer()->setCornerRadius(18);
    searchBarBtn->setClipsToBounds(true);
    searchBarBtn->setFrame(CGRectMake(12, isTallScreen() ? 56.5 : 32.5, buttonWidth, 35));
    superview->addSubview(searchBarBtn);
    auto weak = weakOf(this);
    searchBarBtn->addTarget(
        [weak](UIControl&) {
            auto self = weak.lock();
            if (self && self->tapSearchBtnBlock) self->tapSearchBtnBlock();
        },
        UIControlEventTouchUpInside);

    auto icon = std::make_shared<UIImageView>(UIImage::imageNamed("search_leftiv_img"));
    const CGSize iconSize = icon->image() ? icon->image()->size() : CGSizeZero;
    const CGFloat carouselX = buttonWidth / 2 - iconSize.width - 15;
    icon->setFrame(CGRectMake(carouselX - 15 - iconSize.width, (35 - iconSize.height) / 2, iconSize.width,
                              iconSize.height));
    icon->setUserInteractionEnabled(false);
    searchBarBtn->addSubview(icon);

    updownCarouselV =
        UpDownCarouselView::initWithFrame(CGRectMake(carouselX, 0, buttonWidth - carouselX, 35));
    // The words only show: a tap anywhere on the bar belongs to the button.
    updownCarouselV->setUserInteractionEnabled(false);
    updownCarouselV->multipleTouchEnabled = false;
    searchBarBtn->addSubview(updownCarouselV);
}

void FirstTabBarView::requestSecondTabBarNetDataWithPaperType(NSInteger type) {
    if (type != kStaticCategoryType || requestingCategories_ || staticpaperPageView) return;
    requestingCategories_ = true;
    auto weak = weakOf(this);
    SecondTabBarViewModel::getStaticPaperSynNetDataWithCategoryType(
        kStaticCategoryType,
        [weak](std::vector<StaticPapersSuperModelPtr> models, std::vector<std::string> names) {
            auto self = weak.lock();
            if (!self) return;
            self->requestingCategories_ = false;
            if (models.empty()) {
                // No categories (the request failed, or the answer held none): the placeholder offers
                // to ask again.
                self->showNullView();
                return;
            }
            self->staticpaperDataMuArr = std::move(models);
            self->staticpaperTitleMuArr = std::move(names);
            self->createPageViewWithType(kStaticCategoryType);
        });
}

void FirstTabBarView::createPageViewWithType(NSInteger type) {
    if (type != kStaticCategoryType || staticpaperPageView) return;
    const bool tall = isTallScreen();
    const float titleTop = tall ? 14 : 12;
    const float pageTop = tall ? 60 : 53;
    const CGFloat width = bounds().size.width;

    if (!paperGroupSV) {
        const CGFloat top = searchBarBtn ? CGRectGetMaxY(searchBarBtn->frame()) : 0;
        const CGFloat bottom = bounds().size.height - (tall ? 83 : 49);
        paperGroupSV =
            std::make_shared<UIScrollView>(CGRectMake(0, top, width, std::max<CGFloat>(0, bottom - top)));
        paperGroupSV->contentInsetAdjustmentBehavior = UIScrollViewContentInsetAdjustmentBehavior::Never;
        paperGroupSV->setScrollEnabled(false);
        addSubview(paperGroupSV);
    }
    const CGFloat containerHeight = paperGroupSV->frame().size.height;

    auto weak = weakOf(this);
    std::vector<std::string> titles;
    std::vector<UIViewPtr> pages;
    staticpaperViewMuArr.clear();
    for (std::size_t i = 0; i < staticpaperTitleMuArr.size(); ++i) {
        const StaticPapersSuperModelPtr* model = qvSafetyArrayObjectAtIndexVerify(staticpaperDataMuArr, i);
        if (!model || !*model) continue;
        auto page = SecondTabBarSubPageView::initWithFrame(
            CGRectMake(0, pageTop, width, containerHeight - pageTop),
            SecondTabBarSubPageView::kTypeStaticCategory, (*model)->imgId, rootVC.lock());
        std::weak_ptr<SecondTabBarSubPageView> weakPage = page;
        page->tapScrollToTop = [](bool, float, float) {};
        page->tapCellSelectedBlock = [weak, weakPage](NSInteger, NSInteger index, const std::string& url,
                                                      bool secret, NSInteger secretIndex,
                                                      const PaperList& items, int pageNumber, CGRect frame,
                                                      int total, const UICollectionViewCellPtr& cell) {
            auto self = weak.lock();
            if (!self || !self->tapCellSelectedBlock) return;
            const CGPoint origin = cell ? cell->convertPointToView(CGPointZero, self.get()) : CGPointZero;
            self->tapCellSelectedBlock(kStaticCategoryType, index, url, secret, secretIndex, items,
                                       pageNumber, CGRect{origin, frame.size}, total, weakPage.lock());
        };
        page->scrollToListEndBlock = [weak, weakPage](bool) {
            auto self = weak.lock();
            // Only the page on show moves the pager on: a late signal from a page the user has left
            // must not skip the one now shown.
            if (!self || !self->staticpaperPageView || self->currentSubPageView != weakPage.lock()) return;
            self->staticpaperPageView->setAutoTriggerNextTitleWithNextIndex();
        };
        staticpaperViewMuArr.push_back(page);
        titles.push_back(staticpaperTitleMuArr[i]);
        pages.push_back(page);
    }
    if (staticpaperViewMuArr.empty()) return;

    currentSubPageView = staticpaperViewMuArr.front();
    currentSubPageView->extensionRequetNetData();

    staticpaperPageView = PageControlSuperView::initWithFrame(
        CGRectMake(0, 0, width, containerHeight), titles, UIColorHex::colorWithHexString("8C8A9F"),
        UIColorHex::colorWithHexString("FF004C"), 13, 13, pages, 30, titleTop, pageTop,
        UIColorHex::colorWithHexString("161922"), CGSizeZero, 4);
    paperGroupSV->addSubview(staticpaperPageView);
    staticpaperPageView->delegate = std::static_pointer_cast<PageControlSuperViewDelegate>(sharedOf(this));
}

void FirstTabBarView::selectedAtIndexDelegatePageView(NSInteger index, PageControlSuperView& pageView) {
    if (&pageView != staticpaperPageView.get() || index < 0) return;
    const SecondTabBarSubPageViewPtr* page =
        qvSafetyArrayObjectAtIndexVerify(staticpaperViewMuArr, std::size_t(index));
    if (!page || !*page) return;
    (*page)->extensionRequetNetData();
    currentSubPageView = *page;
}

CGRect FirstTabBarView::backGetScrollListViewWithCurretnItemIndex(NSInteger index) {
    auto cell = currentSubPageView
                    ? currentSubPageView->manualRefreshCollectionViewWithCurrentItemIndex(index)
                    : nullptr;
    if (!cell) return InteractionTranslationViewController::kCellNotVisibleFrame;
    return CGRect{cell->convertPointToView(CGPointZero, this), cell->frame().size};
}
