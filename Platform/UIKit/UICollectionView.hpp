#pragma once
// UICollectionView: a scroll view that shows the items of a data source in the places a layout
// gives them. Only the cells and supplementary views on screen exist as subviews; the others wait in
// reuse pools by identifier. The data source is asked lazily: reloadData only marks the data stale,
// the next layout pass (or offset change) asks the counts and the layout asks the sizes.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "UIKit/NSIndexPath.hpp"
#include "UIKit/ReusePool.hpp"
#include "UIKit/UICollectionViewCell.hpp"
#include "UIKit/UICollectionViewLayout.hpp"
#include "UIKit/UINib.hpp"
#include "UIKit/UIScrollView.hpp"

class UICollectionView;
using UICollectionViewPtr = std::shared_ptr<UICollectionView>;

class UICollectionViewDataSource {
public:
    virtual ~UICollectionViewDataSource() = default;
    virtual NSInteger numberOfSectionsInCollectionView(UICollectionView& collectionView) { return 1; }
    virtual NSInteger numberOfItemsInSection(UICollectionView& collectionView, NSInteger section) = 0;
    // A cell dequeued from the collection view and configured for the item.
    virtual UICollectionViewCellPtr cellForItemAtIndexPath(UICollectionView& collectionView,
                                                           const NSIndexPath& indexPath) = 0;
    // Asked only for elements the layout places (a flow layout: headers and footers of non-zero size).
    virtual UICollectionReusableViewPtr viewForSupplementaryElementOfKind(UICollectionView& collectionView,
                                                                          const std::string& kind,
                                                                          const NSIndexPath& indexPath) {
        return nullptr;
    }
};

// The collection view's delegate is also its scroll view's delegate.
class UICollectionViewDelegate : public UIScrollViewDelegate {
public:
    virtual bool shouldHighlightItemAtIndexPath(UICollectionView& collectionView,
                                                const NSIndexPath& indexPath) {
        return true;
    }
    virtual void didHighlightItemAtIndexPath(UICollectionView& collectionView, const NSIndexPath& indexPath) {
    }
    virtual void didUnhighlightItemAtIndexPath(UICollectionView& collectionView,
                                               const NSIndexPath& indexPath) {}
    virtual bool shouldSelectItemAtIndexPath(UICollectionView& collectionView, const NSIndexPath& indexPath) {
        return true;
    }
    virtual bool shouldDeselectItemAtIndexPath(UICollectionView& collectionView,
                                               const NSIndexPath& indexPath) {
        return true;
    }
    // Only for selections by the user (taps), never for selectItemAtIndexPath, as on the platform.
    virtual void didSelectItemAtIndexPath(UICollectionView& collectionView, const NSIndexPath& indexPath) {}
    virtual void didDeselectItemAtIndexPath(UICollectionView& collectionView, const NSIndexPath& indexPath) {}
    virtual void willDisplayCell(UICollectionView& collectionView, UICollectionViewCell& cell,
                                 const NSIndexPath& indexPath) {}
    virtual void didEndDisplayingCell(UICollectionView& collectionView, UICollectionViewCell& cell,
                                      const NSIndexPath& indexPath) {}
    virtual void willDisplaySupplementaryView(UICollectionView& collectionView,
                                              UICollectionReusableView& view, const std::string& kind,
                                              const NSIndexPath& indexPath) {}
    virtual void didEndDisplayingSupplementaryView(UICollectionView& collectionView,
                                                   UICollectionReusableView& view, const std::string& kind,
                                                   const NSIndexPath& indexPath) {}
};

// Where scrollToItemAtIndexPath puts the item: one vertical and/or one horizontal position;
// None scrolls the least that shows the item.
enum class UICollectionViewScrollPosition : unsigned {
    None = 0,
    Top = 1 << 0,
    CenteredVertically = 1 << 1,
    Bottom = 1 << 2,
    Left = 1 << 3,
    CenteredHorizontally = 1 << 4,
    Right = 1 << 5,
};
inline UICollectionViewScrollPosition operator|(UICollectionViewScrollPosition a,
                                                UICollectionViewScrollPosition b) {
    return static_cast<UICollectionViewScrollPosition>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
inline bool hasPosition(UICollectionViewScrollPosition set, UICollectionViewScrollPosition p) {
    return (static_cast<unsigned>(set) & static_cast<unsigned>(p)) != 0;
}

class UICollectionView : public UIScrollView {
public:
    using CellFactory = std::function<UICollectionViewCellPtr(const CGRect& frame)>;
    using SupplementaryFactory = std::function<UICollectionReusableViewPtr(const CGRect& frame)>;

    // initWithFrame:collectionViewLayout:
    UICollectionView(const CGRect& frame, UICollectionViewLayoutPtr layout);
    ~UICollectionView() override;

    const UICollectionViewLayoutPtr& collectionViewLayout() const { return layout_; }
    // The new layout places the elements from the next layout pass on (at once when data is loaded).
    void setCollectionViewLayout(UICollectionViewLayoutPtr layout, bool animated = false);

    // Both held weakly. The delegate is the scroll view's delegate too (this hides UIScrollView's
    // delegate field; set it through here).
    std::shared_ptr<UICollectionViewDataSource> dataSource() const { return dataSource_.lock(); }
    void setDataSource(const std::shared_ptr<UICollectionViewDataSource>& dataSource);
    std::shared_ptr<UICollectionViewDelegate> delegate() const;
    void setDelegate(const std::shared_ptr<UICollectionViewDelegate>& delegate);

    // Reuse. A registration replaces the previous one under the same identifier.
    void registerClass(CellFactory factory, const std::string& reuseIdentifier);
    template <class Cell>
    void registerClass(const std::string& reuseIdentifier) {
        registerClass([](const CGRect& frame) { return std::make_shared<Cell>(frame); }, reuseIdentifier);
    }
    // The nib's top-level view must be a UICollectionViewCell.
    void registerNib(const UINibPtr& nib, const std::string& reuseIdentifier);
    void registerClassForSupplementaryViewOfKind(SupplementaryFactory factory, const std::string& kind,
                                                 const std::string& reuseIdentifier);
    template <class View>
    void registerClassForSupplementaryViewOfKind(const std::string& kind,
                                                 const std::string& reuseIdentifier) {
        registerClassForSupplementaryViewOfKind(
            [](const CGRect& frame) { return std::make_shared<View>(frame); }, kind, reuseIdentifier);
    }
    void registerNibForSupplementaryViewOfKind(const UINibPtr& nib, const std::string& kind,
                                               const std::string& reuseIdentifier);
    // A cell from the pool (after prepareForReuse) or a new one, already framed for the item.
    // Dequeuing an identifier that was never registered is a programming error (std::logic_error).
    UICollectionViewCellPtr dequeueReusableCellWithReuseIdentifier(const std::string& reuseIdentifier,
                                                                   const NSIndexPath& indexPath);
    UICollectionReusableViewPtr dequeueReusableSupplementaryViewOfKind(const std::string& kind,
                                                                       const std::string& reuseIdentifier,
                                                                       const NSIndexPath& indexPath);

    // Data.
    // Marks everything stale: the visible cells go back to the pools (cellForItemAtIndexPath answers
    // null until the next layout pass), the selection is cleared.
    void reloadData();
    // Asks the data source again for these items (when visible) and the layout for every size.
    void reloadItemsAtIndexPaths(const std::vector<NSIndexPath>& indexPaths);
    NSInteger numberOfSections();
    NSInteger numberOfItemsInSection(NSInteger section);

    // What is on screen as of the last layout pass, in index order.
    std::vector<UICollectionViewCellPtr> visibleCells() const;
    std::vector<NSIndexPath> indexPathsForVisibleItems() const;
    UICollectionViewCellPtr cellForItemAtIndexPath(const NSIndexPath& indexPath) const;
    std::optional<NSIndexPath> indexPathForCell(const UICollectionViewCell& cell) const;
    UICollectionReusableViewPtr supplementaryViewForElementKind(const std::string& kind,
                                                                const NSIndexPath& indexPath) const;
    // Point in the view's own (content) coordinates.
    std::optional<NSIndexPath> indexPathForItemAtPoint(const CGPoint& point);
    std::optional<UICollectionViewLayoutAttributes> layoutAttributesForItemAtIndexPath(
        const NSIndexPath& indexPath);
    // Offsets are kept within the scrollable range; an index path outside the data does nothing.
    void scrollToItemAtIndexPath(const NSIndexPath& indexPath, UICollectionViewScrollPosition scrollPosition,
                                 bool animated);

    // Selection.
    bool allowsSelection = true;
    bool allowsMultipleSelection = false;
    std::vector<NSIndexPath> indexPathsForSelectedItems() const;
    // No delegate calls, as on the platform; a null index path deselects everything.
    void selectItemAtIndexPath(const std::optional<NSIndexPath>& indexPath, bool animated,
                               UICollectionViewScrollPosition scrollPosition);
    void deselectItemAtIndexPath(const NSIndexPath& indexPath, bool animated);

    // UIView.
    void layoutSubviews() override;
    void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
    void touchesMoved(const UITouchSet& touches, UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;
    void touchesCancelled(const UITouchSet& touches, UIEvent* event) override;

protected:
    void contentOffsetDidChange(CGPoint oldOffset) override;

private:
    friend class UICollectionViewLayout;
    using SupplementaryKey = std::pair<std::string, NSIndexPath>;

    void layoutInvalidated();
    void loadDataIfNeeded();
    void prepareLayoutIfNeeded();
    // Places the elements that meet the bounds and retires the others.
    void updateVisibleElements();
    void keepOffsetWithinContent();
    void retireCell(NSIndexPath indexPath);  // by value: callers pass map keys
    void retireSupplementary(SupplementaryKey key);
    void retireAll();
    void userSelect(const NSIndexPath& indexPath);
    void setCellSelected(const NSIndexPath& indexPath, bool selected);
    void unhighlight();

    UICollectionViewLayoutPtr layout_;
    std::weak_ptr<UICollectionViewDataSource> dataSource_;

    ReusePool<UICollectionViewCell, const CGRect&> cellPool_;
    ReusePool<UICollectionReusableView, const CGRect&> supplementaryPool_;  // by kind + '\n' + identifier
    std::map<NSIndexPath, UICollectionViewCellPtr> visibleCells_;
    std::map<SupplementaryKey, UICollectionReusableViewPtr> visibleSupplementary_;

    std::vector<NSInteger> itemCounts_;
    bool dataLoaded_ = false;
    bool layoutPrepared_ = false;
    bool updating_ = false;
    bool updateAgain_ = false;

    std::set<NSIndexPath> selected_;
    std::optional<NSIndexPath> highlighted_;
};
