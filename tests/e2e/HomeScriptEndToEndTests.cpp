// The main road of a new user, as the built application runs it: `wallpaper --headless` with a fresh
// installation folder, scripts/home.script and scripts/home-scenario.json, against wallpaper-backend
// on a loopback port. The hot feed's first wallpaper plays in its detail, and the run ends with a Live
// Photo whose two files exiftool pairs and a static photo in the installation's photo library.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BuildSettingsTable.hpp"
#include "Graphics/UIImage.hpp"
#include "LocalBackend/BackendServer.hpp"
#include "Photos/PhotoLibraryStore.hpp"
#include "Support/MediaFixtures.hpp"
#include "Support/TestSupport.hpp"
#include "e2e/ScriptRunSupport.hpp"

namespace {

namespace fs = std::filesystem;
using namespace script_run;

// The share of the pixels in the upper part of two screenshots of one size (where the wallpaper fills
// the detail, above its buttons) that differ; -1 when either cannot be read or the sizes differ.
double changedShareAbove(const fs::path& first, const fs::path& second, double part) {
    const auto a = UIImage::imageWithContentsOfFile(first.string());
    const auto b = UIImage::imageWithContentsOfFile(second.string());
    if (!a || !b || a->CGImage()->width() != b->CGImage()->width() ||
        a->CGImage()->height() != b->CGImage()->height())
        return -1;
    const int width = a->CGImage()->width();
    const int height = int(a->CGImage()->height() * part);
    long changed = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t p[4], q[4];
            a->CGImage()->pixelRGBA(x, y, p);
            b->CGImage()->pixelRGBA(x, y, q);
            if (std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) > 6) ++changed;
        }
    }
    return double(changed) / (double(width) * height);
}

class HomeScriptEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        BackendServer::Options options;
        options.dataDirectory = data.path().string();
        // The build's own key pairs: the application encrypts with the public halves compiled in.
        options.keysDirectory = std::string(wp_generated::kLocalSettingsDir);
        options.contentDirectory = sharedContentDirectory();
        options.content = ContentGenerator::Options::compact();
        options.quiet = true;
        server = std::make_unique<BackendServer>(options);
        std::string error;
        ASSERT_TRUE(server->start(&error)) << error;
    }

    void TearDown() override {
        if (server) server->stop();
    }

    TempDir data, home, shots;
    std::unique_ptr<BackendServer> server;
};

TEST_F(HomeScriptEndToEndTest, TheScriptedRoadEndsWithALivePhotoPairAndAStaticPhoto) {
    const fs::path binary = fs::path(envPath("WP_BIN_DIR")) / "wallpaper";
    const fs::path source = envPath("WP_SOURCE_DIR");
    ASSERT_TRUE(fs::is_regular_file(binary)) << binary << " is not built";
    const std::string script = readFile(source / "scripts/home.script");
    ASSERT_NE(script.find("/tmp/wallpaper-home/"), std::string::npos);
    const fs::path scriptCopy = shots / "home.script";
    writeFile(scriptCopy, scriptWritingTo(script, "/tmp/wallpaper-home/", shots.path()));

    const fs::path log = shots / "wallpaper.log";
    const pid_t pid = spawn(
        {binary.string(), "--headless", "--home", home.path().string(), "--backend", server->baseURL(),
         "--scenario", (source / "scripts/home-scenario.json").string(), "--script", scriptCopy.string()},
        log);
    ASSERT_GT(pid, 0) << "cannot start " << binary;
    // The script waits about 30 s of real time; the bound only keeps a hung run from hanging the suite.
    const int status = waitForExit(pid, 180);
    ASSERT_EQ(status, 0) << (status < 0 ? "the run did not end\n" : "") << readFile(log);

    // Every screenshot step wrote its picture.
    const std::size_t steps = screenshotSteps(script);
    const std::size_t screenshots = screenshotsIn(shots.path());
    EXPECT_GT(steps, 0u);
    EXPECT_EQ(screenshots, steps);

    // The first wallpaper of the feed plays: a second later its picture has moved.
    const double moved =
        changedShareAbove(shots / "04-live-detail.png", shots / "04b-live-detail-a-second-later.png", 0.7);
    EXPECT_GT(moved, 0.01) << "the detail's wallpaper stood still (share of changed pixels " << moved << ")";

    PhotoLibraryStore library((home / "PhotoLibrary").string());
    ASSERT_TRUE(library.isOpen()) << library.openError();
    const auto assets = library.fetch(PhotoAssetQuery{});
    ASSERT_EQ(assets.size(), 2u);

    const auto& live = assets[0];
    EXPECT_EQ(live.mediaType, PHAssetMediaTypeImage);
    ASSERT_TRUE(live.mediaSubtypes & PHAssetMediaSubtypePhotoLive);
    const std::string still = library.absolutePath(live.photoFile);
    const std::string movie = library.absolutePath(live.videoFile);
    EXPECT_EQ(fs::path(still).extension(), ".JPG");
    EXPECT_EQ(fs::path(movie).extension(), ".MOV");
    const std::string identifier = media_fixtures::exiftool(still, "MediaGroupUUID");
    EXPECT_EQ(identifier.size(), 36u) << "the still carries a content identifier";
    EXPECT_EQ(media_fixtures::exiftool(movie, "ContentIdentifier"), identifier)
        << "exiftool pairs the still and the movie";
    EXPECT_EQ(live.contentIdentifier, identifier);

    const auto& photo = assets[1];
    EXPECT_EQ(photo.mediaType, PHAssetMediaTypeImage);
    EXPECT_FALSE(photo.mediaSubtypes & PHAssetMediaSubtypePhotoLive);
    EXPECT_TRUE(photo.videoFile.empty());
    EXPECT_TRUE(fs::is_regular_file(library.absolutePath(photo.photoFile)));
    EXPECT_GT(media_fixtures::exiftoolJSON(library.absolutePath(photo.photoFile), {"ImageWidth"})
                  .value("ImageWidth", 0),
              0)
        << "exiftool reads the photo";
}

}  // namespace
