/*
 * Builds custom buttons by applying just the parts the caller supplies, so an omitted part keeps
 * the button's default. The bold factory runs the plain one first and then overrides its font.
 */
#include "Common/UIButtonCustomBtn.hpp"

#include "Graphics/UIFont.hpp"
#include "Graphics/UIImage.hpp"
#include "UIKit/UILabel.hpp"

UIButtonPtr UIButtonCustomBtn::BtnInitWithBGName(const std::string& bgName, const std::string& title,
                                                 UIColorPtr titleColor, const std::string& fontName,
                                                 double fontSize, UIColorPtr btnBGColor) {
    auto button = UIButton::buttonWithType(UIButtonType::Custom);
    if (!bgName.empty()) button->setBackgroundImage(UIImage::imageNamed(bgName), UIControlStateNormal);
    // The colour is applied only together with a title; without one, titleColor is ignored.
    if (!title.empty()) {
        button->setTitle(title, UIControlStateNormal);
        if (titleColor) button->setTitleColor(std::move(titleColor), UIControlStateNormal);
        button->setContentHorizontalAlignment(UIControlContentHorizontalAlignment::Center);
    }
    if (fontSize != 0) {
        // An empty name selects the system font. The font is set even when there is no title yet,
        // so a title added later uses it.
        button->titleLabel()->setFont(fontName.empty() ? UIFont::systemFontOfSize(fontSize)
                                                       : UIFont::fontWithName(fontName, fontSize));
    }
    if (btnBGColor) button->setBackgroundColor(std::move(btnBGColor));
    return button;
}

UIButtonPtr UIButtonCustomBtn::BtnInitContainBoldWithBGName(const std::string& bgName,
                                                            const std::string& title, UIColorPtr titleColor,
                                                            const std::string& fontName, double fontSize,
                                                            UIColorPtr btnBGColor, bool bold) {
    auto button =
        BtnInitWithBGName(bgName, title, std::move(titleColor), fontName, fontSize, std::move(btnBGColor));
    // Has to follow the plain factory, whose font it replaces; with bold, fontName therefore has
    // no effect.
    if (bold) button->titleLabel()->setFont(UIFont::boldSystemFontOfSize(fontSize));
    return button;
}
