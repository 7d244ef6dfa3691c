#pragma once
// What the status bar shows of the network. The phone's is read through private views; here the
// scenario's "network" section sets it ({"statusBar": "wifi" | "cellular" | "none"}); without it the
// status bar cannot be read, as when the phone's private views are missing.

#include <optional>

enum class UIStatusBarNetworkType { Unreadable, None, WiFi, Cellular };

class UIStatusBar {
public:
    static UIStatusBarNetworkType currentNetworkType();
    // Tests: replaces what the status bar shows (none: back to the scenario).
    static void setNetworkTypeOverride(std::optional<UIStatusBarNetworkType> type);
};
