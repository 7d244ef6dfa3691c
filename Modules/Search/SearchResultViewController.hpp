#pragma once
// The search results of one word: a search bar (or, opened from the category browser, a title bar with
// the category name) over a pager of a live and a static result page, both searching from the start.
// A tap on a result presents its detail with what the page has loaded. Nothing is stored.
//
// A second layout that the application never opens (twoconfigUIInResultVC) shows one live-result grid
// with its own search field and paging.

#include <memory>
#include <string>
#include <vector>

#include "Backend/HotTagsModel.hpp"
#include "Categories/SortSuperView.hpp"
#include "Common/PageControlSuperView.hpp"
#include "MineShare/SearchResultCustomView.hpp"
#include "Search/SearchResultSubPageView.hpp"
#include "UIKit/UIButton.hpp"
#include "UIKit/UITextField.hpp"
#include "UIKit/UIViewController.hpp"

class PhotoDetailViewController;
class SearchResultViewController;
using SearchResultViewControllerPtr = std::shared_ptr<SearchResultViewController>;

class SearchResultViewController : public UIViewController,
                                   public UITextFieldDelegate,
                                   public PageControlSuperViewDelegate {
public:
    static constexpr const char* kPageName = "动态壁纸搜索结果页";
    static constexpr const char* kCancelTitle = "取消";
    static constexpr const char* kPlaceholder = "搜索想要的壁纸";
    static constexpr const char* kLegacyPlaceholder = "查看更多热搜词/搜索想要壁纸";
    // The second layout's texts and page size.
    static constexpr const char* kEmptyWordHint = "请输入搜索关键词";
    static constexpr const char* kIllegalWordHint = "请不要输入非法字符";
    static constexpr const char* kRequestErrorHint = "请求数据出现错误";
    static constexpr int kTwoLayoutPageSize = 20;

    SearchResultViewController() = default;

    // Set by the opener before the push: the word, whether it came from the hot-word list, and whether
    // the category browser opened the screen.
    std::string searchStr;
    bool isHotSearchWord = false;
    bool isFromSort = false;

    SortSuperViewPtr navView;  // opened from the category browser
    UIViewPtr topView;         // otherwise: the search bar
    UIViewPtr topSearchOrBackView;
    UITextFieldPtr searchTF;
    UIButtonPtr cancelBtn;
    std::vector<SearchResultSubPageViewPtr> pageSubViewMuArr;
    PageControlSuperViewPtr pageView;
    SearchResultSubPageViewPtr currentSubPageView;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    void configUIInResultVC();
    void createTopView();
    void createNavView();
    void createPageView();
    void tapCancelInResultAction();
    void tapPaperDetailWithIsLivePaper(bool isLive, NSInteger index, const std::string& imgUrl,
                                       const CGRect& seeCellFrame, bool isSecret, NSInteger secretIndex,
                                       const SearchItems& dataMuArr);

    // PageControlSuperViewDelegate.
    void selectedAtIndexDelegatePageView(NSInteger index, PageControlSuperView& pageView) override;
    // UITextFieldDelegate: the screen's own field searches both pages again for its text.
    bool textFieldShouldReturn(UITextField& textField) override;
    void textFieldDidBeginEditing(UITextField&) override {}

    // --- The second layout ----------------------------------------------------------------------------
    SearchResultCustomViewPtr searchResultCV;
    std::vector<HotTagsModelPtr> resultDataArr;
    int resultPage = 0;
    int resultTotalPageCount = 0;  // of the last answer with items
    UIViewPtr lottieView;
    std::shared_ptr<PhotoDetailViewController> detailVC;

    void twoconfigUIInResultVC();
    // The word submitted in the second layout's field: checked, then searched from its first page.
    void tapSearchResultDoneWithText(const std::string& text);
    // Asks the live search for the page; the answer replaces or extends the grid's items.
    void requestTwoLayoutPage(int page, std::function<void(bool gotItems)> done = nullptr);
    void tapTwoLayoutCellWithIndexPath(const NSIndexPath& indexPath, const CGRect& rect, bool isSecret,
                                       NSInteger secretIndex);

private:
    // The frame of the current page's cell for item index in this screen's view, for the zoom back.
    CGRect backFrameForIndex(NSInteger index);
};
