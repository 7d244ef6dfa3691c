#pragma once
// UICollectionViewLayout: where a collection view's items and supplementary views go and how large
// its content is; UICollectionViewLayoutAttributes: one element's place. Subclasses compute the
// places in prepareLayout and answer by rectangle or by index path.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/CGGeometry.hpp"
#include "UIKit/NSIndexPath.hpp"

class UICollectionView;
class UICollectionViewLayout;
using UICollectionViewLayoutPtr = std::shared_ptr<UICollectionViewLayout>;

// The kinds of the flow layout's supplementary views.
inline const std::string UICollectionElementKindSectionHeader = "UICollectionElementKindSectionHeader";
inline const std::string UICollectionElementKindSectionFooter = "UICollectionElementKindSectionFooter";

enum class UICollectionElementCategory { Cell, SupplementaryView };

struct UICollectionViewLayoutAttributes {
    UICollectionElementCategory representedElementCategory = UICollectionElementCategory::Cell;
    std::string representedElementKind;  // empty for cells
    NSIndexPath indexPath;
    CGRect frame;
    CGFloat alpha = 1;
    bool hidden = false;
    long zIndex = 0;

    static UICollectionViewLayoutAttributes layoutAttributesForCellWithIndexPath(
        const NSIndexPath& indexPath) {
        UICollectionViewLayoutAttributes a;
        a.indexPath = indexPath;
        return a;
    }
    static UICollectionViewLayoutAttributes layoutAttributesForSupplementaryViewOfKind(
        const std::string& kind, const NSIndexPath& indexPath) {
        UICollectionViewLayoutAttributes a;
        a.representedElementCategory = UICollectionElementCategory::SupplementaryView;
        a.representedElementKind = kind;
        a.indexPath = indexPath;
        return a;
    }
    CGPoint center() const { return {CGRectGetMidX(frame), CGRectGetMidY(frame)}; }
    CGSize size() const { return frame.size; }
};

class UICollectionViewLayout {
public:
    virtual ~UICollectionViewLayout() = default;

    // The view that uses this layout (it owns the layout and clears this when it lets it go).
    UICollectionView* collectionView() const { return collectionView_; }

    // Computes the places; called by the collection view before it asks anything else, once after
    // each invalidation.
    virtual void prepareLayout() {}
    virtual CGSize collectionViewContentSize() const { return CGSizeZero; }
    // Every element whose frame meets rect (content coordinates), items and supplementary views.
    virtual std::vector<UICollectionViewLayoutAttributes> layoutAttributesForElementsInRect(
        const CGRect& rect) const {
        return {};
    }
    virtual std::optional<UICollectionViewLayoutAttributes> layoutAttributesForItemAtIndexPath(
        const NSIndexPath& indexPath) const {
        return std::nullopt;
    }
    virtual std::optional<UICollectionViewLayoutAttributes> layoutAttributesForSupplementaryViewOfKind(
        const std::string& kind, const NSIndexPath& indexPath) const {
        return std::nullopt;
    }
    // Whether a change of the view's bounds to newBounds needs the places computed again.
    virtual bool shouldInvalidateLayoutForBoundsChange(const CGRect& newBounds) const { return false; }

    // The places are stale: the collection view prepares the layout again on its next layout pass.
    void invalidateLayout();

private:
    friend class UICollectionView;
    UICollectionView* collectionView_ = nullptr;
};
