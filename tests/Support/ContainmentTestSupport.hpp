#pragma once
// Containment on every device profile: where a view lies on screen, whether one rectangle holds
// another, and checks that everything visible in a card lies inside it with every label's whole text.

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <typeinfo>

#include "Foundation/CGGeometry.hpp"
#include "UIKit/UILabel.hpp"
#include "UIKit/UIView.hpp"

namespace containment {

inline constexpr CGFloat kTolerance = 0.01;
// Every screen size the application runs on, the smallest first.
inline const char* const kContainmentProfiles[] = {"320x568", "375x667", "414x736", "375x812", "414x896"};
// The test name of a run on one of those profiles: the profile itself ("375x812").
inline std::string profileName(const testing::TestParamInfo<const char*>& info) {
    return std::string(info.param);
}

inline CGRect onScreen(const UIView& view) {
    return view.convertRectToView(view.bounds(), nullptr);
}

inline bool contains(const CGRect& outer, const CGRect& inner) {
    return CGRectGetMinX(inner) >= CGRectGetMinX(outer) - kTolerance &&
           CGRectGetMinY(inner) >= CGRectGetMinY(outer) - kTolerance &&
           CGRectGetMaxX(inner) <= CGRectGetMaxX(outer) + kTolerance &&
           CGRectGetMaxY(inner) <= CGRectGetMaxY(outer) + kTolerance;
}

inline std::string nameOf(const UIView& view) {
    const std::string text = view.displayedText();
    return text.empty() ? std::string(typeid(view).name()) : "\"" + text + "\"";
}

inline void forEachVisibleSubview(const UIView& view, const std::function<void(const UIView&)>& visit) {
    for (const auto& subview : view.subviews()) {
        if (subview->isHidden()) continue;
        visit(*subview);
        forEachVisibleSubview(*subview, visit);
    }
}

// A label shows its whole text: one line as wide as its frame at most, several lines within its height.
inline void expectTextFits(const UILabel& label) {
    const CGSize frame = label.bounds().size;
    if (label.text().empty()) return;
    if (label.numberOfLines() == 1) {
        const CGSize needed = label.sizeThatFits({1e6, 1e6});
        EXPECT_LE(needed.width, frame.width + kTolerance) << nameOf(label) << " is cut at its side";
        EXPECT_LE(needed.height, frame.height + kTolerance) << nameOf(label) << " is cut at its foot";
    } else {
        const CGSize needed = label.sizeThatFits({frame.width, 1e6});
        EXPECT_LE(needed.height, frame.height + kTolerance) << nameOf(label) << " is cut at its foot";
    }
}

// Everything visible in card lies inside it on screen (but the views the layout puts out of it), and
// every label of it shows its whole text.
inline void expectContained(const UIView& card, const std::set<const UIView*>& standingOut = {}) {
    const CGRect cardRect = onScreen(card);
    forEachVisibleSubview(card, [&](const UIView& view) {
        if (!standingOut.contains(&view)) {
            EXPECT_PRED2(contains, cardRect, onScreen(view)) << nameOf(view) << " outside its card";
        }
        if (auto* label = dynamic_cast<const UILabel*>(&view)) expectTextFits(*label);
    });
}

}  // namespace containment
