// The detail screens against wallpaper-backend on a loopback port: a live wallpaper opened from a list
// of the server's items and downloaded ends as a Live Photo asset whose two files exiftool pairs by
// their content identifier; a static wallpaper ends as a photo; a truncated video or static picture
// fails with "下载失败" and the next try succeeds.

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <source_location>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "AVFoundation/AudioOutput.hpp"
#include "Backend/FirstTabBarViewModel.hpp"
#include "Backend/SecondTabBarViewModel.hpp"
#include "BuildSettingsTable.hpp"
#include "Detail/PhotoDetailViewController.hpp"
#include "Detail/PhotoDetailViewModel.hpp"
#include "Detail/StaticPaperDetailViewController.hpp"
#include "Foundation/BuildSettings.hpp"
#include "Foundation/Scenario.hpp"
#include "LocalBackend/BackendServer.hpp"
#include "Media/AVPlayerManager.hpp"
#include "Photos/PHAsset.hpp"
#include "Photos/PHPhotoLibrary.hpp"
#include "Support/MediaFixtures.hpp"
#include "Support/ShellTestSupport.hpp"

namespace {

// Presents the real detail screens over a plain root controller, with lists fetched from a server
// in the same process. Each test calls the screen's download action and then waits for an asset in
// the library or a text on screen. The tests count on a library without assets at the start,
// because the mere presence of one is read as success. The failure tests add a fault to the
// server, clear it, and try again on the same screen, so they also cover what a failed download
// leaves behind. The until() helper drives real time and the manual clock together, as nothing
// arrives unless the main loop runs.
std::string sharedContentDirectory() {
    const char* home = std::getenv("XDG_DATA_HOME");
    const std::string base = home && *home ? home : std::filesystem::temp_directory_path().string();
    return base + "/local-backend-tests/content-" + std::to_string(ContentGenerator::kFormat);
}

class DetailEndToEndTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        AudioOutput::setDeviceAllowed(false);
        Scenario::clear();
        PHPhotoLibrary::resetSharedPhotoLibrary();
        // The player manager is one shared object that outlives a test, so players are removed and
        // its appearance state set before each test.
        AVPlayerManager::shareManager().removeAllPlayers();
        AVPlayerManager::shareManager().avplayerAppearOrDis(true);

        BackendServer::Options options;
        options.dataDirectory = data.path().string();
        options.keysDirectory = std::string(wp_generated::kLocalSettingsDir);
        options.contentDirectory = sharedContentDirectory();
        options.content = ContentGenerator::Options::compact();
        options.quiet = true;
        server = std::make_unique<BackendServer>(options);
        std::string error;
        ASSERT_TRUE(server->start(&error)) << error;
        BuildSettings::setBackendOverride(server->baseURL());

        // An empty controller serves as the presenter, so the detail screens need no list screen
        // behind them.
        root = std::make_shared<UIViewController>();
        show(root);
    }

    // The screen is dismissed and released, and the main loop drained, while the server still
    // runs, so that late callbacks do not meet a stopped one. The checks for null cover a SetUp
    // that ended early.
    void TearDown() override {
        if (root && root->presentedViewController()) root->dismissViewControllerAnimated(false);
        advance(1);
        root.reset();
        AVPlayerManager::shareManager().removeAllPlayers();
        advance(0);
        RunLoop::main().drain();
        if (server) server->stop();
        server.reset();
        PHPhotoLibrary::resetSharedPhotoLibrary();
        ShellTest::TearDown();
    }

    // Real time for the server, the players and the media writers; manual time for the rest.
    void until(const std::function<bool()>& condition, double clockStep = 0.1,
               std::source_location caller = std::source_location::current()) {
        // At most 1200 turns of 0.025 s, about 30 s of real time, while the manual clock moves up
        // to 120 s with the default step.
        for (int i = 0; i < 1200 && !condition(); ++i) {
            RunLoop::main().waitFor(condition, 0.025);
            advance(clockStep);
        }
        // A timeout is reported at the caller's line, which the default argument captures at the
        // call, together with the texts then visible. The failure is not fatal, so the test goes
        // on and has to check its results itself.
        if (condition()) return;
        std::string screen;
        for (const auto& text : textsOnScreen()) screen += " [" + text + "]";
        ADD_FAILURE_AT(caller.file_name(), int(caller.line())) << "waited in vain; on screen:" << screen;
    }

    // The first page of the first live category the server lists.
    std::vector<DodoRadaduSuperModelPtr> liveItems() {
        // A separate flag marks the arrival, so an empty answer also ends the wait and is reported
        // as empty, not as a timeout.
        std::vector<SortModelPtr> sorts;
        bool sortsArrived = false;
        SecondTabBarViewModel::getSortModelNetDataArr([&](std::vector<SortModelPtr> models) {
            sorts = std::move(models);
            sortsArrived = true;
        });
        until([&] { return sortsArrived; });
        EXPECT_FALSE(sorts.empty());
        // EXPECT does not stop the function, and front() on an empty vector is undefined, hence
        // the early return.
        if (sorts.empty()) return {};
        std::vector<DodoRadaduSuperModelPtr> items;
        bool arrived = false;
        FirstTabBarViewModel::getLivePaperDataListWithTypeId(
            sorts.front()->sortId, 1, "12", [&](std::vector<DodoRadaduSuperModelPtr> models, int) {
                items = std::move(models);
                arrived = true;
            });
        until([&] { return arrived; });
        EXPECT_FALSE(items.empty());
        return items;
    }

    // The caller must pass a list that is not empty, since the first item supplies the picture.
    // List, index and page numbers are set before presenting, so that the screen has them when it
    // loads. Page 1 of 1 leaves no further page to fetch, and the closing callback returns the
    // opening frame whatever the index.
    PhotoDetailViewControllerPtr openLive(const std::vector<DodoRadaduSuperModelPtr>& items) {
        auto detail = InteractionTranslationViewController::initWithImgUrl<PhotoDetailViewController>(
            items.front()->visitUrl, CGRect{{20, 140}, {110, 200}}, false, 1);
        detail->tagPhotoArr = items;
        detail->currentItemIndex = 0;
        detail->comingType = 4;
        detail->page = 1;
        detail->totalPageCount = 1;
        detail->tapBackToScrollCurrentIndex = [](NSInteger) { return CGRect{{20, 140}, {110, 200}}; };
        root->presentViewController(detail, true);
        advance(1);
        return detail;
    }

    // A static detail screen over the first item of the first static category the server lists.
    void openStatic(StaticPaperDetailViewControllerPtr& opened, std::string* sourceUrl = nullptr) {
        // The screen comes back through a parameter because ASSERT macros need a function
        // returning void. It is assigned last, so after an early exit it is still null, which the
        // tests check.
        StaticPaperListPtr list;
        bool arrived = false;
        std::vector<StaticPapersSuperModelPtr> categories;
        SecondTabBarViewModel::getStaticPaperSynNetDataWithCategoryType(
            0, [&](std::vector<StaticPapersSuperModelPtr> models, std::vector<std::string>) {
                categories = std::move(models);
                arrived = true;
            });
        until([&] { return arrived; });
        ASSERT_FALSE(categories.empty());
        const std::string categoryId = categories.front()->imgId;
        // The flag is reused and must be cleared before the second request, or the next wait would
        // end at once with no list.
        arrived = false;
        SecondTabBarViewModel::getStaticPaperDataListWithTypeId(
            categoryId, 1, 12, [&](std::vector<StaticPapersSuperModelPtr> models, int) {
                list = std::make_shared<std::vector<StaticPapersSuperModelPtr>>(std::move(models));
                arrived = true;
            });
        until([&] { return arrived; });
        ASSERT_TRUE(list && !list->empty());

        auto detail = InteractionTranslationViewController::initWithImgUrl<StaticPaperDetailViewController>(
            list->front()->sourceUrl, CGRect{{20, 140}, {110, 200}}, false, 1);
        // The screen gets the shared pointer itself and not a copy of the vector, so both refer to
        // the same list.
        detail->listDataMuArr = list;
        detail->tapCurrentIndex = 0;
        detail->page = 1;
        detail->totalPageCount = 1;
        detail->listCategoryId = categoryId;
        detail->listPageSize = 12;
        detail->tapBackToScrollCurrentIndex = [](NSInteger) { return CGRect{{20, 140}, {110, 200}}; };
        root->presentViewController(detail, true);
        advance(1);
        if (sourceUrl) *sourceUrl = list->front()->sourceUrl;
        opened = detail;
    }

    // Static, so that the waiting lambdas can call it without capturing the fixture. No fetch
    // options means no filter: whatever the library holds is returned.
    static std::vector<PHAssetPtr> assets() {
        std::vector<PHAssetPtr> out;
        const auto all = PHAsset::fetchAssetsWithOptions(std::nullopt);
        for (std::size_t i = 0; i < all.count(); ++i) out.push_back(all.objectAtIndex(i));
        return out;
    }
    static PHAssetPtr livePhoto() {
        for (const auto& asset : assets())
            if (asset->mediaSubtypes() & PHAssetMediaSubtypePhotoLive) return asset;
        return nullptr;
    }

    TempDir data;
    std::unique_ptr<BackendServer> server;
    std::shared_ptr<UIViewController> root;
};

TEST_F(DetailEndToEndTest, ALiveDownloadEndsAsALivePhotoThatExiftoolPairs) {
    const auto items = liveItems();
    ASSERT_FALSE(items.empty());
    auto detail = openLive(items);
    detail->tapDownloadBtnActionInDetail();
    // The asset and the message are awaited separately, so neither has to come first.
    until([] { return livePhoto() != nullptr; });
    until([&] { return onScreen("已下载到相册"); });

    const auto asset = livePhoto();
    ASSERT_NE(asset, nullptr);
    const std::string still = asset->photoFilePath();
    const std::string movie = asset->videoFilePath();
    ASSERT_TRUE(std::filesystem::is_regular_file(still));
    ASSERT_TRUE(std::filesystem::is_regular_file(movie));
    // The length check keeps two missing identifiers from passing as an equal pair of empty
    // strings.
    const std::string identifier = media_fixtures::exiftool(still, "MediaGroupUUID");
    EXPECT_EQ(identifier.size(), 36u) << "the still carries a content identifier";
    EXPECT_EQ(media_fixtures::exiftool(movie, "ContentIdentifier"), identifier)
        << "exiftool pairs the still and the movie";
}

TEST_F(DetailEndToEndTest, ATruncatedVideoFailsAndTheNextTrySucceeds) {
    const auto items = liveItems();
    ASSERT_FALSE(items.empty());
    std::string error;
    // The part before the last colon is the path to match, with a star for the file's name; the
    // part after it is the kind of fault. It is added before the screen opens, so requests made
    // while opening meet it as well.
    auto fault = Fault::parse("/cdn/live/*.mp4:truncate", &error);
    ASSERT_TRUE(fault) << error;
    server->faults().add(*fault);

    auto detail = openLive(items);
    detail->tapDownloadBtnActionInDetail();
    until([&] { return onScreen(PhotoDetailViewModel::kDownloadFailedText); });
    EXPECT_EQ(livePhoto(), nullptr);

    server->faults().clear();
    advance(5);  // the failure card goes
    // The second try uses the same screen, so it succeeds only if nothing left from the truncated
    // download is taken for the finished video.
    detail->tapDownloadBtnActionInDetail();
    until([] { return livePhoto() != nullptr; });
    ASSERT_NE(livePhoto(), nullptr);
    EXPECT_EQ(media_fixtures::exiftool(livePhoto()->videoFilePath(), "ContentIdentifier"),
              media_fixtures::exiftool(livePhoto()->photoFilePath(), "MediaGroupUUID"));
}

TEST_F(DetailEndToEndTest, AStaticDownloadEndsAsAPhoto) {
    StaticPaperDetailViewControllerPtr detail;
    openStatic(detail);
    ASSERT_TRUE(detail && detail->detailView);
    detail->detailView->tapDownloadBtnActionInDetail();
    until([] { return !assets().empty(); });
    const auto saved = assets();
    // Exactly one asset, and without the Live Photo flag: a static wallpaper must not be saved as
    // a pair.
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0]->mediaType(), PHAssetMediaTypeImage);
    EXPECT_FALSE(saved[0]->mediaSubtypes() & PHAssetMediaSubtypePhotoLive);
    EXPECT_TRUE(std::filesystem::is_regular_file(saved[0]->photoFilePath()));
}

TEST_F(DetailEndToEndTest, ATruncatedStaticPictureIsNotSavedAndTheNextTrySucceeds) {
    std::string sourceUrl;
    StaticPaperDetailViewControllerPtr detail;
    openStatic(detail, &sourceUrl);
    ASSERT_TRUE(detail && detail->detailView);
    const auto path = sourceUrl.find("/cdn/");
    ASSERT_NE(path, std::string::npos) << sourceUrl;
    std::string error;
    auto fault = Fault::parse(sourceUrl.substr(path) + ":truncate", &error);
    ASSERT_TRUE(fault) << error;
    server->faults().add(*fault);

    detail->detailView->tapDownloadBtnActionInDetail();
    until([&] { return onScreen(PhotoDetailViewModel::kDownloadFailedText); });
    EXPECT_TRUE(assets().empty()) << "half a picture is no picture";

    server->faults().clear();
    advance(5);  // the failure toast goes
    detail->detailView->tapDownloadBtnActionInDetail();
    until([] { return !assets().empty(); });
    // One asset after two tries shows that the failed one added nothing, even late.
    EXPECT_EQ(assets().size(), 1u);
}

}  // namespace
