// The template studio's road as the built application runs it: `wallpaper --headless` on each of the
// devices se, 8 and x with scripts/make-template.script and scripts/home-scenario.json, a photo added
// to the fresh installation's library beforehand, against wallpaper-backend on a loopback port. Each
// run ends with a Live Photo whose two files exiftool pairs. With WP_CREATION_SHOTS set to a folder,
// the screenshots are also copied there (one subfolder per device), for looking at them.

#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "BuildSettingsTable.hpp"
#include "Foundation/NSUUID.hpp"
#include "Graphics/UIImage.hpp"
#include "LocalBackend/BackendServer.hpp"
#include "Photos/PhotoLibraryStore.hpp"
#include "Support/MediaFixtures.hpp"
#include "Support/TestSupport.hpp"
#include "e2e/ScriptRunSupport.hpp"

namespace {

namespace fs = std::filesystem;
using namespace script_run;

// Runs the built program as a child process, so the only evidence is its exit status and the files
// it leaves. The backend lives in the test process and is reached through the address on the
// child's command line. The test writes a photo into the installation's library, starts the
// program with a script whose output is redirected, waits for it to end, and then opens the same
// library folder again to inspect the result. The library is open in the test only before and
// after the child's run.
class CreationScriptEndToEndTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        BackendServer::Options options;
        options.dataDirectory = data.path().string();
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

    // One photo, upper half blue and lower half orange, in the installation's library.
    void seedPhoto() {
        // The picture is made in memory and its size repeated in the asset record below, so the
        // two have to be changed together.
        CGImageRef image = CGImage::create(600, 800);
        for (int y = 0; y < 800; ++y)
            for (int x = 0; x < 600; ++x)
                reinterpret_cast<std::uint32_t*>(image->data() + y * image->stride())[x] =
                    y < 400 ? 0xFF20A0E0u : 0xFFE0A020u;
        image->markDirty();
        // The store is a local object, so it is gone when this function returns and the program
        // opens the library afterwards. The folder has to be the same one the test reads at the
        // end.
        PhotoLibraryStore library((home / "PhotoLibrary").string());
        ASSERT_TRUE(library.isOpen()) << library.openError();
        NewPhotoAsset asset;
        asset.localIdentifier = NSUUID::UUIDString() + "/L0/001";
        asset.mediaType = PHAssetMediaTypeImage;
        asset.creationDate = 1767225600;
        asset.pixelWidth = 600;
        asset.pixelHeight = 800;
        asset.photo = PhotoAssetFileSource{"", encodeJPEG(image, 90), false, "JPG", "photo.jpg"};
        NSError error;
        ASSERT_TRUE(library.add({asset}, nullptr, &error)) << error.localizedDescription;
    }

    // Three separate folders: the server's data, the installation, and the script's output with
    // the log. They are declared before the server and so are destroyed after it.
    TempDir data, home, shots;
    std::unique_ptr<BackendServer> server;
};

TEST_P(CreationScriptEndToEndTest, TheMakeTabRoadEndsWithAPairedLivePhoto) {
    const std::string device = GetParam();
    const fs::path binary = fs::path(envPath("WP_BIN_DIR")) / "wallpaper";
    const fs::path source = envPath("WP_SOURCE_DIR");
    ASSERT_TRUE(fs::is_regular_file(binary)) << binary << " is not built";
    seedPhoto();
    // The original text is kept because its screenshot steps are counted later; the program gets a
    // copy that writes into the temporary folder.
    const std::string script = readFile(source / "scripts/make-template.script");
    const fs::path scriptCopy = shots / "make-template.script";
    writeFile(scriptCopy, scriptWritingTo(script, shots.path()));

    // The log sits beside the screenshots, so it is copied along with them when they are kept.
    const fs::path log = shots / "wallpaper.log";
    const pid_t pid =
        spawn({binary.string(), "--headless", "--device", device, "--home", home.path().string(), "--backend",
               server->baseURL(), "--scenario", (source / "scripts/home-scenario.json").string(), "--script",
               scriptCopy.string()},
              log);
    ASSERT_GT(pid, 0) << "cannot start " << binary;
    const int status = waitForExit(pid, 240);
    // Copying comes before the status is asserted, so the pictures of a failed run are kept too.
    // An empty variable counts as unset, and a later run overwrites files of the same name.
    if (const char* keep = std::getenv("WP_CREATION_SHOTS"); keep && *keep) {
        const fs::path to = fs::path(keep) / device;
        fs::create_directories(to);
        fs::copy(shots.path(), to, fs::copy_options::overwrite_existing | fs::copy_options::recursive);
    }
    ASSERT_EQ(status, 0) << (status < 0 ? "the run did not end\n" : "") << readFile(log);

    // The newline in the pattern ties the match to the start of a line, so a mention inside a line
    // is not counted. A script "a\nscreenshot b\nscreenshot c" gives 2. Each step must leave its
    // own PNG that is not empty, so two steps writing to one name would fail the comparison.
    std::size_t steps = 0;
    for (std::size_t at = 0; (at = script.find("\nscreenshot ", at)) != std::string::npos; ++at) ++steps;
    std::size_t screenshots = 0;
    for (const auto& entry : fs::directory_iterator(shots.path()))
        if (entry.path().extension() == ".png" && entry.file_size() > 0) ++screenshots;
    EXPECT_EQ(screenshots, steps);

    PhotoLibraryStore library((home / "PhotoLibrary").string());
    ASSERT_TRUE(library.isOpen()) << library.openError();
    PhotoAssetQuery query;
    // The seeded photo is not a Live Photo and falls out of the query, which leaves exactly the
    // one the run saved.
    query.requiredSubtypes = PHAssetMediaSubtypePhotoLive;
    const auto live = library.fetch(query);
    ASSERT_EQ(live.size(), 1u);
    const std::string still = library.absolutePath(live[0].photoFile);
    const std::string movie = library.absolutePath(live[0].videoFile);
    const std::string identifier = media_fixtures::exiftool(still, "MediaGroupUUID");
    EXPECT_EQ(identifier.size(), 36u);
    EXPECT_EQ(media_fixtures::exiftool(movie, "ContentIdentifier"), identifier);
    // The movie is kept among the user's makes.
    EXPECT_TRUE(fs::is_regular_file(home / "Container/Documents/MyMake/dodoradaduExport.mp4"));
}

// The generator supplies the last part of the test's name, so device "8" appears there as "eight".
// GetParam() still returns "8", which is also the name of its screenshot subfolder.
INSTANTIATE_TEST_SUITE_P(Devices, CreationScriptEndToEndTest, ::testing::Values("se", "8", "x"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "8" ? std::string("eight")
                                                                   : std::string(info.param);
                         });

}  // namespace
