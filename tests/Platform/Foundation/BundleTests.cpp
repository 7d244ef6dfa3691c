/*
 * Checks how NSBundle reads its Info.json and finds resources by name and extension. The first
 * test uses the shared main bundle and must leave it as it was; the others build small bundles in
 * a temporary folder. Lookups are confined to the resources folder, and a bad info file leads to
 * an empty dictionary instead of a failure.
 */
#include <filesystem>

#include <gtest/gtest.h>

#include "Foundation/NSBundle.hpp"
#include "Support/TestSupport.hpp"

namespace fs = std::filesystem;

namespace {

TEST(BundleTest, TheMainBundleDescribesTheApplication) {
    NSBundle& bundle = NSBundle::mainBundle();
    EXPECT_EQ(bundle.bundleIdentifier(), "org.localdemo.wallpaper");
    EXPECT_EQ(bundle.objectForInfoDictionaryKey("CFBundleShortVersionString"), "3.2.0");
    EXPECT_EQ(bundle.objectForInfoDictionaryKey("CFBundleDisplayName"), "动态壁纸");
    EXPECT_EQ(bundle.infoDictionary()["CFBundleIcons"]["CFBundlePrimaryIcon"]["CFBundleIconFiles"][0],
              "AppIcon60x60");
    EXPECT_TRUE(bundle.pathForResource("Info", "json"));

    // Writable in memory, as tests and scenarios need.
    const nlohmann::json saved = bundle.infoDictionary();
    // The dictionary is returned by reference, so this write changes the shared bundle for the
    // whole process until the saved copy is put back below.
    bundle.infoDictionary()["CFBundleVersion"] = "99";
    EXPECT_EQ(bundle.objectForInfoDictionaryKey("CFBundleVersion"), "99");
    bundle.infoDictionary() = saved;
}

// Gives each test a fresh Resources folder, plus a file just outside it and a link to that file,
// so a refused lookup cannot be explained by a missing target.
class BundleResourcesTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(dir / "Resources/themes");
        writeFile(dir / "Resources/Info.json", R"({"CFBundleIdentifier": "test.bundle"})");
        writeFile(dir / "Resources/logo.png", "png");
        writeFile(dir / "Resources/themes/list.json", "[]");
        writeFile(dir / "outside.txt", "secret");
        fs::create_symlink(dir / "outside.txt", dir / "Resources/link.txt");
    }
    TempDir dir;
};

TEST_F(BundleResourcesTest, FindsFilesInsideTheResourcesFolderOnly) {
    // The trailing slash must not show up in resourcePath, which the prefix check further down
    // relies on.
    NSBundle bundle((dir / "Resources").string() + "/");
    const std::string root = (dir / "Resources").string();
    EXPECT_EQ(bundle.resourcePath(), root);
    EXPECT_EQ(bundle.bundleIdentifier(), "test.bundle");

    // The extension may come with or without its dot, or as part of the name. "themes//list" and
    // "./logo" would reach existing files, yet they are refused because of how the name is
    // written.
    struct Case {
        const char* name;
        const char* ext;
        bool found;
    } cases[] = {
        {"logo", "png", true},
        {"logo", ".png", true},
        {"logo.png", "", true},
        {"themes/list", "json", true},
        {"logo", "jpg", false},
        {"../outside", "txt", false},
        {"themes/../../outside", "txt", false},
        {"/etc/passwd", "", false},
        {"themes//list", "json", false},
        {"./logo", "png", false},
        {"", "", false},
        {"link", "txt", false},  // a link that leads out of the folder
    };
    for (const auto& c : cases) {
        auto path = bundle.pathForResource(c.name, c.ext);
        EXPECT_EQ(path.has_value(), c.found) << c.name << " . " << c.ext;
        if (path) {
            // Searching backwards from position 0 can only match at the start, so this is a prefix
            // test.
            EXPECT_EQ(path->rfind(root + "/", 0), 0u) << *path;
        }
    }
    EXPECT_EQ(bundle.pathForResource("logo.png"), root + "/logo.png");
}

TEST_F(BundleResourcesTest, AMalformedInfoFileGivesAnEmptyDictionary) {
    // The three cases are broken syntax, valid JSON that is not an object, and an empty file.
    for (const char* bytes : {"{not json", "[1, 2]", ""}) {
        writeFile(dir / "Resources/Info.json", bytes);
        NSBundle bundle((dir / "Resources").string());
        // Checked apart from emptiness, because a null value or an empty array would also report
        // itself as empty.
        EXPECT_TRUE(bundle.infoDictionary().is_object()) << bytes;
        EXPECT_TRUE(bundle.infoDictionary().empty()) << bytes;
        EXPECT_EQ(bundle.bundleIdentifier(), "") << bytes;
    }
}

}  // namespace
