#pragma once
// A dark search bar: a translucent rounded button holding the magnifier and a white one-line field
// whose return key hands the typed text to its owner. Only the static-wallpaper screen places one.

#include <functional>
#include <memory>
#include <string>

#include "UIKit/UIButton.hpp"
#include "UIKit/UIImageView.hpp"
#include "UIKit/UITextField.hpp"

class SearchBarSuperView;
using SearchBarSuperViewPtr = std::shared_ptr<SearchBarSuperView>;

class SearchBarSuperView : public UIView, public UITextFieldDelegate {
public:
    static constexpr const char* kPlaceholder = "搜索想要的壁纸";

    // initWithTyp: a zero frame and the bar built; the type is not used.
    static SearchBarSuperViewPtr initWithTyp(NSInteger typ);
    SearchBarSuperView() = default;

    // The field's text, as typed, when the return key is pressed.
    std::function<void(const std::string& text)> tapSearchTFButtonBlock;
    UIButtonPtr searchBarBtn;
    // Declared for the icon but never assigned: the icon is a plain subview of the button.
    UIImageViewPtr searchIV;
    std::shared_ptr<UITextField> searchTF;

    void createSearchBarSearchUI();

    bool textFieldShouldReturn(UITextField& textField) override;
};
