/*
 * Lays out the search page with frames worked out from bounds(), so the view needs its final size
 * before configUIInSearchCV runs. The top bar comes first, the hot-word grid hangs below it, and
 * the first full grid adds the pager. createHotSearchBtn can run again when the words change and
 * replaces just the grid. Taps leave through the blocks, while the pages' scroll signals come back
 * to scrollToTop, whose expanded_ state also decides whether a rebuilt grid is visible.
 */
#include "Search/SearchCustomView.hpp"

#include <algorithm>
#include <cstdlib>

#include "Common/SafetyMuArr.hpp"
#include "Common/UIColorHex.hpp"
#include "Foundation/WeakSelf.hpp"
#include "Graphics/UIFont.hpp"
#include "Graphics/UIImage.hpp"
#include "UIKit/NSAttributedString.hpp"
#include "UIKit/UIColor.hpp"
#include "UIKit/UIDevice.hpp"

namespace {
constexpr const char* kBadgeImages[3] = {"searchvc_first_flag", "searchvc_second_flag", "searchvc_third_flag"};

// From iOS 13 the placeholder is styled as attributed text; below it, through the field's placeholder
// label.
bool hasAttributedPlaceholders() {
    return std::atoi(UIDevice::currentDevice().systemVersion().c_str()) >= 13;
}

// A picture that fails to load counts as zero size, so the frames built from it stay valid and the
// null pointer is not followed.
CGSize imageSize(const UIImagePtr& image) {
    return image ? image->size() : CGSizeZero;
}
}  // namespace

SearchCustomViewPtr SearchCustomView::initWithFrame(const CGRect& frame) {
    return std::make_shared<SearchCustomView>(frame);
}

SearchCustomView::SearchCustomView(const CGRect& frame) : UIView(frame) {}

void SearchCustomView::configUIInSearchCV() {
    // This has to come first, because createHotSearchBtn reads the frame of searchBarBtn. The
    // second call does nothing while there are no words and can be repeated once they arrive.
    createTopSearchBar();
    createHotSearchBtn();
}

void SearchCustomView::createTopSearchBar() {
    const CGFloat width = bounds().size.width;

    cancelBtn = UIButton::buttonWithType(UIButtonType::Custom);
    cancelBtn->setTitle("取消", UIControlStateNormal);
    cancelBtn->setTitleColor(UIColorHex::colorWithHexString("161922"), UIControlStateNormal);
    cancelBtn->titleLabel()->setFont(UIFont::systemFontOfSize(16));
    // The cancel title is measured before the bar is laid out, since the bar gets the width that
    // the title leaves over.
    const CGSize title = cancelBtn->titleLabel()->intrinsicContentSize();

    const CGFloat barHeight = width * 40 / 375;
    const CGFloat barTop = (44 - barHeight) / 2;
    // For a width of 375 and a title 32 wide the bar gets 375 - 56 - 12 = 307. It spans 12 to 319,
    // the cancel button 331 to 363, and 12 remain at the right edge. The max keeps a very narrow
    // view from giving a negative width.
    const CGFloat barWidth = std::max<CGFloat>(0, width - (title.width + 24) - 12);
    searchBarBtn = UIButton::buttonWithType(UIButtonType::Custom);
    searchBarBtn->setBackgroundColor(UIColorHex::colorWithHexString("F0F0F0"));
    searchBarBtn->layer()->setCornerRadius(18);
    searchBarBtn->setClipsToBounds(true);
    searchBarBtn->setFrame(CGRectMake(12, barTop, barWidth, barHeight));
    addSubview(searchBarBtn);

    auto iconImage = UIImage::imageNamed("search_leftiv_img");
    const CGSize iconSize = imageSize(iconImage);
    auto icon = std::make_shared<UIImageView>(iconImage);
    // The icon is a subview of this view and not of the bar button, so its frame adds the bar's
    // own left edge of 12 and its top.
    icon->setFrame(CGRectMake(12 + 10, barTop + (barHeight - iconSize.height) / 2, iconSize.width, iconSize.height));
    addSubview(icon);

    const CGFloat fieldX = CGRectGetMaxX(icon->frame()) + 12;
    // The field runs from 12 after the icon to the bar's right edge, and lies over the bar as a
    // sibling.
    searchTF = std::make_shared<UITextField>(
        CGRectMake(fieldX, barTop, std::max<CGFloat>(0, CGRectGetMaxX(searchBarBtn->frame()) - fieldX), barHeight));
    searchTF->setTextColor(UIColorHex::colorWithHexString("81818F"));
    if (hasAttributedPlaceholders()) {
        NSAttributes placeholder;
        placeholder.foregroundColor = UIColorHex::colorWithHexString("81818F");
        placeholder.font = UIFont::systemFontOfSize(16);
        searchTF->setAttributedPlaceholder(std::make_shared<NSAttributedString>(kPlaceholder, placeholder));
    } else {
        searchTF->setPlaceholder(kPlaceholder);
        searchTF->setPlaceholderLabelTextColor(UIColorHex::colorWithHexString("81818F"));
        searchTF->setPlaceholderLabelFont(UIFont::systemFontOfSize(16));
    }
    searchTF->setClearButtonMode(UITextFieldViewMode::WhileEditing);
    searchTF->returnKeyType = UIReturnKeyType::Search;
    searchTF->delegate = std::shared_ptr<UITextFieldDelegate>(sharedOf(this));
    addSubview(searchTF);

    // The button is 10 taller than its title and centred on the bar: a title 20 high gives a
    // button of 30, placed 5 below the top of a bar 40 high.
    const CGFloat cancelHeight = title.height + 10;
    cancelBtn->setFrame(CGRectMake(CGRectGetMaxX(searchBarBtn->frame()) + 12,
                                   barTop + (barHeight - cancelHeight) / 2, title.width, cancelHeight));
    addSubview(cancelBtn);
}

void SearchCustomView::createHotSearchBtn() {
    // Leaves before the old grid is touched, so emptying searchDataArr and calling this again
    // keeps the previous words on screen.
    if (searchDataArr.empty()) return;
    const CGFloat width = bounds().size.width;
    // Removing the scroll view takes its cells along, so a rebuild does not stack new cells on old
    // ones.
    if (searchView) searchView->removeFromSuperview();

    // The heading is made with the first grid and reused afterwards; its frame anchors each later
    // grid.
    if (!hotSearchIV) {
        auto flag = UIImage::imageNamed("searchvc_hotsearch_flag");
        const CGSize flagSize = imageSize(flag);
        hotSearchIV = std::make_shared<UIImageView>(flag);
        hotSearchIV->setFrame(
            CGRectMake(12, CGRectGetMaxY(searchBarBtn->frame()) + 20, flagSize.width, flagSize.height));
        addSubview(hotSearchIV);

        hotSearchLab = std::make_shared<UILabel>();
        hotSearchLab->setText("热门搜索");
        hotSearchLab->setFont(UIFont::boldSystemFontOfSize(15));
        hotSearchLab->setTextColor(UIColorHex::colorWithHexString("161922"));
        const CGFloat labelX = CGRectGetMaxX(hotSearchIV->frame()) + 5;
        const CGFloat labelHeight = hotSearchLab->intrinsicContentSize().height;
        hotSearchLab->setFrame(CGRectMake(labelX, CGRectGetMidY(hotSearchIV->frame()) - labelHeight / 2,
                                          std::max<CGFloat>(0, width - labelX), labelHeight));
        addSubview(hotSearchLab);
    }

    searchView = std::make_shared<UIScrollView>(
        CGRectMake(0, CGRectGetMaxY(hotSearchIV->frame()) + 20, width, kGridRows * kCellHeight));
    searchView->showsVerticalScrollIndicator = false;
    searchView->setScrollEnabled(false);
    // A rebuilt grid is added after the pager and so lies above it. While the pager is raised the
    // grid has to start hidden or it would cover the lists; collapsing shows it again.
    searchView->setHidden(expanded_);
    addSubview(searchView);

    // The cells belong to this view and hold the tap closure, so a strong pointer in it would form
    // a cycle and keep the view alive.
    auto weak = weakOf(this);
    const NSInteger count = NSInteger(searchDataArr.size());
    for (NSInteger row = 0; row < kGridRows; ++row) {
        for (NSInteger column = 0; column < kGridColumns; ++column) {
            const NSInteger e = row * kGridColumns + column;
            // This leaves the whole method, not just the loop: with seven words it returns at e =
            // 7 and the pager below is not reached. Words after the ninth get no cell.
            if (e >= count) return;
            auto cell = UIButton::buttonWithType(UIButtonType::Custom);
            // The frame is relative to the scroll view. In a width of 375 the sixth word, e = 5,
            // is in row 1, column 2, at x = 250, y = 40, and is 125 wide.
            const CGRect cellFrame = CGRectMake(width * column / kGridColumns, row * kCellHeight,
                                                width / kGridColumns, kCellHeight);
            cell->setFrame(cellFrame);
            // The tag carries the word's index to tapHotSearchBtn, which subtracts the same base.
            cell->tag = long(e + kHotWordTagBase);
            cell->addTarget(
                [weak](UIControl& control) {
                    if (auto self = weak.lock()) self->tapHotSearchBtn(static_cast<UIButton&>(control));
                },
                UIControlEventTouchUpInside);
            searchView->addSubview(cell);

            // Badges and rank numbers sit in the cell's coordinates.
            if (e < 3) {
                auto badge = UIImage::imageNamed(kBadgeImages[e]);
                const CGSize size = imageSize(badge);
                auto badgeIV = std::make_shared<UIImageView>(badge);
                badgeIV->setFrame(CGRectMake(30.5, (kCellHeight - size.height) / 2, size.width, size.height));
                cell->addSubview(badgeIV);
            } else {
                auto rank = std::make_shared<UILabel>();
                rank->setText(std::to_string(e + 1));
                rank->setFont(UIFont::fontWithName("HYLiLiangHeiJ", 14));
                rank->setTextAlignment(NSTextAlignment::Center);
                rank->setBackgroundColor(UIColor::clearColor());
                // Cells e = 3, 4 and 5 take entries 0, 1 and 2, and later ones the last entry. The
                // colour list therefore needs at least three entries for a full grid; at() throws
                // if it is shorter.
                const std::size_t colour = e < 6 ? std::size_t(e - 3) : searchTitleBtnColorArr.size() - 1;
                rank->setTextColor(UIColorHex::colorWithHexString(searchTitleBtnColorArr.at(colour)));
                const CGSize size = rank->intrinsicContentSize();
                rank->setFrame(CGRectMake(30.5, (kCellHeight - size.height) / 2, size.width, size.height));
                cell->addSubview(rank);
            }

            auto word = std::make_shared<UILabel>();
            // The pointer is followed without a check, so searchDataArr must hold no null models.
            word->setText(searchDataArr[std::size_t(e)]->hotSearchName);
            word->setFont(UIFont::systemFontOfSize(14));
            word->setTextAlignment(NSTextAlignment::Left);
            word->setTextColor(UIColorHex::colorWithHexString("161922")->colorWithAlphaComponent(0.7));
            const CGSize size = word->intrinsicContentSize();
            // The word starts 55.5 into the cell and is kept inside it: a cell 125 wide leaves at
            // most 69.5, and a longer word is truncated by its label.
            const CGFloat wordWidth = std::min<CGFloat>(size.width, std::max<CGFloat>(0, cellFrame.size.width - 55.5));
            word->setFrame(CGRectMake(55.5, (kCellHeight - size.height) / 2, wordWidth, size.height));
            cell->addSubview(word);
        }
    }
    // Reached only after all nine cells are built. A later full grid finds the pager and keeps it,
    // with its loaded lists.
    if (!pageView) constructPageView();
}

// Creates the two pages side by side, wires their signals to this view and hands them to the
// pager. With a height of 800 the pager is 741 high; each page starts 40 down and is 701 high, so
// it ends at the pager's bottom.
void SearchCustomView::constructPageView() {
    const CGFloat width = bounds().size.width;
    const CGFloat h = bounds().size.height - 59;
    pageSubViewMuArr.clear();
    auto weak = weakOf(this);
    std::vector<UIViewPtr> pages;
    for (NSInteger k = 0; k < 2; ++k) {
        auto page = SearchSubPageView::initWithFrame(CGRectMake(width * k, 40, width, h - 40), k);
        // The live page asks for its data at once and is the current page from the start. The
        // static page waits until it is selected, in selectedAtIndexDelegatePageView.
        if (k == SearchSubPageView::kTypeLive) {
            page->extensionRequetNetData();
            currentSubPageView = page;
        }
        page->tapCellSelectedBlock = [weak](NSInteger type, NSInteger index, const std::string& url, bool isSecret,
                                            NSInteger secretIndex, const SearchItems& items,
                                            const UICollectionViewCellPtr& cell, const CGRect& itemRect) {
            auto self = weak.lock();
            if (!self || !self->tapCellSelectedBlock) return;
            // The owner gets the cell's place in this view's coordinates, with the size the page
            // reported. Without a cell the origin falls back to (0, 0), but the tap is still
            // passed on.
            const CGPoint origin = cell ? cell->convertPointToView(CGPointZero, self.get()) : CGPointZero;
            self->tapCellSelectedBlock(type == SearchSubPageView::kTypeLive, index, url, isSecret, secretIndex,
                                       items, CGRectMake(origin.x, origin.y, itemRect.size.width,
                                                         itemRect.size.height));
        };
        page->scrollToTop = [weak](bool toTop, CGFloat zoomHeight) {
            if (auto self = weak.lock()) self->scrollToTop(toTop, zoomHeight);
        };
        // The same pages go into two lists in the same order: the typed one is looked up by page
        // index later, the other is what the pager takes.
        pageSubViewMuArr.push_back(page);
        pages.push_back(page);
    }
    // scrollToTop reads this value back as the top to return to when collapsing.
    pageViewY = kPageViewY;
    pageViewHeight = h;
    pageView = PageControlSuperView::initWithFrame(
        CGRectMake(0, kPageViewY, width, h), {"动态壁纸", "静态壁纸"}, UIColor::colorWithRed(146 / 255.0, 146 / 255.0, 146 / 255.0, 1),
        UIColor::colorWithRed(255 / 255.0, 54 / 255.0, 133 / 255.0, 1), 16, 16, pages, 30, 0, 40,
        UIColor::clearColor(), CGSizeZero, 2);
    addSubview(pageView);
    pageView->delegate = std::shared_ptr<PageControlSuperViewDelegate>(sharedOf(this));
}

void SearchCustomView::tapHotSearchBtn(UIButton& button) {
    // Undoes the offset set in the grid: tag 1004 reports index 4.
    if (tapSearchTitleBtnBlock) tapSearchTitleBtnBlock(NSInteger(button.tag) - kHotWordTagBase);
}

bool SearchCustomView::textFieldShouldReturn(UITextField& textField) {
    // Only this view's own field reports its text. The keyboard is not dismissed here, so that is
    // left to the block's owner.
    if (&textField == searchTF.get() && tapSearchTFButtonBlock) tapSearchTFButtonBlock(textField.text());
    return true;
}

void SearchCustomView::selectedAtIndexDelegatePageView(NSInteger index, PageControlSuperView&) {
    // A negative index is dropped before the cast, which would turn -1 into a huge unsigned
    // number.
    if (index < 0) return;
    auto* page = qvSafetyMutableArrObjectAtIndex(pageSubViewMuArr, std::size_t(index));
    if (!page || !*page) return;
    // The current page is what backGetScrollListViewWithCurretnItemIndex searches, so it has to
    // follow each switch.
    currentSubPageView = *page;
    if (index == SearchSubPageView::kTypeStatic) (*page)->extensionRequetNetData();
}

CGRect SearchCustomView::backGetScrollListViewWithCurretnItemIndex(NSInteger index) {
    // Looks only in the page now selected, so the index must belong to that page's list.
    auto cell = currentSubPageView ? currentSubPageView->manualRefreshCollectionViewWithCurrentItemIndex(index)
                                   : nullptr;
    if (!cell) return CGRectMake(0, 0, 0.1, 0.1);
    const CGPoint origin = cell->convertPointToView(CGPointZero, this);
    return CGRectMake(origin.x, origin.y, cell->frame().size.width, cell->frame().size.height);
}

void SearchCustomView::scrollToTop(bool toTop, CGFloat) {
    // Pages may repeat the same signal while scrolling; only a change of state passes, so a
    // running animation is not restarted.
    if (!pageView || toTop == expanded_) return;
    expanded_ = toTop;
    const CGFloat width = bounds().size.width;
    const CGFloat height = bounds().size.height;
    auto weak = weakOf(this);
    if (toTop) {
        // With a width of 375 the bar ends at 42, so the pager rises to 57; in a view 800 high it
        // becomes 743 high and reaches the bottom.
        const CGFloat top = CGRectGetMaxY(searchBarBtn->frame()) + 15;
        UIView::animateWithDuration(
            kExpandDuration,
            [weak, top, width, height] {
                if (auto self = weak.lock()) self->pageView->setFrame(CGRectMake(0, top, width, height - top));
            },
            [weak](bool) {
                // The grid is hidden only once the pager has covered it. The state is checked
                // again because a collapse within the half second has already shown the grid, and
                // this late completion would otherwise hide it.
                auto self = weak.lock();
                if (self && self->expanded_) self->uiStateWithIsHidden(true);
            });
        return;
    }
    // Only the top moves on the way down; the pager keeps the height it had when raised.
    const CGFloat currentHeight = pageView->frame().size.height;
    UIView::animateWithDuration(kCollapseDuration, [weak, width, currentHeight] {
        if (auto self = weak.lock()) self->pageView->setFrame(CGRectMake(0, self->pageViewY, width, currentHeight));
    });
    // Shown at once and not on completion, so the grid is already there as the pager slides off
    // it.
    uiStateWithIsHidden(false);
}

void SearchCustomView::uiStateWithIsHidden(bool hidden) {
    // The three pieces do not exist before the first grid, hence the checks.
    if (hotSearchIV) hotSearchIV->setHidden(hidden);
    if (hotSearchLab) hotSearchLab->setHidden(hidden);
    if (searchView) searchView->setHidden(hidden);
}
