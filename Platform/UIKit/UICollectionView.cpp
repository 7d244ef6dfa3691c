/*
 * Keeps the set of live cells and supplementary views equal to what the layout object reports for
 * the current bounds. Work is lazy: dataLoaded_ and layoutPrepared_ mark what is stale,
 * invalidation clears them, and the next layout or scroll loads the counts, prepares the layout
 * and then retires and creates views. The data source and delegate may call back into the view
 * during this, so updating_ and updateAgain_ turn such re-entry into one more pass. Touches go
 * through a highlighted item, and lifting the finger turns that highlight into a selection.
 */
#include "UIKit/UICollectionView.hpp"

#include <algorithm>
#include <stdexcept>

#include "UIKit/UITouch.hpp"

namespace {

// The newline keeps joined keys apart: without it kind "ab" with identifier "c" and kind "a" with
// "bc" would share a pool.
std::string supplementaryKey(const std::string& kind, const std::string& identifier) {
    return kind + '\n' + identifier;
}

// Restores a flag on every way out, so a data source that throws leaves the view usable.
struct FlagGuard {
    bool& flag;
    explicit FlagGuard(bool& f) : flag(f) { flag = true; }
    // Sets the flag to false rather than to its earlier value, so guards on one flag must not
    // nest; updateVisibleElements returns early when the flag is already set.
    ~FlagGuard() { flag = false; }
};

}  // namespace

UICollectionView::UICollectionView(const CGRect& frame, UICollectionViewLayoutPtr layout)
    : UIScrollView(frame), layout_(std::move(layout)) {
    // The layout holds a plain pointer back to this view, so every place that lets go of the
    // layout has to clear it.
    if (layout_) layout_->collectionView_ = this;
}

UICollectionView::~UICollectionView() {
    // The layout is shared and may have been given to another collection view since, so the
    // pointer is cleared only if it still names this one.
    if (layout_ && layout_->collectionView_ == this) layout_->collectionView_ = nullptr;
}

void UICollectionView::setCollectionViewLayout(UICollectionViewLayoutPtr layout, bool animated) {
    // The old layout is detached before the new one is attached, which also gives the right result
    // when both are the same object.
    if (layout_ && layout_->collectionView_ == this) layout_->collectionView_ = nullptr;
    layout_ = std::move(layout);
    if (layout_) layout_->collectionView_ = this;
    layoutPrepared_ = false;
    // Before the first load there is nothing to rearrange, so the data source is left alone until
    // a layout pass needs it.
    if (dataLoaded_)
        updateVisibleElements();
    else
        setNeedsLayout();
}

void UICollectionView::setDataSource(const std::shared_ptr<UICollectionViewDataSource>& dataSource) {
    dataSource_ = dataSource;
    // Cells on screen were made by the previous source, so they go back to the pool and the counts
    // are asked for again.
    retireAll();
    dataLoaded_ = false;
    layoutPrepared_ = false;
    setNeedsLayout();
}

std::shared_ptr<UICollectionViewDelegate> UICollectionView::delegate() const {
    // The base class holds the delegate weakly and under its general type, so it is resolved at
    // each use. The result is null when the delegate is gone or is not a collection view delegate,
    // and callers test for that.
    return std::dynamic_pointer_cast<UICollectionViewDelegate>(UIScrollView::delegate.lock());
}

void UICollectionView::setDelegate(const std::shared_ptr<UICollectionViewDelegate>& delegate) {
    UIScrollView::delegate = delegate;
    // The flow layout reads sizes from the delegate.
    layoutInvalidated();
}

// Registration and reuse.

void UICollectionView::registerClass(CellFactory factory, const std::string& reuseIdentifier) {
    cellPool_.registerFactory(reuseIdentifier, std::move(factory));
}

void UICollectionView::registerNib(const UINibPtr& nib, const std::string& reuseIdentifier) {
    cellPool_.registerNib(reuseIdentifier, nib, "UICollectionViewCell");
}

void UICollectionView::registerClassForSupplementaryViewOfKind(SupplementaryFactory factory,
                                                               const std::string& kind,
                                                               const std::string& reuseIdentifier) {
    // Registered under kind and identifier together, so two kinds can use the same identifier with
    // different factories.
    supplementaryPool_.registerFactory(supplementaryKey(kind, reuseIdentifier), std::move(factory));
}

void UICollectionView::registerNibForSupplementaryViewOfKind(const UINibPtr& nib, const std::string& kind,
                                                             const std::string& reuseIdentifier) {
    supplementaryPool_.registerNib(supplementaryKey(kind, reuseIdentifier), nib, "UICollectionReusableView");
}

// Meant to be called from the data source's cellForItemAtIndexPath: takes a pooled cell if there
// is one, else makes one with the registered factory. An identifier with neither a pooled cell nor
// a factory throws, as does a factory that returns null.
UICollectionViewCellPtr UICollectionView::dequeueReusableCellWithReuseIdentifier(
    const std::string& reuseIdentifier, const NSIndexPath& indexPath) {
    // Looked up first so that a new cell is created at its final frame; an item the layout does
    // not know gets a zero frame.
    const auto attributes = layoutAttributesForItemAtIndexPath(indexPath);
    UICollectionViewCellPtr cell = cellPool_.dequeue(reuseIdentifier);
    if (!cell) {
        const auto* make = cellPool_.factory(reuseIdentifier);
        if (!make)
            throw std::logic_error("no cell class or nib registered for reuse identifier '" +
                                   reuseIdentifier + "'");
        cell = (*make)(attributes ? attributes->frame : CGRectZero);
        if (!cell) throw std::logic_error("cell factory for '" + reuseIdentifier + "' made no cell");
        // Stamped on new cells because retireCell reads it to choose the pool the cell returns to.
        cell->reuseIdentifier_ = reuseIdentifier;
    }
    if (attributes) cell->applyLayoutAttributes(*attributes);
    return cell;
}

UICollectionReusableViewPtr UICollectionView::dequeueReusableSupplementaryViewOfKind(
    const std::string& kind, const std::string& reuseIdentifier, const NSIndexPath& indexPath) {
    // Supplementary attributes are read straight from the layout, so it has to be prepared here
    // first.
    prepareLayoutIfNeeded();
    const auto attributes =
        layout_ ? layout_->layoutAttributesForSupplementaryViewOfKind(kind, indexPath) : std::nullopt;
    const std::string key = supplementaryKey(kind, reuseIdentifier);
    UICollectionReusableViewPtr view = supplementaryPool_.dequeue(key);
    if (!view) {
        const auto* make = supplementaryPool_.factory(key);
        if (!make)
            throw std::logic_error("no view registered for supplementary kind '" + kind +
                                   "' and identifier '" + reuseIdentifier + "'");
        view = (*make)(attributes ? attributes->frame : CGRectZero);
        if (!view) throw std::logic_error("supplementary factory for '" + reuseIdentifier + "' made no view");
        // The plain identifier is stored, not the joined key; retireSupplementary joins it with
        // the kind again to find the same pool.
        view->reuseIdentifier_ = reuseIdentifier;
    }
    if (attributes) view->applyLayoutAttributes(*attributes);
    return view;
}

// The path is taken by value because retireAll passes a key that lives inside visibleCells_, and
// the erase below would destroy it while it is still needed. A path with no visible cell is
// ignored.
void UICollectionView::retireCell(NSIndexPath indexPath) {
    auto it = visibleCells_.find(indexPath);
    if (it == visibleCells_.end()) return;
    UICollectionViewCellPtr cell = it->second;
    visibleCells_.erase(it);
    // A retired cell takes the highlight with it, so lifting the finger afterwards selects
    // nothing.
    if (highlighted_ == indexPath) highlighted_.reset();
    // The delegate is told after the cell has left the visible set but before it enters the pool,
    // so a dequeue made inside this call cannot hand out the same cell.
    if (auto d = delegate()) d->didEndDisplayingCell(*this, *cell, indexPath);
    cellPool_.enqueue(cell->reuseIdentifier(), cell);
}

void UICollectionView::retireSupplementary(SupplementaryKey key) {
    auto it = visibleSupplementary_.find(key);
    if (it == visibleSupplementary_.end()) return;
    UICollectionReusableViewPtr view = it->second;
    visibleSupplementary_.erase(it);
    if (auto d = delegate()) d->didEndDisplayingSupplementaryView(*this, *view, key.first, key.second);
    supplementaryPool_.enqueue(supplementaryKey(key.first, view->reuseIdentifier()), view);
}

// Starts again from the first entry each time, since the delegate told of a retirement may change
// the maps and an iterator kept across the call could be invalid.
void UICollectionView::retireAll() {
    while (!visibleCells_.empty()) retireCell(visibleCells_.begin()->first);
    while (!visibleSupplementary_.empty()) retireSupplementary(visibleSupplementary_.begin()->first);
}

// Data and layout.

void UICollectionView::layoutInvalidated() {
    layoutPrepared_ = false;
    // During an update the elements in hand come from the old layout, so the running pass is told
    // to start over.
    if (updating_) updateAgain_ = true;
    setNeedsLayout();
}

// Drops views, selection and highlight at once, but asks the data source for nothing until the
// next layout. Several reloads in a row therefore lead to a single load.
void UICollectionView::reloadData() {
    retireAll();
    selected_.clear();
    highlighted_.reset();
    dataLoaded_ = false;
    layoutPrepared_ = false;
    if (updating_) updateAgain_ = true;
    setNeedsLayout();
}

// Retired cells are requested again straight away because the update finds them missing. The item
// counts are not read again, so this suits changed contents, not added or removed items.
void UICollectionView::reloadItemsAtIndexPaths(const std::vector<NSIndexPath>& indexPaths) {
    for (const auto& ip : indexPaths) retireCell(ip);
    layoutPrepared_ = false;
    updateVisibleElements();
}

void UICollectionView::loadDataIfNeeded() {
    if (dataLoaded_) return;
    // Set before the data source is called: if it asks for a count from inside, the call returns
    // what has been gathered so far instead of recursing.
    dataLoaded_ = true;
    layoutPrepared_ = false;
    itemCounts_.clear();
    auto source = dataSource();
    if (!source) return;
    // A negative count is treated as zero, here and for the items of a section.
    const NSInteger sections = std::max<NSInteger>(0, source->numberOfSectionsInCollectionView(*this));
    for (NSInteger s = 0; s < sections; ++s)
        itemCounts_.push_back(std::max<NSInteger>(0, source->numberOfItemsInSection(*this, s)));
}

void UICollectionView::prepareLayoutIfNeeded() {
    // Comes first because loading data marks the layout as unprepared.
    loadDataIfNeeded();
    if (layoutPrepared_) return;
    // Set before prepareLayout so that a layout which queries this view while preparing does not
    // start a second preparation.
    layoutPrepared_ = true;
    if (!layout_) return;
    layout_->prepareLayout();
    setContentSize(layout_->collectionViewContentSize());
}

NSInteger UICollectionView::numberOfSections() {
    loadDataIfNeeded();
    return static_cast<NSInteger>(itemCounts_.size());
}

NSInteger UICollectionView::numberOfItemsInSection(NSInteger section) {
    loadDataIfNeeded();
    // A section out of range has no items, so callers need not check it first.
    if (section < 0 || section >= static_cast<NSInteger>(itemCounts_.size())) return 0;
    return itemCounts_[static_cast<std::size_t>(section)];
}

void UICollectionView::updateVisibleElements() {
    // Reached when a callback scrolls or reloads during an update; the outer call sees the flag
    // and runs another pass.
    if (updating_) {
        updateAgain_ = true;
        return;
    }
    FlagGuard guard(updating_);
    // The limit stops a delegate or data source that invalidates on every pass from looping
    // forever; normally the first pass ends the loop.
    for (int pass = 0; pass < 8; ++pass) {
        updateAgain_ = false;
        if (layoutPrepared_ && layout_ && layout_->shouldInvalidateLayoutForBoundsChange(bounds()))
            layoutPrepared_ = false;
        // Read before preparing, since prepareLayoutIfNeeded sets both flags. It confines the
        // offset correction to passes that laid out afresh, so plain scrolling is never pulled
        // back.
        const bool relaidOut = !layoutPrepared_ || !dataLoaded_;
        prepareLayoutIfNeeded();
        if (relaidOut) keepOffsetWithinContent();
        const auto elements = layout_ ? layout_->layoutAttributesForElementsInRect(bounds())
                                      : std::vector<UICollectionViewLayoutAttributes>{};
        // What should be on screen after this pass; anything visible but not listed here is
        // retired before new views are requested, so its view can be reused at once.
        std::set<NSIndexPath> cells;
        std::set<SupplementaryKey> views;
        for (const auto& a : elements) {
            if (a.representedElementCategory == UICollectionElementCategory::Cell)
                cells.insert(a.indexPath);
            else
                views.insert({a.representedElementKind, a.indexPath});
        }
        // Keys first: a delegate told of a retired cell may change the visible set.
        std::vector<NSIndexPath> goneCells;
        for (const auto& [ip, cell] : visibleCells_)
            if (!cells.contains(ip)) goneCells.push_back(ip);
        for (const auto& ip : goneCells) retireCell(ip);
        std::vector<SupplementaryKey> goneViews;
        for (const auto& [key, view] : visibleSupplementary_)
            if (!views.contains(key)) goneViews.push_back(key);
        for (const auto& key : goneViews) retireSupplementary(key);

        // New elements in the layout's order (for a flow layout: header, items, footer by section).
        auto source = dataSource();
        for (const auto& a : elements) {
            // Stops as soon as a callback has made the elements outdated. Without a data source no
            // new views can be made.
            if (updateAgain_ || !source) break;
            if (a.representedElementCategory == UICollectionElementCategory::Cell) {
                const NSIndexPath& ip = a.indexPath;
                if (auto it = visibleCells_.find(ip); it != visibleCells_.end()) {
                    // An element that stays visible keeps its view and only receives its new
                    // position and look.
                    it->second->applyLayoutAttributes(a);
                    continue;
                }
                UICollectionViewCellPtr cell = source->cellForItemAtIndexPath(*this, ip);
                // Every item needs a cell, so a missing one is an error; the guard still clears
                // updating_ when this throws.
                if (!cell)
                    throw std::logic_error("the data source gave no cell for item " + ip.description());
                if (updateAgain_) {
                    // The data changed under the data source's feet: this cell may be stale.
                    cellPool_.enqueue(cell->reuseIdentifier(), cell);
                    break;
                }
                cell->applyLayoutAttributes(a);
                // Set from selected_ both ways, so a reused cell does not carry over the selection
                // of the item it showed before.
                cell->setSelected(selected_.contains(ip));
                // Recorded before the delegate is told, so that a lookup by index path from
                // willDisplayCell finds the cell.
                visibleCells_[ip] = cell;
                if (auto d = delegate()) d->willDisplayCell(*this, *cell, ip);
                insertSubviewAtIndex(cell, 0);
            } else {
                const SupplementaryKey key{a.representedElementKind, a.indexPath};
                if (auto it = visibleSupplementary_.find(key); it != visibleSupplementary_.end()) {
                    it->second->applyLayoutAttributes(a);
                    continue;
                }
                UICollectionReusableViewPtr view =
                    source->viewForSupplementaryElementOfKind(*this, key.first, key.second);
                // Unlike a cell, a supplementary view may be absent: null leaves the element
                // without a view.
                if (!view || updateAgain_) continue;
                view->applyLayoutAttributes(a);
                visibleSupplementary_[key] = view;
                if (auto d = delegate()) d->willDisplaySupplementaryView(*this, *view, key.first, key.second);
                // Above the cells.
                insertSubviewAtIndex(view, static_cast<long>(visibleCells_.size()));
            }
        }
        cellPool_.noteVisible(visibleCells_.size());
        supplementaryPool_.noteVisible(visibleCells_.size());
        if (!updateAgain_) break;
    }
}

// Content that shrank under the offset (fewer items after a reload) pulls the offset back to its
// end, as the platform does after a layout update; a drag or a deceleration keeps its own course,
// and offsets past the end for other reasons (a bounce, an inset being animated away) are left alone.
void UICollectionView::keepOffsetWithinContent() {
    // Correcting the offset here would fight the finger or the running deceleration.
    if (isDragging() || isDecelerating()) return;
    const CGPoint o = contentOffset(), lo = minimumContentOffset(), hi = maximumContentOffset();
    // Each axis is corrected only when past its end. With limits 0 and 300 an offset of 500
    // becomes 300 and one of -20 stays. The inner max covers content so small that the upper limit
    // falls below the lower one.
    const CGPoint kept{o.x > hi.x ? std::max(lo.x, hi.x) : o.x, o.y > hi.y ? std::max(lo.y, hi.y) : o.y};
    if (kept == o) return;
    // Moving the offset leads back into updateVisibleElements through contentOffsetDidChange,
    // which, as updating_ is set, only requests another pass. The caller reads the bounds after
    // this returns, so that pass is not needed.
    setContentOffset(kept);
    updateAgain_ = false;  // this pass reads the new bounds
}

void UICollectionView::layoutSubviews() {
    UIScrollView::layoutSubviews();
    updateVisibleElements();
}

// Updates at once instead of waiting for a layout pass, so newly uncovered items have cells as
// soon as the offset moves.
void UICollectionView::contentOffsetDidChange(CGPoint oldOffset) {
    updateVisibleElements();
}

// Queries.

std::vector<UICollectionViewCellPtr> UICollectionView::visibleCells() const {
    std::vector<UICollectionViewCellPtr> out;
    out.reserve(visibleCells_.size());
    for (const auto& [ip, cell] : visibleCells_) out.push_back(cell);
    return out;
}

std::vector<NSIndexPath> UICollectionView::indexPathsForVisibleItems() const {
    std::vector<NSIndexPath> out;
    out.reserve(visibleCells_.size());
    for (const auto& [ip, cell] : visibleCells_) out.push_back(ip);
    return out;
}

// Answers only for items on screen; null does not mean that the item does not exist.
UICollectionViewCellPtr UICollectionView::cellForItemAtIndexPath(const NSIndexPath& indexPath) const {
    auto it = visibleCells_.find(indexPath);
    return it == visibleCells_.end() ? nullptr : it->second;
}

std::optional<NSIndexPath> UICollectionView::indexPathForCell(const UICollectionViewCell& cell) const {
    for (const auto& [ip, c] : visibleCells_)
        if (c.get() == &cell) return ip;
    return std::nullopt;
}

UICollectionReusableViewPtr UICollectionView::supplementaryViewForElementKind(
    const std::string& kind, const NSIndexPath& indexPath) const {
    auto it = visibleSupplementary_.find({kind, indexPath});
    return it == visibleSupplementary_.end() ? nullptr : it->second;
}

std::optional<NSIndexPath> UICollectionView::indexPathForItemAtPoint(const CGPoint& point) {
    prepareLayoutIfNeeded();
    if (!layout_) return std::nullopt;
    // The layout is asked about a tiny rect at the point, given in content coordinates. What it
    // returns may only lie near the point, so each frame is tested exactly; hidden items and
    // supplementary views are passed over, and the first match in the layout's order wins.
    for (const auto& a : layout_->layoutAttributesForElementsInRect(CGRectMake(point.x, point.y, 1e-3, 1e-3)))
        if (a.representedElementCategory == UICollectionElementCategory::Cell && !a.hidden &&
            CGRectContainsPoint(a.frame, point))
            return a.indexPath;
    return std::nullopt;
}

std::optional<UICollectionViewLayoutAttributes> UICollectionView::layoutAttributesForItemAtIndexPath(
    const NSIndexPath& indexPath) {
    prepareLayoutIfNeeded();
    return layout_ ? layout_->layoutAttributesForItemAtIndexPath(indexPath) : std::nullopt;
}

void UICollectionView::scrollToItemAtIndexPath(const NSIndexPath& indexPath,
                                               UICollectionViewScrollPosition position, bool animated) {
    const auto attributes = layoutAttributesForItemAtIndexPath(indexPath);
    // An item the layout does not know leaves the offset as it is.
    if (!attributes) return;
    const CGRect f = attributes->frame;
    const UIEdgeInsets inset = adjustedContentInset();
    // The area that shows content: the bounds less the insets.
    const CGFloat w = bounds().size.width - inset.left - inset.right;
    const CGFloat h = bounds().size.height - inset.top - inset.bottom;
    using P = UICollectionViewScrollPosition;
    CGPoint o = contentOffset();
    // The content position at the top left of the area not covered by insets. It is used when no
    // position is asked for on an axis, where the view moves just far enough to show the item, or
    // not at all.
    const CGFloat shownX = o.x + inset.left, shownY = o.y + inset.top;
    // For an item from x 300 to 400, a width of 320 and no insets, Left gives 300,
    // CenteredHorizontally 190 and Right 80. With no horizontal position and an offset of 0 the
    // item's right edge lies past 320, so the result is 80 as well.
    if (hasPosition(position, P::Left))
        o.x = CGRectGetMinX(f) - inset.left;
    else if (hasPosition(position, P::CenteredHorizontally))
        o.x = CGRectGetMidX(f) - w / 2 - inset.left;
    else if (hasPosition(position, P::Right))
        o.x = CGRectGetMaxX(f) - w - inset.left;
    else if (CGRectGetMinX(f) < shownX)
        o.x = CGRectGetMinX(f) - inset.left;
    else if (CGRectGetMaxX(f) > shownX + w)
        o.x = CGRectGetMaxX(f) - w - inset.left;
    // The same on the other axis. For an item from y 1000 to 1050, a height of 600 and a top inset
    // of 20, Top gives 980, CenteredVertically 705 and Bottom 430, where the uncovered area runs
    // from 450 to 1050.
    if (hasPosition(position, P::Top))
        o.y = CGRectGetMinY(f) - inset.top;
    else if (hasPosition(position, P::CenteredVertically))
        o.y = CGRectGetMidY(f) - h / 2 - inset.top;
    else if (hasPosition(position, P::Bottom))
        o.y = CGRectGetMaxY(f) - h - inset.top;
    else if (CGRectGetMinY(f) < shownY)
        o.y = CGRectGetMinY(f) - inset.top;
    else if (CGRectGetMaxY(f) > shownY + h)
        o.y = CGRectGetMaxY(f) - h - inset.top;
    const CGPoint lo = minimumContentOffset(), hi = maximumContentOffset();
    // Items near the ends cannot reach every position, so the target is held within the scroll
    // range. std::clamp requires its lower bound not to exceed the upper, which the max ensures
    // for content smaller than the view.
    o.x = std::clamp(o.x, lo.x, std::max(lo.x, hi.x));
    o.y = std::clamp(o.y, lo.y, std::max(lo.y, hi.y));
    setContentOffset(o, animated);
}

// Selection.

std::vector<NSIndexPath> UICollectionView::indexPathsForSelectedItems() const {
    return {selected_.begin(), selected_.end()};
}

// selected_ holds the truth and a cell merely mirrors it. An item off screen changes only in the
// set, and its cell is marked when it next appears. The delegate is not told here; userSelect does
// that.
void UICollectionView::setCellSelected(const NSIndexPath& indexPath, bool selected) {
    if (selected)
        selected_.insert(indexPath);
    else
        selected_.erase(indexPath);
    if (auto cell = cellForItemAtIndexPath(indexPath)) cell->setSelected(selected);
}

// Selection from code, which sends no selection messages to the delegate. A null path clears
// everything, even with multiple selection, because no stored path equals an empty optional.
void UICollectionView::selectItemAtIndexPath(const std::optional<NSIndexPath>& indexPath, bool animated,
                                             UICollectionViewScrollPosition scrollPosition) {
    if (!indexPath || !allowsMultipleSelection)
        for (const auto& ip : std::set(selected_))
            if (ip != indexPath) setCellSelected(ip, false);
    if (!indexPath || !allowsSelection) return;
    setCellSelected(*indexPath, true);
    if (scrollPosition != UICollectionViewScrollPosition::None)
        scrollToItemAtIndexPath(*indexPath, scrollPosition, animated);
}

void UICollectionView::deselectItemAtIndexPath(const NSIndexPath& indexPath, bool animated) {
    setCellSelected(indexPath, false);
}

// Selection by touch, where the delegate can refuse and is told of each change. With multiple
// selection a tap on a selected item deselects it; with single selection it stays selected and
// didSelectItemAtIndexPath is sent again.
void UICollectionView::userSelect(const NSIndexPath& indexPath) {
    auto d = delegate();
    if (allowsMultipleSelection && selected_.contains(indexPath)) {
        if (d && !d->shouldDeselectItemAtIndexPath(*this, indexPath)) return;
        setCellSelected(indexPath, false);
        if (d) d->didDeselectItemAtIndexPath(*this, indexPath);
        return;
    }
    // Asked before anything changes, so a refusal leaves the earlier selection as it was.
    if (d && !d->shouldSelectItemAtIndexPath(*this, indexPath)) return;
    if (!allowsMultipleSelection)
        for (const auto& ip : std::set(selected_)) {
            if (ip == indexPath) continue;
            setCellSelected(ip, false);
            if (d) d->didDeselectItemAtIndexPath(*this, ip);
        }
    setCellSelected(indexPath, true);
    if (d) d->didSelectItemAtIndexPath(*this, indexPath);
}

void UICollectionView::unhighlight() {
    if (!highlighted_) return;
    const NSIndexPath ip = *highlighted_;
    // Cleared before the cell and delegate hear of it, so a nested call to unhighlight finds
    // nothing to do. The path is copied first for the same reason.
    highlighted_.reset();
    if (auto cell = cellForItemAtIndexPath(ip)) cell->setHighlighted(false);
    if (auto d = delegate()) d->didUnhighlightItemAtIndexPath(*this, ip);
}

void UICollectionView::touchesBegan(const UITouchSet& touches, UIEvent* event) {
    if (touches.empty() || !allowsSelection) return;
    const auto ip = indexPathForItemAtPoint((*touches.begin())->locationInView(this));
    // The layout may know an item that has no cell at the moment, and such an item cannot be
    // highlighted.
    if (!ip || !cellForItemAtIndexPath(*ip)) return;
    auto d = delegate();
    // A refusal leaves highlighted_ unset, and since touchesEnded selects only a highlighted item,
    // the touch then selects nothing either.
    if (d && !d->shouldHighlightItemAtIndexPath(*this, *ip)) return;
    unhighlight();
    highlighted_ = ip;
    cellForItemAtIndexPath(*ip)->setHighlighted(true);
    if (d) d->didHighlightItemAtIndexPath(*this, *ip);
}

void UICollectionView::touchesMoved(const UITouchSet& touches, UIEvent* event) {
    // A finger that leaves its cell lets it go: lifting it then selects nothing.
    if (touches.empty() || !highlighted_) return;
    auto cell = cellForItemAtIndexPath(*highlighted_);
    // A cell retired in the meantime counts as left. Moving back onto the cell does not highlight
    // it again, because highlighted_ is empty from then on.
    if (!cell || !CGRectContainsPoint(cell->frame(), (*touches.begin())->locationInView(this))) unhighlight();
}

void UICollectionView::touchesEnded(const UITouchSet& touches, UIEvent* event) {
    if (!highlighted_) return;
    // Copied because unhighlight clears it. The item selected is the one highlighted at the start
    // of the touch, not whatever lies under the finger now.
    const NSIndexPath ip = *highlighted_;
    unhighlight();
    if (allowsSelection) userSelect(ip);
}

void UICollectionView::touchesCancelled(const UITouchSet& touches, UIEvent* event) {
    // Removes the highlight without selecting, so a cancelled touch leaves the selection
    // unchanged.
    unhighlight();
}
