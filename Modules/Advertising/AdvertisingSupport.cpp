/*
 * Helpers without state for the ad managers, plus a one-shot timer on the main run loop. The
 * placeholder is chosen from the bundle's launch-image table and the screen size, and the
 * presenting controller is found by walking up from a given root. AdShowTimeout holds at most one
 * pending timer, with timer_ at zero meaning none.
 */
#include "Advertising/AdvertisingSupport.hpp"

#include <optional>

#include "Common/ScreenMetrics.hpp"
#include "Common/ToolMgr.hpp"
#include "Foundation/BuildSettings.hpp"
#include "Foundation/NSBundle.hpp"
#include "Foundation/NSStringUtils.hpp"
#include "UIKit/UIScreen.hpp"
#include "UIKit/UIWindow.hpp"

bool AdvertisingSupport::isTestBuild() {
    return ToolMgr::getAppBundleId() == BuildSettings::string("testBundleId");
}

UIImageViewPtr AdvertisingSupport::makeLaunchPlaceholder() {
    const CGSize screen = UIScreen::mainScreen().bounds().size;
    std::string launchImageName;
    const auto& info = NSBundle::mainBundle().infoDictionary();
    if (auto images = info.find("UILaunchImages"); images != info.end() && images->is_array()) {
        for (const auto& entry : *images) {
            if (!entry.is_object()) continue;
            auto size = entry.find("UILaunchImageSize");
            auto orientation = entry.find("UILaunchImageOrientation");
            auto name = entry.find("UILaunchImageName");
            // An entry lacking one of the three strings is passed over, so a malformed table costs
            // the image and not the launch.
            if (size == entry.end() || !size->is_string() || orientation == entry.end() ||
                !orientation->is_string() || name == entry.end() || !name->is_string())
                continue;
            const CGSize s = CGSizeFromString(size->get<std::string>());
            // The size must match exactly: on a 375 by 667 screen only a portrait entry of "{375,
            // 667}" counts. If several match, the last one wins.
            if (s.width == screen.width && s.height == screen.height &&
                orientation->get<std::string>() == "Portrait")
                launchImageName = name->get<std::string>();
        }
    }
    auto view = std::make_shared<UIImageView>(CGRectMake(0, 0, screen.width, screen.height));
    // A tall screen takes its own image even when the table had a match. Without a match on other
    // screens the view has no image but still covers the screen.
    if (isTallScreen()) {
        view->setImage(UIImage::imageNamed("LaunchImageBg"));
        view->setContentMode(UIViewContentMode::ScaleAspectFill);
    } else if (!launchImageName.empty()) {
        view->setImage(UIImage::imageNamed(launchImageName));
    }
    view->multipleTouchEnabled = true;
    view->setUserInteractionEnabled(true);
    view->accessibilityIdentifier = "splash_placeholder";
    return view;
}

UIViewControllerPtr AdvertisingSupport::topMostPresented(const UIViewControllerPtr& root) {
    auto top = root;
    while (top) {
        auto next = top->presentedViewController();
        // Stops below a controller that is being dismissed, since UIKit cannot reliably present
        // from one. If root presents A and A presents B, which is on its way out, the result is A.
        // The comparison with top prevents an endless loop, and a null root gives null.
        if (!next || next == top || next->isBeingDismissed()) break;
        top = next;
    }
    return top;
}

UIViewControllerPtr AdvertisingSupport::keyWindowRoot() {
    auto* window = UIWindow::keyWindow();
    return window ? window->rootViewController() : nullptr;
}

void AdShowTimeout::arm(double seconds, std::function<void()> onTimeout) {
    cancel();
    // Capturing this is sound because the destructor cancels the pending timer.
    timer_ = RunLoop::main().scheduleAfter(seconds, [this, onTimeout = std::move(onTimeout)] {
        // Reset before the callback, so that a cancel() inside it does not touch the fired timer
        // and an arm() inside it is not wiped afterwards.
        timer_ = 0;
        onTimeout();
    });
}

void AdShowTimeout::cancel() {
    if (timer_) RunLoop::main().cancel(timer_);
    timer_ = 0;
}
