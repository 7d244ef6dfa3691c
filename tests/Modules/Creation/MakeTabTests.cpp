// The make tab: its page at the design width, the template grid with the three-stack maker in place 1,
// the entries it pushes, and the album video maker's rewarded-video unlock.

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "Advertising/QVAdmobVideo.hpp"
#include "Advertising/QVBuadVideo.hpp"
#include "Common/FileToolMgr.hpp"
#include "Creation/CalendarPaperViewController.hpp"
#include "Creation/FlashingPhotoViewController.hpp"
#include "Creation/FourTabBarViewController.hpp"
#include "Creation/RotatePhotoViewController.hpp"
#include "Creation/TemplePlayVideoViewController.hpp"
#include "Creation/VideoMakedViewController.hpp"
#include "Detail/DownVideoView.hpp"
#include "Foundation/Scenario.hpp"
#include "Modules/Creation/CreationTestSupport.hpp"
#include "UIKit/SVProgressHUD.hpp"
#include "UIKit/UILabel.hpp"

namespace {

// Drives the tab with touches and posted notifications, then checks frames, pushed controllers,
// logged events and stored flags. Each open() puts a new FourTabBarViewController in the window
// and lays out its grid, because header buttons and cells can be looked up only after layout. A
// template list is set before the tab opens, and the helpers then wait until the tab holds it. The
// unlock tests reuse the fixture with one table row per sequence of ad reports. The last tests
// open no screen and measure the pixels of resource pictures.
class MakeTabTest : public CreationScreenTest {
protected:
    // Taps the button titled title in the front-most window that shows message.
    bool tapButtonTitled(const std::string& message, const std::string& title) {
        // A window that lacks the message is passed over, so a button with the same title
        // elsewhere is not pressed by mistake. With no match in any window the result is false,
        // which the callers expect against.
        for (UIWindow* w : UIWindow::visibleWindowsFrontToBack()) {
            const auto texts = textsIn(*w);
            if (std::find(texts.begin(), texts.end(), message) == texts.end()) continue;
            // Searches depth first and has to be a std::function, since the lambda calls itself.
            // Only the button's own hidden flag is tested, not that of the views around it.
            std::function<UIButtonPtr(const UIViewPtr&)> find = [&](const UIViewPtr& view) -> UIButtonPtr {
                auto button = std::dynamic_pointer_cast<UIButton>(view);
                if (button && !button->isHidden() && button->titleForState(UIControlStateNormal) == title)
                    return button;
                for (const auto& subview : view->subviews())
                    if (auto found = find(subview)) return found;
                return nullptr;
            };
            for (const auto& subview : w->subviews()) {
                if (auto button = find(subview)) {
                    // Converting to a null view gives window coordinates, which is what
                    // handleTouch is given below.
                    const CGRect frame = button->convertRectToView(button->bounds(), nullptr);
                    const CGPoint p{CGRectGetMidX(frame), CGRectGetMidY(frame)};
                    w->handleTouch(UITouchPhase::Began, p, now());
                    w->handleTouch(UITouchPhase::Ended, p, now());
                    settle();
                    return true;
                }
            }
        }
        return false;
    }
    void SetUp() override {
        // The base set-up runs first, so the scenario set below is the one in force when a test
        // opens the tab.
        CreationScreenTest::SetUp();
        // The ad stand-ins stay silent: the tests post the managers' reports themselves. Photo access is
        // granted, so the makers the tab opens ask no question that would stay over the tab.
        Scenario::set({{"ads", {{"default", {{"outcome", "none"}}}}},
                       {"photos", {{"access", "granted"}, {"asked", true}}}});
    }
    void TearDown() override {
        Scenario::clear();
        CreationScreenTest::TearDown();
    }
    void open() {
        tab = std::make_shared<FourTabBarViewController>();
        showRoot(tab);
        layoutGrid();
    }
    // The header's entries exist once the grid has laid out its header.
    void layoutGrid() {
        // The window's pass gives the list its frame; the list's own pass then creates the header
        // and cells inside that frame.
        window->layoutIfNeeded();
        tab->paperMakeNewV->listCollectionView->layoutIfNeeded();
    }
    void openWithTemplates(const std::vector<std::string>& ids) {
        listTemplates(ids);
        open();
        // The list arrives after open() has returned, so the wait is on the number of templates
        // held. Ids that the tab drops would keep this count from being reached.
        waitUntil([&] { return tab->paperMakeNewV->listDataArr.size() == ids.size(); });
        settle();
        // A second layout is needed because the first one, in open(), may have run before the
        // templates were there.
        layoutGrid();
    }
    UICollectionView& grid() { return *tab->paperMakeNewV->listCollectionView; }
    // Returns the text of the first label directly inside the cell's content view, or "?" when
    // there is none, which matches no expected text. The item must have a cell after layout, as
    // the cell is used without a check.
    std::string countText(NSInteger item) {
        grid().layoutIfNeeded();
        auto cell = grid().cellForItemAtIndexPath(NSIndexPath::indexPathForItem(item, 0));
        for (const auto& v : cell->contentView()->subviews())
            if (auto label = std::dynamic_pointer_cast<UILabel>(v)) return label->text();
        return "?";
    }

    // Replaced by each open(), so a reference taken to its page belongs to that one opening.
    std::shared_ptr<FourTabBarViewController> tab;
};

TEST_F(MakeTabTest, PageAtTheDesignWidth) {
    useProfile("x");
    openWithTemplates({"t1", "t2", "t3"});
    auto& page = *tab->paperMakeNewV;
    EXPECT_EQ(page.frame(), CGRectMake(0, 0, 375, 812 - 83));
    EXPECT_EQ(page.albumVideoLivephotoBtn->frame().size, CGSizeMake(165, 85));
    // The right-hand button keeps 16 pt to the screen's edge: 375 - 16 - 165 puts its left side at
    // 194.
    EXPECT_EQ(page.imgGenerateLivephotoBtn->frame().origin.x, 375 - 16 - 165);
    EXPECT_EQ(page.calendarFirstBtn->frame().size.width, 113);
    EXPECT_NEAR(page.calendarFirstBtn->frame().size.height, 158, 0.001);
    // The first tile starts at 12, is 113 wide and is followed by a gap of 6, so the second starts
    // at 131. Three such tiles and two gaps end at 363, leaving 12 pt on the right as well.
    EXPECT_EQ(page.calendarSecondBtn->frame().origin.x, 12 + 113 + 6);
    EXPECT_EQ(page.calendarThirdBtn->tag, 1003);
    const auto metrics = FourTabBarView::metricsFor(375, 375);
    EXPECT_NEAR(metrics.headerHeight, 373, 0.001);
    // Two columns share what 12 + 32 pt of spacing leave of the width: (375 - 44) / 2 = 165.5. The
    // height is that width times about 1.6807, which gives 278.16.
    EXPECT_EQ(metrics.item.width, 165.5);
    EXPECT_NEAR(metrics.item.height, 278.16, 0.01);
    // The list starts 24.5 pt under the left decoration, which sits 68.5 pt down on a tall screen.
    EXPECT_EQ(page.vcTopLeftIV->frame().origin, CGPointMake(15, 68.5));
    EXPECT_EQ(page.listCollectionView->frame().origin.y, CGRectGetMaxY(page.vcTopLeftIV->frame()) + 24.5);
    // Every entry lies inside the header, the header inside the screen.
    for (const auto& b : {page.albumVideoLivephotoBtn, page.imgGenerateLivephotoBtn, page.calendarThirdBtn})
        EXPECT_LE(CGRectGetMaxY(b->frame()), metrics.headerHeight);
    EXPECT_LE(CGRectGetMaxX(page.calendarThirdBtn->frame()), 375);

    // Template 1, the three-stack maker, template 2, template 3.
    EXPECT_EQ(grid().numberOfItemsInSection(0), 4);
    EXPECT_EQ(page.templateAtItem(0)->videoId, "t1");
    // Item 1 has no template behind it, so items after it are shifted by one: item 2 shows
    // listDataArr[1], item 3 shows listDataArr[2].
    EXPECT_EQ(page.templateAtItem(1), nullptr);
    EXPECT_EQ(page.templateAtItem(2)->videoId, "t2");
    EXPECT_EQ(page.templateAtItem(3)->videoId, "t3");
    EXPECT_EQ(countText(0), page.listDataArr[0]->useNumStr);
    // rfind with position 0 is a prefix test. The number after the prefix is left open, as nothing
    // here fixes the maker's count.
    EXPECT_EQ(countText(1).rfind("使用次数:", 0), 0u);
    // Laying out the grid several times must not ask for the list again.
    EXPECT_EQ(requestsTo("/common/app/recommend.do"), 1);
}

TEST_F(MakeTabTest, GridHoldsOneInertItemUntilTemplatesArrive) {
    struct Case {
        const char* name;
        nlohmann::json answer;
    };
    // Each answer leaves the tab with no usable template: an empty list, an array where an object
    // is expected, and an entry whose id "../up" would climb out of a folder if it were joined to
    // a path.
    const Case cases[] = {
        {"empty list", {{"code", 0}, {"data", {{"list", nlohmann::json::array()}}}}},
        {"data not an object", {{"code", 0}, {"data", nlohmann::json::array()}}},
        {"only hostile ids",
         nlohmann::json::parse(R"({"data": {"list": [{"url": "https://x/a.zip", "param1": "../up"}]}})")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            // The inner block releases the mutex before open(), so the lock is not held while the
            // tab's request is being answered.
            std::lock_guard lock(mutex);
            listAnswer = c.answer;
        }
        open();
        // Waits for the request and not for templates, since the number of templates stays at zero
        // in all three cases.
        waitUntil([&] { return requestsTo("/common/app/recommend.do") > 0; });
        settle();
        EXPECT_EQ(grid().numberOfItemsInSection(0), 1);
        EXPECT_EQ(countText(0), "");
        tapItem(grid(), 0);
        settle();
        EXPECT_EQ(top(), tab) << "item 0 opens nothing without templates";
        // Forgets the requests seen so far. Otherwise the wait in the next round would be met by
        // this round's request and the checks could run before the new answer.
        paths.clear();
    }
}

TEST_F(MakeTabTest, EntriesPushTheirScreens) {
    openWithTemplates({"t1", "t2"});
    // Drops what opening the page has logged, so the count of one below belongs to the tap.
    UmengAnalytics::clearRecordedEvents();
    tapView(tab->paperMakeNewV->calendarSecondBtn);
    settle();
    auto calendar = topAs<CalendarPaperViewController>();
    ASSERT_TRUE(calendar);
    // The tile's position travels with the push: the second tile gives index 2, and the same
    // number appears in the event's label.
    EXPECT_EQ(calendar->calendarPaperIndex, 2);
    ASSERT_EQ(eventsNamed("UmengCalendarPaperEvent").size(), 1u);
    EXPECT_EQ(eventsNamed("UmengCalendarPaperEvent")[0].label, "日历壁纸-2-点击次数");
    // Each part returns to the tab before the next tap, which would otherwise land on the pushed
    // screen.
    navigation->popViewControllerAnimated(false);
    settle();

    tapView(tab->paperMakeNewV->imgGenerateLivephotoBtn);
    settle();
    EXPECT_TRUE(topAs<FlashingPhotoViewController>());
    // The library is empty: the picker says so in an alert, which the user closes.
    EXPECT_TRUE(tapButtonTitled(FlashingPhotoViewController::kNoPhotoMessage, "好的"));
    navigation->popViewControllerAnimated(false);
    settle();

    // Item 1 is the maker placed between the templates, so it opens its own screen and not a
    // template preview.
    tapItem(grid(), 1);
    settle();
    EXPECT_TRUE(topAs<RotatePhotoViewController>());
    EXPECT_TRUE(tapButtonTitled(RotatePhotoViewController::kNoVideoMessage, "好的"));
    navigation->popViewControllerAnimated(false);
    settle();

    // Item 2 is the second template, t2, because the maker takes up item 1. Its id names the file
    // and the folder to unpack into, and its three addresses are handed on unchanged.
    tapItem(grid(), 2);
    settle();
    auto preview = topAs<TemplePlayVideoViewController>();
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->fileName, "t2");
    EXPECT_EQ(preview->unzipVideoPath, FileToolMgr::getTempleDesSavePathInDocument() + "/t2");
    EXPECT_EQ(preview->downloadVideoSrc, fileUrl("t2.zip"));
    EXPECT_EQ(preview->videoCoverBg, fileUrl("t2.jpg"));
    EXPECT_EQ(preview->videoPreviewURL, fileUrl("t2-preview.mp4"));
}

TEST_F(MakeTabTest, LogsItsPageAndWarnsWithoutNetwork) {
    // Set before the controller exists, so the tab finds no network from its first look.
    Reachability::setStatusOverride(NotReachable);
    tab = std::make_shared<FourTabBarViewController>();
    navigation = UIBaseNavigationController::initWithRootViewController(tab);
    show(navigation);
    // at(0) throws when no such event was logged, which fails the test with a message instead of
    // reading past the end.
    EXPECT_EQ(eventsNamed("TapEvent").at(0).label, "制作页面展示次数");
    EXPECT_EQ(eventsNamed("MakepageShowEvent").at(0).label, "制作页面展示次数");
    EXPECT_TRUE(SVProgressHUD::isVisible());
    EXPECT_EQ(SVProgressHUD::sharedView()->statusLabel()->text(), "网络丢失啦~");
}

// The album video entry under the unlock: what each sequence of reports opens.
struct UnlockCase {
    // Becomes the suffix of the test's name, so it has to be unique in the table and made of
    // letters, digits or underscores.
    const char* name;
    // When false, the tap opens the maker with no prompt and no report, and nothing is stored as
    // unlocked.
    bool needsVideo;
    // With 0 the tap shows the prompt first; with 1 it goes straight to the video, so no prompt is
    // found.
    long videoType;
    bool unlockedBefore;
    // Reports posted in order: "buad:<value>", "admob:reward", "admob:fail", "other:reward" (a second
    // manager's report, which must be ignored).
    std::vector<std::string> reports;
    bool promptShown;
    // Counts the makers on the whole navigation stack, so a second push caused by a repeated
    // report shows up as 2.
    int pushes;
    // In the table a finished buad video stores the unlock, while an admob reward opens the maker
    // for this one time and leaves the flag false.
    bool unlockedAfter;
};

class MakeTabUnlock : public MakeTabTest, public ::testing::WithParamInterface<UnlockCase> {};

TEST_P(MakeTabUnlock, OpensTheAlbumVideoMakerAsTheReportsSay) {
    const UnlockCase& c = GetParam();
    PublicUserInfo::getInfo().albumvideomakefullvideopear = c.needsVideo;
    PublicUserInfo::getInfo().albumvideomakevideotype = c.videoType;
    // Written for both values, so a flag left in the defaults cannot decide the case.
    NSUserDefaults::standardUserDefaults().setBool(c.unlockedBefore,
                                                   FourTabBarViewController::kAlbumUnlockKey);
    open();
    tapView(tab->paperMakeNewV->albumVideoLivephotoBtn);
    settle();
    std::shared_ptr<DownVideoView> prompt;
    // The prompt is looked for directly under the root controller's view, where it covers the
    // navigation bar and tab alike.
    for (const auto& v : window->rootViewController()->view()->subviews())
        if (auto p = std::dynamic_pointer_cast<DownVideoView>(v)) prompt = p;
    EXPECT_EQ(prompt != nullptr, c.promptShown);
    if (prompt) prompt->tapSeeVideoBtn();
    settle();

    // A separate object to send from; it lives through the whole loop, so its address stays
    // distinct from the shared manager's.
    auto other = std::make_shared<QVBuadVideo>();
    for (const auto& r : c.reports) {
        auto& center = NSNotificationCenter::defaultCenter();
        // The prefix is five characters long, so "buad:buadVideoValueClose" sends the value
        // "buadVideoValueClose".
        if (r.rfind("buad:", 0) == 0) {
            center.postNotificationName(QVBuadVideo::kNotification, QVBuadVideo::sharedInstance().get(),
                                        {{QVBuadVideo::kKeyCloseOrFail, r.substr(5)}});
        } else if (r == "other:close") {
            // Name and content equal those of a real close and only the sender differs, so the tab
            // has to tell the reports apart by their sender.
            center.postNotificationName(QVBuadVideo::kNotification, other.get(),
                                        {{QVBuadVideo::kKeyCloseOrFail, QVBuadVideo::kValueClose}});
        } else if (r == "admob:reward") {
            center.postNotificationName(QVAdmobVideo::kNotificationGetReward,
                                        QVAdmobVideo::sharedInstance().get(),
                                        {{QVAdmobVideo::kKeyEarned, 0}});
        } else if (r == "admob:fail") {
            center.postNotificationName(QVAdmobVideo::kNotificationCloseOrFail,
                                        QVAdmobVideo::sharedInstance().get());
        }
        // Lets one report take full effect, including a push or a switch to the other ad, before
        // the next is posted.
        settle();
    }
    int pushes = 0;
    for (const auto& vc : navigation->viewControllers())
        if (std::dynamic_pointer_cast<VideoMakedViewController>(vc)) ++pushes;
    EXPECT_EQ(pushes, c.pushes);
    EXPECT_EQ(NSUserDefaults::standardUserDefaults().boolForKey(FourTabBarViewController::kAlbumUnlockKey),
              c.unlockedAfter);
}

// The sequences check that one tap opens at most one maker. A second close or a second reward adds
// nothing; a load or render error hands over to admob, whose reward then opens the maker; and an
// admob failure ends the attempt, so a reward that comes later opens nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, MakeTabUnlock,
    ::testing::Values(
        UnlockCase{"noVideoNeeded", false, 0, false, {}, false, 1, false},
        UnlockCase{"alreadyUnlocked", true, 0, true, {}, false, 1, true},
        UnlockCase{"promptThenClose",
                   true,
                   0,
                   false,
                   {"buad:buadVideoValueClose", "buad:buadVideoValueClose"},
                   true,
                   1,
                   true},
        UnlockCase{"videoAtOnceThenClose", true, 1, false, {"buad:buadVideoValueClose"}, false, 1, true},
        UnlockCase{"anotherManagersCloseIsIgnored", true, 1, false, {"other:close"}, false, 0, false},
        UnlockCase{"loadErrorThenAdmobDismissed",
                   true,
                   1,
                   false,
                   {"buad:buadVideoValueLoadError", "admob:reward", "admob:reward"},
                   false,
                   1,
                   false},
        UnlockCase{"renderErrorThenAdmobDismissed",
                   true,
                   1,
                   false,
                   {"buad:buadVideoValueRenderError", "admob:reward"},
                   false,
                   1,
                   false},
        UnlockCase{"admobFailsThenALaterDismissalOpensNothing",
                   true,
                   1,
                   false,
                   {"buad:buadVideoValueLoadError", "admob:fail", "admob:reward"},
                   false,
                   0,
                   false}),
    [](const ::testing::TestParamInfo<UnlockCase>& info) { return std::string(info.param.name); });

// The pixels of a resource picture inside a rectangle given in the picture's points.
template <class Visit>
void visitPixels(const UIImagePtr& image, const CGRect& points, Visit visit) {
    const CGImageRef bitmap = image->CGImage();
    const CGFloat scale = image->scale();
    // Points become pixels by the image's scale, rounded outwards so that partly covered pixels
    // count, then cut to the bitmap. At scale 3 a left edge of 1.5 pt is 4.5 px and starts at
    // pixel 4. A rectangle outside the bitmap visits nothing.
    const int x0 = std::max(0, int(std::floor(points.origin.x * scale)));
    const int y0 = std::max(0, int(std::floor(points.origin.y * scale)));
    const int x1 = std::min(bitmap->width(), int(std::ceil(CGRectGetMaxX(points) * scale)));
    const int y1 = std::min(bitmap->height(), int(std::ceil(CGRectGetMaxY(points) * scale)));
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            // The buffer is local to one pixel, so a visitor has to take its values and not keep
            // the pointer.
            std::uint8_t rgba[4];
            bitmap->pixelRGBA(x, y, rgba);
            visit(rgba);
        }
}

TEST_F(MakeTabTest, TheThreeStackPictureLeavesTheCountLabelsPlaceFree) {
    auto image = UIImage::imageNamed("livepaper_makerotate_img");
    ASSERT_TRUE(image);
    // The grid cell at the design width, the picture aspect-filled into it, and the count label's
    // place: 115 x 22 pt, 5 pt from the left, its bottom 12 pt above the cell's.
    const CGFloat u = (375.0 - 12 - 32) / 2;
    const CGSize cell{u, u * 1.680722891566265};
    // Aspect fill takes the larger of the two ratios, so the picture covers the cell on both axes
    // and overhangs on one at most.
    const CGFloat fill = std::max(cell.width / image->size().width, cell.height / image->size().height);
    // The overhang is shared equally between both sides, so an offset is zero or negative.
    const CGPoint offset{(cell.width - image->size().width * fill) / 2,
                         (cell.height - image->size().height * fill) / 2};
    const CGRect label{{5, cell.height - 12 - 22}, {115, 22}};
    // Undoes the fill: subtracting the offset and dividing by the scale turns cell points into the
    // picture's own points, which visitPixels expects.
    const CGRect inPicture{{(label.origin.x - offset.x) / fill, (label.origin.y - offset.y) / fill},
                           {label.size.width / fill, label.size.height / fill}};
    int ink = 0, seen = 0;
    // A negative inset widens the area by 2 pt on each side, so letters that merely touch the
    // label's edge are caught too.
    visitPixels(image, CGRectInset(inPicture, -2, -2), [&](const std::uint8_t* rgba) {
        ++seen;
        // Taking the smallest channel keeps strong colours out: (255, 200, 0) has a minimum of 0
        // and is not counted, while near-white is.
        if (std::min({rgba[0], rgba[1], rgba[2]}) > 170) ++ink;  // the caption's white letters
    });
    // Without this a rectangle that misses the picture would pass, with no ink among no pixels.
    EXPECT_GT(seen, 0);
    EXPECT_EQ(ink, 0) << "of " << seen << " pixels under the label";
}

TEST_F(MakeTabTest, TheCalendarTitlesAndCaptionsStandOutFromTheirGround) {
    // WCAG relative luminance.
    auto luminance = [](const std::uint8_t* rgba) {
        // Turns an sRGB byte into linear light. A value of 10 is 0.0392 and takes the straight
        // part; 128 is 0.502 and gives about 0.216.
        auto channel = [](std::uint8_t v) {
            const double c = v / 255.0;
            return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        };
        // The weights add up to 1, so black gives 0 and white gives 1.
        return 0.2126 * channel(rgba[0]) + 0.7152 * channel(rgba[1]) + 0.0722 * channel(rgba[2]);
    };
    for (const char* name : {"calendarpaper_img_1", "calendarpaper_img_2", "calendarpaper_img_3"}) {
        auto image = UIImage::imageNamed(name);
        ASSERT_TRUE(image) << name;
        // The month at the top (large bold text: 3 : 1) and the caption "日历样式n" across the bottom
        // (4.5 : 1) of the 113 x 158 picture.
        for (const auto& [area, least] : {std::pair{CGRectMake(20, 16, 73, 30), 3.0},
                                          std::pair{CGRectMake(10, 126, 93, 20), 4.5}}) {
            // Starting at the opposite ends lets the first pixel replace both. If no pixel is
            // visited, the ratio is 0.05 / 1.05 and the check fails.
            double darkest = 1, lightest = 0;
            visitPixels(image, area, [&](const std::uint8_t* rgba) {
                const double l = luminance(rgba);
                darkest = std::min(darkest, l);
                lightest = std::max(lightest, l);
            });
            // Compares the lightest with the darkest pixel of the area, taking them for letters
            // and ground. White on black would reach 1.05 / 0.05 = 21.
            EXPECT_GE((lightest + 0.05) / (darkest + 0.05), least) << name << " at y " << area.origin.y;
        }
    }
}

}  // namespace
