// Faults played on request: parsing, matching, and each kind as a client sees it.

#include "LocalBackendTestSupport.hpp"

using nlohmann::json;

namespace {

// The tests turn option texts into Fault values and check them on three levels: what parses, which
// paths a pattern matches, and what a client receives from a server started with the faults. This
// helper serves the last two. It reports an option that does not parse as a test failure and then
// returns a default Fault, so the calling test can go on.
Fault fault(const std::string& option) {
    std::string error;
    auto parsed = Fault::parse(option, &error);
    EXPECT_TRUE(parsed) << option << ": " << error;
    return parsed.value_or(Fault{});
}

}  // namespace

TEST(FaultSpec, ParsesTheKindsAndRefusesTheRest) {
    struct Valid {
        const char* option;
        Fault::Kind kind;
        double seconds;
        int number;
    };
    // An option is a path pattern, a kind and, for some kinds, an argument, separated by colons.
    // Slow fills seconds, error and code fill number, and a value that the kind does not use stays
    // 0.
    const Valid valid[] = {
        {"/liveWallpaper/list.do:slow:2.5", Fault::Kind::Slow, 2.5, 0},
        {"/cdn/*:error:503", Fault::Kind::Error, 0, 503},
        {"/common/*/*/*/*/*.do:code:1", Fault::Kind::Code, 0, 1},
        {"/x:code:-7", Fault::Kind::Code, 0, -7},
        {"/x:malformed", Fault::Kind::Malformed, 0, 0},
        {"/cdn/live/*.mp4:truncate", Fault::Kind::Truncate, 0, 0},
        {"/cdn/live/*.mp4:truncate:cut", Fault::Kind::TruncateCut, 0, 0},
    };
    for (const auto& v : valid) {
        auto parsed = Fault::parse(v.option);
        ASSERT_TRUE(parsed) << v.option;
        EXPECT_EQ(parsed->kind, v.kind) << v.option;
        EXPECT_EQ(parsed->seconds, v.seconds) << v.option;
        EXPECT_EQ(parsed->number, v.number) << v.option;
    }
    // Refused are a missing or relative pattern, a missing or unreadable argument, an argument
    // where none belongs, and values out of range. Code 0 and status 200 are refused as well,
    // since both stand for success. Each refusal must also explain itself in error.
    for (const char* option : {"", "/x", ":slow:1", "x:slow:1", "/x:slow", "/x:slow:0", "/x:slow:abc",
                               "/x:slow:1000", "/x:error:200", "/x:error:abc", "/x:code:0",
                               "/x:code:", "/x:malformed:1", "/x:truncate:half", "/x:explode"}) {
        std::string error;
        EXPECT_FALSE(Fault::parse(option, &error)) << option;
        EXPECT_FALSE(error.empty()) << option;
    }
}

TEST(FaultSpec, PatternsMatchWholePathsWithStars) {
    struct Case {
        const char* pattern;
        const char* path;
        bool matches;
    };
    const Case cases[] = {
        {"/liveWallpaper/list.do", "/liveWallpaper/list.do", true},
        {"/liveWallpaper/list.do", "/liveWallpaper/list.do2", false},
        {"/cdn/*", "/cdn/live/a.mp4", true},
        {"/cdn/*.mp4", "/cdn/live/a.jpg", false},
        {"/common/*/*/*/*/*.do", "/common/Ab/p/Cd/Ef/v.do", true},
        {"/common/*/*/*/*/*.do", "/common/app/recommend.do", false},
        {"*", "/anything", true},
    };
    for (const auto& c : cases) {
        // The kind plays no part in matching. This one is handy because it takes no argument.
        EXPECT_EQ(fault(std::string(c.pattern) + ":malformed").matches(c.path), c.matches)
            << c.pattern << " " << c.path;
    }
}

TEST_F(BackendTest, PlaysEachFaultKind) {
    // The addresses and the complete clip are fetched before any fault is active, because the
    // faulty server would refuse this list.
    const json list = content("/liveWallpaper/list.do", {{"typeId", "hot"}, {"pageSize", "1"}});
    const std::string clipPath = pathOf(list["data"]["list"][0]["movUrl"]);
    const std::string thumbnailPath = pathOf(list["data"]["list"][0]["smallUrl"]);
    const std::string whole = get(clipPath)->body;
    ASSERT_GT(whole.size(), 100u);

    // Each fault covers one of the requests below, so every kind is seen on its own path. The
    // paths learned before the restart must still be valid on the new server.
    startServer({fault("/liveWallpaper/list.do:error:503"), fault("/liveWallpaper/getHotSyn.do:code:9"),
                 fault("/search/getPageHotSearchs.do:malformed"), fault("/cdn/live/*.mp4:truncate"),
                 fault("/cdn/live/*.jpg:truncate:cut"), fault("/liveWallpaper/type/list.do:slow:0.01")});
    Fields form = client.signedForm({{"typeId", "hot"}}, "device-1");
    auto unavailable = post("/liveWallpaper/list.do", form);
    ASSERT_TRUE(unavailable);
    EXPECT_EQ(unavailable->status, 503);

    EXPECT_EQ(content("/liveWallpaper/getHotSyn.do", {{"page", "1"}})["code"], 9);
    auto malformed = post("/search/getPageHotSearchs.do", client.signedForm({{"page", "1"}}, "device-1"));
    ASSERT_TRUE(malformed);
    EXPECT_EQ(malformed->status, 200);
    EXPECT_TRUE(json::parse(malformed->body, nullptr, false).is_discarded());

    auto half = get(clipPath);
    ASSERT_TRUE(half);
    EXPECT_EQ(half->status, 200);
    // This kind gives a complete, successful transfer of half the file, rounded down, so only the
    // content shows the damage. The cut kind below makes the transfer itself fail.
    EXPECT_EQ(half->body, whole.substr(0, whole.size() / 2));

    auto cut = get(thumbnailPath);
    EXPECT_FALSE(cut) << "a body shorter than announced fails the transfer";

    EXPECT_EQ(content("/liveWallpaper/type/list.do", {{"language", "zh-Hans"}})["code"], 0);

    // The fault's answer replaces the real one, the check is still made and logged.
    const auto entries = logEntries();
    ASSERT_GE(entries.size(), 6u);
    // Six requests were sent since the restart and each meets exactly one fault, so six entries
    // must name faults. Other entries are passed over.
    int withFaults = 0;
    for (const auto& entry : entries) {
        if (!entry.contains("faults")) continue;
        ++withFaults;
        if (entry["path"] == "/liveWallpaper/list.do") {
            EXPECT_EQ(entry["status"], 503);
            EXPECT_EQ(entry["check"], "ok");
        }
    }
    EXPECT_EQ(withFaults, 6);

    // Clearing the faults works on the running server, without a restart, and the same requests
    // get their normal answers again.
    server->faults().clear();
    EXPECT_EQ(post("/liveWallpaper/list.do", client.signedForm({{"typeId", "hot"}}, "device-1"))->status,
              200);
    EXPECT_EQ(get(clipPath)->body, whole);
}
