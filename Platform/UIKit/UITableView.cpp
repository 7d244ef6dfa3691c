/*
 * Shows a data source's rows in a scroll view while keeping cells only for the rows on screen.
 * Setters and reloadData() mark the geometry stale; the next query or layout asks the data source
 * and delegate again and rebuilds the offsets. updateVisibleRows(), run on layout and on offset
 * changes, hands cells that left to the pool, fetches missing ones and places headers, footers and
 * empty-row lines. Touches highlight a row first and select it on release. Data source and
 * delegate callbacks may invalidate the table midway, which makes the update start another pass.
 */
#include "UIKit/UITableView.hpp"

#include <algorithm>
#include <stdexcept>

#include "UIKit/UIScreen.hpp"
#include "UIKit/UITouch.hpp"

namespace {

// Holds a flag true for one scope and clears it on every way out, including the exception thrown
// for a missing cell, which would otherwise leave updating_ set and block later updates. It clears
// rather than restores, so two guards on one flag must not nest.
struct FlagGuard {
    bool& flag;
    explicit FlagGuard(bool& f) : flag(f) { flag = true; }
    ~FlagGuard() { flag = false; }
};

// One device pixel in points: 0.5 at scale 2.
CGFloat hairline() {
    return 1 / UIScreen::mainScreen().scale();
}

}  // namespace

UITableView::UITableView(const CGRect& frame, UITableViewStyle style)
    : UIScrollView(frame), style_(style), separatorColor_(UIColor::colorWithRed(0.78, 0.78, 0.8, 1)) {}

UITableView::~UITableView() = default;

void UITableView::setDataSource(const std::shared_ptr<UITableViewDataSource>& dataSource) {
    dataSource_ = dataSource;
    // The cells on screen came from the previous source, so they are retired along with the
    // geometry.
    reloadData();
}

std::shared_ptr<UITableViewDelegate> UITableView::delegate() const {
    // The base class holds the only delegate reference, and weakly. The result is null when that
    // object is gone or is not a table delegate, so callers check it each time.
    return std::dynamic_pointer_cast<UITableViewDelegate>(UIScrollView::delegate.lock());
}

void UITableView::setDelegate(const std::shared_ptr<UITableViewDelegate>& delegate) {
    UIScrollView::delegate = delegate;
    // The delegate can supply heights, so the offsets worked out with the previous one no longer
    // hold.
    invalidateGeometry();
}

void UITableView::setRowHeight(CGFloat height) {
    rowHeight_ = height;
    invalidateGeometry();
}

void UITableView::setSectionHeaderHeight(CGFloat height) {
    sectionHeaderHeight_ = height;
    invalidateGeometry();
}

void UITableView::setSectionFooterHeight(CGFloat height) {
    sectionFooterHeight_ = height;
    invalidateGeometry();
}

void UITableView::setSeparatorStyle(UITableViewCellSeparatorStyle style) {
    separatorStyle_ = style;
    for (const auto& [ip, cell] : visibleCells_) styleSeparator(*cell);
    // Cells are restyled directly, but the lines under empty rows come and go with the style in
    // the next layout.
    setNeedsLayout();
}

void UITableView::setSeparatorColor(UIColorPtr color) {
    separatorColor_ = std::move(color);
    for (const auto& [ip, cell] : visibleCells_) styleSeparator(*cell);
    for (const auto& line : emptyRowSeparators_) line->setBackgroundColor(separatorColor_);
}

// The height is read from the view's frame when the geometry is rebuilt. Resizing the view later
// moves the rows only after another invalidation, which setting it again provides.
void UITableView::setTableHeaderView(UIViewPtr view) {
    if (tableHeaderView_) tableHeaderView_->removeFromSuperview();
    tableHeaderView_ = std::move(view);
    if (tableHeaderView_) addSubview(tableHeaderView_);
    invalidateGeometry();
}

void UITableView::setTableFooterView(UIViewPtr view) {
    if (tableFooterView_) tableFooterView_->removeFromSuperview();
    tableFooterView_ = std::move(view);
    if (tableFooterView_) addSubview(tableFooterView_);
    invalidateGeometry();
}

// Reuse.

void UITableView::registerClass(CellFactory factory, const std::string& reuseIdentifier) {
    pool_.registerFactory(reuseIdentifier, std::move(factory));
}

void UITableView::registerNib(const UINibPtr& nib, const std::string& reuseIdentifier) {
    pool_.registerNib(reuseIdentifier, nib, "UITableViewCell");
}

// A pooled cell is preferred over a new one. With neither a pooled cell nor a factory the result
// is null, and the caller has to make the cell itself.
UITableViewCellPtr UITableView::dequeueReusableCellWithIdentifier(const std::string& reuseIdentifier) {
    if (UITableViewCellPtr cell = pool_.dequeue(reuseIdentifier)) return cell;
    const auto* make = pool_.factory(reuseIdentifier);
    if (!make) return nullptr;
    UITableViewCellPtr cell = (*make)(reuseIdentifier);
    // The identifier is stamped on the cell because retireCell() uses it to choose where in the
    // pool the cell returns.
    if (cell) cell->reuseIdentifier_ = reuseIdentifier;
    return cell;
}

// Unlike the overload without an index path, this one treats an unregistered identifier as an
// error and throws.
UITableViewCellPtr UITableView::dequeueReusableCellWithIdentifier(const std::string& reuseIdentifier,
                                                                  const NSIndexPath& indexPath) {
    UITableViewCellPtr cell = dequeueReusableCellWithIdentifier(reuseIdentifier);
    if (!cell)
        throw std::logic_error("no cell class or nib registered for reuse identifier '" + reuseIdentifier +
                               "'");
    // The row's frame is set before the data source fills the cell, so its content can rely on the
    // final size.
    cell->setFrame(rectForRowAtIndexPath(indexPath));
    return cell;
}

// The index path is taken by value on purpose: retireAll() passes the key of the very map entry
// erased here, and a reference would dangle for the calls that follow.
void UITableView::retireCell(NSIndexPath indexPath) {
    auto it = visibleCells_.find(indexPath);
    if (it == visibleCells_.end()) return;
    UITableViewCellPtr cell = it->second;
    // Erased before the delegate is told, so a query from its callback no longer finds the row,
    // and a nested retirement of the same row does nothing.
    visibleCells_.erase(it);
    if (highlighted_ == indexPath) highlighted_.reset();
    if (auto d = delegate()) d->didEndDisplayingCell(*this, *cell, indexPath);
    pool_.enqueue(cell->reuseIdentifier(), cell);
}

void UITableView::retireAll() {
    while (!visibleCells_.empty()) retireCell(visibleCells_.begin()->first);
    // Headers and footers are not pooled; the delegate is asked for new ones when they next come
    // into view.
    for (auto* views : {&visibleHeaders_, &visibleFooters_}) {
        for (auto& [section, view] : *views) view->removeFromSuperview();
        views->clear();
    }
}

// Data and geometry.

void UITableView::invalidateGeometry() {
    dataLoaded_ = false;
    // An update in progress is working from offsets that have just become stale, so it is told to
    // go round again.
    if (updating_) updateAgain_ = true;
    setNeedsLayout();
}

// Selection and highlight are dropped because an index path may name another row in the new data.
// The data source is not asked here but at the next query or layout.
void UITableView::reloadData() {
    retireAll();
    selected_.reset();
    highlighted_.reset();
    invalidateGeometry();
}

void UITableView::prepareGeometryIfNeeded() {
    if (dataLoaded_) return;
    // Set before any callback runs: a callback that queries the table then does not start a second
    // rebuild, and an invalidation made by a callback is not overwritten afterwards.
    dataLoaded_ = true;
    sections_.clear();
    auto source = dataSource();
    auto d = delegate();
    CGFloat y = tableHeaderView_ ? tableHeaderView_->frame().size.height : 0;
    if (source) {
        const NSInteger count = std::max<NSInteger>(0, source->numberOfSectionsInTableView(*this));
        sections_.resize(static_cast<std::size_t>(count));
        std::vector<NSInteger> rows;
        for (NSInteger s = 0; s < count; ++s)
            rows.push_back(std::max<NSInteger>(0, source->numberOfRowsInSection(*this, s)));
        for (NSInteger s = 0; s < count; ++s) {
            // Offsets run on from section to section. With a table header 20 high, a section
            // header of 30 and two rows of 44, headerY is 20, the rows start at 50 and 94, and
            // footerY is 138.
            SectionGeometry& g = sections_[static_cast<std::size_t>(s)];
            g.headerY = y;
            // The delegate's height wins, no answer means the table's default, and a negative
            // height counts as 0. Rows and footers follow the same rule, so y never decreases and
            // the binary searches over rowY work.
            g.headerHeight = std::max<CGFloat>(
                0, (d ? d->heightForHeaderInSection(*this, s) : std::nullopt).value_or(sectionHeaderHeight_));
            y += g.headerHeight;
            for (NSInteger r = 0; r < rows[static_cast<std::size_t>(s)]; ++r) {
                const CGFloat h = std::max<CGFloat>(
                    0,
                    (d ? d->heightForRowAtIndexPath(*this, NSIndexPath::indexPathForRow(r, s)) : std::nullopt)
                        .value_or(rowHeight_));
                g.rowY.push_back(y);
                g.rowHeight.push_back(h);
                y += h;
            }
            g.footerY = y;
            g.footerHeight = std::max<CGFloat>(
                0, (d ? d->heightForFooterInSection(*this, s) : std::nullopt).value_or(sectionFooterHeight_));
            y += g.footerHeight;
        }
    }
    // The table footer is counted in contentHeight_, which is why it is later placed by
    // subtracting its height from the end.
    if (tableFooterView_) y += tableFooterView_->frame().size.height;
    contentHeight_ = y;
    setContentSize({bounds().size.width, contentHeight_});
}

NSInteger UITableView::numberOfSections() {
    prepareGeometryIfNeeded();
    return static_cast<NSInteger>(sections_.size());
}

NSInteger UITableView::numberOfRowsInSection(NSInteger section) {
    // The counts come from the cached geometry, so this query can itself call the data source and
    // delegate when the cache is stale.
    prepareGeometryIfNeeded();
    if (section < 0 || section >= static_cast<NSInteger>(sections_.size())) return 0;
    return static_cast<NSInteger>(sections_[static_cast<std::size_t>(section)].rowY.size());
}

CGRect UITableView::rectForRowAtIndexPath(const NSIndexPath& indexPath) {
    // The row count call also brings the geometry up to date, so sections_ can be indexed below.
    // Negative or missing rows and sections give the zero rectangle.
    if (indexPath.row() < 0 || indexPath.row() >= numberOfRowsInSection(indexPath.section)) return CGRectZero;
    const SectionGeometry& g = sections_[static_cast<std::size_t>(indexPath.section)];
    const auto r = static_cast<std::size_t>(indexPath.row());
    return CGRectMake(0, g.rowY[r], bounds().size.width, g.rowHeight[r]);
}

CGRect UITableView::rectForHeaderInSection(NSInteger section) {
    if (section < 0 || section >= numberOfSections()) return CGRectZero;
    const SectionGeometry& g = sections_[static_cast<std::size_t>(section)];
    return CGRectMake(0, g.headerY, bounds().size.width, g.headerHeight);
}

CGRect UITableView::rectForFooterInSection(NSInteger section) {
    if (section < 0 || section >= numberOfSections()) return CGRectZero;
    const SectionGeometry& g = sections_[static_cast<std::size_t>(section)];
    return CGRectMake(0, g.footerY, bounds().size.width, g.footerHeight);
}

void UITableView::styleSeparator(UITableViewCell& cell) const {
    cell.separatorView_->setHidden(separatorStyle_ != UITableViewCellSeparatorStyle::SingleLine);
    cell.separatorView_->setBackgroundColor(separatorColor_);
}

// A view is requested once when it comes into sight, only moved while it stays, and released when
// it leaves. If the delegate returns null nothing is stored, so it is asked again on the next
// update.
void UITableView::placeSupplement(Supplement kind, NSInteger section, const CGRect& frame, bool visible) {
    auto& views = kind == Supplement::Header ? visibleHeaders_ : visibleFooters_;
    auto it = views.find(section);
    if (!visible) {
        if (it != views.end()) {
            it->second->removeFromSuperview();
            views.erase(it);
        }
        return;
    }
    if (it != views.end()) {
        it->second->setFrame(frame);
        return;
    }
    auto d = delegate();
    if (!d) return;
    UIViewPtr view = kind == Supplement::Header ? d->viewForHeaderInSection(*this, section)
                                                : d->viewForFooterInSection(*this, section);
    if (!view) return;
    view->setFrame(frame);
    addSubview(view);
    views[section] = view;
}

// Continues the row lines below the content, as if rows of the default height followed. With
// content 88 high, rows of 44 and scale 2, the lines lie at 131.5, 175.5 and so on down to the
// visible bottom.
void UITableView::placeEmptyRowSeparators(const CGRect& visible) {
    std::size_t used = 0;
    const bool wanted =
        separatorStyle_ == UITableViewCellSeparatorStyle::SingleLine && !tableFooterView_ && rowHeight_ > 0;
    if (wanted) {
        const CGFloat line = hairline();
        for (CGFloat y = contentHeight_ + rowHeight_ - line; y < CGRectGetMaxY(visible); y += rowHeight_) {
            if (y + line <= CGRectGetMinY(visible)) continue;
            // Line views are added only when more are needed than before; surplus ones are hidden
            // at the end and kept for later.
            if (used == emptyRowSeparators_.size()) {
                auto view = std::make_shared<UIView>();
                view->setUserInteractionEnabled(false);
                view->setBackgroundColor(separatorColor_);
                addSubview(view);
                emptyRowSeparators_.push_back(view);
            }
            const auto& view = emptyRowSeparators_[used++];
            view->setFrame(CGRectMake(15, y, std::max<CGFloat>(0, visible.size.width - 15), line));
            view->setHidden(false);
        }
    }
    for (std::size_t i = used; i < emptyRowSeparators_.size(); ++i) emptyRowSeparators_[i]->setHidden(true);
}

void UITableView::updateVisibleRows() {
    // Changing the size or offset below, or a callback that scrolls, can lead back here. The
    // nested call leaves a request for another pass instead of altering the cells under the
    // running one.
    if (updating_) {
        updateAgain_ = true;
        return;
    }
    FlagGuard guard(updating_);
    // Callbacks can invalidate the geometry again and again; the limit of 8 passes stops a table
    // that never settles from looping forever.
    for (int pass = 0; pass < 8; ++pass) {
        updateAgain_ = false;
        // Noted before the rebuild, which sets dataLoaded_ and would hide that the content may
        // have shrunk.
        const bool relaidOut = !dataLoaded_;
        prepareGeometryIfNeeded();
        // Rows that shrank under the offset pull it back to the end, as in the collection view.
        if (relaidOut && !isDragging() && !isDecelerating()) {
            const CGPoint o = contentOffset(), lo = minimumContentOffset(), hi = maximumContentOffset();
            if (o.y > hi.y) {
                setContentOffset({o.x, std::max(lo.y, hi.y)});
                // Moving the offset requests another pass, but this one has not read the bounds
                // yet and will use the new offset, so the request is dropped.
                updateAgain_ = false;
            }
        }
        const CGRect visible = bounds();
        const CGFloat width = visible.size.width;
        // A new width alone leaves the row heights and offsets as they are; only the content size
        // and frames follow it.
        if (contentSize().width != width) setContentSize({width, contentHeight_});
        if (tableHeaderView_)
            tableHeaderView_->setFrame(CGRectMake(0, 0, width, tableHeaderView_->frame().size.height));
        if (tableFooterView_) {
            const CGFloat h = tableFooterView_->frame().size.height;
            tableFooterView_->setFrame(CGRectMake(0, contentHeight_ - h, width, h));
        }

        std::vector<NSIndexPath> wanted;
        const CGFloat top = CGRectGetMinY(visible), bottom = CGRectGetMaxY(visible);
        for (std::size_t s = 0; s < sections_.size(); ++s) {
            const SectionGeometry& g = sections_[s];
            // Finds the first row starting below the top edge, then steps back one to the row that
            // may cross it. For rows at 0, 44 and 88 and a top of 50, the search gives the row at
            // 88 and the scan starts at the one at 44.
            auto first =
                std::partition_point(g.rowY.begin(), g.rowY.end(), [&](CGFloat y) { return y <= top; });
            std::size_t r =
                first == g.rowY.begin() ? 0 : static_cast<std::size_t>(first - g.rowY.begin()) - 1;
            for (; r < g.rowY.size() && g.rowY[r] < bottom; ++r)
                if (g.rowY[r] + g.rowHeight[r] > top && g.rowHeight[r] > 0)
                    wanted.push_back(
                        NSIndexPath::indexPathForRow(static_cast<NSInteger>(r), static_cast<NSInteger>(s)));
        }
        // Collected first because retireCell() erases from the map being walked. The binary search
        // works since wanted was filled section by section and row by row, in index path order.
        std::vector<NSIndexPath> gone;
        for (const auto& [ip, cell] : visibleCells_)
            if (!std::binary_search(wanted.begin(), wanted.end(), ip)) gone.push_back(ip);
        for (const auto& ip : gone) retireCell(ip);

        auto source = dataSource();
        for (const auto& ip : wanted) {
            // Once a callback has invalidated the table, the remaining index paths may no longer
            // exist, so the pass stops here.
            if (updateAgain_ || !source) break;
            const CGRect frame = rectForRowAtIndexPath(ip);
            if (auto it = visibleCells_.find(ip); it != visibleCells_.end()) {
                it->second->setFrame(frame);
                continue;
            }
            UITableViewCellPtr cell = source->cellForRowAtIndexPath(*this, ip);
            if (!cell) throw std::logic_error("the data source gave no cell for row " + ip.description());
            // This cell was requested for a layout that is now stale, so it is not placed.
            if (updateAgain_) break;
            cell->setFrame(frame);
            styleSeparator(*cell);
            // A reused cell can still carry another row's state; selected_ is the record that
            // decides, also for rows selected while off screen.
            cell->setSelected(selected_ == ip);
            // Stored before the delegate is told, so its callback can already look the cell up by
            // index path.
            visibleCells_[ip] = cell;
            if (auto d = delegate()) d->willDisplayCell(*this, *cell, ip);
            // Index 0 puts cells behind the table's other subviews, so headers, footers and
            // empty-row lines are not covered by a cell added later.
            insertSubviewAtIndex(cell, 0);
        }
        for (std::size_t s = 0; s < sections_.size() && !updateAgain_; ++s) {
            const auto section = static_cast<NSInteger>(s);
            const SectionGeometry& g = sections_[s];
            // Headers and footers keep their place in the content and scroll away with the rows;
            // they are not held at the edge.
            const CGRect header = CGRectMake(0, g.headerY, width, g.headerHeight);
            const CGRect footer = CGRectMake(0, g.footerY, width, g.footerHeight);
            placeSupplement(Supplement::Header, section, header,
                            g.headerHeight > 0 && CGRectIntersectsRect(header, visible));
            placeSupplement(Supplement::Footer, section, footer,
                            g.footerHeight > 0 && CGRectIntersectsRect(footer, visible));
        }
        placeEmptyRowSeparators(visible);
        pool_.noteVisible(visibleCells_.size());
        if (!updateAgain_) break;
    }
}

void UITableView::layoutSubviews() {
    UIScrollView::layoutSubviews();
    updateVisibleRows();
}

void UITableView::contentOffsetDidChange(CGPoint oldOffset) {
    // Cells are replaced as part of the offset change, so a query right after scrolling already
    // sees the new rows.
    updateVisibleRows();
}

// Queries.

std::vector<UITableViewCellPtr> UITableView::visibleCells() const {
    std::vector<UITableViewCellPtr> out;
    for (const auto& [ip, cell] : visibleCells_) out.push_back(cell);
    return out;
}

std::vector<NSIndexPath> UITableView::indexPathsForVisibleRows() const {
    std::vector<NSIndexPath> out;
    for (const auto& [ip, cell] : visibleCells_) out.push_back(ip);
    return out;
}

UITableViewCellPtr UITableView::cellForRowAtIndexPath(const NSIndexPath& indexPath) const {
    auto it = visibleCells_.find(indexPath);
    return it == visibleCells_.end() ? nullptr : it->second;
}

std::optional<NSIndexPath> UITableView::indexPathForCell(const UITableViewCell& cell) const {
    for (const auto& [ip, c] : visibleCells_)
        if (c.get() == &cell) return ip;
    return std::nullopt;
}

UIViewPtr UITableView::headerViewForSection(NSInteger section) const {
    auto it = visibleHeaders_.find(section);
    return it == visibleHeaders_.end() ? nullptr : it->second;
}

UIViewPtr UITableView::footerViewForSection(NSInteger section) const {
    auto it = visibleFooters_.find(section);
    return it == visibleFooters_.end() ? nullptr : it->second;
}

// Takes a point in content coordinates. Headers, footers and the space after the last row belong
// to no row.
std::optional<NSIndexPath> UITableView::indexPathForRowAtPoint(const CGPoint& point) {
    prepareGeometryIfNeeded();
    if (point.x < 0 || point.x >= bounds().size.width) return std::nullopt;
    for (std::size_t s = 0; s < sections_.size(); ++s) {
        const SectionGeometry& g = sections_[s];
        // A row owns its top edge but not its bottom one: with rows of 44 at 30 and 74, y = 74
        // belongs to the second. A point past this section's rows falls through to the next
        // section.
        auto it = std::partition_point(g.rowY.begin(), g.rowY.end(), [&](CGFloat y) { return y <= point.y; });
        if (it == g.rowY.begin()) continue;
        const auto r = static_cast<std::size_t>(it - g.rowY.begin()) - 1;
        if (point.y < g.rowY[r] + g.rowHeight[r])
            return NSIndexPath::indexPathForRow(static_cast<NSInteger>(r), static_cast<NSInteger>(s));
    }
    return std::nullopt;
}

void UITableView::scrollToRowAtIndexPath(const NSIndexPath& indexPath, UITableViewScrollPosition position,
                                         bool animated) {
    if (indexPath.row() < 0 || indexPath.row() >= numberOfRowsInSection(indexPath.section)) return;
    const CGRect f = rectForRowAtIndexPath(indexPath);
    const UIEdgeInsets inset = adjustedContentInset();
    // The height left between the insets. With bounds of 667 and insets of 64 and 49 it is 554; a
    // row from 440 to 484 then goes to offset 376 for Top and 462 - 277 - 64 = 121 for Middle.
    const CGFloat h = bounds().size.height - inset.top - inset.bottom;
    CGPoint o = contentOffset();
    switch (position) {
        case UITableViewScrollPosition::Top:
            o.y = CGRectGetMinY(f) - inset.top;
            break;
        case UITableViewScrollPosition::Middle:
            o.y = CGRectGetMidY(f) - h / 2 - inset.top;
            break;
        case UITableViewScrollPosition::Bottom:
            o.y = CGRectGetMaxY(f) - h - inset.top;
            break;
        case UITableViewScrollPosition::None:
            // Moves as little as possible: a row wholly between the insets leaves the offset
            // alone, otherwise the nearer edge is brought in.
            if (CGRectGetMinY(f) < o.y + inset.top)
                o.y = CGRectGetMinY(f) - inset.top;
            else if (CGRectGetMaxY(f) > o.y + inset.top + h)
                o.y = CGRectGetMaxY(f) - h - inset.top;
            break;
    }
    const CGPoint lo = minimumContentOffset(), hi = maximumContentOffset();
    // Rows near either end cannot reach the requested position. The inner max keeps the upper
    // limit from falling below the lower one, which std::clamp requires.
    o.y = std::clamp(o.y, lo.y, std::max(lo.y, hi.y));
    setContentOffset(o, animated);
}

// Selection.

void UITableView::setRowSelected(const NSIndexPath& indexPath, bool selected) {
    // Deselecting a row other than the selected one leaves selected_ untouched. A row without a
    // cell gets its state when its cell is next fetched.
    if (selected)
        selected_ = indexPath;
    else if (selected_ == indexPath)
        selected_.reset();
    if (auto cell = cellForRowAtIndexPath(indexPath)) cell->setSelected(selected);
}

void UITableView::selectRowAtIndexPath(const std::optional<NSIndexPath>& indexPath, bool animated,
                                       UITableViewScrollPosition scrollPosition) {
    // The old selection is cleared even when the new path is null or selection is not allowed. The
    // delegate is not told of changes made from code.
    if (selected_ && selected_ != indexPath) setRowSelected(*selected_, false);
    if (!indexPath || !allowsSelection) return;
    setRowSelected(*indexPath, true);
    // Here None means no scrolling at all, whereas scrollToRowAtIndexPath() takes it as the
    // smallest move that shows the row.
    if (scrollPosition != UITableViewScrollPosition::None)
        scrollToRowAtIndexPath(*indexPath, scrollPosition, animated);
}

void UITableView::deselectRowAtIndexPath(const NSIndexPath& indexPath, bool animated) {
    setRowSelected(indexPath, false);
}

void UITableView::unhighlight() {
    if (!highlighted_) return;
    if (auto cell = cellForRowAtIndexPath(*highlighted_)) cell->setHighlighted(false);
    highlighted_.reset();
}

void UITableView::touchesBegan(const UITouchSet& touches, UIEvent* event) {
    if (touches.empty() || !allowsSelection) return;
    const auto ip = indexPathForRowAtPoint((*touches.begin())->locationInView(this));
    // A highlight needs a row with a cell on screen; after that the delegate can still refuse it,
    // and the touch then selects nothing.
    if (!ip || !cellForRowAtIndexPath(*ip)) return;
    if (auto d = delegate(); d && !d->shouldHighlightRowAtIndexPath(*this, *ip)) return;
    unhighlight();
    highlighted_ = ip;
    cellForRowAtIndexPath(*ip)->setHighlighted(true);
}

void UITableView::touchesMoved(const UITouchSet& touches, UIEvent* event) {
    // A finger that leaves its cell lets it go: lifting it then selects nothing.
    if (touches.empty() || !highlighted_) return;
    auto cell = cellForRowAtIndexPath(*highlighted_);
    // The cell's frame and the touch are both in the table's coordinates, so they can be compared
    // while the content is scrolled.
    if (!cell || !CGRectContainsPoint(cell->frame(), (*touches.begin())->locationInView(this))) unhighlight();
}

void UITableView::touchesEnded(const UITouchSet& touches, UIEvent* event) {
    if (!highlighted_) return;
    // Copied because unhighlight() resets highlighted_, and the row is needed for the rest of the
    // method.
    const NSIndexPath ip = *highlighted_;
    unhighlight();
    if (!allowsSelection) return;
    auto d = delegate();
    // The old row is deselected and reported before the new one is selected. Tapping the row
    // already selected skips this step but still reports a selection.
    if (selected_ && *selected_ != ip) {
        const NSIndexPath previous = *selected_;
        setRowSelected(previous, false);
        if (d) d->didDeselectRowAtIndexPath(*this, previous);
    }
    setRowSelected(ip, true);
    if (d) d->didSelectRowAtIndexPath(*this, ip);
}

void UITableView::touchesCancelled(const UITouchSet& touches, UIEvent* event) {
    // A cancelled touch clears only the highlight, and with it gone no selection can follow; the
    // current selection stays.
    unhighlight();
}
