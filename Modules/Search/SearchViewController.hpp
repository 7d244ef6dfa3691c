#pragma once
// The search page that the home and static tabs' and the category browser's search buttons push: a
// grid of hot words (built-in until the server's arrive), a search field whose typed word is checked
// before a search, and the hot lists' pager. Nothing typed or tapped is stored.

#include <memory>
#include <string>
#include <vector>

#include "Advertising/QVBuadInterstitialAd.hpp"
#include "Detail/PhotoDetailViewController.hpp"
#include "Search/HotSearchModel.hpp"
#include "Search/SearchCustomView.hpp"
#include "UIKit/UIViewController.hpp"

class SearchViewController;
using SearchViewControllerPtr = std::shared_ptr<SearchViewController>;

class SearchViewController : public UIViewController {
public:
    static constexpr const char* kEmptyWordHint = "请输入搜索关键词";
    static constexpr const char* kIllegalWordHint = "请不要输入非法字符(包含空格)";
    // What the detail screens are told of where their items come from.
    static constexpr NSInteger kLiveDetailComingType = 5;
    static constexpr NSInteger kStaticDetailComingType = 1;
    static constexpr const char* kLiveDetailTagId = "hot";
    static constexpr const char* kModuleType = "1";
    static constexpr const char* kModuleCode = "hot";
    static constexpr const char* kModuleTxt = "热门";

    SearchViewController() = default;

    SearchCustomViewPtr searchCView;
    // The hot words: the built-in words (the build's "searchFallbackWords") until a hot-word answer
    // names at least one word.
    std::vector<HotSearchModelPtr> titleDataArr = fallbackWords();
    std::shared_ptr<QVBuadInterstitialAd> buadInterstitialAd;
    // The live detail presented last; kept, never read.
    PhotoDetailViewControllerPtr detailVC;

    static std::vector<HotSearchModelPtr> fallbackWords();
    // The hot words of an answer, in order; entries without a name are left out.
    static std::vector<HotSearchModelPtr> hotWordsOfAnswer(const nlohmann::json& answer);

    void viewDidLoad() override;
    void configUIInSearchVC();
    void requestHotSearchInSearchVC();
    void requestBackToRefresh();
    void tapCancelAction();
    // The typed word: empty or with anything but letters, digits and CJK ideographs gives a toast,
    // any other opens its results.
    void tapSearchButton(const std::string& text);
    // The word the grid's cell shows.
    void tapSearchTitleBtnAction(NSInteger index);
    void jumpSearchResultVCWithSearchStr(const std::string& searchStr, bool isHotSearchWord);
    void tapViewToResignFirstRespond();
    // A hot-list item: the live or static detail over this page, paging only through the items loaded,
    // zooming from and back to the item's cell (frame in the view's coordinates).
    void tapPaperDetailWithIsLivePaper(bool isLivePaper, NSInteger currentIndex, const std::string& imgUrl,
                                       const CGRect& seeCellFrame, bool isSecret, NSInteger secretIndex,
                                       const SearchItems& dataMuArr);
    // With the page's switch on, one interstitial for each opening.
    void showBuadInterstitialAd();
};
