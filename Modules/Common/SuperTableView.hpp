#pragma once
// The table-view twin of SuperCollectionView: a table view that answers its data source and delegate
// questions through blocks its owner sets.

#include <functional>
#include <memory>
#include <string>

#include "UIKit/UIColor.hpp"
#include "UIKit/UITableView.hpp"

class SuperTableView;
using SuperTableViewPtr = std::shared_ptr<SuperTableView>;

class SuperTableView : public UITableView {
public:
    using CellClass = UITableView::CellFactory;
    template <class Cell>
    static CellClass cellClass() {
        return
            [](const std::string& id) { return std::make_shared<Cell>(UITableViewCellStyle::Default, id); };
    }

    // The cell id used when the configuration is given none.
    static constexpr const char* kDefaultCellId = "tableViewCellIdentifier";

    // initWithFrame:style:
    explicit SuperTableView(const CGRect& frame = CGRectZero,
                            UITableViewStyle style = UITableViewStyle::Plain);

    // Background colour; the cell class under cellID (kDefaultCellId when empty); the indicators and the
    // separator style as given; an empty table footer view (no separators under empty rows); itself
    // as data source and delegate.
    void InitTVWithBGColor(UIColorPtr bgColor, CellClass registerTableViewCell,
                           const std::string& tableViewCellID, bool showVerticalSI, bool showHorizontalSI,
                           UITableViewCellSeparatorStyle separatorStyle);

    // Required: numberSections, numberRows, heightRow, cellForRow (a missing one gives no sections, no
    // rows, the table's row height, an empty cell). Header and footer heights are 0 and their views
    // nil when unset.
    std::function<NSInteger(UITableView& tableView)> numberSections;
    std::function<NSInteger(UITableView& tableView, NSInteger section)> numberRows;
    std::function<CGFloat(UITableView& tableView, const NSIndexPath& indexPath)> heightRow;
    std::function<CGFloat(UITableView& tableView, NSInteger section)> heightHeaderInSection;
    std::function<UIViewPtr(UITableView& tableView, NSInteger section)> viewHeaderInSection;
    std::function<CGFloat(UITableView& tableView, NSInteger section)> heightFooterInSection;
    std::function<UIViewPtr(UITableView& tableView, NSInteger section)> viewFooterInSection;
    std::function<UITableViewCellPtr(UITableView& tableView, const NSIndexPath& indexPath)> cellForRow;
    std::function<void(UITableView& tableView, UITableViewCell& cell, const NSIndexPath& indexPath)>
        willDisplayCellBlock;
    std::function<void(UITableView& tableView, const NSIndexPath& indexPath)> didSelectInTV;
    std::function<void(UIScrollView& scrollView)> scrollViewDidScrollToTopInTV;
    std::function<void(UIScrollView& scrollView)> scrollViewWillBeginDraggingInTV;
    std::function<void(UIScrollView& scrollView)> scrollViewDidScrollInTV;

private:
    struct Answers;
    std::shared_ptr<Answers> answers_;
};
