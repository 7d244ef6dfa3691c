#pragma once
// The mine tab's content: a header picture, the welcome card with the favourites and my-makes entries,
// and six list rows, on a vertical scroll view. The screen connects the entries.

#include <memory>
#include <string>

#include "UIKit/UIButton.hpp"
#include "UIKit/UIImageView.hpp"
#include "UIKit/UILabel.hpp"
#include "UIKit/UIScrollView.hpp"
#include "UIKit/UIView.hpp"

class MyView;
using MyViewPtr = std::shared_ptr<MyView>;

class MyView : public UIView {
public:
    static constexpr const char* kGreeting = "欢迎回来";
    static constexpr const char* kCollectTitle = "我的收藏";
    static constexpr const char* kCollectSubtitle = "你喜欢的都在这里";
    static constexpr const char* kMakeTitle = "我的制作";
    static constexpr const char* kMakeSubtitle = "你的制作都在这里";
    static constexpr CGFloat kCardHeight = 148;
    static constexpr CGFloat kCardInset = 15;
    static constexpr CGFloat kRowHeight = 55;
    // What short screens can scroll beyond the scroll view's height.
    static constexpr CGFloat kShortScreenExtraHeight = 50;

    // Builds everything.
    static MyViewPtr initWithFrame(const CGRect& frame);
    explicit MyView(const CGRect& frame);

    // How far below the content's top the card's icon sits on this screen.
    static CGFloat iconTop();

    UIScrollViewPtr contentSV;
    UIViewPtr svContentV;
    UIImageViewPtr topIV;
    UIViewPtr topContentV;
    UIImageViewPtr topIconIV;
    UILabelPtr topLab;
    UIImageViewPtr topLineIV;
    UIImageViewPtr centerLineIV;
    UIButtonPtr collectBtn;
    UIButtonPtr myMakeBtn;
    UIButtonPtr dodoradadUetTutorialBtn;
    UIButtonPtr rateAppBtn;
    UIButtonPtr suggestBtn;
    UIButtonPtr qqContactBtn;
    UIButtonPtr privacyBtn;
    UIButtonPtr userServiceBtn;

    void creatUIInMyView();
    void createTopViewWithContentView(const UIViewPtr& contentView);
    void createSettingViewWithContentView(const UIViewPtr& contentView);
    // Dresses one list row: its title, the arrow and the separator.
    void addBtnTitle(const std::string& title, const UIButtonPtr& btn);

private:
    // One of the card's two entries: its icon, title and subtitle.
    void dressEntry(const UIButtonPtr& entry, const std::string& icon, const std::string& title,
                    const std::string& subtitle);
};
