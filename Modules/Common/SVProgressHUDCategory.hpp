#pragma once
// The application's short toast on the shared HUD: dark, text only, shown 1 to 1.5 seconds in the
// default container. The most used toast of the application.

#include <string>

#include "UIKit/UIView.hpp"

class SVProgressHUDCategory {
public:
    // extensionView is accepted for the callers' sake and not used.
    static void SVProgressHUDShowRoundRectMsg(const std::string& text, const UIViewPtr& extensionView);
};
