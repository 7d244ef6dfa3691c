// The icon installer: its grid on every device, the pick order and select-all, the pop-up and the
// tutorial, and the installation — the profile written in pick order with the cached icons, served by
// the installer's own server, fetched by the Safari sheet, kept on "允许", and "完成" handing over to
// the profiles page; a port already taken ends in the failure toast instead.

#include "Common/Html5ViewController.hpp"
#include "Common/NSStringCategoryNSString.hpp"
#include "Common/ToolMgr.hpp"
#include "Foundation/AppContainer.hpp"
#include "Foundation/HandOff.hpp"
#include "Foundation/PropertyListCodec.hpp"
#include "Personalisation/ThemePaperInstallViewController.hpp"
#include "Platform/Network/SlowClient.hpp"
#include "ThemeTestSupport.hpp"
#include "UIKit/UIImageView.hpp"

namespace {

// Takes the installer screen from its icon grid to a profile fetched over a real loopback
// connection. Taps fill selectedMuArr with icon indexes, and their order decides the order of the
// clips in the written file. The pop-up's install button writes that file and presents a Safari
// sheet, which fetches it from the screen's own server. The tests compare results with model,
// which openInstaller sets, so cacheIcons must come after it. The failure tests put their obstacle
// in place before the screen is opened.
class ThemeInstallerTest : public ThemeScreenTest {
protected:
    std::shared_ptr<ThemePaperInstallViewController> openInstaller(int icons = 8) {
        model = ThemePaperModel::initThemeWithObj(theme("安装", icons));
        auto installer = std::make_shared<ThemePaperInstallViewController>();
        // The properties are set before the push, so the screen has its data by the time it is
        // shown.
        installer->listSelectedType = 1;
        installer->themeTitle = model->themeTitle;
        installer->themeIconListMuArr = model->themeIconListMuArr;
        installer->themeDownStr = picture("background.png");
        pushOnRoot(installer);
        return installer;
    }
    // Goes through the collection view's item tap instead of editing selectedMuArr, so the
    // screen's own selection handling runs.
    void tapIcon(const ThemePaperInstallViewControllerPtr& installer, NSInteger index) {
        tapItem(*installer->installV->collectionV, NSIndexPath::indexPathForItem(index, 0));
    }
    // Returns a copy of the picks, as decimal index strings in the order they were made; later
    // taps do not change a result already taken.
    static std::vector<std::string> picks(const ThemePaperInstallViewControllerPtr& installer) {
        return installer->installV->selectedMuArr;
    }
    // The icon pictures in the memory cache, as the grid leaves them; all but the one skipped.
    void cacheIcons(std::optional<std::size_t> skipped = std::nullopt) {
        auto& cache = WebImageManager::shared().imageCache();
        // Emptied first, so the skipped icon cannot still be there from the grid's own loading.
        cache.clearMemory();
        for (std::size_t i = 0; i < model->themeIconListMuArr->size(); ++i) {
            if (skipped && i == *skipped) continue;
            // Under the address the grid loads: the icon's, escaped (this theme's addresses hold Chinese).
            cache.storeImageInMemory(UIImage::imageWithData(png),
                                     NSStringCategoryNSString::judgeChineseHandleWithStr(
                                         (*model->themeIconListMuArr)[i]->appIcon));
        }
    }

    ThemePaperModelPtr model;
};

// Writes the expected picks as plain numbers; selectedMuArr holds strings, so 3 and 1 become "3"
// and "1".
std::vector<std::string> strings(std::initializer_list<int> indexes) {
    std::vector<std::string> out;
    for (int i : indexes) out.push_back(std::to_string(i));
    return out;
}

}  // namespace

TEST_F(ThemeInstallerTest, GridOfFourARowAndThePopUpInsideTheScreen) {
    for (const char* device : {"se", "8", "x"}) {
        SCOPED_TRACE(device);
        useProfile(device);
        auto installer = openInstaller(9);
        auto v = installer->installV;
        // Forces the layout now, so the item attributes and frames read below are those of this
        // device.
        window->layoutIfNeeded();
        const CGRect screen = UIScreen::mainScreen().bounds();
        const bool tall = std::string(device) == "x";
        const CGFloat g = ThemePaperInstallView::gridSpacingForWidth(screen.size.width);
        // Four cells of 58 take 232; the rest is split into five gaps, each then made one point
        // smaller. At 375 wide that is 143 / 5 - 1 = 27.6, so a row uses 370 and leaves five
        // points to spare for the fourth cell to fit.
        EXPECT_FLOAT_EQ(g, (float(screen.size.width) - 232) / 5 - 1);
        EXPECT_EQ(v->collectionV->frame().origin.y, (tall ? 88 : 64) + 20);
        std::vector<std::vector<NSInteger>> rows;
        CGFloat lastY = -1;
        for (NSInteger i = 0; i < 9; ++i) {
            auto a = v->collectionV->layoutAttributesForItemAtIndexPath(NSIndexPath::indexPathForItem(i, 0));
            ASSERT_TRUE(a);
            EXPECT_EQ(a->frame.size, (CGSize{58, 76.5}));
            // A new row starts whenever the vertical origin changes; the starting value of -1
            // opens the first. Nine icons must give rows of four, four and one.
            if (a->frame.origin.y != lastY) rows.emplace_back();
            lastY = a->frame.origin.y;
            rows.back().push_back(i);
            EXPECT_LE(CGRectGetMaxX(a->frame), screen.size.width - g + 0.01) << NSStringFromCGRect(a->frame);
        }
        EXPECT_EQ(rows, (std::vector<std::vector<NSInteger>>{{0, 1, 2, 3}, {4, 5, 6, 7}, {8}}));
        // The tall screen's button ends 34 points higher from the bottom than on the other two.
        EXPECT_EQ(CGRectGetMaxY(v->installBtn->frame()), screen.size.height - (tall ? 86.5 : 52.5));
        EXPECT_EQ(v->allSelectedBtn->currentTitle(), "全选");
        EXPECT_LE(CGRectGetMaxX(v->allSelectedBtn->frame()), screen.size.width);

        // The pop-up: hidden until shown, its card centred in the screen and its parts inside the card.
        EXPECT_TRUE(v->installPopV->isHidden());
        v->creatShowInstallPopView();
        EXPECT_FALSE(v->installPopV->isHidden());
        EXPECT_EQ(v->installCardV->center(), (CGPoint{screen.size.width / 2, screen.size.height / 2}));
        EXPECT_TRUE(contains(screen, v->installCardV->frame()));
        const CGRect card = v->installCardV->bounds();
        // The frames of the parts are in the card's own coordinates, hence the comparison with its
        // bounds and not with its frame.
        for (const auto& part : v->installCardV->subviews())
            EXPECT_TRUE(contains(card, part->frame())) << NSStringFromCGRect(part->frame());
        // The buttons stack up from the bottom: the install button ends 30 above the card's edge,
        // and the tutorial button 14.5 above the install button's top.
        EXPECT_EQ(CGRectGetMaxY(v->nowInstallBtn->frame()), card.size.height - 30);
        EXPECT_EQ(CGRectGetMaxY(v->watchTutorialBtn->frame()), v->nowInstallBtn->frame().origin.y - 14.5);
        EXPECT_EQ(v->watchTutorialBtn->frame().size, v->nowInstallBtn->frame().size);
        tapView(v->closeBtn);
        EXPECT_TRUE(v->installPopV->isHidden());
        // Back to the root, so the next device starts without this installer on the stack.
        navigation->popToRootViewControllerAnimated(false);
        advance(1);
    }
}

TEST_F(ThemeInstallerTest, PickOrderAndSelectAll) {
    auto installer = openInstaller();
    tapIcon(installer, 3);
    tapIcon(installer, 1);
    EXPECT_EQ(picks(installer), strings({3, 1}));
    // Reads the identifier of the cell's last subview, which names the badge picture. An item
    // without a visible cell gives an empty string, so it fails the comparison instead of
    // crashing.
    auto badge = [&](NSInteger i) {
        window->layoutIfNeeded();
        auto cell =
            installer->installV->collectionV->cellForItemAtIndexPath(NSIndexPath::indexPathForItem(i, 0));
        return cell ? cell->contentView()->subviews().back()->accessibilityIdentifier : std::string();
    };
    EXPECT_EQ(badge(3), "themepaper_installapp_selected");
    EXPECT_EQ(badge(0), "themepaper_installapp_dis");

    auto all = installer->installV->allSelectedBtn;
    tapView(all);
    EXPECT_EQ(all->currentTitle(), "全不选");
    // Select-all keeps the picks already made in front and appends the missing ones in grid order,
    // so 3 and 1 stay first.
    EXPECT_EQ(picks(installer), strings({3, 1, 0, 2, 4, 5, 6, 7}));
    tapView(all);
    EXPECT_EQ(all->currentTitle(), "全选");
    EXPECT_TRUE(picks(installer).empty());

    // A picked icon tapped goes; tapped again it comes back at the end. Select-all stays as it was.
    tapView(all);
    tapIcon(installer, 0);
    EXPECT_EQ(picks(installer), strings({1, 2, 3, 4, 5, 6, 7}));
    tapIcon(installer, 0);
    EXPECT_EQ(picks(installer), strings({1, 2, 3, 4, 5, 6, 7, 0}));
    EXPECT_EQ(all->currentTitle(), "全不选");
    tapView(all);
    EXPECT_TRUE(picks(installer).empty());
    // The collection view keeps a selection of its own beside selectedMuArr. Both must be emptied,
    // or the next tap on an icon would count as taking it away.
    EXPECT_TRUE(installer->installV->collectionV->indexPathsForSelectedItems().empty());
}

TEST_F(ThemeInstallerTest, InstallButtonWantsAPickAndTheTutorialKeepsTheSelection) {
    auto installer = openInstaller();
    // The null check comes first, so a screen without a server fails here instead of being
    // dereferenced.
    ASSERT_TRUE(installer->webServer && installer->webServer->isRunning());
    const int port = installer->webServer->port();
    UmengAnalytics::clearRecordedEvents();
    press(installer->installV->installBtn);
    EXPECT_EQ(toast(), "请选择需要安装的图标");
    EXPECT_TRUE(installer->installV->installPopV->isHidden());
    // A press without any pick shows the toast and is not counted as an installation click.
    EXPECT_TRUE(events().empty());
    // Gives the toast time to go before the next steps.
    advance(2);

    tapIcon(installer, 2);
    press(installer->installV->installBtn);
    EXPECT_FALSE(installer->installV->installPopV->isHidden());
    press(installer->installV->watchTutorialBtn);
    EXPECT_TRUE(installer->installV->installPopV->isHidden());
    auto page = std::dynamic_pointer_cast<Html5ViewController>(top());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->title(), "主题图标安装教程");
    EXPECT_EQ(page->requestUrl, BuildSettings::string("themeTutorialUrl"));
    EXPECT_EQ(events(), (decltype(events()){{"UmengThemeEvent", "点击安装次数"},
                                            {"UmengThemeGroupEvent", "点击先看教程次数"}}));
    navigation->popViewControllerAnimated(false);
    advance(1);
    EXPECT_EQ(top(), installer);
    // The same pick is still there after the tutorial page was pushed and popped, so the user need
    // not choose again.
    EXPECT_EQ(picks(installer), strings({2}));
    // The running server was left alone.
    EXPECT_TRUE(installer->webServer->isRunning());
    EXPECT_EQ(installer->webServer->port(), port);

    // Popped, the installer goes, and its server with it.
    std::weak_ptr<ThemePaperInstallViewController> gone = installer;
    // The test's own pointer has to go first; otherwise the weak pointer could not expire after
    // the pop.
    installer.reset();
    navigation->popViewControllerAnimated(false);
    advance(1);
    // Runs what is still queued on the main loop before the expiry is checked.
    RunLoop::main().drain();
    EXPECT_TRUE(gone.expired());
    httplib::Client client("127.0.0.1", port);
    // The result is false when no response arrives at all, so even a 404 from a surviving server
    // would fail this.
    EXPECT_FALSE(client.Get("/"));
}

// A local client still sending its request when the user goes back does not hold the screen: it pops
// with its transition, and its server's port is free.
TEST_F(ThemeInstallerTest, BackWithAClientStillSendingPopsAtOnceAndFreesThePort) {
    auto installer = openInstaller();
    ASSERT_TRUE(installer->webServer && installer->webServer->isRunning());
    const int port = installer->webServer->port();
    // The request text lacks the blank line that ends HTTP headers, so the server cannot treat the
    // request as complete and is still reading when the screen closes.
    SlowClient client(port, "GET /profile HTTP/1.1\r\nX-Slow: 1", std::chrono::milliseconds(200));
    ASSERT_TRUE(client.connected());
    // Real time, not advance: the client and the server talk over a real socket, and the server
    // needs a moment to take up the connection.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));

    std::weak_ptr<ThemePaperInstallViewController> gone = installer;
    // Fetched while the installer is still at hand, because the test's pointer is released before
    // the button is pressed.
    const auto back = installer->installV->navView->navSuperBackBtn;
    installer.reset();
    // Measures wall-clock time around the pop, so a server stop that waited for the slow client
    // would show up as a delay.
    const auto start = std::chrono::steady_clock::now();
    press(back);
    advance(UIViewController::kTransitionDuration + 0.1);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_TRUE(gone.expired());
    // After expiry lock() gives null, so this asks that some controller is on top.
    EXPECT_NE(navigation->topViewController(), gone.lock());
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
    EXPECT_LT(seconds, 1.0);
    EXPECT_TRUE(client.closedByServerWithin(std::chrono::seconds(1)));
    // Starting a second server on the same port succeeds once the first has given it up; the error
    // text is printed if it does not.
    FileServer next(AppContainer::documentsPath(), port);
    std::string error;
    EXPECT_TRUE(next.start(&error)) << error;
}

TEST_F(ThemeInstallerTest, InstallWritesServesAndHandsTheProfileToSafariAndSettings) {
    auto installer = openInstaller();
    tapIcon(installer, 3);
    tapIcon(installer, 1);
    tapView(installer->installV->allSelectedBtn);
    // Icon 5 is left out of the cache, so the profile can be checked for a clip without a picture
    // among clips that have one.
    cacheIcons(/*skipped=*/5);
    UmengAnalytics::clearRecordedEvents();
    // The hand-offs are counted further down, so records from earlier steps must not be left in.
    HandOff::clear();
    press(installer->installV->installBtn);
    press(installer->installV->nowInstallBtn);
    EXPECT_TRUE(installer->installV->installPopV->isHidden());

    // The profile in Documents, in pick order, each clip with its own identifier and its icon.
    const std::string name = ToolMgr::getAppDisplayName() + ".mobileconfig";
    const std::string written = readFile(std::filesystem::path(AppContainer::documentsPath()) / name);
    const char* problem = nullptr;
    auto profile = PropertyListCodec::decodeDictionary(written, &problem);
    ASSERT_TRUE(profile) << problem;
    EXPECT_EQ((*profile)["PayloadDisplayName"], ToolMgr::getAppDisplayName() + "的桌面图标描述文件");
    const auto& clips = (*profile)["PayloadContent"];
    // The two tapped icons first, then what select-all added in grid order.
    const std::vector<int> order = {3, 1, 0, 2, 4, 5, 6, 7};
    ASSERT_EQ(clips.size(), order.size());
    // Seeded with the profile's own identifier. The set reaches nine entries only if the eight
    // clips differ from one another and from the profile; a single repeat would leave it smaller.
    std::set<std::string> identifiers = {(*profile)["PayloadUUID"]};
    for (std::size_t i = 0; i < order.size(); ++i) {
        SCOPED_TRACE(i);
        const auto& entry = (*model->themeIconListMuArr)[order[i]];
        EXPECT_EQ(clips[i]["Label"], entry->appName);
        EXPECT_EQ(clips[i]["URL"], entry->appUrl);
        EXPECT_EQ(clips[i]["TargetApplicationBundleIdentifier"], entry->appBundleId);
        // A clip whose icon is not cached is still written, but without the key, rather than with
        // empty data.
        EXPECT_EQ(clips[i].contains("Icon"), order[i] != 5);
        if (order[i] != 5) {
            // Compared byte for byte with the source picture, so the cached image must reach the
            // profile unchanged.
            EXPECT_EQ(clips[i]["Icon"].get_binary(), std::vector<std::uint8_t>(png.begin(), png.end()));
        }
        identifiers.insert(clips[i]["PayloadUUID"].get<std::string>());
    }
    EXPECT_EQ(identifiers.size(), order.size() + 1);

    // The sheet on the installer's own address fetches the profile and offers it.
    auto safari = std::dynamic_pointer_cast<SFSafariViewController>(navigation->presentedViewController());
    ASSERT_TRUE(safari);
    // The file name comes from the app's display name and may hold characters a URL cannot, so it
    // is escaped the same way here as in the address under test.
    const std::string address = "http://localhost:" + std::to_string(installer->webServer->port()) + "/" +
                                stringByAddingPercentEncodingWithAllowedCharacters(
                                    name, NSCharacterSet::URLQueryAllowedCharacterSet());
    EXPECT_EQ(safari->URL(), address);
    // The sheet fetches over a real connection, so the test waits for the prompt to appear and not
    // for a fixed time.
    waitUntil([&] { return safari->isShowingProfilePrompt(); });
    advance(0.5);
    const auto handOffs = HandOff::recordedURLs();
    ASSERT_EQ(handOffs.size(), 2u);
    // The record carries the byte count of the written file, so a fetch that came up short would
    // not match.
    EXPECT_EQ(handOffs[1], "profile-download:" + std::to_string(written.size()) + ":" + address);
    tapView(byText(SFSafariViewController::kAllowTitle));
    EXPECT_EQ(SFSafariViewController::downloadedProfiles(), std::vector<std::string>{name});
    EXPECT_EQ(readFile(std::filesystem::path(SFSafariViewController::downloadedProfilesFolder()) / name),
              written);

    // The installer's server offers nothing else of Documents.
    writeFile(std::filesystem::path(AppContainer::documentsPath()) / "other.txt", "other");
    httplib::Client client("127.0.0.1", installer->webServer->port());
    // The first file really exists, so its 404 comes from the server declining it. The others try
    // the folder itself and a step to the parent with its slash escaped as %2F.
    for (const char* path : {"/other.txt", "/", "/..%2Fother.txt"}) {
        auto res = client.Get(path);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 404) << path;
    }
    auto served = client.Get(("/" + stringByAddingPercentEncodingWithAllowedCharacters(
                                        name, NSCharacterSet::URLQueryAllowedCharacterSet()))
                                 .c_str());
    ASSERT_TRUE(served);
    // The second installation below rewrites the file under the same name and address, so a stored
    // copy must not be reused without asking the server.
    EXPECT_EQ(served->get_header_value("Cache-Control"), "max-age=0");

    // "完成": the sheet goes and the profiles page is opened.
    tapView(byText(SFSafariViewController::kDoneTitle));
    advance(1);
    EXPECT_FALSE(navigation->presentedViewController());
    EXPECT_EQ(HandOff::recordedURLs().back(), BuildSettings::string("profilesPageUrl"));
    EXPECT_EQ(events(), (decltype(events()){{"UmengThemeEvent", "点击安装次数"},
                                            {"UmengThemeGroupEvent", "点击马上安装次数"}}));

    // A second installation writes new identifiers.
    press(installer->installV->installBtn);
    // No icon is tapped again: the selection outlives the first installation, and the file is
    // overwritten in place.
    press(installer->installV->nowInstallBtn);
    auto again = PropertyListCodec::decodeDictionary(
        readFile(std::filesystem::path(AppContainer::documentsPath()) / name), &problem);
    ASSERT_TRUE(again);
    EXPECT_NE((*again)["PayloadUUID"], (*profile)["PayloadUUID"]);
    EXPECT_NE((*again)["PayloadContent"][0]["PayloadUUID"], clips[0]["PayloadUUID"]);
}

// A profile that cannot be written (a folder in its place) is never offered: the failure toast.
TEST_F(ThemeInstallerTest, AProfileThatCannotBeWrittenGivesTheFailureToastAndNoSheet) {
    // The folder carries the profile's name and has a folder inside it, so the path can neither be
    // opened as a file nor cleared by removing an empty folder.
    std::filesystem::create_directories(std::filesystem::path(AppContainer::documentsPath()) /
                                        (ToolMgr::getAppDisplayName() + ".mobileconfig") / "in-the-way");
    auto installer = openInstaller();
    // With the server running, the toast below can be put down to the failed write and not to the
    // port.
    ASSERT_TRUE(installer->webServer->isRunning());
    tapIcon(installer, 0);
    press(installer->installV->installBtn);
    press(installer->installV->nowInstallBtn);
    EXPECT_EQ(toast(), "安装失败，请稍后重试");
    EXPECT_FALSE(navigation->presentedViewController());
    advance(2);
}

TEST_F(ThemeInstallerTest, APortAlreadyTakenGivesTheFailureToastAndNoSheet) {
    LoopbackServer foreign;
    // Answers any path with a profile's content type, so a sheet opened on this port would be
    // offered a file that the installer did not write.
    foreign.server.Get(R"(.*)", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("not ours", "application/x-apple-aspen-config");
    });
    foreign.start();
    // Set before the screen is opened, because its server is already expected to have failed to
    // start right after openInstaller.
    BuildSettings::setOverride("themeInstallServerPort", std::to_string(foreign.port()));
    auto installer = openInstaller();
    EXPECT_FALSE(installer->webServer->isRunning());
    tapIcon(installer, 0);
    press(installer->installV->installBtn);
    press(installer->installV->nowInstallBtn);
    EXPECT_EQ(toast(), "安装失败，请稍后重试");
    EXPECT_FALSE(navigation->presentedViewController());
    advance(2);
    foreign.stop();
}
