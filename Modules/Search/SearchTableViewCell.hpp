#pragma once
// A table row holding one horizontal strip of template cells, whose data source and delegate the
// table's owner hands in.

#include <memory>
#include <string>

#include "UIKit/UICollectionView.hpp"
#include "UIKit/UITableViewCell.hpp"

class SearchTableViewCell;
using SearchTableViewCellPtr = std::shared_ptr<SearchTableViewCell>;

class SearchTableViewCell : public UITableViewCell {
public:
    static constexpr const char* kCellNibName = "TempleDesCollectionViewCell";
    static constexpr const char* kCollectionCellId = "searchCollectionVCellId";

    // initWithStyle:reuseIdentifier:
    SearchTableViewCell(UITableViewCellStyle style, const std::string& reuseIdentifier);

    UICollectionViewPtr homeCollectionView;

    // Both roles of the strip go to the object; the index path is not used.
    template <class Object>
    void setCollectionViewDataSourceDelegate(const std::shared_ptr<Object>& dataSourceDelegate,
                                             const NSIndexPath& indexPath) {
        homeCollectionView->setDataSource(dataSourceDelegate);
        homeCollectionView->setDelegate(dataSourceDelegate);
        homeCollectionView->reloadData();
    }

    void awakeFromNib() {}
    void setSelected(bool selected, bool animated = false) override;
    void layoutSubviews() override;
};
