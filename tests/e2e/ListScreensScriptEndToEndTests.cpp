// The list screens the home tab opens, as the built application runs them: `wallpaper --headless` with
// a fresh installation folder on scripts/list-screens.script against wallpaper-backend on a loopback
// port, on each screen class. The script checks its own texts (a failed step ends the run non-zero):
// home → the live sorts → a live detail and back → another sort → home → a banner's group → a static
// detail and back → home.

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "ScriptRunSupport.hpp"

namespace {

using namespace script_run;

class ListScreensScriptEndToEndTest : public ScriptRunTest,
                                      public ::testing::WithParamInterface<const char*> {};

TEST_P(ListScreensScriptEndToEndTest, TheScriptedRoadThroughTheListScreensRunsToItsEnd) {
    const fs::path binary = fs::path(envPath("WP_BIN_DIR")) / "wallpaper";
    const fs::path source = envPath("WP_SOURCE_DIR");
    ASSERT_TRUE(fs::is_regular_file(binary)) << binary << " is not built";
    const std::string script = readFile(source / "scripts/list-screens.script");
    const std::string folder = "/tmp/wallpaper-list-screens/";
    ASSERT_NE(script.find(folder), std::string::npos);
    const fs::path scriptCopy = shots / "list-screens.script";
    writeFile(scriptCopy, scriptWritingTo(script, shots.path(), folder));

    const fs::path log = shots / "wallpaper.log";
    const pid_t pid =
        spawn({binary.string(), "--headless", "--device", GetParam(), "--home", home.path().string(),
               "--backend", server->baseURL(), "--scenario", (source / "scripts/home-scenario.json").string(),
               "--script", scriptCopy.string()},
              log);
    ASSERT_GT(pid, 0) << "cannot start " << binary;
    // The script waits about 35 s of real time; the bound only keeps a hung run from hanging the suite.
    const int status = waitForExit(pid, 180);
    ASSERT_EQ(status, 0) << (status < 0 ? "the run did not end\n" : "") << readFile(log);

    const std::size_t steps = screenshotSteps(script);
    EXPECT_GT(steps, 0u);
    EXPECT_EQ(picturesIn(shots.path()), steps);
}

INSTANTIATE_TEST_SUITE_P(ScreenClasses, ListScreensScriptEndToEndTest, ::testing::Values("x", "8", "se"));

}  // namespace
