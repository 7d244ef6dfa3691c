// The application's backend client against wallpaper-backend on a loopback port: every content
// endpoint, the public-service calls and the store lookup answered and parsed, the server's rejection
// of forged envelopes, and faults reaching the callers' failure paths.

#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "Backend/EncryptDecryptMgr.hpp"
#include "Backend/FirstTabBarViewModel.hpp"
#include "Backend/NetDataMgr.hpp"
#include "Backend/NetworkManager.hpp"
#include "Backend/PublicServiceNetMgr.hpp"
#include "Backend/PublicUserInfo.hpp"
#include "Backend/SecondTabBarViewModel.hpp"
#include "BuildSettingsTable.hpp"
#include "Common/ToolMgr.hpp"
#include "Foundation/AppContainer.hpp"
#include "Foundation/BuildSettings.hpp"
#include "Foundation/Keychain.hpp"
#include "Foundation/NSUserDefaults.hpp"
#include "Foundation/RunLoop.hpp"
#include "LocalBackend/BackendServer.hpp"
#include "LocalBackend/DeviceStore.hpp"
#include "LocalBackend/EnvelopeVerifier.hpp"
#include "SDKs/UmengAnalytics.hpp"
#include "Support/TestSupport.hpp"
#include "UIKit/SKStoreProductViewController.hpp"
#include "UIKit/UIDevice.hpp"

namespace {

using json = nlohmann::json;

// SetUp() puts this on the device after resetting it, so each test starts with the same vendor
// identifier whatever machine runs it.
constexpr const char* kVendorId = "E2E0E2E0-0000-4000-8000-00000000000A";

// The compact sample content, shared with the local backend's tests so that a build generates it once.
std::string sharedContentDirectory() {
    // TestSupport.cpp sets XDG_DATA_HOME before main() unless it is set already. The fallback to
    // the system's temporary folder covers a variable that is unset or set to an empty string.
    const char* home = std::getenv("XDG_DATA_HOME");
    const std::string base = home && *home ? home : std::filesystem::temp_directory_path().string();
    // The generator's format number is part of the folder name, so content of another format lands
    // beside the old instead of being mistaken for it: format 3 would give "content-3".
    return base + "/local-backend-tests/content-" + std::to_string(ContentGenerator::kFormat);
}

// What one call of form A delivered.
struct Reply {
    // Counted by both callbacks, so that a success followed by a failure shows as 2 rather than
    // passing as one reply.
    int calls = 0;
    std::optional<json> answer;
    std::optional<NSError> error;
    // True on either outcome. Waiting on the answer alone would run into the timeout whenever the
    // call fails.
    bool arrived() const { return calls > 0; }
};

// Fixture that runs a real BackendServer inside the test process and points the application's
// backend address at it. Requests travel over loopback while the test pumps the main run loop, and
// the helpers turn the callback styles of the client into plain return values. Since server and
// test share the process, a test can also look straight into the server's device store, its
// request log and its faults. GoogleTest builds a new fixture for each test, so the two temporary
// folders start empty.
class EndToEndTest : public ManualClockTest {
protected:
    // The base class comes first because it binds the main run loop to this thread and empties it.
    // The server comes last: startServer() sets the backend override, which has to follow
    // clearOverrides().
    void SetUp() override {
        ManualClockTest::SetUp();
        // A fatal failure here ends SetUp() before a server exists. GoogleTest then skips the
        // test's body but still runs TearDown(), which therefore has to cope with a null server.
        ASSERT_TRUE(AppContainer::setup(home.path().string()));
        NSUserDefaults::resetStandardUserDefaults();
        UIDevice::currentDevice().reset();
        UIDevice::currentDevice().setIdentifierForVendor(kVendorId);
        BuildSettings::clearOverrides();
        PublicUserInfo::getInfo().resetAll();
        UmengAnalytics::clearRecordedEvents();
        startServer();
    }

    void TearDown() override {
        // Late answers land before the run loop is cleared.
        RunLoop::main().drain();
        // The server is stopped while the run loop and the settings are still in place; the base
        // class resets the loop as the last step.
        if (server) server->stop();
        server.reset();
        BuildSettings::clearOverrides();
        UIDevice::currentDevice().reset();
        NSUserDefaults::resetStandardUserDefaults();
        ManualClockTest::TearDown();
    }

    // Starts the server, or replaces the running one. SetUp() calls it with version 1.0, and a
    // test that needs another store version calls it again. The data folder stays the same within
    // a test, so a restart does not move to a fresh one.
    void startServer(const std::string& storeVersion = "1.0") {
        // The old server has to let go before another one is started on the same data folder.
        if (server) server->stop();
        BackendServer::Options options;
        options.dataDirectory = data.path().string();
        // The build's own key pairs: the application encrypts with the public halves compiled in.
        options.keysDirectory = std::string(wp_generated::kLocalSettingsDir);
        // Content is the one folder shared between tests; what a test changes on the server goes
        // to its own data folder.
        options.contentDirectory = sharedContentDirectory();
        options.content = ContentGenerator::Options::compact();
        options.storeVersion = storeVersion;
        options.quiet = true;
        server = std::make_unique<BackendServer>(options);
        std::string error;
        // On failure this leaves startServer() alone, not its caller. From SetUp() the body is
        // skipped as a result; in a test's body the statements after the call still run.
        ASSERT_TRUE(server->start(&error)) << error;
        // Set again on each start, after start() has succeeded, so that the client follows the
        // server now running and not the address of the one it replaced.
        BuildSettings::setBackendOverride(server->baseURL());
    }

    // Pumps the main loop until the condition holds, for at most 15 seconds, and then drains it,
    // so that a second callback already queued is delivered before the caller counts. A timeout is
    // a fatal failure but returns from this helper alone: the callers below go on and must cope
    // with a result that never came.
    void waitUntil(const std::function<bool()>& condition) {
        ASSERT_TRUE(RunLoop::main().waitFor(condition, 15));
        RunLoop::main().drain();
    }

    // Runs one form-A call and waits for its single callback.
    Reply call(const std::function<void(NetworkManager::Success, NetworkManager::Fail)>& start) {
        // Shared with both callbacks rather than kept on the stack: after a timeout this function
        // returns, and an answer that comes late must still find live memory to write to.
        auto reply = std::make_shared<Reply>();
        start(
            [reply](const json& answer) {
                ++reply->calls;
                reply->answer = answer;
            },
            [reply](const NSError& error) {
                ++reply->calls;
                reply->error = error;
            });
        waitUntil([&] { return reply->arrived(); });
        // Checked after the drain in waitUntil(). Both 0 (timed out) and 2 (called twice, or
        // success and failure together) fail here.
        EXPECT_EQ(reply->calls, 1);
        return *reply;
    }

    // A successful answer of form A, or a test failure and null.
    json answerOf(const std::function<void(NetworkManager::Success, NetworkManager::Fail)>& start) {
        // A call that fails gives null, so callers that index into the result check it first or
        // rely on the failure recorded here. A non-zero code is recorded as a failure too, but its
        // answer is still returned.
        const Reply reply = call(start);
        EXPECT_TRUE(reply.answer) << (reply.error ? reply.error->localizedDescription : "no answer");
        if (!reply.answer) return nullptr;
        // The default of -1 makes an answer without a code fail instead of passing for 0.
        EXPECT_EQ(reply.answer->value("code", -1), 0) << reply.answer->dump();
        return *reply.answer;
    }

    // For calls that report a single flag. The result is false both when the call says so and when
    // nothing arrived; the second case has already failed in waitUntil().
    bool completeOf(const std::function<void(NetworkManager::Complete)>& start) {
        // A list rather than one flag, so that its size gives the number of calls and a repeated
        // callback is noticed. It is shared for the same reason as the reply in call().
        auto result = std::make_shared<std::vector<bool>>();
        start([result](bool ok) { result->push_back(ok); });
        waitUntil([&] { return !result->empty(); });
        EXPECT_EQ(result->size(), 1u);
        return !result->empty() && result->front();
    }

    // Form C: the answer (null when none) and the flag.
    std::pair<json, bool> completionOf(const std::function<void(NetworkManager::Completion)>& start) {
        // The optional says whether the callback came, the pair what it brought. A null answer
        // with a false flag is thus an arrival of its own and ends the wait.
        auto result = std::make_shared<std::optional<std::pair<json, bool>>>();
        start([result](const json* answer, bool ok) {
            EXPECT_FALSE(result->has_value()) << "called twice";
            *result = std::make_pair(answer ? *answer : json(nullptr), ok);
        });
        waitUntil([&] { return result->has_value(); });
        // After a timeout there is no value; the caller then gets null and false, the same as for
        // a call that came back without an answer.
        return result->value_or(std::make_pair(json(nullptr), false));
    }

    // Reads the whole request log anew on each call, one JSON object a line. Parsing is told not
    // to throw: a line caught half written becomes a discarded value, which is no object.
    std::vector<json> logEntries() const {
        std::ifstream in(server->requestLogPath());
        std::vector<json> entries;
        for (std::string line; std::getline(in, line);) entries.push_back(json::parse(line, nullptr, false));
        return entries;
    }

    // The last log entry of a path, waiting for it (the log is written as the answer leaves).
    json lastLogEntry(const std::string& path) {
        // Stays null if no entry of that path turns up within 15 seconds; the outcome of the wait
        // itself is not checked here.
        json found;
        RunLoop::main().waitFor(
            [&] {
                for (const auto& entry : logEntries()) {
                    // Skips lines that did not parse. The loop does not stop at a match, so a
                    // later entry overwrites an earlier one and the newest wins when a path was
                    // requested several times.
                    if (entry.is_object() && entry.value("path", "") == path) found = entry;
                }
                return !found.is_null();
            },
            15);
        return found;
    }

    // The "udid" of content requests and the device of the public-service reports.
    std::string device() const { return ToolMgr::getAppBundleId() + ToolMgr::getDeviceTerminalId(); }

    std::vector<json> reports(const std::string& who, const std::string& kind) {
        // Asks the server's store directly, without a request, so looking at the reports adds
        // nothing to the log.
        return server->deviceStore()->reports(who, kind);
    }

    std::string pathOf(const std::string& url) const {
        const std::string base = server->baseURL();
        return url.rfind(base, 0) == 0 ? url.substr(base.size()) : url;
    }

    TempDir home;
    TempDir data;
    // Declared after the folders and so destroyed before them: even if TearDown() did not get to
    // reset it, the server goes before its data folder is removed.
    std::unique_ptr<BackendServer> server;
};

// Checks the shape that the paged lists share: a non-empty "list" and a "totalPageCount" of at
// least 1. A fatal failure in here returns to the test, which goes on.
void expectPage(const json& answer, const std::string& what) {
    SCOPED_TRACE(what);
    // The presence checks must come before the indexing, because operator[] on a constant JSON
    // object does not allow a missing key.
    ASSERT_TRUE(answer.contains("data")) << answer.dump();
    const json& data = answer["data"];
    ASSERT_TRUE(data.contains("list") && data["list"].is_array()) << answer.dump();
    EXPECT_FALSE(data["list"].empty());
    ASSERT_TRUE(data.contains("totalPageCount"));
    EXPECT_GE(data["totalPageCount"].get<int>(), 1);
}

// --- Content endpoints -------------------------------------------------------------------------------------

TEST_F(EndToEndTest, CatalogueEndpointsAnswerWithCodeZero) {
    using Start = std::function<void(NetworkManager::Success, NetworkManager::Fail)>;
    // One row for each endpoint: how to start the call, and what its "data" must look like. The
    // shapes differ, so each row brings its own check.
    struct Case {
        const char* name;
        Start start;
        std::function<void(const json& data)> check;
    };
    // A fatal failure inside a lambda returns from the lambda only. The loop below therefore goes
    // on to the next endpoint.
    const auto nonEmptyList = [](const json& data) {
        ASSERT_TRUE(data.contains("list"));
        EXPECT_FALSE(data["list"].empty());
    };
    const Case cases[] = {
        {"hot search words", [](auto s, auto f) { NetworkManager::getHotSearchWithPage("1", "12", s, f); },
         [](const json& data) {
             ASSERT_FALSE(data["list"].empty());
             EXPECT_GE(data["totalPageCount"].get<int>(), 1);
         }},
        {"hot tags", [](auto s, auto f) { NetworkManager::getHotTagsSuccess(s, f); },
         [](const json& data) {
             // Here "data" is the array itself, not an object with a "list" and a page count as in
             // the row above.
             ASSERT_TRUE(data.is_array());
             ASSERT_FALSE(data.empty());
             EXPECT_FALSE(data[0]["syneretizeId"].get<std::string>().empty());
             EXPECT_FALSE(data[0]["imgList"].empty());
         }},
        {"live sorts", [](auto s, auto f) { NetworkManager::getDodoRadaduSortWithSuccess(s, f); },
         nonEmptyList},
        {"templates", [](auto s, auto f) { NetworkManager::getTemDesSRCWithSuccess(s, f); }, nonEmptyList},
        {"no live favourites yet", [](auto s, auto f) { NetworkManager::getMyCollectListWithPage(1, s, f); },
         [](const json& data) { EXPECT_TRUE(data["list"].empty()); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const json answer = answerOf(c.start);
        // answerOf() gives null after a failed call, and the check below would then index into
        // nothing; this ends the test instead.
        ASSERT_TRUE(answer.is_object());
        c.check(answer["data"]);
    }
    // Looks at the server's side of the same calls: each logged request must have had its envelope
    // accepted, which an answer with code 0 alone does not show.
    for (const auto& entry : logEntries()) EXPECT_EQ(entry.value("check", ""), "ok") << entry.dump();
}

TEST_F(EndToEndTest, LiveListsLeadToTheirItemsAndDownloads) {
    SecondTabBarViewModel::SortModels sorts;
    // Kept apart from the models, so that an empty result also ends the wait and fails on the
    // assertion after it, not by running out of time.
    bool sortsArrived = false;
    SecondTabBarViewModel::getSortModelNetDataArr([&](auto models) {
        sorts = std::move(models);
        sortsArrived = true;
    });
    waitUntil([&] { return sortsArrived; });
    ASSERT_FALSE(sorts.empty());
    ASSERT_FALSE(sorts[0]->sortId.empty());

    FirstTabBarViewModel::LiveModels live;
    // Marks "not arrived yet". Zero would not do, because a page total of 0 is a possible result
    // and has to end the wait as well.
    int pages = -1;
    FirstTabBarViewModel::getLivePaperDataListWithTypeId(sorts[0]->sortId, 1, "12",
                                                         [&](auto models, int total) {
                                                             live = std::move(models);
                                                             pages = total;
                                                         });
    waitUntil([&] { return pages >= 0; });
    ASSERT_FALSE(live.empty());
    EXPECT_GE(pages, 1);
    const auto& first = live[0];
    EXPECT_FALSE(first->imgId.empty());
    // rfind with position 0 tests for a prefix: 0 means the clip's address begins with the
    // server's own, so following it stays on loopback.
    EXPECT_EQ(first->movUrl.rfind(server->baseURL(), 0), 0u) << first->movUrl;
    EXPECT_EQ(FirstTabBarViewModel::getCurrentImgUrl(0, live), first->visitUrl);

    // The raw list of the same sort, a featured list, and the item's download address.
    expectPage(answerOf([&](auto s, auto f) {
                   NetworkManager::getDodoRadaduListWithTypeId(sorts[0]->sortId, 1, s, f);
               }),
               "live list");
    expectPage(answerOf([&](auto s, auto f) {
                   NetworkManager::getFeaturedListWithFeaturedId(sorts[0]->sortId, 1, "12", s, f);
               }),
               "featured list");
    const json download = answerOf(
        [&](auto s, auto f) { NetworkManager::getWallpapersDownloadWithWithImgId(first->imgId, s, f); });
    const std::string videoUrl = download["data"].value("videoUrl", "");
    // The download endpoint and the list must name the same clip for an item.
    EXPECT_EQ(videoUrl, first->movUrl);
    // Asking for the download address is itself stored as a download of this device, exactly once.
    // The clip has not been fetched yet at this point.
    EXPECT_EQ(reports(device(), "download").size(), 1u);

    // The clip itself, from the same server.
    TempDir downloads;
    std::optional<std::string> saved;
    NetworkManager::downloadSRC(videoUrl, downloads.path().string(), nullptr,
                                [&](const std::string& path, const NSError* error) {
                                    EXPECT_EQ(error, nullptr);
                                    saved = path;
                                });
    waitUntil([&] { return saved.has_value(); });
    // Must hold before the size is read: std::filesystem::file_size throws for a path that does
    // not exist.
    ASSERT_FALSE(saved->empty());
    EXPECT_GT(std::filesystem::file_size(*saved), 0u);
}

TEST_F(EndToEndTest, HotTagsLeadToTheirWallpapers) {
    SecondTabBarViewModel::LiveModels tags;
    SecondTabBarViewModel::Titles titles;
    bool arrived = false;
    SecondTabBarViewModel::getHotSynNetDataWithCompleteBlock([&](auto models, auto names) {
        tags = std::move(models);
        titles = std::move(names);
        arrived = true;
    });
    waitUntil([&] { return arrived; });
    // The made-up "hot" tag leads the server's tags.
    ASSERT_GE(tags.size(), 2u);
    // Titles and tags are parallel lists, matched by index, so their lengths must agree.
    ASSERT_EQ(titles.size(), tags.size());
    // Index 1 is the first tag that came from the server; the made-up one before it stands for no
    // tag there.
    const auto& tag = tags[1];
    ASSERT_FALSE(tag->tagId.empty());

    expectPage(answerOf([&](auto s, auto f) {
                   NetworkManager::getTagLivePhotoWithTagTxt(tag->tagTitle, tag->tagId, "1", "12", s, f);
               }),
               "tag wallpapers");
    // The same tag once more, this time through the view model, which hands over parsed models and
    // the page total instead of raw JSON.
    SecondTabBarViewModel::LiveModels items;
    int pages = -1;
    SecondTabBarViewModel::getSynImgsWithTagId(tag->tagId, "1", "12", [&](auto models, int total) {
        items = std::move(models);
        pages = total;
    });
    waitUntil([&] { return pages >= 0; });
    EXPECT_FALSE(items.empty());
    EXPECT_GE(pages, 1);
}

TEST_F(EndToEndTest, SearchFindsLiveAndStaticWallpapersByTitle) {
    FirstTabBarViewModel::LiveModels live;
    int pages = -1;
    SecondTabBarViewModel::SortModels sorts;
    bool sortsArrived = false;
    SecondTabBarViewModel::getSortModelNetDataArr([&](auto models) {
        sorts = std::move(models);
        sortsArrived = true;
    });
    waitUntil([&] { return sortsArrived; });
    ASSERT_FALSE(sorts.empty());
    FirstTabBarViewModel::getLivePaperDataListWithTypeId(sorts[0]->sortId, 1, "12",
                                                         [&](auto models, int total) {
                                                             live = std::move(models);
                                                             pages = total;
                                                         });
    waitUntil([&] { return pages >= 0; });
    ASSERT_FALSE(live.empty());

    const json found = answerOf([&](auto s, auto f) {
        // Searches for the title of an item just listed, so the test needs no knowledge of the
        // sample content.
        NetworkManager::getSearchResultWithIsHotSearchWord(false, live[0]->imgitle, "1", "12", s, f);
    });
    expectPage(found, "live search");
    // Other titles may match too, so the item has to be somewhere on the first page of 12, not at
    // its head.
    bool listed = false;
    for (const auto& item : found["data"]["list"]) listed |= item.value("id", "") == live[0]->imgId;
    EXPECT_TRUE(listed) << live[0]->imgitle;

    FirstTabBarViewModel::StaticModels statics;
    // The live list above left this at 0 or more. Without the reset the next wait would end at
    // once, before the static list had arrived.
    pages = -1;
    FirstTabBarViewModel::getStaticPaperDataListWithTypeId(0, 1, 12, [&](auto models, int total) {
        statics = std::move(models);
        pages = total;
    });
    waitUntil([&] { return pages >= 0; });
    ASSERT_FALSE(statics.empty());
    const std::string name = statics[0]->name;
    const auto [answer, arrived] = completionOf(
        [&](auto done) { NetworkManager::requestStaticPaperSearchWithSearchKey(name, 1, 12, done); });
    EXPECT_TRUE(arrived);
    EXPECT_EQ(answer.value("code", -1), 0) << answer.dump();

    const auto [nothing, nothingArrived] = completionOf([&](auto done) {
        NetworkManager::requestStaticPaperSearchWithSearchKey("no such wallpaper anywhere", 1, 12, done);
    });
    // Finding nothing is still a completed call: the flag is true and the list empty, unlike a
    // failure, where the flag would be false.
    EXPECT_TRUE(nothingArrived);
    EXPECT_TRUE(nothing["data"]["list"].empty());
}

TEST_F(EndToEndTest, LiveFavouritesAddedAndRemovedAreListed) {
    const json sorts = answerOf([](auto s, auto f) { NetworkManager::getDodoRadaduSortWithSuccess(s, f); });
    const std::string typeId = sorts["data"]["list"][0].value("id", "");
    const json list =
        answerOf([&](auto s, auto f) { NetworkManager::getDodoRadaduListWithTypeId(typeId, 1, s, f); });
    // Two different items are needed, because the order of the favourites is checked as well.
    ASSERT_GE(list["data"]["list"].size(), 2u);
    const std::string first = list["data"]["list"][0].value("id", "");
    const std::string second = list["data"]["list"][1].value("id", "");

    // Fetches the favourites from the server on each use, so the comparisons below see what it
    // stored and not what the client remembers.
    const auto listedIds = [&] {
        std::vector<std::string> ids;
        const json mine = answerOf([](auto s, auto f) { NetworkManager::getMyCollectListWithPage(1, s, f); });
        for (const auto& item : mine["data"]["list"]) {
            EXPECT_EQ(item.value("collectionFlag", 0), 1);
            ids.push_back(item.value("id", ""));
        }
        return ids;
    };

    // The first item goes through the V3 call and the second through the older one; both must end
    // up in the same list. The second argument "1" adds, and "0" further down removes.
    EXPECT_TRUE(completeOf([&](auto done) {
        NetworkManager::collectDisV3LivepaersWithObjectId(first, "1", "key", "1", "home", "code", done);
    }));
    EXPECT_TRUE(completeOf(
        [&](auto done) { NetworkManager::collectDisLivepaersWithObjectId(second, "1", "key", "1", done); }));
    EXPECT_EQ(listedIds(), (std::vector<std::string>{second, first}));  // newest first

    EXPECT_TRUE(completeOf([&](auto done) {
        NetworkManager::collectDisV3LivepaersWithObjectId(first, "0", "key", "1", "home", "code", done);
    }));
    // Traced through: adding first and then second gives {second, first}; removing first leaves
    // {second}.
    EXPECT_EQ(listedIds(), std::vector<std::string>{second});

    // An item the server does not know is answered with a non-zero code: not a success.
    EXPECT_FALSE(completeOf([&](auto done) {
        NetworkManager::collectDisLivepaersWithObjectId("no-such-item", "1", "key", "1", done);
    }));
}

TEST_F(EndToEndTest, StaticCategoriesListsAndGroupsAnswer) {
    // Every category slot of the build answers.
    for (int slot = 0; slot < 8; ++slot) {
        SCOPED_TRACE("category slot " + std::to_string(slot));
        const auto [answer, arrived] = completionOf([&](auto done) {
            NetworkManager::requestStaticPaperGetCategoryInfoWithCategoryType(slot, done);
        });
        EXPECT_TRUE(arrived);
        EXPECT_EQ(answer.value("code", -1), 0) << answer.dump();
    }
    // Every built-in list has items and pages.
    for (unsigned long type = 0; type < 5; ++type) {
        SCOPED_TRACE("list type " + std::to_string(type));
        const auto [answer, arrived] = completionOf(
            [&](auto done) { NetworkManager::requestStaticPaperListWithCateogryIdType(type, 1, 12, done); });
        EXPECT_TRUE(arrived);
        EXPECT_EQ(answer.value("code", -1), 0);
        // The same page shape as for the live lists, although these answers come through the form
        // with a single completion callback.
        expectPage(answer, "static list");
    }

    SecondTabBarViewModel::StaticModels entries;
    SecondTabBarViewModel::Titles names;
    bool arrived = false;
    SecondTabBarViewModel::getStaticPaperSynNetDataWithCategoryType(1, [&](auto models, auto titles) {
        entries = std::move(models);
        names = std::move(titles);
        arrived = true;
    });
    waitUntil([&] { return arrived; });
    ASSERT_FALSE(entries.empty());
    ASSERT_EQ(names.size(), entries.size());

    SecondTabBarViewModel::StaticModels wallpapers;
    int pages = -1;
    // A category entry carries its identifier in imgId, and that is what the list call takes as
    // its type.
    SecondTabBarViewModel::getStaticPaperDataListWithTypeId(entries[0]->imgId, 1, 12,
                                                            [&](auto models, int total) {
                                                                wallpapers = std::move(models);
                                                                pages = total;
                                                            });
    waitUntil([&] { return pages >= 0; });
    ASSERT_FALSE(wallpapers.empty());
    EXPECT_GE(pages, 1);
    EXPECT_EQ(wallpapers[0]->sourceUrl.rfind(server->baseURL(), 0), 0u);

    SecondTabBarViewModel::SortModels sorts;
    bool sortsArrived = false;
    SecondTabBarViewModel::getStaticPaperSortModelNetDataArr([&](auto models) {
        sorts = std::move(models);
        sortsArrived = true;
    });
    waitUntil([&] { return sortsArrived; });
    EXPECT_FALSE(sorts.empty());

    const auto [groups, groupsArrived] = completionOf([&](auto done) {
        // Takes the fourth of the build's static category identifiers. The groups may be empty:
        // the checks below ask for code 0 and an array, not for items.
        NetworkManager::requestStaticPaperGetGroupImgWithCategoryId(
            BuildSettings::list("staticCategoryIds")[3], 1, 12, done);
    });
    EXPECT_TRUE(groupsArrived);
    EXPECT_EQ(groups.value("code", -1), 0) << groups.dump();
    EXPECT_TRUE(groups["data"]["list"].is_array());
}

TEST_F(EndToEndTest, StaticFavouritesAddedAndRemovedAreListed) {
    FirstTabBarViewModel::StaticModels statics;
    int pages = -1;
    FirstTabBarViewModel::getStaticPaperDataListWithTypeId(0, 1, 12, [&](auto models, int total) {
        statics = std::move(models);
        pages = total;
    });
    waitUntil([&] { return pages >= 0; });
    ASSERT_FALSE(statics.empty());
    const auto item = statics[0];

    const auto favourites = [&] {
        std::vector<std::string> ids;
        const auto [answer, arrived] = completionOf(
            [&](auto done) { NetworkManager::requestStaticPaperCollectListWithPage(1, 12, done); });
        EXPECT_TRUE(arrived);
        for (const auto& entry : answer["data"]["list"]) ids.push_back(entry.value("id", ""));
        return ids;
    };
    // isCollect tells the state the item is in, not the one wanted: false makes it a favourite and
    // true removes it, as the calls below show.
    const auto act = [&](bool isCollect) {
        const auto [answer, arrived] = completionOf([&](auto done) {
            NetworkManager::requestStaticPaperUseActionWithActionType(
                "1", item->typeId, item->imgId, isCollect, item->relationId, item->inTime, item->type, done);
        });
        EXPECT_TRUE(arrived);
        EXPECT_EQ(answer.value("code", -1), 0) << answer.dump();
    };

    // Holds because the data folder is new for each test. Favourites left from another run would
    // break the exact comparisons that follow.
    EXPECT_TRUE(favourites().empty());
    act(false);
    EXPECT_EQ(favourites(), std::vector<std::string>{item->imgId});
    act(true);
    EXPECT_TRUE(favourites().empty());
}

TEST_F(EndToEndTest, UsageReportsAreStoredForTheDevice) {
    NetworkManager::livepaperActionWithModuleType("home", "3", "code", "text", "video-1");
    NetworkManager::browsePaperWithImgId("img-1", "key", "2");
    NetworkManager::recordDownloadFailWithPaperId("paper-1", "http://127.0.0.1/a.jpg",
                                                  "http://127.0.0.1/b.jpg");
    // Fire and forget: the server's store is where they show.
    waitUntil([&] {
        // Three separate requests that may arrive in any order, so the wait covers them together.
        // Each count must be exactly 1, so a report stored twice would not end it.
        return reports(device(), "liveAction").size() == 1 && reports(device(), "browse").size() == 1 &&
               reports(device(), "downloadFail").size() == 1;
    });
    EXPECT_EQ(reports(device(), "liveAction")[0]["fields"].value("actionType", ""), "3");
    // The item's identifier is stored beside "fields", while the other values looked at here are
    // inside it.
    EXPECT_EQ(reports(device(), "browse")[0]["itemId"], "img-1");
    EXPECT_EQ(reports(device(), "downloadFail")[0]["fields"].value("downloadUrl", ""),
              "http://127.0.0.1/a.jpg");
}

// --- Public-service calls and the store -----------------------------------------------------------------

TEST_F(EndToEndTest, ConfigurationFillsTheSettingsAndKeepsTheTokenInTheKeychain) {
    std::optional<json> answer;
    int failures = 0;
    PublicServiceNetMgr::publicServiceADConfigWithSuccess([&](const json& decrypted) { answer = decrypted; },
                                                          [&](const NSError*) { ++failures; });
    // Ends on a failure too, so that a rejected configuration fails on the next line at once and
    // not after 15 seconds.
    waitUntil([&] { return answer.has_value() || failures > 0; });
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(failures, 0);
    const json& data = (*answer)["data"];
    ASSERT_TRUE(data.is_object()) << answer->dump();

    // What the application does with it at start-up.
    PublicUserInfo::getInfo().applyConfigurationData(data);
    // Passes a pointer into the answer, which stays alive until the end of the test.
    ToolMgr::setKleyClhainPlublicSlerviceTlolklenWithSlaveOlbject(&data["token"]);

    const PublicUserInfo& info = PublicUserInfo::getInfo();
    EXPECT_FALSE(info.buadAppId.empty());
    EXPECT_FALSE(info.buadLaunchId.empty());
    EXPECT_TRUE(info.launchsplashaldpear);
    EXPECT_TRUE(info.livepapersdolwnloawdpear);
    EXPECT_TRUE(info.versionupdatepear);

    const std::string token = data.value("token", "");
    ASSERT_FALSE(token.empty());
    EXPECT_EQ(ToolMgr::getKleyClhainPlublicSlerviceTlolklen(), token);
    std::vector<KeychainItem> items;
    // Looks past ToolMgr into the keychain itself: exactly one item under the identifier, with the
    // token held in its service attribute.
    ASSERT_EQ(SecItemCopyMatching({.generic = ToolMgr::kKeychainItemIdentifier}, &items), errSecSuccess);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].service, token);
    NSUserDefaults::standardUserDefaults().synchronize();
    // Searches the text of all defaults, not one key, so the token is found wherever it might have
    // been written, even inside another value.
    EXPECT_EQ(NSUserDefaults::standardUserDefaults().dictionaryRepresentation().dump().find(token),
              std::string::npos);

    // The path is random each time: the request is found by its folder.
    bool checked = false;
    for (const auto& logged : logEntries()) {
        // At least one request to the folder must have passed the envelope check; further ones do
        // not undo that.
        if (logged.value("path", "").rfind("/common/", 0) == 0) checked |= logged.value("check", "") == "ok";
    }
    EXPECT_TRUE(checked);
}

TEST_F(EndToEndTest, FeedbackAndTheDeviceReportAreStored) {
    bool ok = false, arrived = false;
    // Chinese text, a slash and quotation marks must come out unchanged after JSON, encryption and
    // form encoding, as the stored content is compared with this very string.
    PublicServiceNetMgr::publicServiceSuggestionWithContent("图片很好看 / \"quoted\"", [&](bool success) {
        ok = success;
        arrived = true;
    });
    waitUntil([&] { return arrived; });
    EXPECT_TRUE(ok);
    // Feedback is filed under the terminal identifier alone, while the device report further down
    // is filed under device(), which puts the bundle identifier in front of it. Asking with the
    // wrong one finds nothing.
    const std::string terminal = ToolMgr::getDeviceTerminalId();
    const auto feedback = reports(terminal, "feedback");
    ASSERT_EQ(feedback.size(), 1u);
    EXPECT_EQ(feedback[0]["fields"].value("content", ""), "图片很好看 / \"quoted\"");

    // Fire and forget; the server stores the inner part it opened with key A.
    PublicServiceNetMgr::requestPlublwicSeprviceUlserIwnfoCpollect();
    // The call has no callback, so its log entry is the sign that the server has dealt with it;
    // the store is read only after that.
    waitUntil([&] {
        for (const auto& entry : logEntries()) {
            if (entry.value("path", "").find("app-user-api") != std::string::npos) return true;
        }
        return false;
    });
    bool accepted = false;
    for (const auto& entry : logEntries()) {
        if (entry.value("path", "").find("app-user-api") == std::string::npos) continue;
        EXPECT_EQ(entry.value("check", ""), "ok") << entry.dump();
        EXPECT_EQ(entry.value("code", -1), 0) << entry.dump();
        accepted = entry.value("code", -1) == 0;
    }
    EXPECT_TRUE(accepted);
    const auto deviceInfo = reports(device(), "deviceInfo");
    ASSERT_EQ(deviceInfo.size(), 1u);
    EXPECT_EQ(deviceInfo[0]["fields"].value("language", ""), "zh-Hans");
}

TEST_F(EndToEndTest, TheStoreLookupReportsANewerVersion) {
    // Replaces the server that SetUp() started with version 1.0, so the lookup now names a version
    // well above the application's.
    startServer("99.0");
    int updates = 0;
    PublicServiceNetMgr::getTZOCheckVersionWithUpdateBlock([&](bool newer) {
        EXPECT_TRUE(newer);
        ++updates;
    });
    waitUntil([&] { return updates > 0; });
    EXPECT_EQ(updates, 1);
}

// The mine tab's rating sheet shows the product the store lookup names.
TEST_F(EndToEndTest, TheStoreSheetIsTitledWithTheApplicationsName) {
    auto sheet = std::make_shared<SKStoreProductViewController>();
    std::optional<bool> loaded;
    sheet->loadProductWithParameters(
        {{SKStoreProductParameterITunesItemIdentifier, BuildSettings::string("appStoreId")}},
        [&](bool result, const NSError*) { loaded = result; });
    waitUntil([&] { return loaded.has_value(); });
    EXPECT_TRUE(*loaded);
    EXPECT_EQ(sheet->productName(), ToolMgr::getAppDisplayName());
    // Rules out a sheet that merely repeats the identifier it was asked to load in place of a
    // name.
    EXPECT_NE(sheet->productName(), BuildSettings::string("appStoreId"));
}

// --- Forged envelopes -----------------------------------------------------------------------------------

TEST_F(EndToEndTest, TheServerRejectsATamperedContentEnvelope) {
    const std::string path = "/liveWallpaper/getHotSyn.do";
    // Signed once and copied for each case, so every case starts from the same valid envelope and
    // differs from it by one change.
    const json form = *EncryptDecryptMgr::businessEncryptRSAParameter(
        NetworkManager::getCommonDic({{"page", "1"}, {"pageSize", "50"}}));
    struct Case {
        const char* name;
        std::function<void(json&)> tamper;
        int code;  // 0: accepted
    };
    // The untouched row is the control: it shows that the form is accepted as it stands, so the
    // refusals below are due to the change alone. Altering a field leaves the signature itself
    // intact, which is why those rows expect kTextMismatch and not kBadSign.
    const Case cases[] = {
        {"untouched", [](json&) {}, 0},
        {"sign altered",
         [](json& f) {
             std::string sign = f["sign"];
             // Guarantees a different character whatever the signature begins with: 'A' becomes
             // 'B', and anything else becomes 'A'. The length stays the same.
             sign[0] = sign[0] == 'A' ? 'B' : 'A';
             f["sign"] = sign;
         },
         EnvelopeVerifier::kBadSign},
        {"sign missing", [](json& f) { f.erase("sign"); }, EnvelopeVerifier::kMissingEnvelope},
        {"field changed after signing", [](json& f) { f["page"] = "2"; }, EnvelopeVerifier::kTextMismatch},
        {"field added after signing", [](json& f) { f["extra"] = "1"; }, EnvelopeVerifier::kTextMismatch},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        json forged = form;
        c.tamper(forged);
        const Reply reply = call([&](auto s, auto f) {
            // Posted through NetDataMgr with the form as given, since the calls of NetworkManager
            // take parameters and not a finished envelope.
            NetDataMgr::AFHttpDataTaskPostMethodWithURLString(server->baseURL() + path, forged, s, f);
        });
        // A refusal is a regular answer with a non-zero code, so it comes through the success
        // callback; the error path is for failed transport.
        ASSERT_TRUE(reply.answer);
        EXPECT_EQ(reply.answer->value("code", -1), c.code) << reply.answer->dump();
        // The client must judge the answer as the server meant it: a success for code 0 and for
        // none of the refusals.
        EXPECT_EQ(NetworkManager::isSuccessAnswer(&*reply.answer), c.code == 0);
        const json entry = lastLogEntry(path);
        EXPECT_EQ(entry.value("check", ""), c.code == 0 ? "ok" : "failed") << entry.dump();
        if (c.code != 0) {
            EXPECT_EQ(entry.value("code", -1), c.code);
            EXPECT_FALSE(entry.value("reason", "").empty());
        }
    }
}

TEST_F(EndToEndTest, TheServerRejectsAPublicServiceBodyItCannotOpen) {
    // Kept in a variable because the path is random on each call: the same address is needed again
    // to find the request in the log.
    const std::string url = EncryptDecryptMgr::encryptSplicePublicServiceDomainWithIsPrimary(true);
    json form = *EncryptDecryptMgr::encryptRSAParameter(
        PublicServiceNetMgr::getPublicServiceCommonDic({{"method", "suggestion"}, {"content", "x"}}));
    std::string data = form["data"];
    // Changes one character inside the encrypted text and keeps its length, in the same way as the
    // altered signature above.
    data[10] = data[10] == 'A' ? 'B' : 'A';
    form["data"] = data;
    const Reply reply =
        call([&](auto s, auto f) { NetDataMgr::AFHttpDataTaskPostMethodWithURLString(url, form, s, f); });
    ASSERT_TRUE(reply.answer);
    // The default is 0 here, so an answer without a code fails the check instead of counting as a
    // refusal.
    EXPECT_NE(reply.answer->value("code", 0), 0);
    const json entry = lastLogEntry(pathOf(url));
    EXPECT_EQ(entry.value("check", ""), "failed") << entry.dump();
    // A refused body must also leave no trace: the feedback it carried is not in the store.
    EXPECT_TRUE(reports(ToolMgr::getDeviceTerminalId(), "feedback").empty());
}

// --- Faults ---------------------------------------------------------------------------------------------

TEST_F(EndToEndTest, FaultsReachTheCallersFailurePaths) {
    struct Case {
        const char* fault;
        bool transportFailure;  // the error path; otherwise an answer with a non-zero code
    };
    // Each text names a path, a kind of fault and, for some kinds, a number. An HTTP error and an
    // unreadable body end in the error callback; a readable answer with code 9 is delivered as an
    // answer.
    const Case cases[] = {
        {"/liveWallpaper/getHotSyn.do:error:500", true},
        {"/liveWallpaper/getHotSyn.do:malformed", true},
        {"/liveWallpaper/getHotSyn.do:code:9", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        server->faults().set({*Fault::parse(c.fault)});
        const Reply reply = call([](auto s, auto f) { NetworkManager::getHotTagsSuccess(s, f); });
        // Exactly the transport faults may give an error, so a code of 9 reported as an error
        // fails as well.
        EXPECT_EQ(reply.error.has_value(), c.transportFailure);
        if (!c.transportFailure) {
            ASSERT_TRUE(reply.answer);
            EXPECT_EQ(reply.answer->value("code", 0), 9);
        }
        // The list view models give an empty result either way.
        SecondTabBarViewModel::LiveModels tags{nullptr};
        bool arrived = false;
        SecondTabBarViewModel::getHotSynNetDataWithCompleteBlock([&](auto models, auto) {
            tags = std::move(models);
            arrived = true;
        });
        waitUntil([&] { return arrived; });
        EXPECT_TRUE(tags.empty());
    }

    // The wildcard is needed because the path under /common/ is random on each request.
    const Case configurationCases[] = {
        {"/common/*:error:503", true},
        {"/common/*:malformed", true},
        {"/common/*:code:1", false},
    };
    for (const auto& c : configurationCases) {
        SCOPED_TRACE(c.fault);
        server->faults().set({*Fault::parse(c.fault)});
        int successes = 0, failures = 0;
        bool hadError = false;
        PublicServiceNetMgr::publicServiceADConfigWithSuccess([&](const json&) { ++successes; },
                                                              [&](const NSError* error) {
                                                                  ++failures;
                                                                  hadError = error != nullptr;
                                                              });
        waitUntil([&] { return successes + failures > 0; });
        EXPECT_EQ(successes, 0);
        EXPECT_EQ(failures, 1);
        // Both kinds of fault end in the failure callback here. The pointer tells them apart: it
        // is set when the transport failed and null when the server answered with a non-zero code.
        EXPECT_EQ(hadError, c.transportFailure);

        // Starts as true, so the false expected below can only come from the callback. The
        // suggestion is sent with the same fault still in force.
        bool ok = true, arrived = false;
        PublicServiceNetMgr::publicServiceSuggestionWithContent("x", [&](bool success) {
            ok = success;
            arrived = true;
        });
        waitUntil([&] { return arrived; });
        EXPECT_FALSE(ok);
    }
}

}  // namespace
