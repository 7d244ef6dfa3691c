/*
 * Builds the find page's search bar, hot-word block, entry buttons and section headings, and feeds
 * the strips of thumbnails. configUIInSearchFindVC runs the build from top to bottom and needs the
 * view's width to be set. Indexes travel in tags: a hot word's button has its position plus a
 * base, a heading's button and a strip have their section number, which leads to photoDataArr.
 * Taps leave through the blocks, and setCollectionViewContentOffset folds the upper part away
 * while the list is scrolled.
 */
#include "Search/SearchFindCView.hpp"

#include "Common/ScreenMetrics.hpp"
#include "Common/UIColorHex.hpp"
#include "Creation/TempleDesCollectionViewCell.hpp"
#include "Foundation/NSStringUtils.hpp"
#include "Foundation/WeakSelf.hpp"
#include "Graphics/UIFont.hpp"
#include "Graphics/UIImage.hpp"
#include "UIKit/LayoutConstraints.hpp"
#include "UIKit/UIColor.hpp"
#include "UIKit/UIImageViewWebImage.hpp"
#include "UIKit/UIScreen.hpp"

namespace {

CGSize sizeOf(const UIImagePtr& image) {
    return image ? image->size() : CGSizeZero;
}

float screenWidth() {
    return float(UIScreen::mainScreen().bounds().size.width);
}

}  // namespace

SearchFindCView::SearchFindCView() : UIView(CGRectZero) {
    setBackgroundColor(UIColorHex::colorWithHexString("161922"));
}

float SearchFindCView::barHeight() {
    // Scales with the screen: 40 at a width of 375, 44.16 at 414. The hot-word block's offsets use
    // the same value, so they follow the bar.
    return screenWidth() * 40 / 375;
}

// An entry is either a model or plain text, and a null model reads as "". The limit counts UTF-16
// units, so a common Chinese character uses one and most emoji at least two; text exactly at the
// limit stays whole.
std::string SearchFindCView::hotWordTitle(const HotSearchEntry& entry) {
    std::string text;
    if (const auto* model = std::get_if<HotSearchModelPtr>(&entry))
        text = *model ? (*model)->hotSearchName : std::string();
    else
        text = std::get<std::string>(entry);
    return utf16Length(text) > kHotWordLength ? substringWithUTF16Range(text, 0, kHotWordLength) : text;
}

HotTagsModelPtr SearchFindCView::sectionTag(NSInteger section) const {
    // The sign is tested before the cast, so a negative section gives null instead of a huge
    // index. Callers must handle the null.
    if (section < 0 || std::size_t(section) >= photoDataArr.size()) return nullptr;
    return photoDataArr[std::size_t(section)];
}

// --- Search entry bar ------------------------------------------------------------------------------------

void SearchFindCView::createSearchV() {
    auto self = sharedOf(this);
    const float B = barHeight();

    searchBarBtn = UIButton::buttonWithType(UIButtonType::Custom);
    searchBarBtn->setBackgroundColor(UIColor::colorWithWhite(1, 0.2));
    searchBarBtn->layer()->setCornerRadius(4);
    searchBarBtn->layer()->setMasksToBounds(true);
    addSubview(searchBarBtn);
    makeConstraints(searchBarBtn, [&](ConstraintMaker& make) {
        make.top().left().equalTo(self).offset(12);
        make.right().equalTo(self).offset(-12);
        make.height().equalTo(CGFloat(B));
    });

    const auto iconImage = UIImage::imageNamed("search_searchIV");
    auto icon = std::make_shared<UIImageView>(iconImage);
    searchBarBtn->addSubview(icon);
    makeConstraints(icon, [&](ConstraintMaker& make) {
        make.left().equalTo(searchBarBtn).offset(10);
        make.centerY().equalTo(searchBarBtn);
        make.size().equalTo(sizeOf(iconImage));
    });

    searchLab = std::make_shared<UILabel>();
    searchLab->setText(kSearchText);
    searchLab->setTextColor(UIColor::colorWithWhite(1, 0.5));
    searchLab->setFont(UIFont::systemFontOfSize(16));
    searchLab->setTextAlignment(NSTextAlignment::Left);
    searchBarBtn->addSubview(searchLab);
    makeConstraints(searchLab, [&](ConstraintMaker& make) {
        make.left().equalTo(icon, LayoutAttribute::Right).offset(12);
        make.right().top().bottom().equalTo(searchBarBtn);
    });

    // The space the bar takes from the top of the view: 40 + 12 + 5 = 57 on a screen 375 wide.
    searchBtnHeight = B + 12 + 5;
}

void SearchFindCView::configUIInSearchFindVC() {
    createSearchV();
    createTableViewHeaderView();
    createCollectionViewWithRefresh();
}

// --- Hot-search block ------------------------------------------------------------------------------------

void SearchFindCView::createTableViewHeaderView() {
    tableHeaderView = std::make_shared<UIView>();
    // The block's height has to be known first, because the header is that height plus 13.
    const float height = createHotSearchV(tableHeaderView);
    tableHeaderView->setFrame(CGRectMake(0, 0, bounds().size.width, CGFloat(height) + 13));
}

// Fills the hot-word block and returns its height. superView matters only on the first call; later
// calls empty the existing block and refill it where it is, so they can follow a change of
// hotSearchDataArr.
float SearchFindCView::createHotSearchV(const UIViewPtr& superView) {
    const CGFloat W = bounds().size.width;
    if (hotSearchView_) {
        // Loops over a copy, because removing a subview changes the list being walked.
        for (const auto& subview : std::vector<UIViewPtr>(hotSearchView_->subviews()))
            subview->removeFromSuperview();
    } else {
        hotSearchView_ = std::make_shared<UIView>();
        if (superView) superView->addSubview(hotSearchView_);
    }

    const auto flagImage = UIImage::imageNamed("home_hotSearchFlag");
    const CGSize flagSize = sizeOf(flagImage);
    auto heading = std::make_shared<UILabel>();
    heading->setText("热门搜索");
    heading->setTextColor(UIColor::whiteColor());
    heading->setFont(UIFont::boldSystemFontOfSize(15));
    heading->sizeToFit();
    // The heading's height is the reference for the rest of the block: the flag and the batch
    // button are centred on it, and the word rows start 10 below it.
    const CGFloat L = heading->frame().size.height;
    // The 17 is the flag's inset of 12 plus a gap of 5.
    heading->setFrame(CGRectMake(flagSize.width + 17, 0, heading->frame().size.width, L));

    auto flag = std::make_shared<UIImageView>(flagImage);
    flag->setFrame(CGRectMake(12, L / 2 - flagSize.height / 2, flagSize.width, flagSize.height));
    hotSearchView_->addSubview(flag);
    hotSearchView_->addSubview(heading);

    const auto cornerImage = UIImage::imageNamed("search_righttop_icon");
    const CGSize cornerSize = sizeOf(cornerImage);
    auto corner = std::make_shared<UIImageView>(cornerImage);
    corner->setFrame(
        CGRectMake(CGRectGetMaxX(heading->frame()) + 5, -5, cornerSize.width, cornerSize.height));
    hotSearchView_->addSubview(corner);

    // Created once and added again after each clearing, so the same button object outlives a
    // refill.
    if (!changeBatchBtn) {
        changeBatchBtn = UIButton::buttonWithType(UIButtonType::Custom);
        changeBatchBtn->setTitle("换一批", UIControlStateNormal);
        changeBatchBtn->setTitleColor(UIColor::colorWithWhite(1, 0.4), UIControlStateNormal);
        changeBatchBtn->titleLabel()->setFont(UIFont::systemFontOfSize(14));
        changeBatchBtn->sizeToFit();
    }
    const CGSize batch = changeBatchBtn->frame().size;
    changeBatchBtn->setFrame(
        CGRectMake(W - 12 - batch.width, L / 2 - batch.height / 2, batch.width, batch.height));
    hotSearchView_->addSubview(changeBatchBtn);

    // The height is fixed and does not follow the number of words. With a heading 18 high it is
    // 137; the first row starts at 28, the second at 80, and the second ends at 120.
    const float Hh = float(L) + 24 + 80 + 15;
    // On a screen 375 wide this is 40 + 12 + 14 + 50 + 17 + 14 = 147. The saved frame uses it as
    // its top, while the view itself sits at 17 inside its parent.
    const float Yh = barHeight() + 12 + 14 + 50 + 17 + 14;
    hotSearchViewHInSave = Hh + Yh;
    searchOriginFrame = CGRectMake(0, Yh, screenWidth(), Hh);
    hotSearchView_->setFrame(CGRectMake(0, 17, W, Hh));

    // Four buttons share the width with five gaps of 12: (375 - 60) / 4 = 78.75. The literal 4 has
    // to agree with kHotWordColumns, or the rows no longer fill the width.
    const CGFloat w = (W - 60) / 4;
    auto weak = weakOf(this);
    for (std::size_t i = 0; i < hotSearchDataArr.size(); ++i) {
        // With four columns, i = 5 gives column 1 and row 1, so x is 24 + 78.75 = 102.75 and y is
        // the heading's height plus 62.
        const NSInteger c = NSInteger(i) % kHotWordColumns, r = NSInteger(i) / kHotWordColumns;
        auto button = UIButton::buttonWithType(UIButtonType::Custom);
        button->setTitle(hotWordTitle(hotSearchDataArr[i]), UIControlStateNormal);
        button->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
        button->setBackgroundColor(UIColor::colorWithWhite(1, 0.1));
        button->titleLabel()->setFont(UIFont::systemFontOfSize(14));
        button->layer()->setCornerRadius(2);
        button->layer()->setMasksToBounds(true);
        button->tag = long(kHotWordTagBase + NSInteger(i));
        button->setFrame(CGRectMake((c + 1) * 12 + c * w, L + 10 + (40 + 12) * r, w, 40));
        button->addTarget(
            [weak](UIControl& control) {
                if (auto self = weak.lock()) self->tapHotSearchBtnAction(static_cast<UIButton&>(control));
            },
            UIControlEventTouchUpInside);
        hotSearchView_->addSubview(button);
    }
    return Hh;
}

// --- Entry buttons ---------------------------------------------------------------------------------------

float SearchFindCView::createSpecifyBtnWithSuperView(const UIViewPtr& superView) {
    const CGFloat W = bounds().size.width;
    // Three buttons and four gaps of 12: a width of 375 gives 109 each, starting at 12, 133 and
    // 254 and ending at 363.
    const CGFloat width = (W - 48) / 3;
    // Each row points at the member that receives its button, so one loop can build all three.
    const struct {
        UIButtonPtr* button;
        const char* image;
        const char* title;
    } entries[] = {{&todayRecommendBtn, "home_todayReco", "今日推荐"},
                   {&newestWallBtn, "home_newestWall", "最新壁纸"},
                   {&hotListBtn, "home_hotList", "热门榜单"}};
    for (std::size_t i = 0; i < 3; ++i) {
        auto button = UIButton::buttonWithType(UIButtonType::Custom);
        button->setBackgroundImage(UIImage::imageNamed(entries[i].image), UIControlStateNormal);
        button->setTitle(entries[i].title, UIControlStateNormal);
        button->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
        button->titleLabel()->setFont(UIFont::boldSystemFontOfSize(16));
        button->setFrame(CGRectMake(12 + CGFloat(i) * (width + 12), 14, width, 50));
        // Without a parent the buttons are still created and stored, just not shown.
        if (superView) superView->addSubview(button);
        *entries[i].button = button;
    }
    return 62;
}

// --- Empty result and section headings ---------------------------------------------------------------------

void SearchFindCView::createNullView() {
    // A second call only shows the picture again, so there is at most one.
    if (resultNilIV) {
        resultNilIV->setHidden(false);
        return;
    }
    resultNilIV = std::make_shared<UIImageView>(UIImage::imageNamed("searchResultNil"));
    addSubview(resultNilIV);
    auto self = sharedOf(this);
    makeConstraints(resultNilIV, [&](ConstraintMaker& make) { make.center().equalTo(self); });
}

UIViewPtr SearchFindCView::createSectionHeaderView(NSInteger section) {
    auto header = std::make_shared<UIView>();
    auto button = UIButton::buttonWithType(UIButtonType::Custom);
    button->tag = long(section);
    header->addSubview(button);
    // The button fills the header and holds the pictures and title, so a tap anywhere on the
    // heading counts.
    makeConstraints(button, [&](ConstraintMaker& make) { make.edges().equalTo(header); });

    const auto leftImage = UIImage::imageNamed("sectionHeaderIV");
    auto left = std::make_shared<UIImageView>(leftImage);
    button->addSubview(left);
    makeConstraints(left, [&](ConstraintMaker& make) {
        make.left().equalTo(button).offset(12);
        make.centerY().equalTo(button);
        make.size().equalTo(sizeOf(leftImage));
    });

    const HotTagsModelPtr tag = sectionTag(section);
    auto title = std::make_shared<UILabel>();
    // A section without data gets an empty title, but its button still reports the section.
    title->setText(tag ? tag->tagTitle : std::string());
    title->setTextColor(UIColorHex::colorWithHexString("F60074"));
    title->setFont(UIFont::boldSystemFontOfSize(15));
    button->addSubview(title);
    makeConstraints(title, [&](ConstraintMaker& make) {
        // The 18 is the icon's inset of 12 plus a gap of 6; the 50 kept free on the right leaves
        // room for the picture there.
        make.left().equalTo(button).offset(sizeOf(leftImage).width + 18);
        make.bottom().equalTo(button);
        make.right().equalTo(button).offset(-50);
    });

    const auto rightImage = UIImage::imageNamed("sectionHeaderRightIV");
    auto right = std::make_shared<UIImageView>(rightImage);
    button->addSubview(right);
    makeConstraints(right, [&](ConstraintMaker& make) {
        make.right().equalTo(button).offset(-12);
        make.centerY().equalTo(button);
        make.size().equalTo(sizeOf(rightImage));
    });

    auto weak = weakOf(this);
    button->addTarget(
        [weak](UIControl& control) {
            if (auto self = weak.lock()) self->tapSectionHeader(static_cast<UIButton&>(control));
        },
        UIControlEventTouchUpInside);
    return header;
}

// --- Scrolling and taps ----------------------------------------------------------------------------------

void SearchFindCView::setCollectionViewContentOffset(UIScrollView& scrollView) {
    // An offset of exactly 0, or a negative one while pulling down, counts as unfolded.
    const bool folded = scrollView.contentOffset().y > 0;
    if (hotSearchView_) hotSearchView_->setHidden(folded);
    for (const auto& button : {todayRecommendBtn, newestWallBtn, hotListBtn})
        if (button) button->setHidden(folded);
    if (!superTV) return;
    if (folded) {
        // When folded, the list moves up to the top of the hidden entry buttons, 14 as they are
        // laid out above, and gets the view's height less the bar's bottom edge. A bar ending at
        // 52 in a view 600 high gives 548.
        const CGFloat top = todayRecommendBtn ? todayRecommendBtn->frame().origin.y : 0;
        const CGFloat barBottom = searchBarBtn ? CGRectGetMaxY(searchBarBtn->frame()) : 0;
        superTV->setFrame(CGRectMake(0, top, superTV->frame().size.width, bounds().size.height - barBottom));
    } else {
        // Goes back to the stored frame, so superTVOriginFrame must be set before the list first
        // scrolls.
        superTV->setFrame(superTVOriginFrame);
    }
}

void SearchFindCView::tapHotSearchBtnAction(UIButton& button) {
    if (tapHotSearchBtnBlock) tapHotSearchBtnBlock(NSInteger(button.tag) - kHotWordTagBase);
}

void SearchFindCView::tapSectionHeader(UIButton& button) {
    if (tapSectionHeaderBlock) tapSectionHeaderBlock(NSInteger(button.tag));
}

// --- Thumbnail strips ------------------------------------------------------------------------------------

NSInteger SearchFindCView::numberOfSectionsInCollectionView(UICollectionView&) {
    // While isShowFeedAdCell is set, the strips have no sections and so no cells.
    return isShowFeedAdCell ? 0 : 1;
}

NSInteger SearchFindCView::numberOfItemsInSection(UICollectionView&, NSInteger) {
    // The count is fixed whatever the section holds, so cellForItemAtIndexPath has to cope with
    // fewer images.
    return kStripItems;
}

std::optional<CGSize> SearchFindCView::sizeForItemAtIndexPath(UICollectionView&, UICollectionViewLayout&,
                                                              const NSIndexPath&) {
    // Subtracts the side insets of 10 and two gaps of 8, so three cells fill a row exactly: (375 -
    // 20 - 16) / 3 = 113. A change to the insets or spacings below has to be made here too.
    const float width = (float(bounds().size.width) - 20 - 16) / 3;
    return CGSizeMake(width, CGFloat(screenWidth()) * 200 / 375);
}

std::optional<UIEdgeInsets> SearchFindCView::insetForSectionAtIndex(UICollectionView&,
                                                                    UICollectionViewLayout&, NSInteger) {
    return UIEdgeInsetsMake(8, 10, 0, 10);
}

std::optional<CGFloat> SearchFindCView::minimumLineSpacingForSectionAtIndex(UICollectionView&,
                                                                            UICollectionViewLayout&,
                                                                            NSInteger) {
    return CGFloat(8);
}

std::optional<CGFloat> SearchFindCView::minimumInteritemSpacingForSectionAtIndex(UICollectionView&,
                                                                                 UICollectionViewLayout&,
                                                                                 NSInteger) {
    return CGFloat(8);
}

UICollectionViewCellPtr SearchFindCView::cellForItemAtIndexPath(UICollectionView& collectionView,
                                                                const NSIndexPath& indexPath) {
    auto dequeued = collectionView.dequeueReusableCellWithReuseIdentifier(kCellId, indexPath);
    dequeued->layer()->setCornerRadius(5);
    dequeued->layer()->setMasksToBounds(true);
    auto cell = std::dynamic_pointer_cast<TempleDesCollectionViewCell>(dequeued);
    // A cell of another class is returned with only its rounded corners set.
    if (!cell) return dequeued;

    // Starts as an empty object, so an item beyond the section's images, or a section without
    // data, still gives the model below something to read.
    nlohmann::json image = nlohmann::json::object();
    if (const HotTagsModelPtr tag = sectionTag(NSInteger(collectionView.tag));
        tag && tag->images.is_array()) {
        if (indexPath.item >= 0 && std::size_t(indexPath.item) < tag->images.size())
            image = tag->images[std::size_t(indexPath.item)];
    }
    const auto item = HotTagsModel::initWithImgTitleModel(image);
    if (auto cover = cell->templeDesBgIV.lock()) {
        cover->setContentMode(UIViewContentMode::ScaleAspectFill);
        cover->setClipsToBounds(true);
        WebImage::setImage(*cover, item->visitUrl);
    }
    // Recycled cells already carry the flag; without this check each reuse would add another.
    if (!cell->livepaperFlagIV) {
        const auto flagImage = UIImage::imageNamed("livepaper_flag_img");
        cell->livepaperFlagIV = std::make_shared<UIImageView>(flagImage);
        cell->contentView()->addSubview(cell->livepaperFlagIV);
        const UIViewPtr content = cell->contentView();
        makeConstraints(cell->livepaperFlagIV, [&](ConstraintMaker& make) {
            make.left().equalTo(content).offset(8);
            make.bottom().equalTo(content).offset(-8);
            make.size().equalTo(sizeOf(flagImage));
        });
    }
    if (auto type = cell->templeDesType.lock()) type->setHidden(true);
    if (auto title = cell->templeDesTilte.lock()) title->setHidden(true);
    return cell;
}

void SearchFindCView::didSelectItemAtIndexPath(UICollectionView& collectionView,
                                               const NSIndexPath& indexPath) {
    const auto cell = collectionView.cellForItemAtIndexPath(indexPath);
    // A collection view has no cell for an item that is off screen, and then the tap is not
    // reported.
    if (!cell) return;
    const CGRect frame = cell->frame();
    // The cell's origin taken as a point of the cell's own space, as the list's host expects it.
    const CGPoint origin = cell->convertPointToView(frame.origin, this);
    // Only y comes from the conversion; x stays relative to the strip. A cell at (131, 8) in an
    // unscrolled strip whose top is at 300 converts to y = 300 + 8 + 8 = 316, so 326 is reported,
    // or 348 on a tall screen.
    const CGRect seen = CGRectMake(frame.origin.x, origin.y + 10 + (isTallScreen() ? 22 : 0),
                                   frame.size.width, frame.size.height);
    if (tapSearchCollectionCellBlock)
        tapSearchCollectionCellBlock(NSInteger(collectionView.tag), indexPath, seen);
}
