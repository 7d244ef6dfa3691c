// Search as the built application runs it: `wallpaper --headless` with a fresh installation folder,
// scripts/search.script and scripts/home-scenario.json, against wallpaper-backend on a loopback port.
// The search page opens once from home; its results open three times (a typed word sent with the
// return key, a hot word, a category group), each with its page view, and the first two are closed.

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ScriptRunSupport.hpp"

namespace {

using namespace script_run;

using SearchScriptEndToEndTest = ScriptRunTest;

TEST_F(SearchScriptEndToEndTest, ATypedWordAHotWordAndACategoryEachOpenTheirResults) {
    const fs::path binary = fs::path(envPath("WP_BIN_DIR")) / "wallpaper";
    const fs::path source = envPath("WP_SOURCE_DIR");
    ASSERT_TRUE(fs::is_regular_file(binary)) << binary << " is not built";
    const std::string script = readFile(source / "scripts/search.script");
    const std::string folder = "/tmp/wallpaper-search/";
    const fs::path scriptCopy = shots / "search.script";
    writeFile(scriptCopy, scriptWritingTo(script, shots.path(), folder));

    const fs::path log = shots / "wallpaper.log";
    const pid_t pid = spawn(
        {binary.string(), "--headless", "--home", home.path().string(), "--backend", server->baseURL(),
         "--scenario", (source / "scripts/home-scenario.json").string(), "--script", scriptCopy.string()},
        log);
    ASSERT_GT(pid, 0) << "cannot start " << binary;
    // The script waits about 45 s of real time; the bound only keeps a hung run from hanging the suite.
    const int status = waitForExit(pid, 180);
    ASSERT_EQ(status, 0) << (status < 0 ? "the run did not end\n" : "") << readFile(log);

    const std::size_t steps = screenshotSteps(script);
    EXPECT_GT(steps, 0u);
    EXPECT_EQ(picturesIn(shots.path()), steps);

    std::vector<std::string> searchRecords;
    for (const auto& record : jsonLines(home / "Container/Library/Analytics/events.jsonl")) {
        if (!record.is_object()) continue;
        if (record.value("event", "") == "SearchPageShowEvent") searchRecords.push_back("search page");
        if (record.value("page", "") == "动态壁纸搜索结果页")
            searchRecords.push_back("results " + record.value("kind", ""));
    }
    EXPECT_EQ(searchRecords,
              (std::vector<std::string>{"search page", "results pageBegin", "results pageEnd",
                                        "results pageBegin", "results pageEnd", "results pageBegin"}));
}

}  // namespace
