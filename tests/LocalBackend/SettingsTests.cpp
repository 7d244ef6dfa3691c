// The server's settings: what it refuses to start with, and where the settings' addresses land.

#include "LocalBackend/BackendSettings.hpp"
#include "LocalBackendTestSupport.hpp"

using nlohmann::json;

TEST(BackendSettingsLoad, RefusesIncompleteSetups) {
    const auto& keys = TestKeys::shared();
    const json good = json::parse(readFile(std::filesystem::path(keys.directory()) / "settings.json"));
    const std::string pem = readFile(std::filesystem::path(keys.directory()) / "rsaA.pem");
    struct Case {
        const char* name;
        std::string settings;
        std::string keyA;
    };
    json noVest = good;
    noVest.erase("vestId");
    const std::vector<Case> cases = {
        {"settings not JSON", "vestId = x", pem},
        {"no vestId", noVest.dump(), pem},
        {"key A not PEM", good.dump(), "-----BEGIN PRIVATE KEY-----\nAAAA\n-----END PRIVATE KEY-----\n"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        writeFile(dir / "settings.json", c.settings);
        writeFile(dir / "rsaA.pem", c.keyA);
        writeFile(dir / "rsaB.pem", pem);
        std::string error;
        EXPECT_FALSE(BackendSettings::load(dir.path().string(), &error)) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
    }
    TempDir empty;
    EXPECT_FALSE(BackendSettings::load(empty.path().string()));
}

TEST(BackendSettingsLoad, ReadsTablesAndPathsOfTheSettings) {
    TempDir dir;
    const auto& keys = TestKeys::shared();
    for (const char* name : {"rsaA.pem", "rsaB.pem"}) {
        writeFile(dir / name, readFile(std::filesystem::path(keys.directory()) / name));
    }
    writeFile(dir / "settings.json", json{{"productId", "p"},
                                          {"vestId", "v"},
                                          {"signSalt", "s"},
                                          {"staticCategoryIds", "a, b ,c"},
                                          {"staticListIds", json::array({"x", "y"})},
                                          {"liveApiBase", "{backend}"},
                                          {"cdnBase", "http://127.0.0.1:8088/files/"},
                                          {"themeListUrl", "{cdnBase}themes/ThemeList.json?v=2"},
                                          {"privacyPolicyUrl", "{nowhere}/privacy.html"}}
                                         .dump());
    auto settings = BackendSettings::load(dir.path().string());
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->staticCategoryIds().size(), 8u);
    EXPECT_EQ(settings->staticCategoryIds()[1], "b");
    EXPECT_EQ(settings->staticListIds()[1], "y");
    EXPECT_FALSE(settings->staticListIds()[4].empty());
    EXPECT_EQ(settings->basePath("liveApiBase"), "");
    EXPECT_EQ(settings->basePath("staticApiBase"), "/dynamic-wallpaper-api");
    EXPECT_EQ(settings->basePath("cdnBase"), "/files");
    EXPECT_EQ(settings->basePath("userApiBase"), "/common/app-user-api");
    EXPECT_EQ(settings->localPath("themeListUrl"), "/files/themes/ThemeList.json");
    EXPECT_EQ(settings->localPath("privacyPolicyUrl"), std::nullopt);
    EXPECT_EQ(settings->localPath("userAgreementUrl"), std::nullopt);
}
