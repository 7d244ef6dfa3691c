/*
 * Builds the results screen and joins its pieces: the opener's word and flags are read as the view
 * loads, a bar and two result pages are made from them, and both pages are told to search at once.
 * The pages do their own paging; this class takes their taps, converts the cell's place to its own
 * view and hands frame and list to a detail. For the zoom back the detail calls a closure with its
 * current index, answered through currentSubPageView, which must therefore follow the pager's
 * selection. In the layout of twoconfigUIInResultVC the controller pages by itself: resultPage and
 * resultDataArr serve both the grid and the detail opened over it, and both get more through
 * requestTwoLayoutPage.
 */
#include "Search/SearchResultViewController.hpp"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "Backend/NetworkManager.hpp"
#include "Common/QVAnalysisMgr.hpp"
#include "Common/QVLottieMgr.hpp"
#include "Common/SafetyArr.hpp"
#include "Common/SafetyDic.hpp"
#include "Common/ScreenMetrics.hpp"
#include "Common/ToolMgr.hpp"
#include "Detail/PhotoDetailViewController.hpp"
#include "Detail/StaticPaperDetailViewController.hpp"
#include "Foundation/WeakSelf.hpp"
#include "Search/SearchDetailOpening.hpp"
#include "Graphics/UIFont.hpp"
#include "Graphics/UIImage.hpp"
#include "UIKit/LayoutConstraints.hpp"
#include "UIKit/NSAttributedString.hpp"
#include "UIKit/UIColor.hpp"
#include "UIKit/UIDevice.hpp"
#include "UIKit/UIImageView.hpp"
#include "UIKit/UINavigationController.hpp"
#include "UIKit/UIScreen.hpp"

namespace {

// Channels run from 0 to 255. The divisor is a double, so 22 gives about 0.086, where an integer
// division would give 0. Alpha is fixed at 1.
UIColorPtr rgb(int r, int g, int b) {
    return UIColor::colorWithRed(r / 255.0, g / 255.0, b / 255.0, 1);
}

// atoi stops at the first character that is no digit, so "13.4.1" is read as 13 and passes, while
// "12.5" is read as 12 and does not. Text without a leading number gives 0 and takes the older
// branch.
bool systemHasAttributedPlaceholderStyle() {
    return std::atoi(UIDevice::currentDevice().systemVersion().c_str()) >= 13;
}

// The live detail's fixed settings for a search result.
constexpr const char* kDetailTagId = "hot";
constexpr NSInteger kLiveComingType = 6;
constexpr const char* kDetailModuleType = "5";
constexpr NSInteger kStaticComingType = 1;

}  // namespace

// searchStr, isHotSearchWord and isFromSort must be set before the view loads: the choice of bar
// and the first searches are made from them here, and a later change of isFromSort has no effect.
void SearchResultViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    view()->setBackgroundColor(UIColor::whiteColor());
    configUIInResultVC();
}

// The begin is logged before the view shows and the end after it has gone. Both must use
// kPageName, or the two entries no longer pair up.
void SearchResultViewController::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    QVAnalysisMgr::logBeginViewName(kPageName);
}

void SearchResultViewController::viewDidDisappear(bool animated) {
    UIViewController::viewDidDisappear(animated);
    QVAnalysisMgr::logEndViewName(kPageName);
}

void SearchResultViewController::configUIInResultVC() {
    if (isFromSort)
        createNavView();
    else
        createTopView();
    // The pages take the word from searchStr, not from the field, so they can start before the
    // field gets its text.
    createPageView();
    // Null when createNavView made the bar; there the title label carries the word.
    if (searchTF) searchTF->setText(searchStr);
}

// --- Bars -------------------------------------------------------------------------------------------------

void SearchResultViewController::createTopView() {
    // The bar is 44 points high and starts below a status area of 44 points on tall screens and 20
    // on others, so it ends at 88 or 64, the same heights createNavView uses.
    const CGFloat width = view()->bounds().size.width;
    const CGFloat screenWidth = UIScreen::mainScreen().bounds().size.width;
    topView = std::make_shared<UIView>(CGRectMake(0, isTallScreen() ? 44 : 20, width, 44));
    view()->addSubview(topView);

    cancelBtn = UIButton::buttonWithType(UIButtonType::Custom);
    cancelBtn->setTitle(kCancelTitle, UIControlStateNormal);
    cancelBtn->setTitleColor(rgb(22, 25, 34), UIControlStateNormal);
    cancelBtn->titleLabel()->setFont(UIFont::systemFontOfSize(16));
    // The label must be fitted before its frame is read, because the button and the search box are
    // both laid out from the title's size.
    cancelBtn->titleLabel()->sizeToFit();
    const CGSize title = cancelBtn->titleLabel()->frame().size;
    const CGFloat cancelHeight = title.height + 10;
    // With a width of 375 and a title of 32 by 20, the button is 30 high at x 331 and y 7, which
    // leaves 12 points to the right edge.
    cancelBtn->setFrame(
        CGRectMake(width - 12 - title.width, (44 - cancelHeight) / 2, title.width, cancelHeight));
    cancelBtn->addTarget([this](UIControl&) { tapCancelInResultAction(); }, UIControlEventTouchUpInside);
    topView->addSubview(cancelBtn);

    // The box height scales with the screen: 40 points at a width of 375, about 34 at 320. The
    // corner radius below stays fixed at 18.
    const CGFloat boxHeight = screenWidth * 40 / 375;
    // Leaves 12 points on the left and 12 between box and button. With a width of 375 and a title
    // 32 wide the box is 375 - 56 - 12 = 307, from x 12 to 319, and the button starts at 331. The
    // lower bound of 0 keeps a long title from giving a negative width.
    const CGFloat boxWidth = std::max<CGFloat>(0, width - (title.width + 24) - 12);
    topSearchOrBackView = std::make_shared<UIView>(CGRectMake(12, (44 - boxHeight) / 2, boxWidth, boxHeight));
    topSearchOrBackView->setBackgroundColor(rgb(240, 240, 240));
    topSearchOrBackView->layer()->setCornerRadius(18);
    topSearchOrBackView->setClipsToBounds(true);
    topView->addSubview(topSearchOrBackView);

    auto iconImage = UIImage::imageNamed("search_leftiv_img");
    // A missing image counts as size zero, so the field then starts at 10 + 0 + 12 = 22 instead of
    // failing on a null pointer.
    const CGSize iconSize = iconImage ? iconImage->size() : CGSizeZero;
    auto icon = std::make_shared<UIImageView>(iconImage);
    icon->setFrame(CGRectMake(10, (boxHeight - iconSize.height) / 2, iconSize.width, iconSize.height));
    topSearchOrBackView->addSubview(icon);

    const CGFloat fieldX = CGRectGetMaxX(icon->frame()) + 12;
    searchTF = std::make_shared<UITextField>(
        CGRectMake(fieldX, 0, std::max<CGFloat>(0, boxWidth - fieldX), boxHeight));
    searchTF->setTextColor(rgb(129, 129, 143));
    searchTF->setClearButtonMode(UITextFieldViewMode::WhileEditing);
    searchTF->returnKeyType = UIReturnKeyType::Search;
    // As the delegate, this controller gets the Return key in textFieldShouldReturn, which starts
    // the new search.
    searchTF->delegate = std::shared_ptr<UITextFieldDelegate>(sharedOf(this));
    // In the first branch colour and font travel inside the attributed string; in the other they
    // are set on the placeholder label after its text. The two branches also show different texts.
    if (systemHasAttributedPlaceholderStyle()) {
        NSAttributes placeholder;
        placeholder.foregroundColor = rgb(129, 129, 143);
        placeholder.font = UIFont::systemFontOfSize(16);
        searchTF->setAttributedPlaceholder(std::make_shared<NSAttributedString>(kPlaceholder, placeholder));
    } else {
        searchTF->setPlaceholder(kLegacyPlaceholder);
        searchTF->setPlaceholderLabelTextColor(rgb(129, 129, 143));
        searchTF->setPlaceholderLabelFont(UIFont::systemFontOfSize(16));
    }
    topSearchOrBackView->addSubview(searchTF);
}

void SearchResultViewController::createNavView() {
    navView = std::make_shared<SortSuperView>();
    view()->addSubview(navView);
    makeConstraints(navView, [&](ConstraintMaker& make) {
        make.top().left().right().equalTo(view());
        make.height().equalTo(isTallScreen() ? 88 : 64);
    });
    navView->createTopView();
    navView->navLab->setText(searchStr);
    navView->backBtn->addTarget([this](UIControl&) { tapCancelInResultAction(); },
                                UIControlEventTouchUpInside);
}

// --- Pages ------------------------------------------------------------------------------------------------

void SearchResultViewController::createPageView() {
    // The pager starts 15 points below the bar: 88 + 15 = 103 on tall screens, 64 + 15 = 79 on
    // others. A change of the bar heights has to be carried over here.
    const CGFloat top = isTallScreen() ? 103 : 79;
    const CGFloat width = view()->bounds().size.width;
    const CGFloat height = UIScreen::mainScreen().bounds().size.height;
    auto weak = weakOf(this);
    std::vector<UIViewPtr> pages;
    // The index is also the page's type, so 0 must stay kTypeLive and 1 kTypeStatic, in the order
    // of the pager's two titles. The pages lie side by side, 40 points down inside the pager: on a
    // tall screen of 375 by 812 the pager is 709 high, each page 669, and the second starts at x
    // 375.
    for (NSInteger index = 0; index < 2; ++index) {
        auto page = SearchResultSubPageView::initWithFrame(
            CGRectMake(index * width, 40, width, height - top - 40), index, sharedOf(this));
        // The live page is current from the start, so a zoom back has a grid to ask even if no
        // selection has been reported yet.
        if (index == 0) currentSubPageView = page;
        page->extensionRequetNetDataIsHotSearch(isHotSearchWord, searchStr);
        pageSubViewMuArr.push_back(page);
        pages.push_back(page);
        // The page stores this block and the controller owns the page, so a strong capture would
        // keep both alive for ever.
        page->tapCellSelectedBlock = [weak](NSInteger type, NSInteger item, const std::string& url,
                                            bool isSecret, NSInteger secretIndex,
                                            const SearchItems& list,
                                            const UICollectionViewCellPtr& cell, CGRect itemFrame) {
            auto self = weak.lock();
            if (!self) return;
            // The item frame supplies the size alone; its origin is replaced by the cell's corner
            // in this screen's view. Without a cell the zoom starts from the top left corner.
            const CGPoint origin =
                cell ? cell->convertPointToView(CGPointZero, self->view().get()) : CGPointZero;
            self->tapPaperDetailWithIsLivePaper(type == SearchResultSubPageView::kTypeLive, item, url,
                                                CGRect{origin, itemFrame.size}, isSecret, secretIndex, list);
        };
    }
    pageView = PageControlSuperView::initWithFrame(
        CGRectMake(0, top, width, height - top), {"动态壁纸", "静态壁纸"}, rgb(180, 180, 180),
        rgb(255, 0, 76), 16, 16, pages, 30, 0, 40, UIColor::clearColor(), CGSizeZero, 2);
    view()->addSubview(pageView);
    pageView->delegate = std::shared_ptr<PageControlSuperViewDelegate>(sharedOf(this));
}

void SearchResultViewController::selectedAtIndexDelegatePageView(NSInteger index, PageControlSuperView&) {
    // Tested before the cast, since -1 would become a huge std::size_t. An index past the list
    // leaves the current page as it was.
    if (index < 0) return;
    if (auto page = qvSafetyArrayObjectAtIndexVerify(pageSubViewMuArr, std::size_t(index)))
        currentSubPageView = *page;
}

bool SearchResultViewController::textFieldShouldReturn(UITextField& textField) {
    if (&textField != searchTF.get()) return true;
    const std::string text = textField.text();
    // A typed word is passed on as not hot, whatever the opener had set. Both pages search again,
    // including the one out of sight, so a switch of tabs shows results for the same word.
    for (const auto& page : pageSubViewMuArr) page->extensionRequetNetDataIsHotSearch(false, text);
    textField.resignFirstResponder();
    return true;
}

void SearchResultViewController::tapCancelInResultAction() {
    // Does nothing when the screen is not inside a navigation controller.
    if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

// --- Details ----------------------------------------------------------------------------------------------

CGRect SearchResultViewController::backFrameForIndex(NSInteger index) {
    // This is more than a lookup: the page also reloads and centres the cell. The frame must be
    // read after that call, or it would give the place before the scroll.
    auto cell = currentSubPageView
                    ? currentSubPageView->manualRefreshCollectionViewWithCurrentItemIndex(index)
                    : nullptr;
    // No cell: the detail asks once more before it zooms back.
    if (!cell) return InteractionTranslationViewController::kCellNotVisibleFrame;
    return CGRect{cell->convertPointToView(CGPointZero, view().get()), cell->frame().size};
}

void SearchResultViewController::tapPaperDetailWithIsLivePaper(bool isLive, NSInteger index,
                                                               const std::string& imgUrl,
                                                               const CGRect& seeCellFrame, bool isSecret,
                                                               NSInteger secretIndex,
                                                               const SearchItems& dataMuArr) {
    auto weak = weakOf(this);
    // Runs when the detail closes and takes the index the detail passes then, which may differ
    // from the one tapped. If this screen has gone by then, it answers as for a cell that is not
    // visible.
    auto backFrame = [weak](NSInteger current) {
        auto self = weak.lock();
        return self ? self->backFrameForIndex(current)
                    : InteractionTranslationViewController::kCellNotVisibleFrame;
    };
    const SearchDetailOpening opening{imgUrl, seeCellFrame, isSecret, secretIndex, index, backFrame};
    // The page's list has a live and a static part; the kind of page decides which one the detail
    // gets.
    if (isLive) {
        presentSearchLiveDetail(*this, opening, dataMuArr.live,
                                {kDetailTagId, kLiveComingType, kDetailModuleType, searchStr, searchStr});
        return;
    }
    presentSearchStaticDetail(*this, opening, dataMuArr.statics, kStaticComingType);
}

// --- The second layout ------------------------------------------------------------------------------------

void SearchResultViewController::twoconfigUIInResultVC() {
    const CGFloat top = isTallScreen() ? 44 : 20;
    const CGRect bounds = view()->bounds();
    searchResultCV = SearchResultCustomView::initWithFrame(
        CGRectMake(0, top, bounds.size.width, bounds.size.height - top));
    view()->addSubview(searchResultCV);
    // Type and owner are set before the view configures itself. Its field and button are used
    // afterwards, each behind a null test.
    searchResultCV->type = SearchResultCustomView::kTypeSearch;
    searchResultCV->superVC = weakOf(this);
    searchResultCV->configUIInSearchResultView();
    if (searchResultCV->searchTF) searchResultCV->searchTF->setText(searchStr);
    if (searchResultCV->cancelBtn)
        searchResultCV->cancelBtn->addTarget([this](UIControl&) { tapCancelInResultAction(); },
                                             UIControlEventTouchUpInside);
    auto weak = weakOf(this);
    // This and the two blocks below are stored in a view the controller owns, hence the weak
    // captures.
    searchResultCV->tapSearchTFDoneBtnBlock = [weak](const std::string& text) {
        if (auto self = weak.lock()) self->tapSearchResultDoneWithText(text);
    };
    searchResultCV->pullRequestNextPageBlock = [weak](bool) {
        // resultPage is the last page asked for. A page without items steps it back, so the next
        // pull asks for the same one again.
        if (auto self = weak.lock()) self->requestTwoLayoutPage(self->resultPage + 1);
    };
    searchResultCV->tapSearchResultCellSelectBlock = [weak](const NSIndexPath& indexPath, CGRect rect,
                                                            bool isSecret, NSInteger secretIndex) {
        if (auto self = weak.lock())
            self->tapTwoLayoutCellWithIndexPath(indexPath, rect, isSecret, secretIndex);
    };
    resultPage = 0;
    requestTwoLayoutPage(1);
}

void SearchResultViewController::tapSearchResultDoneWithText(const std::string& text) {
    // The keyboard closes before the checks, so also for a word that is then refused.
    if (searchResultCV && searchResultCV->searchTF) searchResultCV->searchTF->resignFirstResponder();
    if (text.empty()) {
        ToolMgr::showHint(kEmptyWordHint);
        return;
    }
    if (ToolMgr::JudgeTheillegalCharacter(text)) {
        ToolMgr::showHint(kIllegalWordHint);
        return;
    }
    // Reached after both checks, so a refused word leaves the current word, page count and items
    // untouched and paging goes on as before.
    searchStr = text;
    resultPage = 0;
    requestTwoLayoutPage(1);
}

void SearchResultViewController::requestTwoLayoutPage(int page, std::function<void(bool)> done) {
    // Counted up before the answer arrives; finish steps it back if nothing came. The callback
    // done gets true or false when the answer is handled, but is not called if the controller has
    // gone by then.
    resultPage = page;
    lottieView = QVLottieMgr::addLottieLoadingWithLottieView(lottieView, view()->bounds(), view());
    auto weak = weakOf(this);
    // One handler serves both outcomes: a null pointer means the request failed. The pointer is
    // used during the call alone, so it may point to the callback's own argument.
    auto finish = [weak, page, done](const nlohmann::json* answer) {
        auto self = weak.lock();
        if (!self) return;
        QVLottieMgr::removeLottieLoadingViewWithLottieView(self->lottieView);
        self->lottieView.reset();
        std::vector<HotTagsModelPtr> items;
        // An answer without "data" or with a "list" that is no array ends up as no items, just
        // like a failed request, but without the error hint. Entries that are not objects are
        // skipped.
        const nlohmann::json* data = answer ? qvSafetyObjectForKey(*answer, "data") : nullptr;
        const nlohmann::json* list = data ? qvSafetyObjectForKey(*data, "list") : nullptr;
        if (list && list->is_array())
            for (const auto& entry : *list)
                if (entry.is_object()) items.push_back(HotTagsModel::initWithImgTitleModel(entry));
        if (!answer) ToolMgr::showHint(kRequestErrorHint);
        // If page 3 brings nothing the counter returns to 2; if page 1 brings nothing it becomes
        // 0.
        if (items.empty()) {
            // Asked again by the next pull.
            self->resultPage = std::max(0, page - 1);
            if (auto grid = self->searchResultCV) {
                // A first page without items empties both lists and shows the empty view. A later
                // one keeps what is already on screen and just ends the refresh.
                if (page == 1) {
                    self->resultDataArr.clear();
                    grid->resultDataArr.clear();
                    grid->createNullView();
                }
                grid->endRefreshInNextPage();
            }
            if (done) done(false);
            return;
        }
        // data cannot be null here: items come from its list, and the empty case has returned
        // above. A negative count is stored as 0.
        self->resultTotalPageCount = std::max(0, qvSafetyIntForKey(*data, "totalPageCount"));
        // Page 1 replaces the items, later pages are appended. With 20 items held and 20 more from
        // page 2 the list has 40; entries that occur twice are kept.
        if (page == 1) self->resultDataArr.clear();
        self->resultDataArr.insert(self->resultDataArr.end(), items.begin(), items.end());
        if (auto grid = self->searchResultCV) {
            // The grid has a list of its own, which must be brought up to date before it is
            // refreshed, or its indices would no longer match resultDataArr in
            // tapTwoLayoutCellWithIndexPath.
            grid->resultDataArr.assign(self->resultDataArr.begin(), self->resultDataArr.end());
            grid->createLivePhotoShowAndRefresh();
            grid->endRefreshInNextPage();
        }
        if (done) done(true);
    };
    NetworkManager::getSearchResultWithIsHotSearchWord(
        isHotSearchWord, searchStr, std::to_string(page), std::to_string(kTwoLayoutPageSize),
        [finish](const nlohmann::json& answer) { finish(&answer); },
        [finish](const NSError&) { finish(nullptr); });
}

void SearchResultViewController::tapTwoLayoutCellWithIndexPath(const NSIndexPath& indexPath,
                                                               const CGRect& rect, bool isSecret,
                                                               NSInteger secretIndex) {
    // The negative test comes before the cast. The upper bound refuses a tap whose index the list
    // no longer holds, for example after a new search emptied it.
    if (!searchResultCV || indexPath.item < 0 || std::size_t(indexPath.item) >= resultDataArr.size()) return;
    // The given rect is the fallback. If the grid can supply the cell, the origin is replaced by
    // its corner in this view, while the size stays that of rect.
    CGRect frame = rect;
    if (auto cell =
            searchResultCV->mainCV ? searchResultCV->mainCV->cellForItemAtIndexPath(indexPath) : nullptr)
        frame.origin = cell->convertPointToView(CGPointZero, view().get());
    auto detail = InteractionTranslationViewController::initWithImgUrl<PhotoDetailViewController>(
        resultDataArr[std::size_t(indexPath.item)]->visitUrl, frame, isSecret, int(secretIndex));
    detailVC = detail;
    detail->currentItemIndex = indexPath.item;
    // The detail works on its own list, so items loaded later reach it through the block below and
    // not by themselves.
    detail->tagPhotoArr.assign(resultDataArr.begin(), resultDataArr.end());
    detail->tagId = kDetailTagId;
    detail->comingType = kLiveComingType;
    detail->page = resultPage;
    detail->totalPageCount = resultTotalPageCount;
    auto weak = weakOf(this);
    std::weak_ptr<PhotoDetailViewController> weakDetail = detail;
    // The controller holds the detail in detailVC and the detail holds this block, so both are
    // captured weakly to avoid a cycle.
    detail->getNextDataArrBlock = [weak, weakDetail](bool, NSInteger) {
        auto self = weak.lock();
        if (!self) return;
        // Paging from the detail uses the same counter and list as the grid, so the grid behind it
        // grows too and zooming back to a newly loaded item can find its cell.
        self->requestTwoLayoutPage(self->resultPage + 1, [weak, weakDetail](bool gotItems) {
            auto self = weak.lock();
            auto detail = weakDetail.lock();
            if (!self || !detail) return;
            // The list is renewed before the detail is told of the result. Without new items it
            // stays as it is, but the detail is still told, so that its request comes to an end.
            if (gotItems) detail->tagPhotoArr.assign(self->resultDataArr.begin(), self->resultDataArr.end());
            detail->getNextPageToRefreshSuccess(gotItems);
        });
    };
    detail->tapBackToScrollCurrentIndex = [weak](NSInteger current) {
        auto self = weak.lock();
        auto cell = self && self->searchResultCV
                        ? self->searchResultCV->manualRefreshCollectionViewWithCurrentItemIndex(current)
                        : nullptr;
        // A missing cell, grid or controller all give the same frame, which the detail has to
        // recognise as no place to zoom to.
        if (!cell) return InteractionTranslationViewController::kCellNotVisibleFrame;
        return CGRect{cell->convertPointToView(CGPointZero, self->view().get()), cell->frame().size};
    };
    detail->moduleType = kDetailModuleType;
    detail->moduleCode = searchStr;
    detail->moduleTxt = searchStr;
    // Comes last, so that the detail has its list, page counts and blocks before it is shown.
    presentViewController(detail, true);
}
