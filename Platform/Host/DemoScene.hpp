#pragma once
// DemoScene: a small demonstration screen shown while the application has no delegate of its own:
// Chinese and Latin text, a gradient, rounded corners, an image and a blur. It exists to show that
// the drawing layer and the hosts work.

#include <memory>

#include "UIKit/UIWindow.hpp"

class DemoScene {
public:
    // Builds the screen in a new key window (kept until the process ends) and returns it.
    static std::shared_ptr<UIWindow> show();
};
