#pragma once
// The favourites screen's top bar: a back button and the title "我的收藏".

#include <memory>

#include "UIKit/UIButton.hpp"
#include "UIKit/UILabel.hpp"
#include "UIKit/UIView.hpp"

class MyCollectView;
using MyCollectViewPtr = std::shared_ptr<MyCollectView>;

class MyCollectView : public UIView {
public:
    static constexpr const char* kTitle = "我的收藏";

    // Builds the bar at once.
    static MyCollectViewPtr initWithFrame(const CGRect& frame);
    explicit MyCollectView(const CGRect& frame);

    // The bar's height: the screen width × 44 / 375.
    static CGFloat barHeight();

    UIViewPtr topSearchOrBackView;
    UIButtonPtr backBtn;  // the screen adds its action
    UILabelPtr titleLab;

    void createTopNavView();
};
