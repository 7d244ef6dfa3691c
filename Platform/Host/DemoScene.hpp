#pragma once
// DemoScene: a small demonstration shown while the application has no delegate of its own: a tab bar
// with two tabs (the drawing demonstration, which pushes a 3-column grid of 200 pictures, and a list).
// The drawing shows Chinese and Latin text, a gradient, rounded corners, an image and a blur. It exists
// to show that the drawing layer, the controllers, the lists and the hosts work.

#include <memory>

#include "UIKit/UIWindow.hpp"

class DemoScene {
public:
    // Builds the screen in a new key window (kept until the process ends) and returns it.
    static std::shared_ptr<UIWindow> show();
};
