// The category browser and the couple sets as the built application runs them: `wallpaper --headless`
// with a fresh installation folder, scripts/categories.script and scripts/home-scenario.json, against
// wallpaper-backend on a loopback port. The two pairs downloaded on the couples screen, the second
// after the unlock prompt and its video, leave four still photos in the installation's photo library.

#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "BuildSettingsTable.hpp"
#include "LocalBackend/BackendServer.hpp"
#include "Photos/PhotoLibraryStore.hpp"
#include "ScriptRunSupport.hpp"
#include "Support/TestSupport.hpp"

namespace {

namespace fs = std::filesystem;
using namespace script_run;

class CategoriesScriptEndToEndTest : public ScriptRunTest {};

TEST_F(CategoriesScriptEndToEndTest, TwoCouplePairsEndAsFourPhotos) {
    const fs::path binary = fs::path(envPath("WP_BIN_DIR")) / "wallpaper";
    const fs::path source = envPath("WP_SOURCE_DIR");
    ASSERT_TRUE(fs::is_regular_file(binary)) << binary << " is not built";
    const std::string script = readFile(source / "scripts/categories.script");
    const std::string folder = "/tmp/wallpaper-categories/";
    ASSERT_NE(script.find(folder), std::string::npos);
    const fs::path scriptCopy = shots / "categories.script";
    writeFile(scriptCopy, scriptWritingTo(script, shots.path(), folder));

    const fs::path log = shots / "wallpaper.log";
    const pid_t pid = spawn(
        {binary.string(), "--headless", "--home", home.path().string(), "--backend", server->baseURL(),
         "--scenario", (source / "scripts/home-scenario.json").string(), "--script", scriptCopy.string()},
        log);
    ASSERT_GT(pid, 0) << "cannot start " << binary;
    // The script waits about 35 s of real time; the bound only keeps a hung run from hanging the suite.
    const int status = waitForExit(pid, 180);
    ASSERT_EQ(status, 0) << (status < 0 ? "the run did not end\n" : "") << readFile(log);

    std::size_t steps = 0;
    for (std::size_t at = 0; (at = script.find("\nscreenshot ", at)) != std::string::npos; ++at) ++steps;
    std::size_t screenshots = 0;
    for (const auto& entry : fs::directory_iterator(shots.path()))
        if (entry.path().extension() == ".png" && entry.file_size() > 0) ++screenshots;
    EXPECT_GT(steps, 0u);
    EXPECT_EQ(screenshots, steps);

    PhotoLibraryStore library((home / "PhotoLibrary").string());
    ASSERT_TRUE(library.isOpen()) << library.openError();
    const auto assets = library.fetch(PhotoAssetQuery{});
    ASSERT_EQ(assets.size(), 4u);
    for (const auto& photo : assets) {
        EXPECT_EQ(photo.mediaType, PHAssetMediaTypeImage);
        EXPECT_FALSE(photo.mediaSubtypes & PHAssetMediaSubtypePhotoLive);
        EXPECT_TRUE(fs::is_regular_file(library.absolutePath(photo.photoFile)));
    }
}

}  // namespace
