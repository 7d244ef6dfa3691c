#pragma once
// UITableViewCell: one row of a table view: a content view, a text label made on first use, a
// selection look, and the separator line its table view shows under it.

#include <memory>
#include <string>

#include "UIKit/UILabel.hpp"
#include "UIKit/UIView.hpp"

class UITableViewCell;
using UITableViewCellPtr = std::shared_ptr<UITableViewCell>;

enum class UITableViewCellStyle { Default, Value1, Value2, Subtitle };
enum class UITableViewCellSelectionStyle { None, Blue, Gray, Default };
enum class UITableViewCellAccessoryType {
    None,
    DisclosureIndicator,
    DetailDisclosureButton,
    Checkmark,
    DetailButton
};

class UITableViewCell : public UIView {
public:
    // initWithStyle:reuseIdentifier:
    UITableViewCell(UITableViewCellStyle style, const std::string& reuseIdentifier);
    explicit UITableViewCell(const CGRect& frame = CGRectZero);

    const std::string& reuseIdentifier() const { return reuseIdentifier_; }
    UITableViewCellStyle style() const { return style_; }

    const UIViewPtr& contentView() const { return contentView_; }
    // Made on first use, in the content view, inset by the separator's left inset on both sides.
    const std::shared_ptr<UILabel>& textLabel();

    UITableViewCellSelectionStyle selectionStyle = UITableViewCellSelectionStyle::Default;
    // Kept for the application to read; the stand-in draws no accessory.
    UITableViewCellAccessoryType accessoryType = UITableViewCellAccessoryType::None;
    UIEdgeInsets separatorInset{0, 15, 0, 0};

    const UIViewPtr& backgroundView() const { return backgroundView_; }
    void setBackgroundView(UIViewPtr view);
    // A grey view by default, shown while selected or highlighted unless the selection style is None.
    const UIViewPtr& selectedBackgroundView();
    void setSelectedBackgroundView(UIViewPtr view);

    bool isSelected() const { return selected_; }
    virtual void setSelected(bool selected, bool animated = false);
    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool highlighted, bool animated = false);

    // Called when the cell is taken from the reuse pool, before the data source configures it.
    virtual void prepareForReuse();

    // The line at the bottom edge (managed by the table view).
    const UIViewPtr& separatorView() const { return separatorView_; }

    void setFrame(const CGRect& frame) override;
    void setBounds(const CGRect& bounds) override;
    void layoutSubviews() override;

private:
    friend class UITableView;
    void fitSubviews();
    void updateSelectionLook();

    std::string reuseIdentifier_;
    UITableViewCellStyle style_ = UITableViewCellStyle::Default;
    UIViewPtr contentView_;
    std::shared_ptr<UILabel> textLabel_;
    UIViewPtr backgroundView_;
    UIViewPtr selectedBackgroundView_;
    UIViewPtr separatorView_;
    bool selected_ = false;
    bool highlighted_ = false;
};
