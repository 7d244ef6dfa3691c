#pragma once
// A static-wallpaper screen: the search bar over a "热门" / "最新" pager of static pages; a searched
// word opens the static search results.

#include <memory>
#include <string>

#include "Categories/StaticPaperView.hpp"
#include "Common/PageControlSuperView.hpp"
#include "Detail/StaticPaperSubCollectionView.hpp"
#include "UIKit/UIViewController.hpp"

class StaticPaperViewController;
using StaticPaperViewControllerPtr = std::shared_ptr<StaticPaperViewController>;

class StaticPaperViewController : public UIViewController, public PageControlSuperViewDelegate {
public:
    static constexpr const char* kScreenPage = "静态壁纸页";
    static constexpr const char* kHotPage = "静态壁纸热门页";
    static constexpr const char* kNewestPage = "静态壁纸最新页";
    static constexpr const char* kFeaturedPage = "静态壁纸精选页";

    StaticPaperViewController() = default;

    StaticPaperViewPtr staticPaperV;
    PageControlSuperViewPtr pageView;
    float titleHeight = 35;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    void createUIInStaticPaperVC();
    void createPageView();
    // Sub type 0 ("热门", a static pager that is handed no list) or 1 ("最新", the favourites grid).
    StaticPaperSubCollectionViewPtr getStaticPaperCollectViewWithType(NSInteger type);
    void comingToDetailVCWithSearchStr(const std::string& searchStr);
    void selectedAtIndexDelegate(NSInteger index) override;

private:
    // A page's height: what lies under the titles above the tab bar, less the search bar's band.
    CGFloat pageHeight();
};
