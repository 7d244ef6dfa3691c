#pragma once
// The tracking explainer shown in a window of its own above the main window while the system's
// tracking prompt is up: a transparent cover with a pointing animation, so the launch screen stays
// visible behind it.

#include <memory>

#include "UIKit/UIViewController.hpp"

class IDFATrackViewController : public UIViewController {
public:
    IDFATrackViewController() = default;
    void viewDidLoad() override;

    UIViewPtr coverV;

    void createUIInIDFATrackingUI();
    // An alternative explainer with a text and an arrow; nothing shows it.
    void twoCreateUIInIDFATrackingUI();
    // The animation's top offset for the current screen.
    static CGFloat lottieFrameY();
};
