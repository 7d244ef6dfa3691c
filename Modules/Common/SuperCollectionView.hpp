#pragma once
// The collection view that nearly every list and grid is built on: its own data source and delegate,
// answering every question of the collection view and its flow layout through blocks its owner sets.

#include <functional>
#include <memory>
#include <string>
#include <type_traits>

#include "UIKit/UICollectionView.hpp"
#include "UIKit/UICollectionViewFlowLayout.hpp"
#include "UIKit/UIColor.hpp"

class SuperCollectionView;
using SuperCollectionViewPtr = std::shared_ptr<SuperCollectionView>;

// The answers come from an inner object that the view owns and installs as its data source and
// delegate (two of the block names are also names of delegate questions, so the view cannot answer
// them itself).
class SuperCollectionView : public UICollectionView {
public:
    // The "cell class" argument of the configuration: a factory, or null to register no class.
    using CellClass = UICollectionView::CellFactory;
    template <class Cell>
    static CellClass cellClass() {
        return [](const CGRect& frame) { return std::make_shared<Cell>(frame); };
    }

    // The cell id under which the nib configuration registers when given none.
    static constexpr const char* kDefaultNibCellId = "collectionViewCellIdentifier";

    // initWithFrame: (a default flow layout) and initWithFrame:collectionViewLayout:.
    explicit SuperCollectionView(const CGRect& frame);
    SuperCollectionView(const CGRect& frame, UICollectionViewLayoutPtr layout);

    // Background colour; a new vertical flow layout in place of the current one; with needHeaderFooter
    // the header and footer reference sizes and a plain reusable view under each id given (non-empty);
    // the cell class under cellId when a class is given; no indicators, bouncing, itself as data
    // source and delegate. Each call installs yet another new flow layout.
    void initCVInQVUseCellClassWithBGColor(UIColorPtr bgColor, bool needHeaderFooter, CGSize hSize,
                                           CGSize fSize, const std::string& hID, const std::string& fID,
                                           CellClass registerClass, const std::string& cellId);
    // As above, but both supplementary kinds are registered under the ids as given, and the cell comes
    // from the nib of that name, under cellId or kDefaultNibCellId when cellId is empty. An unknown nib
    // registers nothing (and is logged).
    void InitCVWithBGColor(UIColorPtr bgColor, bool needHeaderFooter, CGSize hSize, CGSize fSize,
                           const std::string& hID, const std::string& fID, const std::string& nibName,
                           const std::string& cellId);

    // The blocks. The six sizing and cell blocks are required: the owner sets them before the view
    // first loads its data. A missing one is answered as harmlessly as possible (no sections, no
    // items, the layout's own sizes, an empty cell) rather than failing.
    std::function<NSInteger(UICollectionView& collectionView)> numberSectionsInCV;
    std::function<NSInteger(UICollectionView& collectionView, NSInteger section)> numberItems;
    std::function<CGSize(UICollectionView& collectionView, UICollectionViewLayout& layout,
                         const NSIndexPath& indexPath)>
        sizeForItem;
    std::function<CGFloat(UICollectionView& collectionView, UICollectionViewLayout& layout,
                          NSInteger section)>
        horizontalDis;
    std::function<CGFloat(UICollectionView& collectionView, UICollectionViewLayout& layout,
                          NSInteger section)>
        verticalDis;
    // Zero insets when unset.
    std::function<UIEdgeInsets(UICollectionView& collectionView, UICollectionViewLayout& layout,
                               NSInteger section)>
        insetForSectionAtIndex;
    // Asked only for sections the layout gives a header (footer) size.
    std::function<UICollectionReusableViewPtr(UICollectionView& collectionView, const std::string& kind,
                                              const NSIndexPath& indexPath)>
        sectionHeader;
    std::function<UICollectionReusableViewPtr(UICollectionView& collectionView, const std::string& kind,
                                              const NSIndexPath& indexPath)>
        sectionFooter;
    std::function<UICollectionViewCellPtr(UICollectionView& collectionView, const NSIndexPath& indexPath)>
        cellForItem;
    std::function<void(UICollectionView& collectionView, const NSIndexPath& indexPath)> didSelectItem;
    // Kept but never consulted: every item can be selected.
    std::function<bool(UICollectionView& collectionView, const NSIndexPath& indexPath)> shouldselectItem;
    std::function<void(UIScrollView& scrollView)> scrollViewDidScrollToTopInCV;
    std::function<void(UIScrollView& scrollView)> scrollViewWillBeginDraggingInCV;
    std::function<void(UIScrollView& scrollView)> scrollViewDidScrollInCV;
    // The will-decelerate flag is not passed on.
    std::function<void(UIScrollView& scrollView)> scrollViewDidEndDragging;
    std::function<void(UIScrollView& scrollView)> scrollViewWillBeginDeceleratingBlock;
    std::function<void(UIScrollView& scrollView)> scrollViewDidEndDeceleratingBlock;

private:
    // Steps shared by both configurations before the registrations.
    std::shared_ptr<UICollectionViewFlowLayout> installFreshLayout(const UIColorPtr& bgColor,
                                                                   bool needHeaderFooter, CGSize hSize,
                                                                   CGSize fSize);
    void becomeOwnDelegate();

    struct Answers;
    std::shared_ptr<Answers> answers_;
};

// Items and lines `gap` points apart, every section `side` points in from the left and the right.
inline void setGridSpacing(SuperCollectionView& grid, CGFloat gap, CGFloat side) {
    grid.horizontalDis = [gap](UICollectionView&, UICollectionViewLayout&, NSInteger) { return gap; };
    grid.verticalDis = [gap](UICollectionView&, UICollectionViewLayout&, NSInteger) { return gap; };
    grid.insetForSectionAtIndex = [side](UICollectionView&, UICollectionViewLayout&, NSInteger) {
        return UIEdgeInsetsMake(0, side, 0, side);
    };
}

// Hands the grid's cells, taps and scrolling to its owner's members, the owner held weakly (a bare
// cell of reuseId once it is gone); the end of a deceleration is ignored.
template <class Owner>
void forwardGridToOwner(SuperCollectionView& grid, std::weak_ptr<Owner> weak, const std::string& reuseId,
                        UICollectionViewCellPtr (std::type_identity_t<Owner>::*cell)(UICollectionView&,
                                                                                     const NSIndexPath&),
                        void (std::type_identity_t<Owner>::*select)(UICollectionView&, const NSIndexPath&),
                        void (std::type_identity_t<Owner>::*scroll)(UIScrollView&)) {
    grid.cellForItem = [weak, reuseId, cell](UICollectionView& view,
                                             const NSIndexPath& indexPath) -> UICollectionViewCellPtr {
        auto self = weak.lock();
        if (!self) return view.dequeueReusableCellWithReuseIdentifier(reuseId, indexPath);
        return ((*self).*cell)(view, indexPath);
    };
    grid.didSelectItem = [weak, select](UICollectionView& view, const NSIndexPath& indexPath) {
        if (auto self = weak.lock()) ((*self).*select)(view, indexPath);
    };
    grid.scrollViewDidScrollInCV = [weak, scroll](UIScrollView& scrollView) {
        if (auto self = weak.lock()) ((*self).*scroll)(scrollView);
    };
    grid.scrollViewDidEndDeceleratingBlock = [](UIScrollView&) {};
}
