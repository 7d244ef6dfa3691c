// Every reader of the installation's files faced with something that is no regular file in the file's
// place: it comes back at once and takes its failure path; what cannot hold data is moved aside where
// the reader owns the file, so that the next start is clean.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Foundation/AppContainer.hpp"
#include "Foundation/Keychain.hpp"
#include "Foundation/NSFileManager.hpp"
#include "Foundation/NSUUID.hpp"
#include "Foundation/NSUserDefaults.hpp"
#include "Support/NonRegularFiles.hpp"
#include "Support/TestSupport.hpp"
#include "UIKit/UIDevice.hpp"

namespace fs = std::filesystem;
using non_regular_files::Kind;

namespace {

constexpr const char* kSuite = "group.org.localdemo.wallpaper";

// Entries of path's folder named "<file name>.damaged-…".
std::vector<fs::path> setAsideBeside(const fs::path& path) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(path.parent_path()))
        if (entry.path().filename().string().rfind(path.filename().string() + ".damaged-", 0) == 0)
            found.push_back(entry.path());
    return found;
}

class NonRegularFileReadersTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(AppContainer::setup(home.path().string()));
        NSUserDefaults::resetStandardUserDefaults();
        UIDevice::currentDevice().reset();
    }
    void TearDown() override {
        NSUserDefaults::resetStandardUserDefaults();
        UIDevice::currentDevice().reset();
        AppContainer::setup();
    }
    TempDir home;
};

TEST_F(NonRegularFileReadersTest, FileContentsFailAtOnceAsNotARegularFile) {
    for (Kind kind : non_regular_files::kAllKinds) {
        SCOPED_TRACE(non_regular_files::kindName(kind));
        const fs::path path = home / (std::string("item-") + std::to_string(int(kind)));
        non_regular_files::make(path, kind);
        non_regular_files::expectReturns(
            [&] {
                NSError error;
                EXPECT_FALSE(NSFileManager::defaultManager().contentsAtPath(path.string(), &error));
                EXPECT_EQ(error.code, NSFileReadUnknownError);
                EXPECT_TRUE(isNotRegularFileError(error));
            },
            kind == Kind::FIFO ? path : fs::path());
        EXPECT_TRUE(non_regular_files::isStill(path, kind)) << "a plain read changes nothing";
    }
    // A file that is merely missing or private is no such case.
    NSError missing;
    EXPECT_FALSE(NSFileManager::defaultManager().contentsAtPath((home / "none").string(), &missing));
    EXPECT_FALSE(isNotRegularFileError(missing));
}

// Readers that own their file set the non-file aside and start afresh; the keychain keeps it and fails
// every operation (its items must never be written over).
TEST_F(NonRegularFileReadersTest, ReadersReturnAtOnceAndTakeTheirFailurePath) {
    struct Reader {
        const char* name;
        std::function<fs::path()> path;
        std::function<void()> read;  // runs on a thread of its own
        bool setsAside;
    };
    const Reader readers[] = {
        {"standard defaults",
         [] { return fs::path(AppContainer::preferencesPath()) / "org.localdemo.wallpaper.plist"; },
         [] {
             NSUserDefaults::resetStandardUserDefaults();
             auto& defaults = NSUserDefaults::standardUserDefaults();
             EXPECT_FALSE(defaults.objectForKey("launched"));
             defaults.setBool(true, "launched");
             EXPECT_TRUE(defaults.synchronize());
         },
         true},
        {"suite defaults",
         [] {
             return fs::path(AppContainer::appGroupPath(kSuite)) / "Library/Preferences" /
                    (std::string(kSuite) + ".plist");
         },
         [] {
             auto suite = NSUserDefaults::initWithSuiteName(kSuite);
             ASSERT_TRUE(suite);
             EXPECT_FALSE(suite->objectForKey("widget"));
             suite->setString("clock", "widget");
             EXPECT_TRUE(suite->synchronize());
         },
         true},
        {"keychain", [] { return fs::path(AppContainer::keychainPath()) / "items.json"; },
         [] {
             std::vector<KeychainItem> found;
             EXPECT_EQ(SecItemCopyMatching({}, &found), errSecIO);
             EXPECT_TRUE(found.empty());
         },
         false},
        {"device identity (JSON)", [] { return fs::path(AppContainer::devicePath()) / "identity.json"; },
         [] {
             UIDevice::currentDevice().reset();
             EXPECT_TRUE(NSUUID::isValidUUIDString(UIDevice::currentDevice().identifierForVendor()));
         },
         true},
    };
    for (const auto& reader : readers) {
        for (Kind kind : non_regular_files::kAllKinds) {
            SCOPED_TRACE(std::string(reader.name) + ", " + non_regular_files::kindName(kind));
            const fs::path path = reader.path();
            fs::create_directories(path.parent_path());
            fs::remove_all(path);
            for (const auto& old : setAsideBeside(path)) fs::remove_all(old);
            non_regular_files::make(path, kind);

            non_regular_files::expectReturns(reader.read, kind == Kind::FIFO ? path : fs::path());

            const auto aside = setAsideBeside(path);
            if (reader.setsAside) {
                ASSERT_EQ(aside.size(), 1u);
                EXPECT_TRUE(non_regular_files::isStill(aside.front(), kind)) << "moved, not changed";
                EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(path))) << "a fresh file in its place";
            } else {
                EXPECT_TRUE(aside.empty());
                EXPECT_TRUE(non_regular_files::isStill(path, kind));
            }
        }
    }
}

}  // namespace
