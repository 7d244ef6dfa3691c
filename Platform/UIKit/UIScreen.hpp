#pragma once
// UIScreen: the main screen of the device profile in use (size in points, scale, safe-area insets).

#include <string>
#include <vector>

#include "Foundation/CGGeometry.hpp"

struct DeviceProfile {
    std::string name;  // "se", "8", "8plus", "x", "xr"
    CGSize size;       // points
    CGFloat scale;
    UIEdgeInsets safeAreaInsets;
    std::string hardwareModel;  // the machine identifier of a phone of this size
};

class UIScreen {
public:
    static UIScreen& mainScreen();

    // 320x568, 375x667, 414x736, 375x812 (the default) and 414x896.
    static const std::vector<DeviceProfile>& profiles();
    // By name ("x") or by size ("375x812"); null when unknown.
    static const DeviceProfile* profileNamed(const std::string& name);

    const DeviceProfile& profile() const { return profile_; }
    // Switches the device (tests and --device). Images loaded by name prefer the new scale.
    void setProfile(const DeviceProfile& profile);

    CGRect bounds() const { return {{0, 0}, profile_.size}; }
    CGFloat scale() const { return profile_.scale; }
    UIEdgeInsets safeAreaInsets() const { return profile_.safeAreaInsets; }

private:
    UIScreen();
    DeviceProfile profile_;
};
