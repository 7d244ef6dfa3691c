/*
 * Builds a browsing tab: a search bar above a container holding one pager of lists per paper type,
 * or a placeholder when there is no network. The answer to a category request fills that type's
 * models and titles, and createPageViewWithType turns them into pages inside a pager. Taps in a
 * page leave through this view's blocks, with the cell's position converted to this view's
 * coordinates. paperType, liveSelected_ and currentSubPageView are shared by these steps and
 * settle which pager shows and which page is asked for a cell. Static lists are requested at the
 * start, avatar lists on the first tap of their button.
 */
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
#include "Graphics/UIFont.hpp"
#include "Graphics/UIImage.hpp"
#include "UIKit/UIImageView.hpp"
#include "UIKit/UIScreen.hpp"

// Create the view through this function: the constructor builds nothing, because weakOf and
// shared_from_this need a shared owner that does not exist until make_shared returns. rootVC is
// set before building, since the pages receive it when they are made.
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

// The placeholder is made once and reused on later failures. It is brought to the front each time
// because a retry may have added the search bar above it since.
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
    // Both conditions must hold: the user info switch is on and no lookup has been latched in the
    // defaults. The latch stays set whatever the lookup answers, so a failed one is not repeated
    // while the key remains.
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

// Also the placeholder's retry path, so the search bar is made only if it is missing. It comes
// before the request because createPageViewWithType places the container below the bar's bottom
// edge.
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
    // Icon and words are placed around the middle of the bar, with 15 points between them. For a
    // view 375 wide and an icon 15 wide, the bar is 351, the words start at 175.5 - 15 - 15 =
    // 145.5 and the icon at 115.5, ending at 130.5. A missing image counts as zero size and the
    // words start at 160.5.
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

// Asks for a type's categories unless the type is out of range, its request is under way or its
// pager exists. The range test has to stay first, because type then indexes requestingTypes_.
// Every answer clears the flag, even an empty one, so a type that got nothing can be asked for
// again.
void FirstTabBarView::requestSecondTabBarNetDataWithPaperType(NSInteger type) {
    if (type < kPaperTypeLive || type > kPaperTypeAvatar || requestingTypes_[type] || pagerOfType(type).pager)
        return;
    requestingTypes_[type] = true;
    if (type == kPaperTypeStatic) requestingCategories_ = true;
    auto weak = weakOf(this);
    if (type == kPaperTypeLive) {
        SecondTabBarViewModel::getHotSynNetDataWithCompleteBlock(
            [weak](std::vector<DodoRadaduSuperModelPtr> models, std::vector<std::string> titles) {
                auto self = weak.lock();
                if (!self) return;
                self->requestingTypes_[kPaperTypeLive] = false;
                if (models.empty()) return;
                // Models and titles are stored before the pager is built, because listIdsOfType
                // pairs them by index from these members.
                self->livepaperDataMuArr = std::move(models);
                self->livepaperTitleMuArr = std::move(titles);
                self->createPageViewWithType(kPaperTypeLive);
            });
        return;
    }
    SecondTabBarViewModel::getStaticPaperSynNetDataWithCategoryType(
        type == kPaperTypeStatic ? kStaticCategoryType : kAvatarCategoryType,
        [weak, type](std::vector<StaticPapersSuperModelPtr> models, std::vector<std::string> names) {
            auto self = weak.lock();
            if (!self) return;
            self->requestingTypes_[type] = false;
            if (type == kPaperTypeAvatar) {
                if (models.empty()) return;
                self->avatarDataMuArr = std::move(models);
                self->avatarTitleMuArr = std::move(names);
                self->createPageViewWithType(kPaperTypeAvatar);
                return;
            }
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

// createPageViewWithType fills the pages and the pager through this result, so its fields must
// refer to the members and not to copies. Any type other than live or avatar gets the static set,
// so callers check the range themselves where it matters.
FirstTabBarView::TypePager FirstTabBarView::pagerOfType(NSInteger type) {
    if (type == kPaperTypeLive) return {livepaperTitleMuArr, livepaperViewMuArr, livepaperPageView};
    if (type == kPaperTypeAvatar) return {avatarTitleMuArr, avatarViewMuArr, avatarPageView};
    return {staticpaperTitleMuArr, staticpaperViewMuArr, staticpaperPageView};
}

// The result keeps the titles' indexes. With three titles and two models, the third entry is
// empty, while a model whose id is an empty string still gives a filled entry. The caller relies
// on that difference to decide which titles get a page.
std::vector<std::optional<std::string>> FirstTabBarView::listIdsOfType(NSInteger type) const {
    // One entry per title: the list id of the title's model, or none when the model is missing.
    std::vector<std::optional<std::string>> ids;
    if (type == kPaperTypeLive) {
        for (std::size_t i = 0; i < livepaperTitleMuArr.size(); ++i) {
            const auto* model = qvSafetyArrayObjectAtIndexVerify(livepaperDataMuArr, i);
            ids.push_back(model && *model ? std::optional<std::string>((*model)->tagId) : std::nullopt);
        }
        return ids;
    }
    const auto& models = type == kPaperTypeAvatar ? avatarDataMuArr : staticpaperDataMuArr;
    const auto& titles = type == kPaperTypeAvatar ? avatarTitleMuArr : staticpaperTitleMuArr;
    for (std::size_t i = 0; i < titles.size(); ++i) {
        const auto* model = qvSafetyArrayObjectAtIndexVerify(models, i);
        ids.push_back(model && *model ? std::optional<std::string>((*model)->imgId) : std::nullopt);
    }
    return ids;
}

// Builds a type's pager once; a later call returns early while one exists. The container is made
// by whichever type is answered first and shared by the others.
void FirstTabBarView::createPageViewWithType(NSInteger type) {
    if (type < kPaperTypeLive || type > kPaperTypeAvatar) return;
    TypePager typePager = pagerOfType(type);
    if (typePager.pager) return;
    const bool tall = isTallScreen();
    const float titleTop = tall ? 14 : 12;
    const float pageTop = tall ? 60 : 53;
    const CGFloat width = bounds().size.width;

    if (!paperGroupSV) {
        // The container runs from the bar's bottom to a strip left free at the foot. In a tall
        // view 812 high, the bar ends at 56.5 + 35 = 91.5 and the container at 812 - 83 = 729, so
        // it is 637.5 high and each page 637.5 - 60 = 577.5. The max keeps a very low view from
        // giving a negative height.
        const CGFloat top = searchBarBtn ? CGRectGetMaxY(searchBarBtn->frame()) : 0;
        const CGFloat bottom = bounds().size.height - (tall ? 83 : 49);
        paperGroupSV =
            std::make_shared<UIScrollView>(CGRectMake(0, top, width, std::max<CGFloat>(0, bottom - top)));
        paperGroupSV->contentInsetAdjustmentBehavior = UIScrollViewContentInsetAdjustmentBehavior::Never;
        // Dragging is off because the offset selects the paper type; showPagerOfType moves it.
        paperGroupSV->setScrollEnabled(false);
        addSubview(paperGroupSV);
    }
    const CGFloat containerHeight = paperGroupSV->frame().size.height;

    auto weak = weakOf(this);
    std::vector<std::string> titles;
    std::vector<UIViewPtr> pages;
    typePager.pages.clear();
    const std::vector<std::optional<std::string>> ids = listIdsOfType(type);
    for (std::size_t i = 0; i < ids.size(); ++i) {
        // Only a missing model makes no page; a model without an id keeps its title and its page.
        if (!ids[i]) continue;
        auto page = SecondTabBarSubPageView::initWithFrame(CGRectMake(0, pageTop, width, containerHeight - pageTop),
                                                           type, *ids[i], rootVC.lock());
        // A kind of page the page class does not make gives no page.
        if (!page) continue;
        std::weak_ptr<SecondTabBarSubPageView> weakPage = page;
        page->tapScrollToTop = [](bool, float, float) {};
        // The page keeps this block, so it captures the page weakly; a strong capture would make
        // the page own itself. The block passes on the paper type instead of the page's first
        // argument, and replaces the frame's origin with the cell's place in this view while
        // keeping its size. Without a cell the origin is zero.
        page->tapCellSelectedBlock = [weak, weakPage, type](NSInteger, NSInteger index, const std::string& url,
                                                            bool secret, NSInteger secretIndex,
                                                            const PaperList& items, int pageNumber, CGRect frame,
                                                            int total, const UICollectionViewCellPtr& cell) {
            auto self = weak.lock();
            if (!self || !self->tapCellSelectedBlock) return;
            const CGPoint origin = cell ? cell->convertPointToView(CGPointZero, self.get()) : CGPointZero;
            self->tapCellSelectedBlock(type, index, url, secret, secretIndex, items, pageNumber,
                                       CGRect{origin, frame.size}, total, weakPage.lock());
        };
        page->tapLiveCellSelectedBlock = [weak](NSInteger index, const std::string& url, bool secret,
                                                NSInteger secretIndex, const LiveList& items, int pageNumber,
                                                CGRect frame, int total,
                                                const UICollectionViewCellPtr& cell) {
            auto self = weak.lock();
            if (!self || !self->tapLiveCellSelectedBlock) return;
            const CGPoint origin = cell ? cell->convertPointToView(CGPointZero, self.get()) : CGPointZero;
            self->tapLiveCellSelectedBlock(index, url, secret, secretIndex, items, pageNumber,
                                           CGRect{origin, frame.size}, total);
        };
        page->scrollToListEndBlock = [weak, weakPage, type](bool) {
            auto self = weak.lock();
            if (!self) return;
            // Looked up when the signal arrives, since the pager does not exist yet while its
            // pages are being set up.
            TypePager owner = self->pagerOfType(type);
            // Only the page on show moves its pager on: a late signal from a page the user has left
            // must not skip the one now shown.
            if (!owner.pager || self->currentSubPageView != weakPage.lock()) return;
            owner.pager->setAutoTriggerNextTitleWithNextIndex();
        };
        // Pages and titles grow together, so a pager index always finds its own page. If the
        // second of the titles A, B and C has no model, A and C take indexes 0 and 1, and
        // selecting 1 reaches C.
        typePager.pages.push_back(page);
        titles.push_back(typePager.titles[i]);
        pages.push_back(page);
    }
    if (typePager.pages.empty()) return;

    // The first page of the type loads at once; it is the current page unless another type is shown.
    typePager.pages.front()->extensionRequetNetData();
    // Live counts as shown only by liveSelected_, the other types by paperType. An answer for a
    // type the user is not looking at therefore leaves the current page alone, unless there is
    // none yet; then the new first page takes the place so that position requests have a page to
    // ask.
    const bool shown = type == kPaperTypeLive ? liveSelected_ : type == paperType || !currentSubPageView;
    if (shown || !currentSubPageView) currentSubPageView = typePager.pages.front();

    const CGFloat x = type == kPaperTypeAvatar ? width : 0;
    typePager.pager = PageControlSuperView::initWithFrame(
        CGRectMake(x, 0, width, containerHeight), titles, UIColorHex::colorWithHexString("8C8A9F"),
        UIColorHex::colorWithHexString("FF004C"), 13, 13, pages, 30, titleTop, pageTop,
        UIColorHex::colorWithHexString("161922"), CGSizeZero, 4);
    paperGroupSV->addSubview(typePager.pager);
    typePager.pager->delegate = std::static_pointer_cast<PageControlSuperViewDelegate>(sharedOf(this));
    // The avatar pager sits one width to the right, so the content must be two widths: 750 for a
    // view 375 wide.
    if (type == kPaperTypeAvatar) paperGroupSV->setContentSize(CGSizeMake(2 * width, containerHeight));
    // Live and static share x = 0: only the selected one of them shows (static until the switch
    // selects live).
    if (type == kPaperTypeLive) typePager.pager->setHidden(!liveSelected_);
    if (type == kPaperTypeStatic) typePager.pager->setHidden(liveSelected_);
}

// The pager is recognised by its address, because one delegate serves all types. A negative index
// is refused first: converted to size_t, it would become a huge number. The chosen page is told to
// load and then becomes the current one, which the end-of-list signal and the cell lookup depend
// on.
void FirstTabBarView::selectedAtIndexDelegatePageView(NSInteger index, PageControlSuperView& pageView) {
    if (index < 0) return;
    for (NSInteger type = kPaperTypeLive; type <= kPaperTypeAvatar; ++type) {
        TypePager typePager = pagerOfType(type);
        if (&pageView != typePager.pager.get()) continue;
        const SecondTabBarSubPageViewPtr* page = qvSafetyArrayObjectAtIndexVerify(typePager.pages, std::size_t(index));
        if (!page || !*page) return;
        (*page)->extensionRequetNetData();
        currentSubPageView = *page;
        return;
    }
}

// Gives the frame, in this view's coordinates, of the cell the current page returns for an item.
// With no current page or no cell it returns kCellNotVisibleFrame, which callers have to tell
// apart from a real position.
CGRect FirstTabBarView::backGetScrollListViewWithCurretnItemIndex(NSInteger index) {
    auto cell = currentSubPageView
                    ? currentSubPageView->manualRefreshCollectionViewWithCurrentItemIndex(index)
                    : nullptr;
    if (!cell) return InteractionTranslationViewController::kCellNotVisibleFrame;
    CGPoint origin = cell->convertPointToView(CGPointZero, this);
    // A pager off to one side of the container is shown by its offset: its cells come back in place.
    if (origin.x < 0) origin.x += bounds().size.width * CGFloat(paperType - 1);
    return CGRect{origin, cell->frame().size};
}

// --- Type switch ------------------------------------------------------------------------------------------

void FirstTabBarView::createLivePaperOrStaticPaperUIWithSuperview(const UIViewPtr& superview) {
    if (!superview) return;
    const CGFloat top = searchBarBtn ? CGRectGetMaxY(searchBarBtn->frame()) + 14.5 : 14.5;
    auto make = [&](const char* title, long tag) {
        auto button = UIButton::buttonWithType(UIButtonType::Custom);
        button->setTitle(title, UIControlStateNormal);
        button->setTitleColor(UIColorHex::colorWithHexString("B2ADBB"), UIControlStateNormal);
        button->setTitleColor(UIColorHex::colorWithHexString("161922"), UIControlStateSelected);
        button->titleLabel()->setFont(UIFont::systemFontOfSize(16));
        button->setContentHorizontalAlignment(UIControlContentHorizontalAlignment::Left);
        button->tag = tag;
        // The button belongs to this view, which never hands it out to an owner that outlives it.
        button->addTarget(
            this, [this](UIControl& control) { tapPaperBtnAction(static_cast<UIButton&>(control)); },
            UIControlEventTouchUpInside);
        superview->addSubview(button);
        return button;
    };
    staticpaperBtn = make("静态壁纸", kPaperBtnTagBase + 2);
    staticpaperBtn->setSelected(true);
    staticpaperBtn->titleLabel()->setFont(UIFont::boldSystemFontOfSize(18));
    // Measured after the bold font is set, so the frame fits the larger selected title. The avatar
    // button is then placed from this frame: with a static title 72 wide it starts at 12 + 72 + 22
    // = 106, centred on the same line.
    staticpaperBtn->sizeToFit();
    staticpaperBtn->setFrame(CGRectMake(12, top, staticpaperBtn->frame().size.width, staticpaperBtn->frame().size.height));
    avatarBtn = make("头像", kPaperBtnTagBase + 3);
    avatarBtn->sizeToFit();
    const CGSize avatarSize = avatarBtn->frame().size;
    avatarBtn->setFrame(CGRectMake(12 + staticpaperBtn->frame().size.width + 22,
                                   CGRectGetMidY(staticpaperBtn->frame()) - avatarSize.height / 2, avatarSize.width,
                                   avatarSize.height));
    if (paperGroupSV)
        paperGroupSV->setContentSize(CGSizeMake(2 * bounds().size.width, paperGroupSV->frame().size.height));
}

void FirstTabBarView::tapPaperBtnAction(UIButton& button) {
    // Tags 1101, 1102 and 1103 stand for the paper types 0 (live), 1 (static) and 2 (avatar).
    paperType = button.tag - kPaperBtnTagBase - 1;
    // Both selection fields change before anything is shown or requested, because
    // createPageViewWithType reads them when an answer arrives later and decides from them what to
    // hide and which page is current.
    liveSelected_ = paperType == kPaperTypeLive;
    for (const auto& b : {livepaperBtn, staticpaperBtn, avatarBtn}) {
        if (!b) continue;
        const bool selected = b->tag == button.tag;
        b->setSelected(selected);
        b->titleLabel()->setFont(selected ? UIFont::boldSystemFontOfSize(18) : UIFont::systemFontOfSize(16));
    }
    showPagerOfType(paperType);
    // Avatar lists are fetched on demand. The pager is usually not there yet at this first tap, so
    // the container moves to its empty place and the answer fills it.
    if (paperType == kPaperTypeAvatar && !isAvatarRequestFlag) {
        isAvatarRequestFlag = true;
        requestSecondTabBarNetDataWithPaperType(kPaperTypeAvatar);
    }
}

void FirstTabBarView::showPagerOfType(NSInteger type) {
    // Live and static pagers both sit at x = 0 and the avatar pager one width to the right: the
    // container shows the avatar pager at one width, the others at 0, and of those two only the
    // selected one.
    if (paperGroupSV)
        paperGroupSV->setContentOffset(CGPointMake(type == kPaperTypeAvatar ? bounds().size.width : 0, 0));
    // For the avatar type both pagers are unhidden, but the offset has shifted them one width to
    // the left. Going back to live or static hides the other of the two again.
    if (livepaperPageView) livepaperPageView->setHidden(type == kPaperTypeStatic);
    if (staticpaperPageView) staticpaperPageView->setHidden(type == kPaperTypeLive);
    TypePager shown = pagerOfType(type);
    // Without a pager the previous current page stays until the type's answer builds one and takes
    // over in createPageViewWithType.
    if (!shown.pager) return;
    // A pager brought back keeps its own selected title, so the current page has to follow that
    // index and not restart at the first. An index below zero is read as 0.
    const SecondTabBarSubPageViewPtr* page =
        qvSafetyArrayObjectAtIndexVerify(shown.pages, std::size_t(std::max<NSInteger>(0, shown.pager->selectedIndex())));
    if (page && *page) currentSubPageView = *page;
}
