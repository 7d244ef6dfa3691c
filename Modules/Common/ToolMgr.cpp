/*
 * A set of largely independent helpers: text checks, app and device facts, image and gradient
 * drawing, shuffles, alerts and HUDs, and the rating prompt. The token and the device id share one
 * keychain item, in its service and label fields, and the methods that touch it hold
 * gKeychainMutex across the whole read and write. The shuffles build an order of positions first
 * and then copy elements in that order, all drawing on one locked random engine. The SVProgressHUD
 * helpers change settings of a single shared HUD, so each sets the container it needs before
 * showing.
 */
#include "Common/ToolMgr.hpp"

#include <cairo.h>

#include <mutex>
#include <random>
#include <utility>

#include "Foundation/DispatchQueue.hpp"
#include "Foundation/Keychain.hpp"
#include "Foundation/NSBundle.hpp"
#include "Foundation/NSStringUtils.hpp"
#include "Foundation/NSUserDefaults.hpp"
#include "Graphics/CGContext.hpp"
#include "Graphics/UIGraphics.hpp"
#include "SDKs/ASIdentifierManager.hpp"
#include "SDKs/SKStoreReviewController.hpp"
#include "UIKit/MBProgressHUD.hpp"
#include "UIKit/SVProgressHUD.hpp"
#include "UIKit/UIAlertView.hpp"
#include "UIKit/UIDevice.hpp"
#include "UIKit/UIImageView.hpp"
#include "UIKit/UILabel.hpp"
#include "UIKit/UIScreen.hpp"
#include "UIKit/UIViewController.hpp"
#include "UIKit/UIWindow.hpp"

namespace {

// Serialises the keychain item's read-modify-write steps: requests may be built on any thread.
std::mutex gKeychainMutex;

// The property-list text of an empty dictionary, the item's value data.
constexpr const char* kEmptyDictionaryPlist =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict/>\n</plist>\n";

// Matches on the generic attribute alone. Service and label hold the stored values, so using them
// in the query would lose the item as soon as they change.
KeychainQuery itemQuery() {
    return KeychainQuery{.generic = ToolMgr::kKeychainItemIdentifier};
}

// A failed query and an empty result both come back as nullopt, so callers treat either as no
// item.
std::optional<KeychainItem> readItem() {
    std::vector<KeychainItem> items;
    if (SecItemCopyMatching(itemQuery(), &items) != errSecSuccess || items.empty()) return std::nullopt;
    return items.front();
}

// Adds the item on the first write, updates it afterwards.
void writeItem(const KeychainUpdate& changes) {
    // Callers already hold gKeychainMutex. It is not recursive, so neither this function nor
    // readItem may lock it.
    if (readItem()) {
        SecItemUpdate(itemQuery(), changes);
        return;
    }
    KeychainItem item;
    item.generic = ToolMgr::kKeychainItemIdentifier;
    // A field missing from the changes is stored empty, which the callers read as not set yet. If
    // the token is written first, the label stays empty and getDeviceTerminalId can still fill it
    // later.
    item.service = changes.service.value_or("");
    item.label = changes.label.value_or("");
    item.value = kEmptyDictionaryPlist;
    SecItemAdd(item);
}

// Line breaks are not in the set, so a text holding just a newline counts as having characters.
// All the listed values fit in one UTF-16 unit and lie outside the surrogate range, so testing
// single units never mistakes half of a pair for a space.
bool isSpaceOrTab(char32_t c) {
    switch (c) {
        case 0x09:
        case 0x20:
        case 0xA0:
        case 0x1680:
        case 0x202F:
        case 0x205F:
        case 0x3000:
            return true;
        default:
            return c >= 0x2000 && c <= 0x200A;
    }
}

// Whether anything but spaces and tabs remains once they are trimmed from both ends.
bool hasCharactersAfterTrimming(const std::string& text) {
    // Trimming leaves something exactly when at least one unit is not blank, so the scan stops at
    // the first such unit and builds no trimmed copy. Empty text falls through to false.
    for (char16_t unit : toUTF16(text)) {
        if (!isSpaceOrTab(unit)) return true;
    }
    return false;
}

struct DeviceName {
    const char* machine;
    const char* name;
};

// Searched from top to bottom by getDeviceType for an exact match. Several machine ids share one
// name, so a name cannot be turned back into an id.
constexpr DeviceName kDeviceNames[] = {
    {"iPhone1,1", "iPhone 2G"},      {"iPhone1,2", "iPhone 3G"},      {"iPhone2,1", "iPhone 3GS"},
    {"iPhone3,1", "iPhone 4"},       {"iPhone3,2", "iPhone 4"},       {"iPhone3,3", "iPhone 4"},
    {"iPhone4,1", "iPhone 4S"},      {"iPhone5,1", "iPhone 5"},       {"iPhone5,2", "iPhone 5"},
    {"iPhone5,3", "iPhone 5c"},      {"iPhone5,4", "iPhone 5c"},      {"iPhone6,1", "iPhone 5s"},
    {"iPhone6,2", "iPhone 5s"},      {"iPhone7,1", "iPhone 6 Plus"},  {"iPhone7,2", "iPhone 6"},
    {"iPhone8,1", "iPhone 6s"},      {"iPhone8,2", "iPhone 6s Plus"}, {"iPhone8,4", "iPhone SE"},
    {"iPhone9,1", "iPhone 7"},       {"iPhone9,2", "iPhone 7 Plus"},  {"iPhone10,1", "iPhone 8"},
    {"iPhone10,4", "iPhone 8"},      {"iPhone10,2", "iPhone 8 Plus"}, {"iPhone10,5", "iPhone 8 Plus"},
    {"iPhone10,3", "iPhone X"},      {"iPhone10,6", "iPhone X"},      {"iPhone11,2", "iPhone XS"},
    {"iPhone11,4", "iPhone XS Max"}, {"iPhone11,6", "iPhone XS Max"}, {"iPhone11,8", "iPhone XR"},
    {"iPod1,1", "iPod Touch 1G"},    {"iPod2,1", "iPod Touch 2G"},    {"iPod3,1", "iPod Touch 3G"},
    {"iPod4,1", "iPod Touch 4G"},    {"iPod5,1", "iPod Touch 5G"},    {"iPad1,1", "iPad 1G"},
    {"iPad2,1", "iPad 2"},           {"iPad2,2", "iPad 2"},           {"iPad2,3", "iPad 2"},
    {"iPad2,4", "iPad 2"},           {"iPad2,5", "iPad Mini 1G"},     {"iPad2,6", "iPad Mini 1G"},
    {"iPad2,7", "iPad Mini 1G"},     {"iPad3,1", "iPad 3"},           {"iPad3,2", "iPad 3"},
    {"iPad3,3", "iPad 3"},           {"iPad3,4", "iPad 4"},           {"iPad3,5", "iPad 4"},
    {"iPad3,6", "iPad 4"},           {"iPad4,1", "iPad Air"},         {"iPad4,2", "iPad Air"},
    {"iPad4,3", "iPad Air"},         {"iPad4,4", "iPad Mini 2G"},     {"iPad4,5", "iPad Mini 2G"},
    {"iPad4,6", "iPad Mini 2G"},     {"iPad4,7", "iPad Mini 3"},      {"iPad4,8", "iPad Mini 3"},
    {"iPad4,9", "iPad Mini 3"},      {"iPad5,1", "iPad Mini 4"},      {"iPad5,2", "iPad Mini 4"},
    {"iPad5,3", "iPad Air 2"},       {"iPad5,4", "iPad Air 2"},       {"iPad6,3", "iPad Pro 9.7"},
    {"iPad6,4", "iPad Pro 9.7"},     {"iPad6,7", "iPad Pro 12.9"},    {"iPad6,8", "iPad Pro 12.9"},
    {"i386", "iPhone Simulator"},    {"x86_64", "iPhone Simulator"},
};

// An absent key and a value that is not a string both give empty text, so callers need no check of
// their own.
std::string infoText(const std::string& key) {
    const auto value = NSBundle::mainBundle().objectForInfoDictionaryKey(key);
    return value && value->is_string() ? value->get<std::string>() : std::string();
}

}  // namespace

// --- Text checks -------------------------------------------------------------------------------------

bool ToolMgr::JudgeTheillegalCharacter(const std::string& text) {
    // The match is negated: true means the text has a character outside Latin letters, digits and
    // the given range of Chinese characters. Because of the + an empty text does not match either,
    // so it also gives true. "abc1" gives false, "a b" gives true.
    return !regexFullMatch(text, "^[A-Za-z0-9\\u4e00-龥]+$");
}

// Null pointers and JSON null count as having nothing. Other values that are not strings, such as
// the number 0 or an empty array, count as present without a look at their content; strings go on
// to the text overload.
bool ToolMgr::qvIsHaveString(const nlohmann::json* object) {
    if (!object || object->is_null()) return false;
    if (!object->is_string()) return true;
    return qvIsHaveString(object->get_ref<const std::string&>());
}

bool ToolMgr::qvIsHaveString(const nlohmann::json& object) {
    return qvIsHaveString(&object);
}

bool ToolMgr::qvIsHaveString(const std::string& text) {
    // The texts that a missing value turns into when it is printed are refused as well. The
    // comparison is exact and case-sensitive, and is made before blanks are considered.
    for (const char* placeholder : {"", "null", "<NULL>", "<null>", "NULL", "nil", "(null)"}) {
        if (text == placeholder) return false;
    }
    return hasCharactersAfterTrimming(text);
}

// The parsed number is thrown away; the answer is just whether the formatter accepted the text.
bool ToolMgr::isCanCovertInterValueWithString(const std::string& text) {
    return NSNumberFormatter().numberFromString(text).has_value();
}

// --- Identity ----------------------------------------------------------------------------------------

void ToolMgr::setKleyClhainPlublicSlerviceTlolklenWithSlaveOlbject(const nlohmann::json* token) {
    // A token that is missing or not a string is ignored, so a response field can be passed in
    // unchecked.
    if (!token || !token->is_string()) return;
    setKleyClhainPlublicSlerviceTlolklenWithSlaveOlbject(token->get<std::string>());
}

// The first token wins: once the service field is filled, later tokens are dropped without notice.
// Check and write happen under one lock, so two threads cannot both find the field empty and
// write.
void ToolMgr::setKleyClhainPlublicSlerviceTlolklenWithSlaveOlbject(const std::string& token) {
    if (!qvIsHaveString(token)) return;
    std::lock_guard lock(gKeychainMutex);
    const auto item = readItem();
    if (item && !item->service.empty()) return;
    writeItem({.service = token});
}

// Empty text means that no token has been stored or the item could not be read.
std::string ToolMgr::getKleyClhainPlublicSlerviceTlolklen() {
    std::lock_guard lock(gKeychainMutex);
    const auto item = readItem();
    return item ? item->service : std::string();
}

// The first vendor identifier obtained is stored in the label and returned from then on, so the id
// stays the same even if the system later reports another one.
std::string ToolMgr::getDeviceTerminalId() {
    std::lock_guard lock(gKeychainMutex);
    const auto item = readItem();
    if (item && !item->label.empty()) return item->label;
    const std::string vendor = UIDevice::currentDevice().identifierForVendor();
    // Nothing is stored for an empty identifier, so the next call tries again.
    if (vendor.empty()) return {};
    writeItem({.label = vendor});
    return vendor;
}

std::string ToolMgr::getDeviceIDFA() {
    return ASIdentifierManager::sharedManager().advertisingIdentifier();
}

// The display name is optional in a bundle, hence the fallback to the bundle name.
std::string ToolMgr::getAppDisplayName() {
    const std::string display = infoText("CFBundleDisplayName");
    return display.empty() ? infoText("CFBundleName") : display;
}

std::string ToolMgr::getAppVersion() {
    return infoText("CFBundleShortVersionString");
}

std::string ToolMgr::getAppBundleId() {
    return infoText("CFBundleIdentifier");
}

std::string ToolMgr::getDeviceOSVersion() {
    return UIDevice::currentDevice().systemVersion();
}

std::string ToolMgr::getDeviceOSName() {
    return UIDevice::currentDevice().systemName();
}

std::string ToolMgr::getDeviceName() {
    return UIDevice::currentDevice().name();
}

std::string ToolMgr::getDeviceType() {
    const std::string machine = platformUname().machine;
    for (const auto& entry : kDeviceNames) {
        if (machine == entry.machine) return entry.name;
    }
    // A model the table does not know is reported by its raw id, for instance "iPhone12,1".
    return machine;
}

// Walks CFBundleIcons, CFBundlePrimaryIcon and CFBundleIconFiles, checking the type at each level,
// since an accessor used on the wrong JSON type would throw. The last file name listed is the one
// loaded.
UIImagePtr ToolMgr::getAppIcon() {
    const auto icons = NSBundle::mainBundle().objectForInfoDictionaryKey("CFBundleIcons");
    if (!icons || !icons->is_object()) return nullptr;
    const auto primary = icons->find("CFBundlePrimaryIcon");
    if (primary == icons->end() || !primary->is_object()) return nullptr;
    const auto files = primary->find("CFBundleIconFiles");
    if (files == primary->end() || !files->is_array() || files->empty() || !files->back().is_string())
        return nullptr;
    return UIImage::imageNamed(files->back().get<std::string>());
}

// --- Images ------------------------------------------------------------------------------------------

UIImagePtr ToolMgr::changeImgSize(const UIImagePtr& image, CGSize size) {
    // Rounds to the nearest whole pixel: 10.4 becomes 10 and 10.5 becomes 11. A side below 0.5
    // rounds to 0 and is refused below.
    const int width = int(size.width + 0.5);
    const int height = int(size.height + 0.5);
    if (!image || !image->CGImage() || width <= 0 || height <= 0) return nullptr;
    CGImageRef bitmap = CGImage::create(width, height);
    if (!bitmap) return nullptr;
    const CGImageRef& source = image->CGImage();
    cairo_t* cr = cairo_create(bitmap->surface());
    // The scale has to be set before the source, because cairo fixes a source to the user space in
    // force when it is set. Each axis has its own factor, so proportions are not kept: 200 x 100
    // into 50 x 50 scales by 0.25 and 0.5.
    cairo_scale(cr, double(width) / source->width(), double(height) / source->height());
    cairo_set_source_surface(cr, source->surface(), 0, 0);
    // Samples beyond the border repeat the edge pixels; otherwise they would be transparent and
    // the edges of the result would fade.
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(bitmap->surface());
    // At scale 1 the image's size in points equals its size in pixels.
    return UIImage::imageWithCGImage(bitmap, 1);
}

// Paints a diagonal gradient as large as the label and wraps it as a pattern colour. The label
// needs its final bounds by then: an empty one gives null, and if it grows later the pattern
// repeats.
UIColorPtr ToolMgr::generateTextColorWithLabel(const UILabel& label) {
    const CGSize size = label.bounds().size;
    if (size.width <= 0 || size.height <= 0) return nullptr;
    UIGraphicsBeginImageContextWithOptions(size, false, UIScreen::mainScreen().scale());
    CGContext* context = UIGraphicsGetCurrentContext();
    if (!context) return nullptr;
    const auto gradient =
        CGGradient::create({{246 / 255.0, 0, 116 / 255.0, 1}, {175 / 255.0, 0, 1, 1}}, {0, 1});
    context->drawLinearGradient(gradient, {0, 0}, {size.width, size.height},
                                kCGGradientDrawsBeforeStartLocation | kCGGradientDrawsAfterEndLocation);
    UIImagePtr image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return image ? UIColor::colorWithPatternImage(image) : nullptr;
}

// The points are in the layer's unit space, so (0, 0) to (1, 0) runs from left to right whatever
// the frame. The layer is added to nothing here; that is left to the caller.
std::shared_ptr<CAGradientLayer> ToolMgr::setGradualChangingColor(const CGRect& frame, UIColorPtr fromColor,
                                                                  UIColorPtr toColor, CGPoint strartPoint,
                                                                  CGPoint endPoint) {
    auto layer = std::make_shared<CAGradientLayer>();
    layer->setFrame(frame);
    layer->setColors({std::move(fromColor), std::move(toColor)});
    layer->setStartPoint(strartPoint);
    layer->setEndPoint(endPoint);
    layer->setLocations({0, 1});
    return layer;
}

std::shared_ptr<CAGradientLayer> ToolMgr::setGradualThreeChangingColor(
    const CGRect& frame, UIColorPtr fromColor, UIColorPtr twoColor, UIColorPtr toColor, CGPoint strartPoint,
    CGPoint endPoint) {
    auto layer = std::make_shared<CAGradientLayer>();
    layer->setFrame(frame);
    layer->setColors({std::move(fromColor), std::move(twoColor), std::move(toColor)});
    layer->setStartPoint(strartPoint);
    layer->setEndPoint(endPoint);
    // One location for each colour, which puts twoColor exactly halfway.
    layer->setLocations({0, 0.5, 1});
    return layer;
}

// --- Shuffles ----------------------------------------------------------------------------------------

std::uint32_t ToolMgr::random32() {
    static std::mutex mutex;
    static std::mt19937 engine{std::random_device{}()};
    // Drawing a number changes the engine's state, so concurrent callers have to take turns.
    std::lock_guard lock(mutex);
    return std::uint32_t(engine());
}

// Draws positions and skips those already used until each has come up once. For count 3, draws of
// 2, 2, 0, 1 give the order 2, 0, 1. Repeats grow more frequent towards the end: 4 positions take
// about 8 draws on average.
std::vector<std::size_t> ToolMgr::randomOrder(std::size_t count) {
    std::vector<std::size_t> order;
    std::vector<bool> taken(count, false);
    while (order.size() < count) {
        // The remainder is safe from division by zero, as a count of 0 never enters the loop.
        const std::size_t position = random32() % count;
        if (taken[position]) continue;
        taken[position] = true;
        order.push_back(position);
    }
    return order;
}

// Shuffles couples rather than single positions; within a couple, whichever was drawn comes first.
// For count 5, draws of 3 and then 0 give 3, 2, 0, 1, 4.
std::vector<std::size_t> ToolMgr::randomCoupleOrder(std::size_t count) {
    std::vector<std::size_t> order;
    std::vector<bool> taken(count, false);
    // With an odd count the last element has no partner; it stays last, so the couples keep their
    // positions 2k and 2k + 1 and a list made of such pages still pairs by position.
    const std::size_t paired = count - count % 2;
    while (order.size() < paired) {
        const std::size_t position = random32() % paired;
        if (taken[position]) continue;
        taken[position] = true;
        order.push_back(position);
        // The partner is taken with it, so it can never be drawn a second time.
        const std::size_t partner = position % 2 ? position - 1 : position + 1;
        if (partner < count && !taken[partner]) {
            taken[partner] = true;
            order.push_back(partner);
        }
    }
    // A count of 1 skips the loop altogether and yields just position 0.
    if (paired < count) order.push_back(paired);
    return order;
}

// Works on copies and leaves the input as it was. Anything other than an array gives an empty
// array.
nlohmann::json ToolMgr::sortedRandomArrayByArray(const nlohmann::json& array) {
    nlohmann::json result = nlohmann::json::array();
    if (!array.is_array()) return result;
    for (std::size_t position : randomOrder(array.size())) result.push_back(array[position]);
    return result;
}

// Expects partners side by side in the input, at positions 0 and 1, 2 and 3, and so on; they are
// still neighbours in the result.
nlohmann::json ToolMgr::sortedCoupleRandomArrayByArray(const nlohmann::json& array) {
    nlohmann::json result = nlohmann::json::array();
    if (!array.is_array()) return result;
    for (std::size_t position : randomCoupleOrder(array.size())) result.push_back(array[position]);
    return result;
}

// --- Alerts and HUDs ----------------------------------------------------------------------------------

namespace {

// The application's main window: the first window of normal level (the application makes it before
// any other), else the key window.
UIViewPtr mainWindow() {
    for (UIWindow* window : UIWindow::windows()) {
        if (window->windowLevel() == UIWindowLevelNormal)
            return std::static_pointer_cast<UIView>(window->shared_from_this());
    }
    UIWindow* key = UIWindow::keyWindow();
    return key ? std::static_pointer_cast<UIView>(key->shared_from_this()) : nullptr;
}

// Every shared HUD but the light toast (the short and dark toasts, the spinners, the progress rings, the
// success mark) shows in the default container, so none stays in the container the light toast set: a
// screen's own view, which may be gone or covered by the time a later HUD shows.
void useDefaultContainer() {
    SVProgressHUD::setContainerView(nullptr);
}

}  // namespace

// The okBtnStr button is passed in each case, while an empty cancelBtnStr adds no second button.
void ToolMgr::showAlertViewWithoutVCTitle(const std::string& title, const std::string& message,
                                          const std::string& okBtnStr, const std::string& cancelBtnStr) {
    std::vector<std::string> others;
    if (!cancelBtnStr.empty()) others.push_back(cancelBtnStr);
    UIAlertView::initWithTitle(title, message, {}, okBtnStr, others)->show();
}

void ToolMgr::showHUDForView(const UIViewPtr& view, bool animated) {
    if (!view) return;
    MBProgressHUD::showHUDAddedTo(view, animated);
}

// Takes the same view that was given to showHUDForView, since the HUD is looked up by the view it
// was added to.
void ToolMgr::hiddenHUDForView(const UIViewPtr& view, bool animated) {
    if (!view) return;
    MBProgressHUD::hideHUDForView(view, animated);
}

// The clear bezel leaves the indicator without a box behind it, and with interaction off, touches
// reach the view underneath.
void ToolMgr::showHUDBlackStyleForView(const UIViewPtr& view, bool animated) {
    if (!view) return;
    auto hud = MBProgressHUD::showHUDAddedTo(view, animated);
    hud->bezelView()->setStyle(MBProgressHUDBackgroundStyle::SolidColor);
    hud->bezelView()->setColor(UIColor::clearColor());
    hud->setUserInteractionEnabled(false);
    hud->removeFromSuperViewOnHide = true;
}

// A text-only message that lets touches through and hides itself after 3 seconds. Without a window
// it does nothing.
void ToolMgr::showHint(const std::string& text) {
    auto window = mainWindow();
    if (!window) return;
    auto hud = MBProgressHUD::showHUDAddedTo(window, true);
    hud->setUserInteractionEnabled(false);
    hud->setMode(MBProgressHUDMode::Text);
    hud->label()->setText(text);
    hud->setMargin(10);
    hud->setOffset({hud->offset().x, 0});
    hud->removeFromSuperViewOnHide = true;
    hud->hideAnimated(true, 3);
}

void ToolMgr::showCompletionInMBProgressHUD(const std::string& text) {
    auto window = mainWindow();
    if (!window) return;
    auto hud = MBProgressHUD::showHUDAddedTo(window, true);
    auto image = UIImage::imageNamed("Checkmark");
    // Template rendering draws the mark in the tint colour instead of the image's own colours. If
    // the image is not found, the view is made without one and the text still shows.
    auto mark = std::make_shared<UIImageView>(
        image ? image->imageWithRenderingMode(UIImageRenderingMode::AlwaysTemplate) : nullptr);
    hud->setMode(MBProgressHUDMode::CustomView);
    hud->setCustomView(mark);
    hud->setSquare(true);
    hud->label()->setText(text);
    hud->hideAnimated(true, 3);
}

void ToolMgr::showLoadingUseSVProgress() {
    useDefaultContainer();
    SVProgressHUD::show();
}

void ToolMgr::showLoadingUseSVProgressWithStatus(const std::string& text) {
    useDefaultContainer();
    SVProgressHUD::showWithStatus(text);
}

void ToolMgr::showLoadingPrgoressUseSVProgressWithFloat(float progress) {
    useDefaultContainer();
    SVProgressHUD::showProgress(progress);
}

void ToolMgr::showLoadingPrgoressUseSVProgressWithFloat(float progress, const std::string& status) {
    useDefaultContainer();
    SVProgressHUD::showProgress(progress, status);
}

void ToolMgr::showCompletionInSVProgresssWithHint(const std::string& text) {
    // The text is copied into the block, which runs after this method has returned.
    DispatchQueue::main()->async([text] {
        useDefaultContainer();
        // Equal limits pin the display time at 3 seconds whatever the length of the text. They
        // belong to the shared HUD, so each toast sets its own pair.
        SVProgressHUD::setMinimumDismissTimeInterval(3);
        SVProgressHUD::setMaximumDismissTimeInterval(3);
        SVProgressHUD::showSuccessWithStatus(text);
    });
}

void ToolMgr::showRoundRectSVProgressHUDWithMsg(const std::string& text, const UIViewPtr& view) {
    useDefaultContainer();
    // With limits of 1 and 1.5 seconds, the text's length decides the time between them.
    SVProgressHUD::setMinimumDismissTimeInterval(1);
    SVProgressHUD::setMaximumDismissTimeInterval(1.5);
    SVProgressHUD::setDefaultStyle(SVProgressHUDStyle::Dark);
    SVProgressHUD::setExtensionView(view);
    SVProgressHUD::showImage(UIImage::imageNamed(""), text);
}

void ToolMgr::SVPRectBoundShowWithMsg(const std::string& text, const UIViewPtr& containview) {
    // Without a given view, the key window's root view is used. If that is missing too, the
    // container stays null, the same value useDefaultContainer sets.
    UIViewPtr container = containview;
    if (!container) {
        UIWindow* key = UIWindow::keyWindow();
        if (key && key->rootViewController()) container = key->rootViewController()->view();
    }
    SVProgressHUD::setMinimumDismissTimeInterval(2);
    SVProgressHUD::setMaximumDismissTimeInterval(2.5);
    SVProgressHUD::setDefaultStyle(SVProgressHUDStyle::Light);
    SVProgressHUD::setContainerView(container);
    SVProgressHUD::showImage(nullptr, text);
}

void ToolMgr::hiddenLoadingUseSVProgress() {
    // Dismissal is queued on the main queue, so the HUD may still be visible when this returns.
    DispatchQueue::main()->async([] { SVProgressHUD::dismiss(); });
}

void ToolMgr::hiddenLoadingUseSVProgressWithDelay(double seconds) {
    DispatchQueue::main()->async([seconds] { SVProgressHUD::dismissWithDelay(seconds); });
}

// --- Rating ---------------------------------------------------------------------------------------------

std::string ToolMgr::rateViewKey() {
    // The version is part of the key, so an update starts with a fresh flag: version 2.1 uses
    // "2.1-rateviewkey".
    return getAppVersion() + "-rateviewkey";
}

void ToolMgr::systemRateInAppWithIsManual(bool isManual) {
    // Automatic requests go out at most once per version. A manual one neither reads nor sets the
    // flag, so it does not use up the automatic one.
    if (!isManual) {
        auto& defaults = NSUserDefaults::standardUserDefaults();
        const std::string key = rateViewKey();
        if (defaults.boolForKey(key)) return;
        // Records that the request was made, not that a prompt appeared; the system decides
        // whether to show one.
        defaults.setBool(true, key);
        defaults.synchronize();
    }
    SKStoreReviewController::requestReview();
}
