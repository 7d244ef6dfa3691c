/*
 * Lays a pager over the view's bounds and adds six operation buttons above it. Fill titls and
 * views before createUIInFeaturedV, because the pager receives them at creation.
 */
#include "Categories/FeaturedView.hpp"

#include "Graphics/UIFont.hpp"
#include "Graphics/UIImage.hpp"
#include "UIKit/UIColor.hpp"

namespace {

UIButtonPtr titleButton(const std::string& title) {
    auto button = UIButton::buttonWithType(UIButtonType::Custom);
    button->setTitle(title, UIControlStateNormal);
    button->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
    button->titleLabel()->setFont(UIFont::systemFontOfSize(12));
    const auto& layer = button->layer();
    // The colour's alpha and the layer's opacity multiply, so the shadow is drawn at about 0.3 *
    // 0.8 = 0.24. The negative height casts it upwards.
    layer->setShadowColor(UIColor::colorWithRed(0, 0, 0, 0.3));
    layer->setShadowOffset(CGSizeMake(0, -5));
    layer->setShadowOpacity(0.8);
    return button;
}

UIButtonPtr imageButton(const char* normal, const char* selected = nullptr) {
    auto button = UIButton::buttonWithType(UIButtonType::Custom);
    button->setBackgroundImage(UIImage::imageNamed(normal), UIControlStateNormal);
    // With no selected image, UIKit goes on showing the normal one when the button is selected.
    if (selected) button->setBackgroundImage(UIImage::imageNamed(selected), UIControlStateSelected);
    return button;
}

}  // namespace

void FeaturedView::createUIInFeaturedV() {
    createPageView();
    createOperateBtn();
}

void FeaturedView::createPageView() {
    // A second call keeps the existing pager, even if titls or views have changed since.
    if (pageView) return;
    pageView = PageControlTwoView::initWithFrame(bounds(), titls, views, kTitleHeight, 0);
    addSubview(pageView);
}

void FeaturedView::createOperateBtn() {
    // The six buttons are made together, so collectBtn stands for all of them.
    if (collectBtn) return;
    collectBtn = imageButton("detail_operate_collectDis", "detail_operate_collected");
    collectTitleBtn = titleButton("喜欢");
    previewBtn = imageButton("detail_operate_preview");
    previewTitleBtn = titleButton("xxxx");
    downBtn = imageButton("featured_down");
    downTitleBtn = titleButton("下载");
    for (const auto& button :
         {collectBtn, collectTitleBtn, previewBtn, previewTitleBtn, downBtn, downTitleBtn})
        addSubview(button);
}

void FeaturedView::featuredTopViewIsShow(bool isShow) {
    // Does nothing until the pager and its title bar exist, so a call made earlier is not
    // remembered.
    if (pageView && pageView->featuredTopView()) pageView->featuredTopView()->setHidden(!isShow);
}
