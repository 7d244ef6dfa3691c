// The creation studio's makers against wallpaper-backend on a loopback port, from a seeded photo library
// through the pickers: a clip saved as a Live Photo and as a three-stack one (the pairs checked with
// exiftool and ffprobe), a three-photo slideshow saved as a Live Photo, and a calendar over one of the
// server's backgrounds saved as a photo.

#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "AVFoundation/AudioOutput.hpp"
#include "BuildSettingsTable.hpp"
#include "Creation/CalendarPaperViewController.hpp"
#include "Creation/FlashingPhotoViewController.hpp"
#include "Creation/FlashingPlayViewController.hpp"
#include "Creation/RotateMakeViewController.hpp"
#include "Creation/RotatePhotoViewController.hpp"
#include "Creation/VideoMakedViewController.hpp"
#include "Creation/VideoToLivePhotoViewController.hpp"
#include "LocalBackend/BackendServer.hpp"
#include "Modules/Creation/Makers/MakersTestSupport.hpp"
#include "Photos/PhotoLibrarySeed.hpp"

namespace {

// Falls back to the system's temporary directory when XDG_DATA_HOME is unset or empty. The folder
// lies outside the test's own TempDir, so generated content outlives one test, and the format
// number in its name gives each content format a folder of its own.
std::string sharedContentDirectory() {
    const char* home = std::getenv("XDG_DATA_HOME");
    const std::string base = home && *home ? home : std::filesystem::temp_directory_path().string();
    return base + "/local-backend-tests/content-" + std::to_string(ContentGenerator::kFormat);
}

// Gives each test its own backend and a library of two clips and three photos. The tests push a
// picker, act on it, and poll with settle until the screen or the library reaches the expected
// state, because loading and saving finish later than the tap that starts them.
class MakersEndToEndTest : public MakersTest {
protected:
    void SetUp() override {
        MakersTest::SetUp();
        AudioOutput::setDeviceAllowed(false);
        BackendServer::Options options;
        options.dataDirectory = data.path().string();
        options.keysDirectory = std::string(wp_generated::kLocalSettingsDir);
        options.contentDirectory = sharedContentDirectory();
        options.content = ContentGenerator::Options::compact();
        options.quiet = true;
        server = std::make_unique<BackendServer>(options);
        std::string error;
        ASSERT_TRUE(server->start(&error)) << error;
        // Reached only after a successful start, since a failed ASSERT returns from SetUp; the
        // address therefore belongs to a running server. It has to be set before a test pushes a
        // screen that asks the backend for something.
        BuildSettings::setBackendOverride(server->baseURL());

        // The library as a run's scenario seeds it: two clips with sound and three photos.
        const auto samples = home.path() / "samples";
        std::filesystem::create_directories(samples);
        // makeClip reports success as an empty string, so a failure prints its text. The two clips
        // have mirrored sizes, which lets the tests tell from a saved movie which clip it was made
        // from.
        ASSERT_EQ(media_fixtures::makeClip((samples / "portrait.mp4").string(),
                                           {.width = 72, .height = 128, .seconds = 1.5, .audio = true}),
                  "");
        ASSERT_EQ(media_fixtures::makeClip((samples / "landscape.mp4").string(),
                                           {.width = 128, .height = 72, .seconds = 1.5, .audio = true}),
                  "");
        // Each photo gets its own colour: the last three arguments run (200, 80, 55), (120, 80,
        // 135) and (40, 80, 215).
        const std::uint8_t shades[] = {200, 120, 40};
        for (int i = 0; i < 3; ++i)
            writeFile(samples / ("photo-" + std::to_string(i) + ".jpg"),
                      *UIImageJPEGRepresentation(solidImage(90, 160, shades[i], 80, 255 - shades[i]), 0.9));
        // The order of names matters: the tests pick clips by position and expect the landscape
        // one at item 0 and the portrait one at item 1. The count of 5 shows that no file was
        // skipped.
        ASSERT_EQ(PhotoLibrarySeed::seedOnce(
                      PHPhotoLibrary::sharedPhotoLibrary()->store(),
                      {"landscape.mp4", "portrait.mp4", "photo-0.jpg", "photo-1.jpg", "photo-2.jpg"},
                      {samples.string()}, NSDate::date().timeIntervalSince1970()),
                  5u);
    }
    // The base class is torn down while the server still runs. googletest calls this even after
    // SetUp stopped at a failed ASSERT, hence the check of the pointer.
    void TearDown() override {
        MakersTest::TearDown();
        if (server) server->stop();
        server.reset();
    }

    static void tap(const UIButtonPtr& button) {
        button->sendActionsForControlEvents(UIControlEventTouchUpInside);
    }
    // The still and the movie of a library Live Photo carry one identifier, as exiftool reads them.
    static void expectPairedByExiftool(const PhotoAssetRecord& asset) {
        auto& store = PHPhotoLibrary::sharedPhotoLibrary()->store();
        const std::string still =
            media_fixtures::exiftool(store.absolutePath(asset.photoFile), "MediaGroupUUID");
        const std::string movie =
            media_fixtures::exiftool(store.absolutePath(asset.videoFile), "ContentIdentifier");
        // Two empty strings would compare equal, so an identifier must be present before the
        // comparison means anything.
        EXPECT_FALSE(still.empty());
        EXPECT_EQ(still, movie);
        EXPECT_EQ(still, asset.contentIdentifier);
    }
    // Takes the first video stream, passing over the sound. Without one it returns {0, 0}, which
    // fails the caller's size comparison instead of throwing.
    static std::pair<int, int> videoSize(const std::string& path) {
        const auto probed = media_fixtures::ffprobeJSON(path);
        for (const auto& stream : probed.value("streams", nlohmann::json::array()))
            if (stream["codec_type"] == "video")
                return {stream["width"].get<int>(), stream["height"].get<int>()};
        return {0, 0};
    }

    TempDir data;
    // Declared after data, so it is destroyed before the folder it works in.
    std::unique_ptr<BackendServer> server;
};

TEST_F(MakersEndToEndTest, ASeededClipBecomesALivePhotoThroughThePicker) {
    auto picker = push(std::make_shared<VideoMakedViewController>());
    ASSERT_TRUE(settle([&] { return picker->dataArr.size() == 2; }));
    picker->tapVideoMakeCellSelectAction(NSIndexPath::indexPathForItem(1, 0));  // the portrait clip
    ASSERT_TRUE(settle(
        [&] { return std::dynamic_pointer_cast<VideoToLivePhotoViewController>(topScreen()) != nullptr; }));
    auto maker = std::dynamic_pointer_cast<VideoToLivePhotoViewController>(topScreen());
    tap(maker->saveAlbumBtn);
    // Waits for the asset and also for the loading view to go, so the save has finished on the
    // screen as well as in the library.
    ASSERT_TRUE(settle([&] { return livePhotos().size() == 1 && !maker->lottieLoadingView; }));
    const auto asset = livePhotos()[0];
    expectPairedByExiftool(asset);
    EXPECT_EQ(videoSize(PHPhotoLibrary::sharedPhotoLibrary()->store().absolutePath(asset.videoFile)),
              std::make_pair(72, 128));
}

TEST_F(MakersEndToEndTest, SeededClipsBecomeThreeStackLivePhotosOfTheComposedSizes) {
    // A landscape source gives W × 3H; a portrait one W × H.
    const struct {
        NSInteger item;
        // The landscape clip is 128 × 72, so three stacked heights give 128 × 216; the portrait
        // clip keeps its 72 × 128.
        std::pair<int, int> size;
    } cases[] = {{0, {128, 216}}, {1, {72, 128}}};
    // Both rounds save into one library, so the second waits for two Live Photos, not one.
    std::size_t saved = 0;
    for (const auto& c : cases) {
        auto picker = push(std::make_shared<RotatePhotoViewController>());
        ASSERT_TRUE(settle([&] { return picker->dataArr.size() == 2; }));
        picker->tapVideoMakeCellSelectAction(NSIndexPath::indexPathForItem(c.item, 0));
        ASSERT_TRUE(settle(
            [&] { return std::dynamic_pointer_cast<RotateMakeViewController>(topScreen()) != nullptr; }));
        auto maker = std::dynamic_pointer_cast<RotateMakeViewController>(topScreen());
        tap(maker->saveAlbumBtn);
        ASSERT_TRUE(
            settle([&] { return livePhotos().size() == saved + 1 && !maker->lottieLoadingView; }, 120));
        ++saved;
        // The composed movie is measured first and the library's copy below, so a wrong size shows
        // whether composing or saving changed it.
        EXPECT_EQ(videoSize(RotateMakeViewController::stackedMoviePath()), c.size) << c.item;
        const auto asset = livePhotos().back();
        expectPairedByExiftool(asset);
        EXPECT_EQ(videoSize(PHPhotoLibrary::sharedPhotoLibrary()->store().absolutePath(asset.videoFile)),
                  c.size);
        // Returns to the root so that the next round's picker is not pushed on top of this maker.
        navigation->popToRootViewControllerAnimated(false);
        advance(0.5);
    }
}

TEST_F(MakersEndToEndTest, AThreePhotoSlideshowIsSavedAsALivePhoto) {
    auto picker = push(std::make_shared<FlashingPhotoViewController>());
    ASSERT_EQ(picker->phAssetMuArr.size(), 3u);
    // The photos are tapped in an order other than the library's.
    for (NSInteger item : {2, 0, 1})
        picker->tapFlashingPhotoCellSelectAction(NSIndexPath::indexPathForItem(item, 0),
                                                 *picker->flashingPhotoCV->mainCV);
    ASSERT_TRUE(settle([&] {
        return !picker->flashingPhotoCV->makeLivePhotoBtn->isHidden() && picker->selectImgMuDic.size() == 3;
    }));
    tap(picker->flashingPhotoCV->makeLivePhotoBtn);
    advance(0.5);
    auto play = std::dynamic_pointer_cast<FlashingPlayViewController>(topScreen());
    ASSERT_TRUE(play);
    // The save button becomes enabled once the movie is ready, so movieURL is probed only after
    // this wait.
    ASSERT_TRUE(settle([&] { return play->saveAlbumBtn->isEnabled(); }, 120));
    EXPECT_EQ(media_fixtures::ffprobeVideoFrameTimes(play->movieURL), (std::vector<double>{0, 1.0, 1.5}));
    EXPECT_EQ(videoSize(play->movieURL), std::make_pair(1120, 2436));
    tap(play->saveAlbumBtn);
    ASSERT_TRUE(settle([&] { return livePhotos().size() == 1; }));
    expectPairedByExiftool(livePhotos()[0]);
}

TEST_F(MakersEndToEndTest, ACalendarOverTheServersBackgroundIsSaved) {
    auto screen = std::make_shared<CalendarPaperViewController>();
    screen->calendarPaperIndex = 2;
    push(screen);
    auto& v = *screen->calendarPaperV;
    // Each poll forces a layout pass, then checks that the list of backgrounds has arrived and
    // that the chosen picture is in its view; saving waits for both.
    ASSERT_TRUE(settle([&] {
        window->layoutIfNeeded();
        return !v.listMuArr.empty() && v.calendarBgIV->image() != nullptr;
    })) << v.listMuArr.size()
        << " backgrounds, image " << (v.calendarBgIV->image() != nullptr);
    tap(v.saveBtn);
    // Three seeded photos plus the calendar make four; the clips are not images and do not count.
    ASSERT_TRUE(settle([&] { return libraryAssets(PHAssetMediaTypeImage).size() == 4; }));
    EXPECT_TRUE(settle([] { return onScreen("保存成功"); }, 10));
    PhotoAssetQuery newest;
    newest.newestFirst = true;
    newest.mediaType = PHAssetMediaTypeImage;
    const auto saved = PHPhotoLibrary::sharedPhotoLibrary()->store().fetch(newest)[0];
    EXPECT_EQ(saved.pixelWidth, 235 * 3);
    // In points, 812 - 88 - 141 - 10.96 is about 572.04; at three pixels a point that is about
    // 1716.1, and the tolerance of 1.5 leaves room for rounding to whole pixels.
    EXPECT_NEAR(double(saved.pixelHeight), (812.0 - 88 - 141 - 9 * 812.0 / 667) * 3, 1.5);
}

}  // namespace
