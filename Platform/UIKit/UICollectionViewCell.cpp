/*
 * Applies a layout's frame, alpha and visibility to reusable views, and keeps a cell's content and
 * backgrounds stacked in order and as large as the cell. Size changes through setFrame, setBounds
 * or a layout pass end in fitSubviews, while the selected and highlighted flags both end in
 * updateSelectedBackground.
 */
#include "UIKit/UICollectionViewCell.hpp"

#include "UIKit/UICollectionViewLayout.hpp"

UICollectionReusableView::UICollectionReusableView(const CGRect& frame) : UIView(frame) {}

void UICollectionReusableView::applyLayoutAttributes(const UICollectionViewLayoutAttributes& attributes) {
    // setFrame is virtual, so a cell also resizes its content view and backgrounds here.
    setFrame(attributes.frame);
    setAlpha(attributes.alpha);
    setHidden(attributes.hidden);
}

UICollectionViewCell::UICollectionViewCell(const CGRect& frame)
    : UICollectionReusableView(frame), contentView_(std::make_shared<UIView>(CGRect{{0, 0}, frame.size})) {
    addSubview(contentView_);
}

void UICollectionViewCell::setBackgroundView(UIViewPtr view) {
    if (backgroundView_) backgroundView_->removeFromSuperview();
    backgroundView_ = std::move(view);
    // Index 0 is below both other layers, so the two background setters may be called in either
    // order.
    if (backgroundView_) insertSubviewAtIndex(backgroundView_, 0);
    fitSubviews();
}

void UICollectionViewCell::setSelectedBackgroundView(UIViewPtr view) {
    if (selectedBackgroundView_) selectedBackgroundView_->removeFromSuperview();
    selectedBackgroundView_ = std::move(view);
    if (selectedBackgroundView_) {
        // Above the background, below the content.
        insertSubviewBelow(selectedBackgroundView_, contentView_);
    }
    fitSubviews();
    // A view given to a cell that is already selected has to show at once; otherwise it has to
    // start hidden.
    updateSelectedBackground();
}

void UICollectionViewCell::setSelected(bool selected) {
    selected_ = selected;
    updateSelectedBackground();
}

void UICollectionViewCell::setHighlighted(bool highlighted) {
    highlighted_ = highlighted;
    updateSelectedBackground();
}

void UICollectionViewCell::updateSelectedBackground() {
    // Either flag is enough, so a selected cell keeps this background when its highlight ends.
    if (selectedBackgroundView_) selectedBackgroundView_->setHidden(!(selected_ || highlighted_));
}

void UICollectionViewCell::prepareForReuse() {
    // Goes through the virtual setters, so a subclass that restyles itself in them is reset too.
    setSelected(false);
    setHighlighted(false);
}

// The platform resizes these with autoresizing masks at once, so a data source that reads the
// content view's bounds right after dequeuing sees the item's size.
void UICollectionViewCell::fitSubviews() {
    const CGRect b{{0, 0}, bounds().size};
    contentView_->setFrame(b);
    if (backgroundView_) backgroundView_->setFrame(b);
    if (selectedBackgroundView_) selectedBackgroundView_->setFrame(b);
}

void UICollectionViewCell::setFrame(const CGRect& frame) {
    UICollectionReusableView::setFrame(frame);
    fitSubviews();
}

void UICollectionViewCell::setBounds(const CGRect& bounds) {
    UICollectionReusableView::setBounds(bounds);
    fitSubviews();
}

void UICollectionViewCell::layoutSubviews() {
    UICollectionReusableView::layoutSubviews();
    fitSubviews();
}
