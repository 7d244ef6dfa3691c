/*
 * Checks how one shared object of configuration values is filled, first entry by entry and then
 * from whole configuration answers. Entries address fields by name: a value entry is converted to
 * the type of its field, and a switch entry sets a flag and, where the zone has one, a type
 * number. Because the tests work on the same instance, it is reset around each test and also
 * before each table row. Without those resets a value left by one case could satisfy the check of
 * the next.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>

#include "Backend/PublicUserInfo.hpp"
#include "BackendTestSupport.hpp"

namespace {

using json = nlohmann::json;

class PublicUserInfoTest : public ::testing::Test {
protected:
    void SetUp() override { info.resetAll(); }
    // Resetting afterwards as well keeps these values out of other test suites that run in the
    // same process.
    void TearDown() override { info.resetAll(); }
    PublicUserInfo& info = PublicUserInfo::getInfo();
};

TEST_F(PublicUserInfoTest, StartsEmpty) {
    // Two calls must return the same address; the fixture's reference relies on this to observe
    // what other code would see.
    EXPECT_EQ(&info, &PublicUserInfo::getInfo());
    EXPECT_EQ(info.buadAppId, "");
    EXPECT_EQ(info.abualdfeedid, "");
    EXPECT_FALSE(info.launchsplashaldpear);
    EXPECT_FALSE(info.isfirsttabbarpear);
    EXPECT_EQ(info.aldlaunchtype, 0);
    EXPECT_EQ(info.livepapermore_sholwintwerval, 0);
    EXPECT_EQ(info.paper_down_originnnum, 0);
}

TEST_F(PublicUserInfoTest, ValueEntriesSetFieldsByTheirType) {
    // Absence is marked by a discarded value because JSON null is itself one of the inputs under
    // test and could not serve as the marker.
    struct Case {
        const char* name;
        json appKey;  // discarded: the entry has no appKey
        std::function<void(const PublicUserInfo&)> check;
    } cases[] = {
        {"buadAppId", "5100001", [](auto& i) { EXPECT_EQ(i.buadAppId, "5100001"); }},
        {"buadAppId", 5100001, [](auto& i) { EXPECT_EQ(i.buadAppId, "5100001"); }},
        {"buadAppId", json(json::value_t::discarded), [](auto& i) { EXPECT_EQ(i.buadAppId, ""); }},
        {"buadAppId", nullptr, [](auto& i) { EXPECT_EQ(i.buadAppId, ""); }},
        {"papersShlowNum", 8, [](auto& i) { EXPECT_EQ(i.papersShlowNum, "8"); }},
        {"livepapermore_sholwintwerval", "6", [](auto& i) { EXPECT_EQ(i.livepapermore_sholwintwerval, 6); }},
        {"livepapermore_sholwintwerval", 6, [](auto& i) { EXPECT_EQ(i.livepapermore_sholwintwerval, 6); }},
        {"livepapermore_sholwintwerval", "7 ads",
         [](auto& i) { EXPECT_EQ(i.livepapermore_sholwintwerval, 7); }},
        // A number beyond the field clamps to the nearest end of its range; no number is absent.
        {"paper_down_originnnum", "99999999999",
         [](auto& i) { EXPECT_EQ(i.paper_down_originnnum, INT32_MAX); }},
        {"paper_down_originnnum", -99999999999LL,
         [](auto& i) { EXPECT_EQ(i.paper_down_originnnum, INT32_MIN); }},
        {"paper_down_originnnum", 1e300, [](auto& i) { EXPECT_EQ(i.paper_down_originnnum, INT32_MAX); }},
        {"paper_down_originnnum", "2147483647",
         [](auto& i) { EXPECT_EQ(i.paper_down_originnnum, INT32_MAX); }},
        {"paper_down_originnnum", "many", [](auto& i) { EXPECT_EQ(i.paper_down_originnnum, 0); }},
        {"paper_down_originnnum", json(std::nan("")), [](auto& i) { EXPECT_EQ(i.paper_down_originnnum, 0); }},
        {"paper_down_originnnum", json(json::value_t::discarded),
         [](auto& i) { EXPECT_EQ(i.paper_down_originnnum, 0); }},
        {"aldbgtype", "4", [](auto& i) { EXPECT_EQ(i.aldbgtype, 4); }},
        {"aldbgtype", "99999999999999999999", [](auto& i) { EXPECT_EQ(i.aldbgtype, INT64_MAX); }},
        {"aldbgtype", 18446744073709551615ULL, [](auto& i) { EXPECT_EQ(i.aldbgtype, INT64_MAX); }},
        {"aldbgtype", -1e20, [](auto& i) { EXPECT_EQ(i.aldbgtype, INT64_MIN); }},
        {"versionupdatepear", "1", [](auto& i) { EXPECT_TRUE(i.versionupdatepear); }},
        {"versionupdatepear", 0, [](auto& i) { EXPECT_FALSE(i.versionupdatepear); }},
        {"versionupdatepear", 18446744073709551615ULL, [](auto& i) { EXPECT_TRUE(i.versionupdatepear); }},
        {"versionupdatepear", 1e20, [](auto& i) { EXPECT_TRUE(i.versionupdatepear); }},
        {"BUADAPPID", "x", [](auto& i) { EXPECT_EQ(i.buadAppId, ""); }},
    };
    // The rows cover text, integer and floating-point input for the same field types. Text is read
    // up to the first character that is no digit, so "7 ads" gives 7, while "many" gives 0. The
    // value 18446744073709551615 clamps to 9223372036854775807 in a 64-bit field but simply reads
    // as true in a flag. The "BUADAPPID" row shows that names are matched with their case.
    for (const auto& c : cases) {
        info.resetAll();
        // The marker is translated into a null pointer here, which is how an entry without a value
        // is passed; a JSON null goes in as a real pointer.
        info.initModelInQVWithAdType(c.name, c.appKey.is_discarded() ? nullptr : &c.appKey);
        SCOPED_TRACE(std::string(c.name) + " = " + (c.appKey.is_discarded() ? "absent" : c.appKey.dump()));
        c.check(info);
    }
    // An absent value clears what an earlier entry set.
    info.initModelInQVWithAdType("gdtAppId", &cases[0].appKey).initModelInQVWithAdType("gdtAppId", nullptr);
    EXPECT_EQ(info.gdtAppId, "");
}

TEST_F(PublicUserInfoTest, SwitchEntriesSetTheSwitchAndItsType) {
    // The flag argument 2 leaves the switch off, so only 1 of the values tried here turns it on;
    // being nonzero is not enough. The type is stored even when the switch is off.
    info.initModelQVWithZone("livepapermorefeedpear", 2, 1);
    EXPECT_FALSE(info.livepapermorefeedpear);
    EXPECT_EQ(info.livepapermorefeedtype, 1);
    info.initModelQVWithZone("livepapermorefeedpear", 1, 0);
    EXPECT_TRUE(info.livepapermorefeedpear);
    EXPECT_EQ(info.livepapermorefeedtype, 0);
    info.initModelQVWithZone("isfirsttabbarpear", 1, 5);  // no type field: only the switch
    EXPECT_TRUE(info.isfirsttabbarpear);
    info.initModelQVWithZone("noSuchZone", 1, 9);
    // The type field is not named after its zone: "secretpapervideo" stores its type in
    // secretpaperaldtype. A new zone therefore needs its pairing stated explicitly, and the
    // unknown zone above has to be accepted without harm.
    info.initModelQVWithZone("secretpapervideo", 0, 3);
    EXPECT_FALSE(info.secretpapervideo);
    EXPECT_EQ(info.secretpaperaldtype, 3);

    // A type beyond 64 bits clamps: the splash dispatch then picks its "any other value" network,
    // never type 0's. A type that is no number reads as 0.
    const struct {
        json addType;
        std::int64_t type;
    } types[] = {
        {"99999999999999999999", INT64_MAX},
        {1e20, INT64_MAX},
        {18446744073709551615ULL, INT64_MAX},
        {"-99999999999999999999", INT64_MIN},
        {"2", 2},
        {"", 0},
        {"x", 0},
    };
    for (const auto& t : types) {
        SCOPED_TRACE(t.addType.dump());
        info.resetAll();
        // The types go through a whole configuration answer because there they are still JSON
        // values, so the conversion to 64 bits is part of what is tested.
        info.applyConfigurationData(
            {{"addConfigs", {{{"zone", "launchsplashaldpear"}, {"disflag", 1}, {"addType", t.addType}}}}});
        // The switch proves that the entry was applied. Without this check the rows expecting type
        // 0 would pass even if the entry had been ignored, as 0 is also what a reset leaves.
        EXPECT_TRUE(info.launchsplashaldpear);
        EXPECT_EQ(info.aldlaunchtype, t.type);
    }
}

TEST_F(PublicUserInfoTest, AConfigurationAnswerIsAppliedInOrder) {
    // One recorded answer carries both kinds of entry, so the checks below cover values and
    // switches together, including the conversion of numbers and texts to the field types.
    info.applyConfigurationData(recordedAnswer("config-data.json"));
    EXPECT_EQ(info.buadAppId, "5100001");
    EXPECT_EQ(info.buald_livepapermore_feedid, "946000001");
    EXPECT_EQ(info.livepapermore_sholwintwerval, 6);
    EXPECT_EQ(info.paper_down_originnnum, 3);
    EXPECT_EQ(info.papersShlowNum, "8");
    EXPECT_EQ(info.aldmobVideoId, "");  // null, not "<null>"
    EXPECT_EQ(info.gdtAppId, "");       // absent, not "(null)"
    EXPECT_TRUE(info.launchsplashaldpear);
    EXPECT_EQ(info.aldlaunchtype, 3);
    EXPECT_TRUE(info.livepapermorefeedpear);
    EXPECT_EQ(info.livepapermorefeedtype, 1);
    EXPECT_TRUE(info.versionupdatepear);
    EXPECT_FALSE(info.isfirsttabbarpear);
    EXPECT_TRUE(info.themeinstallshowrewardvideo);
    EXPECT_EQ(info.themeinstallaldtype, 3);

    // Entries of other shapes change nothing.
    info.applyConfigurationData(
        {{"addInfoVos", {1, "x", {{"appKey", "1"}}, {{"addType", 5}, {"appKey", "1"}}}},
         {"addConfigs", {{{"disflag", 1}}, nullptr}}});
    info.applyConfigurationData("not an object");
    // The value from the recorded answer survives both later calls, which also shows that applying
    // an answer does not first clear the fields it fails to mention.
    EXPECT_EQ(info.buadAppId, "5100001");
}

}  // namespace
