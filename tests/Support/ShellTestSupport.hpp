#pragma once
// Fixtures of the shell's screen tests: a fresh installation, the default device, a key window, an
// empty configuration, and nothing shown, recorded or handed off from an earlier test.

#include <string>
#include <vector>

#include "Backend/PublicUserInfo.hpp"
#include "Foundation/AppContainer.hpp"
#include "Foundation/BuildSettings.hpp"
#include "Foundation/HandOff.hpp"
#include "Foundation/NSUserDefaults.hpp"
#include "Foundation/RunLoop.hpp"
#include "Network/Reachability.hpp"
#include "SDKs/ATTrackingManager.hpp"
#include "SDKs/SKStoreReviewController.hpp"
#include "SDKs/UmengAnalytics.hpp"
#include "Support/TestSupport.hpp"
#include "UIKit/SVProgressHUD.hpp"
#include "UIKit/UIScreen.hpp"
#include "UIKit/UIViewController.hpp"
#include "UIKit/UIWindow.hpp"

class ShellTest : public ManualClockTest {
protected:
    void SetUp() override {
        ManualClockTest::SetUp();
        ASSERT_TRUE(AppContainer::setup(home.path().string()));
        NSUserDefaults::resetStandardUserDefaults();
        BuildSettings::clearOverrides();
        PublicUserInfo::getInfo().resetAll();
        UmengAnalytics::clearRecordedEvents();
        HandOff::clear();
        SKStoreReviewController::reset();
        SVProgressHUD::reset();
        Reachability::setStatusOverride(ReachableViaWiFi);
        useProfile("x");
    }
    void TearDown() override {
        // A tracking answer may still be on its way through the prompt's queue to the start-up gate,
        // which writes the user defaults reset below.
        ATTrackingManager::waitUntilAnswersDelivered();
        RunLoop::main().drain();
        window.reset();
        SVProgressHUD::reset();
        Reachability::setStatusOverride(std::nullopt);
        BuildSettings::clearOverrides();
        PublicUserInfo::getInfo().resetAll();
        NSUserDefaults::resetStandardUserDefaults();
        useProfile("x");
        ManualClockTest::TearDown();
    }

    static void useProfile(const std::string& name) {
        UIScreen::mainScreen().setProfile(*UIScreen::profileNamed(name));
    }
    // A key window of the screen's size showing the controller.
    void show(const UIViewControllerPtr& controller) {
        window = std::make_shared<UIWindow>(UIScreen::mainScreen().bounds());
        window->setRootViewController(controller);
        window->makeKeyAndVisible();
        advance(0);
    }
    // Runs the main loop until condition() holds (real seconds, for real I/O).
    void waitUntil(const std::function<bool()>& condition, double seconds = 10) {
        ASSERT_TRUE(RunLoop::main().waitFor(condition, seconds));
        RunLoop::main().drain();
    }

    TempDir home;
    std::shared_ptr<UIWindow> window;
};

// Every text the subtree shows, depth first, hidden views left out.
inline void collectTexts(const UIView& view, std::vector<std::string>& out) {
    if (view.isHidden()) return;
    if (auto text = view.displayedText(); !text.empty()) out.push_back(text);
    for (const auto& subview : view.subviews()) collectTexts(*subview, out);
}
inline std::vector<std::string> textsIn(const UIView& view) {
    std::vector<std::string> out;
    collectTexts(view, out);
    return out;
}
// The texts of every window, front-most first.
inline std::vector<std::string> textsOnScreen() {
    std::vector<std::string> out;
    for (UIWindow* w : UIWindow::visibleWindowsFrontToBack()) collectTexts(*w, out);
    return out;
}
inline bool onScreen(const std::string& text) {
    for (const auto& t : textsOnScreen())
        if (t == text) return true;
    return false;
}
