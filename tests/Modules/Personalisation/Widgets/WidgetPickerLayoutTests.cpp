// The widget background picker's layout by widget type and device class: the one preview of the type,
// "保存" in the title bar, "修改图片" at its type's height, the album button and the five built-in
// pictures; and what lies inside the screen.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "Foundation/NSStringUtils.hpp"
#include "Personalisation/WidgetSelectBgViewController.hpp"
#include "Support/ContainmentTestSupport.hpp"
#include "WidgetTestSupport.hpp"

namespace {

class WidgetPickerLayoutTest : public WidgetScreenTest {};

TEST_F(WidgetPickerLayoutTest, EachTypeOnEachDeviceClass) {
    const struct {
        const char* profile;
        CGFloat barTop;
    } profiles[] = {{"se", 20}, {"8", 20}, {"x", 44}, {"xr", 44}};
    const struct {
        NSInteger type;
        CGSize size;
        CGFloat gap;  // below the bar
    } types[] = {{0, {145, 145}, 35}, {1, {325, 157}, 50}, {2, {325, 325}, 50},
                 {3, {145, 145}, 35}, {4, {325, 157}, 50}, {5, {325, 325}, 50}};
    for (const auto& p : profiles) {
        for (const auto& t : types) {
            SCOPED_TRACE(std::string(p.profile) + " type " + std::to_string(t.type));
            useProfile(p.profile);
            auto picker = std::make_shared<WidgetSelectBgViewController>();
            picker->widgettype = t.type;
            showInNavigation(std::make_shared<UIViewController>());
            push(picker);
            auto& v = *picker->widgetSelectBgV;
            v.layoutIfNeeded();
            const CGSize screen = UIScreen::mainScreen().bounds().size;
            const bool tall = std::string(p.profile) == "x" || std::string(p.profile) == "xr";

            EXPECT_EQ(v.navLab->text(), "");
            EXPECT_EQ(v.rightSaveBtn->currentTitle(), "保存");
            EXPECT_TRUE(RectNear(v.rightSaveBtn->frame(), CGRectMake(screen.width - 12 - 55, 9, 55, 26)));

            // Only the preview of the type exists.
            const auto preview = v.widgetBtn();
            ASSERT_TRUE(preview);
            int previews = 0;
            for (const auto& b : {v.smallTimeWidgetBtn, v.middleTimeWidgetBtn, v.bigTimeWidgetBtn,
                                  v.smallImgWidgetBtn, v.middleImgWidgetBtn, v.bigImgWidgetBtn})
                previews += b != nullptr;
            EXPECT_EQ(previews, 1);
            EXPECT_EQ(bool(v.widgetSmallView), t.type == 0);
            EXPECT_EQ(bool(v.widgetMiddleView), t.type == 1);
            EXPECT_EQ(bool(v.widgetBigView), t.type == 2);
            // A preview wider than the screen less 10 points a side (325 on the 320-point screen) is
            // scaled down as a whole, its top kept.
            const CGFloat scale = std::min<CGFloat>(1, (screen.width - 20) / t.size.width);
            const CGSize shown{t.size.width * scale, t.size.height * scale};
            EXPECT_TRUE(
                RectNear(preview->frame(), CGRectMake((screen.width - shown.width) / 2, p.barTop + 44 + t.gap,
                                                      shown.width, shown.height)))
                << NSStringFromCGRect(preview->frame());
            EXPECT_EQ(preview->bounds().size, t.size) << "the preview keeps its layout";

            const float middle = float(screen.height * 270 / 667);
            const CGFloat d = (t.type == 1 || t.type == 4)   ? middle
                              : (t.type == 0 || t.type == 3) ? middle - (tall ? 30 : 10)
                                                             : 430;
            const CGRect label = v.changeImgLab->frame();
            EXPECT_EQ(v.changeImgLab->text(), "修改图片");
            const bool se = std::string(p.profile) == "se";
            if (!se) {
                EXPECT_NEAR(label.origin.y, p.barTop + d, 1e-4);
            } else {
                // Too short for the fixed layout: under the preview it would cover, or up just enough for
                // the picture row to end on the screen.
                const CGFloat clear = CGRectGetMaxY(preview->frame()) + 10;
                const CGFloat fit = screen.height - 15 - 85 - label.size.height;
                EXPECT_NEAR(label.origin.y, std::max(std::min(p.barTop + d, fit), clear), 1e-4);
            }
            EXPECT_EQ(label.origin.x, 12);
            EXPECT_NEAR(CGRectGetMaxX(label), screen.width, 1e-6);

            const CGFloat row = CGRectGetMaxY(label) + 15;
            EXPECT_TRUE(RectNear(v.selectAddBtn->frame(), CGRectMake(12, row, 85, 85)));
            EXPECT_EQ(textsIn(*v.selectAddBtn), std::vector<std::string>{"相册照片"});
            EXPECT_TRUE(RectNear(v.imgSV->frame(), CGRectMake(109, row, screen.width - 109, 85)));
            EXPECT_EQ(v.imgSV->contentSize(), CGSizeMake(485, 0));
            EXPECT_FALSE(v.imgSV->showsHorizontalScrollIndicator);
            for (int n = 1; n <= 5; ++n) {
                auto thumbnail = v.imgSV->viewWithTag(1000 + n);
                ASSERT_TRUE(thumbnail);
                EXPECT_EQ(thumbnail->frame(), CGRectMake(12 + 97 * (n - 1), 0, 85, 85));
            }

            // Inside the screen, and "修改图片" below the preview, on every screen.
            const CGRect bounds = UIScreen::mainScreen().bounds();
            EXPECT_TRUE(RectInside(preview->frame(), CGRectInset(bounds, 10, 0)));
            EXPECT_TRUE(RectInside(v.selectAddBtn->frame(), bounds));
            EXPECT_TRUE(RectInside(v.imgSV->frame(), bounds));
            EXPECT_GE(label.origin.y, CGRectGetMaxY(preview->frame()));
            EXPECT_TRUE(RectInside(v.rightSaveBtn->frame(), v.navView->bounds()));
        }
    }
}

// On every screen size, for every type: everything the picker shows lies on the screen with its whole
// text (the built-in pictures inside their scroll view, which scrolls them in), and nothing covers the
// preview.
class WidgetPickerContainmentTest : public WidgetScreenTest,
                                    public testing::WithParamInterface<const char*> {};

TEST_P(WidgetPickerContainmentTest, EverythingOnScreenAndClearOfThePreview) {
    using namespace containment;
    useProfile(GetParam());
    const CGRect screen = UIScreen::mainScreen().bounds();
    for (NSInteger type = 0; type <= 5; ++type) {
        SCOPED_TRACE("type " + std::to_string(type));
        auto picker = std::make_shared<WidgetSelectBgViewController>();
        picker->widgettype = type;
        showInNavigation(std::make_shared<UIViewController>());
        push(picker);
        auto& v = *picker->widgetSelectBgV;
        v.layoutIfNeeded();
        const UIView* pictures = v.imgSV.get();
        std::function<void(const UIView&)> visit = [&](const UIView& view) {
            for (const auto& subview : view.subviews()) {
                if (subview->isHidden()) continue;
                EXPECT_PRED2(contains, screen, onScreen(*subview)) << nameOf(*subview) << " off the screen";
                if (auto* label = dynamic_cast<const UILabel*>(subview.get())) expectTextFits(*label);
                if (subview.get() != pictures) visit(*subview);
            }
        };
        visit(v);
        for (const auto& thumbnail : v.imgSV->subviews())
            EXPECT_PRED2(contains,
                         CGRectMake(0, 0, v.imgSV->contentSize().width, v.imgSV->bounds().size.height),
                         thumbnail->frame());

        const CGRect preview = onScreen(*v.widgetBtn());
        for (const UIView* below : {static_cast<const UIView*>(v.changeImgLab.get()),
                                    static_cast<const UIView*>(v.selectAddBtn.get()), pictures})
            EXPECT_GE(CGRectGetMinY(onScreen(*below)), CGRectGetMaxY(preview))
                << nameOf(*below) << " on the preview";
    }
}

INSTANTIATE_TEST_SUITE_P(Profiles, WidgetPickerContainmentTest,
                         testing::ValuesIn(containment::kContainmentProfiles),
                         containment::profileName);

}  // namespace
