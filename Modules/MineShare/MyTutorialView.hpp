#pragma once
// The how-to-set tutorial's content: a top bar with a back button and the title, and the five
// tutorial pictures stacked in a vertical scroll view.

#include <memory>

#include "UIKit/UIButton.hpp"
#include "UIKit/UILabel.hpp"
#include "UIKit/UIScrollView.hpp"
#include "UIKit/UIView.hpp"

class MyTutorialView;
using MyTutorialViewPtr = std::shared_ptr<MyTutorialView>;

class MyTutorialView : public UIView {
public:
    static constexpr const char* kTitle = "设置教程";
    static constexpr int kPictureCount = 5;

    static MyTutorialViewPtr initWithFrame(const CGRect& frame);
    explicit MyTutorialView(const CGRect& frame);

    UIViewPtr topSearchOrBackView;
    UIButtonPtr backBtn;
    UILabelPtr titleLab;
    UIScrollViewPtr settingSV;

private:
    void createTopNavView();
    void createTutorialUI();
};
