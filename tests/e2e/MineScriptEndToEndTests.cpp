// The mine tab's road, as the built application runs it: `wallpaper --headless` with a fresh
// installation folder, scripts/mine.script and scripts/mine-scenario.json, against wallpaper-backend
// on a loopback port. A live wallpaper favourited on its detail is listed in the favourites and opens
// from there; the tutorial opens; the support group's card is handed to QQ (the script checks each).

#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "BuildSettingsTable.hpp"
#include "LocalBackend/BackendServer.hpp"
#include "ScriptRunSupport.hpp"
#include "Support/TestSupport.hpp"

namespace {

namespace fs = std::filesystem;
using namespace script_run;

class MineScriptEndToEndTest : public ScriptRunTest {};

TEST_F(MineScriptEndToEndTest, AFavouriteIsListedAndTheTabsEntriesLeadWhereTheySay) {
    const fs::path binary = fs::path(envPath("WP_BIN_DIR")) / "wallpaper";
    const fs::path source = envPath("WP_SOURCE_DIR");
    ASSERT_TRUE(fs::is_regular_file(binary)) << binary << " is not built";
    const std::string script = readFile(source / "scripts/mine.script");
    ASSERT_NE(script.find("/tmp/wallpaper-mine/"), std::string::npos);
    const fs::path scriptCopy = shots / "mine.script";
    writeFile(scriptCopy, scriptWritingTo(script, shots.path(), "/tmp/wallpaper-mine/"));

    const fs::path log = shots / "wallpaper.log";
    const pid_t pid = spawn(
        {binary.string(), "--headless", "--home", home.path().string(), "--backend", server->baseURL(),
         "--scenario", (source / "scripts/mine-scenario.json").string(), "--script", scriptCopy.string()},
        log);
    ASSERT_GT(pid, 0) << "cannot start " << binary;
    // The script waits about 35 s of real time; the bound only keeps a hung run from hanging the suite.
    const int status = waitForExit(pid, 180);
    ASSERT_EQ(status, 0) << (status < 0 ? "the run did not end\n" : "") << readFile(log);

    const std::size_t steps = screenshotSteps(script);
    EXPECT_GT(steps, 0u);
    EXPECT_EQ(picturesIn(shots.path()), steps);

    // The backend keeps the favourite and was asked for it by the favourites screen.
    const std::string requests = readFile(data / "requests.log");
    EXPECT_NE(requests.find("/liveWallpaper/v3/collect.do"), std::string::npos);
    EXPECT_NE(requests.find("/liveWallpaper/getCollects.do"), std::string::npos);
}

}  // namespace
