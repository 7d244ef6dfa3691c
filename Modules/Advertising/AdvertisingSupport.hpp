#pragma once
// What the ad managers share: the test-build decision, the launch-image placeholder of the splash
// managers, the controller a full-screen ad is presented from, and the one-shot time-out of a show.

#include <functional>
#include <string>

#include "Foundation/RunLoop.hpp"
#include "UIKit/UIImageView.hpp"
#include "UIKit/UIViewController.hpp"

class AdvertisingSupport {
public:
    // Whether this is the maker's test build: the bundle identifier reads testBundleId now. Once
    // QVBuadMgr::changeBundleId has rewritten the identifier, the answer is NO for the rest of the run.
    static bool isTestBuild();

    // The splash placeholder: the screen's launch image (or "LaunchImageBg" on tall screens), taking
    // every touch.
    static UIImageViewPtr makeLaunchPlaceholder();

    // The controller at the top of root's chain of presented controllers (root when it presents nothing).
    static UIViewControllerPtr topMostPresented(const UIViewControllerPtr& root);
    // The root view controller of the key window, null without one.
    static UIViewControllerPtr keyWindowRoot();
};

// A time-out that fires once unless cancelled; re-arming cancels the previous one.
class AdShowTimeout {
public:
    ~AdShowTimeout() { cancel(); }
    void arm(double seconds, std::function<void()> onTimeout);
    void cancel();

private:
    RunLoop::TimerId timer_ = 0;
};
