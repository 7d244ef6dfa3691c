#pragma once
// UICollectionReusableView and UICollectionViewCell: the views a collection view places for its items
// and supplementary elements, kept in reuse pools by identifier while off screen.

#include <memory>
#include <string>

#include "UIKit/UIView.hpp"

struct UICollectionViewLayoutAttributes;
class UICollectionReusableView;
class UICollectionViewCell;
using UICollectionReusableViewPtr = std::shared_ptr<UICollectionReusableView>;
using UICollectionViewCellPtr = std::shared_ptr<UICollectionViewCell>;

class UICollectionReusableView : public UIView {
public:
    explicit UICollectionReusableView(const CGRect& frame = CGRectZero);

    // The identifier it was dequeued under (set by the collection view when it makes the view).
    const std::string& reuseIdentifier() const { return reuseIdentifier_; }
    // Called when the view is taken from the reuse pool, before the data source configures it.
    virtual void prepareForReuse() {}
    virtual void applyLayoutAttributes(const UICollectionViewLayoutAttributes& attributes);

private:
    friend class UICollectionView;
    std::string reuseIdentifier_;
};

class UICollectionViewCell : public UICollectionReusableView {
public:
    explicit UICollectionViewCell(const CGRect& frame = CGRectZero);

    // Where the cell's content goes; it always fills the cell.
    const UIViewPtr& contentView() const { return contentView_; }
    // Behind the content; the selected background shows above it while selected or highlighted.
    const UIViewPtr& backgroundView() const { return backgroundView_; }
    void setBackgroundView(UIViewPtr view);
    const UIViewPtr& selectedBackgroundView() const { return selectedBackgroundView_; }
    void setSelectedBackgroundView(UIViewPtr view);

    bool isSelected() const { return selected_; }
    virtual void setSelected(bool selected);
    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool highlighted);

    void prepareForReuse() override;
    void setFrame(const CGRect& frame) override;
    void setBounds(const CGRect& bounds) override;
    void layoutSubviews() override;

private:
    void fitSubviews();
    void updateSelectedBackground();

    UIViewPtr contentView_;
    UIViewPtr backgroundView_;
    UIViewPtr selectedBackgroundView_;
    bool selected_ = false;
    bool highlighted_ = false;
};
