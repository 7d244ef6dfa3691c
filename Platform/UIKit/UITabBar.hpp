#pragma once
// UITabBar: the bar at the bottom of a tab bar controller, 49 points plus the bottom safe area, with
// one button per item (image or selected image over the title, in the state's text attributes).

#include <functional>
#include <memory>
#include <vector>

#include "UIKit/UITabBarItem.hpp"
#include "UIKit/UIView.hpp"

class UITabBar;
using UITabBarPtr = std::shared_ptr<UITabBar>;

class UITabBar : public UIView {
public:
    static constexpr CGFloat kHeight = 49;

    explicit UITabBar(const CGRect& frame = CGRectZero);
    ~UITabBar() override;

    const std::vector<UITabBarItemPtr>& items() const { return items_; }
    void setItems(std::vector<UITabBarItemPtr> items);
    UITabBarItemPtr selectedItem() const { return selected_; }
    void setSelectedItem(const UITabBarItemPtr& item);

    UIColorPtr barTintColor() const { return barTintColor_; }
    void setBarTintColor(UIColorPtr color);
    // The colour of selected items that have no colour of their own (system blue by default).
    UIColorPtr selectedTintColor() const;
    // The colour of unselected template images and titles.
    UIColorPtr unselectedItemTintColor;
    bool translucent = true;

    // The tab bar controller hears taps here.
    std::function<void(const UITabBarItemPtr& item)> onTapItem;

    // The item's button (for tests and the script host), null when absent.
    UIView* buttonForItem(const UITabBarItemPtr& item) const;

    void layoutSubviews() override;
    void setBackgroundColor(UIColorPtr color) override;

private:
    void rebuild();
    void refresh();

    std::vector<UITabBarItemPtr> items_;
    std::vector<UIViewPtr> buttons_;
    UITabBarItemPtr selected_;
    UIColorPtr barTintColor_;
    UIColorPtr explicitBackground_;
    UIViewPtr hairline_;
};
