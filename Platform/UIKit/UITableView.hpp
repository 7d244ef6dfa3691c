#pragma once
// UITableView (plain style): rows stacked under a table header view, in sections with optional
// header and footer views, above a table footer view. The same reuse model as the collection view:
// only rows on screen exist as cells; the data source is asked lazily on the next layout pass.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "UIKit/NSIndexPath.hpp"
#include "UIKit/ReusePool.hpp"
#include "UIKit/UINib.hpp"
#include "UIKit/UIScrollView.hpp"
#include "UIKit/UITableViewCell.hpp"

class UITableView;
using UITableViewPtr = std::shared_ptr<UITableView>;

enum class UITableViewStyle { Plain, Grouped };
enum class UITableViewCellSeparatorStyle { None, SingleLine };
enum class UITableViewScrollPosition { None, Top, Middle, Bottom };

class UITableViewDataSource {
public:
    virtual ~UITableViewDataSource() = default;
    virtual NSInteger numberOfSectionsInTableView(UITableView& tableView) { return 1; }
    virtual NSInteger numberOfRowsInSection(UITableView& tableView, NSInteger section) = 0;
    virtual UITableViewCellPtr cellForRowAtIndexPath(UITableView& tableView,
                                                     const NSIndexPath& indexPath) = 0;
};

// Also the table's scroll view delegate. Heights answered with std::nullopt (not implemented) come
// from the table's rowHeight, sectionHeaderHeight and sectionFooterHeight.
class UITableViewDelegate : public UIScrollViewDelegate {
public:
    virtual std::optional<CGFloat> heightForRowAtIndexPath(UITableView& tableView,
                                                           const NSIndexPath& indexPath) {
        return std::nullopt;
    }
    virtual std::optional<CGFloat> heightForHeaderInSection(UITableView& tableView, NSInteger section) {
        return std::nullopt;
    }
    virtual UIViewPtr viewForHeaderInSection(UITableView& tableView, NSInteger section) { return nullptr; }
    virtual std::optional<CGFloat> heightForFooterInSection(UITableView& tableView, NSInteger section) {
        return std::nullopt;
    }
    virtual UIViewPtr viewForFooterInSection(UITableView& tableView, NSInteger section) { return nullptr; }
    virtual void willDisplayCell(UITableView& tableView, UITableViewCell& cell,
                                 const NSIndexPath& indexPath) {}
    virtual void didEndDisplayingCell(UITableView& tableView, UITableViewCell& cell,
                                      const NSIndexPath& indexPath) {}
    virtual bool shouldHighlightRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) {
        return true;
    }
    // Only for selections by the user (taps), never for selectRowAtIndexPath.
    virtual void didSelectRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) {}
    virtual void didDeselectRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) {}
};

class UITableView : public UIScrollView {
public:
    using CellFactory = std::function<UITableViewCellPtr(const std::string& reuseIdentifier)>;

    // initWithFrame:style:
    explicit UITableView(const CGRect& frame = CGRectZero, UITableViewStyle style = UITableViewStyle::Plain);
    ~UITableView() override;

    UITableViewStyle style() const { return style_; }

    // Both held weakly; the delegate is the scroll view's delegate too (this hides UIScrollView's
    // delegate field; set it through here).
    std::shared_ptr<UITableViewDataSource> dataSource() const { return dataSource_.lock(); }
    void setDataSource(const std::shared_ptr<UITableViewDataSource>& dataSource);
    std::shared_ptr<UITableViewDelegate> delegate() const;
    void setDelegate(const std::shared_ptr<UITableViewDelegate>& delegate);

    // Heights used where the delegate does not answer; setting one re-lays out the rows.
    CGFloat rowHeight() const { return rowHeight_; }
    void setRowHeight(CGFloat height);
    CGFloat sectionHeaderHeight() const { return sectionHeaderHeight_; }
    void setSectionHeaderHeight(CGFloat height);
    CGFloat sectionFooterHeight() const { return sectionFooterHeight_; }
    void setSectionFooterHeight(CGFloat height);

    // SingleLine draws a line under every row and, when there is no table footer view, under the
    // empty rows that fill the rest of the screen (an empty footer view suppresses those).
    UITableViewCellSeparatorStyle separatorStyle() const { return separatorStyle_; }
    void setSeparatorStyle(UITableViewCellSeparatorStyle style);
    UIColorPtr separatorColor() const { return separatorColor_; }
    void setSeparatorColor(UIColorPtr color);

    // Above the first section and below the last, at their own heights, as wide as the table.
    const UIViewPtr& tableHeaderView() const { return tableHeaderView_; }
    void setTableHeaderView(UIViewPtr view);
    const UIViewPtr& tableFooterView() const { return tableFooterView_; }
    void setTableFooterView(UIViewPtr view);

    // Reuse.
    void registerClass(CellFactory factory, const std::string& reuseIdentifier);
    template <class Cell>
    void registerClass(const std::string& reuseIdentifier) {
        registerClass(
            [](const std::string& id) { return std::make_shared<Cell>(UITableViewCellStyle::Default, id); },
            reuseIdentifier);
    }
    void registerNib(const UINibPtr& nib, const std::string& reuseIdentifier);
    // A pooled cell (after prepareForReuse), a new one of the registered class, or null when
    // neither exists.
    UITableViewCellPtr dequeueReusableCellWithIdentifier(const std::string& reuseIdentifier);
    // Never null: the identifier must be registered (std::logic_error otherwise); the cell comes
    // sized for the row.
    UITableViewCellPtr dequeueReusableCellWithIdentifier(const std::string& reuseIdentifier,
                                                         const NSIndexPath& indexPath);

    // Data.
    void reloadData();
    NSInteger numberOfSections();
    NSInteger numberOfRowsInSection(NSInteger section);

    // What is on screen as of the last layout pass, in index order.
    std::vector<UITableViewCellPtr> visibleCells() const;
    std::vector<NSIndexPath> indexPathsForVisibleRows() const;
    UITableViewCellPtr cellForRowAtIndexPath(const NSIndexPath& indexPath) const;
    std::optional<NSIndexPath> indexPathForCell(const UITableViewCell& cell) const;
    UIViewPtr headerViewForSection(NSInteger section) const;
    UIViewPtr footerViewForSection(NSInteger section) const;
    // Geometry in content coordinates.
    std::optional<NSIndexPath> indexPathForRowAtPoint(const CGPoint& point);
    CGRect rectForRowAtIndexPath(const NSIndexPath& indexPath);
    CGRect rectForHeaderInSection(NSInteger section);
    CGRect rectForFooterInSection(NSInteger section);
    void scrollToRowAtIndexPath(const NSIndexPath& indexPath, UITableViewScrollPosition scrollPosition,
                                bool animated);

    // Selection (one row).
    bool allowsSelection = true;
    std::optional<NSIndexPath> indexPathForSelectedRow() const { return selected_; }
    void selectRowAtIndexPath(const std::optional<NSIndexPath>& indexPath, bool animated,
                              UITableViewScrollPosition scrollPosition);
    void deselectRowAtIndexPath(const NSIndexPath& indexPath, bool animated);

    // UIView.
    void layoutSubviews() override;
    void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
    void touchesMoved(const UITouchSet& touches, UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;
    void touchesCancelled(const UITouchSet& touches, UIEvent* event) override;

protected:
    void contentOffsetDidChange(CGPoint oldOffset) override;

private:
    struct SectionGeometry {
        CGFloat headerY = 0, headerHeight = 0;
        std::vector<CGFloat> rowY, rowHeight;
        CGFloat footerY = 0, footerHeight = 0;
    };
    enum class Supplement { Header, Footer };

    void invalidateGeometry();
    void prepareGeometryIfNeeded();
    void updateVisibleRows();
    void retireCell(NSIndexPath indexPath);  // by value: callers pass map keys
    void retireAll();
    void placeSupplement(Supplement kind, NSInteger section, const CGRect& frame, bool visible);
    void placeEmptyRowSeparators(const CGRect& visible);
    void styleSeparator(UITableViewCell& cell) const;
    void setRowSelected(const NSIndexPath& indexPath, bool selected);
    void unhighlight();

    UITableViewStyle style_;
    std::weak_ptr<UITableViewDataSource> dataSource_;
    CGFloat rowHeight_ = 44;
    CGFloat sectionHeaderHeight_ = 0;
    CGFloat sectionFooterHeight_ = 0;
    UITableViewCellSeparatorStyle separatorStyle_ = UITableViewCellSeparatorStyle::SingleLine;
    UIColorPtr separatorColor_;
    UIViewPtr tableHeaderView_, tableFooterView_;

    ReusePool<UITableViewCell, const std::string&> pool_;
    std::map<NSIndexPath, UITableViewCellPtr> visibleCells_;
    std::map<NSInteger, UIViewPtr> visibleHeaders_, visibleFooters_;
    std::vector<UIViewPtr> emptyRowSeparators_;

    std::vector<SectionGeometry> sections_;
    CGFloat contentHeight_ = 0;
    bool dataLoaded_ = false;
    bool updating_ = false;
    bool updateAgain_ = false;

    std::optional<NSIndexPath> selected_;
    std::optional<NSIndexPath> highlighted_;
};
