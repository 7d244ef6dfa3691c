#pragma once
// The content of the widget background picker: the title bar with "保存", a preview of the one widget
// being edited, and the choices under "修改图片": the album button and five built-in pictures. A
// choice only changes the preview; the controller stores what the preview shows.

#include <memory>

#include "Categories/SortSuperView.hpp"
#include "Graphics/UIImage.hpp"
#include "Personalisation/WidgetBigTimeV.hpp"
#include "Personalisation/WidgetMiddleTimeV.hpp"
#include "Personalisation/WidgetSmallTimeV.hpp"
#include "UIKit/UIScrollView.hpp"

class WidgetSelectBgView;
using WidgetSelectBgViewPtr = std::shared_ptr<WidgetSelectBgView>;

class WidgetSelectBgView : public SortSuperView {
public:
    static constexpr int kBuiltInPictureCount = 5;
    // Tags of the built-in pictures: kPictureTagBase + n for n = 1...5.
    static constexpr long kPictureTagBase = 1000;

    static WidgetSelectBgViewPtr initWithFrame(const CGRect& frame, NSInteger widgetType);
    using SortSuperView::SortSuperView;

    // Fixed at creation: 0 to 2 the small, middle and big clock, 3 to 5 the photo widgets.
    NSInteger widgettype = 0;
    UIButtonPtr rightSaveBtn;
    UILabelPtr changeImgLab;
    UIButtonPtr selectAddBtn;
    UIScrollViewPtr imgSV;
    // Only the preview of the screen's type exists; the others stay null.
    UIButtonPtr smallTimeWidgetBtn;
    UIButtonPtr middleTimeWidgetBtn;
    UIButtonPtr bigTimeWidgetBtn;
    UIButtonPtr smallImgWidgetBtn;
    UIButtonPtr middleImgWidgetBtn;
    UIButtonPtr bigImgWidgetBtn;
    WidgetSmallTimeVPtr widgetSmallView;
    WidgetMiddleTimeVPtr widgetMiddleView;
    WidgetBigTimeVPtr widgetBigView;

    void createUIInWidgetSelectBgView();
    void createNavView();
    void createWidgetBtn();
    void createSmallTimeWidgetBtn();
    void createMiddleTimeWidgetBtn();
    void createBigTimeWidgetBtn();
    void createSmallImgWidgetBtn();
    void createMiddelImgWidgetBtn();
    void createBigImgWidgetBtn();
    void createCanSelectImg();

    // A built-in picture's action: "widget_select_img<n>" into the preview.
    void tapBtnAction(UIButton& button);
    // The image becomes the preview's background: the clock's bgIV (types 0 to 2) or the photo
    // button's normal background image (3 to 5).
    void changeWidgetBg(const UIImagePtr& image);
    // What the preview shows now: the image that a save stores.
    UIImagePtr currentWidgetBg() const;
    // The preview button of the type; null for a type outside 0 to 5.
    UIButtonPtr widgetBtn() const;

private:
    // A clock preview's button holding the clock, edges on edges, taps going to the button.
    UIButtonPtr addClockButton(const UIViewPtr& clock, CGSize size, CGFloat top);
    // A photo preview's button with its built-in picture, aspect fill, masked to the radius.
    UIButtonPtr addPhotoButton(const char* pictureName, CGFloat cornerRadius, CGSize size, CGFloat top);
    // Centred, its top the given distance below the title bar, scaled down where the screen is too narrow.
    void placePreview(const UIButtonPtr& button, CGSize size, CGFloat top);

    // Where the preview ends as shown (scaled or not), counted from the title bar's top; 0 without one.
    CGFloat previewBottomBelowBarTop_ = 0;
};
