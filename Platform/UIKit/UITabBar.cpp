/*
 * Draws a row of equal-width buttons, one per non-null item, and reports taps without changing the
 * selection itself. Items notify the bar through onChange, and these changes, like a new selection
 * or bar colour, end in refresh(), which configures the existing buttons again from the current
 * state. Only setItems() replaces the buttons. Whoever sets onTapItem decides what a tap means and
 * calls setSelectedItem() in return.
 */
#include "UIKit/UITabBar.hpp"

#include <algorithm>

#include "Graphics/UIFont.hpp"
#include "UIKit/UIImageView.hpp"
#include "UIKit/UILabel.hpp"

namespace {

UIColorPtr defaultUnselectedColor() {
    return UIColor::colorWithWhite(0.57, 1);
}
UIColorPtr systemBlue() {
    return UIColor::colorWithRed(0, 122 / 255.0, 1, 1);
}

// One item of the bar: its image over its title; taps go to the bar.
class TabBarButton : public UIControl {
public:
    explicit TabBarButton(UITabBarItemPtr tabItem) : item(std::move(tabItem)) {
        imageView = std::make_shared<UIImageView>();
        imageView->setContentMode(UIViewContentMode::Center);
        imageView->setUserInteractionEnabled(false);
        addSubview(imageView);
        label = std::make_shared<UILabel>();
        label->setTextAlignment(NSTextAlignment::Center);
        label->setUserInteractionEnabled(false);
        addSubview(label);
    }

    void configure(bool selected, const UIColorPtr& selectedTint, const UIColorPtr& unselectedTint) {
        setSelected(selected);
        const UIColorPtr tint = selected ? selectedTint : unselectedTint;
        UIImagePtr image = selected ? item->selectedImage() : item->image();
        // Images not marked as originals are drawn as templates in the state's colour.
        if (image && image->renderingMode() != UIImageRenderingMode::AlwaysOriginal)
            image = image->imageWithRenderingMode(UIImageRenderingMode::AlwaysTemplate);
        imageView->setImage(image);
        imageView->setTintColor(tint);
        const NSAttributes attributes =
            item->titleTextAttributesForState(selected ? UIControlStateSelected : UIControlStateNormal);
        label->setFont(attributes.font ? attributes.font : UIFont::systemFontOfSize(10, UIFontWeightMedium));
        label->setTextColor(attributes.foregroundColor ? attributes.foregroundColor : tint);
        label->setText(item->title());
        setNeedsLayout();
    }

    // Measures from kHeight: with the 49-point bar a title occupies 32 to 46 and the image above
    // it starts at 5. Without a title, an image 25 points high is centred at (49 - 25) / 2 = 12.
    void layoutSubviews() override {
        const CGRect b = bounds();
        const CGFloat barHeight = UITabBar::kHeight;
        const UIEdgeInsets in = item->imageInsets();
        const UIOffset adjust = item->titlePositionAdjustment();
        const bool hasTitle = !item->title().empty();
        CGSize imageSize = imageView->image() ? imageView->image()->size() : CGSizeMake(0, 0);
        imageSize.width = std::min<CGFloat>(imageSize.width, b.size.width);
        imageSize.height = std::min<CGFloat>(imageSize.height, barHeight - 4);
        const CGFloat imageTop = hasTitle ? 5 : (barHeight - imageSize.height) / 2;
        // The insets move the image by their difference and leave its size alone: top 6 with
        // bottom -6 moves it down 12 points.
        imageView->setFrame(CGRectMake((b.size.width - imageSize.width) / 2 + in.left - in.right,
                                       imageTop + in.top - in.bottom, imageSize.width, imageSize.height));
        label->setFrame(CGRectMake(adjust.horizontal, barHeight - 17 + adjust.vertical, b.size.width, 14));
        label->setHidden(!hasTitle);
    }

    std::string displayedText() const override { return item->title(); }

    UITabBarItemPtr item;
    UIImageViewPtr imageView;
    UILabelPtr label;
};

}  // namespace

UITabBar::UITabBar(const CGRect& frame) : UIView(frame) {
    hairline_ = std::make_shared<UIView>();
    hairline_->setBackgroundColor(UIColor::colorWithWhite(0, 0.3));
    addSubview(hairline_);
    // There are no buttons yet, so this only gives the bar its default background.
    refresh();
}

// Items are shared and can outlive the bar, while their onChange captures a raw this, so it has to
// be cleared here.
UITabBar::~UITabBar() {
    for (auto& item : items_)
        if (item) item->onChange = nullptr;
}

void UITabBar::setItems(std::vector<UITabBarItemPtr> items) {
    // The old callbacks go first, because an item present in both lists gets a new one below;
    // clearing afterwards would silence the items that stay.
    for (auto& old : items_)
        if (old) old->onChange = nullptr;
    items_ = std::move(items);
    if (selected_ && std::find(items_.begin(), items_.end(), selected_) == items_.end()) selected_ = nullptr;
    // A null item keeps its place in items_, so indexes still match the caller's list, but it gets
    // no callback and no button.
    for (auto& item : items_) {
        if (!item) continue;
        item->onChange = [this] { refresh(); };
    }
    rebuild();
}

// The item is not checked against items_: null, or an item the bar does not hold, leaves every
// button unselected. onTapItem is not called.
void UITabBar::setSelectedItem(const UITabBarItemPtr& item) {
    selected_ = item;
    refresh();
}

void UITabBar::setBarTintColor(UIColorPtr color) {
    barTintColor_ = std::move(color);
    refresh();
}

// Only records the colour and lets refresh() decide. Passing null gives way to the bar tint, or to
// the default when there is none.
void UITabBar::setBackgroundColor(UIColorPtr color) {
    explicitBackground_ = color;
    refresh();
}

UIColorPtr UITabBar::selectedTintColor() const {
    return tintColor() ? tintColor() : systemBlue();
}

UIView* UITabBar::buttonForItem(const UITabBarItemPtr& item) const {
    // The cast relies on rebuild() being the one place that fills buttons_, with TabBarButton
    // objects.
    for (auto& b : buttons_)
        if (static_cast<TabBarButton&>(*b).item == item) return b.get();
    return nullptr;
}

void UITabBar::rebuild() {
    for (auto& b : buttons_) b->removeFromSuperview();
    buttons_.clear();
    for (auto& item : items_) {
        if (!item) continue;
        auto button = std::make_shared<TabBarButton>(item);
        std::weak_ptr<UITabBarItem> weakItem = item;
        button->addTarget(
            [this, weakItem](UIControl&) {
                // onTapItem is read at the time of the tap, so it may be set or replaced after the
                // items.
                if (auto it = weakItem.lock(); it && onTapItem) onTapItem(it);
            },
            UIControlEventTouchUpInside);
        addSubview(button);
        buttons_.push_back(button);
    }
    refresh();
    setNeedsLayout();
}

// Nothing observes the public fields translucent and unselectedItemTintColor, so a new value shows
// at the next refresh.
void UITabBar::refresh() {
    UIColorPtr background = explicitBackground_ ? explicitBackground_
                            : barTintColor_     ? barTintColor_
                                                : UIColor::colorWithWhite(0.97, translucent ? 0.94 : 1);
    // The qualified call is needed: the bar's own override would store this colour as the explicit
    // one and call refresh() again without end.
    UIView::setBackgroundColor(background);
    const UIColorPtr unselected =
        unselectedItemTintColor ? unselectedItemTintColor : defaultUnselectedColor();
    for (auto& b : buttons_) {
        auto& button = static_cast<TabBarButton&>(*b);
        button.configure(button.item == selected_, selectedTintColor(), unselected);
    }
}

void UITabBar::layoutSubviews() {
    const CGRect b = bounds();
    hairline_->setFrame(CGRectMake(0, -0.5, b.size.width, 0.5));
    // Also keeps the division below from dividing by zero. With 375 points and five buttons each
    // is 75 wide and the third starts at 150; their height stays kHeight, so a taller bar keeps
    // its extra space below them.
    if (buttons_.empty()) return;
    const CGFloat width = b.size.width / CGFloat(buttons_.size());
    for (std::size_t i = 0; i < buttons_.size(); ++i)
        buttons_[i]->setFrame(CGRectMake(width * CGFloat(i), 0, width, kHeight));
}
