// The built programs at their command line: the application refuses a scenario it cannot use before it
// starts anything, one process at a time owns an installation, and the README's tables list every
// option the programs take.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "Foundation/AppContainer.hpp"
#include "ScriptRunSupport.hpp"
#include "Support/MediaFixtures.hpp"
#include "Support/ReadmeSupport.hpp"
#include "Support/TestSupport.hpp"

namespace {

namespace fs = std::filesystem;
using media_fixtures::shellQuote;

struct Outcome {
    int status = -1;
    std::string output;  // standard output and error together, unless asked otherwise
};

// The program's run; with errorsOnly its standard error alone is kept.
Outcome run(const std::string& program, const std::string& arguments, bool errorsOnly = false) {
    const char* bin = std::getenv("WP_BIN_DIR");
    const fs::path binary = fs::path(bin ? bin : "") / program;
    Outcome run;
    const char* streams = errorsOnly ? " 2>&1 >/dev/null" : " 2>&1";
    FILE* pipe = popen((shellQuote(binary.string()) + " " + arguments + streams).c_str(), "r");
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

// The lock on an installation's claim file, taken as another process holding it would.
class ClaimProbe {
public:
    explicit ClaimProbe(const fs::path& home)
        : fd_(::open((home / AppContainer::kClaimFileName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {}
    ~ClaimProbe() {
        if (fd_ >= 0) ::close(fd_);
    }
    ClaimProbe(const ClaimProbe&) = delete;
    ClaimProbe& operator=(const ClaimProbe&) = delete;
    // Takes the lock when nobody holds it.
    bool take() { return fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) == 0; }
    // Whether another holds it (the lock is not kept).
    bool isHeldElsewhere() {
        if (!take()) return true;
        ::flock(fd_, LOCK_UN);
        return false;
    }

private:
    int fd_;
};

// Every entry below the folder: its size (0 for a folder) and last change.
std::map<std::string, std::pair<std::uintmax_t, fs::file_time_type>> treeOf(const fs::path& folder) {
    std::map<std::string, std::pair<std::uintmax_t, fs::file_time_type>> tree;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        tree[fs::relative(entry.path(), folder).string()] = {entry.is_regular_file() ? entry.file_size() : 0,
                                                             entry.last_write_time()};
    return tree;
}

std::size_t handedURLs(const fs::path& home) {
    std::size_t count = 0;
    if (fs::is_directory(home / "IncomingURLs"))
        for (const auto& entry : fs::directory_iterator(home / "IncomingURLs"))
            count += entry.path().extension() == ".url";
    return count;
}

bool waitFor(const std::function<bool()>& condition, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

std::string closedBackend() {
    return "http://127.0.0.1:" + std::to_string(closedPort());
}

constexpr const char* kLanding = "Container/Library/Caches/.landing-6F1C2A3B-0000-4000-8000-000000000001";
constexpr const char* kSettingsWrite = "Container/Library/Preferences/.org.localdemo.wallpaper.plist.tmp-0123456789ab";

// A second start on an installation another process owns says so on standard error and stops before it
// touches anything (no sweep of the owner's work, no folders, no writes); a URL is still handed over.
TEST(InstallationOwnerEndToEndTest, ASecondStartOnAnOwnedInstallationTouchesNothing) {
    TempDir dir;
    const fs::path home = dir / "home";
    fs::create_directories(home / "Container/Library/Caches");
    fs::create_directories(home / "Container/Library/Preferences");
    writeFile(home / kLanding, "the owner's download");
    writeFile(home / kSettingsWrite, "the owner's settings write");
    ClaimProbe owner(home);
    ASSERT_TRUE(owner.take());
    const auto before = treeOf(home);

    const Outcome second = run("wallpaper",
                               "--headless --home " + shellQuote(home.string()) + " --backend " + closedBackend(),
                               /*errorsOnly=*/true);
    EXPECT_EQ(second.status, 1);
    EXPECT_EQ(second.output, "wallpaper: the installation in " + home.string() + " is in use by another process\n");
    EXPECT_EQ(treeOf(home), before) << "the second start touched the installation";

    const Outcome handed = run("wallpaper", "--home " + shellQuote(home.string()) + " --open-url wx://pay");
    EXPECT_EQ(handed.status, 0) << handed.output;
    EXPECT_EQ(handedURLs(home), 1u);
}

// The running application owns its installation: a second start is refused while the owner's work stays,
// a URL handed over reaches the owner, and the kernel lets the claim go when the owner is killed.
TEST(InstallationOwnerEndToEndTest, TheRunningOwnerKeepsItsWorkTakesURLsAndLosesTheClaimWhenKilled) {
    TempDir dir;
    const fs::path home = dir / "home";
    const fs::path binary = fs::path(std::getenv("WP_BIN_DIR")) / "wallpaper";
    const pid_t owner = script_run::spawn(
        {binary.string(), "--headless", "--home", home.string(), "--backend", closedBackend()}, dir / "owner.log");
    ASSERT_GT(owner, 0);
    ASSERT_TRUE(waitFor([&] { return fs::exists(home / AppContainer::kClaimFileName); }, 60));
    ClaimProbe claim(home);
    ASSERT_TRUE(waitFor([&] { return claim.isHeldElsewhere(); }, 60)) << readFile(dir / "owner.log");

    // The owner takes a handed URL from its inbox once its launch (and its launch sweep) is over.
    const Outcome handed = run("wallpaper", "--home " + shellQuote(home.string()) + " --open-url wx://pay");
    ASSERT_EQ(handed.status, 0) << handed.output;
    EXPECT_TRUE(waitFor([&] { return handedURLs(home) == 0; }, 60)) << "the owner never took the URL";
    writeFile(home / kLanding, "the owner's download");

    const Outcome second = run("wallpaper",
                               "--headless --home " + shellQuote(home.string()) + " --backend " + closedBackend(),
                               /*errorsOnly=*/true);
    EXPECT_EQ(second.status, 1) << second.output;
    EXPECT_NE(second.output.find("is in use"), std::string::npos) << second.output;
    EXPECT_EQ(readFile(home / kLanding), "the owner's download");

    ASSERT_EQ(kill(owner, SIGKILL), 0);
    EXPECT_EQ(script_run::waitForExit(owner, 30), 128 + SIGKILL);
    EXPECT_TRUE(claim.take()) << "the claim outlived its owner";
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
