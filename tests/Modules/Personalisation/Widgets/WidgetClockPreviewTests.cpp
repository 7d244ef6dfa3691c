// The three clock-widget previews: their texts for the moment they are built (time zone pinned, the
// manual clock started at that moment), today's weekday in full white, their geometry, and that they
// never change afterwards.

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "Graphics/UIFont.hpp"
#include "Graphics/UIGraphics.hpp"
#include "Personalisation/WidgetBigTimeV.hpp"
#include "Personalisation/WidgetMiddleTimeV.hpp"
#include "Personalisation/WidgetSmallTimeV.hpp"
#include "WidgetTestSupport.hpp"

namespace {

// Asia/Shanghai moments (UTC+8, no daylight saving).
constexpr double kTuesday20241231At090507 = 1735607107;  // also ISO week 1 of 2025
constexpr double kSunday20241229Noon = 1735444800;
constexpr double kSaturday20241228Noon = 1735358400;
constexpr double kTuesday20241231At235959 = 1735660799;
constexpr double kTuesday20241231Midnight = 1735574400;

// The box around every pixel that the labels draw, in the coordinates of the view that holds them:
// each label is drawn at its frame on a canvas that reaches well beyond the view, so nothing that runs
// out of the view is cut off before it is seen. Empty when nothing is drawn.
CGRect inkOf(const UIView& view, const std::vector<UILabelPtr>& labels) {
    constexpr int kMargin = 200;
    const CGSize size = view.bounds().size;
    const int width = int(size.width) + 2 * kMargin, height = int(size.height) + 2 * kMargin;
    UIGraphicsBeginImageContextWithOptions(CGSizeMake(width, height), false, 1);
    auto& context = *UIGraphicsGetCurrentContext();
    for (const auto& label : labels) {
        context.saveGState();
        context.translateCTM(kMargin + label->frame().origin.x, kMargin + label->frame().origin.y);
        label->layer()->renderInContext(context);
        context.restoreGState();
    }
    auto image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    int left = width, top = height, right = -1, bottom = -1;
    for (int y = 0; y < image->CGImage()->height(); ++y)
        for (int x = 0; x < image->CGImage()->width(); ++x) {
            std::uint8_t rgba[4];
            image->CGImage()->pixelRGBA(x, y, rgba);
            if (rgba[3] == 0) continue;
            left = std::min(left, x), right = std::max(right, x);
            top = std::min(top, y), bottom = std::max(bottom, y);
        }
    if (right < 0) return CGRectZero;
    return CGRectMake(left - kMargin, top - kMargin, right - left + 1, bottom - top + 1);
}

class ClockPreviewTest : public WidgetScreenTest {
protected:
    void SetUp() override {
        WidgetScreenTest::SetUp();
        const char* zone = std::getenv("TZ");
        savedZone = zone ? zone : "";
        setenv("TZ", "Asia/Shanghai", 1);
        tzset();
    }
    void TearDown() override {
        setenv("TZ", savedZone.c_str(), 1);
        tzset();
        WidgetScreenTest::TearDown();
    }
    static void startClockAt(double secondsSince1970) { RunLoop::main().useManualClock(secondsSince1970); }

    // A preview in a button-sized container, laid out.
    template <class View>
    std::shared_ptr<View> build(CGSize size) {
        auto view = View::init();
        view->setFrame(CGRect{CGPointZero, size});
        view->layoutIfNeeded();
        return view;
    }
    // The weekday labels' texts and whether each is fully opaque white.
    static std::vector<std::pair<std::string, bool>> weekdays(const WidgetTimeView& view) {
        std::vector<std::pair<std::string, bool>> out;
        for (const auto& subview : view.weekV->subviews()) {
            auto label = std::dynamic_pointer_cast<UILabel>(subview);
            if (!label) continue;
            CGFloat r = 0, g = 0, b = 0, a = 0;
            label->textColor()->getRed(&r, &g, &b, &a);
            EXPECT_TRUE(r == 1 && g == 1 && b == 1) << label->text();
            out.emplace_back(label->text(), a == 1);
        }
        return out;
    }

    std::string savedZone;
};

TEST_F(ClockPreviewTest, TextsOfTheMomentOfBuilding) {
    startClockAt(kTuesday20241231At090507);
    auto small = build<WidgetSmallTimeV>({145, 145});
    auto middle = build<WidgetMiddleTimeV>({325, 157});
    auto big = build<WidgetBigTimeV>({325, 325});

    EXPECT_EQ(small->hourLab->text(), "09:");
    EXPECT_EQ(small->minuteLab->text(), "05");
    EXPECT_EQ(middle->hourMinuteSecondLab->text(), "09:05:07");
    EXPECT_EQ(big->hourMinuteSecondLab->text(), "09:05:07");
    // The calendar year, although 31 December 2024 lies in the first week of 2025.
    for (const WidgetTimeView* view :
         {static_cast<WidgetTimeView*>(small.get()), static_cast<WidgetTimeView*>(middle.get()),
          static_cast<WidgetTimeView*>(big.get())})
        EXPECT_EQ(view->yearMonthDayLab->text(), "2024-12-31");

    // The time in the digital face at the preview's size.
    auto face = [](const UILabelPtr& label) {
        return label->font()
                   ? label->font()->fontName() + " " + std::to_string(int(label->font()->pointSize() * 10))
                   : std::string("<default>");
    };
    EXPECT_EQ(face(small->hourLab), "Technology-BoldItalic 670");
    EXPECT_EQ(face(small->minuteLab), "Technology-BoldItalic 670");
    EXPECT_EQ(face(middle->hourMinuteSecondLab), "Technology-BoldItalic 695");
    EXPECT_EQ(face(big->hourMinuteSecondLab), "Technology-BoldItalic 783");

    // Built once: a minute later nothing has changed.
    advance(60);
    EXPECT_EQ(middle->hourMinuteSecondLab->text(), "09:05:07");
    EXPECT_EQ(small->minuteLab->text(), "05");
}

TEST_F(ClockPreviewTest, TodayIsTheOneWeekdayInFullWhite) {
    const struct {
        const char* name;
        double moment;
        std::size_t today;
    } cases[] = {{"Sunday", kSunday20241229Noon, 0},
                 {"Saturday", kSaturday20241228Noon, 6},
                 {"Tuesday", kTuesday20241231At090507, 2}};
    const std::vector<std::string> names = {"周日", "周一", "周二", "周三", "周四", "周五", "周六"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        startClockAt(c.moment);
        for (const auto& row :
             {weekdays(*build<WidgetSmallTimeV>({145, 145})), weekdays(*build<WidgetMiddleTimeV>({325, 157})),
              weekdays(*build<WidgetBigTimeV>({325, 325}))}) {
            ASSERT_EQ(row.size(), names.size());
            for (std::size_t i = 0; i < row.size(); ++i) {
                EXPECT_EQ(row[i].first, names[i]);
                EXPECT_EQ(row[i].second, i == c.today) << names[i];
            }
        }
    }
}

TEST_F(ClockPreviewTest, APreviewBuiltAtTheLastSecondKeepsItsDay) {
    startClockAt(kTuesday20241231At235959);
    auto big = build<WidgetBigTimeV>({325, 325});
    advance(60);
    big->layoutIfNeeded();
    EXPECT_EQ(big->hourMinuteSecondLab->text(), "23:59:59");
    EXPECT_EQ(big->yearMonthDayLab->text(), "2024-12-31");
    EXPECT_TRUE(weekdays(*big)[2].second);
}

TEST_F(ClockPreviewTest, GeometryOfThePreviews) {
    startClockAt(kTuesday20241231At090507);
    const struct {
        const char* name;
        std::shared_ptr<WidgetTimeView> view;
        CGFloat radius;
        const char* background;
        CGRect pill;
        CGFloat rowBottom;
        CGFloat firstX;
        CGFloat gap;
    } cases[] = {
        {"small",
         build<WidgetSmallTimeV>({145, 145}),
         27,
         "widget_smalltime_bg",
         {35.5, 8, 74, 15.7},
         145 - 11.5,
         5,
         5},
        {"middle",
         build<WidgetMiddleTimeV>({325, 157}),
         20,
         "widget_middletime_bg",
         {112.5, 11, 100, 21.3},
         157 - 13.5,
         24,
         13.5},
        {"big",
         build<WidgetBigTimeV>({325, 325}),
         35,
         "widget_bigtime_bg",
         {92, 35, 141, 30},
         325 - 50,
         24,
         13.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto& view = *c.view;
        EXPECT_EQ(view.layer()->cornerRadius(), c.radius);
        EXPECT_TRUE(view.layer()->masksToBounds());
        // The background lies beneath everything and fills the view.
        ASSERT_FALSE(view.subviews().empty());
        EXPECT_EQ(view.subviews().front(), view.bgIV);
        EXPECT_EQ(view.bgIV->frame(), view.bounds());
        EXPECT_EQ(view.bgIV->image(), UIImage::imageNamed(c.background));
        EXPECT_TRUE(RectNear(view.yearMonthDayLab->frame(), c.pill));
        EXPECT_TRUE(
            RectNear(view.weekV->frame(), CGRectMake(0, c.rowBottom - 20, view.bounds().size.width, 20)));
        // Weekday labels sit on the row's bottom, each its fitted width and the gap after the last.
        CGFloat x = c.firstX;
        for (const auto& label : view.weekV->subviews()) {
            EXPECT_NEAR(label->frame().origin.x, x, 1e-3);
            EXPECT_EQ(CGRectGetMaxY(label->frame()), 20);
            x = float(x + label->frame().size.width + c.gap);
        }
    }

    // The small preview's hour and minute: fitted height, fitted width + 10, the minute overlapping.
    auto small = std::static_pointer_cast<WidgetSmallTimeV>(cases[0].view);
    const CGRect hour = small->hourLab->frame();
    const CGRect minute = small->minuteLab->frame();
    EXPECT_EQ(hour.origin.x, 10.5);
    EXPECT_NEAR(CGRectGetMidY(hour), 72.5, 1e-9);
    EXPECT_NEAR(minute.origin.x, CGRectGetMaxX(hour) - 6, 1e-9);
    EXPECT_NEAR(CGRectGetMidY(minute), CGRectGetMidY(hour), 1e-9);
    const CGSize fitted = small->hourLab->sizeThatFits(CGSizeMake(10000, 10000));
    EXPECT_NEAR(hour.size.width, fitted.width + 10, 0.5);

    // The middle and big previews' time spans the view under the pill (30 points lower on the big).
    auto middle = std::static_pointer_cast<WidgetMiddleTimeV>(cases[1].view);
    auto big = std::static_pointer_cast<WidgetBigTimeV>(cases[2].view);
    EXPECT_NEAR(middle->hourMinuteSecondLab->frame().origin.y, 11 + 21.3, 1e-6);
    EXPECT_EQ(middle->hourMinuteSecondLab->frame().size.width, 325);
    EXPECT_NEAR(big->hourMinuteSecondLab->frame().origin.y, 35 + 30 + 30, 1e-6);
    EXPECT_EQ(big->hourMinuteSecondLab->frame().origin.x, 0);
}

// Whatever the time, the time is drawn whole inside each preview, between the date pill and the
// weekday row, and no label truncates it: from 00:00:00 to 23:59:59, with the widest digits.
TEST_F(ClockPreviewTest, TheTimeFitsEveryPreviewAtEveryTime) {
    const struct {
        int hour, minute, second;
    } moments[] = {{0, 0, 0},    {8, 8, 8},    {9, 5, 7},    {10, 11, 11}, {12, 34, 56}, {18, 48, 58},
                   {20, 0, 0},   {22, 3, 33},  {22, 22, 22}, {23, 59, 59}, {4, 44, 44},  {6, 56, 56},
                   {13, 37, 37}, {19, 29, 39}, {21, 50, 50}, {17, 47, 27}};
    for (const auto& m : moments) {
        char text[16];
        std::snprintf(text, sizeof(text), "%02d:%02d:%02d", m.hour, m.minute, m.second);
        SCOPED_TRACE(text);
        startClockAt(kTuesday20241231Midnight + m.hour * 3600 + m.minute * 60 + m.second);
        auto small = build<WidgetSmallTimeV>({145, 145});
        auto middle = build<WidgetMiddleTimeV>({325, 157});
        auto big = build<WidgetBigTimeV>({325, 325});
        const struct {
            const char* name;
            const WidgetTimeView& view;
            std::vector<UILabelPtr> labels;
        } previews[] = {{"small", *small, {small->hourLab, small->minuteLab}},
                        {"middle", *middle, {middle->hourMinuteSecondLab}},
                        {"big", *big, {big->hourMinuteSecondLab}}};
        for (const auto& preview : previews) {
            SCOPED_TRACE(preview.name);
            for (const auto& label : preview.labels)
                EXPECT_LE(label->sizeThatFits(CGSizeMake(10000, 10000)).width, label->bounds().size.width)
                    << label->text() << " is cut short";
            const CGRect ink = inkOf(preview.view, preview.labels);
            ASSERT_FALSE(CGRectIsEmpty(ink));
            const CGRect bounds = preview.view.bounds();
            EXPECT_GE(CGRectGetMinX(ink), CGRectGetMinX(bounds)) << "runs out on the left";
            EXPECT_LE(CGRectGetMaxX(ink), CGRectGetMaxX(bounds)) << "runs out on the right";
            EXPECT_GE(CGRectGetMinY(ink), CGRectGetMaxY(preview.view.yearMonthDayLab->frame()))
                << "under the date";
            EXPECT_LE(CGRectGetMaxY(ink), CGRectGetMinY(preview.view.weekV->frame())) << "over the weekdays";
        }
    }
}

}  // namespace
