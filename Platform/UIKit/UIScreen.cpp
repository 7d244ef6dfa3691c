/*
 * Offers a fixed table of device profiles and one shared screen that starts as "x". Choosing a
 * profile, at construction or later, also sets the scale that images prefer.
 */
#include "UIKit/UIScreen.hpp"

#include "Graphics/UIImage.hpp"

const std::vector<DeviceProfile>& UIScreen::profiles() {
    static const std::vector<DeviceProfile> list = {
        {"se", {320, 568}, 2, {20, 0, 0, 0}, "iPhone8,4"},
        {"8", {375, 667}, 2, {20, 0, 0, 0}, "iPhone10,1"},
        {"8plus", {414, 736}, 3, {20, 0, 0, 0}, "iPhone10,2"},
        {"x", {375, 812}, 3, {44, 0, 34, 0}, "iPhone10,3"},
        {"xr", {414, 896}, 2, {44, 0, 34, 0}, "iPhone11,8"},
    };
    return list;
}

const DeviceProfile* UIScreen::profileNamed(const std::string& name) {
    for (const auto& p : profiles()) {
        const std::string size = std::to_string(int(p.size.width)) + "x" + std::to_string(int(p.size.height));
        // The table is static and const, so the returned pointer stays valid while the process
        // runs.
        if (p.name == name || size == name) return &p;
    }
    return nullptr;
}

// Dereferenced without a null check, so the table must keep an entry named "x".
UIScreen::UIScreen() : profile_(*profileNamed("x")) {
    UIImage::setPreferredScale(profile_.scale);
}

UIScreen& UIScreen::mainScreen() {
    static UIScreen screen;
    return screen;
}

void UIScreen::setProfile(const DeviceProfile& profile) {
    profile_ = profile;
    UIImage::setPreferredScale(profile.scale);
}
