/*
 * Checks how build settings resolve, how command lines parse, and how scenario files are accepted
 * or refused. Settings and the scenario in force are process-wide state reached through static
 * functions, so the fixture clears overrides after each settings test and the tests that load
 * scenarios end with a clear. Those tests write JSON into a temporary folder, load it, and read
 * sections back to see whether the load replaced the scenario or left it alone. The last test
 * takes its keys from the README, which ties the documented table to the validation.
 */
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Foundation/BuildSettings.hpp"
#include "Foundation/CommandLine.hpp"
#include "Foundation/Scenario.hpp"
#include "Support/ReadmeSupport.hpp"
#include "Support/TestSupport.hpp"

namespace {

class BuildSettingsTest : public ::testing::Test {
protected:
    // Google Test calls this even after a fatal assertion in the test body, so a failing test
    // still clears its overrides before the next one runs.
    void TearDown() override { BuildSettings::clearOverrides(); }
};

TEST_F(BuildSettingsTest, ReferencesExpandAndTheBackendOverrideReplacesEveryApiBase) {
    // Read before any override is set, because the next comparisons need the value from the build
    // itself.
    const std::string live = BuildSettings::string("liveApiBase");
    EXPECT_EQ(live, BuildSettings::backend());
    EXPECT_EQ(BuildSettings::string("staticApiBase"), live + "/dynamic-wallpaper-api");
    EXPECT_EQ(BuildSettings::string("userApiBase"), BuildSettings::string("commonApiBase") + "/app-user-api");

    // The override ends in a slash, yet the expected addresses have a single slash after the port,
    // so the trailing one must be dropped before paths are joined to it.
    BuildSettings::setBackendOverride("http://127.0.0.1:9999/");
    EXPECT_EQ(BuildSettings::string("staticApiBase"), "http://127.0.0.1:9999/dynamic-wallpaper-api");
    EXPECT_EQ(BuildSettings::string("commonApiBase").rfind("http://127.0.0.1:9999", 0), 0u);
}

TEST_F(BuildSettingsTest, UnknownKeysAreEmptyAndOverridesWin) {
    // find tells a missing key apart from an empty one, while string turns a missing key into an
    // empty string.
    EXPECT_FALSE(BuildSettings::find("noSuchSetting"));
    EXPECT_EQ(BuildSettings::string("noSuchSetting"), "");
    // The uneven blanks around 12 show that list trims each item after splitting at the commas.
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
    // The count passed to parse includes the program name in argv[0]. --home is left out so that
    // value must fall back to its default.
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
    // Each case gets a fresh parser, so the error it reports cannot be left over from the case
    // before.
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
    // The member "comment" is a plain number and the file must still load, so not every top-level
    // member has to be an object.
    writeFile(dir / "good.json", R"({"device": {"systemVersion": "13.0"}, "comment": 5})");
    writeFile(dir / "bad.json", R"({"device": )");
    writeFile(dir / "array.json", R"([1, 2])");
    ASSERT_TRUE(Scenario::load((dir / "good.json").string()));
    std::string error;
    EXPECT_FALSE(Scenario::load((dir / "bad.json").string(), &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(Scenario::load((dir / "array.json").string()));
    EXPECT_FALSE(Scenario::load((dir / "missing.json").string()));
    // Three loads have failed by now, and the value from good.json must still be there.
    EXPECT_EQ(Scenario::section("device").value("systemVersion", ""), "13.0");
    // set takes a value that a file would be refused for, which is how a section that is not an
    // object gets as far as section.
    Scenario::set({{"network", 5}});
    EXPECT_TRUE(Scenario::section("network").empty()) << "a section that is not an object reads as empty";
    Scenario::clear();
}

// Every key a stand-in reads, given the wrong type, refuses the file with the key's name; the scenario
// in force stays.
TEST(ScenarioTest, WrongTypesAndUnreadableFilesAreRefusedNamingTheKey) {
    TempDir dir;
    // Dots join nested keys and [] stands for an element of an array, so ["clip.mp4", 2] is
    // reported as photos.seed[] without an index. The last case is refused for its depth, and its
    // message names the file, so the path here must match the one the loop writes to.
    const struct {
        std::string json, error;
    } cases[] = {
        {R"({"photos": {"asked": "yes"}})", "scenario: photos.asked must be a boolean"},
        {R"({"photos": {"access": true}})", "scenario: photos.access must be a string"},
        {R"({"photos": "granted"})", "scenario: photos must be an object"},
        {R"({"photos": {"seed": "clip.mp4"}})", "scenario: photos.seed must be an array"},
        {R"({"photos": {"seed": ["clip.mp4", 2]}})", "scenario: photos.seed[] must be a string"},
        {R"({"network": {"reachable": "no"}})", "scenario: network.reachable must be a boolean"},
        {R"({"network": {"statusBar": 1}})", "scenario: network.statusBar must be a string"},
        {R"({"network": 5})", "scenario: network must be an object"},
        {R"({"tracking": {"delay": "2"}})", "scenario: tracking.delay must be a number"},
        {R"({"push": {"allowed": 1}})", "scenario: push.allowed must be a boolean"},
        {R"({"device": {"systemVersion": 13}})", "scenario: device.systemVersion must be a string"},
        {R"({"apps": {"weixin": "yes"}})", "scenario: apps.weixin must be a boolean"},
        {R"({"apps": {"schemes": ["mqq", 7]}})", "scenario: apps.schemes[] must be a string"},
        {R"({"share": {"wechat": false}})", "scenario: share.wechat must be a string"},
        {R"({"ads": {"gromoreConfigDelay": "1"}})", "scenario: ads.gromoreConfigDelay must be a number"},
        {R"({"ads": {"pangle": {"closeAfter": "soon"}}})",
         "scenario: ads.pangle.closeAfter must be a number"},
        {R"({"ads": {"default": []}})", "scenario: ads.default must be an object"},
        {R"({"ads": {"slots": {"887": {"reward": "yes"}}}})",
         "scenario: ads.slots.887.reward must be a boolean"},
        {std::string(10000, '[') + std::string(10000, ']'),
         "scenario: " + (dir / "case.json").string() + " is nested too deeply"},
    };
    // None of the cases below holds this value, so reading it back after each refusal shows that
    // the load changed nothing.
    Scenario::set({{"photos", {{"access", "denied"}}}});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json.substr(0, 60));
        writeFile(dir / "case.json", c.json);
        std::string error;
        EXPECT_FALSE(Scenario::load((dir / "case.json").string(), &error));
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(Scenario::section("photos").value("access", ""), "denied");
    }

    std::string error;
    EXPECT_FALSE(Scenario::load(dir.path().string(), &error)) << "a folder is not a scenario";
    // Only the start is compared, so more text may follow the path.
    EXPECT_EQ(error.rfind("scenario: cannot read " + dir.path().string(), 0), 0u) << error;

    writeFile(dir / "right.json",
              R"({"photos": {"access": "granted", "asked": true}, "share": {"qq": "success"},
        "ads": {"admob": {"outcome": "noFill", "delay": 2}, "slots": {"1": {"skip": true}}}})");
    EXPECT_TRUE(Scenario::load((dir / "right.json").string(), &error)) << error;
    // The earlier scenario had no "asked", so true can come only from the file just loaded.
    EXPECT_TRUE(Scenario::section("photos").value("asked", false));
    Scenario::clear();
}

// Every key of the README's scenario table is one the stand-ins read: given a value of no type at all
// (null), the file is refused naming that key.
TEST(ScenarioTest, EveryKeyTheReadmeListsIsChecked) {
    const std::vector<std::string> keys = readme::firstColumnNames(readme::section("Scenarios"));
    // Without keys the loop below would pass while checking nothing.
    ASSERT_GT(keys.size(), 10u);
    // The key is copied because its placeholders are replaced in place: a key such as
    // ads.slots.SLOT_ID.reward becomes ads.slots.887.reward, both in the JSON and in the expected
    // message.
    for (std::string key : keys) {
        SCOPED_TRACE(key);
        for (const auto& [placeholder, example] :
             {std::pair<std::string, std::string>{"SLOT_ID", "887"}, {"SCHEME", "weixin"}})
            if (const auto at = key.find(placeholder); at != std::string::npos)
                key.replace(at, placeholder.size(), example);
        // Built from the inside out, so a number among the parts names a member, not an index.
        std::vector<std::string> parts;
        std::istringstream in(key);
        for (std::string part; std::getline(in, part, '.');) parts.push_back(part);
        // For the parts network and reachable, null is wrapped first as {"reachable": null} and
        // then as {"network": {"reachable": null}}.
        nlohmann::json scenario = nullptr;
        for (auto part = parts.rbegin(); part != parts.rend(); ++part)
            scenario = nlohmann::json::object({{*part, scenario}});
        // validate gives its message without the "scenario: " that load's errors begin with.
        EXPECT_EQ(Scenario::validate(scenario).rfind(key + " must be ", 0), 0u)
            << Scenario::validate(scenario);
    }
}

}  // namespace
