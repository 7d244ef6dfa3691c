#pragma once
// Class operations that every subsystem calls: text checks, the application's and the device's
// identity (the server token and the terminal id in one keychain item, versions, bundle data, the
// device's marketing name), image resizing and the two list shuffles.

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Foundation/CGGeometry.hpp"
#include "Graphics/UIImage.hpp"
#include "UIKit/CAGradientLayer.hpp"
#include "UIKit/UIColor.hpp"

class UILabel;

class ToolMgr {
public:
    // --- Text checks ---------------------------------------------------------------------------------
    // True when the text is NOT made only of ASCII letters, digits and the CJK ideographs U+4E00 to
    // U+9FA5 (at least one character); so also for the empty text.
    static bool JudgeTheillegalCharacter(const std::string& text);
    // Whether a value carries text: nullptr (nil) and JSON null give false, any other non-text value
    // true; a text gives false when it is one of "", "null", "<NULL>", "<null>", "NULL", "nil",
    // "(null)" or only spaces and tabs (Unicode space separators, not line breaks).
    static bool qvIsHaveString(const nlohmann::json* object);
    static bool qvIsHaveString(const nlohmann::json& object);
    static bool qvIsHaveString(const std::string& text);
    // True when a number formatter of the default style reads the whole text as a number.
    static bool isCanCovertInterValueWithString(const std::string& text);

    // --- Identity --------------------------------------------------------------------------------------
    // Keeps the server token in the keychain item, write-once: only while no token is stored, and only
    // a value that carries text (a JSON text for the first form). The token lives nowhere else.
    static void setKleyClhainPlublicSlerviceTlolklenWithSlaveOlbject(const nlohmann::json* token);
    static void setKleyClhainPlublicSlerviceTlolklenWithSlaveOlbject(const std::string& token);
    // The stored server token; "" when none.
    static std::string getKleyClhainPlublicSlerviceTlolklen();
    // The terminal id: the one in the keychain item, else the vendor identifier, stored there now.
    // "" when the vendor identifier is unavailable (nothing is stored then).
    static std::string getDeviceTerminalId();
    // The advertising identifier's UUID text (all zeros without tracking permission).
    static std::string getDeviceIDFA();
    static std::string getAppDisplayName();
    static std::string getAppVersion();
    static std::string getAppBundleId();
    static std::string getDeviceOSVersion();
    static std::string getDeviceOSName();
    static std::string getDeviceName();
    // The marketing name of the machine identifier; an identifier the table lacks is returned as it is.
    static std::string getDeviceType();
    static UIImagePtr getAppIcon();

    // The keychain item's generic attribute.
    static constexpr const char* kKeychainItemIdentifier = "JnwsQnllohYvFvkrzuqiDonhWijvjnonnnj";

    // --- Images ----------------------------------------------------------------------------------------
    // The image drawn into a bitmap of exactly that size at scale 1 (stretched); nullptr for an empty size.
    static UIImagePtr changeImgSize(const UIImagePtr& image, CGSize size);
    // A pattern colour of the label's bounds size at the screen scale: a gradient from RGB (246, 0, 116)
    // to RGB (175, 0, 255) from the top-left to the bottom-right corner, extended past both ends.
    static UIColorPtr generateTextColorWithLabel(const UILabel& label);

    // --- Gradient layers -------------------------------------------------------------------------------
    // A gradient layer with the frame, the colours at locations 0 and 1 (0, 0.5 and 1 for three) and the
    // start and end points in unit coordinates.
    static std::shared_ptr<CAGradientLayer> setGradualChangingColor(const CGRect& frame, UIColorPtr fromColor,
                                                                    UIColorPtr toColor, CGPoint strartPoint,
                                                                    CGPoint endPoint);
    static std::shared_ptr<CAGradientLayer> setGradualThreeChangingColor(const CGRect& frame, UIColorPtr fromColor,
                                                                         UIColorPtr twoColor, UIColorPtr toColor,
                                                                         CGPoint strartPoint, CGPoint endPoint);

    // --- Shuffles --------------------------------------------------------------------------------------
    // A uniformly random permutation: every position occurs once, equal elements included.
    template <class T>
    static std::vector<T> sortedRandomArrayByArray(const std::vector<T>& array) {
        std::vector<T> result;
        for (std::size_t position : randomOrder(array.size())) result.push_back(array[position]);
        return result;
    }
    // A random permutation that keeps each couple (positions 2k and 2k + 1) side by side, in either
    // order; with an odd count the last element stands alone.
    template <class T>
    static std::vector<T> sortedCoupleRandomArrayByArray(const std::vector<T>& array) {
        std::vector<T> result;
        for (std::size_t position : randomCoupleOrder(array.size())) result.push_back(array[position]);
        return result;
    }
    // JSON arrays; anything else (null for nil) gives an empty array.
    static nlohmann::json sortedRandomArrayByArray(const nlohmann::json& array);
    static nlohmann::json sortedCoupleRandomArrayByArray(const nlohmann::json& array);

    // The positions 0 to count - 1 in the two shuffles' orders.
    static std::vector<std::size_t> randomOrder(std::size_t count);
    static std::vector<std::size_t> randomCoupleOrder(std::size_t count);
    // A uniformly random 32-bit number; safe from any thread.
    static std::uint32_t random32();
};
