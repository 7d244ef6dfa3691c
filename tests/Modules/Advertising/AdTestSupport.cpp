/*
 * Gives the advertising tests a known start: the scenario, the SDK call log, the GroMore manager
 * and the recorded analytics events are cleared, then a key window with a root controller goes up
 * on the manual clock. Tests script the SDKs with useScenario(), move the clock and read results
 * through calls() and contains(). TearDown() puts the bundle identifier back.
 */
#include "AdTestSupport.hpp"

#include "Advertising/AdvertisingSupport.hpp"
#include "Foundation/BuildSettings.hpp"
#include "Foundation/NSBundle.hpp"
#include "Foundation/NSNotificationCenter.hpp"
#include "Foundation/Scenario.hpp"
#include "SDKs/Ads/ABUAdSDKManager.hpp"
#include "SDKs/Ads/AdScenario.hpp"
#include "SDKs/UmengAnalytics.hpp"
#include "UIKit/UIScreen.hpp"

void AdManagerTest::SetUp() {
    ManualClockTest::SetUp();
    UIScreen::mainScreen().setProfile(*UIScreen::profileNamed("x"));
    Scenario::clear();
    AdSDKLog::clear();
    ABUAdSDKManager::reset();
    UmengAnalytics::clearRecordedEvents();
    // Read before a test can rewrite it, so TearDown() restores the real identifier.
    savedBundleId = NSBundle::mainBundle().bundleIdentifier();
    window = std::make_shared<UIWindow>(UIScreen::mainScreen().bounds());
    root = std::make_shared<UIViewController>();
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    advance(0.01);
}

void AdManagerTest::TearDown() {
    NSBundle::mainBundle().infoDictionary()["CFBundleIdentifier"] = savedBundleId;
    Scenario::clear();
    window->setHidden(true);
    window.reset();
    root.reset();
    ManualClockTest::TearDown();
}

void AdManagerTest::useScenario(const nlohmann::json& ads) {
    Scenario::set({{"ads", ads}});
}

void AdManagerTest::useTestBundleId() {
    NSBundle::mainBundle().infoDictionary()["CFBundleIdentifier"] = BuildSettings::string("testBundleId");
}

std::vector<std::string> AdManagerTest::calls(const std::string& prefix) {
    std::vector<std::string> out;
    // rfind from position 0 can match only at the start, so an empty prefix returns the whole log.
    for (auto& c : AdSDKLog::calls())
        if (c.rfind(prefix, 0) == 0) out.push_back(c);
    return out;
}

bool AdManagerTest::contains(const UIViewPtr& view, const std::string& accessibilityId) {
    if (!view) return false;
    // A hidden match is passed over, but its subviews are still searched.
    if (view->accessibilityIdentifier == accessibilityId && !view->isHidden()) return true;
    for (const auto& sub : view->subviews())
        if (contains(sub, accessibilityId)) return true;
    return false;
}
