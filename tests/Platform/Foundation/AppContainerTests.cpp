/*
 * Checks AppContainer against real folders on disk: the layout that setup makes, app group
 * folders, the lock that claims a home, and the default home read from the environment. The path
 * getters take no home argument, so each test calls setup on its own TempDir before it reads them.
 * Claiming is separate from setup and is observed from outside, by trying the same lock through a
 * second open file. Environment changes last only as long as a ScopedEnv object.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include <gtest/gtest.h>

#include "Foundation/AppContainer.hpp"
#include "Support/TestSupport.hpp"

namespace fs = std::filesystem;

namespace {

// Masks off the file type bits, so a folder with mode 0700 compares equal to 0700. The struct
// starts zeroed, so a path that stat cannot find does not pass for one with permissions.
unsigned modeOf(const std::string& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

// Sets an environment variable for the scope of a test and puts the old value back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        // The old value is copied into a string because the pointer from getenv may stop being
        // valid once setenv or unsetenv changes the variable.
        if (const char* old = std::getenv(name)) old_ = old;
        // A null value means the variable is absent, which is a different case from an empty
        // string.
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnv() {
        // An empty optional means the variable did not exist before, so it is removed again
        // instead of being left set to an empty value.
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    // Only the pointer is kept and the destructor reads it again, so the name must outlive the
    // object, as a string literal does.
    const char* name_;
    std::optional<std::string> old_;
};

TEST(AppContainerTest, SetupCreatesTheContainerAndTheFoldersBesideIt) {
    TempDir home;
    std::string error;
    ASSERT_TRUE(AppContainer::setup(home.path().string(), &error)) << error;

    const std::string root = home.path().string();
    EXPECT_EQ(AppContainer::home(), root);
    EXPECT_EQ(AppContainer::containerPath(), root + "/Container");
    EXPECT_EQ(NSHomeDirectory(), AppContainer::containerPath());
    EXPECT_EQ(AppContainer::documentsPath(), root + "/Container/Documents");
    EXPECT_EQ(AppContainer::preferencesPath(), root + "/Container/Library/Preferences");
    EXPECT_EQ(AppContainer::cachesPath(), root + "/Container/Library/Caches");
    // Unlike the other paths here, the temporary directory ends in a slash, so callers can append
    // a file name directly.
    EXPECT_EQ(NSTemporaryDirectory(), root + "/Container/tmp/");
    for (const auto& folder :
         {AppContainer::documentsPath(), AppContainer::preferencesPath(), AppContainer::cachesPath(),
          AppContainer::temporaryPath(), AppContainer::keychainPath(), AppContainer::photoLibraryPath(),
          AppContainer::devicePath()}) {
        EXPECT_TRUE(fs::is_directory(folder)) << folder;
    }
    // The keychain folder sits directly under the home, beside Container, so deleting the
    // container does not take it along.
    EXPECT_EQ(fs::path(AppContainer::keychainPath()).parent_path(), home.path());
    EXPECT_EQ(modeOf(AppContainer::keychainPath()), 0700u);

    EXPECT_EQ(NSSearchPathForDirectoriesInDomains(NSDocumentDirectory, NSUserDomainMask, true),
              std::vector<std::string>{AppContainer::documentsPath()});
    // With the last argument false the tilde stays unexpanded, and the path is the same whatever
    // the home is.
    EXPECT_EQ(NSSearchPathForDirectoriesInDomains(NSCachesDirectory, NSUserDomainMask, false),
              std::vector<std::string>{"~/Library/Caches"});
}

TEST(AppContainerTest, SetupAgainRestoresDeletedFoldersAndTightensTheKeychain) {
    TempDir home;
    // The trailing slash must be dropped, or every path built from the home would hold a double
    // slash.
    ASSERT_TRUE(AppContainer::setup(home.path().string() + "/"));
    EXPECT_EQ(AppContainer::home(), home.path().string());
    // Two different repairs are prepared: the container is gone and must be made again, while the
    // keychain folder still exists with mode 0777 and must be set back to 0700.
    fs::remove_all(AppContainer::containerPath());
    fs::permissions(AppContainer::keychainPath(), fs::perms::all);

    ASSERT_TRUE(AppContainer::setup(home.path().string()));
    EXPECT_TRUE(fs::is_directory(AppContainer::preferencesPath()));
    EXPECT_EQ(modeOf(AppContainer::keychainPath()), 0700u);
}

TEST(AppContainerTest, SetupFailsWithAMessageWhenAFileIsInTheWay) {
    TempDir dir;
    writeFile(dir / "home", "not a folder");
    std::string error;
    EXPECT_FALSE(AppContainer::setup((dir / "home").string(), &error));
    // The message has to name the path that failed; the position in the text does not matter.
    EXPECT_NE(error.find("home"), std::string::npos) << error;
}

TEST(AppContainerTest, AppGroupFoldersAreCreatedOnlyForPlainSuiteNames) {
    TempDir home;
    ASSERT_TRUE(AppContainer::setup(home.path().string()));
    const std::string group = AppContainer::appGroupPath("group.org.localdemo.wallpaper");
    EXPECT_EQ(group, home.path().string() + "/AppGroups/group.org.localdemo.wallpaper");
    EXPECT_TRUE(fs::is_directory(group));

    // The last name is built with an explicit length of 5, because a plain literal would end at
    // the zero byte and become the acceptable name "nul".
    for (const std::string& bad :
         std::vector<std::string>{"", ".", "..", "a/b", "../escape", std::string("nul\0x", 5)}) {
        EXPECT_EQ(AppContainer::appGroupPath(bad), "") << bad;
    }
    // Joined to the AppGroups folder, "../escape" would end up here, directly in the home.
    EXPECT_FALSE(fs::exists(home.path() / "escape"));
}

// Whether another open file holds the lock on the home's claim file.
bool claimedElsewhere(const fs::path& home) {
    // Without O_CREAT a missing claim file stays missing and counts as not claimed, so the probe
    // never alters the home it looks at.
    const int fd = ::open((home / AppContainer::kClaimFileName).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    // A flock lock belongs to the open file and not to the process, so this second open conflicts
    // even with a lock held by the same process. LOCK_NB makes it fail at once instead of waiting.
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return held;
}

// A process owns one home at a time, through a lock on a file there; nothing else is made in the home.
TEST(AppContainerTest, AClaimHoldsTheHomesLockUntilAnotherHomeIsClaimed) {
    TempDir dir;
    const fs::path first = dir / "first";
    const fs::path second = dir / "second";
    ASSERT_TRUE(AppContainer::claim(first.string()));
    EXPECT_TRUE(claimedElsewhere(first));
    EXPECT_EQ(std::distance(fs::directory_iterator(first), fs::directory_iterator()), 1) << "only the lock";
    EXPECT_TRUE(AppContainer::claim(first.string())) << "claiming it again changes nothing";
    EXPECT_TRUE(claimedElsewhere(first));

    ASSERT_TRUE(AppContainer::claim(second.string()));
    EXPECT_TRUE(claimedElsewhere(second));
    // Claiming the second home let go of the first, which is also what allows the lock below to
    // succeed.
    EXPECT_FALSE(claimedElsewhere(first));

    // Held by another open file, as another process would hold it.
    const int other = ::open((first / AppContainer::kClaimFileName).c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
    std::string error;
    EXPECT_FALSE(AppContainer::claim(first.string(), &error));
    EXPECT_EQ(error, "the installation in " + first.string() + " is in use by another process");
    EXPECT_TRUE(claimedElsewhere(second)) << "a refused claim keeps the one before";
    ::close(other);

    // A link in the claim file's place is not followed.
    const fs::path linked = dir / "linked";
    fs::create_directories(linked);
    // The link points to a file that does not exist. Opening through it with creation allowed
    // would make that file, which the last check rules out.
    fs::create_symlink(dir / "elsewhere", linked / AppContainer::kClaimFileName);
    EXPECT_FALSE(AppContainer::claim(linked.string(), &error));
    EXPECT_FALSE(fs::exists(dir / "elsewhere"));
}

TEST(AppContainerTest, DefaultHomeFollowsXdgDataHomeThenHome) {
    struct Case {
        const char* xdg;
        const char* home;
        const char* expected;
    } cases[] = {
        {"/data", "/home/u", "/data/wallpaper"},
        {nullptr, "/home/u", "/home/u/.local/share/wallpaper"},
        {"relative/ignored", "/home/u", "/home/u/.local/share/wallpaper"},
        {"", "/home/u", "/home/u/.local/share/wallpaper"},
    };
    for (const auto& c : cases) {
        // Both objects are destroyed at the end of each round, so every case starts from the real
        // environment. A relative or empty XDG_DATA_HOME counts as unset and falls back to HOME.
        ScopedEnv xdg("XDG_DATA_HOME", c.xdg);
        ScopedEnv userHome("HOME", c.home);
        EXPECT_EQ(AppContainer::defaultHome(), c.expected) << (c.xdg ? c.xdg : "(unset)");
    }
}

}  // namespace
