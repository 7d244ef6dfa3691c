// Answers that would hurt the application if taken as they come: nested without end, larger than any
// answer of their kind, or trickled in a byte at a time. Each is a failed request on the caller's own
// failure path.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "Backend/NetDataMgr.hpp"
#include "Backend/NetworkManager.hpp"
#include "Backend/PublicServiceNetMgr.hpp"
#include "BackendTestSupport.hpp"
#include "Foundation/BuildSettings.hpp"
#include "Foundation/NSStringUtils.hpp"

namespace {

using json = nlohmann::json;
namespace fs = std::filesystem;

// The text is 20000 characters long and well formed, with each bracket closed, so depth is the one
// reason to refuse it.
const std::string kDeep = std::string(10000, '[') + std::string(10000, ']');

// One caller: the route its request reaches and how it is started; done(failed) reports which of its
// blocks ran.
struct Caller {
    const char* name;
    std::string route;  // a prefix ending in "/" stands for the public service's random paths
    // Starts the request and hands it a block with a single meaning, so that methods with
    // differently shaped callbacks can share the same checks.
    std::function<void(std::function<void(bool failed)>)> start;
};

// Each entry translates its method's own callbacks into done(failed). The tests rely on the order
// in one place: the first and the last entry are picked out for the slow answers.
std::vector<Caller> callers() {
    return {
        {"content, success/fail", "/liveWallpaper/getHotSyn.do",
         [](auto done) {
             NetworkManager::getHotTagsSuccess([done](const json&) { done(false); },
                                               [done](const NSError&) { done(true); });
         }},
        {"content, complete(ok)", "/liveWallpaper/collect.do",
         [](auto done) {
             // The method reports success, done expects failure, hence the negation.
             NetworkManager::collectDisLivepaersWithObjectId("7", "1", "k", "1",
                                                             [done](bool ok) { done(!ok); });
         }},
        {"content, completion(answer)", "/dynamic-wallpaper-api/all/getAction.do",
         [](auto done) {
             // Counts as failed if the flag is false and there is no answer either. A false flag
             // together with an answer would be reported as not failed and so be caught by
             // expectFailure.
             NetworkManager::requestStaticPaperCollectListWithPage(
                 1, 12, [done](const json* answer, bool ok) { done(!ok && !answer); });
         }},
        {"template list", "/common/app/recommend.do",
         [](auto done) {
             NetworkManager::getTemDesSRCWithSuccess([done](const json&) { done(false); },
                                                     [done](const NSError&) { done(true); });
         }},
        {"configuration", "/common/",
         [](auto done) {
             // The failure block can also run with a null error. That reads as "not failed" here,
             // so this entry passes expectFailure only if a real error comes along.
             PublicServiceNetMgr::publicServiceADConfigWithSuccess(
                 [done](const json&) { done(false); },
                 [done](const NSError* error) { done(error != nullptr); });
         }},
    };
}

class HostileAnswerTest : public BackendTest {
protected:
    // Public service paths are random, so they can be matched by their prefix alone; the other
    // routes are matched whole.
    void answer(const Caller& caller, BackendStub::Handler handler) {
        if (caller.route.ends_with("/"))
            backend.onPrefix(caller.route, std::move(handler));
        else
            backend.on(caller.route, std::move(handler));
    }

    // Runs the call and expects exactly one block, on its failure path.
    void expectFailure(const Caller& caller) {
        // The block refers to these locals, so the function stays until it has run. An extra call
        // made during the wait would show as a count of 2.
        int calls = 0;
        bool failed = false;
        caller.start([&](bool f) {
            ++calls;
            failed = f;
        });
        waitUntil([&] { return calls > 0; });
        EXPECT_EQ(calls, 1);
        EXPECT_TRUE(failed);
    }
};

TEST_F(HostileAnswerTest, AnswersNestedTenThousandLevelsFailOnEveryCallersFailurePath) {
    for (const auto& caller : callers()) {
        SCOPED_TRACE(caller.name);
        // The code is 0, so a caller that skipped the depth check would take this for a good
        // answer.
        answer(caller, BackendStub::jsonHandler(R"({"code":0,"data":)" + kDeep + "}"));
        expectFailure(caller);
    }

    // The configuration's "data" is nested inside its encryption.
    const std::string sealed = base64Encode(aesEncrypt(kDeep, BuildSettings::string("vestId")));
    backend.onPrefix("/common/", BackendStub::jsonHandler(json{{"code", 0}, {"data", sealed}}.dump()));
    int calls = 0;
    bool withoutError = false;
    PublicServiceNetMgr::publicServiceADConfigWithSuccess([&](const json&) { ++calls; },
                                                          [&](const NSError* error) {
                                                              ++calls;
                                                              withoutError = error == nullptr;
                                                          });
    waitUntil([&] { return calls > 0; });
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(withoutError) << "a bad answer, not a transport failure";

    // The same check one layer down, without a caller's own handling. The route still gives the
    // nested answer set in the loop, and code 0 serves as the sign that no failure has arrived
    // yet.
    NSError error;
    NetDataMgr::AFHttpDataTaskPostMethodWithURLString(backend.base() + "/liveWallpaper/getHotSyn.do",
                                                      json::object(), nullptr,
                                                      [&](const NSError& failure) { error = failure; });
    waitUntil([&] { return error.code != 0; });
    EXPECT_EQ(error.domain, "NSCocoaErrorDomain");
    EXPECT_EQ(error.code, 3840);
}

TEST_F(HostileAnswerTest, AnswersPastTheirSizeLimitFailAndDownloadsKeepNothing) {
    BuildSettings::setOverride("maxJSONAnswerBytes", "1000");
    // Well formed and with code 0, but more than 2000 bytes long against a limit of 1000, so size
    // alone makes it fail.
    const std::string big = R"({"code":0,"data":")" + std::string(2000, 'x') + R"("})";
    for (const auto& caller : callers()) {
        SCOPED_TRACE(caller.name);
        answer(caller, BackendStub::jsonHandler(big));
        expectFailure(caller);
    }

    // The file of 2000 bytes lies between the two limits: over 1000 for a video, under 3000 for a
    // picture. The JSON kind falls under the limit of 1000 set above. The kind passed by the
    // caller decides, not the content type, as the same video/mp4 answer is accepted as a picture.
    BuildSettings::setOverride("maxVideoDownloadBytes", "1000");
    BuildSettings::setOverride("maxPictureDownloadBytes", "3000");
    backend.answerRaw("/media/clip.mp4", std::string(2000, 'v'), 200, "video/mp4");
    const struct {
        const char* what;
        NetDataMgr::DownloadKind kind;
        bool fits;
    } cases[] = {
        {"video over its limit", NetDataMgr::DownloadKind::Video, false},
        {"JSON over its limit", NetDataMgr::DownloadKind::JSON, false},
        {"picture within its limit", NetDataMgr::DownloadKind::Picture, true},
        {"no kind: the client's default", NetDataMgr::DownloadKind::Unspecified, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder for each case, so that a file stored by one case is neither reused by the
        // next nor found by its check for emptiness.
        TempDir folder;
        // A failed download may report an empty path, so the start value has to be something else
        // for the wait to notice the call.
        std::string path = "unset";
        std::optional<NSError> failure;
        NetworkManager::downloadSRC(
            backend.base() + "/media/clip.mp4", folder.path().string(), nullptr,
            [&](const std::string& file, const NSError* error) {
                path = file;
                if (error) failure = *error;
            },
            c.kind);
        waitUntil([&] { return path != "unset"; });
        if (c.fits) {
            EXPECT_FALSE(failure);
            EXPECT_EQ(readFile(path).size(), 2000u);
            continue;
        }
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->domain, NSURLErrorDomain);
        EXPECT_EQ(failure->code, NSURLErrorDataLengthExceedsMaximum);
        // Neither a partial file nor a temporary may stay behind.
        EXPECT_TRUE(fs::is_empty(folder.path()));
    }
}

TEST_F(HostileAnswerTest, AnswersTrickledPastTheDeadlineTimeOut) {
    // Far below the 6-second silence the time-out waits for; bytes come every 50 ms.
    BuildSettings::setOverride("requestDeadline", "0.5");
    // The deadline is a field of its own beside the silence limit and limits the whole exchange,
    // however steadily bytes arrive.
    EXPECT_EQ(NetDataMgr::postRequest("http://x/", json::object()).deadline, 0.5);
    // 200 bytes at 50 ms each take about 10 seconds. No gap comes near the six seconds of silence,
    // so that limit never ends the request, whereas the deadline of 0.5 seconds passes after about
    // ten bytes. The text is "{" followed by spaces and never becomes complete JSON, so waiting
    // for its end would give a parse error and not a time-out.
    const BackendStub::Handler trickle = [](const RecordedRequest&, httplib::Response& res) {
        res.set_chunked_content_provider("application/json", [](size_t offset, httplib::DataSink& sink) {
            if (offset >= 200) {
                sink.done();
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            return sink.write(offset == 0 ? "{" : " ", 1);
        });
    };
    // A content request, and the configuration a launch waits for.
    const auto all = callers();
    // The braces copy the two callers. The first one's route keeps the slow handler after the
    // loop, and the plain POST below uses it again.
    for (const auto& caller : {all.front(), all.back()}) {
        SCOPED_TRACE(caller.name);
        answer(caller, trickle);
        expectFailure(caller);
    }

    // Code 0 means that no failure has arrived. The plain POST must name the time-out itself,
    // which expectFailure does not look at.
    NSError error;
    NetDataMgr::AFHttpDataTaskPostMethodWithURLString(backend.base() + "/liveWallpaper/getHotSyn.do",
                                                      json::object(), nullptr,
                                                      [&](const NSError& failure) { error = failure; });
    waitUntil([&] { return error.code != 0; });
    EXPECT_EQ(error.domain, NSURLErrorDomain);
    EXPECT_EQ(error.code, NSURLErrorTimedOut);
}

}  // namespace
