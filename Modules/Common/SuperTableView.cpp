/*
 * Connects the table's data source and delegate calls to the std::function fields of the view that
 * owns them. The constructor installs nothing, so the blocks come into play only once
 * InitTVWithBGColor has created the Answers object and set it in both roles. Each block is looked
 * up when its question arrives, so an owner may set or replace one after that call.
 */
#include "Common/SuperTableView.hpp"

// Every question goes to the owner's block; the view owns this object, so `view` outlives it.
struct SuperTableView::Answers : UITableViewDataSource, UITableViewDelegate {
    explicit Answers(SuperTableView& owner) : view(owner) {}
    // A plain reference, because a shared pointer back to the view would form a cycle with
    // answers_ and neither object would be freed.
    SuperTableView& view;

    NSInteger numberOfSectionsInTableView(UITableView& tv) override {
        return view.numberSections ? view.numberSections(tv) : 0;
    }
    NSInteger numberOfRowsInSection(UITableView& tv, NSInteger section) override {
        return view.numberRows ? view.numberRows(tv, section) : 0;
    }
    UITableViewCellPtr cellForRowAtIndexPath(UITableView& tv, const NSIndexPath& indexPath) override {
        UITableViewCellPtr cell = view.cellForRow ? view.cellForRow(tv, indexPath) : nullptr;
        // Covers both an unset block and a block that returned null, so the table gets a cell
        // either way.
        if (!cell) cell = std::make_shared<UITableViewCell>();
        return cell;
    }

    std::optional<CGFloat> heightForRowAtIndexPath(UITableView& tv, const NSIndexPath& indexPath) override {
        // No value leaves the height to the table, whereas 0 would collapse the rows.
        if (!view.heightRow) return std::nullopt;
        return view.heightRow(tv, indexPath);
    }
    std::optional<CGFloat> heightForHeaderInSection(UITableView& tv, NSInteger section) override {
        return view.heightHeaderInSection ? view.heightHeaderInSection(tv, section) : 0;
    }
    UIViewPtr viewForHeaderInSection(UITableView& tv, NSInteger section) override {
        return view.viewHeaderInSection ? view.viewHeaderInSection(tv, section) : nullptr;
    }
    std::optional<CGFloat> heightForFooterInSection(UITableView& tv, NSInteger section) override {
        return view.heightFooterInSection ? view.heightFooterInSection(tv, section) : 0;
    }
    UIViewPtr viewForFooterInSection(UITableView& tv, NSInteger section) override {
        return view.viewFooterInSection ? view.viewFooterInSection(tv, section) : nullptr;
    }
    void willDisplayCell(UITableView& tv, UITableViewCell& cell, const NSIndexPath& indexPath) override {
        if (view.willDisplayCellBlock) view.willDisplayCellBlock(tv, cell, indexPath);
    }
    void didSelectRowAtIndexPath(UITableView& tv, const NSIndexPath& indexPath) override {
        if (view.didSelectInTV) view.didSelectInTV(tv, indexPath);
    }

    void scrollViewDidScrollToTop(UIScrollView& s) override {
        if (view.scrollViewDidScrollToTopInTV) view.scrollViewDidScrollToTopInTV(s);
    }
    void scrollViewWillBeginDragging(UIScrollView& s) override {
        if (view.scrollViewWillBeginDraggingInTV) view.scrollViewWillBeginDraggingInTV(s);
    }
    void scrollViewDidScroll(UIScrollView& s) override {
        if (view.scrollViewDidScrollInTV) view.scrollViewDidScrollInTV(s);
    }
};

SuperTableView::SuperTableView(const CGRect& frame, UITableViewStyle style) : UITableView(frame, style) {}

void SuperTableView::InitTVWithBGColor(UIColorPtr bgColor, CellClass registerTableViewCell,
                                       const std::string& tableViewCellID, bool showVerticalSI,
                                       bool showHorizontalSI, UITableViewCellSeparatorStyle separatorStyle) {
    setBackgroundColor(std::move(bgColor));
    // With a null factory nothing is registered, and cellForRow cannot count on a class being
    // known under this id.
    if (registerTableViewCell)
        registerClass(std::move(registerTableViewCell),
                      tableViewCellID.empty() ? std::string(kDefaultCellId) : tableViewCellID);
    showsVerticalScrollIndicator = showVerticalSI;
    showsHorizontalScrollIndicator = showHorizontalSI;
    setSeparatorStyle(separatorStyle);
    setTableFooterView(std::make_shared<UIView>(CGRectZero));
    // Made on the first call and kept by later ones, so configuring the table again changes its
    // look without replacing the object that answers it.
    if (!answers_) answers_ = std::make_shared<Answers>(*this);
    setDelegate(answers_);
    setDataSource(answers_);
}
