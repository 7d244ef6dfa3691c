/*
 * Builds the calendar wallpaper editor and keeps its list, background and month in step. Two bars
 * are laid out first, and the capture area fills the space between them. requestNetData appends
 * the fetched models to listMuArr and reloads the list, whose closures read that array on each
 * query. calendarBgIV holds the background, filled by the first thumbnail to load for item 0 or by
 * a tap on a cell, while the arrows pass straight on to dateView.
 */
#include "Creation/CalendarPaperView.hpp"

#include "Backend/FirstTabBarViewModel.hpp"
#include "Common/ScreenMetrics.hpp"
#include "Common/StaticPaperCollectionViewCell.hpp"
#include "Common/UIButtonCustomBtn.hpp"
#include "Common/UIViewScreenFit.hpp"
#include "Creation/Makers/MakerSupport.hpp"
#include "Foundation/WeakSelf.hpp"
#include "UIKit/UIImageViewWebImage.hpp"
#include "UIKit/UIScreen.hpp"

namespace {

UIColorPtr placeholderColor() {
    return UIColor::colorWithRed(244 / 255.0, 245 / 255.0, 253 / 255.0, 1);
}

}  // namespace

// Building happens after make_shared, not in the constructor, because weakOf(this) needs a shared
// owner to exist already.
CalendarPaperViewPtr CalendarPaperView::initWithFrame(const CGRect& frame, NSInteger calendarPaperIndex) {
    auto view = std::make_shared<CalendarPaperView>(frame, calendarPaperIndex);
    view->createUIInCalendarPaperView();
    return view;
}

CalendarPaperView::CalendarPaperView(const CGRect& frame, NSInteger style)
    : UIView(frame), calendarPaperIndex(style) {}

// The order matters: createCalendarView reads the frames of navSuperV and bottomV, the request's
// thumbnails need calendarBgIV, and the arrows exist only once createCalendarView has run. The
// save, album and back buttons get their actions from CalendarPaperViewController.
void CalendarPaperView::createUIInCalendarPaperView() {
    createNavView();
    createBottomView();
    createCalendarView();
    requestNetData();
    leftBtn->addTarget(
        this, [this](UIControl&) { tapLeftBtnAction(); }, UIControlEventTouchUpInside);
    rightBtn->addTarget(
        this, [this](UIControl&) { tapRightBtnAction(); }, UIControlEventTouchUpInside);
}

void CalendarPaperView::createNavView() {
    const CGFloat width = bounds().size.width;
    const bool tall = isTallScreen();
    // Both heights are the 44-point content row plus the space above it: 44 + 44 = 88 or 20 + 44 =
    // 64.
    navSuperV = std::make_shared<NavSuperView>(CGRectMake(0, 0, width, tall ? 88 : 64));
    addSubview(navSuperV);
    navSuperV->createSuperNavView();
    navSuperV->navSuperNavLab->setText(kTitle);
    saveBtn = UIButtonCustomBtn::BtnInitWithBGName(
        "", kSaveTitle, UIColor::colorWithRed(1, 62 / 255.0, 120 / 255.0, 1), "", 14, nullptr);
    saveBtn->sizeToFit();
    const CGSize fitted = saveBtn->frame().size;
    // The bar's content view: 44 pt tall, 44 pt (tall screens) or 20 pt below the bar's top.
    const CGFloat centreY = (tall ? 44 : 20) + 22;
    // The 40 extra points widen the touch area beyond the title, and the frame ends exactly at the
    // right edge. The centre is at y = 66 on tall screens and 42 on others, the middle of the
    // content row.
    saveBtn->setFrame(
        CGRectMake(width - fitted.width - 40, centreY - fitted.height / 2, fitted.width + 40, fitted.height));
    navSuperV->addSubview(saveBtn);
}

void CalendarPaperView::createBottomView() {
    const CGSize size = bounds().size;
    const CGFloat bottomInset = isTallScreen() ? 34 : 0;
    // The bar is raised by the inset on tall screens, and the capture area follows because it ends
    // relative to this frame.
    bottomV = std::make_shared<UIView>(CGRectMake(0, size.height - bottomInset - 107, size.width, 107));
    bottomV->setBackgroundColor(UIColor::whiteColor());
    bottomV->layer()->setCornerRadius(10);
    bottomV->layer()->setShadowColor(UIColor::colorWithRed(214 / 255.0, 214 / 255.0, 214 / 255.0, 0.24));
    // A negative height throws the shadow upwards, over the content above the bar.
    bottomV->layer()->setShadowOffset(CGSizeMake(0, -5));
    bottomV->layer()->setShadowOpacity(1);
    bottomV->layer()->setShadowRadius(10);
    addSubview(bottomV);

    selectedImgBtn = UIButton::buttonWithType(UIButtonType::Custom);
    auto albumImage = UIImage::imageNamed(kAlbumImageName);
    selectedImgBtn->setBackgroundImage(albumImage, UIControlStateNormal);
    // A missing image still leaves a 75-point square, so the list beside it keeps a sensible
    // start: 15 + 75 + 12 = 102.
    const CGSize albumSize = albumImage ? albumImage->size() : CGSizeMake(75, 75);
    selectedImgBtn->setFrame(CGRectMake(15, (107 - albumSize.height) / 2, albumSize.width, albumSize.height));
    bottomV->addSubview(selectedImgBtn);
    creatBottomListV();
}

void CalendarPaperView::creatBottomListV() {
    // Called again when models arrive. The closures set below look at listMuArr each time they are
    // asked, so a reload is enough and the view is built once.
    if (selectCV) {
        selectCV->reloadData();
        return;
    }
    // Uses the album button's frame, so that button has to be laid out first.
    const CGFloat left = CGRectGetMaxX(selectedImgBtn->frame()) + 12;
    selectCV = std::make_shared<SuperCollectionView>(CGRectMake(left, 0, bounds().size.width - left, 107),
                                                     std::make_shared<UICollectionViewFlowLayout>());
    selectCV->contentInsetAdjustmentBehavior = UIScrollViewContentInsetAdjustmentBehavior::Never;
    selectCV->initCVInQVUseCellClassWithBGColor(
        UIColor::clearColor(), false, CGSizeZero, CGSizeZero, "", "",
        SuperCollectionView::cellClass<StaticPaperCollectionViewCell>(), kCellId);
    if (auto flow = std::dynamic_pointer_cast<UICollectionViewFlowLayout>(selectCV->collectionViewLayout()))
        flow->setScrollDirection(UICollectionViewScrollDirection::Horizontal);
    // The closures are stored in selectCV, which this view owns; a strong reference here would
    // form a cycle and keep both alive.
    auto weak = weakOf(this);
    selectCV->numberSectionsInCV = [](UICollectionView&) -> NSInteger { return 1; };
    selectCV->numberItems = [weak](UICollectionView&, NSInteger) -> NSInteger {
        auto self = weak.lock();
        // An empty list shows placeholders rather than nothing, and configureCell has to cope with
        // indexes that have no model behind them.
        if (!self || self->listMuArr.empty()) return kPlaceholderCount;
        return NSInteger(self->listMuArr.size());
    };
    selectCV->sizeForItem = [](UICollectionView&, UICollectionViewLayout&, const NSIndexPath&) {
        return CGSizeMake(75, 75);
    };
    selectCV->horizontalDis = [](UICollectionView&, UICollectionViewLayout&, NSInteger) {
        return CGFloat(0);
    };
    selectCV->verticalDis = [](UICollectionView&, UICollectionViewLayout&, NSInteger) { return CGFloat(12); };
    selectCV->cellForItem = [weak](UICollectionView& cv,
                                   const NSIndexPath& indexPath) -> UICollectionViewCellPtr {
        if (auto self = weak.lock()) return self->configureCell(cv, indexPath);
        // A cell must be returned even when the editor is gone, so an unconfigured one is handed
        // back.
        return cv.dequeueReusableCellWithReuseIdentifier(kCellId, indexPath);
    };
    selectCV->didSelectItem = [weak](UICollectionView& cv, const NSIndexPath& indexPath) {
        if (auto self = weak.lock()) self->didSelect(cv, indexPath);
    };
    bottomV->addSubview(selectCV);
}

// Judged by the image alone: the view's background colour does not count, and before
// createCalendarView there is no image view to ask.
bool CalendarPaperView::hasBackground() const {
    return calendarBgIV && calendarBgIV->image();
}

UICollectionViewCellPtr CalendarPaperView::configureCell(UICollectionView& cv, const NSIndexPath& indexPath) {
    auto cell = std::static_pointer_cast<StaticPaperCollectionViewCell>(
        cv.dequeueReusableCellWithReuseIdentifier(kCellId, indexPath));
    const UIViewPtr& content = cell->contentView();
    // Reused cells still hold the subviews of their previous item; without this, images and
    // placeholders would pile up. The copy is needed because removal changes the list.
    for (const auto& subview : std::vector<UIViewPtr>(content->subviews())) subview->removeFromSuperview();
    content->setClipsToBounds(true);
    content->layer()->setCornerRadius(20);
    // A null cellIV marks a placeholder for didSelect, and clearing it stops a reused cell from
    // offering its former picture.
    cell->cellIV = nullptr;
    // Covers both the empty list, where items 0 to 4 are requested without models, and an index
    // outside the current list.
    if (listMuArr.empty() || indexPath.item < 0 || std::size_t(indexPath.item) >= listMuArr.size()) {
        auto placeholder = std::make_shared<UIView>(content->bounds());
        placeholder->setBackgroundColor(placeholderColor());
        content->addSubview(placeholder);
        return cell;
    }
    auto imageView = std::make_shared<UIImageView>(content->bounds());
    imageView->setContentMode(UIViewContentMode::ScaleAspectFill);
    imageView->setClipsToBounds(true);
    imageView->setBackgroundColor(placeholderColor());
    content->addSubview(imageView);
    // Kept on the cell so that didSelect can take the picture already loaded.
    cell->cellIV = imageView;
    const bool first = indexPath.item == 0;
    auto weak = weakOf(this);
    // The background test runs when the image arrives, not when the cell is made, so a photo
    // picked during the download is kept. The weak reference lets the editor go away while a
    // download is pending.
    WebImage::setImage(
        *imageView, listMuArr[std::size_t(indexPath.item)]->smallUrl, nullptr,
        [weak, first](const UIImagePtr& image, const NSError*, WebImageCacheType, const std::string&) {
            auto self = weak.lock();
            // The first thumbnail becomes the background unless one is there already.
            if (self && first && image && !self->hasBackground()) self->calendarBgIV->setImage(image);
        });
    return cell;
}

void CalendarPaperView::didSelect(UICollectionView& cv, const NSIndexPath& indexPath) {
    cv.deselectItemAtIndexPath(indexPath, true);
    auto cell =
        std::dynamic_pointer_cast<StaticPaperCollectionViewCell>(cv.cellForItemAtIndexPath(indexPath));
    // Reuses the thumbnail instead of requesting another picture. A placeholder, or a cell whose
    // image has not loaded, sets null: the plain background colour shows, and hasBackground turns
    // false, so the first thumbnail may fill it again.
    calendarBgIV->setImage(cell && cell->cellIV ? cell->cellIV->image() : nullptr);
}

void CalendarPaperView::createCalendarView() {
    const CGSize size = bounds().size;
    const CGFloat screenHeight = UIScreen::mainScreen().bounds().size.height;
    const CGFloat top = CGRectGetMaxY(navSuperV->frame());
    // The gap above the bottom bar grows with the screen: 9 points at a height of 667, about 11 at
    // 812.
    const CGFloat bottom = bottomV->frame().origin.y - 9 * screenHeight / 667;
    // Leaves 70 points on each side, where the arrows go; a 375-point view gives an area 235
    // points wide.
    calendarCaptureView = std::make_shared<UIView>(CGRectMake(70, top, size.width - 140, bottom - top));
    addSubview(calendarCaptureView);
    calendarBgIV = std::make_shared<UIImageView>(calendarCaptureView->bounds());
    calendarBgIV->setBackgroundColor(UIColor::colorWithRed(89 / 255.0, 106 / 255.0, 149 / 255.0, 0.4));
    calendarBgIV->setContentMode(UIViewContentMode::ScaleAspectFill);
    calendarBgIV->setClipsToBounds(true);
    // Added before dateView so that it lies beneath. Both are children of calendarCaptureView,
    // which is what gets saved, so anything added there would appear in the picture.
    calendarCaptureView->addSubview(calendarBgIV);
    const CGSize area = calendarCaptureView->bounds().size;
    // Centres the calendar in the area: 235 points give x = (235 − 205.5) / 2 = 14.75. At a view
    // width of 320 the area is only 180, and x becomes −12.75 before the scaling below.
    dateView = CalendarPaperDateView::initWithFrame(
        CGRectMake((area.width - CalendarPaperDateView::kWidth) / 2,
                   (area.height - CalendarPaperDateView::kHeight) / 2, CalendarPaperDateView::kWidth,
                   CalendarPaperDateView::kHeight),
        calendarPaperIndex);
    // Where the area is too narrow for the calendar (a 320-point screen), the calendar is scaled down
    // as a whole to fit it, so the saved picture holds all of it.
    UIViewScreenFit::fitCardToRoom(*dateView, area);
    calendarCaptureView->addSubview(dateView);

    // Captures locals by reference, which is fine only because it is called within this method.
    // The 36 points widen the touch area around the image.
    auto arrow = [&](const char* imageName, bool left) {
        auto button = UIButton::buttonWithType(UIButtonType::Custom);
        auto image = UIImage::imageNamed(imageName);
        button->setImage(image, UIControlStateNormal);
        const CGSize imageSize = image ? image->size() : CGSizeZero;
        const CGFloat width = imageSize.width + 36;
        const CGFloat centreY = CGRectGetMidY(calendarCaptureView->frame());
        button->setFrame(CGRectMake(left ? 0 : size.width - width, centreY - imageSize.height / 2, width,
                                    imageSize.height));
        // Goes into the editor, not the capture area, so the arrows stay out of the saved picture.
        addSubview(button);
        return button;
    };
    leftBtn = arrow(kLeftImageName, true);
    rightBtn = arrow(kRightImageName, false);
}

void CalendarPaperView::requestNetData() {
    // Pages count from 1, and 0 means nothing has been asked for yet. The page is not advanced
    // here, so a second call would ask for the same one and append its models after the first.
    if (page == 0) page = 1;
    auto weak = weakOf(this);
    FirstTabBarViewModel::getStaticPaperDataListWithTypeId(
        kListIndex, page, kPageSize, [weak](FirstTabBarViewModel::StaticModels models, int) {
            auto self = weak.lock();
            // An empty answer leaves the placeholders in place.
            if (!self || models.empty()) return;
            // The array has to grow before the reload, since the item count is read from it.
            self->listMuArr.insert(self->listMuArr.end(), models.begin(), models.end());
            self->creatBottomListV();
        });
}

// Only dateView redraws; being inside the capture area, the new month is what the next save picks
// up.
void CalendarPaperView::tapLeftBtnAction() {
    dateView->changeMonthWithLeft(true);
}

void CalendarPaperView::tapRightBtnAction() {
    dateView->changeMonthWithLeft(false);
}
