/*
 * Fills a table row with one sideways-scrolling strip of template cells. The constructor builds
 * the strip and registers its nib, layoutSubviews stretches it over the row, and the strip stays
 * empty until the owner hands in a data source.
 */
#include "Search/SearchTableViewCell.hpp"

#include "Common/UIColorHex.hpp"
#include "Creation/TempleDesCollectionViewCell.hpp"
#include "Foundation/WeakSelf.hpp"
#include "UIKit/LayoutConstraints.hpp"
#include "UIKit/UICollectionViewFlowLayout.hpp"
#include "UIKit/UINib.hpp"

SearchTableViewCell::SearchTableViewCell(UITableViewCellStyle style, const std::string& reuseIdentifier)
    : UITableViewCell(style, reuseIdentifier) {
    setBackgroundColor(UIColor::clearColor());
    auto layout = std::make_shared<UICollectionViewFlowLayout>();
    layout->setScrollDirection(UICollectionViewScrollDirection::Horizontal);
    // The zero frame is only a start; the constraints made in layoutSubviews give the strip its
    // size.
    homeCollectionView = std::make_shared<UICollectionView>(CGRectZero, layout);
    homeCollectionView->showsHorizontalScrollIndicator = false;
    homeCollectionView->showsVerticalScrollIndicator = false;
    homeCollectionView->setBackgroundColor(UIColorHex::colorWithHexString("161922"));
    homeCollectionView->bounces = true;
    // The template cell's nib comes with the creation studio; make sure it is loadable here too.
    TempleDesCollectionViewCell::registerNib();
    homeCollectionView->registerNib(UINib::nibWithNibName(kCellNibName), kCollectionCellId);
    contentView()->addSubview(homeCollectionView);
}

void SearchTableViewCell::setSelected(bool selected, bool animated) {
    UITableViewCell::setSelected(selected, animated);
}

void SearchTableViewCell::layoutSubviews() {
    UITableViewCell::layoutSubviews();
    // A shared pointer to the cell cannot be had inside its constructor, so the constraints wait
    // for layout. Remaking them replaces the former set, and repeated passes do not pile up.
    auto self = sharedOf(this);
    remakeConstraints(homeCollectionView, [&](ConstraintMaker& make) {
        make.left().equalTo(self).offset(0);
        make.top().right().bottom().equalTo(self);
    });
}
