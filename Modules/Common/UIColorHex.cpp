/*
 * Turns hex texts into colours or brightness figures, and colours back into hex. Each text reader
 * first reduces its input through sixDigits, takes an empty result as unreadable and answers with
 * its own fallback, then reads three pairs with readPair. Gradient layers are delegated to
 * ToolMgr.
 */
#include "Common/UIColorHex.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Common/ToolMgr.hpp"
#include "Foundation/NSStringUtils.hpp"

namespace {

// Knows capitals only, which suffices because sixDigits converts the text to upper case first.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A pair of digits as the platform's scanner reads it: leading hex digits only; none reads as 0.
int readPair(const std::string& pair) {
    int value = 0;
    for (char c : pair) {
        const int digit = hexValue(c);
        if (digit < 0) break;
        // For "97" the value goes from 9 to 9 * 16 + 7 = 151.
        value = value * 16 + digit;
    }
    return value;
}

}  // namespace

std::string UIColorHex::sixDigits(const std::string& text, bool dropLeadingFF) {
    std::string digits = uppercaseString(stringByTrimmingWhitespaceAndNewlines(text));
    // Counts the prefix too: "#FFF" stops here, while "0x1234" passes and fails the final length
    // check with four digits.
    if (digits.size() < 6) return {};
    if (hasPrefix(digits, "0X")) digits.erase(0, 2);
    if (hasPrefix(digits, "#")) digits.erase(0, 1);
    if (digits.size() > 6) {
        // The trailing pair is tested first and only one pair is ever dropped. "FF976EFF" becomes
        // "FF976E"; "FFFF976E" becomes that only with dropLeadingFF, and otherwise is rejected for
        // its eight digits.
        if (hasSuffix(digits, "FF"))
            digits.resize(digits.size() - 2);
        else if (dropLeadingFF && hasPrefix(digits, "FF"))
            digits.erase(0, 2);
    }
    return digits.size() == 6 ? digits : std::string();
}

UIColorPtr UIColorHex::colorWithHexString(const std::string& text) {
    const std::string digits = sixDigits(text, false);
    if (digits.empty()) return UIColor::clearColor();
    const float r = float(readPair(digits.substr(0, 2))) / 255.0f;
    const float g = float(readPair(digits.substr(2, 2))) / 255.0f;
    const float b = float(readPair(digits.substr(4, 2))) / 255.0f;
    return UIColor::colorWithRed(r, g, b, 1);
}

std::shared_ptr<CAGradientLayer> UIColorHex::setGradualChangingColor(const CGRect& frame,
                                                                     const std::string& fromColor,
                                                                     const std::string& toColor) {
    return ToolMgr::setGradualChangingColor(frame, colorWithHexString(fromColor), colorWithHexString(toColor),
                                            {0, 0}, {1, 1});
}

std::shared_ptr<CAGradientLayer> UIColorHex::setGradualChangingColor(const CGRect& frame,
                                                                     UIColorPtr fromColor, UIColorPtr toColor,
                                                                     CGPoint strartPoint, CGPoint endPoint) {
    return ToolMgr::setGradualChangingColor(frame, std::move(fromColor), std::move(toColor), strartPoint,
                                            endPoint);
}

std::shared_ptr<CAGradientLayer> UIColorHex::setGradualThreeChangingColor(
    const CGRect& frame, UIColorPtr fromColor, UIColorPtr twoColor, UIColorPtr toColor, CGPoint strartPoint,
    CGPoint endPoint, std::vector<CGFloat> locations) {
    auto layer = ToolMgr::setGradualThreeChangingColor(frame, std::move(fromColor), std::move(twoColor),
                                                       std::move(toColor), strartPoint, endPoint);
    // Replaces the locations 0, 0.5 and 1 that ToolMgr set, so the caller should pass one per
    // colour.
    layer->setLocations(std::move(locations));
    return layer;
}

// "FF976E" gives 255 + 151 + 110 = 516. A result of 0 can mean black as well as an unreadable
// text.
std::int32_t UIColorHex::RGBSumWithHexString(const std::string& text) {
    const std::string digits = sixDigits(text, false);
    if (digits.empty()) return 0;
    return readPair(digits.substr(0, 2)) + readPair(digits.substr(2, 2)) + readPair(digits.substr(4, 2));
}

// For "FF976E" with colorFloat 0, scale 20 and type 1, the components become 265, 161 and 120; red
// is capped at 255 and the weighted sum 184.4 returns 184.
std::int32_t UIColorHex::RGBAddValueWithHextString(const std::string& text, float colorFloat, float scale,
                                                   std::int32_t operateType) {
    const std::string digits = sixDigits(text, true);
    float r = 0, g = 0, b = 0;
    if (!digits.empty()) {
        r = float(readPair(digits.substr(0, 2)));
        g = float(readPair(digits.substr(2, 2)));
        b = float(readPair(digits.substr(4, 2)));
    } else if (colorFloat == 0) {
        // Neither source gives a colour, so the result is a fixed 1, whatever the operation.
        return 1;
    }
    // A nonzero colorFloat wins over the text and stands for all three components.
    if (colorFloat != 0) r = g = b = colorFloat;
    const float step = scale / 2;
    if (operateType == 1) {
        r += step, g += step, b += step;
    } else if (operateType == 2) {
        r -= step, g -= step, b -= step;
    } else {
        // Any other operation discards the components, so the result is 0.
        r = g = b = 0;
    }
    r = std::min(r, 255.0f), g = std::min(g, 255.0f), b = std::min(b, 255.0f);
    return std::int32_t(0.2989 * r + 0.587 * g + 0.114 * b);
}

UIColorPtr UIColorHex::randomColor() {
    // Hue spans the whole circle, while saturation and brightness stay between 0.5 and just under
    // 1, which avoids greys and very dark colours.
    const CGFloat hue = (ToolMgr::random32() % 256) / 256.0;
    const CGFloat saturation = (ToolMgr::random32() % 128) / 256.0 + 0.5;
    const CGFloat brightness = (ToolMgr::random32() % 128) / 256.0 + 0.5;
    return UIColor::colorWithHue(hue, saturation, brightness, 1);
}

std::string UIColorHex::hexFromUIColor(const UIColorPtr& color) {
    if (!color || color->patternImage()) return "#FFFFFF";
    const CGColor c = color->cgColor();
    // Room for "#", six digits and the terminator; clamping each component keeps it to two digits.
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", int(std::lround(std::clamp(c.red, 0.0, 1.0) * 255)),
                  int(std::lround(std::clamp(c.green, 0.0, 1.0) * 255)),
                  int(std::lround(std::clamp(c.blue, 0.0, 1.0) * 255)));
    return text;
}

std::uint32_t UIColorHex::hex(const UIColor& color) {
    const CGColor c = color.cgColor();
    // The unsigned type matters: alpha 255 shifted by 24 would not fit a signed 32-bit int. Opaque
    // red gives 0xFFFF0000.
    auto byte = [](CGFloat v) { return std::uint32_t(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
    return byte(c.alpha) << 24 | byte(c.red) << 16 | byte(c.green) << 8 | byte(c.blue);
}

std::string UIColorHex::hexString(const UIColor& color) {
    // Two prefix characters, eight digits and the terminator.
    char text[11];
    std::snprintf(text, sizeof text, "0x%08x", hex(color));
    return text;
}
