/*
 * Shows a theme's icons as a grid over its wallpaper, lets the user pick some of them and holds a
 * pop-up card for the installation. The picks live in selectedMuArr as decimal index strings;
 * toggling or selecting all changes that list and reloads the grid, whose cells read their badges
 * from it. selectedEntries turns the picks back into models. The build order matters: the grid
 * needs the title bar's height, and the pop-up is added last so that it lies on top. Apart from
 * the close button, the buttons get no action here.
 */
#include "Personalisation/ThemePaperInstallView.hpp"

#include <algorithm>

#include "Common/NSStringCategoryNSString.hpp"
#include "Common/SafetyArr.hpp"
#include "Common/ScreenMetrics.hpp"
#include "Common/ToolMgr.hpp"
#include "Common/UILabelCustomLabInit.hpp"
#include "Foundation/WeakSelf.hpp"
#include "UIKit/CAGradientLayer.hpp"
#include "UIKit/UIImageViewWebImage.hpp"
#include "UIKit/UIScreen.hpp"

namespace {

UIColorPtr rgb(int r, int g, int b) {
    // The components run from 0 to 255; 255.0 forces a floating-point division, so 46 gives about
    // 0.18 and not 0.
    return UIColor::colorWithRed(r / 255.0, g / 255.0, b / 255.0, 1);
}


// Gives a zero size for a missing picture, so the frames computed from it are empty but valid.
CGSize imageSize(const char* name) {
    auto image = UIImage::imageNamed(name);
    return image ? image->size() : CGSizeZero;
}

}  // namespace

ThemePaperInstallViewPtr ThemePaperInstallView::initWithFrame(const CGRect& frame, NSInteger listSelectedType,
                                                              const std::string& themeTitle,
                                                              const ThemePaperModelListPtr& themeListMuArr,
                                                              const std::string& themeDownStr) {
    auto view = std::make_shared<ThemePaperInstallView>(frame);
    view->listSelectedType = listSelectedType;
    view->themeTitle = themeTitle;
    // A null list leaves the view's own listMuArr in place, because the grid and the selection
    // methods dereference it without a check.
    if (themeListMuArr) view->listMuArr = themeListMuArr;
    view->themeDownStr = themeDownStr;
    // Runs after the fields are filled, as it reads the title, the background address and the
    // list.
    view->createUIInThemePaperInstallView();
    return view;
}

CGFloat ThemePaperInstallView::gridSpacingForWidth(CGFloat width) {
    // The arithmetic is in single precision. A width of 375 gives 143 / 5 - 1 = 27.6. A width
    // below 237 would make the result negative.
    return static_cast<float>(width - 232) / 5.0f - 1.0f;
}

void ThemePaperInstallView::createUIInThemePaperInstallView() {
    const CGSize size = bounds().size;
    const bool tall = isTallScreen();
    bgIV = std::make_shared<UIImageView>(bounds());
    bgIV->setContentMode(UIViewContentMode::ScaleAspectFill);
    bgIV->setClipsToBounds(true);
    // The address is used as it stands, so it has to arrive already percent-escaped; the icon
    // addresses in configureCell are escaped there.
    if (!themeDownStr.empty()) WebImage::setImage(*bgIV, themeDownStr);
    addSubview(bgIV);

    navView = std::make_shared<NavSuperView>(CGRectMake(0, 0, size.width, tall ? 88 : 64));
    addSubview(navView);
    navView->createSuperNavView();
    navView->navSuperNavLab->setText(themeTitle);
    allSelectedBtn = UIButton::buttonWithType(UIButtonType::Custom);
    allSelectedBtn->setTitle(kSelectAllTitle, UIControlStateNormal);
    // The second title appears when the button's selected state is set, so that state has to be
    // kept in step with selectAll by whoever handles the tap.
    allSelectedBtn->setTitle(kSelectNoneTitle, UIControlStateSelected);
    allSelectedBtn->setTitleColor(rgb(101, 100, 105), UIControlStateNormal);
    allSelectedBtn->titleLabel()->setFont(UIFont::systemFontOfSize(14));
    allSelectedBtn->sizeToFit();
    const CGSize fitted = allSelectedBtn->frame().size;
    const CGFloat titleCentre = (tall ? 44 : 20) + 22;
    // The button is 35 points wider than its title and ends at the right edge, which gives a
    // larger tap area. Its centre lies at 66 or 42, the middle of the title row.
    allSelectedBtn->setFrame(CGRectMake(size.width - fitted.width - 35, titleCentre - fitted.height / 2,
                                        fitted.width + 35, fitted.height));
    allSelectedBtn->accessibilityIdentifier = "theme.installer.selectAll";
    navView->addSubview(allSelectedBtn);

    createListViewWithRefresh();

    const CGSize install = imageSize(kInstallImageName);
    installBtn = UIButton::buttonWithType(UIButtonType::Custom);
    installBtn->setBackgroundImage(UIImage::imageNamed(kInstallImageName), UIControlStateNormal);
    installBtn->setFrame(CGRectMake((size.width - install.width) / 2,
                                    size.height - (tall ? 86.5 : 52.5) - install.height, install.width,
                                    install.height));
    installBtn->accessibilityIdentifier = "theme.installer.install";
    // Added after the grid, which reaches down to the bottom edge, so the button stays above the
    // cells and receives the taps.
    addSubview(installBtn);

    // The first call builds the pop-up and leaves it hidden; later calls show it.
    creatShowInstallPopView();
}

// Builds the grid on the first call and just reloads it on later ones, so the selection methods
// can call it after a change without adding a second grid.
void ThemePaperInstallView::createListViewWithRefresh() {
    if (collectionV) {
        collectionV->reloadData();
        return;
    }
    // The grid starts 20 points below the title bar, at 108 or 84. The height is clamped at 0 for
    // a view shorter than that.
    const CGFloat top = navView->frame().size.height + 20;
    collectionV = std::make_shared<SuperCollectionView>(
        CGRectMake(0, top, bounds().size.width, std::max<CGFloat>(0, bounds().size.height - top)),
        std::make_shared<UICollectionViewFlowLayout>());
    collectionV->initCVInQVUseCellClassWithBGColor(UIColor::clearColor(), false, CGSizeZero, CGSizeZero, "",
                                                   "", SuperCollectionView::cellClass<UICollectionViewCell>(),
                                                   kCellId);
    // The view owns the grid and the grid keeps these closures, so they hold the view weakly to
    // avoid a cycle.
    auto weak = weakOf(this);
    collectionV->numberSectionsInCV = [](UICollectionView&) { return NSInteger{1}; };
    // The count is read from the list on each request, so a reload picks up a changed list. Once
    // the view is gone the grid is empty.
    collectionV->numberItems = [weak](UICollectionView&, NSInteger) {
        auto self = weak.lock();
        return self ? NSInteger(self->listMuArr->size()) : NSInteger{0};
    };
    collectionV->sizeForItem = [](UICollectionView&, UICollectionViewLayout&, const NSIndexPath&) {
        return CGSize{kItemWidth, kItemHeight};
    };
    // Computed once from the width at build time and captured by value. The same number serves as
    // the gap between items, the gap between lines and the left and right inset, so a later change
    // of width does not alter it.
    const CGFloat spacing = gridSpacingForWidth(bounds().size.width);
    collectionV->horizontalDis = [spacing](UICollectionView&, UICollectionViewLayout&, NSInteger) {
        return spacing;
    };
    collectionV->verticalDis = [spacing](UICollectionView&, UICollectionViewLayout&, NSInteger) {
        return spacing;
    };
    collectionV->insetForSectionAtIndex = [spacing](UICollectionView&, UICollectionViewLayout&, NSInteger) {
        return UIEdgeInsets{0, spacing, 0, spacing};
    };
    collectionV->cellForItem = [weak](UICollectionView& cv, const NSIndexPath& indexPath) {
        auto self = weak.lock();
        // A cell has to be returned even when the view is gone, hence the plain dequeued one.
        return self ? self->configureCell(cv, indexPath)
                    : cv.dequeueReusableCellWithReuseIdentifier(kCellId, indexPath);
    };
    collectionV->didSelectItem = [weak](UICollectionView& cv, const NSIndexPath& indexPath) {
        // The grid's own selection is dropped at once, because the choice is kept in selectedMuArr
        // and shown by the badge.
        cv.deselectItemAtIndexPath(indexPath, true);
        if (auto self = weak.lock()) self->toggleSelectionAtIndex(indexPath.item);
    };
    addSubview(collectionV);
}

UICollectionViewCellPtr ThemePaperInstallView::configureCell(UICollectionView& cv,
                                                             const NSIndexPath& indexPath) {
    auto cell = cv.dequeueReusableCellWithReuseIdentifier(kCellId, indexPath);
    const UIViewPtr& content = cell->contentView();
    // A reused cell still carries the icon, label and badge of an earlier item, and without this
    // step they would pile up. The list is copied first because removing a subview changes the
    // original.
    const auto old = content->subviews();
    for (const auto& subview : old) subview->removeFromSuperview();
    const ThemePaperModelPtr* entry =
        qvSafetyArrayObjectAtIndexVerify(*listMuArr, std::size_t(indexPath.item));
    auto icon = std::make_shared<UIImageView>(CGRectMake(0, 0, kItemWidth, kItemWidth));
    icon->layer()->setCornerRadius(15);
    icon->setContentMode(UIViewContentMode::ScaleAspectFill);
    icon->setClipsToBounds(true);
    // Both the slot and the model in it may be null; such an item keeps an empty icon and an empty
    // name but still gets its badge.
    if (entry && *entry)
        WebImage::setImage(*icon, NSStringCategoryNSString::judgeChineseHandleWithStr((*entry)->appIcon));
    content->addSubview(icon);
    auto name = UILabelCustomLabInit::InitLabWithBGColor(
        "", UIColor::blackColor(), "", 12, entry && *entry ? (*entry)->appName : "", NSTextAlignment::Center);
    name->setNumberOfLines(1);
    // The label starts 4.5 points below the square icon and takes the rest of the cell's height.
    name->setFrame(CGRectMake(0, kItemWidth + 4.5, kItemWidth, kItemHeight - kItemWidth - 4.5));
    content->addSubview(name);
    const char* badgeName = isSelected(indexPath.item) ? kSelectedImageName : kUnselectedImageName;
    auto badge = std::make_shared<UIImageView>(UIImage::imageNamed(badgeName));
    const CGSize badgeSize = imageSize(badgeName);
    // Placed by its own size against the top right corner of the icon, and added last so that it
    // lies over it.
    badge->setFrame(CGRectMake(kItemWidth - badgeSize.width, 0, badgeSize.width, badgeSize.height));
    badge->accessibilityIdentifier = badgeName;
    content->addSubview(badge);
    return cell;
}

void ThemePaperInstallView::creatShowInstallPopView() {
    if (installPopV) {
        installPopV->setHidden(false);
        // Raised on each showing, so that views added since the build cannot cover the card.
        bringSubviewToFront(installPopV);
        return;
    }
    installPopV = std::make_shared<UIView>(bounds());
    installPopV->setBackgroundColor(UIColor::colorWithWhite(0, 0.4));
    installPopV->setHidden(true);
    addSubview(installPopV);

    const CGSize size = bounds().size;
    installCardV = std::make_shared<UIView>(
        CGRectMake((size.width - kCardWidth) / 2, (size.height - kCardHeight) / 2, kCardWidth, kCardHeight));
    installCardV->setBackgroundColor(UIColor::whiteColor());
    installCardV->layer()->setCornerRadius(5);
    installPopV->addSubview(installCardV);
    auto gradient =
        ToolMgr::setGradualChangingColor(CGRectMake(0, 0, kCardWidth, kCardHeight), rgb(255, 225, 240),
                                         UIColor::whiteColor(), CGPoint{0, 0}, CGPoint{0, 1});
    // The gradient layer needs the same radius as the card: the card does not clip its content, so
    // square gradient corners would show. At index 0 it lies beneath the layers of the card's
    // subviews, which are added later.
    gradient->setCornerRadius(5);
    installCardV->layer()->insertSublayerAtIndex(gradient, 0);

    const CGSize close = imageSize(kCloseImageName);
    closeBtn = UIButton::buttonWithType(UIButtonType::Custom);
    closeBtn->setImage(UIImage::imageNamed(kCloseImageName), UIControlStateNormal);
    // The frame exceeds the picture by 20 points in both directions to make it easier to hit.
    closeBtn->setFrame(CGRectMake(0, 0, close.width + 20, close.height + 20));
    closeBtn->accessibilityIdentifier = "theme.installer.close";
    closeBtn->addTarget([this](UIControl&) { tapCloseBtnAction(); }, UIControlEventTouchUpInside);
    installCardV->addSubview(closeBtn);

    auto title = UILabelCustomLabInit::InitLabWithBGColor("", rgb(38, 36, 58), "", 20, kPopTitle,
                                                          NSTextAlignment::Center);
    // Sizing to fit is done for the height alone; the frame is then stretched over the card's
    // width so that the centred text sits in its middle.
    title->sizeToFit();
    const CGFloat titleHeight = title->frame().size.height;
    title->setFrame(CGRectMake(0, CGRectGetMaxY(closeBtn->frame()) + 8, kCardWidth, titleHeight));
    installCardV->addSubview(title);

    const CGSize now = imageSize(kNowInstallImageName);
    nowInstallBtn = UIButton::buttonWithType(UIButtonType::Custom);
    nowInstallBtn->setBackgroundImage(UIImage::imageNamed(kNowInstallImageName), UIControlStateNormal);
    nowInstallBtn->setFrame(
        CGRectMake((kCardWidth - now.width) / 2, kCardHeight - 30 - now.height, now.width, now.height));
    nowInstallBtn->accessibilityIdentifier = "theme.installer.now";
    installCardV->addSubview(nowInstallBtn);

    const UIColorPtr pink = rgb(254, 46, 141);
    watchTutorialBtn = UIButton::buttonWithType(UIButtonType::Custom);
    watchTutorialBtn->setTitle(kTutorialTitle, UIControlStateNormal);
    watchTutorialBtn->setTitleColor(pink, UIControlStateNormal);
    watchTutorialBtn->setBackgroundColor(UIColor::whiteColor());
    watchTutorialBtn->titleLabel()->setFont(UIFont::systemFontOfSize(14));
    watchTutorialBtn->layer()->setBorderWidth(1);
    watchTutorialBtn->layer()->setBorderColor(pink);
    watchTutorialBtn->layer()->setCornerRadius(20);
    // The two buttons are stacked from the bottom up, so nowInstallBtn's frame must be set first.
    // With a picture 40 points high, that button starts 70 above the card's lower edge and this
    // one, of the same size, 124.5 above it.
    watchTutorialBtn->setFrame(CGRectMake((kCardWidth - now.width) / 2,
                                          nowInstallBtn->frame().origin.y - 14.5 - now.height, now.width,
                                          now.height));
    installCardV->addSubview(watchTutorialBtn);
}

void ThemePaperInstallView::tapCloseBtnAction() {
    // The pop-up is hidden rather than removed, so creatShowInstallPopView can show the same one
    // again.
    if (installPopV) installPopV->setHidden(true);
}

bool ThemePaperInstallView::isSelected(NSInteger index) const {
    return std::find(selectedMuArr.begin(), selectedMuArr.end(), std::to_string(index)) !=
           selectedMuArr.end();
}

// Removes the index if it is picked and appends it otherwise, so an index occurs at most once and
// the list keeps the order of picking. From "0", "3", toggling 3 leaves "0"; toggling it again
// puts "3" back at the end.
void ThemePaperInstallView::toggleSelectionAtIndex(NSInteger index) {
    const std::string key = std::to_string(index);
    auto at = std::find(selectedMuArr.begin(), selectedMuArr.end(), key);
    if (at != selectedMuArr.end())
        selectedMuArr.erase(at);
    else
        selectedMuArr.push_back(key);
    createListViewWithRefresh();
}

void ThemePaperInstallView::selectAll(bool selected) {
    if (selected) {
        for (std::size_t i = 0; i < listMuArr->size(); ++i) {
            // Indices already picked keep their place and are not added twice. With four icons and
            // "2" picked, the result is "2", "0", "1", "3".
            if (!isSelected(NSInteger(i))) selectedMuArr.push_back(std::to_string(i));
        }
    } else {
        selectedMuArr.clear();
    }
    createListViewWithRefresh();
}

// Returns the models in the order they were picked, not in list order: the picks "2", "0" give
// model 2 and then model 0.
ThemePaperModelList ThemePaperInstallView::selectedEntries() const {
    ThemePaperModelList entries;
    for (const auto& key : selectedMuArr) {
        char* end = nullptr;
        const long index = std::strtol(key.c_str(), &end, 10);
        // Text without leading digits leaves end at the start, and a negative index would turn
        // into a huge one when converted to std::size_t; both are skipped. Indices past the list's
        // end and null models are left out too, so the result can be shorter than selectedMuArr.
        if (end == key.c_str() || index < 0) continue;
        if (const ThemePaperModelPtr* entry =
                qvSafetyArrayObjectAtIndexVerify(*listMuArr, std::size_t(index)))
            if (*entry) entries.push_back(*entry);
    }
    return entries;
}
