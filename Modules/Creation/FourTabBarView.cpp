/*
 * Shows the maker page: two images at the top and below them a two-column grid whose header holds
 * the entry and calendar buttons. metricsFor supplies the sizes for both the grid and its header,
 * so the reserved header height and the buttons drawn in it grow together. The grid asks the view
 * for counts, cells and the header through weak callbacks; listDataArr supplies the templates,
 * with one extra cell mixed in. Taps are only passed on to the owner's blocks, each of which may
 * be unset.
 */
#include "Creation/FourTabBarView.hpp"

#include "Common/SafetyArr.hpp"
#include "Common/ScreenMetrics.hpp"
#include "Foundation/WeakSelf.hpp"
#include "Graphics/UIFont.hpp"
#include "Graphics/UIImage.hpp"
#include "UIKit/UICollectionViewFlowLayout.hpp"
#include "UIKit/UIColor.hpp"
#include "UIKit/UIImageViewWebImage.hpp"
#include "UIKit/UILabel.hpp"
#include "UIKit/UIScreen.hpp"

namespace {


// Height divided by width, for a grid cell and a calendar button respectively.
constexpr double kItemRatio = 1.680722891566265;
constexpr double kCalendarRatio = 1.3982300884955752;

UIColorPtr rgb(int r, int g, int b, CGFloat alpha = 1) {
    return UIColor::colorWithRed(r / 255.0, g / 255.0, b / 255.0, alpha);
}

// The count label of a grid cell: 115 × 22, 5 pt from the left, its bottom 12 pt above the cell's.
void addCountLabel(const UIViewPtr& content, const std::string& text) {
    // For a cell 278 high the label starts at 278 - 12 - 22 = 244.
    auto label = std::make_shared<UILabel>(CGRectMake(5, content->bounds().size.height - 12 - 22, 115, 22));
    label->setTextColor(UIColor::whiteColor());
    label->setFont(UIFont::systemFontOfSize(12));
    label->setTextAlignment(NSTextAlignment::Center);
    label->setBackgroundColor(UIColor::colorWithWhite(0, 0.4));
    // Half the label's height, which rounds its ends into a pill; the clipping is needed for the
    // background to follow the corners.
    label->layer()->setCornerRadius(11);
    label->setClipsToBounds(true);
    label->setText(text);
    content->addSubview(label);
}

}  // namespace

// Use this rather than the constructor, which leaves the view empty. The subviews' callbacks need
// a weak reference to the view, and that is available only once a shared pointer owns it.
FourTabBarViewPtr FourTabBarView::initWithFrame(const CGRect& frame) {
    auto view = std::make_shared<FourTabBarView>(frame);
    view->createWallpapersMakeViewUI();
    return view;
}

FourTabBarView::FourTabBarView(const CGRect& frame) : UIView(frame) {}

// Worked at 375 for both widths: entry buttons are (375 - 13 - 32) / 2 = 165 by 85, calendar
// buttons (375 - 24 - 12) / 3 = 113 by 158, and grid cells 165.5 by about 278.2. The calendar row
// follows the screen width, the rest the page width.
FourTabBarView::Metrics FourTabBarView::metricsFor(CGFloat pageWidth, CGFloat screenWidth) {
    Metrics m{};
    m.entryWidth = (static_cast<float>(pageWidth) - 13 - 32) / 2;
    m.entryHeight = m.entryWidth / 165 * 85;
    m.calendarWidth = (static_cast<float>(screenWidth) - 24 - 12) / 3;
    m.calendarHeight = m.calendarWidth * static_cast<float>(kCalendarRatio);
    // 373 is the height when the buttons are 85 and 158 high; only their growth is added. At 414
    // they are about 95 and 176.2 high, giving a header of about 401.2.
    m.headerHeight = 373 + (m.entryHeight - 85) + (m.calendarHeight - 158);
    const CGFloat u = (pageWidth - 12 - 32) / 2;
    m.item = CGSizeMake(u, u * kItemRatio);
    return m;
}

// The top images come first because the grid's top edge is measured from vcTopLeftIV.
void FourTabBarView::createWallpapersMakeViewUI() {
    createTopNavView();
    createListCollectionViewWithRefresh();
}

void FourTabBarView::createTopNavView() {
    vcTopLeftIV = std::make_shared<UIImageView>(UIImage::imageNamed("papermake_topLeft_img"));
    // A missing image counts as zero size, so the layout still works and the grid simply moves up.
    const CGSize left = vcTopLeftIV->image() ? vcTopLeftIV->image()->size() : CGSizeZero;
    vcTopLeftIV->setFrame(CGRectMake(15, isTallScreen() ? 68.5 : 44.5, left.width, left.height));
    addSubview(vcTopLeftIV);

    vcTopRightIV = std::make_shared<UIImageView>(UIImage::imageNamed("papermake_right_img"));
    const CGSize right = vcTopRightIV->image() ? vcTopRightIV->image()->size() : CGSizeZero;
    // Kept 16 from the right edge and centred vertically on the left image, whatever the heights
    // of the two.
    vcTopRightIV->setFrame(CGRectMake(bounds().size.width - 16 - right.width,
                                      CGRectGetMidY(vcTopLeftIV->frame()) - right.height / 2, right.width,
                                      right.height));
    addSubview(vcTopRightIV);
}

// One more than the templates, for the rotate cell. Three templates give four items; an empty list
// still gives one.
NSInteger FourTabBarView::numberOfItems() const {
    return NSInteger(listDataArr.size()) + 1;
}

// Items after the rotate cell are shifted back by one: item 0 is template 0, item 2 is template 1,
// item 3 is template 2. The arithmetic relies on kRotateItem being 1. Null means the rotate cell
// or an item with no template, such as item 0 of an empty list.
TemDesModelPtr FourTabBarView::templateAtItem(NSInteger item) const {
    if (item == kRotateItem) return nullptr;
    const NSInteger index = item > 1 ? item - 1 : 0;
    if (index < 0 || std::size_t(index) >= listDataArr.size()) return nullptr;
    return listDataArr[std::size_t(index)];
}

void FourTabBarView::createListCollectionViewWithRefresh() {
    // Once the grid exists, a call only reloads it; this is the way to show a changed listDataArr.
    if (listCollectionView) {
        listCollectionView->reloadData();
        return;
    }
    const CGFloat width = bounds().size.width;
    const Metrics metrics = metricsFor(width, UIScreen::mainScreen().bounds().size.width);
    const CGFloat top = CGRectGetMaxY(vcTopLeftIV->frame()) + 24.5;
    auto grid = std::make_shared<SuperCollectionView>(CGRectMake(0, top, width, bounds().size.height - top),
                                                      std::make_shared<UICollectionViewFlowLayout>());
    grid->initCVInQVUseCellClassWithBGColor(
        UIColor::clearColor(), true, CGSizeMake(width, metrics.headerHeight), CGSizeZero, kHeaderId,
        kFooterId, SuperCollectionView::cellClass<UICollectionViewCell>(), kCellId);
    // The grid is owned by this view and stores these callbacks, so they hold the view weakly to
    // avoid keeping it alive.
    auto weak = weakOf(this);
    grid->numberSectionsInCV = [](UICollectionView&) { return NSInteger(1); };
    grid->numberItems = [weak](UICollectionView&, NSInteger) {
        auto self = weak.lock();
        return self ? self->numberOfItems() : NSInteger(0);
    };
    // Captured by value, so the cell size is fixed when the grid is built.
    const CGSize item = metrics.item;
    grid->sizeForItem = [item](UICollectionView&, UICollectionViewLayout&, const NSIndexPath&) {
        return item;
    };
    // These gaps and the side insets below must match the 12 and 32 in metricsFor. At 375 a row is
    // 16 + 165.5 + 12 + 165.5 + 16 = 375 exactly, so any wider gap or inset would push the second
    // cell onto the next row.
    grid->horizontalDis = [](UICollectionView&, UICollectionViewLayout&, NSInteger) { return CGFloat(12); };
    grid->verticalDis = [](UICollectionView&, UICollectionViewLayout&, NSInteger) { return CGFloat(12); };
    grid->insetForSectionAtIndex = [](UICollectionView&, UICollectionViewLayout&, NSInteger) {
        return UIEdgeInsetsMake(0, 16, 0, 16);
    };
    grid->sectionHeader = [weak](UICollectionView& view, const std::string& kind,
                                 const NSIndexPath& indexPath) -> UICollectionReusableViewPtr {
        auto self = weak.lock();
        // A collection view must be given a view of the requested kind, so even without the page a
        // plain dequeued header is returned. The cell callback does the same.
        if (!self) return view.dequeueReusableSupplementaryViewOfKind(kind, kHeaderId, indexPath);
        return self->configureHeader(view, kind, indexPath);
    };
    grid->cellForItem = [weak](UICollectionView& view,
                               const NSIndexPath& indexPath) -> UICollectionViewCellPtr {
        auto self = weak.lock();
        if (!self) return view.dequeueReusableCellWithReuseIdentifier(kCellId, indexPath);
        return self->configureCell(view, indexPath);
    };
    grid->didSelectItem = [weak](UICollectionView& view, const NSIndexPath& indexPath) {
        view.deselectItemAtIndexPath(indexPath, true);
        auto self = weak.lock();
        // Passes the raw grid item, rotate cell included, not an index into listDataArr;
        // templateAtItem makes that conversion.
        if (self && self->tapTempleDesCellSelectBlock) self->tapTempleDesCellSelectBlock(indexPath.item);
    };
    listCollectionView = grid;
    addSubview(grid);
}

UICollectionReusableViewPtr FourTabBarView::configureHeader(UICollectionView& view, const std::string& kind,
                                                            const NSIndexPath& indexPath) {
    auto header = view.dequeueReusableSupplementaryViewOfKind(kind, kHeaderId, indexPath);
    // A copy of the list, since removing subviews changes the original while the loop is running.
    const auto old = header->subviews();
    for (const auto& subview : old) subview->removeFromSuperview();
    auto container = std::make_shared<UIView>(header->bounds());
    header->addSubview(container);
    // Must run before the calendar part, which is placed below albumVideoLivephotoBtn. Each
    // configuration creates new buttons, and the button members then point to the latest ones.
    createHotViewSectionHeaderViewWithSuperView(container);
    createCalendarViewInSectionHeaderViewWithSuperView(container);
    return header;
}

// Draws a small bar with a title beside it and returns the title, so the caller can place the next
// row beneath it. With x = 16 the title starts at 16 + 5 + 5 = 26.
UILabelPtr FourTabBarView::addSectionMarker(const UIViewPtr& container, CGFloat x, CGFloat y,
                                            const std::string& title) {
    auto bar = std::make_shared<UIView>(CGRectMake(x, y, 5, 12));
    bar->setBackgroundColor(rgb(254, 112, 171));
    bar->layer()->setCornerRadius(1.5);
    container->addSubview(bar);
    auto label = std::make_shared<UILabel>(CGRectZero);
    label->setFont(UIFont::systemFontOfSize(14));
    label->setTextColor(rgb(125, 125, 125));
    label->setTextAlignment(NSTextAlignment::Left);
    label->setText(title);
    const CGFloat left = CGRectGetMaxX(bar->frame()) + 5;
    // Read after the font and text are set, because both determine the height. The title is then
    // centred on the bar.
    const CGFloat height = label->intrinsicContentSize().height;
    label->setFrame(CGRectMake(left, CGRectGetMidY(bar->frame()) - height / 2,
                               container->bounds().size.width - left, height));
    container->addSubview(label);
    return label;
}

void FourTabBarView::createHotViewSectionHeaderViewWithSuperView(const UIViewPtr& container) {
    const Metrics m = metricsFor(bounds().size.width, UIScreen::mainScreen().bounds().size.width);
    auto title = addSectionMarker(container, 16, 3.5, "个性制作");
    const CGFloat top = CGRectGetMaxY(title->frame()) + 12;
    auto weak = weakOf(this);

    albumVideoLivephotoBtn = UIButton::buttonWithType(UIButtonType::Custom);
    albumVideoLivephotoBtn->setBackgroundImage(UIImage::imageNamed("papermake_albumvideo_img"),
                                               UIControlStateNormal);
    albumVideoLivephotoBtn->setFrame(CGRectMake(16, top, m.entryWidth, m.entryHeight));
    albumVideoLivephotoBtn->addTarget(
        [weak](UIControl&) {
            if (auto self = weak.lock()) self->tapAlbumVideoLivePhotoBtnAction();
        },
        UIControlEventTouchUpInside);
    container->addSubview(albumVideoLivephotoBtn);

    imgGenerateLivephotoBtn = UIButton::buttonWithType(UIButtonType::Custom);
    imgGenerateLivephotoBtn->setBackgroundImage(UIImage::imageNamed("papermake_imggenerate_img"),
                                                UIControlStateNormal);
    // Placed from the right edge: at 375 it starts at 375 - 16 - 165 = 194, which is 13 after the
    // first button's end at 181.
    imgGenerateLivephotoBtn->setFrame(
        CGRectMake(container->bounds().size.width - 16 - m.entryWidth, top, m.entryWidth, m.entryHeight));
    imgGenerateLivephotoBtn->addTarget(
        [weak](UIControl&) {
            if (auto self = weak.lock()) self->tapImgGenerateLivePhotoBtnAction();
        },
        UIControlEventTouchUpInside);
    container->addSubview(imgGenerateLivephotoBtn);
}

void FourTabBarView::createCalendarViewInSectionHeaderViewWithSuperView(const UIViewPtr& container) {
    const Metrics m = metricsFor(bounds().size.width, UIScreen::mainScreen().bounds().size.width);
    const CGFloat barTop = CGRectGetMaxY(albumVideoLivephotoBtn->frame()) + 28.5;
    auto title = addSectionMarker(container, 16, barTop, "日历壁纸");
    const CGFloat top = CGRectGetMaxY(title->frame()) + 12;
    auto weak = weakOf(this);
    // Pointers to the three members let one loop create the buttons and store each in its own
    // member.
    UIButtonPtr* buttons[] = {&calendarFirstBtn, &calendarSecondBtn, &calendarThirdBtn};
    // At a width of 375 the buttons start at 12, 131 and 250, and the last ends at 363, leaving 12
    // on the right as well.
    CGFloat x = 12;
    for (int i = 0; i < 3; ++i) {
        auto button = UIButton::buttonWithType(UIButtonType::Custom);
        button->setBackgroundImage(UIImage::imageNamed("calendarpaper_img_" + std::to_string(i + 1)),
                                   UIControlStateNormal);
        // The tag carries the button's number, 1 to 3, above a common base; the tap handler
        // subtracts the base to get it back.
        button->tag = kCalendarTagBase + i + 1;
        button->setFrame(CGRectMake(x, top, m.calendarWidth, m.calendarHeight));
        x += m.calendarWidth + 6;
        button->addTarget(
            [weak](UIControl& control) {
                if (auto self = weak.lock()) self->tapCalendarPaperBtnAction(static_cast<UIButton&>(control));
            },
            UIControlEventTouchUpInside);
        container->addSubview(button);
        *buttons[i] = button;
    }
    // This title closes the header and stands directly above the template cells.
    addSectionMarker(container, 16, CGRectGetMaxY(calendarFirstBtn->frame()) + 15.5, "最热模版");
}

UICollectionViewCellPtr FourTabBarView::configureCell(UICollectionView& view, const NSIndexPath& indexPath) {
    auto cell = view.dequeueReusableCellWithReuseIdentifier(kCellId, indexPath);
    const UIViewPtr& content = cell->contentView();
    const auto old = content->subviews();
    // A reused cell would otherwise pile up images and count labels from its earlier items.
    for (const auto& subview : old) subview->removeFromSuperview();
    content->layer()->setCornerRadius(5);
    content->setClipsToBounds(true);

    auto imageView = std::make_shared<UIImageView>(content->bounds());
    imageView->setContentMode(UIViewContentMode::ScaleAspectFill);
    imageView->setClipsToBounds(true);
    content->addSubview(imageView);
    if (indexPath.item == kRotateItem) {
        imageView->setImage(UIImage::imageNamed("livepaper_makerotate_img"));
        // Drawn anew at every configuration, as the count of a maker is only decoration.
        addCountLabel(content, TemDesModel::randomUseNumStr());
        return cell;
    }
    const TemDesModelPtr model = templateAtItem(indexPath.item);
    // Without a model the address is empty and the placeholder is supplied; the count label is
    // then drawn with no text.
    WebImage::setImage(*imageView, model ? model->videoImg : "", UIImage::imageNamed("placeholder_img"));
    addCountLabel(content, model ? model->useNumStr : "");
    return cell;
}

void FourTabBarView::tapAlbumVideoLivePhotoBtnAction() {
    if (tapVideoMakeBtnBlock) tapVideoMakeBtnBlock(true);
}

void FourTabBarView::tapImgGenerateLivePhotoBtnAction() {
    if (tapImgGenerateBtnBlock) tapImgGenerateBtnBlock(true);
}

// The owner receives 1, 2 or 3, counted from the left, matching the numbers in the button image
// names.
void FourTabBarView::tapCalendarPaperBtnAction(const UIButton& button) {
    if (tapCalendarPaperBtnActionBlock) tapCalendarPaperBtnActionBlock(button.tag - kCalendarTagBase);
}
