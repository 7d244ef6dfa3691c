#pragma once
// A fresh installation per test (home, photo library, scenario, hand-offs) under a visible window
// whose root controller presents the system screens, and helpers that find and tap their views.

#include <functional>
#include <future>
#include <memory>
#include <string>

#include "Support/ControllerTestSupport.hpp"
#include "Foundation/AppContainer.hpp"
#include "Foundation/BuildSettings.hpp"
#include "Foundation/HandOff.hpp"
#include "Foundation/RunLoop.hpp"
#include "Foundation/Scenario.hpp"
#include "Photos/PHPhotoLibrary.hpp"
#include "UIKit/UIScreen.hpp"

class SystemScreenTest : public ControllerTest {
protected:
    void SetUp() override {
        ControllerTest::SetUp();
        ASSERT_TRUE(AppContainer::setup(home.path().string()));
        Scenario::clear();
        HandOff::clear();
        PHPhotoLibrary::resetSharedPhotoLibrary();
        root = std::make_shared<UIViewController>();
        window->setRootViewController(root);
        layout();
    }
    void TearDown() override {
        window->setRootViewController(nullptr);
        root.reset();
        PHPhotoLibrary::resetSharedPhotoLibrary();
        BuildSettings::clearOverrides();
        Scenario::clear();
        HandOff::clear();
        ControllerTest::TearDown();
    }

    // Every view under root (root included) for which match holds, in tree order.
    static std::vector<UIViewPtr> findAll(const UIViewPtr& root, const std::function<bool(UIView&)>& match) {
        std::vector<UIViewPtr> found;
        std::function<void(const UIViewPtr&)> walk = [&](const UIViewPtr& v) {
            if (match(*v)) found.push_back(v);
            for (const auto& sub : v->subviews()) walk(sub);
        };
        walk(root);
        return found;
    }
    // The first view in the window with this accessibility identifier, null when there is none.
    UIViewPtr byId(const std::string& identifier) const {
        auto found = findAll(window, [&](UIView& v) { return v.accessibilityIdentifier == identifier; });
        return found.empty() ? nullptr : found.front();
    }
    // The first view in the window that shows exactly this text.
    UIViewPtr byText(const std::string& text) const {
        auto found = findAll(window, [&](UIView& v) { return v.displayedText() == text; });
        return found.empty() ? nullptr : found.front();
    }
    std::vector<std::string> textsUnder(const UIViewPtr& view) const {
        std::vector<std::string> texts;
        for (const auto& v : findAll(view, [](UIView& v) { return !v.displayedText().empty(); }))
            texts.push_back(v->displayedText());
        return texts;
    }
    // A finger lifted at once in the middle of the view.
    void tapView(const UIViewPtr& view) {
        ASSERT_TRUE(view);
        layout();
        const CGRect b = view->bounds();
        const CGPoint p = view->convertPointToView(
            {b.origin.x + b.size.width / 2, b.origin.y + b.size.height / 2}, nullptr);
        tap(p.x, p.y);
    }
    void settle(double seconds = 0.5) {
        advance(seconds);
        layout();
    }
    bool waitFor(const std::function<bool()>& condition) {
        return RunLoop::main().waitFor([&] {
            layout();
            return condition();
        });
    }

    TempDir home;
    UIViewControllerPtr root;
};
