// The home page view: its construction, the layout of its sections, the cells of its two lists
// and the page's scrolling. Its carousel and its data live in the files beside it.

#include "Home/SecondTabBarView.hpp"

#include "Common/ScreenMetrics.hpp"

#include <algorithm>

#include "Advertising/FeedAdSlotRule.hpp"
#include "Backend/NetworkManager.hpp"
#include "Backend/PublicUserInfo.hpp"
#include "Common/LivePaperCollectionViewCell.hpp"
#include "Common/QVAnalysisMgr.hpp"
#include "Common/SVProgressHUDCategory.hpp"
#include "Common/SafetyArr.hpp"
#include "Common/SafetyMuArr.hpp"
#include "Common/ToolMgr.hpp"
#include "Common/UIColorHex.hpp"
#include "Detail/PhotoDetailCustomView.hpp"
#include "Foundation/WeakSelf.hpp"
#include "Graphics/UIFont.hpp"
#include "Graphics/UIImage.hpp"
#include "UIKit/UIImageViewWebImage.hpp"
#include "UIKit/UIScreen.hpp"

namespace {

// Both collection views register their cells under this one identifier. They don't clash, because
// each view registers its own cell class and dequeues from itself.
constexpr const char* kCellId = "CollectionViewCellId";
constexpr const char* kPlaceholderImg = "placeholder_img";
constexpr const char* kLiveFlagImg = "livepaper_flag_img";
constexpr const char* kNoLivePaperToast = "当前没有动态壁纸哦~";

UIColorPtr hex(const char* text) {
    return UIColorHex::colorWithHexString(text);
}

// A missing image counts as zero by zero, so callers can lay out around an absent asset without
// testing for null themselves.
CGSize imageSize(const UIImagePtr& image) {
    return image ? image->size() : CGSize{0, 0};
}

void removeAllSubviews(UIView& view) {
    // Plain auto takes a copy of the list, so removing a subview from its parent inside the loop
    // can't disturb the iteration.
    const auto subviews = view.subviews();
    for (const auto& subview : subviews) subview->removeFromSuperview();
}

// Every view of a wallpaper cell: the picture (or the placeholder without an item), the secret cover
// and the live badge.
void buildWallpaperContent(UIView& content, const DodoRadaduSuperModelPtr* item, bool secret,
                           NSInteger secretCoverIndex) {
    // The order of insertion is the stacking order: picture at the bottom, then the secret cover,
    // then the badge. Callers clear the content view first, since nothing here removes what an
    // earlier use of the cell left behind.
    const CGRect bounds = content.bounds();
    auto picture = std::make_shared<UIImageView>(bounds);
    picture->setContentMode(UIViewContentMode::ScaleAspectFill);
    picture->setClipsToBounds(true);
    content.addSubview(picture);
    // Two levels can be empty: the pointer to the item, and the shared pointer it refers to.
    // Either one leads to the placeholder. With an item, the placeholder only stands in for the
    // picture at smallUrl.
    if (item && *item)
        WebImage::setImage(*picture, (*item)->smallUrl, UIImage::imageNamed(kPlaceholderImg));
    else
        picture->setImage(UIImage::imageNamed(kPlaceholderImg));
    // A placeholder cell ends here, so it never shows a cover or a live badge for a wallpaper that
    // isn't loaded.
    if (!item || !*item) return;
    if (secret) {
        if (auto cover = PhotoDetailCustomView::showPrleviewSecretViewWithIndex(secretCoverIndex)) {
            cover->setFrame(bounds);
            content.addSubview(cover);
        }
    }
    auto badge = std::make_shared<UIImageView>(UIImage::imageNamed(kLiveFlagImg));
    const CGSize size = imageSize(badge->image());
    // Pins the badge 9 points in from the right and bottom edges. In a cell 112 points wide, a
    // badge 20 wide starts at 112 - 9 - 20 = 83.
    badge->setFrame(CGRectMake(bounds.size.width - 9 - size.width, bounds.size.height - 9 - size.height,
                               size.width, size.height));
    content.addSubview(badge);
}

}  // namespace

// ---- Construction -----------------------------------------------------------------------------------

SecondTabBarViewPtr SecondTabBarView::initWithFrame(const CGRect& frame, const UIViewControllerPtr& rootVC) {
    // Building happens here rather than in the constructor because the builders take
    // sharedOf(this) and weakOf(this), so a shared pointer must own the view first.
    auto view = std::make_shared<SecondTabBarView>(frame, rootVC);
    if (NetworkManager::judgeHaveNetwork()) {
        view->constructInitFrameView();
        view->checkNewVersion();
        view->requestBuadFeedAd();
    } else {
        view->nullView = NullCustomizeView::initWithFrame(view->bounds());
        // The view owns nullView, and nullView holds this block, so capturing a shared pointer
        // would make a cycle that keeps both alive.
        std::weak_ptr<SecondTabBarView> weak = view;
        view->nullView->setTapRefreshBtnBlock([weak](bool mayRebuild) {
            auto self = weak.lock();
            if (!self || !mayRebuild) return;
            self->constructInitFrameView();
        });
        view->addSubview(view->nullView);
    }
    return view;
}

SecondTabBarView::SecondTabBarView(const CGRect& frame, const UIViewControllerPtr& root)
    : UIView(frame), rootVC(root) {
    // Only the background and the entry buttons are set up here. Sections, requests and the
    // offline view wait until initWithFrame has the finished object.
    setBackgroundColor(UIColor::whiteColor());
    createControls();
}

SecondTabBarView::~SecondTabBarView() {
    // The run loop keeps a scheduled timer alive; its block holds this view only weakly.
    if (carouselTimer) carouselTimer->invalidate();
}

// The controller wires these right after construction, also when the page is built only later by a
// refresh, so they exist before any builder runs.
void SecondTabBarView::createControls() {
    searchBarBtn = UIButton::buttonWithType(UIButtonType::Custom);
    paperSortBtn = UIButton::buttonWithType(UIButtonType::Custom);
    themePaperBtn = UIButton::buttonWithType(UIButtonType::Custom);
    widgetBtn = UIButton::buttonWithType(UIButtonType::Custom);
    fontBtn = UIButton::buttonWithType(UIButtonType::Custom);
    couplesGroupBtn = UIButton::buttonWithType(UIButtonType::Custom);
    staticPaperBtn = UIButton::buttonWithType(UIButtonType::Custom);
    avatarBtn = UIButton::buttonWithType(UIButtonType::Custom);
}

void SecondTabBarView::constructInitFrameView() {
    // The page is built at most once. The refresh block of the offline view can fire repeatedly,
    // and a second pass would add every section again. The flag is set before the builders run, so
    // a nested call also returns at once.
    if (built_) return;
    built_ = true;
    requestTopBannerNetData();
    createUIInSecondTabBarView();
    // The live requests start only after the sections have been created, so the live row, the tag
    // strip and the grid are already in place when they are issued.
    requestLivePaperData();
    requestLivePaperListData();
}

void SecondTabBarView::createUIInSecondTabBarView() {
    // The order matters. This call creates contentSVContentV, the parent of all later sections,
    // and the sections stack by reading frames set earlier: the entry buttons start below
    // carouselSV, and the recommendations start below paperSortLab.
    createContentSVUI();
    createSearchBtnUIWithSuperview(contentSVContentV);
    createCarouselViewWithSuperview(contentSVContentV, 3, false);
    createOtherBtnUIWithSuperview(contentSVContentV);
    createHotCommondUIWtihWithSuperView(contentSVContentV);
}

void SecondTabBarView::createContentSVUI() {
    const CGSize size = bounds().size;
    contentSV = std::make_shared<UIScrollView>(CGRectMake(0, 0, size.width, size.height));
    // Makes this view receive the page's scroll callbacks in scrollViewDidScroll, which hands
    // scrolling over to the inner grid and controls the carousel timer.
    contentSV->delegate = sharedOf(this);
    contentSV->bounces = false;
    contentSV->showsVerticalScrollIndicator = false;
    contentSV->showsHorizontalScrollIndicator = false;
    contentSV->contentInsetAdjustmentBehavior = UIScrollViewContentInsetAdjustmentBehavior::Never;
    addSubview(contentSV);
    // The content view starts out the size of the visible area.
    // createHotCommondUIWtihWithSuperView stretches it to the full page height once the section
    // heights are known.
    contentSVContentV = std::make_shared<UIView>(contentSV->bounds());
    contentSV->addSubview(contentSVContentV);
}

void SecondTabBarView::createSearchBtnUIWithSuperview(const UIViewPtr& superview) {
    const CGFloat W = bounds().size.width;
    searchBarBtn->setBackgroundColor(hex("F0F0F0"));
    searchBarBtn->layer()->setCornerRadius(18);
    searchBarBtn->setClipsToBounds(true);
    searchBarBtn->setFrame(CGRectMake(12, isTallScreen() ? 56.5 : 32.5, W - 24, 35));
    superview->addSubview(searchBarBtn);

    searchIV = std::make_shared<UIImageView>(UIImage::imageNamed("search_leftiv_img"));
    const CGSize icon = imageSize(searchIV->image());
    // Places the rolling text a little left of the middle of the search bar and lets it run to the
    // right edge. With W = 375 and an icon 16 wide, rollX is 351 / 2 - 16 - 15 = 144.5, the text
    // area is 206.5 wide, and the icon begins at 144.5 - 15 - 16 = 113.5.
    const CGFloat rollX = (W - 24) / 2 - icon.width - 15;
    updownCarouselV = UpDownCarouselView::initWithFrame(CGRectMake(rollX, 0, (W - 24) - rollX, 35));
    // The rolling text and the icon lie on top of the search button. With interaction off they let
    // touches through, so the whole bar acts as one tap area.
    updownCarouselV->setUserInteractionEnabled(false);
    updownCarouselV->multipleTouchEnabled = false;
    searchBarBtn->addSubview(updownCarouselV);
    searchIV->setFrame(CGRectMake(rollX - 15 - icon.width, (35 - icon.height) / 2, icon.width, icon.height));
    searchIV->setUserInteractionEnabled(false);
    searchBarBtn->addSubview(searchIV);
}

// ---- Entry buttons, header, live row, image buttons -------------------------------------------------

void SecondTabBarView::createOtherBtnUIWithSuperview(const UIViewPtr& superview) {
    const CGFloat W = bounds().size.width;
    const CGFloat top = CGRectGetMaxY(carouselSV->frame()) + 20;
    // The first three fields are references to the view's own members, so what the loops below
    // assign through an entry is stored in the view. Changing them to values would leave
    // paperSortLab and the others null, and later sections read its frame.
    struct Entry {
        UIButtonPtr& button;
        UIImageViewPtr& icon;
        UILabelPtr& caption;
        const char* title;
        const char* image;
        CGFloat shift;
    };
    Entry entries[] = {
        {paperSortBtn, paperSortIV, paperSortLab, "壁纸分类", "secondtabbar_papersort_img", 10},
        {themePaperBtn, themePaperIV, themePaperLab, "主题桌面", "secondtabbar_themepaper_img", 5},
        {widgetBtn, widgetIV, widgetLab, "小组件", "secondtabbar_widget_img", 0},
        {fontBtn, fontIV, fontLab, "字体", "secondtabbar_font_img", -5},
        {couplesGroupBtn, couplesGroupIV, couplesGroupLab, "情侣套图", "secondtabbar_couplesGroup_img", -10},
    };
    CGFloat x = 0;
    // All five buttons are added in a pass of their own, so no button can cover an icon or caption
    // that belongs to a neighbour.
    for (auto& entry : entries) {
        entry.button->setFrame(CGRectMake(x, top, W / 5, 54));
        superview->addSubview(entry.button);
        x += W / 5;
    }
    // Icons and captions lie over the buttons without taking touches: the buttons are the tap areas.
    for (auto& entry : entries) {
        const CGRect b = entry.button->frame();
        // The shift draws the outer columns towards the middle. With W = 375 the buttons are 75
        // wide: the first centre moves from 37.5 to 47.5 and the second from 112.5 to 117.5, so
        // the contents sit 70 apart while the tap areas still fill the full width.
        const CGFloat centreX = b.origin.x + b.size.width / 2 + entry.shift;
        entry.icon = std::make_shared<UIImageView>(UIImage::imageNamed(entry.image));
        const CGSize icon = imageSize(entry.icon->image());
        entry.icon->setFrame(CGRectMake(centreX - icon.width / 2, b.origin.y, icon.width, icon.height));
        entry.icon->setUserInteractionEnabled(false);
        superview->addSubview(entry.icon);

        entry.caption = std::make_shared<UILabel>();
        entry.caption->setText(entry.title);
        entry.caption->setFont(UIFont::boldSystemFontOfSize(14));
        entry.caption->setTextColor(hex("727378"));
        entry.caption->setTextAlignment(NSTextAlignment::Center);
        entry.caption->sizeToFit();
        const CGSize size = entry.caption->frame().size;
        // The caption's bottom edge meets the bottom of the 54 point button, while the icon hangs
        // from the top. A taller icon therefore grows towards the caption and doesn't push it
        // down.
        entry.caption->setFrame(
            CGRectMake(centreX - size.width / 2, CGRectGetMaxY(b) - size.height, size.width, size.height));
        entry.caption->setUserInteractionEnabled(false);
        superview->addSubview(entry.caption);
    }
}

void SecondTabBarView::createHotCommondUIWtihWithSuperView(const UIViewPtr& superview) {
    const CGFloat W = bounds().size.width;
    topLab = std::make_shared<UILabel>();
    topLab->setText("热门推荐");
    topLab->setFont(UIFont::boldSystemFontOfSize(20));
    topLab->setTextColor(hex("161922"));
    topLab->sizeToFit();
    topLab->setFrame(
        CGRectMake(12, CGRectGetMaxY(paperSortLab->frame()) + 20, W - 12, topLab->frame().size.height));
    superview->addSubview(topLab);

    // These four calls run from top to bottom, each placing its section below a frame set by the
    // one before. The last three also return heights that go into the page height, and return
    // those values only on the call that creates the view.
    createLiveViewWithSuperview(superview);
    const CGFloat h = createLiveCollectionViewAndRefreshWithSuperview(superview);
    const CGFloat imageButtons = createStaticPaperBtnAndAvatarBtnUIWithSuperView(superview);
    const CGFloat strip = createLivePaperHotViewWithSuperView(superview);

    const bool tall = isTallScreen();
    const CGSize screen = UIScreen::mainScreen().bounds().size;
    CGFloat C = 0;
    // The exact screen sizes are tested before the general tall case. A 414 by 896 screen
    // therefore gets 150 even when isTallScreen() holds, and a small screen that matches nothing
    // keeps 0.
    if (screen.width == 375 && screen.height == 667)
        C = 45;
    else if (screen.width == 414 && screen.height == 736)
        C = 70;
    else if (screen.width == 414 && screen.height == 896)
        C = 150;
    else if (tall)
        C = 115;
    const CGFloat T = tall ? 34 : 0;
    // The grid doesn't exist yet, so its nominal height is worked out here. It must stay equal to
    // what createLiveHotCollectViewAndRefreshWithSuperView returns when it creates the grid.
    const CGFloat gridNominal = 3 * h + 101;
    // Worked through for a view 375 wide on a 375 by 667 screen that isn't tall: h is about 183.4,
    // the image buttons give 112, the strip 46 and the grid about 651.1. With T = 0 and C = 45 the
    // page comes to about 1388.5 points.
    const CGFloat pageHeight = h + 400 + imageButtons + strip + gridNominal - T - 49 + C;
    CGRect content = contentSVContentV->frame();
    content.size.height = pageHeight;
    contentSVContentV->setFrame(content);
    // A content width of 0 leaves nothing to scroll sideways; only the height matters for this
    // page.
    contentSV->setContentSize(CGSizeMake(0, pageHeight));
    // Must follow the resizing above: the grid takes the space between the tag strip and the
    // bottom of the content view, so building it earlier would size it against the visible area
    // only.
    createLiveHotCollectViewAndRefreshWithSuperView(superview);

    // The view owns both buttons and the buttons hold this handler, hence the weak capture. Text
    // and arrow share the handler so that they act as one control.
    auto weak = weakOf(this);
    auto lookMore = [weak](UIControl&) {
        if (auto self = weak.lock()) self->tapLiveChangeBtnAction();
    };
    liveChangeBtn->addTarget(lookMore, UIControlEventTouchUpInside);
    liveChangeIconBtn->addTarget(lookMore, UIControlEventTouchUpInside);
}

void SecondTabBarView::createLiveViewWithSuperview(const UIViewPtr& superview) {
    const CGFloat W = bounds().size.width;
    liveDesLab = std::make_shared<UILabel>();
    liveDesLab->setText("高清动态壁纸新鲜出炉~");
    liveDesLab->setFont(UIFont::systemFontOfSize(15));
    liveDesLab->setTextColor(hex("444854"));
    liveDesLab->sizeToFit();
    liveDesLab->setFrame(
        CGRectMake(12, CGRectGetMaxY(topLab->frame()) + 8, W - 12, liveDesLab->frame().size.height));
    superview->addSubview(liveDesLab);

    const CGRect des = liveDesLab->frame();
    const CGFloat desMidY = des.origin.y + des.size.height / 2;
    liveChangeIconBtn = UIButton::buttonWithType(UIButtonType::Custom);
    auto arrow = UIImage::imageNamed("secondtabbar_lookmore_img");
    liveChangeIconBtn->setImage(arrow, UIControlStateNormal);
    const CGSize arrowSize = imageSize(arrow);
    // The button is 24 points wider than its arrow, which leaves 12 on either side when the image
    // is centred and makes the narrow arrow easier to hit.
    const CGSize iconBtn{arrowSize.width + 24, arrowSize.height};
    liveChangeIconBtn->setFrame(
        CGRectMake(W - iconBtn.width, desMidY - iconBtn.height / 2, iconBtn.width, iconBtn.height));
    superview->addSubview(liveChangeIconBtn);

    liveChangeBtn = UIButton::buttonWithType(UIButtonType::Custom);
    liveChangeBtn->setTitle("查看更多", UIControlStateNormal);
    liveChangeBtn->setTitleColor(hex("FF3E78"), UIControlStateNormal);
    liveChangeBtn->titleLabel()->setFont(UIFont::systemFontOfSize(13));
    liveChangeBtn->sizeToFit();
    const CGSize title = liveChangeBtn->frame().size;
    // The title ends 12 points inside the arrow button, right where the arrow itself starts. With
    // W = 375 and an arrow 8 wide, the arrow button begins at 343 and the title ends at 355.
    liveChangeBtn->setFrame(CGRectMake(liveChangeIconBtn->frame().origin.x + 12 - title.width,
                                       desMidY - title.height / 2, title.width, title.height));
    superview->addSubview(liveChangeBtn);
}

CGFloat SecondTabBarView::liveItemHeight() const {
    const CGFloat W = bounds().size.width;
    // Three columns share the width left after 36 points: 12 at each side and two gaps of 6.
    // Taking off one more point per cell leaves slack, so three always fit in a row: for W = 375,
    // t = 112 and the row uses 3 * 112 + 36 = 372.
    const CGFloat t = (W - 36) / 3 - 1;
    // Keeps the cell in the proportion 113 to 185, so a width of 112 gives about 183.4. Tall
    // screens add a fixed 35 on top, which makes their cells slimmer.
    return t * 185 / 113 + (isTallScreen() ? 35 : 0);
}

CGFloat SecondTabBarView::createLiveCollectionViewAndRefreshWithSuperview(const UIViewPtr& superview) {
    // Creates the row once. Later calls only reload it and return 0, because no further height is
    // added to the page.
    if (liveCollectionView) {
        liveCollectionView->reloadData();
        return 0;
    }
    const CGFloat W = bounds().size.width;
    const CGFloat t = (W - 36) / 3 - 1;
    const CGFloat h = liveItemHeight();
    liveCollectionView = std::make_shared<SuperCollectionView>(
        CGRectMake(0, CGRectGetMaxY(liveDesLab->frame()) + 15, contentSVContentV->bounds().size.width, h + 6),
        std::make_shared<UICollectionViewFlowLayout>());
    liveCollectionView->initCVInQVUseCellClassWithBGColor(
        UIColor::clearColor(), false, {}, {}, "", "", SuperCollectionView::cellClass<UICollectionViewCell>(),
        kCellId);
    // The row is a fixed strip of three cells inside the scrolling page, so it must not take the
    // drag itself.
    liveCollectionView->setScrollEnabled(false);
    liveCollectionView->contentInsetAdjustmentBehavior = UIScrollViewContentInsetAdjustmentBehavior::Never;
    auto weak = weakOf(this);
    liveCollectionView->numberSectionsInCV = [](UICollectionView&) { return NSInteger(1); };
    // The count stays at three whatever the data holds. That keeps the row filled with
    // placeholders before the data arrives, and configureLiveRowCell copes with an index that has
    // no item.
    liveCollectionView->numberItems = [](UICollectionView&, NSInteger) { return NSInteger(3); };
    liveCollectionView->sizeForItem = [t, h](UICollectionView&, UICollectionViewLayout&, const NSIndexPath&) {
        return CGSizeMake(t, h);
    };
    liveCollectionView->horizontalDis = [](UICollectionView&, UICollectionViewLayout&, NSInteger) {
        return CGFloat(6);
    };
    liveCollectionView->verticalDis = [](UICollectionView&, UICollectionViewLayout&, NSInteger) {
        return CGFloat(6);
    };
    liveCollectionView->insetForSectionAtIndex = [](UICollectionView&, UICollectionViewLayout&, NSInteger) {
        return UIEdgeInsetsMake(0, 12, 0, 12);
    };
    liveCollectionView->cellForItem = [weak](UICollectionView& view, const NSIndexPath& indexPath) {
        auto cell = view.dequeueReusableCellWithReuseIdentifier(kCellId, indexPath);
        if (auto self = weak.lock()) self->configureLiveRowCell(*cell, indexPath.item);
        return cell;
    };
    // A tap on any of the three cells opens the full live list, not the wallpaper that was tapped,
    // so the index path goes unused. With no data there is only a toast.
    liveCollectionView->didSelectItem = [weak](UICollectionView&, const NSIndexPath&) {
        auto self = weak.lock();
        if (!self) return;
        if (self->liveDataMuArr.empty()) {
            SVProgressHUDCategory::SVProgressHUDShowRoundRectMsg(kNoLivePaperToast, nullptr);
            return;
        }
        if (self->tapLiveCellLookMoreBlock) self->tapLiveCellLookMoreBlock(true);
    };
    superview->addSubview(liveCollectionView);
    return h;
}

void SecondTabBarView::configureLiveRowCell(UICollectionViewCell& cell, NSInteger item) {
    UIView& content = *cell.contentView();
    // Cells are reused, and buildWallpaperContent only adds views. Without this step pictures and
    // badges would pile up with each reload.
    removeAllSubviews(content);
    content.layer()->setCornerRadius(2);
    content.setClipsToBounds(true);
    if (liveDataMuArr.empty()) {
        buildWallpaperContent(content, nullptr, false, 0);
        return;
    }
    const auto* model = qvSafetyArrayObjectAtIndexVerify(liveDataMuArr, std::size_t(item));
    // When data has loaded but has no item for this cell, the cell stays empty instead of going
    // back to the placeholder.
    if (!model || !*model) return;
    // Cover numbers start at 1 and repeat every three cells: item 0 gets cover 1 and item 2 gets
    // cover 3. The number matters only when the item is marked secret.
    buildWallpaperContent(content, model, (*model)->slideAdType, (item % 3) + 1);
}

CGFloat SecondTabBarView::createStaticPaperBtnAndAvatarBtnUIWithSuperView(const UIViewPtr& superview) {
    const CGFloat W = bounds().size.width;
    // The 33 points are the two side margins of 12 and the gap of 9, so both buttons fill the
    // width exactly. For W = 375 each is 171 wide and 82 high, and the method returns 112.
    const CGFloat v = (W - 33) / 2;
    const CGFloat b = v * 82 / 171;
    staticPaperBtn->setBackgroundImage(UIImage::imageNamed("secondtabbar_staticpaper_img"),
                                       UIControlStateNormal);
    staticPaperBtn->setFrame(CGRectMake(12, CGRectGetMaxY(liveCollectionView->frame()) + 15, v, b));
    superview->addSubview(staticPaperBtn);
    avatarBtn->setBackgroundImage(UIImage::imageNamed("secondtabbar_avatar_img"), UIControlStateNormal);
    avatarBtn->setFrame(
        CGRectMake(CGRectGetMaxX(staticPaperBtn->frame()) + 9, staticPaperBtn->frame().origin.y, v, b));
    superview->addSubview(avatarBtn);
    return b + 30;
}

void SecondTabBarView::tapLiveChangeBtnAction() {
    QVAnalysisMgr::qvUmengClickEvent("FirstTabTapChangeEvent", "点击动态壁纸查看更多");
    QVAnalysisMgr::qvUmengClickEvent("FirstTabTapChangeEvent", "点击动态壁纸查看更多");
    // The same block serves a tap on a live row cell, but here it fires even when no live data has
    // loaded.
    if (tapLiveCellLookMoreBlock) tapLiveCellLookMoreBlock(true);
}

// ---- Hot tags ---------------------------------------------------------------------------------------

CGFloat SecondTabBarView::createLivePaperHotViewWithSuperView(const UIViewPtr& superview) {
    // Works in two stages. The first call, during page building, only places an empty strip and
    // returns its share of the page height. A later call fills the strip with tag buttons and
    // returns 0, and doesn't use the superview.
    if (!livepaperListTopSV) {
        if (!superview) return 0;
        livepaperListTopSV = std::make_shared<UIScrollView>(
            CGRectMake(0, CGRectGetMaxY(staticPaperBtn->frame()) + 31, bounds().size.width, 30));
        livepaperListTopSV->showsHorizontalScrollIndicator = false;
        livepaperListTopSV->contentInsetAdjustmentBehavior =
            UIScrollViewContentInsetAdjustmentBehavior::Never;
        superview->addSubview(livepaperListTopSV);
        return 46;
    }
    auto weak = weakOf(this);
    // Titles and tags pair by position; a title list shorter than the tags leaves the rest out.
    const std::size_t count = std::min(livepaperListTitleMuArr.size(), livepaperListDataMuArr.size());
    CGFloat x = 12;
    for (std::size_t i = 0; i < count; ++i) {
        // The first tab has a fixed caption; the title supplied for position 0 is counted but not
        // shown.
        const std::string title = i == 0 ? std::string("精选") : livepaperListTitleMuArr[i];
        auto button = UIButton::buttonWithType(UIButtonType::Custom);
        button->setTitle(title, UIControlStateNormal);
        button->setTitleColor(hex("8C8A9F"), UIControlStateNormal);
        for (UIControlState state :
             {UIControlStateHighlighted, UIControlStateSelected, UIControlStateFocused})
            button->setTitleColor(hex("FF004C"), state);
        button->titleLabel()->setFont(UIFont::systemFontOfSize(13));
        // A throwaway label measures the title in the button's own font size. A title 26 wide
        // gives a button of 26 + 24 = 50, so the first button spans 12 to 62 and the next starts
        // at 78.
        auto measure = std::make_shared<UILabel>();
        measure->setText(title);
        measure->setFont(UIFont::systemFontOfSize(13));
        measure->sizeToFit();
        const CGFloat width = measure->frame().size.width + 24;
        button->setFrame(CGRectMake(x, 0, width, 30));
        button->setBackgroundColor(hex("F1F1F1"));
        button->layer()->setCornerRadius(2);
        button->setClipsToBounds(true);
        button->addTarget(
            [weak](UIControl& sender) {
                // The cast holds because this handler is attached to a UIButton, created in the
                // same pass of the loop, and the sender is that button.
                if (auto self = weak.lock()) self->tapLivepaperListBtnAction(static_cast<UIButton&>(sender));
            },
            UIControlEventTouchDown);
        livepaperListTopSV->addSubview(button);
        livepaperListBtnMuArr.push_back(button);
        x += width + 16;
        // Selects the first tab as soon as it exists, which also starts the first request for the
        // grid. The button has to be in livepaperListBtnMuArr already, since the handler looks it
        // up there and gives up if it isn't found.
        if (i == 0) tapLivepaperListBtnAction(*button);
    }
    livepaperListTopSV->setContentSize(CGSizeMake(x, 0));
    return 0;
}

// Acts like a radio group: one pass over the buttons marks the tapped one and resets the others,
// then the grid starts afresh with the matching tag. Taps and the automatic first selection both
// come through here.
void SecondTabBarView::tapLivepaperListBtnAction(UIButton& selected) {
    NSInteger index = -1;
    for (std::size_t i = 0; i < livepaperListBtnMuArr.size(); ++i) {
        UIButton& button = *livepaperListBtnMuArr[i];
        if (&button == &selected) {
            index = NSInteger(i);
            // The selected button stops taking touches, so tapping it again can't clear and reload
            // a list that is already showing.
            button.setUserInteractionEnabled(false);
            button.multipleTouchEnabled = false;
            button.setSelected(true);
            const CGRect frame = CGRectMake(0, 0, button.bounds().size.width, button.bounds().size.height);
            // A single gradient layer serves all the buttons. It is made on the first selection
            // and afterwards taken off the old button, resized to the new one and inserted at
            // index 0, beneath the title.
            if (!btnBgLayer) {
                btnBgLayer = ToolMgr::setGradualChangingColor(frame, hex("FEF5D4"), hex("FFE1F0"),
                                                              CGPointMake(0.74, 0.5), CGPointMake(0.22, 0.5));
            } else {
                btnBgLayer->removeFromSuperlayer();
                btnBgLayer->setFrame(frame);
            }
            button.layer()->insertSublayerAtIndex(btnBgLayer, 0);
        } else {
            button.setUserInteractionEnabled(true);
            button.multipleTouchEnabled = true;
            button.setSelected(false);
            button.setBackgroundColor(hex("F1F1F1"));
        }
    }
    if (index < 0) return;

    const CGFloat stripWidth = livepaperListTopSV->bounds().size.width;
    const CGRect frame = selected.frame();
    // Only a button that starts beyond the strip's width scrolls the strip; any other selection
    // brings it back to the start. With a strip 375 wide and a button 50 wide at 400, the offset
    // is 400 - 375 + 100 = 125, which shows the button at 275.
    const CGPoint target = frame.origin.x > stripWidth
                               ? CGPointMake(frame.origin.x - stripWidth + 2 * frame.size.width, 0)
                               : CGPointMake(0, 0);
    auto strip = livepaperListTopSV;
    UIView::animateWithDuration(0.2, [strip, target] { strip->setContentOffset(target); });

    // The index of the button is also the index of its tag, because the buttons were created in
    // the order of the tag list. Without a tag the list on screen is left as it is.
    const auto* tag = qvSafetyMutableArrObjectAtIndex(livepaperListDataMuArr, std::size_t(index));
    if (!tag || !*tag) return;
    // A new selection: answers still on their way for the previous one are dropped when they land.
    ++selectionGeneration_;
    liveHotRequestInFlight_ = false;
    liveHotPage = 0;
    liveHotTotalPageCount = 0;
    livepaperListId = (*tag)->tagId;
    // Emptying the array and reloading before the request makes the grid show placeholder cells,
    // so wallpapers of the previous tag don't linger under the new selection.
    liveHotDataMuArr.clear();
    if (liveHotCollectView) liveHotCollectView->reloadData();
    requestLiveHotListDataWithListId(livepaperListId);
    moduleCode = (*tag)->tagId;
    moduleTxt = (*tag)->tagTitle;
}

// ---- Hot live feed ----------------------------------------------------------------------------------

CGFloat SecondTabBarView::createLiveHotCollectViewAndRefreshWithSuperView(const UIViewPtr& superview) {
    if (liveHotCollectView) {
        liveHotCollectView->reloadData();
        return 0;
    }
    const CGFloat W = bounds().size.width;
    const CGFloat t = (W - 36) / 3 - 1;
    const CGFloat h = liveItemHeight();
    const CGFloat top = CGRectGetMaxY(livepaperListTopSV->frame()) + 11.5;
    // The grid takes all the room left below the strip. The lower bound of 0 keeps the frame from
    // getting a negative height if the content view is shorter than expected.
    const CGFloat height = std::max<CGFloat>(0, superview->bounds().size.height - top);
    liveHotCollectView = std::make_shared<SuperCollectionView>(
        CGRectMake(0, top, W, height), std::make_shared<UICollectionViewFlowLayout>());
    liveHotCollectView->initCVInQVUseCellClassWithBGColor(
        UIColor::clearColor(), false, {}, {}, "", "",
        SuperCollectionView::cellClass<LivePaperCollectionViewCell>(), kCellId);
    liveHotCollectView->contentInsetAdjustmentBehavior = UIScrollViewContentInsetAdjustmentBehavior::Never;
    // The grid starts locked so that a drag moves the page. scrollViewDidScroll unlocks it when
    // the page is near its bottom.
    liveHotCollectView->setScrollEnabled(false);
    liveHotCollectView->bounces = false;

    auto weak = weakOf(this);
    liveHotCollectView->numberSectionsInCV = [](UICollectionView&) { return NSInteger(1); };
    liveHotCollectView->numberItems = [weak](UICollectionView&, NSInteger) {
        auto self = weak.lock();
        // An empty list reports a fixed number of cells, and these draw as placeholders. Code that
        // works with a cell index must therefore check the array too, as the tap handler below
        // does.
        if (!self || self->liveHotDataMuArr.empty()) return kPlaceholderCellCount;
        return NSInteger(self->liveHotDataMuArr.size());
    };
    liveHotCollectView->sizeForItem = [weak, t, h](UICollectionView&, UICollectionViewLayout&,
                                                   const NSIndexPath& indexPath) {
        // Sizes are asked for per item, because a cell in an ad slot differs in size from a
        // wallpaper. The plain wallpaper size is used only if the view has gone.
        auto self = weak.lock();
        return self ? self->liveHotItemSizeAtIndex(indexPath.item) : CGSizeMake(t, h);
    };
    liveHotCollectView->horizontalDis = [](UICollectionView&, UICollectionViewLayout&, NSInteger) {
        return CGFloat(6);
    };
    liveHotCollectView->verticalDis = [](UICollectionView&, UICollectionViewLayout&, NSInteger) {
        return CGFloat(6);
    };
    liveHotCollectView->insetForSectionAtIndex = [](UICollectionView&, UICollectionViewLayout&, NSInteger) {
        return UIEdgeInsetsMake(0, 12, 0, 12);
    };
    liveHotCollectView->cellForItem = [weak](UICollectionView& view, const NSIndexPath& indexPath) {
        auto cell = view.dequeueReusableCellWithReuseIdentifier(kCellId, indexPath);
        if (auto self = weak.lock()) self->configureLiveHotCell(*cell, indexPath.item);
        return cell;
    };
    liveHotCollectView->scrollViewDidScrollInCV = [weak, h](UIScrollView& grid) {
        auto self = weak.lock();
        if (!self) return;
        // The next page is requested once the lower edge of the grid is within one wallpaper
        // height of the end. With a grid 700 high, content of 2000 and h = 183, that is from y =
        // 1117. An offset of exactly 0 never triggers it, so a short or freshly reset list doesn't
        // load by itself.
        const CGFloat y = grid.contentOffset().y;
        // A page still on its way (a tag's first page) is waited for, so pages land in order.
        if (y != 0 && grid.frame().size.height >= grid.contentSize().height - y - h &&
            !self->isRequestNextPageFlag && !self->liveHotRequestInFlight_) {
            // Raised before the request goes out, because scrolling reports many positions in a
            // row and each would otherwise ask for another page.
            self->isRequestNextPageFlag = true;
            self->requestLiveHotListDataWithListId(self->livepaperListId);
        }
    };
    liveHotCollectView->didSelectItem = [weak](UICollectionView& view, const NSIndexPath& indexPath) {
        auto self = weak.lock();
        if (!self) return;
        if (self->liveHotDataMuArr.empty()) {
            SVProgressHUDCategory::SVProgressHUDShowRoundRectMsg(kNoLivePaperToast, nullptr);
            return;
        }
        const auto* item =
            qvSafetyArrayObjectAtIndexVerify(self->liveHotDataMuArr, std::size_t(indexPath.item));
        if (!item || !*item || !self->tapLiveCellSelectedBlock) return;
        // A collection view returns no cell for an item that isn't on screen. The block then gets
        // an empty frame, not secret, and secret index 0.
        auto cell = view.cellForItemAtIndexPath(indexPath);
        auto liveCell = std::dynamic_pointer_cast<LivePaperCollectionViewCell>(cell);
        const CGSize size = cell ? cell->bounds().size : CGSize{0, 0};
        // The secret state comes from the cell, where configureLiveHotCell stored it. The whole
        // array and the page counters go along with the tapped item's URL.
        self->tapLiveCellSelectedBlock(indexPath.item, (*item)->visitUrl, liveCell && liveCell->isSecretPaper,
                                       liveCell ? liveCell->secretIndex : 0, self->liveHotDataMuArr,
                                       self->liveHotPage, self->liveHotTotalPageCount,
                                       CGRectMake(0, 0, size.width, size.height), true, cell);
    };
    superview->addSubview(liveHotCollectView);
    return 3 * h + 101;
}

void SecondTabBarView::configureLiveHotCell(UICollectionViewCell& cell, NSInteger item) {
    // May be null for another cell class. The wallpaper is still drawn then, and only the values
    // stored on the cell are left out.
    auto* liveCell = dynamic_cast<LivePaperCollectionViewCell*>(&cell);
    const UIViewPtr& content = cell.contentView();
    removeAllSubviews(*content);
    content->layer()->setCornerRadius(2);
    content->setClipsToBounds(true);

    const auto* model = qvSafetyArrayObjectAtIndexVerify(liveHotDataMuArr, std::size_t(item));
    const bool secret = model && *model && (*model)->slideAdType;
    if (liveCell) {
        // Every stored value is written on each pass, including the empty ones, since a reused
        // cell still carries those of its last item. The ad flag goes back to false here and is
        // raised only at the end, when an ad is really in place.
        liveCell->cellIndex = item;
        liveCell->videoUrlStr = model && *model ? (*model)->visitUrl : std::string();
        liveCell->isSecretPaper = secret;
        liveCell->secretIndex = secret ? (item % 3) + 1 : 0;
        liveCell->isShowBuadFeed = false;
    }
    // The wallpaper is built even in an ad slot, so there is something to show if no ad can be
    // placed. While the list is empty, the model is null and this draws the placeholder.
    buildWallpaperContent(*content, model, secret, (item % 3) + 1);

    // The cell is the size of an ad slot whenever the slot test holds, so the same test decides here.
    if (!isHaveBuadFeed || !FeedAdSlotRule::isAdSlot(PublicUserInfo::getInfo().livepapermore_sholwintwerval,
                                                     saveFeedIndexpathMuArr, item))
        return;
    FeedAdSlotRule::remember(saveFeedIndexpathMuArr, item);
    const auto path = NSIndexPath::indexPathForItem(item, 0);
    // The flag selects which of the two ad managers is asked. A manager that hasn't been created
    // counts as no ad placed.
    const bool placed = isAbuFeedFlag
                            ? (abuFeedMgr && abuFeedMgr->showABUFeedAdWithContentView(content, path))
                            : (buadFeedMgr && buadFeedMgr->showBuadFeedAdWithContentView(content, path));
    if (!placed) return;  // no ad view free: the cell keeps its wallpaper rather than going blank
    // The ad view went in last; everything under it goes.
    const auto subviews = content->subviews();
    // Writing the test as i + 1 < size spares the last view and also holds for an empty list,
    // where size - 1 would wrap round to a huge number. With picture, badge and ad, the first two
    // are removed.
    for (std::size_t i = 0; i + 1 < subviews.size(); ++i) subviews[i]->removeFromSuperview();
    if (liveCell) liveCell->isShowBuadFeed = true;
}

UICollectionViewCellPtr SecondTabBarView::manualRefreshLiveHotCollectionViewWithCurrentItemIndex(
    NSInteger index) {
    // Checks against the data and not the grid, because an empty list still shows placeholder
    // cells that must not be returned as wallpapers.
    if (!liveHotCollectView || index < 0 || index >= NSInteger(liveHotDataMuArr.size())) return nullptr;
    // The array may have grown since the grid last loaded: reload and lay out before using the index.
    liveHotCollectView->reloadData();
    liveHotCollectView->layoutIfNeeded();
    if (index >= liveHotCollectView->numberOfItemsInSection(0)) return nullptr;
    const auto path = NSIndexPath::indexPathForItem(index, 0);
    liveHotCollectView->scrollToItemAtIndexPath(path, UICollectionViewScrollPosition::CenteredVertically,
                                                false);
    // The jump isn't animated, but the cell at the new position is created only during layout.
    // Without this second pass the lookup below could find nothing.
    liveHotCollectView->layoutIfNeeded();
    auto cell = liveHotCollectView->cellForItemAtIndexPath(path);
    auto liveCell = std::dynamic_pointer_cast<LivePaperCollectionViewCell>(cell);
    // A cell that shows an ad is refused, so the caller must be ready for null even with a valid
    // index.
    if (!cell || (liveCell && liveCell->isShowBuadFeed)) return nullptr;
    return cell;
}

// ---- Page scrolling ---------------------------------------------------------------------------------

void SecondTabBarView::scrollViewDidScroll(UIScrollView& scrollView) {
    // Only the page's own scroll view counts here; another view's offset would lock the grid or
    // switch the timer at the wrong moment.
    if (&scrollView != contentSV.get()) return;
    const CGFloat y = scrollView.contentOffset().y;
    // Passes scrolling from the page to the grid: the grid moves only while the page is within 5
    // points of its bottom. With a page of 1388 and a visible height of 667, it unlocks from y =
    // 716 and locks again above that.
    if (liveHotCollectView)
        liveHotCollectView->setScrollEnabled(scrollView.contentSize().height - y <=
                                             scrollView.frame().size.height + 5);
    // The carousel's timer runs only while the page rests at its top, and stops as soon as it is
    // scrolled down.
    if (y <= 0)
        setTimerContinuse();
    else
        stopOrInvidateTimer();
    // The block receives true at the top of the page and false anywhere below it, on each scroll
    // callback and not just when the state changes.
    if (tapHiddenGoTopBtnBlock) tapHiddenGoTopBtnBlock(y <= 0);
}

void SecondTabBarView::tapGoTopBtnAction() {
    setContentSVOffsetY(0);
}

void SecondTabBarView::setContentSVOffsetY(CGFloat offsetY) {
    if (contentSV) contentSV->setContentOffset(CGPointMake(0, offsetY));
    // The grid goes back to its start whatever offset the page gets. Otherwise the page could be
    // at its top while the grid, locked there, still showed the middle of its list.
    if (liveHotCollectView) liveHotCollectView->setContentOffset(CGPointMake(0, 0));
}
