#include <gtest/gtest.h>

#include "Foundation/BuildSettings.hpp"
#include "Foundation/CommandLine.hpp"
#include "Foundation/Scenario.hpp"
#include "Support/TestSupport.hpp"

namespace {

class BuildSettingsTest : public ::testing::Test {
protected:
    void TearDown() override { BuildSettings::clearOverrides(); }
};

TEST_F(BuildSettingsTest, ReferencesExpandAndTheBackendOverrideReplacesEveryApiBase) {
    const std::string live = BuildSettings::string("liveApiBase");
    EXPECT_EQ(live, BuildSettings::backend());
    EXPECT_EQ(BuildSettings::string("staticApiBase"), live + "/dynamic-wallpaper-api");
    EXPECT_EQ(BuildSettings::string("userApiBase"), BuildSettings::string("commonApiBase") + "/app-user-api");

    BuildSettings::setBackendOverride("http://127.0.0.1:9999/");
    EXPECT_EQ(BuildSettings::string("staticApiBase"), "http://127.0.0.1:9999/dynamic-wallpaper-api");
    EXPECT_EQ(BuildSettings::string("commonApiBase").rfind("http://127.0.0.1:9999", 0), 0u);
}

TEST_F(BuildSettingsTest, UnknownKeysAreEmptyAndOverridesWin) {
    EXPECT_FALSE(BuildSettings::find("noSuchSetting"));
    EXPECT_EQ(BuildSettings::string("noSuchSetting"), "");
    BuildSettings::setOverride("staticCategoryIds", "11, 12 ,13");
    EXPECT_EQ(BuildSettings::list("staticCategoryIds"), (std::vector<std::string>{"11", "12", "13"}));
    BuildSettings::setOverride("selfRef", "{selfRef}x");  // a cycle ends instead of recursing for ever
    EXPECT_FALSE(BuildSettings::string("selfRef").empty());
}

TEST(CommandLineTest, ParsesOptionsFlagsAndDefaults) {
    CommandLine cli("prog", "A program.");
    cli.option("home", "DIR", "state folder", "/default");
    cli.option("port", "PORT", "port");
    cli.flag("headless", "no window");
    const char* argv[] = {"prog", "--port=81", "--headless"};
    ASSERT_TRUE(cli.parse(3, argv));
    EXPECT_EQ(cli.value("home"), "/default");
    EXPECT_EQ(cli.value("port"), "81");
    EXPECT_TRUE(cli.has("headless"));
    EXPECT_NE(cli.helpText().find("--home DIR"), std::string::npos);
}

TEST(CommandLineTest, RejectsBadArguments) {
    struct Case {
        std::vector<const char*> argv;
        const char* error;
    } cases[] = {
        {{"prog", "--nope"}, "unknown option: --nope"},
        {{"prog", "--port"}, "--port needs a value (PORT)"},
        {{"prog", "stray"}, "unexpected argument: stray"},
        {{"prog", "--headless=1"}, "--headless takes no value"},
    };
    for (auto& c : cases) {
        CommandLine cli("prog", "");
        cli.option("port", "PORT", "port");
        cli.flag("headless", "no window");
        EXPECT_FALSE(cli.parse(int(c.argv.size()), c.argv.data()));
        EXPECT_EQ(cli.error(), c.error);
    }
}

TEST(ScenarioTest, LoadsObjectsAndKeepsTheOldScenarioOnBadFiles) {
    TempDir dir;
    writeFile(dir / "good.json", R"({"device": {"systemVersion": "13.0"}, "network": 5})");
    writeFile(dir / "bad.json", R"({"device": )");
    writeFile(dir / "array.json", R"([1, 2])");
    ASSERT_TRUE(Scenario::load((dir / "good.json").string()));
    std::string error;
    EXPECT_FALSE(Scenario::load((dir / "bad.json").string(), &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(Scenario::load((dir / "array.json").string()));
    EXPECT_FALSE(Scenario::load((dir / "missing.json").string()));
    EXPECT_EQ(Scenario::section("device").value("systemVersion", ""), "13.0");
    EXPECT_TRUE(Scenario::section("network").empty()) << "a section that is not an object reads as empty";
    Scenario::clear();
}

}  // namespace
