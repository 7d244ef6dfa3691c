#pragma once
// A window with a root controller on the manual clock, a scenario per test, and the ad SDKs' call log.

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Support/TestSupport.hpp"
#include "UIKit/UIViewController.hpp"
#include "UIKit/UIWindow.hpp"

class AdManagerTest : public ManualClockTest {
protected:
    void SetUp() override;
    void TearDown() override;
    void useScenario(const nlohmann::json& ads);
    // The recorded SDK calls whose text starts with prefix.
    static std::vector<std::string> calls(const std::string& prefix = "");
    static bool contains(const UIViewPtr& root, const std::string& accessibilityId);
    // Marks the run as the maker's test build (until TearDown).
    void useTestBundleId();

    std::shared_ptr<UIWindow> window;
    UIViewControllerPtr root;
    std::string savedBundleId;
};
