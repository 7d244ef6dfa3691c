#pragma once
// The static-wallpaper or avatar category screen that the home tab's image buttons push: a title bar,
// then a pager with one title per category (the built-in hot or featured list first) over one
// FineAvatarSubPageView per category. Static wallpapers open the static detail presented with the zoom;
// avatars push its avatar form.

#include <memory>
#include <string>
#include <vector>

#include "Backend/StaticPapersSuperModel.hpp"
#include "Categories/FineAvatarSubPageView.hpp"
#include "Categories/SortSuperView.hpp"
#include "Common/PageControlSuperView.hpp"
#include "UIKit/UIViewController.hpp"

class FineAvatarViewController;
using FineAvatarViewControllerPtr = std::shared_ptr<FineAvatarViewController>;

class FineAvatarViewController : public UIViewController, public PageControlSuperViewDelegate {
public:
    static constexpr const char* kTitle = "精美头像";
    static constexpr const char* kStaticTitle = "静态壁纸";
    // The category-info slots of the two modes, and their built-in first pages.
    static constexpr long kStaticCategoryType = 2;
    static constexpr long kAvatarCategoryType = 5;
    static constexpr const char* kHotStaticName = "热门";
    static constexpr const char* kFeaturedAvatarName = "精选";
    // The codes the detail gets: opened from the static image button, or from the avatar one.
    static constexpr NSInteger kStaticComingType = 3;
    static constexpr NSInteger kFindComingType = 5;

    FineAvatarViewController() = default;

    // Set by the opener before the view loads: static wallpapers (YES) or avatars (NO), and whether the
    // home page's avatar button opened it.
    bool isStaticSort = false;
    bool isFindComing = false;

    SortSuperViewPtr topNavV;
    PageControlSuperViewPtr pageView;
    std::vector<StaticPapersSuperModelPtr> staticpaperDataMuArr;
    std::vector<std::string> staticpaperTitleMuArr;
    std::vector<FineAvatarSubPageViewPtr> staticpaperViewMuArr;
    FineAvatarSubPageViewPtr currentSubpageView;

    void viewDidLoad() override;

    void createFineAvatarUI();
    void createTopView();
    void requestNetData();
    void createPageView();
    void tapBackBtnAction();
    void selectedAtIndexDelegatePageView(NSInteger index, PageControlSuperView& pager) override;
    // Opens the static detail on the page's own list, which it pages through the page.
    void tapCellPaperDetailWithPage(int page, int totalPageCount,
                                    const FineAvatarSubPageView::PaperList& list, NSInteger currentIndex,
                                    const std::string& imgUrl, const CGRect& seeCellFrame, bool isSecret,
                                    NSInteger secretIndex, const FineAvatarSubPageViewPtr& subPage);
    CGRect backFrameForDetailIndex(NSInteger index);

    std::string screenTitle() const { return isStaticSort ? kStaticTitle : kTitle; }
    bool isRequestingCategories() const { return requestingCategories_; }

private:
    bool requestingCategories_ = false;
};
