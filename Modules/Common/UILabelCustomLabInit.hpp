#pragma once
// One-call label factories (the label category CustomLabInit): every label they make has unlimited lines.

#include <string>

#include "Graphics/TextLayout.hpp"
#include "UIKit/UIColor.hpp"
#include "UIKit/UILabel.hpp"

class UILabelCustomLabInit {
public:
    // bgColorHex: "" (nil) or "0" gives a clear background, else the hex colour. fontName "" is nil:
    // the system font at fontSize; a fontSize of 0 keeps the label's default font.
    static UILabelPtr InitLabWithBGColor(const std::string& bgColorHex, UIColorPtr textColor,
                                         const std::string& fontName, double fontSize,
                                         const std::string& labText, NSTextAlignment txAlignment);
    // A background only when one is given; with isBold the bold system font at fontSize replaces any
    // named font.
    static UILabelPtr InitLabContainBoldWithBGColor(UIColorPtr bgColor, UIColorPtr textColor,
                                                    const std::string& fontName, double fontSize, bool isBold,
                                                    const std::string& labText, NSTextAlignment txAlignment);
};
