/*
 * Builds a table row from stacked subviews and keeps them sized to the cell. From back to front
 * the layers are the background view, the selected background, the content view holding the label,
 * and the separator line. Selection and highlight are two flags that feed one routine,
 * updateSelectionLook, while every size change goes through fitSubviews. The label and the default
 * grey selection view are made only when first asked for, so both routines have to cope with their
 * absence.
 */
#include "UIKit/UITableViewCell.hpp"

#include "UIKit/UIScreen.hpp"

UITableViewCell::UITableViewCell(UITableViewCellStyle style, const std::string& reuseIdentifier)
    : UITableViewCell(CGRectMake(0, 0, 320, 44)) {
    style_ = style;
    reuseIdentifier_ = reuseIdentifier;
}

UITableViewCell::UITableViewCell(const CGRect& frame)
    : UIView(frame),
      contentView_(std::make_shared<UIView>(CGRect{{0, 0}, frame.size})),
      separatorView_(std::make_shared<UIView>()) {
    addSubview(contentView_);
    separatorView_->setBackgroundColor(UIColor::colorWithRed(0.78, 0.78, 0.8, 1));
    separatorView_->setHidden(true);
    separatorView_->setUserInteractionEnabled(false);
    addSubview(separatorView_);
    fitSubviews();
}

const std::shared_ptr<UILabel>& UITableViewCell::textLabel() {
    if (!textLabel_) {
        textLabel_ = std::make_shared<UILabel>();
        contentView_->addSubview(textLabel_);
        fitSubviews();
    }
    return textLabel_;
}

void UITableViewCell::setBackgroundView(UIViewPtr view) {
    if (backgroundView_) backgroundView_->removeFromSuperview();
    backgroundView_ = std::move(view);
    // Index 0 puts it behind everything, including a selected background that is already there, so
    // the selection look still covers it.
    if (backgroundView_) insertSubviewAtIndex(backgroundView_, 0);
    fitSubviews();
}

const UIViewPtr& UITableViewCell::selectedBackgroundView() {
    if (!selectedBackgroundView_) {
        auto view = std::make_shared<UIView>();
        view->setBackgroundColor(UIColor::colorWithWhite(0.85, 1));
        // The setter calls updateSelectionLook, which hides the new view at once if the cell is
        // neither selected nor highlighted.
        setSelectedBackgroundView(view);
    }
    return selectedBackgroundView_;
}

void UITableViewCell::setSelectedBackgroundView(UIViewPtr view) {
    if (selectedBackgroundView_) selectedBackgroundView_->removeFromSuperview();
    selectedBackgroundView_ = std::move(view);
    if (selectedBackgroundView_) insertSubviewBelow(selectedBackgroundView_, contentView_);
    fitSubviews();
    updateSelectionLook();
}

void UITableViewCell::setSelected(bool selected, bool animated) {
    selected_ = selected;
    updateSelectionLook();
}

void UITableViewCell::setHighlighted(bool highlighted, bool animated) {
    highlighted_ = highlighted;
    updateSelectionLook();
}

void UITableViewCell::updateSelectionLook() {
    const bool show = (selected_ || highlighted_) && selectionStyle != UITableViewCellSelectionStyle::None;
    // This call re-enters updateSelectionLook once through the setter; by then the view exists, so
    // the recursion stops there.
    if (show) selectedBackgroundView();  // made on first need
    if (selectedBackgroundView_) selectedBackgroundView_->setHidden(!show);
    if (textLabel_) textLabel_->setHighlighted(show);
}

void UITableViewCell::prepareForReuse() {
    setSelected(false);
    setHighlighted(false);
}

void UITableViewCell::fitSubviews() {
    const CGRect b{{0, 0}, bounds().size};
    contentView_->setFrame(b);
    if (backgroundView_) backgroundView_->setFrame(b);
    if (selectedBackgroundView_) selectedBackgroundView_->setFrame(b);
    // With a 320 by 44 cell and a left inset of 15, the label starts at 15 and is 290 wide, while
    // the separator is 305 wide because the right inset is 0. The max keeps widths from going
    // negative in a cell narrower than its insets.
    if (textLabel_)
        textLabel_->setFrame(CGRectMake(separatorInset.left, 0,
                                        std::max<CGFloat>(0, b.size.width - 2 * separatorInset.left),
                                        b.size.height));
    // One device pixel in points: at scale 2 this is 0.5, so the line in a 44 point row starts at
    // 43.5.
    const CGFloat hairline = 1 / UIScreen::mainScreen().scale();
    separatorView_->setFrame(CGRectMake(
        separatorInset.left, b.size.height - hairline,
        std::max<CGFloat>(0, b.size.width - separatorInset.left - separatorInset.right), hairline));
}

void UITableViewCell::setFrame(const CGRect& frame) {
    UIView::setFrame(frame);
    fitSubviews();
}

void UITableViewCell::setBounds(const CGRect& bounds) {
    UIView::setBounds(bounds);
    fitSubviews();
}

void UITableViewCell::layoutSubviews() {
    UIView::layoutSubviews();
    fitSubviews();
}
