#pragma once
// Class operations that every subsystem calls: text checks, the application's and the device's
// identity (the server token and the terminal id in one keychain item, versions, bundle data, the
// device's marketing name), image resizing, the two list shuffles, and the alerts, HUDs, toasts and
// rating request that screens show through it.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Foundation/CGGeometry.hpp"
#include "Graphics/UIImage.hpp"
#include "UIKit/CAGradientLayer.hpp"
#include "UIKit/UIColor.hpp"

class UILabel;
class UIView;
using UIViewPtr = std::shared_ptr<UIView>;

class ToolMgr {
public:
    // --- Alerts and HUDs (main thread, except where said) -------------------------------------------
    // An old-style alert without a delegate: okBtnStr is its cancel button, a non-empty cancelBtnStr
    // one more button; either only closes it.
    static void showAlertViewWithoutVCTitle(const std::string& title, const std::string& message,
                                            const std::string& okBtnStr, const std::string& cancelBtnStr);
    // A spinner HUD attached to the view, and its removal.
    static void showHUDForView(const UIViewPtr& view, bool animated);
    static void hiddenHUDForView(const UIViewPtr& view, bool animated);
    // A spinner without a visible box that lets touches through and leaves the view when hidden.
    static void showHUDBlackStyleForView(const UIViewPtr& view, bool animated);
    // A text-only HUD on the main window for 3 s, touches passing through.
    static void showHint(const std::string& text);
    // The "Checkmark" image over the text on the main window for 3 s.
    static void showCompletionInMBProgressHUD(const std::string& text);

    // The shared HUD. Every operation but the light toast shows it in the default container, as the short
    // toast (SVProgressHUDCategory) does, whatever container the light toast left.
    static void showLoadingUseSVProgress();
    static void showLoadingUseSVProgressWithStatus(const std::string& text);
    static void showLoadingPrgoressUseSVProgressWithFloat(float progress);
    static void showLoadingPrgoressUseSVProgressWithFloat(float progress, const std::string& status);
    // The success mark with the text for exactly 3 s; from any thread (hops to the main queue).
    static void showCompletionInSVProgresssWithHint(const std::string& text);
    // The dark text toast (1 to 1.5 s); the view is only kept as the HUD's extension view.
    static void showRoundRectSVProgressHUDWithMsg(const std::string& text, const UIViewPtr& view);
    // The light text toast (2 to 2.5 s) in the given view, or in the key window's root view when null.
    // Only this toast; later HUDs show in the default container again.
    static void SVPRectBoundShowWithMsg(const std::string& text, const UIViewPtr& containview);
    // Dismiss the shared HUD (now, or after the delay); from any thread (hop to the main queue).
    static void hiddenLoadingUseSVProgress();
    static void hiddenLoadingUseSVProgressWithDelay(double seconds);

    // --- Rating --------------------------------------------------------------------------------------
    // The store's review prompt: the automatic request (isManual false) once per application version
    // (user-defaults key "<version>-rateviewkey"), a manual one every time.
    static void systemRateInAppWithIsManual(bool isManual);
    static std::string rateViewKey();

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
    static std::shared_ptr<CAGradientLayer> setGradualThreeChangingColor(
        const CGRect& frame, UIColorPtr fromColor, UIColorPtr twoColor, UIColorPtr toColor,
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
    // order; with an odd count the last element stands alone and stays last.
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
