// The static and avatar sections of the home page and the live/static switch over its hot feed.

#include <algorithm>
#include <optional>

#include "Advertising/FeedAdSlotRule.hpp"
#include "Backend/FirstTabBarViewModel.hpp"
#include "Backend/PublicUserInfo.hpp"
#include "Backend/SecondTabBarViewModel.hpp"
#include "Common/QVAnalysisMgr.hpp"
#include "Common/SVProgressHUDCategory.hpp"
#include "Common/ScreenMetrics.hpp"
#include "Common/StaticPaperCollectionViewCell.hpp"
#include "Common/UIColorHex.hpp"
#include "Foundation/WeakSelf.hpp"
#include "Graphics/UIFont.hpp"
#include "Graphics/UIImage.hpp"
#include "Home/SecondTabBarView.hpp"
#include "UIKit/UICollectionViewFlowLayout.hpp"
#include "UIKit/UIImageViewWebImage.hpp"

namespace {

// The avatar grid has nine cells whatever the batch holds. A shorter batch leaves placeholders at
// the end, and items after the ninth are not shown.
constexpr NSInteger kAvatarCells = 9;
// Tiles drawn by the static grid while its list is empty; tapping one gives the no-paper toast.
constexpr NSInteger kPlaceholderCells = 9;

void removeSubviewsOf(UIView& view) {
    // The list is copied first, because each removal changes the view's own list of subviews and
    // would upset a loop running over it.
    const auto old = view.subviews();
    for (const auto& subview : old) subview->removeFromSuperview();
}

// Below the anchor, or from the superview's top when the anchor was never placed.
CGFloat belowAnchor(const UIViewPtr& anchor, const UIViewPtr& superview, CGFloat gap) {
    // A frame counts in its own superview's coordinates, so an anchor placed elsewhere says
    // nothing about this one. With an anchor ending at 200 and a gap of 16 the result is 216;
    // without a usable anchor it is 16.
    if (!anchor || anchor->superviewPtr() != superview.get()) return gap;
    return CGRectGetMaxY(anchor->frame()) + gap;
}

// A section cell emptied and drawn again: rounded and clipped, with an aspect-filled image of its item
// i (the placeholder past the end of the list). Returns the image view.
UIImageViewPtr fillSectionCell(StaticPaperCollectionViewCell& cell,
                               const SecondTabBarView::StaticItems& items, NSInteger i) {
    const UIViewPtr& content = cell.contentView();
    // Cells are reused, so whatever the last use left behind goes first, an ad view included.
    // Without this, images would pile up on each reload.
    removeSubviewsOf(*content);
    content->layer()->setCornerRadius(2);
    content->setClipsToBounds(true);
    auto imageView = std::make_shared<UIImageView>(content->bounds());
    imageView->setContentMode(UIViewContentMode::ScaleAspectFill);
    imageView->setClipsToBounds(true);
    content->addSubview(imageView);
    if (i < 0 || std::size_t(i) >= items->size()) {
        // The address is cleared along with the image; otherwise a reused cell would keep the
        // address of the item it showed before.
        cell.imgUrlStr.clear();
        imageView->setImage(UIImage::imageNamed("placeholder_img"));
        return imageView;
    }
    const auto& item = (*items)[std::size_t(i)];
    // A null entry in the list is tolerated: it gives empty addresses, with the placeholder passed
    // as the image to show meanwhile.
    cell.imgUrlStr = item ? item->sourceUrl : "";
    WebImage::setImage(*imageView, item ? item->smallUrl : "", UIImage::imageNamed("placeholder_img"));
    return imageView;
}

}  // namespace

// Builds what both section grids share: the cell class, insets, gaps, and the cell and tap
// handlers that branch on isStatic. The caller still has to set numberItems and sizeForItem and
// add the grid to a view.
SuperCollectionViewPtr SecondTabBarView::makeSectionGrid(const CGRect& frame, bool isStatic) {
    auto grid = std::make_shared<SuperCollectionView>(frame, std::make_shared<UICollectionViewFlowLayout>());
    grid->initCVInQVUseCellClassWithBGColor(UIColor::clearColor(), false, CGSizeZero, CGSizeZero, "", "",
                                            SuperCollectionView::cellClass<StaticPaperCollectionViewCell>(),
                                            SecondTabBarView::kSectionCellId);
    grid->bounces = false;
    grid->setScrollEnabled(false);
    grid->contentInsetAdjustmentBehavior = UIScrollViewContentInsetAdjustmentBehavior::Never;
    grid->horizontalDis = [](UICollectionView&, UICollectionViewLayout&, NSInteger) { return CGFloat(6); };
    grid->verticalDis = [](UICollectionView&, UICollectionViewLayout&, NSInteger) { return CGFloat(6); };
    grid->insetForSectionAtIndex = [](UICollectionView&, UICollectionViewLayout&, NSInteger) {
        return UIEdgeInsetsMake(0, 12, 0, 12);
    };
    grid->numberSectionsInCV = [](UICollectionView&) { return NSInteger(1); };
    // The view holds the grid and the grid holds these handlers, so a strong capture would form a
    // cycle and neither would be freed.
    auto weak = weakOf(this);
    grid->cellForItem = [weak, isStatic](UICollectionView& view,
                                         const NSIndexPath& indexPath) -> UICollectionViewCellPtr {
        auto self = weak.lock();
        // The grid must be given a cell even when the page is already gone, so an unfilled one is
        // dequeued.
        if (!self) return view.dequeueReusableCellWithReuseIdentifier(kSectionCellId, indexPath);
        return isStatic ? self->configureStaticCell(view, indexPath)
                        : self->configureAvatarCell(view, indexPath);
    };
    grid->didSelectItem = [weak, isStatic](UICollectionView& view, const NSIndexPath& indexPath) {
        if (auto self = weak.lock()) self->didSelectSectionItem(view, indexPath, isStatic);
    };
    return grid;
}

// Moves page on and returns the page to ask, or nothing past the end. page is the last one asked:
// with a total of 3 and page 3, page 4 is still asked, and the next call stops at 3 < 4. The step
// is taken before the answer, so a caller whose request fails has to step back itself.
std::optional<int> SecondTabBarView::askNextSectionPage(int& page, int totalPageCount) {
    if (totalPageCount < page) {
        // Nothing more to ask: the latch it shares with the hot feed must not stay shut.
        isRequestNextPageFlag = false;
        return std::nullopt;
    }
    return ++page;
}

UIViewPtr SecondTabBarView::sectionsSuperview() const {
    // The superview is held weakly, so it may be unset or gone; the page itself then takes the
    // grid, and the request answers still have a place to put it.
    if (auto superview = sectionsSuperview_.lock()) return superview;
    return std::const_pointer_cast<SecondTabBarView>(sharedOf(this));
}

CGFloat SecondTabBarView::sectionItemWidth() const {
    // The 36 is the two side insets of 12 plus the two gaps of 6 set in makeSectionGrid. At a
    // width of 375 an item is 339 / 3 - 1 = 112. A change to those insets or gaps has to be made
    // here too.
    return (bounds().size.width - 36) / 3 - 1;
}

// --- Section headers -----------------------------------------------------------------------------------

void SecondTabBarView::createStaticViewWithSuperview(const UIViewPtr& superview) {
    // The static header hangs below the live section's look-more button, so that button must be
    // placed in the same superview first; otherwise the header starts 16 from the top.
    createSectionHeader(superview, liveLookMoreBtn, true);
}

void SecondTabBarView::createAvatarViewWithSuperview(const UIViewPtr& superview) {
    // The avatar header follows the static section's look-more button under the same condition.
    createSectionHeader(superview, staticLookMoreBtn, false);
}

void SecondTabBarView::createSectionHeader(const UIViewPtr& superview, const UIViewPtr& anchor, bool isStatic) {
    if (!superview) return;
    // Kept for the request answers, which arrive later without a superview and get it back through
    // sectionsSuperview().
    sectionsSuperview_ = superview;
    const CGFloat width = superview->bounds().size.width;

    auto caption = std::make_shared<UILabel>();
    caption->setFont(UIFont::systemFontOfSize(15));
    caption->setTextColor(UIColorHex::colorWithHexString("444854"));
    caption->setTextAlignment(NSTextAlignment::Left);
    caption->setText(isStatic ? kStaticCaption : kAvatarCaption);
    // The caption is sized to its text before it is placed, because its frame keeps that size and
    // the icon and the change button are centred on its middle.
    caption->sizeToFit();
    caption->setFrame(CGRectMake(12, belowAnchor(anchor, superview, 16), caption->frame().size.width,
                                 caption->frame().size.height));
    superview->addSubview(caption);
    const CGFloat midY = CGRectGetMidY(caption->frame());

    auto icon = UIImage::imageNamed("firsttabbar_change_icon");
    const CGSize iconSize = icon ? icon->size() : CGSizeZero;
    auto iconBtn = UIButton::buttonWithType(UIButtonType::Custom);
    iconBtn->setImage(icon, UIControlStateNormal);
    // The button is 24 wider than its image and ends at the superview's right edge. With a 14-wide
    // icon in a width of 375 it starts at 337 and is 38 wide, which gives a small icon a larger
    // touch area.
    iconBtn->setFrame(CGRectMake(width - iconSize.width - 24, midY - iconSize.height / 2, iconSize.width + 24,
                                 iconSize.height));
    superview->addSubview(iconBtn);

    auto change = UIButton::buttonWithType(UIButtonType::Custom);
    change->setTitle(kChangeTitle, UIControlStateNormal);
    change->setTitleColor(UIColorHex::colorWithHexString("FF3E78"), UIControlStateNormal);
    change->titleLabel()->setFont(UIFont::systemFontOfSize(13));
    change->sizeToFit();
    const CGSize changeSize = change->frame().size;
    // The title ends exactly where the icon button begins, so the two read as one control; for the
    // same reason both get the same action below.
    change->setFrame(CGRectMake(iconBtn->frame().origin.x - changeSize.width, midY - changeSize.height / 2,
                                changeSize.width, changeSize.height));
    superview->addSubview(change);

    auto weak = weakOf(this);
    auto action = [weak, isStatic](UIControl&) {
        auto self = weak.lock();
        if (!self) return;
        if (isStatic)
            self->tapStaticChangeBtnAction();
        else
            self->tapAvatarChangeBtnAction();
    };
    change->addTarget(action, UIControlEventTouchUpInside);
    iconBtn->addTarget(action, UIControlEventTouchUpInside);

    // The controls are stored once they are all placed. avatarDesLab matters later: the avatar
    // grid takes its top from that caption.
    if (isStatic) {
        staticDesLab = caption;
        staticChangeBtn = change;
        staticChangeIconBtn = iconBtn;
    } else {
        avatarDesLab = caption;
        avatarChangeBtn = change;
        avatarChangeIconBtn = iconBtn;
    }
}

// --- Static grid ---------------------------------------------------------------------------------------

CGSize SecondTabBarView::staticItemSizeAtIndex(NSInteger item) {
    // As in the hot feed, this is more than a query: with ads loaded it may remember the item as a
    // slot. Both grids write to the same saveFeedIndexpathMuArr and lastFeedIndex.
    const CGFloat W = bounds().size.width;
    // The slot rule runs over the placeholder tiles of an empty grid as over wallpapers.
    if (isHaveBuadFeed &&
        FeedAdSlotRule::isAdSlot(PublicUserInfo::getInfo().livepapermore_sholwintwerval, saveFeedIndexpathMuArr,
                                 item)) {
        lastFeedIndex = item;
        FeedAdSlotRule::remember(saveFeedIndexpathMuArr, item);
        const CGFloat adHeight =
            isAbuFeedFlag ? (abuFeedMgr ? abuFeedMgr->getABUFeedAdViewHeight() : 0)
                          : (buadFeedMgr ? buadFeedMgr->getBuadNativeExpressViewsFirstObjectAdViewHeight() : 0);
        return FeedAdSlotRule::adCellSize(W, adHeight);
    }
    const CGFloat w = sectionItemWidth();
    // The tile keeps a 113 by 185 shape: a width of 112 gives 112 * 185 / 113, about 183.4, and
    // about 218.4 on a tall screen. Multiplying first keeps the sum in floating point; 185 / 113
    // on its own would be the integer 1.
    return CGSizeMake(w, w * 185 / 113 + (isTallScreen() ? 35 : 0));
}

void SecondTabBarView::createStaticCollectionViewAndRefreshWithSuperview(const UIViewPtr& superview) {
    // The grid is built on the first call, and later calls just reload it, so each request answer
    // can call this without knowing which case it is. For a reload the superview may be null.
    if (staticCollectionView) {
        staticCollectionView->reloadData();
        return;
    }
    if (!superview) return;
    const CGFloat top = belowAnchor(hotInstructBtn, superview, 11.5);
    // The grid starts one superview width to the right, out of sight beside the hot feed, until
    // tapHotBtnAction moves it in. The height is held at 0 or more in case the anchor lies below
    // the superview's bottom.
    auto grid = makeSectionGrid(CGRectMake(superview->bounds().size.width, top, bounds().size.width,
                                           std::max<CGFloat>(0, superview->bounds().size.height - top)),
                                true);
    auto weak = weakOf(this);
    grid->numberItems = [weak](UICollectionView&, NSInteger) {
        auto self = weak.lock();
        if (!self) return NSInteger(0);
        return self->staticDataMuArr->empty() ? kPlaceholderCells : NSInteger(self->staticDataMuArr->size());
    };
    grid->sizeForItem = [weak](UICollectionView&, UICollectionViewLayout&, const NSIndexPath& indexPath) {
        auto self = weak.lock();
        return self ? self->staticItemSizeAtIndex(indexPath.item) : CGSizeZero;
    };
    grid->scrollViewDidScrollInCV = [weak](UIScrollView& scrollView) {
        auto self = weak.lock();
        if (!self) return;
        // More is asked once the bottom of the visible part is within one item of the end: with a
        // frame of 600, content of 1000 and an item of 183, from an offset of 217 on. The test on
        // y keeps a grid that has not moved from asking, even when its content is short.
        const CGFloat y = scrollView.contentOffset().y;
        const CGFloat h = self->staticItemSizeAtIndex(0).height;
        if (y != 0 && scrollView.frame().size.height >= scrollView.contentSize().height - y - h &&
            !self->isRequestNextPageFlag) {
            // The latch closes before the request, since scrolling calls this many times while one
            // page is on its way. requestStaticPaperData opens it again, with the answer or when
            // there is nothing left to ask.
            self->isRequestNextPageFlag = true;
            self->requestStaticPaperData();
        }
    };
    staticCollectionView = grid;
    superview->addSubview(grid);
}

UICollectionViewCellPtr SecondTabBarView::configureStaticCell(UICollectionView& view, const NSIndexPath& indexPath) {
    auto cell = std::static_pointer_cast<StaticPaperCollectionViewCell>(
        view.dequeueReusableCellWithReuseIdentifier(kSectionCellId, indexPath));
    const NSInteger i = indexPath.item;
    cell->cellIndex = i;
    // A reused cell may still carry the flags of an ad or a secret paper, so they are reset before
    // anything below decides on them.
    cell->isShowBuadFeed = false;
    cell->isSecretPaper = false;
    // The wallpaper is drawn first, even in an ad slot, so there is something to fall back on if
    // no ad view can be placed.
    auto imageView = fillSectionCell(*cell, staticDataMuArr, i);
    if (!imageView || !isChosenFeedSlot(i)) return cell;
    const UIViewPtr& content = cell->contentView();
    const auto path = NSIndexPath::indexPathForItem(i, 0);
    const bool placed = isAbuFeedFlag ? (abuFeedMgr && abuFeedMgr->showABUFeedAdWithContentView(content, path))
                                      : (buadFeedMgr && buadFeedMgr->showBuadFeedAdWithContentView(content, path));
    if (!placed) return cell;  // no ad view free: the cell keeps its wallpaper rather than going blank
    // The wallpaper goes once the ad is in the cell. The flag then tells
    // manualRefreshStaticCollectionViewWithCurrentItemIndex that this cell shows no wallpaper to
    // return.
    imageView->removeFromSuperview();
    cell->isShowBuadFeed = true;
    return cell;
}

UICollectionViewCellPtr SecondTabBarView::manualRefreshStaticCollectionViewWithCurrentItemIndex(NSInteger index) {
    // Returns null when there is no grid, when the index is outside the list, or when the item's
    // cell turns out to show an ad; the caller must be ready for that.
    if (!staticCollectionView || index < 0 || index >= NSInteger(staticDataMuArr->size())) return nullptr;
    // The detail may have appended to the shared list: reload and lay out before using the index.
    staticCollectionView->reloadData();
    staticCollectionView->layoutIfNeeded();
    if (index >= staticCollectionView->numberOfItemsInSection(0)) return nullptr;
    const auto path = NSIndexPath::indexPathForItem(index, 0);
    staticCollectionView->scrollToItemAtIndexPath(path, UICollectionViewScrollPosition::CenteredVertically, false);
    // A grid hands out cells just for items it has laid out on screen, so the scroll, made without
    // animation, needs a layout pass before the cell is fetched.
    staticCollectionView->layoutIfNeeded();
    auto cell = std::dynamic_pointer_cast<StaticPaperCollectionViewCell>(
        staticCollectionView->cellForItemAtIndexPath(path));
    if (!cell || cell->isShowBuadFeed) return nullptr;
    return cell;
}

void SecondTabBarView::requestStaticPaperData() {
    const auto next = askNextSectionPage(staticPage, staticTotalPageCount);
    if (!next) return;
    auto weak = weakOf(this);
    FirstTabBarViewModel::getStaticPaperDataListWithTypeId(
        kStaticListType, *next, kStaticPageSize,
        [weak, asked = *next](std::vector<StaticPapersSuperModelPtr> models, int total) {
            auto self = weak.lock();
            if (!self) return;
            if (models.empty() && total == 0) {
                // A failed page is not the end: the same page is asked next time.
                if (self->staticPage == asked) self->staticPage = asked - 1;
            } else {
                // New items are added to the same list object instead of a new one, because
                // didSelectSectionItem hands that shared list out and its holders see the
                // additions.
                self->staticDataMuArr->insert(self->staticDataMuArr->end(), models.begin(), models.end());
                if (total > 0) self->staticTotalPageCount = total;
            }
            // Runs after a failure too: the first call then builds the grid with its nine
            // placeholders instead of leaving the section blank.
            self->createStaticCollectionViewAndRefreshWithSuperview(self->sectionsSuperview());
            // Opened last, once the list and grid are up to date, so a scroll or tap cannot start
            // another page halfway through.
            self->isRequestNextPageFlag = false;
        });
}

// --- Avatar grid ---------------------------------------------------------------------------------------

void SecondTabBarView::createAvatarCollectionViewAndRefreshWithSuperview(const UIViewPtr& superview) {
    // The same build-once rule as the static grid; the look-more button is made in the same pass,
    // so it is not added twice.
    if (avatarCollectionView) {
        avatarCollectionView->reloadData();
        return;
    }
    if (!superview) return;
    const CGFloat s = sectionItemWidth();
    // The avatar caption has to be in this superview already, or the grid starts 20 from the top.
    const CGFloat top = belowAnchor(avatarDesLab, superview, 20);
    auto grid = makeSectionGrid(CGRectMake(0, top, superview->bounds().size.width, 3 * s + 6), false);
    grid->numberItems = [](UICollectionView&, NSInteger) { return kAvatarCells; };
    grid->sizeForItem = [s](UICollectionView&, UICollectionViewLayout&, const NSIndexPath&) {
        return CGSizeMake(s, s);
    };
    avatarCollectionView = grid;
    superview->addSubview(grid);

    avatarLookMoreBtn = UIButton::buttonWithType(UIButtonType::Custom);
    avatarLookMoreBtn->setBackgroundColor(UIColorHex::colorWithHexString("F5F8FF"));
    avatarLookMoreBtn->layer()->setCornerRadius(1);
    avatarLookMoreBtn->setFrame(
        CGRectMake(12, CGRectGetMaxY(grid->frame()) + 14, std::max<CGFloat>(0, superview->bounds().size.width - 24), 38));
    superview->addSubview(avatarLookMoreBtn);
    packageLookMoreBtnWithSuperbtn(avatarLookMoreBtn);
}

void SecondTabBarView::packageLookMoreBtnWithSuperbtn(const UIButtonPtr& superBtn) {
    if (!superBtn) return;
    const CGSize size = superBtn->bounds().size;
    auto arrowImage = UIImage::imageNamed("fristtabbar_lookmore_img");
    const CGSize arrowSize = arrowImage ? arrowImage->size() : CGSizeZero;

    auto label = std::make_shared<UILabel>();
    label->setFont(UIFont::systemFontOfSize(14));
    label->setTextColor(UIColorHex::colorWithHexString("ADB3C5"));
    label->setTextAlignment(NSTextAlignment::Center);
    label->setText(kLookMoreTitle);
    label->sizeToFit();
    const CGSize labelSize = label->frame().size;
    // The label is moved right by half the arrow's width so that arrow and text together sit near
    // the middle. In a button 351 wide, with a label of 60 and an arrow of 10, the label starts at
    // 150.5 and the arrow at 138.5.
    label->setFrame(CGRectMake((size.width - labelSize.width) / 2 + arrowSize.width / 2,
                               (size.height - labelSize.height) / 2, labelSize.width, labelSize.height));
    // The label and the arrow let touches through, so a tap on them still reaches the button
    // underneath.
    label->setUserInteractionEnabled(false);
    superBtn->addSubview(label);

    auto arrow = std::make_shared<UIImageView>(arrowImage);
    arrow->setFrame(CGRectMake(label->frame().origin.x - 2 - arrowSize.width, (size.height - arrowSize.height) / 2,
                               arrowSize.width, arrowSize.height));
    arrow->setUserInteractionEnabled(false);
    superBtn->addSubview(arrow);
}

UICollectionViewCellPtr SecondTabBarView::configureAvatarCell(UICollectionView& view, const NSIndexPath& indexPath) {
    auto cell = std::static_pointer_cast<StaticPaperCollectionViewCell>(
        view.dequeueReusableCellWithReuseIdentifier(kSectionCellId, indexPath));
    cell->cellIndex = indexPath.item;
    // Avatars have no ad slots, so the filled cell is final; an index past the batch gets the
    // placeholder.
    fillSectionCell(*cell, avatarDataMuArr, indexPath.item);
    return cell;
}

void SecondTabBarView::requestAvatarData() {
    // The avatar list's id has to be looked up before its pages can be asked. It is kept after the
    // first success, so later calls skip the lookup.
    if (!avatarListId.empty()) {
        requestAvatarListData();
        return;
    }
    auto weak = weakOf(this);
    SecondTabBarViewModel::getStaticPaperSynNetDataWithCategoryType(
        kAvatarCategoryType, [weak](std::vector<StaticPapersSuperModelPtr> models, std::vector<std::string>) {
            auto self = weak.lock();
            if (!self) return;
            if (models.empty() || !models.front() || models.front()->imgId.empty()) {
                // No avatar category: nothing is asked, and the latch opens again.
                self->isRequestNextPageFlag = false;
                return;
            }
            // The first category in the answer supplies the id, and its first page is asked at
            // once. The latch stays shut across both requests and opens when the second one ends.
            self->avatarListId = models.front()->imgId;
            self->requestAvatarListData();
        });
}

void SecondTabBarView::requestAvatarListData() {
    const auto next = askNextSectionPage(avatarPage, avatarTotalPageCount);
    if (!next) return;
    auto weak = weakOf(this);
    SecondTabBarViewModel::getStaticPaperDataListWithTypeId(
        avatarListId, *next, kAvatarPageSize,
        [weak, asked = *next](std::vector<StaticPapersSuperModelPtr> models, int total) {
            auto self = weak.lock();
            if (!self) return;
            // Each answer replaces the batch; a failed one empties it, and the same page is asked again.
            self->avatarDataMuArr->assign(models.begin(), models.end());
            // Failure means no items and no total. The step back applies while this is still the
            // last page asked, so an older answer cannot undo a newer request.
            if (models.empty() && total == 0 && self->avatarPage == asked) self->avatarPage = asked - 1;
            if (total > 0) self->avatarTotalPageCount = total;
            self->createAvatarCollectionViewAndRefreshWithSuperview(self->sectionsSuperview());
            self->isRequestNextPageFlag = false;
        });
}

// --- Taps ------------------------------------------------------------------------------------------------

void SecondTabBarView::didSelectSectionItem(UICollectionView& view, const NSIndexPath& indexPath, bool isStatic) {
    view.deselectItemAtIndexPath(indexPath, true);
    const StaticItems& items = isStatic ? staticDataMuArr : avatarDataMuArr;
    const NSInteger i = indexPath.item;
    // An empty list means the tile is a placeholder, and the user is told so. A placeholder after
    // the end of a non-empty list, possible in the avatar grid, is ignored without a message.
    if (items->empty()) {
        SVProgressHUDCategory::SVProgressHUDShowRoundRectMsg(kNoPaperToast, nullptr);
        return;
    }
    if (i < 0 || std::size_t(i) >= items->size()) return;
    const auto& item = (*items)[std::size_t(i)];
    const std::string url = item ? item->sourceUrl : "";
    // The cell may be null if the item is no longer on screen; the static branch then takes the
    // computed size, not secret, and secret index 0.
    auto cell = std::dynamic_pointer_cast<StaticPaperCollectionViewCell>(view.cellForItemAtIndexPath(indexPath));
    if (isStatic) {
        if (!tapStaticCellSelectedBlock) return;
        const CGSize size = cell ? cell->frame().size : staticItemSizeAtIndex(i);
        // The list goes out as the shared object together with the last page asked and the total,
        // so the receiver can carry on paging from there. The frame holds just a size at origin 0,
        // 0; its place on screen has to come from the cell.
        tapStaticCellSelectedBlock(i, url, cell && cell->isSecretPaper, cell ? cell->secretIndex : 0, staticDataMuArr,
                                   staticPage, staticTotalPageCount, CGRectMake(0, 0, size.width, size.height),
                                   cell);
        return;
    }
    // Avatars carry no secret state and no frame: those arguments are fixed at false, 0 and an
    // empty rectangle.
    if (tapAvatarCellSelectedBlock)
        tapAvatarCellSelectedBlock(i, url, false, 0, avatarDataMuArr, avatarPage, avatarTotalPageCount, CGRectZero,
                                   cell);
}

void SecondTabBarView::tapStaticChangeBtnAction() {
    // Two labels go out under one event: the first counts change taps of both sections together,
    // the second those of the static section.
    QVAnalysisMgr::qvUmengClickEvent("FirstTabTapChangeEvent", "点击换一批次数");
    QVAnalysisMgr::qvUmengClickEvent("FirstTabTapChangeEvent", "点击静态壁纸换一批次数");
    // A tap during a running request is counted above but asks for nothing. The latch is shared
    // with the hot feed and the avatar section, so a page on its way for one of them also holds
    // this one back.
    if (isRequestNextPageFlag) return;
    isRequestNextPageFlag = true;
    requestStaticPaperData();
}

void SecondTabBarView::tapAvatarChangeBtnAction() {
    QVAnalysisMgr::qvUmengClickEvent("FirstTabTapChangeEvent", "点击换一批次数");
    QVAnalysisMgr::qvUmengClickEvent("FirstTabTapChangeEvent", "点击头像换一批次数");
    // Tested and closed here, before the id lookup, so a second tap cannot start the lookup twice.
    if (isRequestNextPageFlag) return;
    isRequestNextPageFlag = true;
    requestAvatarData();
}

void SecondTabBarView::tapHotBtnAction(UIButton& button) {
    // Any tag other than the live one counts as static. The choice sets both the title styles and
    // which grid is in view.
    const bool live = button.tag == kLiveHotBtnTag;
    const UIButtonPtr& selected = live ? livepaperHotBtn : staticpaperHotBtn;
    const UIButtonPtr& other = live ? staticpaperHotBtn : livepaperHotBtn;
    if (selected) {
        selected->setSelected(true);
        selected->titleLabel()->setFont(UIFont::boldSystemFontOfSize(17));
    }
    if (other) {
        other->setSelected(false);
        other->titleLabel()->setFont(UIFont::systemFontOfSize(17));
    }
    // The grids are placed in the scroll content when there is one, and the top is measured in
    // that same view, since belowAnchor ignores an anchor from another superview.
    const UIViewPtr content = contentSVContentV ? contentSVContentV : sectionsSuperview();
    const CGFloat W = bounds().size.width;
    const CGFloat top = belowAnchor(hotInstructBtn, content, 11.5);
    const CGFloat height = std::max<CGFloat>(0, content->bounds().size.height - top);
    // The two grids lie side by side and move together. At a width of 375, live puts the hot feed
    // at 0 and the static grid at 375; static puts them at -375 and 0. A grid not built yet is
    // skipped.
    if (liveHotCollectView) liveHotCollectView->setFrame(CGRectMake(live ? 0 : -W, top, W, height));
    if (staticCollectionView) staticCollectionView->setFrame(CGRectMake(live ? W : 0, top, W, height));
    if (hotInstructBtn) {
        const CGRect side = button.frame();
        // The marker is centred under the tapped button: one at 100 with a width of 60 has its
        // middle at 130, so the marker starts at 122.25. Its y does not change, so the top
        // computed above holds for the next switch.
        hotInstructBtn->setFrame(CGRectMake(CGRectGetMidX(side) - 15.5 / 2, hotInstructBtn->frame().origin.y, 15.5, 4.5));
    }
}
