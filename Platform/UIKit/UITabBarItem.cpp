/*
 * Stores what one tab displays and calls onChange after each edit that affects drawing, so the bar
 * holding the item can refresh. Without a listener, edits are only stored and are picked up when a
 * bar next configures its button.
 */
#include "UIKit/UITabBarItem.hpp"

UITabBarItem::UITabBarItem(std::string title, UIImagePtr image, UIImagePtr selectedImage)
    : title_(std::move(title)), image_(std::move(image)), selectedImage_(std::move(selectedImage)) {}

UITabBarItemPtr UITabBarItem::initWithTitle(const std::string& title, UIImagePtr image,
                                            UIImagePtr selectedImage) {
    return std::make_shared<UITabBarItem>(title, std::move(image), std::move(selectedImage));
}

void UITabBarItem::changed() {
    if (onChange) onChange();
}

void UITabBarItem::setTitle(const std::string& title) {
    title_ = title;
    changed();
}

void UITabBarItem::setImage(UIImagePtr image) {
    image_ = std::move(image);
    changed();
}

void UITabBarItem::setSelectedImage(UIImagePtr image) {
    selectedImage_ = std::move(image);
    changed();
}

void UITabBarItem::setTag(long tag) {
    // The tag is not drawn, so the bar is not notified.
    tag_ = tag;
}

void UITabBarItem::setTitleTextAttributes(const NSAttributes& attributes, UIControlState state) {
    attributes_[state] = attributes;
    changed();
}

// A state with no entry gets the normal attributes unchanged. When normal has no entry either, the
// result is empty and the bar's own font and tint apply.
NSAttributes UITabBarItem::titleTextAttributesForState(UIControlState state) const {
    NSAttributes normal;
    if (auto it = attributes_.find(UIControlStateNormal); it != attributes_.end()) normal = it->second;
    if (state == UIControlStateNormal) return normal;
    auto it = attributes_.find(state);
    return it == attributes_.end() ? normal : normal.mergedWith(it->second);
}

void UITabBarItem::setImageInsets(const UIEdgeInsets& insets) {
    imageInsets_ = insets;
    changed();
}

void UITabBarItem::setTitlePositionAdjustment(const UIOffset& offset) {
    titleAdjustment_ = offset;
    changed();
}
