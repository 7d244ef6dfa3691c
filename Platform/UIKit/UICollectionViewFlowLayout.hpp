#pragma once
// UICollectionViewFlowLayout: items in lines across the view (rows when scrolling vertically,
// columns when scrolling horizontally), with section insets, spacings and a header and footer per
// section; sizes come from the delegate when it answers, else from the layout's own properties.

#include <optional>
#include <vector>

#include "UIKit/UICollectionView.hpp"
#include "UIKit/UICollectionViewLayout.hpp"

class UICollectionViewFlowLayout;
using UICollectionViewFlowLayoutPtr = std::shared_ptr<UICollectionViewFlowLayout>;

enum class UICollectionViewScrollDirection { Vertical, Horizontal };

// The collection view's delegate answers these to size each section and item; std::nullopt (the
// default) means "not implemented": the layout's property is used.
class UICollectionViewDelegateFlowLayout : public UICollectionViewDelegate {
public:
    virtual std::optional<CGSize> sizeForItemAtIndexPath(UICollectionView& collectionView,
                                                         UICollectionViewLayout& layout,
                                                         const NSIndexPath& indexPath) {
        return std::nullopt;
    }
    virtual std::optional<UIEdgeInsets> insetForSectionAtIndex(UICollectionView& collectionView,
                                                               UICollectionViewLayout& layout,
                                                               NSInteger section) {
        return std::nullopt;
    }
    virtual std::optional<CGFloat> minimumLineSpacingForSectionAtIndex(UICollectionView& collectionView,
                                                                       UICollectionViewLayout& layout,
                                                                       NSInteger section) {
        return std::nullopt;
    }
    virtual std::optional<CGFloat> minimumInteritemSpacingForSectionAtIndex(UICollectionView& collectionView,
                                                                            UICollectionViewLayout& layout,
                                                                            NSInteger section) {
        return std::nullopt;
    }
    virtual std::optional<CGSize> referenceSizeForHeaderInSection(UICollectionView& collectionView,
                                                                  UICollectionViewLayout& layout,
                                                                  NSInteger section) {
        return std::nullopt;
    }
    virtual std::optional<CGSize> referenceSizeForFooterInSection(UICollectionView& collectionView,
                                                                  UICollectionViewLayout& layout,
                                                                  NSInteger section) {
        return std::nullopt;
    }
};

class UICollectionViewFlowLayout : public UICollectionViewLayout {
public:
    UICollectionViewFlowLayout() = default;

    // The properties apply to every section the delegate does not size itself; setting one
    // invalidates the layout.
    UICollectionViewScrollDirection scrollDirection() const { return scrollDirection_; }
    void setScrollDirection(UICollectionViewScrollDirection direction);
    CGSize itemSize() const { return itemSize_; }
    void setItemSize(const CGSize& size);
    CGFloat minimumLineSpacing() const { return minimumLineSpacing_; }
    void setMinimumLineSpacing(CGFloat spacing);
    CGFloat minimumInteritemSpacing() const { return minimumInteritemSpacing_; }
    void setMinimumInteritemSpacing(CGFloat spacing);
    UIEdgeInsets sectionInset() const { return sectionInset_; }
    void setSectionInset(const UIEdgeInsets& inset);
    // Only the height counts when scrolling vertically (headers span the width), only the width
    // when scrolling horizontally; zero means no header.
    CGSize headerReferenceSize() const { return headerReferenceSize_; }
    void setHeaderReferenceSize(const CGSize& size);
    CGSize footerReferenceSize() const { return footerReferenceSize_; }
    void setFooterReferenceSize(const CGSize& size);

    // UICollectionViewLayout.
    void prepareLayout() override;
    CGSize collectionViewContentSize() const override { return contentSize_; }
    std::vector<UICollectionViewLayoutAttributes> layoutAttributesForElementsInRect(
        const CGRect& rect) const override;
    std::optional<UICollectionViewLayoutAttributes> layoutAttributesForItemAtIndexPath(
        const NSIndexPath& indexPath) const override;
    std::optional<UICollectionViewLayoutAttributes> layoutAttributesForSupplementaryViewOfKind(
        const std::string& kind, const NSIndexPath& indexPath) const override;
    bool shouldInvalidateLayoutForBoundsChange(const CGRect& newBounds) const override;

private:
    struct Line {
        std::size_t first = 0, count = 0;
        CGRect frame;  // the band the line occupies, across the whole section
    };
    struct Section {
        std::optional<UICollectionViewLayoutAttributes> header, footer;
        std::vector<UICollectionViewLayoutAttributes> items;
        std::vector<Line> lines;
        CGRect frame;
    };

    void changed();
    bool vertical() const { return scrollDirection_ == UICollectionViewScrollDirection::Vertical; }

    UICollectionViewScrollDirection scrollDirection_ = UICollectionViewScrollDirection::Vertical;
    CGSize itemSize_{50, 50};
    CGFloat minimumLineSpacing_ = 10;
    CGFloat minimumInteritemSpacing_ = 10;
    UIEdgeInsets sectionInset_;
    CGSize headerReferenceSize_;
    CGSize footerReferenceSize_;

    std::vector<Section> sections_;
    CGSize contentSize_;
    CGSize preparedBoundsSize_;
};
