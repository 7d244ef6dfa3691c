/*
 * Lays out the background picker from top to bottom and swaps the picture in its one preview. The
 * title bar, the preview and the choices are built in that order, because the preview hangs from
 * navView and the choices read previewBottomBelowBarTop_, which placePreview fills. A tapped
 * picture goes through tapBtnAction into changeWidgetBg, and currentWidgetBg reads it back from
 * the same place. Storing it is left to the controller, which also gives the save, back and album
 * buttons their actions.
 */
#include "Personalisation/WidgetSelectBgView.hpp"

#include <string>

#include "Common/ScreenMetrics.hpp"
#include "Common/ToolMgr.hpp"
#include "Common/UIButtonCustomBtn.hpp"
#include "Common/UILabelCustomLabInit.hpp"
#include "Common/UIViewScreenFit.hpp"
#include "Foundation/WeakSelf.hpp"
#include "Graphics/UIFont.hpp"
#include "UIKit/LayoutConstraints.hpp"
#include "UIKit/UIScreen.hpp"

namespace {

// The picture row under "修改图片": its gap below the label and its height.
constexpr CGFloat kRowGap = 15;
// Also the side of the square album button. The scroll view and its pictures repeat 15 and 85 as
// plain numbers, so a change here has to be made there too.
constexpr CGFloat kRowHeight = 85;
// The least room kept between the preview and "修改图片" where the label has to move.
constexpr CGFloat kPreviewGap = 10;

// Divides in floating point: 178 / 255 in integers would be 0, while 178 / 255.0 is about 0.698.
UIColorPtr rgb(int red, int green, int blue) {
    return UIColor::colorWithRed(red / 255.0, green / 255.0, blue / 255.0, 1);
}

}  // namespace

WidgetSelectBgViewPtr WidgetSelectBgView::initWithFrame(const CGRect& frame, NSInteger widgetType) {
    auto view = std::make_shared<WidgetSelectBgView>(frame);
    // Has to precede the building of the UI: with the default 0 a small clock would appear
    // whatever type was asked for.
    view->widgettype = widgetType;
    view->createUIInWidgetSelectBgView();
    return view;
}

void WidgetSelectBgView::createUIInWidgetSelectBgView() {
    createNavView();
    createWidgetBtn();
    createCanSelectImg();
}

void WidgetSelectBgView::createNavView() {
    createTopView();
    navLab->setText("");

    rightSaveBtn = UIButtonCustomBtn::BtnInitWithBGName("", "保存", UIColor::whiteColor(), "", 14, nullptr);
    rightSaveBtn->layer()->setCornerRadius(13);
    rightSaveBtn->layer()->setMasksToBounds(true);
    // Index 0 puts the gradient beneath the button's title. A layer does not follow constraints,
    // so its 55 x 26 has to match the size constrained below; the radius 13 is half of 26, which
    // rounds the ends fully.
    rightSaveBtn->layer()->insertSublayerAtIndex(
        ToolMgr::setGradualChangingColor(CGRectMake(0, 0, 55, 26), rgb(255, 178, 57), rgb(254, 46, 141),
                                         CGPointMake(0.92, 0.47), CGPointMake(0.12, 0.47)),
        0);
    navView->addSubview(rightSaveBtn);
    makeConstraints(rightSaveBtn, [&](ConstraintMaker& make) {
        make.size().equalTo(CGSizeMake(55, 26));
        make.right().equalTo(navView).offset(-12);
        make.centerY().equalTo(navView);
    });
}

// Fills just the members of the matching type, and the other methods rely on the rest being null.
// For an unknown type previewBottomBelowBarTop_ stays 0 and the choices are still laid out.
void WidgetSelectBgView::createWidgetBtn() {
    switch (widgettype) {
        case 0:
            createSmallTimeWidgetBtn();
            break;
        case 1:
            createMiddleTimeWidgetBtn();
            break;
        case 2:
            createBigTimeWidgetBtn();
            break;
        case 3:
            createSmallImgWidgetBtn();
            break;
        case 4:
            createMiddelImgWidgetBtn();
            break;
        case 5:
            createBigImgWidgetBtn();
            break;
        default:
            break;  // no preview
    }
}

// The button joins the view before placePreview because its constraints refer to navView and to
// this view, which need a common ancestor. The clock is created with a zero frame and gets its
// size from the edge constraints.
UIButtonPtr WidgetSelectBgView::addClockButton(const UIViewPtr& clock, CGSize size, CGFloat top) {
    auto button = UIButton::buttonWithType(UIButtonType::Custom);
    addSubview(button);
    placePreview(button, size, top);
    clock->setUserInteractionEnabled(false);
    button->addSubview(clock);
    makeConstraints(clock, [&](ConstraintMaker& make) { make.edges().equalTo(button); });
    return button;
}

// The picture goes into the normal background image, the slot that changeWidgetBg overwrites and
// currentWidgetBg reads. A photo widget saved without any choice therefore stores this built-in
// picture.
UIButtonPtr WidgetSelectBgView::addPhotoButton(const char* pictureName, CGFloat cornerRadius, CGSize size,
                                               CGFloat top) {
    auto button = UIButton::buttonWithType(UIButtonType::Custom);
    button->setBackgroundImage(UIImage::imageNamed(pictureName), UIControlStateNormal);
    button->setContentMode(UIViewContentMode::ScaleAspectFill);
    button->imageView()->setContentMode(UIViewContentMode::ScaleAspectFill);
    button->imageView()->setClipsToBounds(true);
    button->layer()->setCornerRadius(cornerRadius);
    button->layer()->setMasksToBounds(true);
    addSubview(button);
    placePreview(button, size, top);
    return button;
}

// A transform shrinks the button about its centre, so its visible top would sink by half the lost
// height; the offset takes that back. With height 325, top 50 and scale 0.9, 32.5 points are lost,
// the constraint uses 50 - 16.25 = 33.75, and the visible top is again at 50. The recorded bottom
// uses the scaled height, here 292.5.
void WidgetSelectBgView::placePreview(const UIButtonPtr& button, CGSize size, CGFloat top) {
    // A preview wider than the screen allows (325 points on a 320-point screen) is scaled down as a
    // whole, its top kept where the layout puts it; constraints place its unscaled size.
    const CGFloat scale = UIViewScreenFit::scaleToFitScreen(size);
    if (scale < 1) button->setTransform(CGAffineTransformMakeScale(scale, scale));
    previewBottomBelowBarTop_ = kBarHeight + top + scale * size.height;
    auto self = sharedOf(this);
    makeConstraints(button, [&](ConstraintMaker& make) {
        make.centerX().equalTo(self);
        make.top().equalTo(navView, LayoutAttribute::Bottom).offset(top - (1 - scale) * size.height / 2);
        make.size().equalTo(size);
    });
}

void WidgetSelectBgView::createSmallTimeWidgetBtn() {
    widgetSmallView = WidgetSmallTimeV::init();
    smallTimeWidgetBtn = addClockButton(widgetSmallView, CGSizeMake(145, 145), 35);
}

void WidgetSelectBgView::createMiddleTimeWidgetBtn() {
    widgetMiddleView = WidgetMiddleTimeV::init();
    middleTimeWidgetBtn = addClockButton(widgetMiddleView, CGSizeMake(325, 157), 50);
}

void WidgetSelectBgView::createBigTimeWidgetBtn() {
    widgetBigView = WidgetBigTimeV::init();
    bigTimeWidgetBtn = addClockButton(widgetBigView, CGSizeMake(325, 325), 50);
}

void WidgetSelectBgView::createSmallImgWidgetBtn() {
    smallImgWidgetBtn = addPhotoButton("widget_smallimg_bg", 27, CGSizeMake(145, 145), 35);
}

void WidgetSelectBgView::createMiddelImgWidgetBtn() {
    middleImgWidgetBtn = addPhotoButton("widget_middleimg_bg", 30, CGSizeMake(325, 157), 50);
}

void WidgetSelectBgView::createBigImgWidgetBtn() {
    bigImgWidgetBtn = addPhotoButton("widget_bigimg_bg", 35, CGSizeMake(325, 325), 50);
}

// Places the label first, as the album button and the scroll view both hang from it. The distance
// d counts from the title bar's top, the same origin as previewBottomBelowBarTop_, so the two can
// be compared directly.
void WidgetSelectBgView::createCanSelectImg() {
    auto self = sharedOf(this);
    const CGFloat H = UIScreen::mainScreen().bounds().size.height;
    const float middle = float(H * 270 / 667);
    CGFloat d = middle;
    // On a 667-point-high screen middle is 270: types 1 and 4 keep it, and types 0 and 3 use 260
    // unless the screen counts as tall. The big previews take a fixed 430 because their height
    // does not grow with the screen.
    if (widgettype == 0 || widgettype == 3) d = middle - (isTallScreen() ? 30 : 10);
    if (widgettype == 2 || widgettype == 5) d = 430;

    changeImgLab = UILabelCustomLabInit::InitLabWithBGColor("", rgb(22, 25, 34), "", 14, "修改图片",
                                                            NSTextAlignment::Left);
    changeImgLab->setFont(UIFont::boldSystemFontOfSize(14));
    // Where the screen is too short for the fixed layout (320 x 568), the label moves the least: down
    // to clear the preview it would cover, up so that the picture row under it ends inside the view.
    // Where the layout fits, both bounds leave it alone.
    const CGFloat labelHeight = changeImgLab->sizeThatFits(CGSizeMake(1e6, 1e6)).height;
    // Reads the view's own height, so the frame given at creation has to be the final one; a later
    // resize does not move the label.
    const CGFloat lowest = bounds().size.height - barTop() - (labelHeight + kRowGap + kRowHeight);
    const CGFloat highest = previewBottomBelowBarTop_ > 0 ? previewBottomBelowBarTop_ + kPreviewGap : 0;
    // The order decides conflicts: the preview's bound comes last and wins. With lowest 380 and
    // highest 400 a d of 430 becomes 380, then 400, so the row may run past the bottom but the
    // label does not cover the preview.
    if (d > lowest) d = lowest;
    if (d < highest) d = highest;
    addSubview(changeImgLab);
    makeConstraints(changeImgLab, [&](ConstraintMaker& make) {
        make.top().equalTo(navView, LayoutAttribute::Top).offset(d);
        make.left().equalTo(self).offset(12);
        make.right().equalTo(self);
    });

    selectAddBtn = UIButton::buttonWithType(UIButtonType::Custom);
    selectAddBtn->layer()->setBorderColor(rgb(167, 168, 171));
    selectAddBtn->layer()->setBorderWidth(1);
    selectAddBtn->layer()->setCornerRadius(9);
    selectAddBtn->layer()->setMasksToBounds(true);
    addSubview(selectAddBtn);
    makeConstraints(selectAddBtn, [&](ConstraintMaker& make) {
        make.size().equalTo(CGSizeMake(kRowHeight, kRowHeight));
        make.top().equalTo(changeImgLab, LayoutAttribute::Bottom).offset(kRowGap);
        make.left().equalTo(self).offset(12);
    });

    auto addImage = UIImage::imageNamed("widget_add_img");
    auto addIV = std::make_shared<UIImageView>(addImage);
    // Picture and label ignore touches so that taps on them reach the album button. If the picture
    // is missing, its size is zero and the label moves up to 27 + 12.5 = 39.5.
    addIV->setUserInteractionEnabled(false);
    selectAddBtn->addSubview(addIV);
    const CGSize addSize = addImage ? addImage->size() : CGSizeZero;
    makeConstraints(addIV, [&](ConstraintMaker& make) {
        make.top().equalTo(selectAddBtn).offset(27);
        make.centerX().equalTo(selectAddBtn);
        make.size().equalTo(addSize);
    });
    auto addLab = UILabelCustomLabInit::InitLabWithBGColor("", rgb(22, 25, 34), "", 13, "相册照片",
                                                           NSTextAlignment::Center);
    addLab->setUserInteractionEnabled(false);
    selectAddBtn->addSubview(addLab);
    makeConstraints(addLab, [&](ConstraintMaker& make) {
        make.left().right().equalTo(selectAddBtn);
        make.top().equalTo(addIV, LayoutAttribute::Bottom).offset(12.5);
    });

    imgSV = std::make_shared<UIScrollView>();
    imgSV->showsHorizontalScrollIndicator = false;
    // Five pictures of 85 points with gaps of 12: the fifth starts at 12 + 97 * 4 = 400 and ends
    // at 485. Another picture needs 97 more here. Height 0 leaves nothing to scroll vertically.
    imgSV->setContentSize(CGSizeMake(485, 0));
    addSubview(imgSV);
    makeConstraints(imgSV, [&](ConstraintMaker& make) {
        make.top().equalTo(changeImgLab, LayoutAttribute::Bottom).offset(15);
        make.left().equalTo(selectAddBtn, LayoutAttribute::Right).offset(12);
        make.right().equalTo(self);
        make.height().equalTo(85);
    });
    for (int n = 1; n <= kBuiltInPictureCount; ++n) {
        auto button = UIButton::buttonWithType(UIButtonType::Custom);
        button->setBackgroundImage(UIImage::imageNamed("widget_select_img" + std::to_string(n)),
                                   UIControlStateNormal);
        button->layer()->setCornerRadius(9);
        button->layer()->setMasksToBounds(true);
        button->setFrame(CGRectMake(12 + 97 * (n - 1), 0, 85, 85));
        button->tag = kPictureTagBase + n;
        // The action captures a plain this; a shared pointer would let the view own itself through
        // its own button.
        button->addTarget(
            this, [this](UIControl& sender) { tapBtnAction(static_cast<UIButton&>(sender)); },
            UIControlEventTouchUpInside);
        imgSV->addSubview(button);
    }
}

// Undoes the tag's offset: tag 1003 gives n = 3 and loads "widget_select_img3".
void WidgetSelectBgView::tapBtnAction(UIButton& button) {
    const long n = button.tag - kPictureTagBase;
    changeWidgetBg(UIImage::imageNamed("widget_select_img" + std::to_string(n)));
}

// Types 0 to 2 write into the clock's image view, not its button, whose background would lie
// behind the clock. Only the preview changes.
void WidgetSelectBgView::changeWidgetBg(const UIImagePtr& image) {
    switch (widgettype) {
        case 0:
            if (widgetSmallView) widgetSmallView->bgIV->setImage(image);
            break;
        case 1:
            if (widgetMiddleView) widgetMiddleView->bgIV->setImage(image);
            break;
        case 2:
            if (widgetBigView) widgetBigView->bgIV->setImage(image);
            break;
        case 3:
        case 4:
        case 5:
            if (auto button = widgetBtn()) button->setBackgroundImage(image, UIControlStateNormal);
            break;
        default:
            break;
    }
}

// Mirrors changeWidgetBg case by case; if one reads or writes elsewhere, a save would store a
// picture other than the one shown. Null means there is no preview or it has no picture.
UIImagePtr WidgetSelectBgView::currentWidgetBg() const {
    switch (widgettype) {
        case 0:
            return widgetSmallView ? widgetSmallView->bgIV->image() : nullptr;
        case 1:
            return widgetMiddleView ? widgetMiddleView->bgIV->image() : nullptr;
        case 2:
            return widgetBigView ? widgetBigView->bgIV->image() : nullptr;
        case 3:
        case 4:
        case 5:
            if (auto button = widgetBtn()) return button->backgroundImageForState(UIControlStateNormal);
            return nullptr;
        default:
            return nullptr;
    }
}

// The result is also null when called before createWidgetBtn has run, so callers test it.
UIButtonPtr WidgetSelectBgView::widgetBtn() const {
    switch (widgettype) {
        case 0:
            return smallTimeWidgetBtn;
        case 1:
            return middleTimeWidgetBtn;
        case 2:
            return bigTimeWidgetBtn;
        case 3:
            return smallImgWidgetBtn;
        case 4:
            return middleImgWidgetBtn;
        case 5:
            return bigImgWidgetBtn;
        default:
            return nullptr;
    }
}
