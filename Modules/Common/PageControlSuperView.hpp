#pragma once
// The titled pager of the tabbed screens: a bar of title buttons over a horizontally paging scroll
// view with one page per title; a tap on a title or a swipe of the pages selects, an underline marks
// the selected title, and a delegate is told of every selection.

#include <memory>
#include <string>
#include <vector>

#include "UIKit/CAGradientLayer.hpp"
#include "UIKit/NSAttributedString.hpp"
#include "UIKit/UIButton.hpp"
#include "UIKit/UIColor.hpp"
#include "UIKit/UIScrollView.hpp"

class PageControlSuperView;
using PageControlSuperViewPtr = std::shared_ptr<PageControlSuperView>;

// Both are optional: the defaults do nothing, as a delegate that does not answer the question.
class PageControlSuperViewDelegate {
public:
    virtual ~PageControlSuperViewDelegate() = default;
    virtual void selectedAtIndexDelegate(NSInteger index) {}
    // Sent after selectedAtIndexDelegate.
    virtual void selectedAtIndexDelegatePageView(NSInteger index, PageControlSuperView& pageView) {}
};

class PageControlSuperView : public UIView, public UIScrollViewDelegate {
public:
    // Title layouts: 0 packed texts, 1 three columns (also any type above 6), 2 and 6 two columns,
    // 3 packed shadowed texts, 4 pills with a gradient behind the selected one, 5 pills with a
    // gradient underline.
    static PageControlSuperViewPtr initWithFrame(const CGRect& frame, const std::vector<std::string>& titles,
                                                 UIColorPtr titleNormalColor, UIColorPtr titleSelectedColor,
                                                 float titleNormalFontSize, float titleSelectedFontSize,
                                                 const std::vector<UIViewPtr>& views, float titleHeight,
                                                 float titleTopDis, float subViewTopDis,
                                                 UIColorPtr bottomLineBtnColor, CGSize bottomLineBtnSize,
                                                 NSInteger topTitleLayoutType);
    // A title in the system font of the size and colour with the title bars' faint purple shadow.
    static NSAttributedStringPtr shadowedTitle(const std::string& title, float fontSize, UIColorPtr color);

    // Selects the title, scrolls the title bar to it (0.2 s), moves the underline and tells the delegate.
    void setSelectedIndex(NSInteger index);
    NSInteger selectedIndex() const { return selectedIndex_; }
    // Steps to the next title and its page; nothing on the last title.
    void setAutoTriggerNextTitleWithNextIndex();

    std::weak_ptr<PageControlSuperViewDelegate> delegate;

    const std::shared_ptr<UIScrollView>& pageScrollView() const { return pageScrollView_; }
    const std::shared_ptr<UIScrollView>& topScrollView() const { return topScrollView_; }
    const UIButtonPtr& bottomLineBtn() const { return bottomLineBtn_; }
    const std::vector<UIButtonPtr>& topBtnMuArr() const { return topBtnMuArr_; }
    const std::shared_ptr<CAGradientLayer>& btnBgLayer() const { return btnBgLayer_; }

    NSInteger topTitleLayoutType = 0;
    std::vector<std::string> titles;
    std::vector<UIViewPtr> views;
    UIColorPtr titleNormalColor, titleSelectColor;
    float titleNormalFontSize = 0, titleSelectedFontSize = 0;
    float titleHeight = 0, titleTopDis = 0, subViewTopDis = 0;
    UIColorPtr bottomLineBtnColor;
    CGSize bottomLineBtnSize;

    // The page scroll view's events.
    void scrollViewDidEndDragging(UIScrollView& scrollView, bool decelerate) override;
    void scrollViewDidEndDecelerating(UIScrollView& scrollView) override;

    explicit PageControlSuperView(const CGRect& frame);

private:
    void build();
    void createTitleButtons();
    void placeUnderline();
    void createPages();
    void tapBtnAction(UIButton& button);
    // The layout type as the title layout reads it (above 6 is 1).
    NSInteger layoutType() const { return topTitleLayoutType > 6 ? 1 : topTitleLayoutType; }
    bool isPill() const { return layoutType() == 4 || layoutType() == 5; }

    std::shared_ptr<UIScrollView> pageScrollView_;
    std::shared_ptr<UIScrollView> topScrollView_;
    UIButtonPtr bottomLineBtn_;
    std::vector<UIButtonPtr> topBtnMuArr_;
    std::shared_ptr<CAGradientLayer> btnBgLayer_;
    NSInteger selectedIndex_ = 0;
};
