#pragma once
// The search page's view: the search field with its "取消" button, the "热门搜索" grid of up to nine
// hot words, and, once a grid of nine words was built, the "动态壁纸" / "静态壁纸" pager of hot lists
// that slides up over the grid while a list scrolls up.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Common/PageControlSuperView.hpp"
#include "Search/HotSearchModel.hpp"
#include "Search/SearchSubPageView.hpp"
#include "UIKit/UIButton.hpp"
#include "UIKit/UIImageView.hpp"
#include "UIKit/UILabel.hpp"
#include "UIKit/UIScrollView.hpp"
#include "UIKit/UITextField.hpp"

class SearchCustomView;
using SearchCustomViewPtr = std::shared_ptr<SearchCustomView>;

class SearchCustomView : public UIView, public UITextFieldDelegate, public PageControlSuperViewDelegate {
public:
    static constexpr NSInteger kHotWordTagBase = 1000;
    static constexpr NSInteger kGridColumns = 3;
    static constexpr NSInteger kGridRows = 3;
    static constexpr CGFloat kCellHeight = 40;
    static constexpr CGFloat kPageViewY = 240;
    static constexpr double kExpandDuration = 0.5;
    static constexpr double kCollapseDuration = 0.2;
    static constexpr const char* kPlaceholder = "搜索想要的壁纸";

    static SearchCustomViewPtr initWithFrame(const CGRect& frame);
    explicit SearchCustomView(const CGRect& frame);

    PageControlSuperViewPtr pageView;
    CGFloat pageViewY = 0;
    CGFloat pageViewHeight = 0;
    std::vector<SearchSubPageViewPtr> pageSubViewMuArr;
    SearchSubPageViewPtr currentSubPageView;
    // A hot word was tapped: its grid index.
    std::function<void(NSInteger)> tapSearchTitleBtnBlock;
    // The keyboard's search key: the field's text.
    std::function<void(const std::string&)> tapSearchTFButtonBlock;
    // A list item was tapped: (is-live, index, URL, secret flag, secret index, the list's items, the
    // cell's frame here).
    using TapCellSelectedBlock = std::function<void(bool isLive, NSInteger index, const std::string& url,
                                                    bool isSecret, NSInteger secretIndex,
                                                    const SearchItems& dataMuArr, const CGRect& frame)>;
    TapCellSelectedBlock tapCellSelectedBlock;
    UIButtonPtr searchBarBtn;
    std::shared_ptr<UITextField> searchTF;
    UIButtonPtr cancelBtn;
    UIImageViewPtr hotSearchIV;
    UILabelPtr hotSearchLab;
    std::shared_ptr<UIScrollView> searchView;
    // The rank numbers' colours: cells 4 to 6 take entries 0 to 2, cells 7 to 9 the last entry.
    std::vector<std::string> searchTitleBtnColorArr{"FF507F", "FF507F", "FF507F", "DCDCDC"};
    // The words the grid shows, one a cell.
    std::vector<HotSearchModelPtr> searchDataArr;

    void configUIInSearchCV();
    void createTopSearchBar();
    // Rebuilds the grid from searchDataArr (nothing when it is empty); a grid of nine words ends with
    // the pager, built once.
    void createHotSearchBtn();
    void constructPageView();
    void tapHotSearchBtn(UIButton& button);
    // YES slides the pager up under the search field, NO back to its resting top; only a change of
    // state moves it.
    void scrollToTop(bool toTop, CGFloat zoomHeight);
    void uiStateWithIsHidden(bool hidden);
    bool isPageViewExpanded() const { return expanded_; }
    // The frame of a list item's cell in this view, (0, 0, 0.1, 0.1) when it cannot be found.
    CGRect backGetScrollListViewWithCurretnItemIndex(NSInteger index);

    bool textFieldShouldReturn(UITextField& textField) override;
    void selectedAtIndexDelegatePageView(NSInteger index, PageControlSuperView& pageView) override;

private:
    bool expanded_ = false;
};
