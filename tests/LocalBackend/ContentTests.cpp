// The content answers: paging, the lists behind every id of the build's tables, the shapes the
// application's models read, and the files the answers point at.

#include <set>

#include "Graphics/UIImage.hpp"
#include "LocalBackendTestSupport.hpp"

using nlohmann::json;

namespace {

// The tests run against the fixture's server and tend to work as the application does: they ask
// for a list, take an id or address from the answer and use it in the next request, so an entry
// that leads nowhere fails. Signed JSON requests go through content(), unsigned forms through
// post(), and files through get(), with pathOf() preparing the address found in an answer.
// Expected ids come from keys(), and expected names and totals are mostly read from other answers,
// so few values are tied to particular catalogue entries. idsOf() turns a page into its ids, in
// order, so that pages can be joined and compared.
std::vector<std::string> idsOf(const json& list) {
    std::vector<std::string> ids;
    for (const auto& item : list) ids.push_back(item["id"].get<std::string>());
    return ids;
}

}  // namespace

TEST_F(BackendTest, PagesALiveListWithoutGapsOrRepeats) {
    const json first =
        content("/liveWallpaper/list.do", {{"typeId", "hot"}, {"page", "1"}, {"pageSize", "3"}});
    ASSERT_EQ(first["code"], 0) << first;
    const long total = first["data"]["total"];
    const long pages = first["data"]["totalPageCount"];
    // Rounds up, so a partly filled last page counts: with a total of 7 this gives (7 + 2) / 3 = 3
    // pages, with 6 it gives 2.
    EXPECT_EQ(pages, (total + 2) / 3);
    // With a single page the loop below would never cross a page boundary and could not show a gap
    // or a repeat.
    ASSERT_GE(pages, 2);
    std::vector<std::string> all;
    for (long page = 1; page <= pages; ++page) {
        const json answer = content("/liveWallpaper/list.do",
                                    {{"typeId", "hot"}, {"page", std::to_string(page)}, {"pageSize", "3"}});
        const auto ids = idsOf(answer["data"]["list"]);
        // Full pages hold 3 ids and the last one holds the rest: for a total of 7 on 3 pages that
        // is 7 - 3 * 2 = 1.
        EXPECT_EQ(ids.size(), page < pages ? 3u : static_cast<std::size_t>(total - 3 * (pages - 1)));
        all.insert(all.end(), ids.begin(), ids.end());
    }
    // The page sizes already add up to the total, so an id that appears twice, within a page or on
    // two pages, makes the set smaller than the total.
    EXPECT_EQ(std::set<std::string>(all.begin(), all.end()).size(), static_cast<std::size_t>(total));
    // One page past the end is still a success: the list is empty and the page count stays the
    // same.
    const json past = content("/liveWallpaper/list.do",
                              {{"typeId", "hot"}, {"page", std::to_string(pages + 1)}, {"pageSize", "3"}});
    EXPECT_EQ(past["code"], 0);
    EXPECT_TRUE(past["data"]["list"].empty());
    EXPECT_EQ(past["data"]["totalPageCount"], pages);
}

TEST_F(BackendTest, LiveItemsCarryTheFieldsTheModelsRead) {
    const json answer =
        content("/liveWallpaper/list.do", {{"typeId", "new"}, {"page", "1"}, {"pageSize", "100"}});
    // An empty list would let the loop pass without checking a single item.
    ASSERT_FALSE(answer["data"]["list"].empty());
    bool someSecret = false, someWithoutAuthor = false;
    for (const auto& item : answer["data"]["list"]) {
        for (const char* key :
             {"id", "title", "smallUrl", "visitUrl", "movUrl", "statDataTypeKey", "comType"}) {
            EXPECT_TRUE(item[key].is_string()) << key << " " << item;
        }
        EXPECT_EQ(item["collectionFlag"], 0);
        EXPECT_FALSE(item.contains("keywords"));
        // rfind with position 0 looks only at the start of the string, so this demands that the
        // clip address begins with this server's own base address and /cdn/.
        EXPECT_EQ(item["movUrl"].get<std::string>().rfind(server->baseURL() + "/cdn/", 0), 0u);
        // These two properties are needed on some items only, so the flags gather them over the
        // whole list and are checked after the loop.
        someSecret |= item["slideAdType"] == 1;
        someWithoutAuthor |= item["authorName"].is_null();
    }
    EXPECT_TRUE(someSecret);
    EXPECT_TRUE(someWithoutAuthor);
}

TEST_F(BackendTest, EveryLiveSortTagAndHotWordLeadsToItems) {
    const json sorts = content("/liveWallpaper/type/list.do", {{"language", "zh-Hans"}});
    ASSERT_FALSE(sorts["data"]["list"].empty());
    // Adds up the totals of the separate sorts, to be compared with the total of the hot list. A
    // clip under two sorts would raise the sum and one under no sort would lower it. The page size
    // does not matter here, since the total is read and not the list.
    std::size_t inSorts = 0;
    for (const auto& sort : sorts["data"]["list"]) {
        EXPECT_TRUE(sort["image"].is_string());
        inSorts +=
            content("/liveWallpaper/list.do", {{"typeId", sort["id"]}, {"pageSize", "100"}})["data"]["total"]
                .get<std::size_t>();
    }
    EXPECT_EQ(inSorts,
              content("/liveWallpaper/list.do", {{"typeId", "hot"}})["data"]["total"].get<std::size_t>());

    const json tags = content("/liveWallpaper/getHotSyn.do", {{"page", "1"}, {"pageSize", "50"}});
    ASSERT_TRUE(tags["data"].is_array());
    for (const auto& tag : tags["data"]) {
        ASSERT_TRUE(tag["imgList"].is_array());
        const json items =
            content("/liveWallpaper/syneretizeImgs.do",
                    {{"syneretizeId", tag["syneretizeId"]}, {"page", "1"}, {"pageSize", "12"}});
        // This works in both directions: a tag that shows pictures must lead to items, and a tag
        // without items is accepted only if its imgList is empty.
        EXPECT_EQ(items["data"]["total"] > 0, !tag["imgList"].empty()) << tag["name"];
    }

    const json words = content("/search/getPageHotSearchs.do", {{"page", "1"}, {"pageSize", "100"}});
    ASSERT_FALSE(words["data"]["list"].empty());
    // The word is taken from the answer itself, so the search below checks that an offered word
    // really has hits.
    const std::string word = words["data"]["list"][0]["name"];
    const json found = content("/search/searchLivePhoto.do",
                               {{"key", word}, {"usKey", "true"}, {"page", "1"}, {"pageSize", "12"}});
    EXPECT_GT(found["data"]["total"], 0) << word;
    // A word without hits gives a total of 0. The request also leaves out the paging fields.
    EXPECT_EQ(content("/search/searchLivePhoto.do", {{"key", "没有这个词"}})["data"]["total"], 0);
}

TEST_F(BackendTest, EveryIdOfTheBuildTablesHasItsContent) {
    // The position in categoryIds decides what the entries lead to, so reordering that table
    // changes which branch below applies. Entries of slot 7 are only checked for an icon and are
    // not opened.
    for (std::size_t slot = 0; slot < keys().categoryIds.size(); ++slot) {
        const json info = content("/dynamic-wallpaper-api/api/categoryImage/categoryInfo.do",
                                  {{"categoryId", keys().categoryIds[slot]}});
        ASSERT_TRUE(info["data"].is_array()) << slot;
        ASSERT_FALSE(info["data"].empty()) << slot;
        for (const auto& entry : info["data"]) {
            EXPECT_TRUE(entry["icon"].is_string());
            // Kinds 4 and 6 show groups; every other entry opens a static list.
            if (slot == 4 || slot == 6) {
                const json groups = content("/dynamic-wallpaper-api/api/categoryGroupImage/getGroupImg.do",
                                            {{"categoryId", entry["id"]}});
                EXPECT_FALSE(groups["data"]["list"].empty()) << entry;
                // Each group must name the entry it was requested for, which shows that the answer
                // was filtered by that id.
                for (const auto& group : groups["data"]["list"]) EXPECT_EQ(group["categoryId"], entry["id"]);
            } else if (slot != 7) {
                const json list = content("/dynamic-wallpaper-api/api/categoryImage/detail.do",
                                          {{"categoryId", entry["id"]}, {"page", "1"}, {"pageSize", "18"}});
                EXPECT_GT(list["data"]["total"], 0) << slot << " " << entry;
            }
        }
    }
    // empty() is true for null as well as for an empty array, so this only demands that an unknown
    // id yields no entries.
    EXPECT_TRUE(content("/dynamic-wallpaper-api/api/categoryImage/categoryInfo.do",
                        {{"categoryId", "unknown"}})["data"]
                    .empty());

    // These ids open a static list directly, without a categoryInfo request to find them first.
    for (const auto& listId : keys().listIds) {
        const json list = content("/dynamic-wallpaper-api/api/categoryImage/detail.do",
                                  {{"categoryId", listId}, {"page", "1"}, {"pageSize", "12"}});
        EXPECT_GT(list["data"]["total"], 0) << listId;
        for (const auto& item : list["data"]["list"]) {
            for (const char* key :
                 {"id", "sourceUrl", "name", "smallUrl", "inTime", "typeId", "source", "headUrl"}) {
                EXPECT_TRUE(item[key].is_string()) << key;
            }
            EXPECT_EQ(item["collect"], 0);
        }
    }
    EXPECT_GT(content("/dynamic-wallpaper-api/api/categoryImage/detail.do",
                      {{"categoryId", keys().featuredAvatarListId}})["data"]["total"],
              0);
    // The catalogue's own list names are not ids of the build.
    EXPECT_EQ(content("/dynamic-wallpaper-api/api/categoryImage/detail.do",
                      {{"categoryId", "list:0"}})["data"]["total"],
              0);
}

TEST_F(BackendTest, AWallpaperAndAnAnimeKindHoldMoreGroupsThanTheirSectionsShowFolded) {
    // Kind slots 4 (壁纸) and 6 (动漫) fold their sections to 6 and 4 groups.
    for (const auto& [slot, folded] : {std::pair<std::size_t, std::size_t>{4, 6}, {6, 4}}) {
        // Holds the largest number of groups found under one entry of the kind. A single entry
        // above the folded count is enough: at least 7 groups for slot 4 and at least 5 for slot
        // 6.
        std::size_t most = 0;
        const json info = content("/dynamic-wallpaper-api/api/categoryImage/categoryInfo.do",
                                  {{"categoryId", keys().categoryIds.at(slot)}});
        for (const auto& entry : info["data"]) {
            // The request asks for a page of one, yet the length of the returned list is what gets
            // counted. The test therefore passes only if the group answer is not cut down to
            // pageSize.
            const json groups = content("/dynamic-wallpaper-api/api/categoryGroupImage/getGroupImg.do",
                                        {{"categoryId", entry["id"]}, {"page", "1"}, {"pageSize", "1"}});
            most = std::max(most, groups["data"]["list"].size());
        }
        EXPECT_GT(most, folded) << slot;
    }
}

TEST_F(BackendTest, CoupleSetsComeInNeighbouringPairs) {
    // The page size is even, so a page boundary cannot separate the two halves of a pair.
    const json list = content("/dynamic-wallpaper-api/api/categoryImage/detail.do",
                              {{"categoryId", keys().listIds[3]}, {"page", "1"}, {"pageSize", "12"}});
    const auto& items = list["data"]["list"];
    ASSERT_GE(items.size(), 2u);
    ASSERT_EQ(items.size() % 2, 0u);
    // Steps through the pairs (0, 1), (2, 3) and so on. Ids are compared as numbers because they
    // are strings in the answer: "9" and "10" are neighbours only after conversion. An id that
    // does not start with a number makes std::stol throw and fails the test.
    for (std::size_t i = 0; i < items.size(); i += 2) {
        EXPECT_EQ(std::stol(items[i]["id"].get<std::string>()) + 1,
                  std::stol(items[i + 1]["id"].get<std::string>()));
    }
}

TEST_F(BackendTest, DownloadAnswersTheClipAndEveryAddressIsServed) {
    const json list = content("/liveWallpaper/list.do", {{"typeId", "hot"}, {"pageSize", "1"}});
    const json item = list["data"]["list"][0];
    const json download = content("/liveWallpaper/download.do", {{"imgId", item["id"]}});
    // The list and the download answer must give the same address for a clip.
    EXPECT_EQ(download["data"]["videoUrl"], item["movUrl"]);
    // An empty id is refused with a code in the JSON answer.
    EXPECT_EQ(content("/liveWallpaper/download.do", {{"imgId", ""}})["code"], 2001);

    auto clip = get(pathOf(item["movUrl"]));
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->status, 200);
    EXPECT_EQ(clip->get_header_value("Content-Type"), "video/mp4");
    for (const char* key : {"visitUrl", "smallUrl"}) {
        auto picture = get(pathOf(item[key]));
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->get_header_value("Content-Type"), "image/jpeg");
        // The header alone does not prove that the body is a picture, so the bytes are decoded
        // too.
        EXPECT_NE(decodeImageData(picture->body), nullptr) << key;
    }

    // Both ends of a byte range are included, so 0-99 means 100 bytes. They are compared with the
    // start of the complete clip fetched above.
    auto range = get(pathOf(item["movUrl"]), {{"Range", "bytes=0-99"}});
    ASSERT_TRUE(range);
    EXPECT_EQ(range->status, 206);
    EXPECT_EQ(range->body, clip->body.substr(0, 100));
    // A range that starts beyond the end of the file cannot be satisfied and gets 416, which holds
    // as long as the clip is smaller than that offset.
    EXPECT_EQ(get(pathOf(item["movUrl"]), {{"Range", "bytes=999999999-"}})->status, 416);
    // The first two paths climb out of the served folder, the third names no file and the last
    // names a folder. The answer is 404 in each case, so a caller cannot tell them apart by
    // status.
    for (const char* path :
         {"/cdn/../catalog.json", "/cdn/live/../../catalog.json", "/cdn/live/nothing.mp4", "/cdn/live"}) {
        EXPECT_EQ(get(path)->status, 404) << path;
    }
}

TEST_F(BackendTest, ServesTemplatesThemesPagesAndTheStoreLookup) {
    // This form is posted without a signature. The product id has to stay the first field, because
    // a later step replaces it by position.
    Fields plain = {{"productId", keys().productId}, {"vestId", keys().vestId}, {"deviceId", "dev-3"}};
    const json templates = json::parse(post("/common/app/recommend.do", plain)->body);
    ASSERT_EQ(templates["code"], 0);
    ASSERT_FALSE(templates["data"]["list"].empty());
    const auto& first = templates["data"]["list"][0];
    for (const char* key : {"nameCn", "nameEn", "url", "logUrl", "param1", "param2"})
        EXPECT_TRUE(first[key].is_string());
    EXPECT_TRUE(first["param2"].get<std::string>().ends_with(".mp4"));
    EXPECT_EQ(get(pathOf(first["url"]))->get_header_value("Content-Type"), "application/zip");
    // Only the product id changes while the vest id stays valid, so the refusal must come from the
    // product check.
    plain[0].second = "other";
    EXPECT_NE(json::parse(post("/common/app/recommend.do", plain)->body)["code"], 0);

    // The theme list is fetched as a plain file with GET, not through a signed request.
    auto themeList = get("/cdn/themes/ThemeList.json");
    ASSERT_TRUE(themeList);
    const json themes = json::parse(themeList->body);
    ASSERT_FALSE(themes["data"].empty());
    const auto& theme = themes["data"][0];
    EXPECT_EQ(theme["mainListImg"].size(), 2u);
    EXPECT_EQ(theme["downloadListImg"].size(), 2u);
    ASSERT_FALSE(theme["iconList"].empty());
    EXPECT_EQ(theme["iconList"][0]["url"], "weixin://");
    EXPECT_NE(decodeImageData(get(pathOf(theme["iconList"][0]["icon"]))->body), nullptr);
    // The first theme's icon address holds Chinese characters; escaped, it names a picture.
    const std::string head = theme["headImg"];
    EXPECT_TRUE(head.ends_with("/主题图标.jpg")) << head;
    // The address is used exactly as it stands in the JSON, so this covers the path from unescaped
    // characters to a file that decodes.
    EXPECT_NE(decodeImageData(get(pathOf(head))->body), nullptr);

    auto privacy = get("/cdn/pages/privacy.html");
    EXPECT_EQ(privacy->get_header_value("Content-Type"), "text/html");
    EXPECT_NE(privacy->body.find("隐私政策"), std::string::npos);
    EXPECT_NE(decodeImageData(get("/cdn/pages/widget-tutorial.png")->body), nullptr);

    // The id travels in the query string and the posted form is empty.
    const json lookup = json::parse(post("/itunes/lookup?id=" + keys().appStoreId, {})->body);
    EXPECT_EQ(lookup["results"][0]["version"], "1.0");
    EXPECT_EQ(lookup["results"][0]["trackName"], "动态壁纸");
    // An unknown id is answered with a count of 0, still as valid JSON.
    EXPECT_EQ(json::parse(post("/itunes/lookup?id=42", {})->body)["resultCount"], 0);
}

TEST_F(BackendTest, StaticSearchFindsByCategoryAndColour) {
    const json colours = content("/dynamic-wallpaper-api/api/categoryImage/categoryInfo.do",
                                 {{"categoryId", keys().categoryIds[7]}});
    // Slot 7 is the colour table, and its number of entries is fixed at 11. A change to the
    // colours has to be repeated here.
    ASSERT_EQ(colours["data"].size(), 11u);
    const json categories = content("/dynamic-wallpaper-api/api/categoryImage/categoryInfo.do",
                                    {{"categoryId", keys().categoryIds[1]}});
    // The search key is the name of a real category, so the search has to find static items by
    // category name.
    const std::string name = categories["data"][0]["name"];
    const json found = content("/dynamic-wallpaper-api/api/search/detail.do",
                               {{"searchKey", name}, {"page", "1"}, {"pageSize", "12"}});
    EXPECT_GT(found["data"]["total"], 0) << name;
    for (const auto& item : found["data"]["list"]) EXPECT_EQ(item["type"], "1");
}
