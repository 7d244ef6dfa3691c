#pragma once
// One-call button factories (the button category CustomBtn): custom buttons with a background image,
// a title and its font and colour.

#include <string>

#include "UIKit/UIButton.hpp"
#include "UIKit/UIColor.hpp"

class UIButtonCustomBtn {
public:
    // Empty texts are nil; a fontSize of 0 keeps the default title font.
    static UIButtonPtr BtnInitWithBGName(const std::string& bgName, const std::string& title,
                                         UIColorPtr titleColor, const std::string& fontName, double fontSize,
                                         UIColorPtr btnBGColor);
    // With bold the title font is the bold system font at fontSize.
    static UIButtonPtr BtnInitContainBoldWithBGName(const std::string& bgName, const std::string& title,
                                                    UIColorPtr titleColor, const std::string& fontName,
                                                    double fontSize, UIColorPtr btnBGColor, bool bold);
};
