#pragma once
// Colours from hex texts, gradient layers and the small colour conversions that screens use (the
// colour category Hex).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "UIKit/CAGradientLayer.hpp"
#include "UIKit/UIColor.hpp"

class UIColorHex {
public:
    // "ff976e", "#FF976E", "0xff976e", " ff976e\n" and "FF976EFF" give one opaque colour; a text that
    // does not come down to six hex digits gives the clear colour. No alpha form is read.
    static UIColorPtr colorWithHexString(const std::string& text);
    // Top-left to bottom-right, colours from hex texts, locations 0 and 1.
    static std::shared_ptr<CAGradientLayer> setGradualChangingColor(const CGRect& frame,
                                                                    const std::string& fromColor,
                                                                    const std::string& toColor);
    static std::shared_ptr<CAGradientLayer> setGradualChangingColor(const CGRect& frame, UIColorPtr fromColor,
                                                                    UIColorPtr toColor, CGPoint strartPoint,
                                                                    CGPoint endPoint);
    static std::shared_ptr<CAGradientLayer> setGradualThreeChangingColor(
        const CGRect& frame, UIColorPtr fromColor, UIColorPtr twoColor, UIColorPtr toColor,
        CGPoint strartPoint, CGPoint endPoint, std::vector<CGFloat> locations);
    // Red + green + blue (0...255 each) of a text that reads as a colour, else 0.
    static std::int32_t RGBSumWithHexString(const std::string& text);
    // A brightness (0.2989 R + 0.587 G + 0.114 B, truncated) after adding (operateType 1) or
    // subtracting (2) scale / 2 from each component; see the source for the reading rules.
    static std::int32_t RGBAddValueWithHextString(const std::string& text, float colorFloat, float scale,
                                                  std::int32_t operateType);
    static UIColorPtr randomColor();
    // "#RRGGBB"; "#FFFFFF" for a pattern colour.
    static std::string hexFromUIColor(const UIColorPtr& color);
    // Alpha, red, green, blue bytes from high to low.
    static std::uint32_t hex(const UIColor& color);
    // "0x%08x" of hex.
    static std::string hexString(const UIColor& color);

private:
    // The six digits a text comes down to, or "" (the leading "FF" of a long text is dropped when
    // dropLeadingFF and the text does not end in "FF").
    static std::string sixDigits(const std::string& text, bool dropLeadingFF);
};
