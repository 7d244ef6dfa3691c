/*
 * Lays out a share sheet and renders its card into the one image that gets sent. The backdrop,
 * blur and card are built first, then the bottom sheet, then the picture load starts; its outcome
 * sets one of two flags and switches the share buttons on. Those flags also decide whether a
 * rendered card is kept for reuse. Status cards need only the view's bounds, so they also work on
 * a view that built no sheet.
 */
#include "MineShare/ShareCustomizeView.hpp"

#include <algorithm>

#include "Common/ScreenMetrics.hpp"
#include "Common/UIImageWaterImg.hpp"
#include "Common/UIViewScreenFit.hpp"
#include "Foundation/DispatchQueue.hpp"
#include "Foundation/WeakSelf.hpp"
#include "Graphics/UIFont.hpp"
#include "UIKit/UIImageViewWebImage.hpp"
#include "UIKit/UIScreen.hpp"
#include "UIKit/UIVisualEffectView.hpp"

namespace {

UIColorPtr rgb(int r, int g, int b, CGFloat alpha = 1) {
    return UIColor::colorWithRed(r / 255.0, g / 255.0, b / 255.0, alpha);
}

UILabelPtr makeLabel(const std::string& text, UIFontPtr font, UIColorPtr color, NSTextAlignment alignment) {
    auto label = std::make_shared<UILabel>();
    label->setText(text);
    label->setFont(std::move(font));
    label->setTextColor(std::move(color));
    label->setTextAlignment(alignment);
    label->setBackgroundColor(UIColor::clearColor());
    return label;
}

// The button takes its image's size, and the row layout is computed from these frames. A missing
// image gives a zero-sized button instead of a null access.
UIButtonPtr makeImageButton(const std::string& imageName) {
    auto button = UIButton::buttonWithType(UIButtonType::Custom);
    auto image = UIImage::imageNamed(imageName);
    button->setBackgroundImage(image, UIControlStateNormal);
    button->setFrame({{0, 0}, image ? image->size() : CGSizeZero});
    return button;
}

// Both views must share a parent, since the frames are compared as they stand. A button at x 35
// and 50 wide has its middle at 60, so a label 60 wide starts at x 30.
void centreLabelUnder(const UILabelPtr& label, const UIViewPtr& button) {
    label->sizeToFit();
    CGRect f = label->frame();
    f.origin.x = CGRectGetMidX(button->frame()) - f.size.width / 2;
    f.origin.y = CGRectGetMaxY(button->frame()) + 2;
    label->setFrame(f);
}

}  // namespace

ShareCustomizeView::ShareCustomizeView(const CGRect& frame) : UIView(frame) {}

ShareCustomizeViewPtr ShareCustomizeView::initWithFrame(const CGRect& frame) {
    return std::make_shared<ShareCustomizeView>(frame);
}

ShareCustomizeViewPtr ShareCustomizeView::initWithFrameShareImgStr(const CGRect& frame,
                                                                   const std::string& shareImgStr) {
    // Building waits until make_shared has returned, because weakOf(this) needs an object that a
    // shared_ptr already owns.
    auto view = std::make_shared<ShareCustomizeView>(frame);
    // Has to run before the building, which reads its widths from bounds().
    UIViewScreenFit::fitWidthToFrame(*view, frame, kLayoutMinimumWidth);
    view->shareImgStr = shareImgStr;
    view->createUIInShareView();
    return view;
}

void ShareCustomizeView::createUIInShareView() {
    createShareImgView();
    createBottomView();
    // The buttons must exist by now, as null ones are skipped, and the load must not have started,
    // or a completion that ran at once would be undone here.
    setShareTargetsEnabled(false);

    // Backdrop and card load the same address, but only the card's load has a completion, so it
    // alone decides when the buttons wake.
    WebImage::setImage(*bgIV, shareImgStr);
    // A weak reference lets the view go away during a slow load; the completion then does nothing.
    auto weak = weakOf(this);
    WebImage::setImage(
        *shareIV, shareImgStr, nullptr,
        [weak](const UIImagePtr& image, const NSError*, WebImageCacheType, const std::string&) {
            auto self = weak.lock();
            if (!self) return;
            if (image)
                self->pictureDidLoad();
            else
                self->pictureDidFail();
        });
}

void ShareCustomizeView::pictureDidLoad() {
    pictureLoaded_ = true;
    setShareTargetsEnabled(true);
}

void ShareCustomizeView::pictureDidFail() {
    // The picture will not come: the card is complete without it (border, cover, caption, QR code).
    pictureFailed_ = true;
    setShareTargetsEnabled(true);
}

// Covers the five buttons that send or save the card. Dislike and report stay enabled throughout,
// since they need no picture.
void ShareCustomizeView::setShareTargetsEnabled(bool enabled) {
    for (const auto& button : {wechatBtn, wechatCircleFriendBtn, qqBtn, qqCircleFriendBtn, saveBtn})
        if (button) button->setEnabled(enabled);
}

void ShareCustomizeView::createShareImgView() {
    const CGRect viewBounds = bounds();
    const CGFloat width = viewBounds.size.width;
    const CGFloat top = isTallScreen() ? UIScreen::mainScreen().bounds().size.height * 45.5 / 667 : 10;

    bgIV = std::make_shared<UIImageView>(viewBounds);
    bgIV->setContentMode(UIViewContentMode::ScaleAspectFill);
    bgIV->setClipsToBounds(true);
    addSubview(bgIV);

    // Subview order is drawing order: the blur must come after the backdrop and before the card,
    // or it would cover the card too.
    blurV = std::make_shared<UIVisualEffectView>(UIBlurEffect::effectWithStyle(UIBlurEffectStyle::Light),
                                                 viewBounds);
    addSubview(blurV);

    // A width of 375 gives a card 287 wide and about 407.8 high, with 44 points left on either
    // side.
    const CGFloat cardWidth = width - 88;
    const CGFloat cardHeight = cardWidth * kCardAspect;
    shareIV = std::make_shared<UIImageView>(CGRectMake((width - cardWidth) / 2, top, cardWidth, cardHeight));
    shareIV->setContentMode(UIViewContentMode::ScaleAspectFill);
    shareIV->setClipsToBounds(true);
    shareIV->layer()->setBorderColor(UIColor::whiteColor());
    shareIV->layer()->setBorderWidth(9);
    shareIV->layer()->setCornerRadius(15);
    addSubview(shareIV);

    // What follows is added to shareIV and so becomes part of the rendered image. The tint goes in
    // first, so it darkens the picture but not the caption or the QR code.
    shareIVCoerV = std::make_shared<UIView>(CGRectMake(0, 0, cardWidth, cardHeight));
    shareIVCoerV->setBackgroundColor(UIColor::colorWithWhite(0, 0.1));
    shareIV->addSubview(shareIVCoerV);

    shareLab =
        makeLabel(kShareLine, UIFont::boldSystemFontOfSize(12), rgb(238, 238, 238), NSTextAlignment::Left);
    shareLab->setNumberOfLines(0);
    const CGFloat labWidth = cardWidth - 24 - 25;
    const CGFloat labHeight = shareLab->sizeThatFits({labWidth, 10000}).height;
    shareLab->setFrame(CGRectMake(24, cardHeight - 39 - labHeight, labWidth, labHeight));
    shareIV->addSubview(shareLab);

    shareAppQRCodeContentV = std::make_shared<UIView>(
        CGRectMake(cardWidth - 23.5 - 50, CGRectGetMidY(shareLab->frame()) - 25, 50, 50));
    shareAppQRCodeContentV->setBackgroundColor(UIColor::whiteColor());
    shareAppQRCodeContentV->layer()->setBorderColor(UIColor::whiteColor());
    shareAppQRCodeContentV->layer()->setBorderWidth(4);
    shareAppQRCodeContentV->layer()->setCornerRadius(5);
    shareAppQRCodeContentV->setClipsToBounds(true);
    shareIV->addSubview(shareAppQRCodeContentV);

    // The code is a sibling of its white box, not a child, so the inset frame fits as it is. Four
    // points off each side of 50 leave 42.
    shareAppQRCodeIV = std::make_shared<UIImageView>(CGRectInset(shareAppQRCodeContentV->frame(), 4, 4));
    shareAppQRCodeIV->setImage(UIImage::imageNamed(kQRCodeImageName));
    shareIV->addSubview(shareAppQRCodeIV);
}

void ShareCustomizeView::createBottomView() {
    const CGRect viewBounds = bounds();
    const CGFloat width = viewBounds.size.width;
    const CGFloat sheetHeight = isTallScreen() ? 314 : 240;

    // The sheet runs 25 points past the view's bottom edge, which puts its lower rounded corners,
    // radius 20, out of view. In a view 667 high with the 240 value it starts at 427 and ends at
    // 692.
    bottomContentV = std::make_shared<UIView>(
        CGRectMake(0, CGRectGetMaxY(viewBounds) - sheetHeight, width, sheetHeight + 25));
    bottomContentV->setBackgroundColor(UIColor::whiteColor());
    bottomContentV->layer()->setCornerRadius(20);
    bottomContentV->setClipsToBounds(true);
    addSubview(bottomContentV);

    bottomTopLab =
        makeLabel("分享至", UIFont::boldSystemFontOfSize(16), rgb(5, 5, 13), NSTextAlignment::Center);
    bottomTopLab->sizeToFit();
    bottomTopLab->setFrame(CGRectMake(0, 15, width, bottomTopLab->frame().size.height));
    bottomContentV->addSubview(bottomTopLab);

    wechatBtn = makeImageButton("share_wechat_img");
    wechatCircleFriendBtn = makeImageButton("share_wechat_circlefriend");
    qqBtn = makeImageButton("share_qq_img");
    qqCircleFriendBtn = makeImageButton("share_qq_circlefriend");
    const CGFloat w = wechatCircleFriendBtn->frame().size.width;
    // Four buttons leave five gaps. At a width of 375 with images 50 wide, the gap is 35 and the
    // buttons start at 35, 120, 205 and 290. Images of differing widths make the outer margins
    // uneven, not the inner gaps.
    const CGFloat gap = (width - 4 * w) / 5;
    const CGFloat rowTop = CGRectGetMaxY(bottomTopLab->frame()) + 10;

    CGRect moments = wechatCircleFriendBtn->frame();
    moments.origin = {width / 2 - gap / 2 - moments.size.width, rowTop};
    wechatCircleFriendBtn->setFrame(moments);
    const CGFloat rowMid = CGRectGetMidY(moments);
    auto place = [rowMid](const UIButtonPtr& button, CGFloat x) {
        CGRect f = button->frame();
        f.origin = {x, rowMid - f.size.height / 2};
        button->setFrame(f);
    };
    place(wechatBtn, moments.origin.x - gap - wechatBtn->frame().size.width);
    place(qqBtn, CGRectGetMaxX(moments) + gap);
    place(qqCircleFriendBtn, CGRectGetMaxX(qqBtn->frame()) + gap);
    for (const auto& button : {wechatBtn, wechatCircleFriendBtn, qqBtn, qqCircleFriendBtn})
        bottomContentV->addSubview(button);

    lineV = std::make_shared<UIView>(CGRectMake(0, CGRectGetMaxY(wechatBtn->frame()) + 14, width, 0.5));
    lineV->setBackgroundColor(rgb(95, 54, 117, 0.2));
    bottomContentV->addSubview(lineV);

    saveBtn = makeImageButton("share_save_img");
    dislikeBtn = makeImageButton("share_dislike_img");
    illegalBtn = makeImageButton("share_illegal_img");
    CGRect save = saveBtn->frame();
    save.origin = {CGRectGetMidX(wechatBtn->frame()) - save.size.width / 2,
                   CGRectGetMaxY(lineV->frame()) + 14};
    saveBtn->setFrame(save);
    // Reads save by reference, so save must have its final origin before the calls below.
    auto centreOn = [&save](const UIButtonPtr& button, const UIButtonPtr& column) {
        CGRect f = button->frame();
        f.origin = {CGRectGetMidX(column->frame()) - f.size.width / 2,
                    CGRectGetMidY(save) - f.size.height / 2};
        button->setFrame(f);
    };
    centreOn(dislikeBtn, wechatCircleFriendBtn);
    centreOn(illegalBtn, qqBtn);

    saveLab = makeLabel("保存分享图", UIFont::systemFontOfSize(12), rgb(51, 51, 51), NSTextAlignment::Center);
    dislikeLab = makeLabel("不喜欢", UIFont::systemFontOfSize(12), rgb(51, 51, 51), NSTextAlignment::Center);
    illegalLab = makeLabel("举报", UIFont::systemFontOfSize(12), rgb(51, 51, 51), NSTextAlignment::Center);
    for (const auto& [button, label] : {std::pair{saveBtn, saveLab}, std::pair{dislikeBtn, dislikeLab},
                                        std::pair{illegalBtn, illegalLab}}) {
        bottomContentV->addSubview(button);
        bottomContentV->addSubview(label);
        centreLabelUnder(label, button);
    }
}

// Returns null for a view that built no sheet. Once an image is kept, later changes to the card no
// longer show in it.
UIImagePtr ShareCustomizeView::executeCombineShareImg() {
    if (combineImg) return combineImg;
    if (!shareIV) return nullptr;
    auto image = UIImageWaterImg::backImgFromView(*shareIV);
    // A card whose picture is still on its way must not be what every later send reuses.
    if (pictureLoaded_ || pictureFailed_) combineImg = image;
    return image;
}

void ShareCustomizeView::createShareStatusWithIsSave(bool isSave) {
    createShareStatus(isSave ? ShareStatusKind::Saved : ShareStatusKind::Feedback);
}

void ShareCustomizeView::createShareStatus(ShareStatusKind kind) {
    // A failed save counts as a save here, so the block receives true for it as well.
    const bool isSave = kind != ShareStatusKind::Feedback;
    shareStatusCoverV = std::make_shared<UIView>(bounds());
    shareStatusCoverV->setBackgroundColor(nullptr);
    addSubview(shareStatusCoverV);

    shareContentV = std::make_shared<UIView>(
        CGRectMake((bounds().size.width - 150) / 2, (bounds().size.height - 120) / 2, 150, 120));
    shareContentV->setBackgroundColor(UIColor::whiteColor());
    shareContentV->layer()->setCornerRadius(5);
    shareContentV->setClipsToBounds(true);
    shareStatusCoverV->addSubview(shareContentV);

    const char* iconName = kind == ShareStatusKind::Saved        ? "share_save_topimg"
                           : kind == ShareStatusKind::SaveFailed ? "share_savefail_img"
                                                                 : "share_feedsuccess_img";
    auto icon = UIImage::imageNamed(iconName);
    shareStatusTopIV = std::make_shared<UIImageView>(icon);
    const CGSize iconSize = icon ? icon->size() : CGSizeZero;
    // Centres the icon in the 150-point box: one 40 wide starts at x 55. A missing image has zero
    // size, and the text then moves up to y 31.
    shareStatusTopIV->setFrame(CGRectMake((150 - iconSize.width) / 2, 21, iconSize.width, iconSize.height));
    shareContentV->addSubview(shareStatusTopIV);

    const char* text = kind == ShareStatusKind::Saved        ? kSavedText
                       : kind == ShareStatusKind::SaveFailed ? kSaveFailedText
                                                             : kFeedbackText;
    shareStatusLab = makeLabel(text, UIFont::systemFontOfSize(14), rgb(38, 36, 58), NSTextAlignment::Center);
    shareStatusLab->setNumberOfLines(0);
    const CGFloat textHeight = shareStatusLab->sizeThatFits({150, 1000}).height;
    shareStatusLab->setFrame(CGRectMake(0, CGRectGetMaxY(shareStatusTopIV->frame()) + 10, 150, textHeight));
    shareContentV->addSubview(shareStatusLab);

    // The timer holds the cover it was started for, not the member, which a later status card
    // replaces; each timer thus hides its own card.
    std::weak_ptr<UIView> weakCover = shareStatusCoverV;
    auto weakSelf = weakOf(this);
    DispatchQueue::main()->after(kStatusSeconds, [weakCover, weakSelf, isSave] {
        if (auto cover = weakCover.lock()) cover->setHidden(true);
        auto self = weakSelf.lock();
        if (self && self->shareStatusViewHiddenBlock) self->shareStatusViewHiddenBlock(isSave);
    });
}
