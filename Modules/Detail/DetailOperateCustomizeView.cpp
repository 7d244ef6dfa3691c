/*
 * Builds the controls laid over a wallpaper page and places them by hand in one of two
 * arrangements, a strip or a column. Both share the same elements and the same layout inside a
 * cell; columnLayout_ only decides where the cells go. Every layout pass starts from the author's
 * avatar at the bottom right, and the name and the strip take their positions from it. Taps change
 * the view's own state first and then call the host's block, if one is set. The preview picture is
 * made on the first preview tap and afterwards only shown and hidden.
 */
#include "Detail/DetailOperateCustomizeView.hpp"

#include "Common/ScreenMetrics.hpp"
#include "Common/UILabelCustomLabInit.hpp"
#include "Foundation/WeakSelf.hpp"
#include "Graphics/UIFont.hpp"
#include "UIKit/NSAttributedString.hpp"
#include "UIKit/UIImageViewWebImage.hpp"
#include "UIKit/UIScreen.hpp"
#include "UIKit/UITapGestureRecognizer.hpp"

namespace {

// Channels run from 0 to 255 while alpha is already 0 to 1, so only the first three are divided.
UIColorPtr rgb(double r, double g, double b, double a = 1) {
    return UIColor::colorWithRed(r / 255.0, g / 255.0, b / 255.0, a);
}

// The white 12-point label with the faint purple outline shadow that keeps it legible on any wallpaper.
void applyShadowedText(UILabel& label, const std::string& text, UIColorPtr color) {
    NSShadow shadow;
    shadow.shadowBlurRadius = 0.5;
    shadow.shadowColor = rgb(68, 35, 110);
    shadow.shadowOffset = {0, 0};
    NSAttributes attributes;
    attributes.font = UIFont::systemFontOfSize(12);
    attributes.foregroundColor = std::move(color);
    attributes.shadow = shadow;
    label.setAttributedText(std::make_shared<NSAttributedString>(text, attributes));
}

// The size is fitted after the styled text is in place, because the layout code later reads the
// label's frame size and never measures it again.
UILabelPtr makeCellLabel(const std::string& text, const UIColorPtr& colour) {
    auto label = UILabelCustomLabInit::InitLabWithBGColor("", colour, "", 12, text, NSTextAlignment::Center);
    applyShadowedText(*label, text, colour);
    label->sizeToFit();
    return label;
}

UIButtonPtr makeCell() {
    return UIButton::buttonWithType(UIButtonType::Custom);
}

CGSize imageSize(const UIImagePtr& image) {
    return image ? image->size() : CGSizeZero;
}

// Icon at its own size, centred, 6.5 below the cell's top; the label 3 below it.
void layoutIconCell(const UIButtonPtr& cell, const UIImageViewPtr& icon, const UILabelPtr& label) {
    const CGSize size = imageSize(icon->image());
    // An icon 26 wide sits at x 27 in the 80-point cell. The label keeps its fitted size and only
    // its origin is worked out.
    icon->setFrame(
        CGRectMake((DetailOperateCustomizeView::kCellWidth - size.width) / 2, 6.5, size.width, size.height));
    const CGSize labelSize = label->frame().size;
    label->setFrame(CGRectMake((DetailOperateCustomizeView::kCellWidth - labelSize.width) / 2,
                               CGRectGetMaxY(icon->frame()) + 3, labelSize.width, labelSize.height));
    (void)cell;
}

}  // namespace

DetailOperateCustomizeViewPtr DetailOperateCustomizeView::initWithFrame(
    const CGRect& frame, bool isLivePaper, NSInteger cellIndex, const std::string& headerImgUrl,
    const std::optional<std::string>& authorNameStr) {
    auto view = std::make_shared<DetailOperateCustomizeView>(frame, isLivePaper, cellIndex, headerImgUrl,
                                                             authorNameStr);
    // The avatar loads through the web-image cache, which needs the view owned.
    if (!view->headerImgUrl.empty()) WebImage::setImage(*view->authorHeadIV, view->headerImgUrl);
    return view;
}

DetailOperateCustomizeView::DetailOperateCustomizeView(const CGRect& frame, bool live, NSInteger index,
                                                       std::string avatarUrl, std::optional<std::string> name)
    : UIView(frame),
      isLivePaper(live),
      cellIndex(index),
      headerImgUrl(std::move(avatarUrl)),
      authorNameStr(std::move(name)) {
    // The name and URL parameters have been moved from by now, so the building code must read the
    // members. No shared_ptr owns the view yet either, so nothing called from here may use weakOf.
    createOperateBtnWithIsLivePaper(live);
}

// The elements must exist before the strip is styled, and the layout comes last because it touches
// every one of them.
void DetailOperateCustomizeView::createOperateBtnWithIsLivePaper(bool live) {
    columnLayout_ = false;
    buildElements(UIColor::whiteColor(), live);
    operateContentV->setBackgroundColor(rgb(24, 30, 51, 0.6));
    operateContentV->layer()->setCornerRadius(30);
    operateContentV->setClipsToBounds(true);
    layoutOperateViews();
}

void DetailOperateCustomizeView::deprectedCreateOperateBtnWithIsLivePaper(bool live) {
    isLivePaper = live;
    // Works on a copy of the list, since each removal changes the view's own list of subviews.
    const auto built = subviews();
    for (const auto& subview : built) subview->removeFromSuperview();
    // Without this the next preview tap would find the old picture, which has just been removed,
    // and merely unhide it instead of adding a new one.
    tapPreviewLivePhotoIV.reset();
    columnLayout_ = true;
    buildElements(rgb(238, 238, 238), live);
    operateContentV->setBackgroundColor(UIColor::clearColor());
    // The avatar's image view is a new one, so the picture has to be requested again.
    if (!headerImgUrl.empty()) WebImage::setImage(*authorHeadIV, headerImgUrl);
    layoutOperateViews();
}

// Replaces every element pointer except the preview picture's. Handlers attached to earlier
// buttons do not carry over, and the favourite button starts out unselected.
void DetailOperateCustomizeView::buildElements(const UIColorPtr& labelColour, bool live) {
    operateContentV = std::make_shared<UIView>();
    addSubview(operateContentV);

    // The cells are buttons themselves, so preview, share and download react over their whole 80
    // by 57 area.
    collectContentBtn = makeCell();
    previewBtn = makeCell();
    shareBtn = makeCell();
    downloadBtn = makeCell();
    for (const auto& cell : {collectContentBtn, previewBtn, shareBtn, downloadBtn})
        operateContentV->addSubview(cell);

    // The favourite is a second button inside its cell, because its picture has to follow the
    // selected state; taps are handled on this inner button and not on collectContentBtn.
    collectBtn = makeCell();
    collectBtn->setImage(UIImage::imageNamed("detail_operate_collectDis"), UIControlStateNormal);
    collectBtn->setImage(UIImage::imageNamed("detail_operate_collected"), UIControlStateSelected);
    collectContentBtn->addSubview(collectBtn);
    collectLab = makeCellLabel("收藏", labelColour);
    collectContentBtn->addSubview(collectLab);

    previewIV = std::make_shared<UIImageView>(UIImage::imageNamed("detail_operate_preview"));
    previewLab = makeCellLabel("预览", labelColour);
    shareIV = std::make_shared<UIImageView>(UIImage::imageNamed("detail_operate_share"));
    shareLab = makeCellLabel("分享", labelColour);
    downloadIV = std::make_shared<UIImageView>(UIImage::imageNamed("detail_operate_downimg"));
    downLab = makeCellLabel("下载", labelColour);
    previewBtn->addSubview(previewIV);
    previewBtn->addSubview(previewLab);
    shareBtn->addSubview(shareIV);
    shareBtn->addSubview(shareLab);
    downloadBtn->addSubview(downloadIV);
    downloadBtn->addSubview(downLab);

    authorHeadIV = std::make_shared<UIImageView>();
    authorHeadIV->layer()->setCornerRadius(10);
    authorHeadIV->setClipsToBounds(true);
    addSubview(authorHeadIV);

    const std::string byLine = "By: " + authorNameStr.value_or("(null)");
    const UIColorPtr grey = rgb(150, 150, 150, 0.8);
    authorNameLab = UILabelCustomLabInit::InitLabContainBoldWithBGColor(
        UIColor::clearColor(), grey, "", 12, false, byLine, NSTextAlignment::Right);
    applyShadowedText(*authorNameLab, byLine, grey);
    // Set again after the styled text, which in UIKit replaces the label's own style settings; the
    // name has to end right beside the avatar.
    authorNameLab->setTextAlignment(NSTextAlignment::Right);
    addSubview(authorNameLab);

    // For other papers the buttons stay without actions here and the blocks in this class are not
    // called by them.
    if (live) {
        // The buttons live inside this view, so their actions never outlive it.
        collectBtn->addTarget(
            this, [this](UIControl& sender) { tapCollectBtnAction(static_cast<UIButton&>(sender)); },
            UIControlEventTouchUpInside);
        previewBtn->addTarget(
            this, [this](UIControl&) { tapPreviewBtnAction(); }, UIControlEventTouchUpInside);
        shareBtn->addTarget(
            this, [this](UIControl&) { tapShareBtnAction(); }, UIControlEventTouchUpInside);
        downloadBtn->addTarget(
            this, [this](UIControl&) { tapDownBtnAction(); }, UIControlEventTouchUpInside);
    }
}

void DetailOperateCustomizeView::paperGetBannerSuccessReLayoutWithBannerMaxHeight(float bannerHeight) {
    // The height is stored and not just applied once, so that later layout passes keep the row
    // lifted; passing 0 lowers it again.
    bannerHeight_ = bannerHeight;
    layoutOperateViews();
}

// The frames are computed from the bounds, so they are worked out again whenever the view is laid
// out.
void DetailOperateCustomizeView::layoutSubviews() {
    UIView::layoutSubviews();
    layoutOperateViews();
}

void DetailOperateCustomizeView::layoutOperateViews() {
    const CGSize size = bounds().size;
    // On a tall screen of 375 by 812 without a banner, the avatar lands at x 342 and y 748. A
    // banner 50 high raises the gap from 44 to 94 and y becomes 698.
    const CGFloat bottomGap = (isTallScreen() ? 44 : 10) + bannerHeight_;
    authorHeadIV->setFrame(CGRectMake(size.width - 13 - kAvatarSize, size.height - bottomGap - kAvatarSize,
                                      kAvatarSize, kAvatarSize));
    const CGRect avatar = authorHeadIV->frame();

    // The name fills the space from the left edge to 11 before the avatar, 331 wide in that
    // example, and is centred on the avatar's middle. On a very narrow view the width stops at 0.
    const CGFloat nameWidth = std::max<CGFloat>(0, avatar.origin.x - 11);
    const CGFloat nameHeight = authorNameLab->sizeThatFits({nameWidth, 1e6}).height;
    authorNameLab->setFrame(CGRectMake(0, CGRectGetMidY(avatar) - nameHeight / 2, nameWidth, nameHeight));

    if (columnLayout_) {
        layoutColumn();
    } else {
        // The strip ends 11 above the avatar: with the avatar at y 748 it starts at 748 - 11 - 57
        // = 680 and x 27.5. Four cells of 80 fill its 320 exactly.
        operateContentV->setFrame(CGRectMake((size.width - kStripWidth) / 2, avatar.origin.y - 11 - kCellHeight,
                                             kStripWidth, kCellHeight));
        CGFloat x = 0;
        for (const auto& cell : {collectContentBtn, previewBtn, shareBtn, downloadBtn}) {
            cell->setFrame(CGRectMake(x, 0, kCellWidth, kCellHeight));
            x += kCellWidth;
        }
    }
    // Runs after the cells are placed in either arrangement; the contents use cell coordinates, so
    // they do not depend on where the cell is.
    layoutCellContents();
}

void DetailOperateCustomizeView::layoutCellContents() {
    // The height comes from the image of the current state, so a layout pass after a toggle
    // follows the other picture's size.
    const CGFloat collectHeight = imageSize(collectBtn->currentImage()).height;
    collectBtn->setFrame(CGRectMake(0, 6.5, kCellWidth, collectHeight));
    const CGSize labelSize = collectLab->frame().size;
    collectLab->setFrame(CGRectMake((kCellWidth - labelSize.width) / 2,
                                    CGRectGetMaxY(collectBtn->frame()) + 3, labelSize.width,
                                    labelSize.height));
    layoutIconCell(previewBtn, previewIV, previewLab);
    layoutIconCell(shareBtn, shareIV, shareLab);
    layoutIconCell(downloadBtn, downloadIV, downLab);
    // Keeps an existing preview picture covering the whole view after a size change, even while it
    // is hidden.
    if (tapPreviewLivePhotoIV) tapPreviewLivePhotoIV->setFrame(bounds());
}

void DetailOperateCustomizeView::layoutColumn() {
    // The cells keep their size and inner layout; the column holds them from the favourite down to
    // the download cell, whose bottom sits at a fixed height above the view's bottom.
    const CGSize size = bounds().size;
    const UIButtonPtr cells[] = {collectContentBtn, previewBtn, shareBtn, downloadBtn};
    // 4 x 57 + 3 x 32 = 324. On a tall screen 812 high the column starts at 812 - 176 - 324 = 312
    // and ends at 636. The banner height plays no part here.
    const CGFloat height = 4 * kCellHeight + 3 * kColumnGap;
    const CGFloat bottom = isTallScreen() ? kColumnBottomTall : kColumnBottom;
    operateContentV->setFrame(CGRectMake(size.width - kCellWidth, size.height - bottom - height, kCellWidth, height));
    CGFloat y = 0;
    for (const auto& cell : cells) {
        cell->setFrame(CGRectMake(0, y, kCellWidth, kCellHeight));
        y += kCellHeight + kColumnGap;
    }
}

void DetailOperateCustomizeView::tapCollectBtnAction(UIButton& sender) {
    // Toggled before the block runs, so the host receives the new state: the first tap on an
    // unselected button reports true.
    sender.setSelected(!sender.isSelected());
    if (tapCollectBtnBlock) tapCollectBtnBlock(sender.isSelected(), cellIndex);
}

// The buttons are hidden before the picture appears, and the host hears of it last, when the view
// is already in preview.
void DetailOperateCustomizeView::tapPreviewBtnAction() {
    viewUIHidden(true);
    createPreviewView();
    if (tapPreviewBtnBlock) tapPreviewBtnBlock(true);
}

void DetailOperateCustomizeView::tapShareBtnAction() {
    if (tapShareBtnBlock) tapShareBtnBlock(cellIndex);
}

void DetailOperateCustomizeView::tapDownBtnAction() {
    if (tapDownBtnBlock) tapDownBtnBlock(cellIndex);
}

// Undoes the preview tap: the picture is hidden but kept for the next time, the buttons return,
// and the host is told false.
void DetailOperateCustomizeView::tapPreviewLivePhotoIVInGR() {
    if (tapPreviewLivePhotoIV) tapPreviewLivePhotoIV->setHidden(true);
    viewUIHidden(false);
    if (tapPreviewBtnBlock) tapPreviewBtnBlock(false);
}

void DetailOperateCustomizeView::viewUIHidden(bool hidden) {
    // The conversions give all entries one type, which the braced list needs. Icons and labels
    // inside the listed cells vanish with them; operateContentV and the author row are not in the
    // list.
    for (const UIViewPtr& view :
         {UIViewPtr(collectBtn), UIViewPtr(collectLab), UIViewPtr(previewBtn), UIViewPtr(previewLab),
          UIViewPtr(shareBtn), UIViewPtr(shareLab), UIViewPtr(downloadBtn)})
        view->setHidden(hidden);
}

void DetailOperateCustomizeView::createPreviewView() {
    // Once made, the picture is only shown again, so no second view or recogniser piles up.
    if (tapPreviewLivePhotoIV) {
        tapPreviewLivePhotoIV->setHidden(false);
        return;
    }
    tapPreviewLivePhotoIV = std::make_shared<UIImageView>(
        UIImage::imageNamed(isTallScreen() ? "livePhotoPreviewBgX" : "livePhotoPreviewBg"));
    tapPreviewLivePhotoIV->setFrame(bounds());
    tapPreviewLivePhotoIV->setContentMode(UIViewContentMode::ScaleAspectFill);
    tapPreviewLivePhotoIV->setClipsToBounds(true);
    // UIKit image views ignore touches by default; without this the tap that ends the preview
    // would not arrive.
    tapPreviewLivePhotoIV->setUserInteractionEnabled(true);
    // Added last, so it lies above the strip and the author row.
    addSubview(tapPreviewLivePhotoIV);
    // The recogniser belongs to a subview of this view, so a strong capture would form a cycle and
    // keep both alive.
    auto weak = weakOf(this);
    auto tap = std::make_shared<UITapGestureRecognizer>([weak](UIGestureRecognizer&) {
        if (auto self = weak.lock()) self->tapPreviewLivePhotoIVInGR();
    });
    tapPreviewLivePhotoIV->addGestureRecognizer(tap);
}
