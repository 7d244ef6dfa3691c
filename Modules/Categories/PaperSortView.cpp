/*
 * Shows a category browser: a column of kind buttons on the left and one grid on the right that is
 * reused for whichever kind is picked. Picking a kind sets btnIndex, reloads the grid and, if that
 * kind has no categories yet, requests them. Two kinds then fetch the groups of their categories
 * one after another, and a section shows one category's groups; the other two show the categories
 * themselves as items. The grid's callbacks read btnIndex and the per-kind lists when they run, so
 * state must be changed before the reload.
 */
#include "Categories/PaperSortView.hpp"

#include <algorithm>
#include <map>

#include "Backend/NetworkManager.hpp"
#include "Common/QVAnalysisMgr.hpp"
#include "Common/ScreenMetrics.hpp"
#include "Common/StaticPaperCollectionViewCell.hpp"
#include "Common/ToolMgr.hpp"
#include "Common/UIButtonCustomBtn.hpp"
#include "Common/UIColorHex.hpp"
#include "Foundation/DispatchQueue.hpp"
#include "Foundation/WeakSelf.hpp"
#include "Graphics/UIFont.hpp"
#include "Graphics/UIImage.hpp"
#include "UIKit/UICollectionViewFlowLayout.hpp"
#include "UIKit/UIImageView.hpp"
#include "UIKit/UIImageViewWebImage.hpp"
#include "UIKit/UILabel.hpp"
#include "UIKit/UIScreen.hpp"

namespace {

// Both name tables are indexed by kind, so their order has to match kLayouts and the kKind
// constants.
const char* const kKindNames[PaperSortView::kKindCount] = {"壁纸", "头像", "动漫", "颜色"};
const char* const kKindLabels[PaperSortView::kKindCount] = {"点击壁纸次数", "点击头像次数", "点击动漫次数",
                                                             "点击颜色次数"};

// Per kind: the cap of a 壁纸 or 动漫 section, the item size, the spacings and the header of 头像 and 颜色.
struct KindLayout {
    // Limits a collapsed section and also sets how many placeholders are shown before groups
    // arrive. The zeros belong to kinds without groups, for which numberOfItems returns before
    // using it.
    NSInteger cap;
    CGSize item;
    CGFloat interItem;
    CGFloat line;
    // Null means the section takes its title from its category.
    const char* fixedTitle;
};
// In a view 375 wide the grid is 279 wide, or 258 inside its insets. Three items of 82 with two
// gaps of 6 fill that exactly, as do two of 126 with one gap of 6; of the 40 wide circles four
// fit, taking 223. Changing a width or gap here can drop a column.
const KindLayout kLayouts[PaperSortView::kKindCount] = {
    {6, {82, 159}, 6, 12, nullptr},
    {0, {82, 107}, 6, 12, "近期热门"},
    {4, {126, 102}, 6, 12, nullptr},
    {0, {40, 40}, 21, 30, "颜色分类"},
};

// Tells the kinds with a second level of data from those whose categories are the items; requests,
// counts, headers and taps all branch on it.
bool hasGroups(NSInteger kind) {
    return kind == PaperSortView::kKindPaper || kind == PaperSortView::kKindComics;
}

UIColorPtr placeholderColor() {
    return UIColorHex::colorWithHexString("FFF0EA");
}

// A text field of a JSON object as the platform would hand it on: a string as it is, a number as its
// digits, anything else empty.
std::string textOf(const nlohmann::json& object, const char* key) {
    // find needs an object, so an element of another type is answered with an empty text. An id
    // sent as 12 becomes "12", while null, true or a nested array becomes empty.
    if (!object.is_object()) return "";
    const auto it = object.find(key);
    if (it == object.end()) return "";
    if (it->is_string()) return it->get<std::string>();
    if (it->is_number_integer()) return std::to_string(it->get<long long>());
    if (it->is_number()) return it->dump();
    return "";
}

void removeSubviews(const UIViewPtr& view) {
    // The loop runs over a copy, because removing a subview changes the parent's own list.
    const auto old = view->subviews();
    for (const auto& subview : old) subview->removeFromSuperview();
}

}  // namespace

// The set-up cannot move into the constructor, since it calls sharedOf(this), which needs a shared
// pointer to exist already. The layout comes first because reqeustNetData puts its buttons into
// the left column, and the spinner is added last, over the finished layout.
PaperSortViewPtr PaperSortView::initWithFrame(const CGRect& frame) {
    auto view = std::make_shared<PaperSortView>(frame);
    view->creatUIInPaperSortView();
    view->reqeustNetData();
    view->addLottieView();
    return view;
}

PaperSortView::PaperSortView(const CGRect& frame) : UIView(frame) {}

// The match is on the whole name: "红" gives F9423B, whereas "红色" is not in the table and gives
// null.
UIColorPtr PaperSortView::colorForName(const std::string& name) {
    static const std::map<std::string, const char*> table = {
        {"黑", "272829"}, {"褐", "5C4400"}, {"灰", "D4D5D6"}, {"白", "FFFFFF"},
        {"红", "F9423B"}, {"橙", "FB722F"}, {"粉", "FC9493"}, {"黄", "FDD225"},
        {"紫", "DD89F9"}, {"绿", "91DD6B"}, {"蓝", "50AEFF"},
    };
    const auto it = table.find(name);
    return it == table.end() ? nullptr : UIColorHex::colorWithHexString(it->second);
}

const char* PaperSortView::eventLabelForKind(NSInteger kind) {
    return kind >= 0 && kind < kKindCount ? kKindLabels[kind] : "";
}

// Returns the list itself, so callers append to the stored data. A kind outside the four cases
// lands on the 壁纸 list, which is why callers check the range first.
std::vector<SortModelPtr>& PaperSortView::level2List(NSInteger kind) {
    switch (kind) {
        case kKindAvatar: return avatarDataList1MuArr;
        case kKindComics: return comicsDataList1MuArr;
        case kKindColor: return colorDataList1MuArr;
        default: return paperDataList1MuArr;
    }
}

// The outer index is the category's position, which is also the section number; the inner list
// holds that category's groups in answer order.
std::vector<PaperSortView::Groups>& PaperSortView::level3List(NSInteger kind) {
    switch (kind) {
        case kKindAvatar: return avatarDataListMuArr;
        case kKindComics: return comicsDataListMuArr;
        case kKindColor: return colorDataListMuArr;
        default: return paperDataListMuArr;
    }
}

// The range is tested first because kind is then used as an array index.
bool PaperSortView::isRequestingLevel2(NSInteger kind) const {
    return kind >= 0 && kind < kKindCount && requestingLevel2_[std::size_t(kind)];
}

// --- Layout -----------------------------------------------------------------------------------------------

void PaperSortView::creatUIInPaperSortView() {
    // The order matters: the left column is placed under the search bar's frame, and the grid is
    // sized from the right pane that the left column's method creates.
    auto self = sharedOf(this);
    createTopNavViewWithSuperView(self);
    createLeftSVWithSuperView(self);
    createRightCollectV();
}

void PaperSortView::createTopNavViewWithSuperView(const UIViewPtr& superView) {
    const CGFloat top = isTallScreen() ? 56.5 : 32.5;
    // 40 on the left is for the back button, which leaves 12 free on the right: at a width of 375
    // the bar is 323 wide and ends at 363.
    const CGFloat barWidth = bounds().size.width - 52;

    searchBarBtn = UIButton::buttonWithType(UIButtonType::Custom);
    searchBarBtn->setBackgroundColor(UIColorHex::colorWithHexString("F0F0F0"));
    searchBarBtn->layer()->setCornerRadius(18);
    searchBarBtn->setClipsToBounds(true);
    searchBarBtn->setFrame(CGRectMake(40, top, barWidth, 35));
    superView->addSubview(searchBarBtn);

    auto icon = std::make_shared<UIImageView>(UIImage::imageNamed("search_leftiv_img"));
    const CGSize iconSize = icon->image() ? icon->image()->size() : CGSizeZero;
    // Places the words left of the middle and the icon 15 before them. With a bar of 323 and an
    // icon 16 wide, the words start at 161.5 - 16 - 15 = 130.5 and the icon runs from 99.5 to
    // 115.5. A missing image counts as zero size.
    const CGFloat carouselX = barWidth / 2 - iconSize.width - 15;
    icon->setFrame(CGRectMake(carouselX - 15 - iconSize.width, (35 - iconSize.height) / 2, iconSize.width,
                              iconSize.height));
    icon->setUserInteractionEnabled(false);
    searchBarBtn->addSubview(icon);
    updownCarouselV = UpDownCarouselView::initWithFrame(CGRectMake(carouselX, 0, barWidth - carouselX, 35));
    // The words only show: a tap anywhere on the bar belongs to the bar.
    updownCarouselV->setUserInteractionEnabled(false);
    searchBarBtn->addSubview(updownCarouselV);

    backBtn = UIButton::buttonWithType(UIButtonType::Custom);
    backBtn->setImage(UIImage::imageNamed("blackback_img"), UIControlStateNormal);
    backBtn->setFrame(CGRectMake(0, top, 40, 35));
    superView->addSubview(backBtn);
}

void PaperSortView::createLeftSVWithSuperView(const UIViewPtr& superView) {
    // Both panes start 6 below the search bar, at 97.5 on a tall screen and 73.5 otherwise; the
    // height is held at zero or more for a view shorter than that.
    const CGFloat top = CGRectGetMaxY(searchBarBtn->frame()) + 6;
    const CGFloat height = std::max<CGFloat>(0, bounds().size.height - top);
    leftSV = std::make_shared<UIScrollView>(CGRectMake(0, top, 80, height));
    leftSV->setBackgroundColor(UIColorHex::colorWithHexString("FFF3EE"));
    leftSV->contentInsetAdjustmentBehavior = UIScrollViewContentInsetAdjustmentBehavior::Never;
    superView->addSubview(leftSV);

    // The content height comes from the screen and not from this view: a tall screen of 812 gives
    // 770. When the view fills the screen this exceeds the column's own height, so the column can
    // scroll.
    const CGFloat contentHeight = UIScreen::mainScreen().bounds().size.height - (isTallScreen() ? 42 : 8);
    leftSVContentV = std::make_shared<UIView>(CGRectMake(0, 0, 80, contentHeight));
    leftSVContentV->setBackgroundColor(UIColor::whiteColor());
    leftSV->addSubview(leftSVContentV);
    leftSV->setContentSize(CGSizeMake(80, contentHeight));

    rightView = std::make_shared<UIView>(
        CGRectMake(80, top, std::max<CGFloat>(0, bounds().size.width - 80), height));
    rightView->setBackgroundColor(UIColorHex::colorWithHexString("FFF3EE"));
    superView->addSubview(rightView);
}

void PaperSortView::createRightCollectV() {
    // Serves as both builder and refresh: callers use it after a data or state change, and once
    // the grid exists it just reloads.
    if (mainCollectV) {
        mainCollectV->reloadData();
        return;
    }
    const CGSize pane = rightView->bounds().size;
    // The same bottom margin as the left column's content uses, in addition to the 8 above the
    // grid.
    const CGFloat bottom = isTallScreen() ? 42 : 8;
    auto grid = std::make_shared<SuperCollectionView>(
        CGRectMake(8, 8, std::max<CGFloat>(0, pane.width - 16), std::max<CGFloat>(0, pane.height - 8 - bottom)),
        std::make_shared<UICollectionViewFlowLayout>());
    grid->initCVInQVUseCellClassWithBGColor(
        UIColor::whiteColor(), true, CGSizeMake(UIScreen::mainScreen().bounds().size.width, 50), CGSizeZero,
        kHeaderId, "", SuperCollectionView::cellClass<StaticPaperCollectionViewCell>(), kCellId);
    grid->layer()->setCornerRadius(10);
    grid->setClipsToBounds(true);
    grid->contentInsetAdjustmentBehavior = UIScrollViewContentInsetAdjustmentBehavior::Never;

    // The grid is owned through this view, so its callbacks hold the view weakly and fall back to
    // zero counts and sizes once it is gone.
    auto weak = weakOf(this);
    grid->numberSectionsInCV = [weak](UICollectionView&) {
        auto self = weak.lock();
        return self ? self->numberOfSections() : NSInteger(0);
    };
    grid->numberItems = [weak](UICollectionView&, NSInteger section) {
        auto self = weak.lock();
        return self ? self->numberOfItems(section) : NSInteger(0);
    };
    grid->sizeForItem = [weak](UICollectionView&, UICollectionViewLayout&, const NSIndexPath&) {
        auto self = weak.lock();
        return self ? self->itemSize() : CGSizeZero;
    };
    grid->horizontalDis = [weak](UICollectionView&, UICollectionViewLayout&, NSInteger) {
        auto self = weak.lock();
        // btnIndex is used here without a check; selectedIndexBtnWithIndex refuses indexes outside
        // the kind list, and that keeps this lookup in range.
        return self ? kLayouts[self->btnIndex].interItem : CGFloat(0);
    };
    grid->verticalDis = [weak](UICollectionView&, UICollectionViewLayout&, NSInteger) {
        auto self = weak.lock();
        return self ? kLayouts[self->btnIndex].line : CGFloat(0);
    };
    grid->insetForSectionAtIndex = [](UICollectionView&, UICollectionViewLayout&, NSInteger) {
        return UIEdgeInsetsMake(10.5, 10.5, 10.5, 10.5);
    };
    grid->sectionHeader = [weak](UICollectionView& view, const std::string& kind,
                                 const NSIndexPath& indexPath) -> UICollectionReusableViewPtr {
        auto self = weak.lock();
        // A header must be returned even without the view, so a dequeued one is handed back as it
        // is.
        if (!self) return view.dequeueReusableSupplementaryViewOfKind(kind, kHeaderId, indexPath);
        return self->sectionHeader(view, kind, indexPath);
    };
    grid->cellForItem = [weak](UICollectionView& view,
                               const NSIndexPath& indexPath) -> UICollectionViewCellPtr {
        auto self = weak.lock();
        if (!self) return view.dequeueReusableCellWithReuseIdentifier(kCellId, indexPath);
        return self->configureCell(view, indexPath);
    };
    grid->didSelectItem = [weak](UICollectionView& view, const NSIndexPath& indexPath) {
        if (auto self = weak.lock()) self->didSelect(view, indexPath);
    };
    mainCollectV = grid;
    rightView->addSubview(grid);
}

// --- Kinds ------------------------------------------------------------------------------------------------

void PaperSortView::reqeustNetData() {
    // No request is sent from here directly: the four kinds are fixed, and building their buttons
    // selects the first one, which starts the first request. Position in titleMuArr and sortType
    // are the same number, which the rest of the view relies on.
    titleMuArr.clear();
    for (int k = 0; k < kKindCount; ++k) {
        auto kind = std::make_shared<SortModel>();
        kind->sortName = kKindNames[k];
        kind->sortType = k;
        // The kind's own category: the one its category-info request names.
        kind->sortId = NetworkManager::staticCategoryIdAtIndex(k + kCategoryInfoOffset);
        titleMuArr.push_back(kind);
    }
    createSubViewInLeftSV();
}

void PaperSortView::createSubViewInLeftSV() {
    // Old buttons go first, so that running this again does not stack a second set over them.
    for (const auto& button : svSubBtnMuArr) button->removeFromSuperview();
    svSubBtnMuArr.clear();
    const CGFloat contentWidth = leftSVContentV->bounds().size.width;
    for (std::size_t position = 0; position < titleMuArr.size(); ++position) {
        auto button = UIButtonCustomBtn::BtnInitWithBGName("", titleMuArr[position]->sortName,
                                                           UIColorHex::colorWithHexString("9D9EA3"), "", 15,
                                                           UIColor::whiteColor());
        button->setTitleColor(UIColorHex::colorWithHexString("FF004C"), UIControlStateSelected);
        button->layer()->setCornerRadius(10);
        button->setClipsToBounds(true);
        // Centres the 69 wide button in the column, 5.5 from each side of 80, and puts the tops at
        // 4, 74, 144 and 214.
        button->setFrame(CGRectMake((contentWidth - 69) / 2, 4 + 70 * CGFloat(position), 69, 40));
        // The button belongs to this view and never leaves it.
        button->addTarget(
            this, [this](UIControl& control) { tapLeftSVSubBtnAction(static_cast<UIButton&>(control)); },
            UIControlEventTouchUpInside);
        leftSVContentV->addSubview(button);
        svSubBtnMuArr.push_back(button);
    }
    // Needs the buttons in place, since it also colours them.
    selectedIndexBtnWithIndex(0);
}

// Finds the button by identity, and its position then serves as the kind. A button that is not in
// the list is ignored.
void PaperSortView::tapLeftSVSubBtnAction(const UIButton& button) {
    const auto it = std::find_if(svSubBtnMuArr.begin(), svSubBtnMuArr.end(),
                                 [&](const UIButtonPtr& b) { return b.get() == &button; });
    if (it == svSubBtnMuArr.end()) return;
    // The grid is shared by the kinds, so without this the new kind would open at the old one's
    // scroll position.
    if (mainCollectV) mainCollectV->setContentOffset(CGPointMake(0, 0));
    selectedIndexBtnWithIndex(NSInteger(it - svSubBtnMuArr.begin()));
}

void PaperSortView::selectedIndexBtnWithIndex(NSInteger index) {
    // Guards btnIndex, which other methods use as a table index unchecked.
    if (index < 0 || index >= NSInteger(titleMuArr.size())) return;
    for (std::size_t i = 0; i < svSubBtnMuArr.size(); ++i) {
        const bool selected = NSInteger(i) == index;
        svSubBtnMuArr[i]->setBackgroundColor(selected ? UIColorHex::colorWithHexString("FFF3EE")
                                                       : UIColor::whiteColor());
        svSubBtnMuArr[i]->setSelected(selected);
    }
    // Must be set before the grid is refreshed, because the refresh reads the counts, sizes and
    // cells of the kind it names.
    btnIndex = index;
    QVAnalysisMgr::qvUmengClickEvent(kEventId, eventLabelForKind(index));
    createRightCollectV();
    // A kind with categories is not asked for again. After a failed or empty answer its list is
    // still empty, so picking the kind once more repeats the request.
    if (level2List(index).empty()) requestList2DataWithSortType(titleMuArr[std::size_t(index)]->sortType);
}

// --- Requests ---------------------------------------------------------------------------------------------

void PaperSortView::requestList2DataWithSortType(NSInteger kind) {
    // One request per kind may be under way. Without the flag, picking a kind twice before its
    // answer would append its categories twice.
    if (kind < 0 || kind >= kKindCount || requestingLevel2_[std::size_t(kind)]) return;
    requestingLevel2_[std::size_t(kind)] = true;
    auto weak = weakOf(this);
    NetworkManager::requestStaticPaperGetCategoryInfoWithCategoryType(
        int(kind) + kCategoryInfoOffset, [weak, kind](const nlohmann::json* answer, bool success) {
            auto self = weak.lock();
            if (!self) return;
            // Lowered before the answer is checked, so that a failure does not block the next
            // attempt.
            self->requestingLevel2_[std::size_t(kind)] = false;
            // Scheduled ahead of the checks as well: the spinner goes away after the delay whether
            // the request succeeded or not.
            DispatchQueue::main()->after(kSpinnerDelay, [weak] {
                if (auto view = weak.lock()) view->removeLottieView();
            });
            // The key is tested before it is read, because operator[] on a constant JSON object
            // has no defined result for a missing key.
            if (!success || !answer || !answer->is_object() || !answer->contains("data") ||
                !(*answer)["data"].is_array())
                return;
            auto& list = self->level2List(kind);
            long position = 0;
            for (const auto& element : (*answer)["data"]) {
                // An element that is not an object still gets a model, with empty texts, so
                // sortType2 counts the elements of the answer without gaps.
                auto model = std::make_shared<SortModel>();
                model->sortType2 = position++;
                model->sortId2 = textOf(element, "id");
                model->sortName2 = textOf(element, "name");
                model->sorticon2 = textOf(element, "icon");
                if (kind == kKindColor) model->sortColor2 = colorForName(model->sortName2);
                list.push_back(model);
            }
            // For these kinds the refresh waits until the groups are in, and the grid meanwhile
            // keeps its placeholders. An empty category list has no first id to start from and
            // goes straight to the refresh.
            if (hasGroups(kind) && !list.empty()) {
                self->requestList3GroupWithCategoryId(list.front()->sortId2, 0, kind);
                return;
            }
            self->createRightCollectV();
        });
}

// Loads the groups of the category at position sortType3, then calls itself for the next one. With
// three categories it runs for 0, 1 and 2, and at next = 3 it refreshes the grid. Going one at a
// time keeps the stored order equal to the category order, which parallel requests could not
// promise.
void PaperSortView::requestList3GroupWithCategoryId(const std::string& categoryId, NSInteger sortType3,
                                                    NSInteger btnSortType) {
    auto weak = weakOf(this);
    NetworkManager::requestStaticPaperGetGroupImgWithCategoryId(
        categoryId, 1, 1, [weak, sortType3, btnSortType](const nlohmann::json* answer, bool success) {
            auto self = weak.lock();
            if (!self) return;
            // A failed or malformed answer ends the chain where it is, silently.
            if (!success || !answer || !answer->is_object() || !answer->contains("data")) return;
            const auto& data = (*answer)["data"];
            if (!data.is_object() || !data.contains("list") || !data["list"].is_array()) return;
            Groups groups;
            for (const auto& element : data["list"]) {
                auto model = std::make_shared<SortModel>();
                model->groupSortId3 = textOf(element, "categoryId");
                model->groupId3 = textOf(element, "groupId");
                model->groupName3 = textOf(element, "groupName");
                // The first image's smallUrl is the fallback; a non-empty groupImgUrl read next
                // replaces it.
                if (element.is_object() && element.contains("images") && element["images"].is_array() &&
                    !element["images"].empty())
                    model->groupImg3 = textOf(element["images"][0], "smallUrl");
                if (const std::string image = textOf(element, "groupImgUrl"); !image.empty())
                    model->groupImg3 = image;
                groups.push_back(model);
            }
            // Stored even when empty. Skipping an empty category would move every later category's
            // groups under the wrong section title.
            self->level3List(btnSortType).push_back(std::move(groups));
            const auto& level2 = self->level2List(btnSortType);
            const NSInteger next = sortType3 + 1;
            if (next >= NSInteger(level2.size())) {
                self->createRightCollectV();
                return;
            }
            // Sent from inside the answer, after the groups above were stored, so the next list
            // lands one place further on.
            self->requestList3GroupWithCategoryId(level2[std::size_t(next)]->sortId2, next, btnSortType);
        });
}

void PaperSortView::addLottieView() {
    ToolMgr::showHUDForView(sharedOf(this), true);
}

void PaperSortView::removeLottieView() {
    ToolMgr::hiddenHUDForView(sharedOf(this), true);
}

// --- Grid -------------------------------------------------------------------------------------------------

NSInteger PaperSortView::numberOfSections() {
    if (!hasGroups(btnIndex)) return 1;
    // At least one section is reported, so the placeholders have somewhere to appear before the
    // categories arrive.
    return std::max<NSInteger>(1, NSInteger(level2List(btnIndex).size()));
}

// Before any groups are in, a section reports its cap, and those cells are drawn as placeholders.
// Afterwards a 壁纸 section with 9 groups shows 6, or 9 when expanded, and one with 3 shows 3 either
// way.
NSInteger PaperSortView::numberOfItems(NSInteger section) {
    if (!hasGroups(btnIndex)) return NSInteger(level2List(btnIndex).size());
    const NSInteger cap = kLayouts[btnIndex].cap;
    const auto& groups = level3List(btnIndex);
    if (groups.empty()) return cap;
    // There may be fewer group lists than categories, when loading has not reached the last one;
    // the sections beyond them stay empty.
    if (section < 0 || section >= NSInteger(groups.size())) return 0;
    const NSInteger count = NSInteger(groups[std::size_t(section)].size());
    const bool expanded = std::find(lookMoreSectionMuArr.begin(), lookMoreSectionMuArr.end(), section) !=
                          lookMoreSectionMuArr.end();
    return expanded ? count : std::min(cap, count);
}

CGSize PaperSortView::itemSize() const {
    return kLayouts[btnIndex].item;
}

// Gives null for an index out of range and for a null entry, so callers need a single test. The
// pointer leads into the stored list and is good until that list changes, so it should be used at
// once and not kept.
const SortModelPtr* PaperSortView::groupAt(NSInteger kind, NSInteger section, NSInteger item) {
    auto& groups = level3List(kind);
    if (section < 0 || item < 0 || section >= NSInteger(groups.size())) return nullptr;
    auto& list = groups[std::size_t(section)];
    return item < NSInteger(list.size()) && list[std::size_t(item)] ? &list[std::size_t(item)] : nullptr;
}

// Works like groupAt for the category lists; the index is a section for grouped kinds and an item
// for the others.
const SortModelPtr* PaperSortView::level2At(NSInteger kind, NSInteger item) {
    auto& list = level2List(kind);
    return item >= 0 && item < NSInteger(list.size()) && list[std::size_t(item)] ? &list[std::size_t(item)]
                                                                                  : nullptr;
}

UICollectionReusableViewPtr PaperSortView::sectionHeader(UICollectionView& view, const std::string& kind,
                                                         const NSIndexPath& indexPath) {
    auto header = view.dequeueReusableSupplementaryViewOfKind(kind, kHeaderId, indexPath);
    // Headers are reused and filled from scratch, so what an earlier section left must be taken
    // out or titles would pile up.
    removeSubviews(header);
    const CGSize size = header->bounds().size;

    // In a header 50 high the bar sits at 18 and the label at 14 with a height of 22, so both are
    // centred on 25.
    auto bar = std::make_shared<UIView>(CGRectMake(10.5, (size.height - 14) / 2, 3, 14));
    bar->setBackgroundColor(UIColorHex::colorWithHexString("FF004C"));
    bar->layer()->setCornerRadius(1.5);
    header->addSubview(bar);

    const auto& level2 = level2List(btnIndex);
    // Until the kind's categories are in, its header has no title (and no expand control).
    std::string title;
    if (level2.empty())
        title.clear();
    else if (const char* fixed = kLayouts[btnIndex].fixedTitle)
        title = fixed;
    else if (const SortModelPtr* category = level2At(btnIndex, indexPath.section))
        title = (*category)->sortName2;
    auto label = std::make_shared<UILabel>(
        CGRectMake(CGRectGetMaxX(bar->frame()) + 5, bar->frame().origin.y - 4,
                   std::max<CGFloat>(0, size.width - CGRectGetMaxX(bar->frame()) - 5), 22));
    label->setFont(UIFont::boldSystemFontOfSize(15));
    label->setTextColor(UIColorHex::colorWithHexString("26243A"));
    label->setTextAlignment(NSTextAlignment::Left);
    label->setText(title);
    header->addSubview(label);

    if (!hasGroups(btnIndex) || level2.empty()) return header;

    // The state is read from the list and not from a button, because the button is rebuilt with
    // the header and would forget it.
    const bool expanded = std::find(lookMoreSectionMuArr.begin(), lookMoreSectionMuArr.end(),
                                    indexPath.section) != lookMoreSectionMuArr.end();
    auto arrowImage = UIImage::imageNamed("lookmore_down_img");
    const CGSize arrowSize = arrowImage ? arrowImage->size() : CGSizeZero;

    auto titleBtn = UIButton::buttonWithType(UIButtonType::Custom);
    titleBtn->setTitle(kExpandTitle, UIControlStateNormal);
    titleBtn->setTitle(kCollapseTitle, UIControlStateSelected);
    titleBtn->setTitleColor(UIColorHex::colorWithHexString("FF3E78"), UIControlStateNormal);
    titleBtn->setTitleColor(UIColorHex::colorWithHexString("FF3E78"), UIControlStateSelected);
    titleBtn->titleLabel()->setFont(UIFont::systemFontOfSize(13));
    // Set before sizeToFit, so that the width is measured on the title that will be shown.
    titleBtn->setSelected(expanded);
    titleBtn->sizeToFit();
    const CGSize titleSize = titleBtn->frame().size;

    // The 31 is 11 right of the arrow, 1 between arrow and title, and 19 left of the title. With
    // an arrow 10 wide and a title of 26 the area is 67 wide, the arrow starts at 46 and the title
    // at 19.
    const CGFloat tapWidth = arrowSize.width + titleSize.width + 31;
    auto tapArea = UIButton::buttonWithType(UIButtonType::Custom);
    tapArea->setFrame(CGRectMake(size.width - tapWidth, 0, tapWidth, size.height));
    // The tag carries the section number to tapLookMoreBtnAction, which subtracts the same base.
    tapArea->tag = kExpandTagBase + indexPath.section;
    tapArea->setSelected(expanded);
    auto weak = weakOf(this);
    tapArea->addTarget(
        [weak](UIControl& control) {
            if (auto self = weak.lock()) self->tapLookMoreBtnAction(static_cast<UIButton&>(control));
        },
        UIControlEventTouchUpInside);
    header->addSubview(tapArea);

    auto arrow = UIButton::buttonWithType(UIButtonType::Custom);
    arrow->setBackgroundImage(arrowImage, UIControlStateNormal);
    arrow->setBackgroundImage(UIImage::imageNamed("lookmore_putaway_img"), UIControlStateSelected);
    arrow->setFrame(CGRectMake(tapWidth - 11 - arrowSize.width, (size.height - arrowSize.height) / 2,
                               arrowSize.width, arrowSize.height));
    arrow->setSelected(expanded);
    // The arrow and the title are buttons for their two looks; with touches off, a tap on them
    // reaches the area behind, which has the handler.
    arrow->setUserInteractionEnabled(false);
    tapArea->addSubview(arrow);

    titleBtn->setFrame(CGRectMake(arrow->frame().origin.x - 1 - titleSize.width,
                                  (size.height - titleSize.height) / 2, titleSize.width, titleSize.height));
    titleBtn->setUserInteractionEnabled(false);
    tapArea->addSubview(titleBtn);
    return header;
}

// Flips the button, then records or removes its section in lookMoreSectionMuArr; the refresh at
// the end makes the new count and header appear.
void PaperSortView::tapLookMoreBtnAction(UIButton& button) {
    button.setSelected(!button.isSelected());
    const NSInteger section = button.tag - kExpandTagBase;
    const auto it = std::find(lookMoreSectionMuArr.begin(), lookMoreSectionMuArr.end(), section);
    if (button.isSelected()) {
        // Adding a section twice would break collapsing, as the erase below removes a single
        // entry.
        if (it == lookMoreSectionMuArr.end()) lookMoreSectionMuArr.push_back(section);
    } else if (it != lookMoreSectionMuArr.end()) {
        lookMoreSectionMuArr.erase(it);
    }
    createRightCollectV();
}

UICollectionViewCellPtr PaperSortView::configureCell(UICollectionView& view, const NSIndexPath& indexPath) {
    auto cell = view.dequeueReusableCellWithReuseIdentifier(kCellId, indexPath);
    const UIViewPtr& content = cell->contentView();
    // Reused cells still hold the views of their last item, possibly of another kind, so they are
    // emptied before the new ones go in.
    removeSubviews(content);
    const CGSize size = content->bounds().size;

    if (btnIndex == kKindColor) {
        auto circle = std::make_shared<UIView>(
            CGRectMake((size.width - 40) / 2, (size.height - 40) / 2, 40, 40));
        // Half of 40, which turns the square into a circle; the thin border keeps a white one
        // visible on the white grid.
        circle->layer()->setCornerRadius(20);
        circle->setClipsToBounds(true);
        circle->layer()->setBorderWidth(0.5);
        circle->layer()->setBorderColor(UIColorHex::colorWithHexString("979797"));
        if (const SortModelPtr* category = level2At(btnIndex, indexPath.item))
            circle->setBackgroundColor((*category)->sortColor2);
        content->addSubview(circle);
        return cell;
    }

    // Each height leaves room for the label in its item: 134 + 5 + 18.5 = 157.5 of 159, 82 gives
    // 105.5 of 107, and 77 gives 100.5 of 102. A change here has to be matched in kLayouts.
    const CGFloat imageHeight = btnIndex == kKindPaper ? 134 : btnIndex == kKindAvatar ? 82 : 77;
    auto imageView = std::make_shared<UIImageView>(CGRectMake(0, 0, size.width, imageHeight));
    imageView->setContentMode(UIViewContentMode::ScaleAspectFill);
    imageView->setClipsToBounds(true);
    imageView->layer()->setCornerRadius(2);
    content->addSubview(imageView);
    auto label = std::make_shared<UILabel>(CGRectMake(0, imageHeight + 5, size.width, 18.5));
    label->setFont(UIFont::systemFontOfSize(13));
    label->setTextColor(UIColorHex::colorWithHexString("26243A"));
    label->setTextAlignment(NSTextAlignment::Center);
    content->addSubview(label);

    // 头像 draws from the categories and the grouped kinds from the group lists, so the test looks
    // at whichever list this cell will be filled from.
    const bool waiting = btnIndex == kKindAvatar ? level2List(btnIndex).empty() : level3List(btnIndex).empty();
    if (waiting) {
        imageView->setBackgroundColor(placeholderColor());
        label->setBackgroundColor(placeholderColor());
        return cell;
    }
    std::string image;
    if (btnIndex == kKindAvatar) {
        if (const SortModelPtr* category = level2At(btnIndex, indexPath.item)) {
            image = (*category)->sorticon2;
            label->setText((*category)->sortName2);
        }
    } else if (const SortModelPtr* group = groupAt(btnIndex, indexPath.section, indexPath.item)) {
        image = (*group)->groupImg3;
        label->setText((*group)->groupName3);
    }
    // Covers an item with no picture and an item that was not found; in both cases the colour
    // stands where the image would be.
    if (image.empty())
        imageView->setBackgroundColor(placeholderColor());
    else
        WebImage::setImage(*imageView, image, nullptr);
    return cell;
}

// Grouped kinds report the group's id and name, the others the category's, through the same
// callback.
void PaperSortView::didSelect(UICollectionView& view, const NSIndexPath& indexPath) {
    view.deselectItemAtIndexPath(indexPath, true);
    std::string id;
    std::string name;
    if (hasGroups(btnIndex)) {
        if (const SortModelPtr* group = groupAt(btnIndex, indexPath.section, indexPath.item)) {
            id = (*group)->groupId3;
            name = (*group)->groupName3;
        }
    } else if (const SortModelPtr* category = level2At(btnIndex, indexPath.item)) {
        id = (*category)->sortId2;
        name = (*category)->sortName2;
    }
    // A tap on a placeholder finds no model and leaves both texts empty, so it ends here, as does
    // an entry whose answer lacked an id or a name.
    if (id.empty() || name.empty() || !tapCellSelectedBlock) return;
    tapCellSelectedBlock(id, name);
}
