#pragma once
// The static-wallpaper tab's root view: a search button with rolling hot words over a titled pager with
// one category page per static category, or the network placeholder while there is nothing to show.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Backend/DodoRadaduSuperModel.hpp"
#include "Backend/StaticPapersSuperModel.hpp"
#include "Common/NullCustomizeView.hpp"
#include "Common/PageControlSuperView.hpp"
#include "Common/UpDownCarouselView.hpp"
#include "Common/VersionUpdateView.hpp"
#include "Home/SecondTabBarSubPageView.hpp"
#include "UIKit/UIButton.hpp"
#include "UIKit/UIScrollView.hpp"
#include "UIKit/UIViewController.hpp"

class FirstTabBarView;
using FirstTabBarViewPtr = std::shared_ptr<FirstTabBarView>;

class FirstTabBarView : public UIView, public PageControlSuperViewDelegate {
public:
    // The static categories' slot in the build's category table.
    static constexpr long kStaticCategoryType = 1;
    // The paper types of the type switch and the avatar categories' slot.
    static constexpr NSInteger kPaperTypeLive = 0;
    static constexpr NSInteger kPaperTypeStatic = 1;
    static constexpr NSInteger kPaperTypeAvatar = 2;
    static constexpr long kAvatarCategoryType = 3;
    static constexpr long kPaperBtnTagBase = 1100;
    static constexpr const char* kCheckNewVersionKey = "CheckNewVersionUserDefault";

    using PaperList = SecondTabBarSubPageView::PaperList;
    // paper type (always 1 here), item index, image URL, secret flag, secret index, the page's own list,
    // the page's last page, the tapped cell's frame in this view, total page count, and the page itself
    // (its list id and paging serve the detail).
    using TapCellSelectedBlock =
        std::function<void(NSInteger paperType, NSInteger index, const std::string& url, bool isSecret,
                           NSInteger secretIndex, const PaperList& dataMuArr, int page, CGRect cellFrame,
                           int totalPageCount, const SecondTabBarSubPageViewPtr& subPage)>;

    using LiveList = SecondTabBarSubPageView::LiveList;
    // A live-tag item of the type switch: index, video URL, secret flag, secret index, the tag page's
    // list, its last page, the tapped cell's frame in this view, total page count.
    using TapLiveCellSelectedBlock =
        std::function<void(NSInteger index, const std::string& url, bool isSecret, NSInteger secretIndex,
                           const LiveList& dataMuArr, int page, CGRect cellFrame, int totalPageCount)>;

    // With the network: the search button, the category request and the once-per-launch version
    // check; without it: the network placeholder, whose refresh builds the content.
    static FirstTabBarViewPtr initWithFrame(const CGRect& frame, const UIViewControllerPtr& rootVC);
    explicit FirstTabBarView(const CGRect& frame);

    std::weak_ptr<UIViewController> rootVC;
    TapCellSelectedBlock tapCellSelectedBlock;
    TapLiveCellSelectedBlock tapLiveCellSelectedBlock;
    // The search button's action. The button may only be built after a refresh of the placeholder, so
    // the owner sets this block rather than a target on a button that may not exist yet.
    std::function<void()> tapSearchBtnBlock;
    UIButtonPtr searchBarBtn;
    UpDownCarouselViewPtr updownCarouselV;
    NullCustomizeViewPtr nullView;
    VersionUpdateViewPtr versionUpdateV;
    UIScrollViewPtr paperGroupSV;
    std::vector<StaticPapersSuperModelPtr> staticpaperDataMuArr;
    std::vector<std::string> staticpaperTitleMuArr;
    std::vector<SecondTabBarSubPageViewPtr> staticpaperViewMuArr;
    PageControlSuperViewPtr staticpaperPageView;
    SecondTabBarSubPageViewPtr currentSubPageView;
    NSInteger paperType = 0;

    // The type switch between the live, static and avatar pagers. The tab never builds it; the live
    // button (tag 1101) is never created.
    UIButtonPtr livepaperBtn, staticpaperBtn, avatarBtn;
    bool isAvatarRequestFlag = false;
    std::vector<DodoRadaduSuperModelPtr> livepaperDataMuArr;
    std::vector<std::string> livepaperTitleMuArr;
    std::vector<SecondTabBarSubPageViewPtr> livepaperViewMuArr;
    PageControlSuperViewPtr livepaperPageView;
    std::vector<StaticPapersSuperModelPtr> avatarDataMuArr;
    std::vector<std::string> avatarTitleMuArr;
    std::vector<SecondTabBarSubPageViewPtr> avatarViewMuArr;
    PageControlSuperViewPtr avatarPageView;

    // "静态壁纸" (selected) and "头像" under the search button.
    void createLivePaperOrStaticPaperUIWithSuperview(const UIViewPtr& superview);
    // Selects the paper type of the button's tag (1101 live 0, 1102 static 1, 1103 avatar 2) and shows
    // its pager;
    // the first avatar tap asks for the avatar categories.
    void tapPaperBtnAction(UIButton& button);

    void constructInitFrameView();
    void createSearchBtnUIWithSuperview(const UIViewPtr& superview);
    void requestSecondTabBarNetDataWithPaperType(NSInteger type);
    void createPageViewWithType(NSInteger type);
    // The frame, in this view, of the current page's cell for the item at index; the not-visible frame
    // {0, 0, 0.1, 0.1} when there is none.
    CGRect backGetScrollListViewWithCurretnItemIndex(NSInteger index);

    void selectedAtIndexDelegatePageView(NSInteger index, PageControlSuperView& pageView) override;

    bool isRequestingCategories() const { return requestingCategories_; }

private:
    void buildContentOrPlaceholder();
    void checkNewVersion();
    void showNullView();

    // The pager, pages and titles of a paper type.
    struct TypePager {
        std::vector<std::string>& titles;
        std::vector<SecondTabBarSubPageViewPtr>& pages;
        PageControlSuperViewPtr& pager;
    };
    TypePager pagerOfType(NSInteger type);
    // The list ids of a type's pages, in title order.
    std::vector<std::optional<std::string>> listIdsOfType(NSInteger type) const;
    void showPagerOfType(NSInteger type);

    bool requestingCategories_ = false;
    bool requestingTypes_[3] = {false, false, false};
    // The switch selected the live type (paperType is 0 also before any selection, showing static).
    bool liveSelected_ = false;
};
