// The built application refuses a scenario it cannot use before it starts anything.

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "Support/MediaFixtures.hpp"
#include "Support/TestSupport.hpp"

namespace {

namespace fs = std::filesystem;
using media_fixtures::shellQuote;

// The status stays -1 when the program could not be launched or was ended by a signal, so it
// cannot be confused with an exit code.
struct Outcome {
    int status = -1;
    std::string output;  // standard output and error together
};

// The arguments go to a shell as they are, so callers quote their paths.
Outcome runWallpaper(const std::string& arguments) {
    const char* bin = std::getenv("WP_BIN_DIR");
    const fs::path binary = fs::path(bin ? bin : "") / "wallpaper";
    Outcome run;
    FILE* pipe = popen((shellQuote(binary.string()) + " " + arguments + " 2>&1").c_str(), "r");
    if (!pipe) return run;
    char buffer[4096];
    // Reads to the end of the output before pclose, so the program can't stall on a full pipe
    // while it is being waited for.
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.output.append(buffer, n);
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

TEST(ScenarioEndToEndTest, AScenarioWithAWrongTypeOrNoFileIsRefusedAtStart) {
    ASSERT_TRUE(fs::is_regular_file(fs::path(std::getenv("WP_BIN_DIR")) / "wallpaper")) << "not built";
    TempDir dir;
    writeFile(dir / "bad.json", R"({"photos": {"asked": "yes"}})");
    const struct {
        fs::path scenario;
        // Only the start of the output is compared: the second message stops at the bracket,
        // before the reason. That case passes a directory where a file is expected.
        std::string message;
    } cases[] = {
        {dir / "bad.json", "wallpaper: scenario: photos.asked must be a boolean\n"},
        {dir.path(), "wallpaper: scenario: cannot read " + dir.path().string() + " ("},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scenario);
        const Outcome run = runWallpaper("--scenario " + shellQuote(c.scenario.string()) +
                                         " --headless --home " + shellQuote((dir / "home").string()));
        EXPECT_EQ(run.status, 2) << run.output;
        EXPECT_EQ(run.output.rfind(c.message, 0), 0u) << run.output;
    }
    // The home folder was named on both command lines but never created here, so its absence shows
    // the refusal came first.
    EXPECT_FALSE(fs::exists(dir / "home")) << "nothing was started";
}

}  // namespace
