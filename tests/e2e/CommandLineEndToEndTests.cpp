// The built programs at their command line: the application refuses a scenario it cannot use before it
// starts anything, and the README's tables list every option the programs take.

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "Support/MediaFixtures.hpp"
#include "Support/ReadmeSupport.hpp"
#include "Support/TestSupport.hpp"

namespace {

namespace fs = std::filesystem;
using media_fixtures::shellQuote;

struct Outcome {
    int status = -1;
    std::string output;  // standard output and error together
};

Outcome run(const std::string& program, const std::string& arguments) {
    const char* bin = std::getenv("WP_BIN_DIR");
    const fs::path binary = fs::path(bin ? bin : "") / program;
    Outcome run;
    FILE* pipe = popen((shellQuote(binary.string()) + " " + arguments + " 2>&1").c_str(), "r");
    if (!pipe) return run;
    char buffer[4096];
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
        std::string message;
    } cases[] = {
        {dir / "bad.json", "wallpaper: scenario: photos.asked must be a boolean\n"},
        {dir.path(), "wallpaper: scenario: cannot read " + dir.path().string() + " ("},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scenario);
        const Outcome refused =
            run("wallpaper", "--scenario " + shellQuote(c.scenario.string()) + " --headless --home " +
                                 shellQuote((dir / "home").string()));
        EXPECT_EQ(refused.status, 2) << refused.output;
        EXPECT_EQ(refused.output.rfind(c.message, 0), 0u) << refused.output;
    }
    EXPECT_FALSE(fs::exists(dir / "home")) << "nothing was started";
}

// Each program's options table in the README lists exactly the options its --help lists, and the
// backend's row of --fault every fault kind.
TEST(CommandLineEndToEndTest, TheReadmeListsEveryOptionOfBothPrograms) {
    const std::string options = readme::section("Options");
    const std::size_t backendPart = options.find("`wallpaper-backend`:");
    ASSERT_NE(backendPart, std::string::npos) << "no table of the backend's options";
    const struct {
        const char* program;
        std::string table;
    } programs[] = {
        {"wallpaper", options.substr(0, backendPart)},
        {"wallpaper-backend", options.substr(backendPart)},
    };
    static const std::regex helpLine(R"(^  (--[a-z-]+))");
    for (const auto& p : programs) {
        SCOPED_TRACE(p.program);
        const Outcome help = run(p.program, "--help");
        ASSERT_EQ(help.status, 0) << help.output;
        std::set<std::string> offered;
        std::istringstream lines(help.output);
        for (std::string line; std::getline(lines, line);)
            if (std::smatch m; std::regex_search(line, m, helpLine)) offered.insert(m[1]);
        ASSERT_FALSE(offered.empty()) << help.output;
        std::set<std::string> documented;
        for (const std::string& form : readme::firstColumnNames(p.table))
            documented.insert(form.substr(0, form.find(' ')));
        EXPECT_EQ(documented, offered);
    }

    const Outcome help = run("wallpaper-backend", "--help");
    std::smatch kinds;
    ASSERT_TRUE(std::regex_search(help.output, kinds, std::regex("KIND is ([^;]+);"))) << help.output;
    const std::size_t faultRow = options.find("| `--fault PATH:KIND` |");
    ASSERT_NE(faultRow, std::string::npos);
    const std::string row = options.substr(faultRow, options.find('\n', faultRow) - faultRow);
    const std::string listed = kinds[1];
    static const std::regex kind("[a-z]+(:[A-Za-z]+)?");
    for (std::sregex_iterator it(listed.begin(), listed.end(), kind), end; it != end; ++it) {
        if (it->str() == "or") continue;
        EXPECT_NE(row.find("`" + it->str() + "`"), std::string::npos)
            << it->str() << " is missing from: " << row;
    }
}

}  // namespace
