/*
 * Shows the themes as a sectioned grid: a title header, two previews and a footer with icon,
 * author and user count. initWithFrame() builds the bar and requests the themes; the answer
 * replaces listMuArr and then creates the grid or reloads it. The grid's callbacks look the theme
 * up in listMuArr at the moment they are asked, through themeAt(), so a new list needs no more
 * than a reload. A tap leaves the view through tapThemePaperCellDidSelectedBlock, which its owner
 * sets.
 */
#include "Personalisation/ThemePaperView.hpp"

#include "Backend/SecondTabBarViewModel.hpp"
#include "Common/NSStringCategoryNSString.hpp"
#include "Common/SafetyArr.hpp"
#include "Common/ScreenMetrics.hpp"
#include "Common/UILabelCustomLabInit.hpp"
#include "Foundation/WeakSelf.hpp"
#include "UIKit/UIImageView.hpp"
#include "UIKit/UIImageViewWebImage.hpp"
#include "UIKit/UIScreen.hpp"

namespace {

// Channels run from 0 to 255. The divisor is a double because integer division would turn each
// value below 255 into 0; 22 becomes about 0.086.
UIColorPtr rgb(int r, int g, int b) {
    return UIColor::colorWithRed(r / 255.0, g / 255.0, b / 255.0, 1);
}


void removeAllSubviews(const UIViewPtr& view) {
    // A copy, since each removal changes the parent's own list while the loop is running.
    const auto old = view->subviews();
    for (const auto& subview : old) subview->removeFromSuperview();
}

}  // namespace

// The object must already be owned by a shared_ptr when getListData() takes its weak reference.
// The bar goes first because createListView() measures from its height, and the themes might
// arrive at once.
ThemePaperViewPtr ThemePaperView::initWithFrame(const CGRect& frame) {
    auto view = std::make_shared<ThemePaperView>(frame);
    view->createNavView();
    view->getListData();
    return view;
}

// The 23 points are the two section insets of 11.5, and the height keeps a 704 to 355 shape. A
// width of 375 gives (375 − 23) / 2 = 176 across and 176 × 704 / 355, about 349.03, down.
CGSize ThemePaperView::itemSizeForWidth(CGFloat width) {
    const float itemWidth = static_cast<float>(width - 23) / 2.0f;
    const float itemHeight = itemWidth * 704.0f / 355.0f;
    return CGSize{itemWidth, itemHeight};
}

void ThemePaperView::createNavView() {
    navView = std::make_shared<NavSuperView>(CGRectMake(0, 0, bounds().size.width, isTallScreen() ? 88 : 64));
    addSubview(navView);
    navView->createSuperNavView();
    navView->navSuperNavLab->setText(kTitle);
}

// Ensures a list, empty at first, until the answer comes. The request holds the view weakly, so an
// answer that arrives after the view is gone is dropped.
void ThemePaperView::getListData() {
    if (!listMuArr) listMuArr = std::make_shared<ThemePaperModelList>();
    auto weak = weakOf(this);
    SecondTabBarViewModel::getThemeJsonDataWithCompleteBlock([weak](ThemePaperModelListPtr themes) {
        auto self = weak.lock();
        if (!self) return;
        self->listMuArr = std::move(themes);
        self->createListView();
    });
}

// Null stands for no list, a section outside it or an empty slot, and the callers test for it.
// Negative sections are refused before the cast, which would turn -1 into a huge index.
ThemePaperModelPtr ThemePaperView::themeAt(NSInteger section) const {
    if (!listMuArr || section < 0) return nullptr;
    const ThemePaperModelPtr* theme = qvSafetyArrayObjectAtIndexVerify(*listMuArr, std::size_t(section));
    return theme ? *theme : nullptr;
}

void ThemePaperView::createListView() {
    // The blocks below stay attached to the existing grid and read the current list, so a reload
    // is enough here.
    if (collectionV) {
        collectionV->reloadData();
        return;
    }
    // The grid starts 10 points under the bar, at 98 on a tall screen. Its height is clamped to 0
    // in case the view is shorter than that.
    const CGFloat top = navView->frame().size.height + 10;
    const CGFloat width = bounds().size.width;
    collectionV = std::make_shared<SuperCollectionView>(
        CGRectMake(0, top, width, std::max<CGFloat>(0, bounds().size.height - top)),
        std::make_shared<UICollectionViewFlowLayout>());
    collectionV->initCVInQVUseCellClassWithBGColor(
        UIColor::clearColor(), true, CGSize{width, kHeaderHeight}, CGSize{width, kFooterHeight}, kHeaderId,
        kFooterId, SuperCollectionView::cellClass<UICollectionViewCell>(), kCellId);
    // The view owns the grid and the grid owns these blocks, so a strong capture would keep both
    // alive for ever.
    auto weak = weakOf(this);
    // A null list counts as no sections, so the blocks for cells, headers and footers have nothing
    // to draw.
    collectionV->numberSectionsInCV = [weak](UICollectionView&) {
        auto self = weak.lock();
        return self && self->listMuArr ? NSInteger(self->listMuArr->size()) : NSInteger{0};
    };
    // Fixed at two, however many preview addresses the theme has; configureCell() leaves the
    // picture empty where an address is missing.
    collectionV->numberItems = [](UICollectionView&, NSInteger) { return NSInteger{2}; };
    collectionV->sizeForItem = [weak](UICollectionView&, UICollectionViewLayout&, const NSIndexPath&) {
        auto self = weak.lock();
        return self ? itemSizeForWidth(self->bounds().size.width) : CGSizeZero;
    };
    // With no gap between items, insets and previews fill the row exactly: 11.5 + 176 + 176 + 11.5
    // = 375. A gap added here must also be taken off in itemSizeForWidth(), or the second preview
    // no longer fits beside the first.
    collectionV->horizontalDis = [](UICollectionView&, UICollectionViewLayout&, NSInteger) { return 0.0; };
    collectionV->verticalDis = [](UICollectionView&, UICollectionViewLayout&, NSInteger) { return 0.0; };
    collectionV->insetForSectionAtIndex = [](UICollectionView&, UICollectionViewLayout&, NSInteger) {
        return UIEdgeInsets{0, 11.5, 0, 11.5};
    };
    // The grid must get a cell even when the view is gone, so a plain dequeued one is returned
    // then.
    collectionV->cellForItem = [weak](UICollectionView& cv, const NSIndexPath& indexPath) {
        auto self = weak.lock();
        return self ? self->configureCell(cv, indexPath)
                    : cv.dequeueReusableCellWithReuseIdentifier(kCellId, indexPath);
    };
    // One block serves headers and footers; the kind passed in picks the reuse identifier, which
    // must be the one registered for that kind.
    auto supplementary = [weak](UICollectionView& cv, const std::string& kind, const NSIndexPath& indexPath) {
        auto self = weak.lock();
        return self ? self->configureSupplementary(cv, kind, indexPath)
                    : cv.dequeueReusableSupplementaryViewOfKind(
                          kind, kind == UICollectionElementKindSectionHeader ? kHeaderId : kFooterId,
                          indexPath);
    };
    collectionV->sectionHeader = supplementary;
    collectionV->sectionFooter = supplementary;
    collectionV->didSelectItem = [weak](UICollectionView& cv, const NSIndexPath& indexPath) {
        if (auto self = weak.lock()) self->didSelect(cv, indexPath);
    };
    addSubview(collectionV);
}

// Cells are reused, so the former picture is removed first; otherwise pictures would pile up with
// each scroll. The clipping makes the rounded corners cut the picture as well.
UICollectionViewCellPtr ThemePaperView::configureCell(UICollectionView& cv, const NSIndexPath& indexPath) {
    auto cell = cv.dequeueReusableCellWithReuseIdentifier(kCellId, indexPath);
    cell->layer()->setCornerRadius(5);
    cell->setClipsToBounds(true);
    removeAllSubviews(cell->contentView());
    auto picture = std::make_shared<UIImageView>(cell->bounds());
    picture->setContentMode(UIViewContentMode::ScaleAspectFill);
    picture->setClipsToBounds(true);
    cell->contentView()->addSubview(picture);
    if (auto theme = themeAt(indexPath.section)) {
        if (const std::string* url = qvSafetyArrayObjectAtIndexVerify(theme->themeOutsidePreviewArr,
                                                                      std::size_t(indexPath.item))) {
            WebImage::setImage(*picture, NSStringCategoryNSString::judgeChineseHandleWithStr(*url));
        }
    }
    return cell;
}

// Returns a view in every case, emptied of what its last use left behind. Without a theme it stays
// empty. The header branch returns early, and the rest builds the footer.
UICollectionReusableViewPtr ThemePaperView::configureSupplementary(UICollectionView& cv,
                                                                   const std::string& kind,
                                                                   const NSIndexPath& indexPath) {
    const bool header = kind == UICollectionElementKindSectionHeader;
    auto view = cv.dequeueReusableSupplementaryViewOfKind(kind, header ? kHeaderId : kFooterId, indexPath);
    removeAllSubviews(view);
    auto theme = themeAt(indexPath.section);
    if (!theme) return view;
    const CGFloat width = bounds().size.width;
    if (header) {
        auto title = UILabelCustomLabInit::InitLabContainBoldWithBGColor(
            nullptr, rgb(22, 25, 34), "", 16, true, theme->themeTitle, NSTextAlignment::Left);
        title->setFrame(CGRectMake(11.5, 0, width - 11.5, kHeaderHeight));
        view->addSubview(title);
        return view;
    }
    // Centred in the footer: (48 − 22) / 2 = 13 points from the top. A radius of 11, half the
    // side, makes the square a circle.
    auto icon = std::make_shared<UIImageView>(CGRectMake(11.5, (kFooterHeight - 22) / 2, 22, 22));
    icon->layer()->setCornerRadius(11);
    icon->setClipsToBounds(true);
    icon->setContentMode(UIViewContentMode::ScaleAspectFill);
    WebImage::setImage(*icon, NSStringCategoryNSString::judgeChineseHandleWithStr(theme->themeIcon));
    view->addSubview(icon);
    // The author starts right of the icon, at 11.5 + 22 + 10 = 43.5.
    const CGFloat authorLeft = 11.5 + 22 + 10;
    auto author = UILabelCustomLabInit::InitLabWithBGColor("", rgb(107, 107, 114), "", 11, theme->themeAuthor,
                                                           NSTextAlignment::Left);
    author->setFrame(CGRectMake(authorLeft, (kFooterHeight - 22) / 2, width - authorLeft, 22));
    view->addSubview(author);
    auto users = UILabelCustomLabInit::InitLabWithBGColor("", rgb(107, 107, 114), "", 11,
                                                          std::to_string(theme->themeUserNum) + "人使用",
                                                          NSTextAlignment::Right);
    // Starts at 0 and is right-aligned, so only its right edge matters: it ends 11.5 points from
    // the side, in line with the previews.
    users->setFrame(CGRectMake(0, 0, width - 11.5, kFooterHeight));
    view->addSubview(users);
    return view;
}

// Deselects first, so the highlight goes even when the section no longer names a theme. The icon
// address is passed on in the converted form used for loading, the other fields as they are
// stored. The block is tested because calling an empty std::function throws.
void ThemePaperView::didSelect(UICollectionView& cv, const NSIndexPath& indexPath) {
    cv.deselectItemAtIndexPath(indexPath, true);
    auto theme = themeAt(indexPath.section);
    if (!theme) return;
    const std::string icon = NSStringCategoryNSString::judgeChineseHandleWithStr(theme->themeIcon);
    if (tapThemePaperCellDidSelectedBlock) {
        tapThemePaperCellDidSelectedBlock(indexPath, theme->themeTitle, icon, theme->themeAuthor,
                                          theme->themeUserNum, theme->themeInsidePreviewArr,
                                          theme->themeDownloadArr, theme->themeIconListMuArr);
    }
}
