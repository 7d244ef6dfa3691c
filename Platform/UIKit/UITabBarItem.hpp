#pragma once
// UITabBarItem: what a tab bar shows for one controller: title, image and selected image, tag, and
// title text attributes per control state.

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "Graphics/UIImage.hpp"
#include "UIKit/NSAttributedString.hpp"
#include "UIKit/UIControl.hpp"

class UITabBarItem;
using UITabBarItemPtr = std::shared_ptr<UITabBarItem>;

struct UIOffset {
    CGFloat horizontal = 0, vertical = 0;
};

class UITabBarItem {
public:
    UITabBarItem() = default;
    // initWithTitle:image:selectedImage:
    UITabBarItem(std::string title, UIImagePtr image, UIImagePtr selectedImage);
    static UITabBarItemPtr initWithTitle(const std::string& title, UIImagePtr image,
                                         UIImagePtr selectedImage);

    const std::string& title() const { return title_; }
    void setTitle(const std::string& title);
    const UIImagePtr& image() const { return image_; }
    void setImage(UIImagePtr image);
    // Falls back to the image when none is set.
    UIImagePtr selectedImage() const { return selectedImage_ ? selectedImage_ : image_; }
    void setSelectedImage(UIImagePtr image);
    long tag() const { return tag_; }
    void setTag(long tag);

    // Font and foreground colour per state; the selected state falls back to the normal state's
    // members it does not set.
    void setTitleTextAttributes(const NSAttributes& attributes, UIControlState state);
    NSAttributes titleTextAttributesForState(UIControlState state) const;

    UIEdgeInsets imageInsets() const { return imageInsets_; }
    void setImageInsets(const UIEdgeInsets& insets);
    UIOffset titlePositionAdjustment() const { return titleAdjustment_; }
    void setTitlePositionAdjustment(const UIOffset& offset);

    // The bar showing the item redraws when it changes.
    std::function<void()> onChange;

private:
    void changed();

    std::string title_;
    UIImagePtr image_, selectedImage_;
    long tag_ = 0;
    std::map<UIControlState, NSAttributes> attributes_;
    UIEdgeInsets imageInsets_;
    UIOffset titleAdjustment_;
};
