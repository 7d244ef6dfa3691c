/*
 * Answers which network the status bar shows: an override kept under a mutex wins, and otherwise
 * the scenario's text is matched exactly, with anything absent, not a string or unknown reported
 * as Unreadable.
 */
#include "UIKit/UIStatusBar.hpp"

#include <mutex>

#include "Foundation/Scenario.hpp"

namespace {

std::mutex gMutex;
std::optional<UIStatusBarNetworkType> gOverride;

}  // namespace

UIStatusBarNetworkType UIStatusBar::currentNetworkType() {
    {
        // The inner block releases the lock before the scenario is read, so that lookup does not
        // run under gMutex.
        std::lock_guard lock(gMutex);
        if (gOverride) return *gOverride;
    }
    const auto section = Scenario::section("network");
    const auto it = section.find("statusBar");
    if (it == section.end() || !it->is_string()) return UIStatusBarNetworkType::Unreadable;
    const std::string& text = it->get_ref<const std::string&>();
    if (text == "wifi") return UIStatusBarNetworkType::WiFi;
    if (text == "cellular") return UIStatusBarNetworkType::Cellular;
    if (text == "none") return UIStatusBarNetworkType::None;
    return UIStatusBarNetworkType::Unreadable;
}

void UIStatusBar::setNetworkTypeOverride(std::optional<UIStatusBarNetworkType> type) {
    std::lock_guard lock(gMutex);
    gOverride = type;
}
