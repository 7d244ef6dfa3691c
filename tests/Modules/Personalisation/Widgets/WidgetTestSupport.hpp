#pragma once
// The fixture of the widget and font screens: a fresh installation on the manual clock, the default
// device (system 15.0), no ad scenario and no recorded widget reloads; screens shown inside the
// application's navigation controller.

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Common/UIBaseNavigationController.hpp"
#include "Foundation/Scenario.hpp"
#include "Graphics/UIImage.hpp"
#include "SDKs/WidgetCenter.hpp"
#include "Support/ShellTestSupport.hpp"
#include "UIKit/UIButton.hpp"
#include "UIKit/UIDevice.hpp"

// Rectangles equal up to rounding (layout arithmetic in double, the design's sizes in decimals).
inline ::testing::AssertionResult RectNear(const CGRect& actual, const CGRect& expected) {
    auto near = [](CGFloat a, CGFloat b) { return std::abs(a - b) < 1e-6; };
    if (near(actual.origin.x, expected.origin.x) && near(actual.origin.y, expected.origin.y) &&
        near(actual.size.width, expected.size.width) && near(actual.size.height, expected.size.height))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << ::testing::PrintToString(actual) << " is not " << ::testing::PrintToString(expected);
}

// Inner lies within outer (up to rounding).
inline ::testing::AssertionResult RectInside(const CGRect& inner, const CGRect& outer) {
    const CGFloat e = 1e-6;
    if (inner.origin.x >= outer.origin.x - e && inner.origin.y >= outer.origin.y - e &&
        CGRectGetMaxX(inner) <= CGRectGetMaxX(outer) + e && CGRectGetMaxY(inner) <= CGRectGetMaxY(outer) + e)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << ::testing::PrintToString(inner) << " is not inside " << ::testing::PrintToString(outer);
}

class WidgetScreenTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        Scenario::clear();
        UIDevice::currentDevice().reset();
        WidgetCenter::sharedCenter().clearRecordedReloads();
    }
    void TearDown() override {
        navigation.reset();
        Scenario::clear();
        UIDevice::currentDevice().reset();
        WidgetCenter::sharedCenter().clearRecordedReloads();
        ShellTest::TearDown();
    }

    // The root inside a navigation controller in a key window.
    void showInNavigation(const UIViewControllerPtr& root) {
        navigation = UIBaseNavigationController::initWithRootViewController(root);
        show(navigation);
    }
    void push(const UIViewControllerPtr& controller) {
        navigation->pushViewController(controller, true);
        advance(1);  // the push's animation
    }
    UIViewControllerPtr top() const { return navigation->topViewController(); }

    static void tap(const UIButtonPtr& button) {
        ASSERT_TRUE(button);
        button->sendActionsForControlEvents(UIControlEventTouchUpInside);
    }

    static std::array<std::uint8_t, 4> centreOf(const UIImagePtr& image) {
        std::array<std::uint8_t, 4> rgba{};
        if (!image || !image->CGImage()) return rgba;
        const auto& cg = image->CGImage();
        cg->pixelRGBA(cg->width() / 2, cg->height() / 2, rgba.data());
        return rgba;
    }

    static std::vector<std::string> reloadedKinds() {
        std::vector<std::string> kinds;
        for (const auto& record : WidgetCenter::sharedCenter().recordedReloads())
            kinds.push_back(record.kind);
        return kinds;
    }

    UIBaseNavigationControllerPtr navigation;
};
