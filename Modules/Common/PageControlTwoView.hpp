#pragma once
// A two-page pager with a fixed title bar: a featured and a newest title with a select line under the
// selected one and a search button at the right, over a horizontally paging scroll view.

#include <memory>
#include <string>
#include <vector>

#include "UIKit/UIButton.hpp"
#include "UIKit/UIScrollView.hpp"

class PageControlTwoView;
using PageControlTwoViewPtr = std::shared_ptr<PageControlTwoView>;

class PageControlTwoViewDelegate {
public:
    virtual ~PageControlTwoViewDelegate() = default;
    virtual void selectedAtIndexDelegate(NSInteger index) {}
};

class PageControlTwoView : public UIView, public UIScrollViewDelegate {
public:
    // The title bar sits 20 points below the top, 44 on screens at least 375 wide and 812 high;
    // titleTopDis is kept but not used by the layout. Page 0 is selected.
    static PageControlTwoViewPtr initWithFrame(const CGRect& frame, const std::vector<std::string>& titles,
                                               const std::vector<UIViewPtr>& views, double titleHeight,
                                               double titleTopDis);

    // Moves the select line under the featured (0) or newest (1) title, restyles both titles and
    // tells the delegate; other values only store the index and tell the delegate.
    void setSelectedIndex(std::int32_t index);
    std::int32_t selectedIndex() const { return selectedIndex_; }

    std::weak_ptr<PageControlTwoViewDelegate> delegate;
    std::vector<std::string> titles;
    std::vector<UIViewPtr> views;
    double titleHeight = 0, titleTopDis = 0;

    // Made on first use.
    const std::shared_ptr<UIScrollView>& pageScrollView();
    const UIViewPtr& featuredTopView() const { return featuredTopView_; }
    const UIButtonPtr& featuredFeatureBtn() const { return featuredFeatureBtn_; }
    const UIButtonPtr& featuredNewestBtn() const { return featuredNewestBtn_; }
    const UIButtonPtr& selectLineBtn() const { return selectLineBtn_; }
    const UIButtonPtr& searchBtn() const { return searchBtn_; }

    void scrollViewDidEndDragging(UIScrollView& scrollView, bool decelerate) override;
    void scrollViewDidEndDecelerating(UIScrollView& scrollView) override;

    explicit PageControlTwoView(const CGRect& frame);

private:
    void build();
    UIButtonPtr makeTitleButton(const std::string& title, long tag);
    void tapFeaturedBtnAction(UIButton& button);

    std::shared_ptr<UIScrollView> pageScrollView_;
    UIViewPtr featuredTopView_;
    UIButtonPtr featuredFeatureBtn_, featuredNewestBtn_, selectLineBtn_, searchBtn_;
    std::int32_t selectedIndex_ = 0;
};
