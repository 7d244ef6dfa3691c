/*
 * Builds the template cell in code under its nib name and lays out its parts. A factory registered
 * at start-up makes the cell, gives the cover and both labels to the content view, which owns
 * them, and keeps weak outlets to them in the cell. The labels start with empty frames and get
 * their places only in layoutSubviews.
 */
#include "Creation/TempleDesCollectionViewCell.hpp"

#include "Graphics/UIFont.hpp"
#include "UIKit/UIColor.hpp"
#include "UIKit/UINib.hpp"

namespace {

constexpr CGFloat kTitleHeight = 24;
constexpr CGFloat kTypeHeight = 18;
constexpr CGFloat kInset = 10;

// Registers the factory during static initialisation; the comma expression exists only to turn a
// void call into a value that can initialise a constant.
const bool kRegistered = (TempleDesCollectionViewCell::registerNib(), true);

}  // namespace

TempleDesCollectionViewCell::TempleDesCollectionViewCell(const CGRect& frame) : UICollectionViewCell(frame) {}

void TempleDesCollectionViewCell::registerNib() {
    UINib::registerNibNamed(kNibName,
                            [](const CGRect& frame) -> UIViewPtr { return instantiateFromNib(frame); });
}

TempleDesCollectionViewCellPtr TempleDesCollectionViewCell::instantiateFromNib(const CGRect& frame) {
    (void)kRegistered;
    auto cell = std::make_shared<TempleDesCollectionViewCell>(frame);
    const UIViewPtr& content = cell->contentView();
    auto cover = std::make_shared<UIImageView>(content->bounds());
    // Aspect fill can draw past the view's bounds, so the clipping on the next line keeps the
    // cover inside the cell.
    cover->setContentMode(UIViewContentMode::ScaleAspectFill);
    cover->setClipsToBounds(true);
    content->addSubview(cover);
    auto title = std::make_shared<UILabel>(CGRectZero);
    title->setFont(UIFont::boldSystemFontOfSize(17));
    title->setTextColor(UIColor::whiteColor());
    content->addSubview(title);
    auto type = std::make_shared<UILabel>(CGRectZero);
    type->setFont(UIFont::systemFontOfSize(13));
    type->setTextColor(UIColor::whiteColor()->colorWithAlphaComponent(0.7));
    content->addSubview(type);
    cell->templeDesBgIV = cover;
    cell->templeDesTilte = title;
    cell->templeDesType = type;
    cell->awakeFromNib();
    return cell;
}

void TempleDesCollectionViewCell::awakeFromNib() {}

// Stacks the labels upwards from the bottom edge. In a cell 160 wide and 200 high, the type line
// starts at 200 - 10 - 18 = 172 and the title at 148, both 140 wide.
void TempleDesCollectionViewCell::layoutSubviews() {
    UICollectionViewCell::layoutSubviews();
    const CGSize size = contentView()->bounds().size;
    if (auto cover = templeDesBgIV.lock()) cover->setFrame(contentView()->bounds());
    if (auto type = templeDesType.lock())
        type->setFrame(
            CGRectMake(kInset, size.height - kInset - kTypeHeight, size.width - 2 * kInset, kTypeHeight));
    if (auto title = templeDesTilte.lock())
        title->setFrame(CGRectMake(kInset, size.height - kInset - kTypeHeight - kTitleHeight,
                                   size.width - 2 * kInset, kTitleHeight));
}
