#pragma once
// A two-page featured container (PageControlTwoView) with the buttons of an operation column: favourite,
// preview and download, each with a title button. No screen shows it; the buttons get no frames and no
// actions here.

#include <memory>
#include <string>
#include <vector>

#include "Common/PageControlTwoView.hpp"
#include "UIKit/UIButton.hpp"

class FeaturedView;
using FeaturedViewPtr = std::shared_ptr<FeaturedView>;

class FeaturedView : public UIView {
public:
    static constexpr double kTitleHeight = 62;

    using UIView::UIView;

    PageControlTwoViewPtr pageView;
    std::vector<std::string> titls;
    std::vector<UIViewPtr> views;
    UIButtonPtr collectBtn, collectTitleBtn;
    UIButtonPtr previewBtn, previewTitleBtn;
    UIButtonPtr downBtn, downTitleBtn;

    // The pager over the view's bounds with titls and views, then the six buttons.
    void createUIInFeaturedV();
    void createPageView();
    void createOperateBtn();
    // Shows or hides the pager's title bar.
    void featuredTopViewIsShow(bool isShow);
};
