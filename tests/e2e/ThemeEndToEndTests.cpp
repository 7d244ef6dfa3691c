// The icon themes against wallpaper-backend on a loopback port, on the manual clock: the theme list,
// the detail's two wallpapers saved as photos, the gate's AdMob video with its reward, the installer's
// picks (3, 1, then "全选"), and the installation: the Safari sheet fetches the profile from the
// installer's own server, "允许" keeps it, it parses with its clips in pick order and with their
// icons, and "完成" hands over to the profiles page.

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Backend/PublicUserInfo.hpp"
#include "BuildSettingsTable.hpp"
#include "Common/NSStringCategoryNSString.hpp"
#include "Common/ToolMgr.hpp"
#include "Common/UIBaseNavigationController.hpp"
#include "Foundation/HandOff.hpp"
#include "Foundation/PropertyListCodec.hpp"
#include "Foundation/Scenario.hpp"
#include "LocalBackend/BackendServer.hpp"
#include "Network/WebImageManager.hpp"
#include "Personalisation/ThemePaperDownViewController.hpp"
#include "Personalisation/ThemePaperInstallViewController.hpp"
#include "Personalisation/ThemePaperViewController.hpp"
#include "Photos/PHAsset.hpp"
#include "Photos/PHPhotoLibrary.hpp"
#include "Support/ShellTestSupport.hpp"
#include "UIKit/SFSafariViewController.hpp"

namespace {

// The path is the same from run to run, unlike the per-test TempDir, so generated content can be
// found again. The format number is in the folder name, so a new format gets a fresh folder
// instead of meeting old content.
std::string sharedContentDirectory() {
    const char* home = std::getenv("XDG_DATA_HOME");
    // An unset variable and an empty one both fall back to the system temp directory; the null
    // test has to come before the dereference.
    const std::string base = home && *home ? home : std::filesystem::temp_directory_path().string();
    return base + "/local-backend-tests/content-" + std::to_string(ContentGenerator::kFormat);
}

class ThemeEndToEndTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        // Scripted before any screen exists: photo access is already granted for the saves at step
        // 3, and the ad closes by itself with its reward, which step 4 depends on.
        Scenario::set({{"photos", {{"access", "granted"}}},
                       {"ads", {{"default", {{"delay", 0.1}, {"closeAfter", 0.5}, {"reward", true}}}}}});
        // The photo library and the image cache are shared by the whole process. Starting both
        // empty makes the count of 2 exact and means a cached icon was loaded during this test.
        PHPhotoLibrary::resetSharedPhotoLibrary();
        WebImageManager::shared().imageCache().clearMemory();
        BackendServer::Options options;
        options.dataDirectory = data.path().string();
        options.keysDirectory = std::string(wp_generated::kLocalSettingsDir);
        options.contentDirectory = sharedContentDirectory();
        options.content = ContentGenerator::Options::compact();
        options.quiet = true;
        server = std::make_unique<BackendServer>(options);
        std::string error;
        // A failed start leaves SetUp here with navigation still null. TearDown runs even then,
        // hence its null checks.
        ASSERT_TRUE(server->start(&error)) << error;
        BuildSettings::setBackendOverride(server->baseURL());
        // Port 0 asks the system for a free port, so the address expected at step 6 is built from
        // the port the running server reports.
        BuildSettings::setOverride("themeInstallServerPort", "0");
        navigation =
            UIBaseNavigationController::initWithRootViewController(std::make_shared<UIViewController>());
        navigation->setNavigationBarHidden(true, false);
        show(navigation);
    }
    // Screens are dismissed and popped while the backend still runs, then the clock and the run
    // loop let pending work finish, and after that the server stops.
    void TearDown() override {
        if (navigation) {
            if (navigation->presentedViewController()) navigation->dismissViewControllerAnimated(false);
            navigation->popToRootViewControllerAnimated(false);
        }
        advance(1);
        navigation.reset();
        RunLoop::main().drain();
        if (server) server->stop();
        server.reset();
        Scenario::clear();
        PHPhotoLibrary::resetSharedPhotoLibrary();
        WebImageManager::shared().imageCache().clearMemory();
        ShellTest::TearDown();
    }

    // Real time for the servers, manual time for the rest; the window laid out at each step, as the
    // host does before each frame it draws.
    void until(const char* what, const std::function<bool()>& condition, double clockStep = 0.1) {
        // The limit is 1200 passes, each waiting up to 0.025 s of real time: about 30 s real and,
        // with the default step, 120 s on the manual clock. The condition is evaluated many times,
        // so it must have no side effects.
        for (int i = 0; i < 1200 && !condition(); ++i) {
            RunLoop::main().waitFor(condition, 0.025);
            advance(clockStep);
            window->layoutIfNeeded();
        }
        ASSERT_TRUE(condition()) << what;
    }
    // Gives null when the top controller is of another type, which lets step 4 poll it until the
    // installer appears.
    template <class T>
    std::shared_ptr<T> topAs() {
        return std::dynamic_pointer_cast<T>(navigation->topViewController());
    }
    // Fires the button's action directly, with no touch and no hit testing, so it works wherever
    // the button lies. tapView below goes through the window instead.
    static void press(const UIButtonPtr& button) {
        button->sendActionsForControlEvents(UIControlEventTouchUpInside);
    }
    void tapView(const UIView& view) {
        window->layoutIfNeeded();
        const CGRect b = view.bounds();
        // A null target view means window coordinates, which handleTouch needs. A view with 100 by
        // 40 bounds at origin 0,0 is touched at its own (50, 20), converted.
        const CGPoint p = view.convertPointToView({CGRectGetMidX(b), CGRectGetMidY(b)}, nullptr);
        window->handleTouch(UITouchPhase::Began, p, now());
        window->handleTouch(UITouchPhase::Ended, p, now());
        advance(0.5);
    }
    void tapItem(UICollectionView& collection, NSInteger item, NSInteger section = 0) {
        window->layoutIfNeeded();
        // The position comes from the layout and not from a cell. Nothing is scrolled here, so the
        // item must already be on screen for the touch to reach it.
        auto attributes =
            collection.layoutAttributesForItemAtIndexPath(NSIndexPath::indexPathForItem(item, section));
        ASSERT_TRUE(attributes);
        const CGPoint p = collection.convertPointToView(
            {CGRectGetMidX(attributes->frame), CGRectGetMidY(attributes->frame)}, nullptr);
        window->handleTouch(UITouchPhase::Began, p, now());
        window->handleTouch(UITouchPhase::Ended, p, now());
        advance(0.5);
    }
    static std::size_t photoCount() { return PHAsset::fetchAssetsWithOptions(std::nullopt).count(); }

    TempDir data;
    std::unique_ptr<BackendServer> server;
    UIBaseNavigationControllerPtr navigation;
};

TEST_F(ThemeEndToEndTest, FromTheListToTheProfileInSettings) {
    auto& info = PublicUserInfo::getInfo();
    // Set on the shared object before any screen is made, so the gate finds these values when the
    // install button is pressed.
    info.themeinstallshowrewardvideo = true;
    info.themeinstallaldtype = 1;
    info.aldmobpaperdownvideoid = "ca-app-pub-theme/1";

    // The list: the server's theme, its Chinese icon address escaped and loaded.
    navigation->pushViewController(std::make_shared<ThemePaperViewController>(), false);
    advance(1);
    auto list = topAs<ThemePaperViewController>();
    ASSERT_TRUE(list);
    // The collection view is tested first because it may not exist yet while the list is loading.
    until("step 1", [&] { return list->themePaperV->collectionV && !list->themePaperV->listMuArr->empty(); });
    const auto theme = list->themePaperV->listMuArr->front();
    const std::string icon = NSStringCategoryNSString::judgeChineseHandleWithStr(theme->themeIcon);
    // Checks that the address really needs escaping; otherwise finding the escaped key in the
    // cache below would prove nothing.
    EXPECT_NE(icon, theme->themeIcon);
    until("step 2",
          [&] { return WebImageManager::shared().imageCache().imageFromMemoryCacheForKey(icon) != nullptr; });

    // The detail: both wallpapers become photos.
    tapItem(*list->themePaperV->collectionV, 0);
    advance(1);
    auto detail = topAs<ThemePaperDownViewController>();
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->themeTitle, theme->themeTitle);
    press(detail->themePaperDownV->themeDownBtn);
    until("step 3", [&] { return onScreen("下载成功"); });
    EXPECT_EQ(photoCount(), 2u);

    // The gate: an AdMob video whose reward unlocks the theme and opens the installer.
    press(detail->themePaperDownV->themeInstallBtn);
    until("step 4", [&] { return bool(topAs<ThemePaperInstallViewController>()); });
    EXPECT_TRUE(NSUserDefaults::standardUserDefaults().boolForKey("InstallPaper-" + theme->themeTitle));
    auto installer = topAs<ThemePaperInstallViewController>();
    EXPECT_EQ(installer->themeDownStr,
              NSStringCategoryNSString::judgeChineseHandleWithStr(theme->themeDownloadArr.at(1)));

    // Picks 3 and 1, then "全选", once every icon of the grid has arrived.
    const auto& entries = *installer->themeIconListMuArr;
    ASSERT_EQ(entries.size(), 8u);
    until("step 5", [&] {
        for (const auto& entry : entries) {
            const std::string url = NSStringCategoryNSString::judgeChineseHandleWithStr(entry->appIcon);
            if (!WebImageManager::shared().imageCache().imageFromMemoryCacheForKey(url)) return false;
        }
        return true;
    });
    advance(2);  // the push and the ad's closing are over
    tapItem(*installer->installV->collectionV, 3);
    tapItem(*installer->installV->collectionV, 1);
    tapView(*installer->installV->allSelectedBtn);
    // Picks are item indexes counted from 0. Selecting everything keeps 3 and 1 in front and
    // appends the rest in list order: 0, 2, 4, 5, 6, 7.
    EXPECT_EQ(installer->installV->selectedMuArr,
              (std::vector<std::string>{"3", "1", "0", "2", "4", "5", "6", "7"}));

    // Install: the sheet fetches the profile from the installer's server and offers it.
    HandOff::clear();
    tapView(*installer->installV->installBtn);
    tapView(*installer->installV->nowInstallBtn);
    auto safari = std::dynamic_pointer_cast<SFSafariViewController>(navigation->presentedViewController());
    ASSERT_TRUE(safari);
    until("step 6", [&] { return safari->isShowingProfilePrompt(); });
    const std::string name = ToolMgr::getAppDisplayName() + ".mobileconfig";
    EXPECT_EQ(safari->URL(), "http://localhost:" + std::to_string(installer->webServer->port()) + "/" +
                                 stringByAddingPercentEncodingWithAllowedCharacters(
                                     name, NSCharacterSet::URLQueryAllowedCharacterSet()));
    advance(0.5);
    UIViewPtr allow;
    // A std::function because the lambda calls itself by name. It walks the whole tree, and with
    // several matches the last one visited wins.
    std::function<void(const UIViewPtr&)> find = [&](const UIViewPtr& v) {
        if (v->displayedText() == SFSafariViewController::kAllowTitle) allow = v;
        for (const auto& s : v->subviews()) find(s);
    };
    find(safari->view());
    ASSERT_TRUE(allow);
    tapView(*allow);

    // "允许" kept it; it parses, its clips follow the picks, each with its icon.
    ASSERT_EQ(SFSafariViewController::downloadedProfiles(), std::vector<std::string>{name});
    const std::string kept =
        readFile(std::filesystem::path(SFSafariViewController::downloadedProfilesFolder()) / name);
    const char* problem = nullptr;
    auto profile = PropertyListCodec::decodeDictionary(kept, &problem);
    ASSERT_TRUE(profile) << problem;
    const auto& clips = (*profile)["PayloadContent"];
    // The same order as the picks, as numbers: clip 0 must match entry 3, clip 1 entry 1, clip 2
    // entry 0.
    const std::vector<int> order = {3, 1, 0, 2, 4, 5, 6, 7};
    ASSERT_EQ(clips.size(), order.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(clips[i]["Label"], entries[order[i]]->appName);
        EXPECT_EQ(clips[i]["URL"], entries[order[i]]->appUrl);
        // Presence is asserted before the bytes are read, and decoding them shows that they form
        // an image and not just some data.
        ASSERT_TRUE(clips[i].contains("Icon"));
        const auto& bytes = clips[i]["Icon"].get_binary();
        EXPECT_TRUE(UIImage::imageWithData(std::string(bytes.begin(), bytes.end())));
    }

    // "完成": the profiles page.
    UIViewPtr done;
    std::function<void(const UIViewPtr&)> findDone = [&](const UIViewPtr& v) {
        if (v->displayedText() == SFSafariViewController::kDoneTitle) done = v;
        for (const auto& s : v->subviews()) findDone(s);
    };
    findDone(safari->view());
    ASSERT_TRUE(done);
    tapView(*done);
    until("step 7", [&] { return !navigation->presentedViewController(); });
    EXPECT_EQ(HandOff::recordedURLs().back(), BuildSettings::string("profilesPageUrl"));
}

}  // namespace
