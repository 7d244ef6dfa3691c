/*
 * Runs the search page: it fills the search view, wires its taps and turns them into pushed
 * results or presented details. The page opens with the built-in words, and an answer with at
 * least one word replaces them and rebuilds the grid on the main queue. Typed words pass two
 * checks before the results open, while hot words go straight there. The view's and the request's
 * callbacks hold the page weakly, so one that arrives after the page is gone does nothing.
 */
#include "Search/SearchViewController.hpp"

#include "Backend/NetworkManager.hpp"
#include "Backend/PublicUserInfo.hpp"
#include "Common/QVAnalysisMgr.hpp"
#include "Common/SafetyDic.hpp"
#include "Common/ScreenMetrics.hpp"
#include "Common/ToolMgr.hpp"
#include "Foundation/BuildSettings.hpp"
#include "Foundation/DispatchQueue.hpp"
#include "Foundation/WeakSelf.hpp"
#include "Search/SearchDetailOpening.hpp"
#include "Search/SearchResultViewController.hpp"
#include "UIKit/UIColor.hpp"
#include "UIKit/UINavigationController.hpp"

namespace {
// The status-bar allowance above the page's view.
CGFloat statusAllowance() {
    // Both the search view's origin and the detail's zoom frames use this value; if they differed,
    // the zoom would start and end beside the cell.
    return isTallScreen() ? 44 : 20;
}
}  // namespace

std::vector<HotSearchModelPtr> SearchViewController::fallbackWords() {
    std::vector<HotSearchModelPtr> words;
    for (const auto& word : BuildSettings::list("searchFallbackWords")) {
        auto model = std::make_shared<HotSearchModel>();
        model->hotSearchName = word;
        words.push_back(model);
    }
    return words;
}

std::vector<HotSearchModelPtr> SearchViewController::hotWordsOfAnswer(const nlohmann::json& answer) {
    std::vector<HotSearchModelPtr> words;
    const nlohmann::json* data = qvSafetyObjectForKey(answer, "data");
    // A missing or wrongly typed level gives an empty list instead of an error, and
    // requestHotSearchInSearchVC takes an empty list as a reason to keep the words it has.
    if (!data || !data->is_object() || data->empty()) return words;
    const nlohmann::json* list = qvSafetyObjectForKey(*data, "list");
    if (!list || !list->is_array()) return words;
    for (const auto& entry : *list) {
        // One bad entry costs only itself: a list of a named object, a number and an unnamed
        // object still yields one word.
        if (!entry.is_object()) continue;
        auto model = HotSearchModel::initWithModel(entry);
        if (!model->hotSearchName.empty()) words.push_back(model);
    }
    return words;
}

void SearchViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    view()->setBackgroundColor(UIColor::whiteColor());
    // The view comes before the request, because requestBackToRefresh does nothing without
    // searchCView.
    configUIInSearchVC();
    requestHotSearchInSearchVC();
    showBuadInterstitialAd();
    QVAnalysisMgr::qvUmengClickEvent("SearchPageShowEvent", "搜索页面展示次数");
}

void SearchViewController::configUIInSearchVC() {
    const CGRect bounds = view()->bounds();
    const CGFloat top = statusAllowance();
    // With an allowance of 44 on a page 812 high, the view starts at y = 44 and is 768 high, so it
    // ends at the page's bottom edge.
    searchCView = SearchCustomView::initWithFrame(CGRectMake(0, top, bounds.size.width, bounds.size.height - top));
    view()->addSubview(searchCView);
    searchCView->searchDataArr = titleDataArr;
    searchCView->configUIInSearchCV();
    auto weak = weakOf(this);
    searchCView->cancelBtn->addTarget(
        [weak](UIControl&) {
            if (auto self = weak.lock()) self->tapCancelAction();
        },
        UIControlEventTouchUpInside);
    searchCView->tapSearchTitleBtnBlock = [weak](NSInteger index) {
        if (auto self = weak.lock()) self->tapSearchTitleBtnAction(index);
    };
    searchCView->tapSearchTFButtonBlock = [weak](const std::string& text) {
        if (auto self = weak.lock()) self->tapSearchButton(text);
    };
    searchCView->tapCellSelectedBlock = [weak](bool isLive, NSInteger index, const std::string& url, bool isSecret,
                                               NSInteger secretIndex, const SearchItems& items,
                                               const CGRect& frame) {
        if (auto self = weak.lock())
            self->tapPaperDetailWithIsLivePaper(isLive, index, url, frame, isSecret, secretIndex, items);
    };
}

void SearchViewController::requestHotSearchInSearchVC() {
    auto weak = weakOf(this);
    // A failure changes nothing, so the words already on screen stay.
    NetworkManager::getHotSearchWithPage(
        "1", "16",
        [weak](const nlohmann::json& answer) {
            auto self = weak.lock();
            if (!self) return;
            auto words = hotWordsOfAnswer(answer);
            if (words.empty()) return;
            self->titleDataArr = std::move(words);
            // Views are changed on the main queue. The weak pointer is locked again there because
            // the page can go away before the block runs.
            DispatchQueue::main()->async([weak] {
                if (auto self = weak.lock()) self->requestBackToRefresh();
            });
        },
        [](const NSError&) {});
}

void SearchViewController::requestBackToRefresh() {
    if (!searchCView) return;
    searchCView->searchDataArr = titleDataArr;
    searchCView->createHotSearchBtn();
}

void SearchViewController::tapCancelAction() {
    if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

void SearchViewController::tapSearchButton(const std::string& text) {
    // Editing ends before the checks, so the keyboard closes whether a hint or the results follow.
    tapViewToResignFirstRespond();
    if (text.empty()) {
        ToolMgr::showHint(kEmptyWordHint);
        return;
    }
    // Empty text was handled above with a hint of its own. Here "cat 1" stops because of its
    // space, while "cat1" goes on to the results.
    if (ToolMgr::JudgeTheillegalCharacter(text)) {
        ToolMgr::showHint(kIllegalWordHint);
        return;
    }
    jumpSearchResultVCWithSearchStr(text, false);
}

void SearchViewController::tapSearchTitleBtnAction(NSInteger index) {
    // The grid's own list: between an answer and the rebuild, a cell still searches what it shows.
    if (!searchCView || index < 0 || std::size_t(index) >= searchCView->searchDataArr.size()) return;
    // The word skips the checks made on typed text, and true tells the results screen that it was
    // a hot word.
    jumpSearchResultVCWithSearchStr(searchCView->searchDataArr[std::size_t(index)]->hotSearchName, true);
}

void SearchViewController::jumpSearchResultVCWithSearchStr(const std::string& searchStr, bool isHotSearchWord) {
    auto results = std::make_shared<SearchResultViewController>();
    // Both fields are set before the push, since pushing can load the results screen's view, which
    // should find them in place.
    results->isHotSearchWord = isHotSearchWord;
    results->searchStr = searchStr;
    if (auto navigation = navigationController()) navigation->pushViewController(results, true);
}

void SearchViewController::tapViewToResignFirstRespond() {
    if (searchCView && searchCView->searchTF) searchCView->searchTF->endEditing(true);
}

void SearchViewController::tapPaperDetailWithIsLivePaper(bool isLivePaper, NSInteger currentIndex,
                                                         const std::string& imgUrl, const CGRect& seeCellFrame,
                                                         bool isSecret, NSInteger secretIndex,
                                                         const SearchItems& dataMuArr) {
    // The search view starts below the status-bar allowance: frames in it move down by that much.
    const CGFloat top = statusAllowance();
    // A cell at y = 100 in the search view is at y = 144 in the page when the allowance is 44.
    const CGRect frame = CGRectOffset(seeCellFrame, 0, top);
    auto weak = weakOf(this);
    // The frame is looked up when the detail asks for it, by the index it passes, which can differ
    // from the one tapped after paging. The fallback frame stands in when the page or its search
    // view is gone.
    auto backFrame = [weak, top](NSInteger index) {
        auto self = weak.lock();
        const CGRect cell = self && self->searchCView
                                ? self->searchCView->backGetScrollListViewWithCurretnItemIndex(index)
                                : InteractionTranslationViewController::kCellNotVisibleFrame;
        return CGRectOffset(cell, 0, top);
    };
    const SearchDetailOpening opening{imgUrl, frame, isSecret, secretIndex, currentIndex, backFrame};
    if (isLivePaper) {
        detailVC = presentSearchLiveDetail(
            *this, opening, dataMuArr.live,
            {kLiveDetailTagId, kLiveDetailComingType, kModuleType, kModuleCode, kModuleTxt});
        return;
    }
    presentSearchStaticDetail(*this, opening, dataMuArr.statics, kStaticDetailComingType);
}

void SearchViewController::showBuadInterstitialAd() {
    const PublicUserInfo& info = PublicUserInfo::getInfo();
    if (!info.searchviewbualdinterstipear) return;
    // The page keeps the ad object, so it outlives this call and is used again by a later one.
    // With the switch off, none is created. shared_from_this() needs the page to be owned by a
    // shared pointer already.
    if (!buadInterstitialAd) buadInterstitialAd = std::make_shared<QVBuadInterstitialAd>();
    buadInterstitialAd->showBuadInterstitalAdWithId(info.buald_searchview_interstiid, shared_from_this());
}
