#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Foundation/DispatchQueue.hpp"
#include "Foundation/RunLoop.hpp"
#include "Foundation/WorkInFlight.hpp"
#include "LoopbackServer.hpp"
#include "Network/HTTPClient.hpp"
#include "Support/TestSupport.hpp"

namespace {

namespace fs = std::filesystem;

// What a completion saw: how often it ran, whether always on the main thread, and its arguments.
struct Outcome {
    int calls = 0;
    bool onMainThread = true;
    std::optional<HTTPResponse> response;
    std::optional<NSError> error;

    HTTPClient::Completion recorder() {
        return [this](const HTTPResponse* response, const NSError* error) {
            ++calls;
            onMainThread = onMainThread && RunLoop::isMainThread();
            if (response) this->response = *response;
            if (error) this->error = *error;
        };
    }
};

// Runs the main loop until the completion came, then once more to catch a second call.
void await(Outcome& outcome) {
    ASSERT_TRUE(RunLoop::main().waitFor([&] { return outcome.calls > 0; }, 10));
    RunLoop::main().drain();
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_TRUE(outcome.onMainThread);
}

std::set<std::string> filesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

std::string patternedBytes(size_t size) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 31 + 7) % 251);
    return bytes;
}

const std::string kFileBody = patternedBytes(300000);
const std::string kExpectedForm =
    "name=Zhang+San&q=a%26b%3Dc&emoji=%E2%9C%93&path=%2Fx%3Fy&empty=&safe=Az09-._*%7E";

class HTTPClientTest : public ManualClockTest {
protected:
    void SetUp() override {
        ManualClockTest::SetUp();
        auto& s = server.server;
        s.Get("/hello", [](const httplib::Request& req, httplib::Response& res) {
            res.set_header("X-Custom", "one");
            res.set_header("X-Echo", req.get_header_value("X-Token"));
            res.set_content("hello world", "text/plain; charset=utf-8");
        });
        s.Get("/redirect",
              [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/hello"); });
        s.Post("/form", [](const httplib::Request& req, httplib::Response& res) {
            const bool ok = req.body == kExpectedForm &&
                            req.get_header_value("Content-Type") == "application/x-www-form-urlencoded" &&
                            req.get_param_value("q") == "a&b=c" && req.get_param_value("emoji") == "✓";
            res.status = ok ? 200 : 400;
            res.set_content(req.body, "text/plain");
        });
        s.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("no such thing", "text/plain");
        });
        s.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
            server.holdAtGate();
            res.set_content("late", "text/plain");
        });
        s.Get("/file", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(kFileBody, "video/mp4");
        });
        s.Get("/truncated", [](const httplib::Request&, httplib::Response& res) {
            // Announces 1000 bytes, sends 10, then drops the connection.
            res.set_content_provider(1000, "application/octet-stream",
                                     [](size_t offset, size_t, httplib::DataSink& sink) {
                                         if (offset > 0) return false;
                                         sink.write("0123456789", 10);
                                         return true;
                                     });
        });
        s.Get("/big", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string(4000, 'b'), "application/json");
        });
        s.Get("/big-chunked", [](const httplib::Request&, httplib::Response& res) {
            // No Content-Length: only the bytes received tell the size.
            res.set_chunked_content_provider("application/json", [](size_t offset, httplib::DataSink& sink) {
                if (offset >= 4000) {
                    sink.done();
                    return true;
                }
                return sink.write(std::string(1000, 'c').data(), 1000);
            });
        });
        s.Get("/trickle", [](const httplib::Request&, httplib::Response& res) {
            // One byte every 50 ms: never silent for long, never finished.
            res.set_chunked_content_provider("application/json", [](size_t offset, httplib::DataSink& sink) {
                if (offset >= 200) {
                    sink.done();
                    return true;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                return sink.write("[", 1);
            });
        });
        server.start();
    }

    LoopbackServer server;
    TempDir dir;
    HTTPClient client;  // destroyed first: its cancellations reach the server before it stops
};

TEST(HTTPRequestTest, FormEncodingFollowsTheFormRulesInOrder) {
    EXPECT_EQ(HTTPRequest::formURLEncode({{"name", "Zhang San"},
                                          {"q", "a&b=c"},
                                          {"emoji", "✓"},
                                          {"path", "/x?y"},
                                          {"empty", ""},
                                          {"safe", "Az09-._*~"}}),
              kExpectedForm);
    EXPECT_EQ(HTTPRequest::formURLEncode({}), "");
    const struct {
        std::string url, expected;
    } cases[] = {
        {"http://h/p", "http://h/p?a=1+2&b=%2B"},
        {"http://h/p?x=0", "http://h/p?x=0&a=1+2&b=%2B"},
        {"http://h/p?", "http://h/p?a=1+2&b=%2B"},
        {"http://h/p#top", "http://h/p?a=1+2&b=%2B#top"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HTTPRequest::urlWithQuery(c.url, {{"a", "1 2"}, {"b", "+"}}), c.expected) << c.url;
    }
}

TEST_F(HTTPClientTest, GetDeliversStatusTypeHeadersAndBodyOnTheMainQueue) {
    auto request = HTTPRequest::GET(server.url("/hello"));
    request.setValue("secret-token", "X-Token");
    Outcome outcome;
    auto task = HTTPClient::shared().dataTask(request, outcome.recorder());
    EXPECT_GT(task->taskIdentifier(), 0);
    await(outcome);
    ASSERT_FALSE(outcome.error) << outcome.error->localizedDescription;
    ASSERT_TRUE(outcome.response);
    const HTTPResponse& response = *outcome.response;
    EXPECT_EQ(response.statusCode, 200);
    EXPECT_EQ(response.body, "hello world");
    EXPECT_EQ(response.contentType, "text/plain; charset=utf-8");
    EXPECT_EQ(response.MIMEType(), "text/plain");
    EXPECT_EQ(response.valueForHTTPHeaderField("x-custom"), "one");
    EXPECT_EQ(response.valueForHTTPHeaderField("X-ECHO"), "secret-token");
    EXPECT_EQ(task->state(), HTTPTask::State::Completed);

    Outcome redirected;
    client.dataTask(HTTPRequest::GET(server.url("/redirect")), redirected.recorder());
    await(redirected);
    ASSERT_TRUE(redirected.response);
    EXPECT_EQ(redirected.response->statusCode, 200);
    EXPECT_EQ(redirected.response->url, server.url("/hello"));
    EXPECT_EQ(redirected.response->body, "hello world");
    EXPECT_FALSE(redirected.response->allHeaderFields.count("Location"));
}

TEST_F(HTTPClientTest, FormPostSendsTheEncodedBody) {
    Outcome outcome;
    client.dataTask(HTTPRequest::POSTForm(server.url("/form"), {{"name", "Zhang San"},
                                                                {"q", "a&b=c"},
                                                                {"emoji", "✓"},
                                                                {"path", "/x?y"},
                                                                {"empty", ""},
                                                                {"safe", "Az09-._*~"}}),
                    outcome.recorder());
    await(outcome);
    ASSERT_TRUE(outcome.response);
    EXPECT_EQ(outcome.response->statusCode, 200) << "server received: " << outcome.response->body;
}

TEST_F(HTTPClientTest, NonSuccessStatusReachesADataTaskAsAResponse) {
    Outcome outcome;
    client.dataTask(HTTPRequest::GET(server.url("/missing")), outcome.recorder());
    await(outcome);
    EXPECT_FALSE(outcome.error);
    ASSERT_TRUE(outcome.response);
    EXPECT_EQ(outcome.response->statusCode, 404);
    EXPECT_EQ(outcome.response->body, "no such thing");
}

TEST_F(HTTPClientTest, TransportFailuresMapToURLErrorsOverTheCurlError) {
    const std::string refused = "http://127.0.0.1:" + std::to_string(closedPort()) + "/";
    HTTPRequest injected = HTTPRequest::GET(server.url("/hello"));
    injected.setValue("x\r\nX-Injected: 1", "X-Token");
    const struct {
        std::string name;
        HTTPRequest request;
        long code;
        long curlCode;  // 0: no curl error underneath
    } cases[] = {
        {"refused", HTTPRequest::GET(refused), NSURLErrorCannotConnectToHost, 7},
        {"file scheme", HTTPRequest::GET("file:///etc/passwd"), NSURLErrorUnsupportedURL, 1},
        {"empty address", HTTPRequest::GET(""), NSURLErrorBadURL, 3},
        {"header with a line break", injected, NSURLErrorBadURL, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Outcome outcome;
        client.dataTask(c.request, outcome.recorder());
        await(outcome);
        EXPECT_FALSE(outcome.response);
        ASSERT_TRUE(outcome.error);
        EXPECT_EQ(outcome.error->domain, NSURLErrorDomain);
        EXPECT_EQ(outcome.error->code, c.code);
        EXPECT_FALSE(outcome.error->localizedDescription.empty());
        EXPECT_EQ(outcome.error->userInfo.value(NSURLErrorFailingURLStringErrorKey, ""), c.request.url);
        if (c.curlCode) {
            ASSERT_TRUE(outcome.error->underlyingError);
            EXPECT_EQ(outcome.error->underlyingError->domain, CURLErrorDomain);
            EXPECT_EQ(outcome.error->underlyingError->code, c.curlCode);
            EXPECT_FALSE(outcome.error->underlyingError->localizedDescription.empty());
        }
    }
}

TEST_F(HTTPClientTest, SilentServerTimesOut) {
    auto request = HTTPRequest::GET(server.url("/slow"));
    request.timeoutInterval = 0.3;
    Outcome outcome;
    client.dataTask(request, outcome.recorder());
    await(outcome);
    server.openGate();
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->code, NSURLErrorTimedOut);
    ASSERT_TRUE(outcome.error->underlyingError);
    EXPECT_EQ(outcome.error->underlyingError->domain, CURLErrorDomain);
    EXPECT_EQ(outcome.error->underlyingError->code, 28);
}

TEST_F(HTTPClientTest, ATransferIsWorkInFlightUntilItsCompletionHasRun) {
    const long before = WorkInFlight::count();
    Outcome outcome;
    client.dataTask(HTTPRequest::GET(server.url("/slow")), outcome.recorder());
    ASSERT_TRUE(RunLoop::main().waitFor([&] { return server.arrivals() == 1; }));
    EXPECT_EQ(WorkInFlight::count(), before + 1) << "held at the server";
    server.openGate();
    // From the answer to the completion on the main queue the count never falls back in between.
    bool sawGap = false;
    ASSERT_TRUE(RunLoop::main().waitFor([&] {
        if (outcome.calls == 0 && WorkInFlight::count() == before) sawGap = true;
        return outcome.calls == 1;
    }));
    EXPECT_FALSE(sawGap);
    EXPECT_TRUE(RunLoop::main().waitFor([&] { return WorkInFlight::count() == before; }));
    ASSERT_TRUE(outcome.response);
    EXPECT_EQ(outcome.response->body, "late");
}

TEST_F(HTTPClientTest, ATrickleOfBytesEndsAtTheDeadline) {
    auto request = HTTPRequest::GET(server.url("/trickle"));
    request.timeoutInterval = 0.3;  // never reached: a byte comes every 50 ms
    request.deadline = 0.5;
    Outcome outcome;
    client.dataTask(request, outcome.recorder());
    await(outcome);
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->domain, NSURLErrorDomain);
    EXPECT_EQ(outcome.error->code, NSURLErrorTimedOut);
    ASSERT_TRUE(outcome.error->underlyingError);
    EXPECT_EQ(outcome.error->underlyingError->code, 28);
}

// The limit holds for an announced length and for one only the bytes reveal; a failed download keeps
// nothing and leaves the destination as it was.
TEST_F(HTTPClientTest, AnswersOverTheSizeLimitFailAndKeepNothing) {
    const struct {
        std::string path;
        bool download;
        long long limit;
        bool fits;
    } cases[] = {
        {"/big", false, 1000, false}, {"/big-chunked", false, 1000, false},
        {"/big", true, 1000, false},  {"/big-chunked", true, 1000, false},
        {"/big", false, 4000, true},  {"/big-chunked", true, 4000, true},
        {"/big", true, 0, true},  // 0: no limit
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.path << (c.download ? " download" : " data") << " limit " << c.limit);
        TempDir folder;
        const fs::path destination = folder / "answer.json";
        writeFile(destination, "keep me");
        auto request = HTTPRequest::GET(server.url(c.path));
        request.maxBodyBytes = c.limit;
        Outcome outcome;
        if (c.download)
            client.downloadTask(request, destination.string(), nullptr, outcome.recorder());
        else
            client.dataTask(request, outcome.recorder());
        await(outcome);
        if (c.fits) {
            ASSERT_FALSE(outcome.error) << outcome.error->localizedDescription;
            EXPECT_EQ(c.download ? readFile(destination).size() : outcome.response->body.size(), 4000u);
            continue;
        }
        ASSERT_TRUE(outcome.error);
        EXPECT_EQ(outcome.error->domain, NSURLErrorDomain);
        EXPECT_EQ(outcome.error->code, NSURLErrorDataLengthExceedsMaximum);
        EXPECT_EQ(readFile(destination), "keep me");
        EXPECT_EQ(filesIn(folder.path()), std::set<std::string>{"answer.json"});
    }
    EXPECT_EQ(HTTPRequest::GET("http://x/").maxBodyBytes, HTTPRequest::kDefaultMaxBodyBytes);
}

TEST_F(HTTPClientTest, CancelCompletesOnceWithCancelled) {
    Outcome inFlight;
    auto task = client.dataTask(HTTPRequest::GET(server.url("/slow")), inFlight.recorder());
    ASSERT_TRUE(RunLoop::main().waitFor([&] { return server.arrivals() == 1; }));
    task->cancel();
    task->cancel();
    await(inFlight);
    ASSERT_TRUE(inFlight.error);
    EXPECT_EQ(inFlight.error->domain, NSURLErrorDomain);
    EXPECT_EQ(inFlight.error->code, NSURLErrorCancelled);
    EXPECT_EQ(task->state(), HTTPTask::State::Completed);

    // Cancelled before the network thread picked it up.
    Outcome early;
    client.dataTask(HTTPRequest::GET(server.url("/hello")), early.recorder())->cancel();
    await(early);
    ASSERT_TRUE(early.error);
    EXPECT_EQ(early.error->code, NSURLErrorCancelled);

    // Cancelling a finished task changes nothing.
    Outcome done;
    auto finished = client.dataTask(HTTPRequest::GET(server.url("/hello")), done.recorder());
    await(done);
    finished->cancel();
    RunLoop::main().drain();
    EXPECT_EQ(done.calls, 1);
    EXPECT_FALSE(done.error);
}

TEST_F(HTTPClientTest, CompleteDownloadReplacesTheDestinationAndReportsProgressOffTheMainThread) {
    const fs::path destination = dir / "clip.mp4";
    writeFile(destination, "previous");
    std::mutex mutex;
    std::vector<std::pair<long long, long long>> progress;
    bool progressOnMain = false, progressOnQueue = true;
    std::vector<std::pair<long long, long long>> progressSeenByCompletion;

    Outcome outcome;
    auto record = outcome.recorder();
    client.downloadTask(
        HTTPRequest::GET(server.url("/file")), destination.string(),
        [&](long long received, long long expected) {
            std::lock_guard lock(mutex);
            progress.emplace_back(received, expected);
            progressOnMain = progressOnMain || RunLoop::isMainThread();
            progressOnQueue = progressOnQueue && DispatchQueue::currentLabel() == "HTTPClient.progress";
        },
        [&](const HTTPResponse* response, const NSError* error) {
            {
                std::lock_guard lock(mutex);
                progressSeenByCompletion = progress;
            }
            record(response, error);
        });
    await(outcome);
    ASSERT_FALSE(outcome.error) << outcome.error->localizedDescription;
    ASSERT_TRUE(outcome.response);
    EXPECT_EQ(outcome.response->statusCode, 200);
    EXPECT_TRUE(outcome.response->body.empty());
    EXPECT_EQ(outcome.response->expectedContentLength, static_cast<long long>(kFileBody.size()));
    EXPECT_EQ(readFile(destination), kFileBody);
    EXPECT_EQ(filesIn(dir.path()), std::set<std::string>{"clip.mp4"});

    ASSERT_FALSE(progressSeenByCompletion.empty());
    EXPECT_FALSE(progressOnMain);
    EXPECT_TRUE(progressOnQueue);
    const auto total = static_cast<long long>(kFileBody.size());
    EXPECT_EQ(progressSeenByCompletion.back(), std::make_pair(total, total));
    for (size_t i = 1; i < progressSeenByCompletion.size(); ++i) {
        EXPECT_LT(progressSeenByCompletion[i - 1].first, progressSeenByCompletion[i].first);
    }
}

TEST_F(HTTPClientTest, FailedDownloadKeepsNothingAndLeavesTheDestinationAlone) {
    const struct {
        std::string path;
        long code;
        long status;  // 0: no status in userInfo
    } cases[] = {
        {"/truncated", NSURLErrorNetworkConnectionLost, 0},
        {"/missing", NSURLErrorBadServerResponse, 404},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        TempDir folder;
        const fs::path destination = folder / "theme.zip";
        writeFile(destination, "keep me");
        Outcome outcome;
        client.downloadTask(HTTPRequest::GET(server.url(c.path)), destination.string(), nullptr,
                            outcome.recorder());
        await(outcome);
        ASSERT_TRUE(outcome.error);
        EXPECT_EQ(outcome.error->domain, NSURLErrorDomain);
        EXPECT_EQ(outcome.error->code, c.code);
        if (c.status) {
            EXPECT_EQ(outcome.error->userInfo.value(HTTPStatusCodeErrorKey, 0L), c.status);
            ASSERT_TRUE(outcome.response);
            EXPECT_EQ(outcome.response->statusCode, c.status);
        }
        EXPECT_EQ(readFile(destination), "keep me");
        EXPECT_EQ(filesIn(folder.path()), std::set<std::string>{"theme.zip"});
    }

    Outcome nowhere;
    client.downloadTask(HTTPRequest::GET(server.url("/file")), (dir / "no-such-folder" / "f.bin").string(),
                        nullptr, nowhere.recorder());
    await(nowhere);
    ASSERT_TRUE(nowhere.error);
    EXPECT_EQ(nowhere.error->code, NSURLErrorCannotWriteToFile);
    EXPECT_TRUE(filesIn(dir.path()).empty());
}

TEST_F(HTTPClientTest, ShuttingDownCancelsTasksInFlightAndRefusesNewOnes) {
    auto local = std::make_unique<HTTPClient>();
    Outcome inFlight, download;
    local->dataTask(HTTPRequest::GET(server.url("/slow")), inFlight.recorder());
    local->downloadTask(
        HTTPRequest::GET(server.url("/slow")), (dir / "late.bin").string(), [](long long, long long) {},
        download.recorder());
    ASSERT_TRUE(RunLoop::main().waitFor([&] { return server.arrivals() == 2; }));
    local.reset();
    await(inFlight);
    await(download);
    ASSERT_TRUE(inFlight.error && download.error);
    EXPECT_EQ(inFlight.error->code, NSURLErrorCancelled);
    EXPECT_EQ(download.error->code, NSURLErrorCancelled);
    EXPECT_TRUE(filesIn(dir.path()).empty());

    HTTPClient closed;
    closed.invalidateAndCancel();
    Outcome refused;
    closed.dataTask(HTTPRequest::GET(server.url("/hello")), refused.recorder());
    await(refused);
    ASSERT_TRUE(refused.error);
    EXPECT_EQ(refused.error->code, NSURLErrorCancelled);
}

TEST_F(HTTPClientTest, ProcessExitsCleanlyWithTransfersInFlight) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            HTTPClient::shared().dataTask(HTTPRequest::GET(server.url("/slow")), [](auto, auto) {});
            HTTPClient::shared().downloadTask(
                HTTPRequest::GET(server.url("/slow")), (dir / "partial").string(),
                [](long long, long long) {}, [](auto, auto) {});
            RunLoop::main().waitFor([&] { return server.arrivals() == 2; });
            std::exit(filesIn(dir.path()).size() == 1 ? 0 : 1);  // 1 file: the download is under way
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
