// The month-calendar wallpaper: the month drawings (rows, lines, titles, fonts), the month arrows,
// the layout, the backgrounds (placeholders, the first thumbnail, a pick, the album) and the save.

#include <gtest/gtest.h>

#include "Common/NSDateCategoryDate.hpp"
#include "Creation/CalendarPaperViewController.hpp"
#include "MakersTestSupport.hpp"
#include "Platform/Network/LoopbackServer.hpp"
#include "SDKs/UmengAnalytics.hpp"

namespace {

// Checks the calendar at two levels: the date view alone, built at 205.5 x 262 and read through
// its labels and line views, and the whole screen, pushed by the fixture and followed up to the
// photo it saves. The drawing tests find days by their text and compare positions with the cell
// side. By default the screen's backend is a closed port, so backgrounds appear only in the test
// that starts its own server. dayOf turns a date into the first day of its month, "2026-02-10"
// into 1 February, and needs text that parses, since the result is dereferenced.
NSDate dayOf(const std::string& text) {
    return *NSDateCategoryDate::getMonthFirstDateWith(text);
}

// The calendar's plain white views (the grid lines), horizontal ones first by their top.
struct Lines {
    // Both keep the order of the subviews, which the tests rely on when they take the first,
    // second or last line.
    std::vector<CGRect> horizontal, vertical;
};
// Whatever is neither a label nor the inner panel counts as a line, sorted by its longer side.
// Another kind of subview added to the date view would therefore change the counts below.
Lines linesOf(const CalendarPaperDateView& view) {
    Lines lines;
    for (const auto& subview : view.subviews()) {
        if (std::dynamic_pointer_cast<UILabel>(subview)) continue;
        // The inner panel is a plain view too and would pass for a line. In styles without one
        // contentV is null and matches no subview.
        if (subview == view.contentV) continue;
        const CGRect f = subview->frame();
        (f.size.width > f.size.height ? lines.horizontal : lines.vertical).push_back(f);
    }
    return lines;
}

// Looks at direct subviews only and wants the whole text, so "1" does not find "11". Returns null
// when nothing matches, and callers check that before using the label unless the day is sure to be
// there.
UILabelPtr labelWithText(const UIView& view, const std::string& text) {
    for (const auto& subview : view.subviews())
        if (auto label = std::dynamic_pointer_cast<UILabel>(subview); label && label->text() == text)
            return label;
    return nullptr;
}

class CalendarTest : public MakersTest {
protected:
    void SetUp() override {
        MakersTest::SetUp();
        // Nothing listens on this port, so the request for backgrounds fails and the screen stays
        // with its placeholders. A test that wants backgrounds replaces the address before
        // pushing.
        BuildSettings::setBackendOverride("http://127.0.0.1:" + std::to_string(closedPort()));
    }
    std::shared_ptr<CalendarPaperViewController> pushCalendar(NSInteger style) {
        auto screen = std::make_shared<CalendarPaperViewController>();
        // The style has to be set before the push, as the push loads the view that draws it.
        screen->calendarPaperIndex = style;
        return push(screen);
    }
};

TEST_F(CalendarTest, MonthsTakeTheRowsTheirFirstWeekdayGivesThemAndStyleThreeDrawsTheirLines) {
    // 1 February 2026 is a Sunday, so 28 days fill exactly 4 rows. 1 August 2026 is a Saturday,
    // column 6, so day 31 has index 31 - 1 + 6 = 36 and lands in row 36 / 7 = 5, the sixth. The
    // horizontal lines number rows + 2: they bound the weekday heading and every row of days.
    const struct {
        const char* date;
        long rows;
        std::size_t horizontalLines;
        CGFloat bottomLine;
        long dayOneColumn;
        std::vector<std::pair<const char*, long>> lastRowDays;
    } cases[] = {
        {"2026-02-10", 4, 6, 0.5, 0, {{"22", 3}, {"28", 3}}},
        {"2026-08-10", 6, 8, 1.5, 6, {{"30", 5}, {"31", 5}}},
    };
    for (const auto& c : cases) {
        CalendarPaperDateView view(CGRectMake(0, 0, 205.5, 262), 3);
        view.createDateViewUIWithDate(dayOf(c.date));
        // Seven cells share the width less 8 points on each side: (205.5 - 16) / 7 = 27.07.
        const CGFloat w = CalendarPaperDateView::cellSide(205.5);
        EXPECT_NEAR(w, 27.07, 0.005);
        // Vertical positions count from the title's bottom: the heading starts 14 points below it
        // and the first row of days one cell further down.
        const CGFloat base = CGRectGetMaxY(view.monthTitleLab->frame());
        auto dayOne = labelWithText(view, "1");
        ASSERT_TRUE(dayOne) << c.date;
        // Column 0 starts at the 8-point margin; August's column 6 starts at 8 + 6 * 27.07, about
        // 170.4.
        EXPECT_NEAR(dayOne->frame().origin.x, 8 + c.dayOneColumn * w, 1e-3) << c.date;
        EXPECT_NEAR(dayOne->frame().origin.y, base + 14 + w, 1e-3) << c.date;
        for (const auto& [day, row] : c.lastRowDays) {
            auto label = labelWithText(view, day);
            ASSERT_TRUE(label) << day;
            EXPECT_NEAR(label->frame().origin.y, base + 14 + w + row * w, 1e-3) << c.date << " " << day;
        }
        // With the 1st in the first column, the 7th must still stand in the first row; wrapping
        // one day early would move it down.
        if (std::string(c.date) == "2026-02-10") {
            EXPECT_NEAR(labelWithText(view, "7")->frame().origin.y, base + 14 + w, 1e-3);
        }
        const Lines lines = linesOf(view);
        // An assertion, because the lines are indexed right after it and a short list would be
        // read past its end.
        ASSERT_EQ(lines.horizontal.size(), c.horizontalLines) << c.date;
        EXPECT_EQ(lines.horizontal.back().size.height, c.bottomLine) << c.date;
        // The first two lines enclose the weekday heading and share the thicker stroke.
        EXPECT_EQ(lines.horizontal[0].size.height, 1.5);
        EXPECT_EQ(lines.horizontal[1].size.height, 1.5);
        // Eight lines bound seven columns; the outer one is 1.5 wide and an inner one 0.5.
        ASSERT_EQ(lines.vertical.size(), 8u);
        EXPECT_EQ(lines.vertical[0].size.width, 1.5);
        EXPECT_EQ(lines.vertical[3].size.width, 0.5);
        // The vertical lines reach down past the heading and all rows: 5 cells or about 135.4
        // points in February, 7 cells or 189.5 in August.
        EXPECT_NEAR(CGRectGetMaxY(lines.vertical[0]), base + 14 + (c.rows + 1) * w, 1e-3) << c.date;
    }
}

TEST_F(CalendarTest, OnlyStyleThreeDrawsLinesAndStyleTwoHasItsInnerPanel) {
    for (NSInteger style : {1, 2}) {
        CalendarPaperDateView view(CGRectMake(0, 0, 205.5, 262), style);
        view.createDateViewUIWithDate(dayOf("2026-08-01"));
        const Lines lines = linesOf(view);
        EXPECT_TRUE(lines.horizontal.empty() && lines.vertical.empty()) << style;
        // The panel exists in style 2 alone, and linesOf leaves it out, so the check for no lines
        // holds there as well.
        EXPECT_EQ(view.contentV != nullptr, style == 2);
    }
}

TEST_F(CalendarTest, TitlesWeekdaysAndFontsFollowTheStyle) {
    // Style 1 uses English names in a serif font; styles 2 and 3 share the Chinese names and one
    // font. The sizes checked below are the same in all three: 13 for days, 12 for weekday names.
    const struct {
        NSInteger style;
        const char* september;
        const char* sunday;
        const char* family;
    } cases[] = {{1, "Sept", "SU", "Noto Serif CJK SC"},
                 {2, "9月", "周日", "LXGW WenKai"},
                 {3, "9月", "周日", "LXGW WenKai"}};
    for (const auto& c : cases) {
        CalendarPaperDateView view(CGRectMake(0, 0, 205.5, 262), c.style);
        view.createDateViewUIWithDate(dayOf("2026-09-01"));
        EXPECT_EQ(std::dynamic_pointer_cast<UILabel>(view.monthTitleLab)->text(), c.september) << c.style;
        auto sunday = labelWithText(view, c.sunday);
        ASSERT_TRUE(sunday) << c.style;
        auto day = labelWithText(view, "15");
        ASSERT_TRUE(day);
        // A label without a font would be dereferenced on the next line, so the test stops here
        // instead.
        ASSERT_TRUE(day->font()) << c.style;
        EXPECT_EQ(day->font()->familyName(), c.family) << c.style;
        EXPECT_EQ(day->font()->pointSize(), 13) << c.style;
        ASSERT_TRUE(sunday->font()) << c.style;
        EXPECT_EQ(sunday->font()->familyName(), c.family) << c.style;
        EXPECT_EQ(sunday->font()->pointSize(), 12) << c.style;
    }
}

TEST_F(CalendarTest, EveryWeekdayNameFitsItsCellInEveryStyle) {
    for (NSInteger style : {1, 2, 3}) {
        CalendarPaperDateView view(CGRectMake(0, 0, 205.5, 262), style);
        view.createDateViewUIWithDate(dayOf("2026-09-01"));
        // Both sets of names are tried on every style, though a style shows one of them.
        const char* const names[] = {"SU",   "MO",   "TU",   "WE",   "TH",   "FR",   "SA",
                                     "周日", "周一", "周二", "周三", "周四", "周五", "周六"};
        int found = 0;
        for (const char* name : names) {
            auto label = labelWithText(view, name);
            // A name from the other set is simply skipped. The count of seven at the end keeps a
            // missing heading from being skipped unnoticed.
            if (!label) continue;
            ++found;
            // The size the text asks for is compared with the frame it was given, about 27 points
            // wide, so a wider font would fail here instead of being cut off on screen.
            const CGSize text = label->intrinsicContentSize();
            const CGRect cell = label->frame();
            EXPECT_LE(text.width, cell.size.width)
                << style << " " << name << " " << ::testing::PrintToString(cell);
            EXPECT_LE(text.height, cell.size.height) << style << " " << name;
        }
        EXPECT_EQ(found, 7) << style;
    }
}

TEST_F(CalendarTest, TheArrowsWrapWithinTheYear) {
    auto view = CalendarPaperDateView::initWithFrame(CGRectMake(0, 0, 205.5, 262), 2);
    // The view shows months of the current year, so the expected weekday is worked out from
    // today's date and not from a fixed year.
    const long year =
        std::stol(NSDateCategoryDate::yearMonthDayStringFromConvertDate(NSDate::date()).substr(0, 4));
    view->monthInt = 1;
    // True steps back and false steps forward. Going back from 1 gives 12 but stays in the same
    // year, which the column of the 1st shows.
    view->changeMonthWithLeft(true);
    EXPECT_EQ(view->monthInt, 12);
    EXPECT_EQ(std::dynamic_pointer_cast<UILabel>(view->monthTitleLab)->text(), "12月");
    // December of the same year: its 1st falls on that year's weekday.
    const auto december = NSDateCategoryDate::getMonthFirstDateWith(std::to_string(year) + "-12-01");
    // The weekday number starts at 1 for Sunday and the columns at 0, hence the subtraction.
    const long column = NSDateCategoryDate::integerGetCalculateWeek(*december) - 1;
    EXPECT_NEAR(labelWithText(*view, "1")->frame().origin.x,
                8 + column * CalendarPaperDateView::cellSide(205.5), 1e-3);
    view->changeMonthWithLeft(false);
    EXPECT_EQ(view->monthInt, 1);
    view->monthInt = 12;
    // Starts from 12 set by hand, so the forward wrap is checked apart from the step back before
    // it, this time with the title.
    view->changeMonthWithLeft(false);
    EXPECT_EQ(view->monthInt, 1);
    EXPECT_EQ(std::dynamic_pointer_cast<UILabel>(view->monthTitleLab)->text(), "1月");
}

TEST_F(CalendarTest, TheCaptureAreaFitsBetweenTheBars) {
    useProfile("x");
    auto screen = pushCalendar(1);
    const auto& v = *screen->calendarPaperV;
    EXPECT_EQ(v.bottomV->frame().origin.y, 671);
    const CGRect area = v.calendarCaptureView->frame();
    // The area is centred: 70 + 235 + 70 = 375. Downwards it runs from 88 to 660.04, which leaves
    // 10.96 above the bottom bar at 671.
    EXPECT_EQ(area.origin.x, 70);
    EXPECT_EQ(area.origin.y, 88);
    EXPECT_EQ(area.size.width, 235);
    EXPECT_NEAR(area.size.height, 572.04, 0.005);
    EXPECT_NEAR(671 - CGRectGetMaxY(area), 10.96, 0.005);
    EXPECT_EQ(v.dateView->frame().size, CGSizeMake(205.5, 262));
    EXPECT_EQ(CGRectGetMidX(v.dateView->frame()), 235 / 2.0);
    EXPECT_EQ(CGRectGetMidY(v.leftBtn->frame()), CGRectGetMidY(area));
    EXPECT_EQ(v.leftBtn->frame().origin.x, 0);
    EXPECT_EQ(CGRectGetMaxX(v.rightBtn->frame()), 375);
    EXPECT_EQ(CGRectGetMaxX(v.saveBtn->frame()), 375);

    // push() reuses an existing navigation controller, so it is dropped here; the next push then
    // builds a new one under the smaller screen profile.
    navigation.reset();
    useProfile("se");
    auto small = pushCalendar(1);
    const auto& sv = *small->calendarPaperV;
    EXPECT_EQ(sv.calendarCaptureView->frame().size.width, 180);
    // Too wide for the 180-point area, the calendar is scaled down as a whole into it, 10 points in
    // from its sides, and keeps its own layout.
    const CGRect calendar = sv.dateView->frame();
    // The width left is 180 - 2 * 10 = 160, so the scale is 160 / 205.5, about 0.779, and the
    // height shrinks from 262 to about 204.
    EXPECT_NEAR(calendar.origin.x, 10, 1e-6);
    EXPECT_NEAR(calendar.size.width, 160, 1e-6);
    EXPECT_NEAR(calendar.size.height, 262 * 160 / 205.5, 1e-6);
    EXPECT_NEAR(CGRectGetMidY(calendar), sv.calendarCaptureView->bounds().size.height / 2, 1e-6);
    // The frame shows the scaling while the bounds do not, so cells and fonts inside are still
    // laid out for the full 205.5 points.
    EXPECT_EQ(sv.dateView->bounds().size, CGSizeMake(205.5, 262));
}

TEST_F(CalendarTest, WithoutBackgroundsFivePlaceholdersStayAndTheSaveStoresTheColour) {
    auto screen = pushCalendar(3);
    // A condition that stays false makes settle run for the whole half second, which gives a late
    // answer time to upset the placeholders.
    settle([] { return false; }, 0.5);
    const auto& v = *screen->calendarPaperV;
    EXPECT_EQ(v.selectCV->numberOfItemsInSection(0), 5);
    EXPECT_FALSE(v.calendarBgIV->image());
    screen->calendarPaperV->saveBtn->sendActionsForControlEvents(UIControlEventTouchUpInside);
    // The photo is written outside this call, so the test waits for it to appear in the library.
    // The library starts empty, which makes entry 0 the saved picture.
    ASSERT_TRUE(settle([&] { return libraryAssets(PHAssetMediaTypeImage).size() == 1; }));
    EXPECT_TRUE(settle([] { return onScreen("保存成功"); }, 10));
    const auto saved = libraryAssets(PHAssetMediaTypeImage)[0];
    // The 235-point area is saved at scale 3, 705 pixels wide.
    EXPECT_EQ(saved.pixelWidth, 235 * 3);
    auto image = UIImage::imageWithContentsOfFile(
        PHPhotoLibrary::sharedPhotoLibrary()->store().absolutePath(saved.photoFile));
    ASSERT_TRUE(image);
    std::uint8_t rgba[4];
    // Pixel (4, 4) lies in the corner, well outside the calendar, so it shows the background
    // colour alone.
    image->CGImage()->pixelRGBA(4, 4, rgba);
    // RGB (89, 106, 149) at 0.4: the area has nothing under it, so the photo has it over black.
    EXPECT_NEAR(rgba[0], 89 * 0.4, 12);
    EXPECT_NEAR(rgba[2], 149 * 0.4, 12);
    bool logged = false;
    // The label carries the style, here 3, so an event logged for another style does not count.
    for (const auto& event : UmengAnalytics::recordedEvents())
        logged |= event.eventId == "UmengCalendarPaperEvent" && event.label == "日历壁纸-3-保存次数";
    EXPECT_TRUE(logged);
}

// On the 320-point screen the saved picture holds the whole calendar, scaled down: its side columns
// show the bare background, the calendar's light panel starts 10 points in.
TEST_F(CalendarTest, OnTheNarrowScreenTheSavedPictureHoldsTheWholeCalendar) {
    // The profile has to be chosen before the push, since the screen lays itself out for the size
    // it finds then.
    useProfile("se");
    auto screen = pushCalendar(1);
    screen->tapSaveBtnAction();
    ASSERT_TRUE(settle([&] { return libraryAssets(PHAssetMediaTypeImage).size() == 1; }));
    const auto saved = libraryAssets(PHAssetMediaTypeImage)[0];
    const CGFloat scale = UIScreen::mainScreen().scale();
    EXPECT_EQ(saved.pixelWidth, 180 * scale);
    auto image = UIImage::imageWithContentsOfFile(
        PHPhotoLibrary::sharedPhotoLibrary()->store().absolutePath(saved.photoFile));
    ASSERT_TRUE(image);
    // Half the height crosses the calendar, which is centred in the area, so one row of pixels
    // meets both the bare sides and the panel.
    const int middle = int(saved.pixelHeight / 2);
    std::uint8_t rgba[4];
    // The bare background, RGB (89, 106, 149) at 0.4, left and right of the calendar.
    for (const CGFloat x : {5.0, 175.0}) {
        image->CGImage()->pixelRGBA(int(x * scale), middle, rgba);
        EXPECT_NEAR(rgba[0], 89 * 0.4, 12) << "at " << x;
    }
    // Style 1's panel, RGB (244, 245, 253) at 0.3 over it, just inside the calendar's edges.
    for (const CGFloat x : {12.0, 168.0}) {
        image->CGImage()->pixelRGBA(int(x * scale), middle, rgba);
        // The panel is laid over the background already dimmed: 35.6 * 0.7 + 73.2 is about 98, far
        // enough from 35.6 to tell the two apart.
        EXPECT_NEAR(rgba[0], 89 * 0.4 * 0.7 + 244 * 0.3, 12) << "at " << x;
    }
}

TEST_F(CalendarTest, AFailedSaveSaysSoAndTheInterstitialFollowsWhenConfigured) {
    // Replaces the library and the granted access of the fixture before the screen exists, so the
    // save meets a refusal.
    PHPhotoLibrary::resetSharedPhotoLibrary();
    Scenario::set({{"photos", {{"access", "denied"}, {"asked", true}}}});
    // Both the switch and the ad unit are set before the push; the unit has to reach the
    // interstitial controller unchanged.
    PublicUserInfo::getInfo().calendarsaveinterstialpear = true;
    PublicUserInfo::getInfo().aldmob_calendarsave_interstiId = "calendar-unit";
    auto screen = pushCalendar(2);
    screen->tapSaveBtnAction();
    ASSERT_TRUE(settle([] { return onScreen("保存失败"); }, 10));
    ASSERT_TRUE(screen->admobInterstiVC);
    EXPECT_EQ(screen->admobInterstiVC->admobInterstitialAdIdStr, "calendar-unit");
    // The failure message alone would not show that nothing was stored, so the library is read as
    // well.
    EXPECT_TRUE(libraryAssets().empty());
}

TEST_F(CalendarTest, TheFirstThumbnailBecomesTheBackgroundUnlessOneWasChosen) {
    LoopbackServer backend;
    const std::string png = *UIImagePNGRepresentation(solidImage(30, 30, 10, 200, 10));
    backend.server.Get(R"(/thumb/.*)", [png](const httplib::Request&, httplib::Response& response) {
        response.set_content(png, "image/png");
    });
    // Answers every POST with the same single page of two entries. The thumbnail addresses are put
    // together when a request comes in, by which time the server has been started.
    backend.server.Post(R"(.*)", [&backend](const httplib::Request&, httplib::Response& response) {
        nlohmann::json list = nlohmann::json::array();
        for (int i = 0; i < 2; ++i)
            list.push_back({{"id", i},
                            {"smallUrl", backend.url("/thumb/" + std::to_string(i) + ".png")},
                            {"sourceUrl", backend.url("/thumb/big.png")}});
        response.set_content(
            nlohmann::json{{"code", 0}, {"data", {{"list", list}, {"totalPageCount", 1}}}}.dump(),
            "application/json");
    });
    backend.start();
    // Replaces the closed port from SetUp, and has to come before the push, which sends the
    // request.
    BuildSettings::setBackendOverride(backend.url(""));

    auto screen = pushCalendar(1);
    auto& v = *screen->calendarPaperV;
    // The thumbnails load as the list's cells are laid out.
    ASSERT_TRUE(settle(
        [&] {
            window->layoutIfNeeded();
            return v.listMuArr.size() == 2 && v.calendarBgIV->image();
        },
        10));
    // The two real entries take the place of the five placeholders and are not added to them.
    EXPECT_EQ(v.selectCV->numberOfItemsInSection(0), 2);

    // A pick without an image changes nothing; the album's photo replaces the background.
    auto picker = std::make_shared<UIImagePickerController>();
    // Images are compared as pointers, so the check after the empty pick asks for the very same
    // object and not for an equal picture.
    const auto automatic = v.calendarBgIV->image();
    screen->imagePickerControllerDidFinishPickingMediaWithInfo(*picker, UIImagePickerMediaInfo{});
    EXPECT_EQ(v.calendarBgIV->image(), automatic);
    UIImagePickerMediaInfo info;
    info.originalImage = solidImage(10, 10, 1, 2, 3);
    screen->imagePickerControllerDidFinishPickingMediaWithInfo(*picker, info);
    EXPECT_EQ(v.calendarBgIV->image(), info.originalImage);
    // Reloading builds the cells again and may bring the first thumbnail in once more. The 0.3
    // seconds let it arrive, and the chosen photo has to be there still.
    v.selectCV->reloadData();
    window->layoutIfNeeded();
    settle([] { return false; }, 0.3);
    EXPECT_EQ(v.calendarBgIV->image(), info.originalImage) << "a chosen background is kept";
    navigation.reset();
    // The handlers refer to backend, so the server is stopped while that object still exists.
    backend.stop();
}

}  // namespace
