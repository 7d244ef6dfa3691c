// The theme screens on device profiles: the list (sizes, texts, an escaped icon address, the tap that
// opens the detail), the detail (previews, the installer's background, the wallpaper download and
// its toast, the install gate) and the installer (grid, selection, pop-up).

#include <algorithm>

#include "Backend/PublicUserInfo.hpp"
#include "Common/Html5ViewController.hpp"
#include "Common/NSStringCategoryNSString.hpp"
#include "Common/UIBaseNavigationController.hpp"
#include "Detail/DownStatusView.hpp"
#include "Foundation/NSUserDefaults.hpp"
#include "Foundation/Scenario.hpp"
#include "Personalisation/ThemePaperDownViewController.hpp"
#include "Personalisation/ThemePaperInstallViewController.hpp"
#include "Personalisation/ThemePaperViewController.hpp"
#include "Photos/PHAsset.hpp"
#include "Photos/PHPhotoLibrary.hpp"
#include "ThemeTestSupport.hpp"
#include "UIKit/UIImageView.hpp"

// Runs in two parts: the layout is measured on four device profiles, then the pictures are checked
// on one of them. Each theme is a section of the collection, with its title in the header, two
// previews as items, and its icon, author and user count in the footer.
TEST_F(ThemeScreenTest, ListShowsEveryThemeOnEveryDevice) {
    auto one = theme("孤影");
    // This theme has one list picture where the layout still has two items, which leaves its
    // second preview without an address.
    one["mainListImg"] = nlohmann::json::array({picture("only-one.png")});
    auto chinese = theme("海风");
    chinese["headImg"] = picture("主题图标.png");
    serveThemes(nlohmann::json::array({theme("星空"), chinese, one}));
    // The widths follow from the screen: 11.5 points stay free on each side and two items share
    // the rest. At 375 points that is (375 - 23) / 2 = 176, at 320 it is 148.5. "8" and "x" share
    // a width and differ only in the height of the bar.
    const struct {
        const char* device;
        CGFloat itemWidth, navHeight;
    } devices[] = {{"se", 148.5, 64}, {"8", 176, 64}, {"x", 176, 88}, {"8plus", 195.5, 64}};
    for (const auto& d : devices) {
        SCOPED_TRACE(d.device);
        useProfile(d.device);
        auto screen = std::make_shared<ThemePaperViewController>();
        pushOnRoot(screen);
        auto list = screen->themePaperV;
        EXPECT_EQ(list->navView->navSuperNavLab->text(), "主题桌面");
        EXPECT_EQ(list->navView->frame().size.height, d.navHeight);
        // The collection view appears only once the list has arrived, so it is waited for. The
        // layout pass after it is needed before positions and section views can be read.
        waitUntil([&] { return list->collectionV && list->listMuArr->size() == 3; });
        window->layoutIfNeeded();
        auto collection = list->collectionV;
        EXPECT_EQ(collection->frame().origin.y, d.navHeight + 10);
        EXPECT_EQ(collection->numberOfSections(), 3);
        // The size is computed from the current screen's bounds, so this has to follow useProfile.
        // For a width of 176 the height is 176 * 704 / 355, about 349.
        const CGSize item = ThemePaperView::itemSizeForWidth(UIScreen::mainScreen().bounds().size.width);
        EXPECT_FLOAT_EQ(item.width, d.itemWidth);
        EXPECT_FLOAT_EQ(item.height, float(d.itemWidth) * 704.0f / 355.0f);
        auto first = collection->layoutAttributesForItemAtIndexPath(NSIndexPath::indexPathForItem(0, 0));
        auto second = collection->layoutAttributesForItemAtIndexPath(NSIndexPath::indexPathForItem(1, 0));
        ASSERT_TRUE(first && second);
        EXPECT_EQ(first->frame.origin.x, 11.5);
        EXPECT_FLOAT_EQ(second->frame.origin.x, 11.5 + item.width);  // the two previews touch
        // The first row begins right below the section header, with no gap between them.
        EXPECT_EQ(first->frame.origin.y, ThemePaperView::kHeaderHeight);

        auto header = collection->supplementaryViewForElementKind(UICollectionElementKindSectionHeader,
                                                                  NSIndexPath::indexPathForItem(0, 0));
        auto footer = collection->supplementaryViewForElementKind(UICollectionElementKindSectionFooter,
                                                                  NSIndexPath::indexPathForItem(0, 0));
        ASSERT_TRUE(header && footer);
        EXPECT_EQ(textsIn(*header), std::vector<std::string>{"星空"});
        const auto& model = list->listMuArr->front();
        EXPECT_EQ(textsIn(*footer), (std::vector<std::string>{
                                        model->themeAuthor, std::to_string(model->themeUserNum) + "人使用"}));
        // The screen is removed and given time to leave before the next round switches the device
        // profile.
        navigation->popToRootViewControllerAnimated(false);
        advance(1);
    }

    // The pictures: the Chinese icon address was escaped and loaded; the one-picture theme's second
    // preview stays empty.
    useProfile("8");
    auto screen = std::make_shared<ThemePaperViewController>();
    pushOnRoot(screen);
    auto list = screen->themePaperV;
    waitUntil([&] { return list->collectionV && list->listMuArr->size() == 3; });
    window->layoutIfNeeded();
    // Finds a section's icon as the first subview of its footer. The result is null while the
    // footer does not exist, so callers test the view before its image.
    auto icon = [&](NSInteger section) {
        auto footer = list->collectionV->supplementaryViewForElementKind(
            UICollectionElementKindSectionFooter, NSIndexPath::indexPathForItem(0, section));
        return footer ? std::dynamic_pointer_cast<UIImageView>(footer->subviews().at(0)) : nullptr;
    };
    // A collection view creates section views only around its visible area, so section 1 is
    // scrolled into place before its footer is asked for.
    list->collectionV->scrollToItemAtIndexPath(NSIndexPath::indexPathForItem(0, 1),
                                               UICollectionViewScrollPosition::Top, false);
    window->layoutIfNeeded();
    // Each try lays the window out again and looks the footer up afresh, so the wait does not
    // depend on a view that a later layout may have replaced.
    waitUntil([&] {
        window->layoutIfNeeded();
        return icon(1) && icon(1)->image();
    });
    const auto paths = requested();
    EXPECT_NE(std::find(paths.begin(), paths.end(), "/img/主题图标.png"), paths.end());
    list->collectionV->scrollToItemAtIndexPath(NSIndexPath::indexPathForItem(1, 2),
                                               UICollectionViewScrollPosition::Top, false);
    window->layoutIfNeeded();
    auto cell = list->collectionV->cellForItemAtIndexPath(NSIndexPath::indexPathForItem(1, 2));
    ASSERT_TRUE(cell);
    // The expected result is that nothing appears, and there is no event to wait for. Half a
    // second gives a wrongly started load the chance to show itself.
    advance(0.5);
    auto preview = std::dynamic_pointer_cast<UIImageView>(cell->contentView()->subviews().at(0));
    ASSERT_TRUE(preview);
    EXPECT_FALSE(preview->image());
}

TEST_F(ThemeScreenTest, AListThatCannotBeFetchedLeavesTheBarAlone) {
    setList(500, "{}");
    auto screen = std::make_shared<ThemePaperViewController>();
    pushOnRoot(screen);
    // This second request goes to the same failing address and is made for its task, whose state
    // can be waited on. The extra second afterwards leaves room for the screen's own answer to be
    // handled.
    auto task = SecondTabBarViewModel::getThemeJsonDataWithCompleteBlock(nullptr);
    waitUntil([&] { return task->state() == HTTPTask::State::Completed; });
    advance(1);
    EXPECT_FALSE(screen->themePaperV->collectionV);
    // The bar's title is the only text left on the screen, so neither a theme nor an error message
    // was added.
    EXPECT_EQ(textsIn(*screen->view()), std::vector<std::string>{"主题桌面"});
}

TEST_F(ThemeScreenTest, TappingAPreviewOpensTheThemeDetail) {
    serveThemes(nlohmann::json::array({theme("一"), theme("二"), theme("三", 5)}));
    auto screen = std::make_shared<ThemePaperViewController>();
    pushOnRoot(screen);
    auto list = screen->themePaperV;
    waitUntil([&] { return list->collectionV && list->listMuArr->size() == 3; });
    // Drops what was recorded while the list opened, so the comparison below sees only the events
    // of the tap.
    UmengAnalytics::clearRecordedEvents();
    // Item 1 of section 2 is the second preview of the third theme. The section becomes
    // listSelectType and the item becomes previewType, so different numbers are used to tell them
    // apart.
    tapItem(*list->collectionV, NSIndexPath::indexPathForItem(1, 2));
    auto detail = std::dynamic_pointer_cast<ThemePaperDownViewController>(top());
    ASSERT_TRUE(detail);
    const auto& third = (*list->listMuArr)[2];
    EXPECT_EQ(detail->listSelectType, 2);
    EXPECT_EQ(detail->previewType, 1);
    EXPECT_EQ(detail->themeTitle, "三");
    EXPECT_EQ(detail->themeAuthor, third->themeAuthor);
    EXPECT_EQ(detail->themeUserNum, third->themeUserNum);
    EXPECT_EQ(detail->themeInsidePreviewArr, third->themeInsidePreviewArr);
    EXPECT_EQ(detail->themeDownloadArr, third->themeDownloadArr);
    EXPECT_EQ(detail->themeIconListMuArr, third->themeIconListMuArr);  // the same list object
    EXPECT_EQ(events(), (decltype(events()){{"UmengThemeGroupEvent", "三"}}));
    // The tap must not leave its item selected, or the preview would still be selected on return
    // to the list.
    EXPECT_TRUE(list->collectionV->indexPathsForSelectedItems().empty());
}

// Checks positions against formulas of the screen size instead of fixed numbers, so one set of
// expectations serves a small, a medium and a tall screen.
TEST_F(ThemeScreenTest, DetailLaysOutItsPreviewsAndButtonsInsideTheScreen) {
    for (const char* device : {"se", "8", "x"}) {
        SCOPED_TRACE(device);
        useProfile(device);
        auto detail = detailFor(theme("星空"), 0);
        pushOnRoot(detail);
        auto v = detail->themePaperDownV;
        const CGRect screen = UIScreen::mainScreen().bounds();
        const CGSize p = ThemePaperDownView::previewSizeForWidth(screen.size.width);
        // The preview is 223.5 points wide on a 375-point screen and scales with the width: on 320
        // points it is about 190.7.
        EXPECT_FLOAT_EQ(p.width, float(screen.size.width) * 223.5f / 375.0f);
        ASSERT_EQ(v->previewIVs.size(), 2u);
        EXPECT_EQ(v->previewIVs[0]->frame().origin.x, 12.5);
        EXPECT_EQ(v->previewIVs[1]->frame().origin.x, 12.5 + p.width + 4.5);
        // The 29.5 points are the left margin of 12.5, the gap of 4.5 and a right margin of 12.5.
        // At 375 points the content is 476.5 wide, more than the screen, so the previews scroll
        // sideways.
        EXPECT_EQ(v->previewScrollV->contentSize().width, 2 * p.width + 29.5);
        EXPECT_EQ(CGRectGetMidY(v->previewScrollV->frame()), screen.size.height / 2 - 40);
        EXPECT_EQ(v->themeIconIV->frame().origin.y, CGRectGetMaxY(v->previewScrollV->frame()) + 14);
        const bool tall = std::string(device) == "x";
        // The tall screen keeps the buttons 34 points higher, the height of its bottom safe area:
        // 37.5 + 34 = 71.5.
        EXPECT_EQ(CGRectGetMaxY(v->themeDownBtn->frame()), screen.size.height - (tall ? 71.5 : 37.5));
        // The two buttons stand 29 points apart, half on each side of the screen's centre. At 375
        // points one ends at 173 and the other starts at 202.
        EXPECT_EQ(CGRectGetMaxX(v->themeDownBtn->frame()), screen.size.width / 2 - 14.5);
        EXPECT_EQ(v->themeInstallBtn->frame().origin.x, screen.size.width / 2 + 14.5);
        EXPECT_EQ(CGRectGetMidY(v->themeInstallBtn->frame()), CGRectGetMidY(v->themeDownBtn->frame()));
        for (const auto& button : {v->themeDownBtn, v->themeInstallBtn})
            EXPECT_TRUE(contains(screen, button->frame())) << NSStringFromCGRect(button->frame());
        EXPECT_EQ(v->installTutorialBtn->currentTitle(), "安装教程");
        // The title can make this button wide, so its right edge is checked against the screen.
        EXPECT_LE(CGRectGetMaxX(v->installTutorialBtn->frame()), screen.size.width);
        navigation->popToRootViewControllerAnimated(false);
        advance(1);
    }
}

TEST_F(ThemeScreenTest, DetailTutorialOpensTheInstallationPage) {
    auto detail = detailFor(theme("教程"), 1);
    pushOnRoot(detail);
    UmengAnalytics::clearRecordedEvents();
    tapView(detail->themePaperDownV->installTutorialBtn);
    auto page = std::dynamic_pointer_cast<Html5ViewController>(top());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->title(), "主题图标安装教程");
    // The address is read from the build settings, so changing it there does not break this test.
    EXPECT_EQ(page->requestUrl, BuildSettings::string("themeTutorialUrl"));
    EXPECT_EQ(events(), (decltype(events()){{"UmengThemeGroupEvent", "点击安装教程次数"}}));
}

// The installer's background: the second wallpaper for the first theme, the first for any other.
TEST_F(ThemeScreenTest, InstallerBackgroundByThemeIndex) {
    // A theme with a single wallpaper is tried at index 0 and at index 3. The first theme asks for
    // its second wallpaper and, having none, passes on an empty address; at index 3 the first
    // wallpaper is used.
    auto single = theme("单张");
    single["downloadListImg"] = nlohmann::json::array({picture("只有一张.png")});
    const struct {
        const char* name;
        nlohmann::json theme;
        NSInteger index;
        std::string expected;
    } cases[] = {
        {"first theme", theme("一"), 0, picture("一-down-2.png")},
        {"second theme", theme("二"), 1, picture("二-down-1.png")},
        {"first theme, one wallpaper", single, 0, ""},
        {"later theme, one wallpaper", single, 3,
         NSStringCategoryNSString::judgeChineseHandleWithStr(picture("只有一张.png"))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto detail = detailFor(c.theme, c.index);
        pushOnRoot(detail);
        // Cleared after the push and before the press, so only the button's own events remain to
        // be compared.
        UmengAnalytics::clearRecordedEvents();
        press(detail->themePaperDownV->themeInstallBtn);  // the gate is off
        auto installer = std::dynamic_pointer_cast<ThemePaperInstallViewController>(top());
        ASSERT_TRUE(installer);
        // The expected address goes through the same conversion as the screen's, which lets the
        // table name pictures with Chinese characters as they are.
        EXPECT_EQ(installer->themeDownStr, NSStringCategoryNSString::judgeChineseHandleWithStr(c.expected));
        EXPECT_EQ(installer->listSelectedType, c.index);
        EXPECT_EQ(installer->themeIconListMuArr, detail->themeIconListMuArr);
        // One press records two events in this order: the total over all themes, then the count
        // that carries this theme's title.
        EXPECT_EQ(events(),
                  (decltype(events()){{"UmengThemeGroupEvent", "总的安装图标点击次数"},
                                      {"UmengThemeGroupEvent", detail->themeTitle + "点击安装图标次数"}}));
        navigation->popToRootViewControllerAnimated(false);
        advance(1);
    }
}

// Each case lists the paths to fetch, the photos that must be added and the single toast at the
// end. A wallpaper that arrives is saved even when the other one fails, so a failing pair still
// adds one photo and yet ends in the failure toast.
TEST_F(ThemeScreenTest, DownloadSavesBothWallpapersAndWaitsForBoth) {
    const struct {
        const char* name;
        std::vector<std::string> wallpapers;
        nlohmann::json scenario;
        std::size_t photos;
        std::string toast;
    } cases[] = {
        {"both", {"/img/a.png", "/img/b.png"}, {}, 2, "下载成功"},
        {"one wallpaper", {"/img/c.png"}, {}, 1, "下载成功"},
        {"second fetch fails", {"/img/d.png", "/fail/e.png"}, {}, 1, "下载失败"},
        {"first fetch fails", {"/fail/f.png", "/img/g.png"}, {}, 1, "下载失败"},
        {"no picture", {"/bad/h.png", "/img/i.png"}, {}, 1, "下载失败"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Scenario::set(c.scenario);
        // Photos from earlier cases stay in the library, so each case counts only the difference.
        const std::size_t before = photoCount();
        auto model = theme("下载");
        model["downloadListImg"] = nlohmann::json::array();
        for (const auto& path : c.wallpapers) model["downloadListImg"].push_back(backend.url(path));
        auto detail = detailFor(model, 1);
        pushOnRoot(detail);
        UmengAnalytics::clearRecordedEvents();
        press(detail->themePaperDownV->themeDownBtn);
        // The toast is the signal that both wallpapers are finished. The photos are counted right
        // after it without a further wait, so a toast shown after the first wallpaper would fail
        // the count.
        waitUntil([&] { return !statusToasts(*detail->view()).empty(); });
        EXPECT_EQ(statusToasts(*detail->view()), std::vector<std::string>{c.toast});
        EXPECT_EQ(photoCount() - before, c.photos);
        // Here the event with the theme's title comes first and the total second, the reverse of
        // the install button.
        EXPECT_EQ(events(), (decltype(events()){{"UmengThemeGroupEvent", "下载点击下载主题壁纸次数"},
                                                {"UmengThemeGroupEvent", "总的下载壁纸次数"}}));
        // The toast must be gone by itself after a second and a half, before the screen is left.
        advance(1.5);
        EXPECT_TRUE(statusToasts(*detail->view()).empty());
        navigation->popToRootViewControllerAnimated(false);
        advance(1);
    }
    // A file that was no picture is not kept for the next tap.
    for (const auto& entry :
         NSFileManager::defaultManager().contentsOfDirectoryAtPath(FileToolMgr::getCacheFilePath()))
        EXPECT_EQ(entry.find("h.png"), std::string::npos) << entry;

    // Tapping again saves both again, without fetching them again.
    Scenario::clear();
    const std::size_t before = photoCount();
    auto model = theme("再次");
    auto detail = detailFor(model, 1);
    pushOnRoot(detail);
    // The photo count goes from 2 after the first tap to 4 after the second. Time is advanced past
    // the toast in each round; otherwise the second wait would end at once on the toast of the
    // first tap.
    for (int tap = 1; tap <= 2; ++tap) {
        press(detail->themePaperDownV->themeDownBtn);
        waitUntil([&] { return statusToasts(*detail->view()).size() == 1; });
        advance(1.5);
        EXPECT_EQ(photoCount() - before, 2u * tap);
    }
    int fetched = 0;
    for (const auto& path : requested()) fetched += path.find("再次-down-") != std::string::npos;
    // Four photos were saved from two requests, one for each wallpaper, so the second tap used the
    // stored files.
    EXPECT_EQ(fetched, 2);
}

// The first answer to the photo-access question is kept for the installation, so this one starts
// afresh: refused access saves nothing and ends in "下载失败".
TEST_F(ThemeScreenTest, RefusedPhotoAccessEndsInTheFailureToast) {
    // The refusal is set before the screen exists, so that the press already meets it.
    Scenario::set({{"photos", {{"access", "denied"}, {"asked", true}}}});
    auto detail = detailFor(theme("拒绝"), 1);
    pushOnRoot(detail);
    press(detail->themePaperDownV->themeDownBtn);
    waitUntil([&] { return !statusToasts(*detail->view()).empty(); });
    EXPECT_EQ(statusToasts(*detail->view()), std::vector<std::string>{"下载失败"});
    // The total is compared, not a difference, because nothing has been saved earlier in this
    // test.
    EXPECT_EQ(photoCount(), 0u);
}

// The gate: the configured network's video, and what each of its reports leads to.
TEST_F(ThemeScreenTest, InstallGateByNetworkAndOutcome) {
    // A reference to the shared settings, so the type and the switch changed further down reach
    // the screens without being handed to them.
    auto& info = PublicUserInfo::getInfo();
    info.themeinstallshowrewardvideo = true;
    info.bualdthemeinstallrewardvideo = "pangle-theme";
    info.aldmobpaperdownvideoid = "admob-unlock";
    info.abualdpaperdownvideoid = "gromore-unlock";
    info.aldmobVideoId = "admob-fallback";

    // Which manager the tap starts, by type.
    const struct {
        long type;
        bool pangle, admob, gromore;
    } types[] = {
        {3, true, false, false}, {1, false, true, false}, {0, false, false, true}, {2, false, false, false}};
    for (const auto& t : types) {
        SCOPED_TRACE(t.type);
        info.themeinstallaldtype = t.type;
        // The type is part of the title because unlocking is stored by title. The Pangle round
        // ends in an unlock, and a shared title would let a later round skip its video.
        auto detail = detailFor(theme("门槛" + std::to_string(t.type)), 1);
        pushOnRoot(detail);
        press(detail->themePaperDownV->themeInstallBtn);
        EXPECT_EQ(bool(detail->buadVideo), t.pangle);
        EXPECT_EQ(bool(detail->admobVideo), t.admob);
        EXPECT_EQ(bool(detail->abuvideoMgr), t.gromore);
        // This also holds for type 2: with no video to show, the press leaves the detail on top
        // and does not open the installer.
        EXPECT_EQ(navigation->topViewController(), detail);  // no installer before the video ends
        if (t.pangle) {
            // While the installer covers the detail, the video's manager no longer holds it.
            EXPECT_EQ(detail->buadVideo->showRootVC, detail);
            // Calls the delegate method directly in place of a video that ends, with true for
            // closed and false for failed.
            detail->buadVideoDelegateFailOrClose(true);
            ASSERT_TRUE(std::dynamic_pointer_cast<ThemePaperInstallViewController>(top()));
            EXPECT_FALSE(detail->buadVideo->showRootVC);
        }
        navigation->popToRootViewControllerAnimated(false);
        advance(1);
        // Left: the managers that held the detail are gone.
        EXPECT_FALSE(detail->buadVideo || detail->admobVideo || detail->abuvideoMgr);
    }

    // Each report: the theme unlocked, the installer opened, or the AdMob fallback shown.
    const struct {
        const char* name;
        std::function<void(ThemePaperDownViewController&)> report;
        bool unlocked, installer, fallback;
    } outcomes[] = {
        {"Pangle closed", [](auto& d) { d.buadVideoDelegateFailOrClose(true); }, true, true, false},
        {"Pangle failed", [](auto& d) { d.buadVideoDelegateFailOrClose(false); }, false, false, true},
        {"GroMore rewarded", [](auto& d) { d.ABUVideoMgrDelegateRewardVideoIsFail(false, true); }, true, true,
         false},
        {"GroMore closed early", [](auto& d) { d.ABUVideoMgrDelegateRewardVideoIsFail(false, false); }, false,
         false, true},
        {"GroMore failed", [](auto& d) { d.ABUVideoMgrDelegateRewardVideoIsFail(true, false); }, false, false,
         true},
        {"AdMob rewarded", [](auto& d) { d.admobVideoDelegateRewardVideoIsFail(false, true); }, true, true,
         false},
        {"AdMob dismissed early", [](auto& d) { d.admobVideoDelegateRewardVideoIsFail(false, false); }, false,
         true, false},
        {"AdMob failed", [](auto& d) { d.admobVideoDelegateRewardVideoIsFail(true, false); }, false, true,
         false},
    };
    info.themeinstallaldtype = 2;  // the tap itself shows nothing
    for (const auto& o : outcomes) {
        SCOPED_TRACE(o.name);
        // Clears stored unlocks, so a true value read below can only come from this round's
        // report.
        NSUserDefaults::resetStandardUserDefaults();
        auto detail = detailFor(theme(o.name), 1);
        pushOnRoot(detail);
        press(detail->themePaperDownV->themeInstallBtn);
        // The key is "InstallPaper-" followed by the title, for example "InstallPaper-Pangle
        // closed". A wrong key ends the test here, since the flag read below would say nothing
        // about the theme.
        ASSERT_EQ(detail->themeTitleKey, std::string("InstallPaper-") + o.name);
        o.report(*detail);
        EXPECT_EQ(NSUserDefaults::standardUserDefaults().boolForKey(detail->themeTitleKey), o.unlocked);
        EXPECT_EQ(bool(std::dynamic_pointer_cast<ThemePaperInstallViewController>(top())), o.installer);
        // The tap created no manager, so an AdMob manager found now was made by the report, which
        // is how the fallback is recognised.
        EXPECT_EQ(bool(detail->admobVideo), o.fallback);
        navigation->popToRootViewControllerAnimated(false);
        advance(1);
    }

    // Unlocked once, a theme of the same title opens the installer with no video; with the gate
    // off no video is shown at all.
    info.themeinstallaldtype = 3;
    // The flag is stored before any screen for this title exists, which shows that the unlock
    // depends on the title and not on a particular detail screen.
    NSUserDefaults::standardUserDefaults().setBool(true,
                                                   ThemePaperDownViewController::unlockKeyForTitle("同名"));
    for (bool gate : {true, false}) {
        info.themeinstallshowrewardvideo = gate;
        // Each round leaves one reason to skip the video: first the gate is on and the title is
        // unlocked, then the title is locked and the gate is off. Either alone must open the
        // installer.
        auto detail = detailFor(theme(gate ? "同名" : "未解锁"), 1);
        pushOnRoot(detail);
        press(detail->themePaperDownV->themeInstallBtn);
        EXPECT_FALSE(detail->buadVideo);
        EXPECT_TRUE(std::dynamic_pointer_cast<ThemePaperInstallViewController>(top()));
        navigation->popToRootViewControllerAnimated(false);
        advance(1);
    }
}
