// Favourites and usage reports are kept per device in SQLite and survive a restart.

#include <filesystem>

#include "LocalBackend/DeviceStore.hpp"
#include "LocalBackendTestSupport.hpp"

using nlohmann::json;

namespace {

const std::string kStatic = "/dynamic-wallpaper-api";

}  // namespace

TEST_F(BackendTest, LiveFavouritesArePerDeviceAndSurviveARestart) {
    const json list = content("/liveWallpaper/list.do", {{"typeId", "hot"}, {"pageSize", "3"}});
    const std::string first = list["data"]["list"][0]["id"], second = list["data"]["list"][1]["id"];
    auto collect = [&](const std::string& id, const char* type, const std::string& device) {
        return content("/liveWallpaper/v3/collect.do",
                       {{"moduleType", "0"},
                        {"moduleCode", "hot"},
                        {"objId", id},
                        {"type", type},
                        {"statDataTypeKey", "liveWallpaper"},
                        {"statDataType", "1"}},
                       device)["code"];
    };
    EXPECT_EQ(collect(first, "1", "phone-a"), 0);
    EXPECT_EQ(collect(second, "1", "phone-a"), 0);
    EXPECT_EQ(collect(second, "1", "phone-a"), 0);  // twice is still one favourite
    EXPECT_EQ(collect("no-such-id", "1", "phone-a"), 2001);
    EXPECT_EQ(collect(first, "2", "phone-a"), 2002);

    stopServer();
    startServer();
    const json mine =
        content("/liveWallpaper/getCollects.do", {{"page", "1"}, {"pageSize", "12"}}, "phone-a");
    ASSERT_EQ(mine["data"]["list"].size(), 2u);
    EXPECT_EQ(mine["data"]["list"][0]["id"], second);  // newest first
    EXPECT_EQ(mine["data"]["list"][0]["collectionFlag"], 1);
    EXPECT_TRUE(content("/liveWallpaper/getCollects.do", {{"page", "1"}}, "phone-b")["data"]["list"].empty());

    const json flagged = content("/liveWallpaper/list.do", {{"typeId", "hot"}, {"pageSize", "3"}}, "phone-a");
    EXPECT_EQ(flagged["data"]["list"][0]["collectionFlag"], 1);
    const json other = content("/liveWallpaper/list.do", {{"typeId", "hot"}, {"pageSize", "3"}}, "phone-b");
    EXPECT_EQ(other["data"]["list"][0]["collectionFlag"], 0);

    EXPECT_EQ(collect(first, "0", "phone-a"), 0);
    const json after = content("/liveWallpaper/getCollects.do", {{"page", "1"}}, "phone-a");
    ASSERT_EQ(after["data"]["list"].size(), 1u);
    EXPECT_EQ(after["data"]["list"][0]["id"], second);
}

TEST_F(BackendTest, StaticFavouritesFollowTheUseAction) {
    const json list = content(kStatic + "/api/categoryImage/detail.do",
                              {{"categoryId", keys().listIds[0]}, {"pageSize", "2"}});
    const json item = list["data"]["list"][0];
    auto act = [&](const char* cancel) {
        return content(kStatic + "/all/doAction.do",
                       {{"action", "1"},
                        {"type_id", item["typeId"]},
                        {"id", item["id"]},
                        {"biz", "0"},
                        {"isCancel", cancel},
                        {"relationId", item["relationId"]},
                        {"inTime", "1614564000"},
                        {"type", item["type"]}},
                       "phone-s")["code"];
    };
    EXPECT_EQ(act("false"), 0);
    const json mine = content(kStatic + "/all/getAction.do",
                              {{"biz", "0"}, {"action", "1"}, {"page", "1"}, {"pageSize", "12"}}, "phone-s");
    ASSERT_EQ(mine["data"]["list"].size(), 1u);
    EXPECT_EQ(mine["data"]["list"][0]["id"], item["id"]);
    EXPECT_EQ(mine["data"]["list"][0]["collect"], 1);
    EXPECT_EQ(act("maybe"), 2002);
    EXPECT_EQ(act("true"), 0);
    EXPECT_TRUE(
        content(kStatic + "/all/getAction.do", {{"biz", "0"}, {"action", "1"}}, "phone-s")["data"]["list"]
            .empty());
}

TEST_F(BackendTest, RecordsUsageReports) {
    EXPECT_EQ(content("/stat/user/action.do",
                      {{"imgId", "100001"}, {"action", "2"}, {"statDataTypeKey", "k"}, {"statDataType", "1"}},
                      "phone-r")["code"],
              0);
    EXPECT_EQ(content("/action/user/deaAction.do",
                      {{"moduleType", "1"},
                       {"actionType", "3"},
                       {"moduleCode", "31"},
                       {"moduleTxt", "风景"},
                       {"videoId", "100001"}},
                      "phone-r")["code"],
              0);
    EXPECT_EQ(
        content(kStatic + "/downloadFail/record.do",
                {{"resId", "200001"}, {"downloadUrl", "http://x/a.jpg"}, {"previewUrl", "http://x/a-s.jpg"}},
                "phone-r")["code"],
        0);
    auto* store = server->deviceStore();
    const auto browse = store->reports("phone-r", "browse");
    ASSERT_EQ(browse.size(), 1u);
    EXPECT_EQ(browse[0]["itemId"], "100001");
    EXPECT_EQ(store->reports("phone-r", "liveAction")[0]["fields"]["moduleTxt"], "风景");
    EXPECT_EQ(store->reports("phone-r", "downloadFail")[0]["fields"]["downloadUrl"], "http://x/a.jpg");
}

TEST(DeviceStoreFile, ADamagedDatabaseIsSetAsideNotLost) {
    TempDir dir;
    const auto path = (dir / "backend.sqlite").string();
    writeFile(path, std::string(4096, 'x'));
    std::string error;
    auto store = DeviceStore::open(path, &error);
    ASSERT_TRUE(store) << error;
    EXPECT_TRUE(store->setFavourite("d", "live", "1", true));
    int asideCount = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        if (entry.path().filename().string().rfind("backend.sqlite.damaged-", 0) == 0) {
            ++asideCount;
            EXPECT_EQ(readFile(entry.path()), std::string(4096, 'x'));
        }
    }
    EXPECT_EQ(asideCount, 1);
}
