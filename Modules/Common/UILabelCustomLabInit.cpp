/*
 * Builds configured labels in a single call. Both factories set a named or system font through
 * applyFont; they differ in how the background is given, as a hex string or as a colour object,
 * and in the bold option. A null text colour leaves the label's own colour in place.
 */
#include "Common/UILabelCustomLabInit.hpp"

#include "Common/UIColorHex.hpp"
#include "Graphics/UIFont.hpp"

namespace {

void applyFont(UILabel& label, const std::string& fontName, double fontSize) {
    // Exactly 0 means "not given"; any other size goes on to UIFont.
    if (fontSize == 0) return;
    label.setFont(fontName.empty() ? UIFont::systemFontOfSize(fontSize)
                                   : UIFont::fontWithName(fontName, fontSize));
}

}  // namespace

UILabelPtr UILabelCustomLabInit::InitLabWithBGColor(const std::string& bgColorHex, UIColorPtr textColor,
                                                    const std::string& fontName, double fontSize,
                                                    const std::string& labText, NSTextAlignment txAlignment) {
    auto label = std::make_shared<UILabel>();
    label->setNumberOfLines(0);
    // Both spellings of "no colour" are caught here, so neither reaches the hex parser.
    label->setBackgroundColor(bgColorHex.empty() || bgColorHex == "0"
                                  ? UIColor::clearColor()
                                  : UIColorHex::colorWithHexString(bgColorHex));
    applyFont(*label, fontName, fontSize);
    label->setText(labText);
    if (textColor) label->setTextColor(std::move(textColor));
    label->setTextAlignment(txAlignment);
    return label;
}

UILabelPtr UILabelCustomLabInit::InitLabContainBoldWithBGColor(UIColorPtr bgColor, UIColorPtr textColor,
                                                               const std::string& fontName, double fontSize,
                                                               bool isBold, const std::string& labText,
                                                               NSTextAlignment txAlignment) {
    auto label = std::make_shared<UILabel>();
    label->setNumberOfLines(0);
    if (bgColor) label->setBackgroundColor(std::move(bgColor));
    applyFont(*label, fontName, fontSize);
    // Has to follow applyFont: the later setFont wins, which is how bold overrides a named font.
    if (isBold) label->setFont(UIFont::boldSystemFontOfSize(fontSize));
    label->setText(labText);
    if (textColor) label->setTextColor(std::move(textColor));
    label->setTextAlignment(txAlignment);
    return label;
}
