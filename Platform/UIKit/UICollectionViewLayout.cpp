/*
 * Forwards layout invalidation to the attached collection view, if any.
 */
#include "UIKit/UICollectionViewLayout.hpp"

#include "UIKit/UICollectionView.hpp"

void UICollectionViewLayout::invalidateLayout() {
    if (collectionView_) collectionView_->layoutInvalidated();
}
