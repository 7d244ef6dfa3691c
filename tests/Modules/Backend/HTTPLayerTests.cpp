/*
 * Tests how requests are posted, timed out and answered, and how downloads are named, stored,
 * swept and reused, with real sockets on the loopback address. Most tests set a route on the
 * fixture's backend, start a call, let waitUntil run until a block has reported, and then compare
 * both the block's arguments and what the backend recorded. The blocks write into locals of the
 * test, so the wait has to come before those locals go out of scope. A stub that answers cannot
 * show a server that stays silent, so one test brings its own raw socket listener. The naming
 * tests need no transfer and call the naming functions directly.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <map>
#include <thread>
#include <vector>

#include "Backend/NetDataMgr.hpp"
#include "Backend/NetworkManager.hpp"
#include "BackendTestSupport.hpp"
#include "Foundation/BuildSettings.hpp"
#include "Foundation/RunLoop.hpp"
#include "Foundation/WorkFiles.hpp"

namespace {

using json = nlohmann::json;
namespace fs = std::filesystem;

// What one POST delivered: how often each block ran, on which thread, and with what.
struct PostOutcome {
    int successes = 0;
    int failures = 0;
    bool onMain = true;
    json answer;
    NSError error;
    bool done() const { return successes + failures > 0; }
};

// A loopback listener that takes every connection and reads what arrives but never answers. It counts
// the connections, the request heads received on them, and the connections the client closed.
class SilentServer {
public:
    // Binds to port 0, so the kernel picks a free port and getsockname reads it back for base().
    // The chain stops at the first step that fails; the thread is then never started and the
    // descriptors not yet opened stay -1, which is what the destructor tests for.
    SilentServer() {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        const bool listening = listener_ >= 0 && ::pipe2(wake_, O_CLOEXEC) == 0 &&
                               ::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
                               ::listen(listener_, 8) == 0 &&
                               ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) == 0;
        EXPECT_TRUE(listening);
        if (!listening) return;
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { run(); });
    }
    // Stops the thread before closing anything, because run() polls these same descriptors. Its
    // poll has no time limit, so without the byte written to the pipe the join would wait for ever
    // on a quiet server.
    ~SilentServer() {
        if (thread_.joinable()) {
            [[maybe_unused]] const auto written = ::write(wake_[1], "x", 1);
            thread_.join();
        }
        for (int fd : {listener_, wake_[0], wake_[1]}) {
            if (fd >= 0) ::close(fd);
        }
    }
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;

    std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
    int connections() const { return connections_; }
    int requests() const { return requests_; }
    int closed() const { return closed_; }

private:
    // One thread does all the accepting and reading, so the map needs no lock. The poll list is
    // rebuilt in each round from the connections still open.
    void run() {
        std::map<int, std::string> received;  // open connection → bytes not yet counted
        for (;;) {
            std::vector<pollfd> watched{{wake_[0], POLLIN, 0}, {listener_, POLLIN, 0}};
            for (const auto& [fd, bytes] : received) watched.push_back({fd, POLLIN, 0});
            // A failed poll, such as one interrupted by a signal, leaves no results to read, so
            // the round starts again.
            if (::poll(watched.data(), watched.size(), -1) < 0) continue;
            // The wake-up pipe is looked at first, so a stop request ends the loop even if
            // connections have data waiting.
            if (watched[0].revents) break;
            if (watched[1].revents & POLLIN) {
                const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
                if (fd >= 0) {
                    received[fd];
                    ++connections_;
                }
            }
            // Entries 0 and 1 are the pipe and the listener. A connection accepted in this round
            // is not in the list yet and gets its first read in the next one. Erasing from the map
            // inside this loop is harmless, as the loop walks the separate list.
            for (std::size_t i = 2; i < watched.size(); ++i) {
                if (!watched[i].revents) continue;
                const int fd = watched[i].fd;
                char buffer[4096];
                const ssize_t n = ::read(fd, buffer, sizeof buffer);
                // Zero means the client closed its side, a negative value that the read failed;
                // both count as a closed connection.
                if (n <= 0) {
                    ::close(fd);
                    received.erase(fd);
                    ++closed_;
                    continue;
                }
                std::string& bytes = received[fd];
                bytes.append(buffer, std::size_t(n));
                // A request head ends with an empty line, which may arrive split over two reads,
                // so the bytes are kept per connection. If "\r\n\r" ends one read and "\n" begins
                // the next, the head is counted once, on the second. What follows the head, such
                // as a form body, stays in the buffer and is not counted unless it holds an empty
                // line itself.
                for (auto end = bytes.find("\r\n\r\n"); end != std::string::npos;
                     end = bytes.find("\r\n\r\n")) {
                    ++requests_;
                    bytes.erase(0, end + 4);
                }
            }
        }
        // Connections still open at the stop are closed without raising closed_, which stands for
        // closes seen from the client's side.
        for (const auto& [fd, bytes] : received) ::close(fd);
    }

    int listener_ = -1;
    int wake_[2] = {-1, -1};
    int port_ = 0;
    std::thread thread_;
    // Written by the server thread and read by the test while that thread runs, hence atomic.
    std::atomic<int> connections_{0}, requests_{0}, closed_{0};
};

class HTTPLayerTest : public BackendTest {
protected:
    // Sends one POST and returns once a block has run. Both blocks hold a reference to the local
    // outcome, so the function must not return earlier. The sum of the two counters has to be
    // exactly 1: a success followed by a failure during the wait would make it 2.
    PostOutcome post(const std::string& path, const json& parameters = json::object()) {
        PostOutcome outcome;
        NetDataMgr::AFHttpDataTaskPostMethodWithURLString(
            backend.base() + path, parameters,
            [&](const json& answer) {
                ++outcome.successes;
                // Combined with the earlier value, so one call on a wrong thread is not covered up
                // by a later one on the right thread.
                outcome.onMain = outcome.onMain && RunLoop::isMainThread();
                outcome.answer = answer;
            },
            [&](const NSError& error) {
                ++outcome.failures;
                outcome.onMain = outcome.onMain && RunLoop::isMainThread();
                outcome.error = error;
            });
        waitUntil([&] { return outcome.done(); });
        EXPECT_EQ(outcome.successes + outcome.failures, 1);
        EXPECT_TRUE(outcome.onMain);
        return outcome;
    }

    // Some tests check the whole content of this folder, so it has to start out empty.
    TempDir downloads;
};

TEST_F(HTTPLayerTest, PostSendsAFormAndPassesAnyJSONAnswerOn) {
    // The body is JSON although the header calls it HTML, and its code is 1. Both must still reach
    // the success block: this layer neither insists on a JSON type nor judges the code, which is
    // left to its callers.
    backend.answerRaw("/json-as-html", R"({"code":1,"msg":"no"})", 200, "text/html; charset=utf-8");
    const PostOutcome outcome = post("/json-as-html", {{"name", "Zhang San"}, {"n", 5}, {"none", nullptr}});
    EXPECT_EQ(outcome.successes, 1);
    EXPECT_EQ(outcome.answer["code"], 1);
    const auto request = backend.lastRequestTo("/json-as-html");
    ASSERT_TRUE(request);
    EXPECT_EQ(request->method, "POST");
    // Form values are text, so the number 5 arrives as "5". A null is sent as a field with an
    // empty value and is not left out.
    EXPECT_EQ(request->fields,
              (std::map<std::string, std::string>{{"name", "Zhang San"}, {"n", "5"}, {"none", ""}}));
    // The limit can be read off the request object, so the test need not sit through six seconds
    // of silence.
    EXPECT_EQ(NetDataMgr::postRequest("http://x/", json::object()).timeoutInterval, 6.0);
}

TEST_F(HTTPLayerTest, AnswersThatAreNotUsableJSONFail) {
    // The expected domain tells at which step an answer was turned down: nothing but white space
    // gives the null-response domain, a bad status or content type the URL domain, and a body that
    // does not parse the Cocoa domain. "42" is valid JSON on its own but is refused as well,
    // because it is neither an object nor an array.
    struct Case {
        const char* path;
        std::string body;
        int status;
        const char* type;
        std::string domain;
    } cases[] = {
        {"/empty", "", 200, "application/json", NetDataMgr::kNullResponseDomain},
        {"/blank", "  \n", 200, "text/plain", NetDataMgr::kNullResponseDomain},
        // An empty body is "response object null" before its type is looked at.
        {"/empty-octets", "", 200, "application/octet-stream", NetDataMgr::kNullResponseDomain},
        {"/status", R"({"code":0})", 500, "application/json", NSURLErrorDomain},
        {"/type", R"({"code":0})", 200, "application/octet-stream", NSURLErrorDomain},
        {"/broken", R"({"code":0,)", 200, "application/json", "NSCocoaErrorDomain"},
        {"/scalar", "42", 200, "application/json", "NSCocoaErrorDomain"},
    };
    for (const auto& c : cases) {
        backend.answerRaw(c.path, c.body, c.status, c.type);
        const PostOutcome outcome = post(c.path);
        EXPECT_EQ(outcome.failures, 1) << c.path;
        EXPECT_EQ(outcome.error.domain, c.domain) << c.path;
    }
    // The routes set in the loop still answer, so the two empty cases can be asked again for their
    // message.
    EXPECT_EQ(post("/empty").error.localizedDescription, "response object null");
    EXPECT_EQ(post("/empty-octets").error.localizedDescription, "response object null");
}

// Signed requests too: the start-up gate and the device report run on the tracking prompt's queue.
// The deadline setting stands in for the 6-second silence here, so the test need not wait for it.
TEST_F(HTTPLayerTest, AServerThatNeverAnswersGivesOneTimeOutAndNoSecondAttempt) {
    // Has to exist before the override is set, since base() contains the port chosen while it was
    // constructed.
    SilentServer silent;
    BuildSettings::setBackendOverride(silent.base());
    BuildSettings::setOverride("requestDeadline", "0.3");
    int successes = 0;
    std::vector<NSError> failures;
    NetworkManager::getHotTagsSuccess([&](const json&) { ++successes; },
                                      [&](const NSError& error) { failures.push_back(error); });
    // Ends on either block, so a wrong success shows up in the checks below rather than as a wait
    // that runs out.
    waitUntil([&] { return successes + failures.size() > 0; });
    EXPECT_EQ(successes, 0);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].domain, NSURLErrorDomain);
    EXPECT_EQ(failures[0].code, NSURLErrorTimedOut);

    // The client gave the connection up, and nothing came after the one request.
    waitUntil([&] { return silent.closed() > 0; });
    // The two counters catch different repeats: a retry on a new connection would raise the first,
    // one sent over the same connection the second.
    EXPECT_EQ(silent.connections(), 1);
    EXPECT_EQ(silent.requests(), 1);
    EXPECT_EQ(failures.size(), 1u);
}

TEST_F(HTTPLayerTest, RequestsMayStartOnAnyThreadAndAnswerOnTheMainQueue) {
    backend.answerJSON("/liveWallpaper/getHotSyn.do", {{"code", 0}, {"data", json::array()}});
    // Sized before any thread starts and never resized afterwards, because the threads and their
    // blocks keep references to the elements.
    std::vector<PostOutcome> outcomes(4);
    std::vector<std::thread> threads;
    for (auto& outcome : outcomes) {
        threads.emplace_back([&outcome] {
            NetworkManager::getHotTagsSuccess(
                [&outcome](const json&) {
                    ++outcome.successes;
                    // A plain assignment is enough for one expected answer. If the failure block
                    // ran instead, onMain would keep its initial true, and the check on successes
                    // would catch it.
                    outcome.onMain = RunLoop::isMainThread();
                },
                [&outcome](const NSError&) { ++outcome.failures; });
        });
    }
    // The starting threads have ended before the wait begins, so an answer cannot depend on the
    // thread that asked for it.
    for (auto& thread : threads) thread.join();
    waitUntil(
        [&] { return std::all_of(outcomes.begin(), outcomes.end(), [](auto& o) { return o.done(); }); });
    for (const auto& outcome : outcomes) {
        EXPECT_EQ(outcome.successes, 1);
        EXPECT_TRUE(outcome.onMain);
    }
    const auto requests = backend.requests();
    ASSERT_EQ(requests.size(), 4u);
    for (const auto& request : requests) {
        verifyContentEnvelope(request);
        EXPECT_EQ(request.field("udid"), requests[0].field("udid"));  // one terminal id, taken once
    }
}

TEST_F(HTTPLayerTest, SafeFileNamesStayInsideTheirFolder) {
    // Read together, the rows give the order of the rules. Both kinds of slash separate, and the
    // last part counts, so "a/b/../c.mp4" gives "c.mp4". Leading dots, outer spaces and control
    // characters are dropped. Valid UTF-8 is kept, while a byte that is not part of it becomes
    // "_", one for one, so two bad bytes give "bad__.jpg". If nothing is left, the name is
    // "download".
    const std::pair<std::string, std::string> cases[] = {
        {"video.mp4", "video.mp4"},
        {"a/b/../c.mp4", "c.mp4"},
        {"..\\..\\evil.jpg", "evil.jpg"},
        {"..", "download"},
        {"", "download"},
        {"/", "download"},
        {"...hidden", "hidden"},
        {"na\x01me\n.jpg", "name.jpg"},
        {"  spaced  ", "spaced"},
        {"壁纸.jpg", "壁纸.jpg"},
        {"bad\xff\xfe.jpg", "bad__.jpg"},
    };
    for (const auto& [name, safe] : cases) EXPECT_EQ(NetDataMgr::safeFileName(name), safe) << name;
    // The input is 304 bytes long. The cut has to fall in the stem, because the extension must
    // survive it.
    const std::string longName = NetDataMgr::safeFileName(std::string(300, 'x') + ".mp4");
    EXPECT_LE(longName.size(), 200u);
    EXPECT_EQ(longName.substr(longName.size() - 4), ".mp4");
}

TEST_F(HTTPLayerTest, LocalFileNamesTellURLsWithTheSameEndingApart) {
    // Both URLs end in "video.mp4", so the part before the dash has to come from more of the URL
    // than its ending. It must also be the same on each call, or a stored file could not be found
    // again by its URL.
    const std::string a = NetDataMgr::localFileNameForURL("http://cdn/a/video.mp4");
    const std::string b = NetDataMgr::localFileNameForURL("http://cdn/b/video.mp4");
    EXPECT_NE(a, b);
    EXPECT_EQ(a, NetDataMgr::localFileNameForURL("http://cdn/a/video.mp4"));
    for (const std::string& name : {a, b}) EXPECT_TRUE(name.ends_with("-video.mp4")) << name;
    // The query and the fragment do not become part of the ending.
    EXPECT_TRUE(NetDataMgr::localFileNameForURL("http://cdn/x/clip.mov?sig=1#t").ends_with("-clip.mov"));
    // The escapes are decoded before the last part is taken: "..%2F..%2Fetc%2Fpasswd" becomes
    // "../../etc/passwd" and leaves "passwd". The other way round, the whole escaped text would
    // count as a single name.
    EXPECT_TRUE(NetDataMgr::localFileNameForURL("http://cdn/x/..%2F..%2Fetc%2Fpasswd").ends_with("-passwd"));
    EXPECT_TRUE(NetDataMgr::localFileNameForURL("http://cdn/").ends_with("-download"));
}

TEST_F(HTTPLayerTest, DownloadsKeepTheSuggestedNameMadeSafe) {
    // The suggested name tries to climb two folders up; just its last part may be used.
    backend.on("/files/clip", [](const RecordedRequest&, httplib::Response& res) {
        res.set_header("Content-Disposition", "attachment; filename=\"../../escape.mp4\"");
        res.set_content("movie bytes", "video/mp4");
    });
    std::string path;
    bool failed = false;
    // The second argument is appended to the URL, so "?v=2" reaches the backend as the query v=2.
    // The fourth travels in the "ticket" header.
    NetDataMgr::createDownloadTaskWithDownloadStr(backend.base() + "/files/clip", "?v=2",
                                                  downloads.path().string(), "T-1", nullptr,
                                                  [&](const std::string& file, const NSError* error) {
                                                      path = file;
                                                      failed = error != nullptr;
                                                  });
    // Watching the failure flag too ends the wait when the download fails and path stays empty.
    waitUntil([&] { return !path.empty() || failed; });
    EXPECT_EQ(path, (downloads / "escape.mp4").string());
    EXPECT_EQ(readFile(path), "movie bytes");
    EXPECT_EQ(fs::directory_iterator(downloads.path())->path().filename(), "escape.mp4");
    const auto request = backend.lastRequestTo("/files/clip");
    ASSERT_TRUE(request);
    EXPECT_EQ(request->query.at("v"), "2");
    EXPECT_EQ(request->headers.find("ticket")->second, "T-1");

    // No ticket: no header; the name comes from the URL.
    backend.answerRaw("/files/still.jpg", "jpeg", 200, "image/jpeg");
    // Without this the next wait would end at once on the path of the first download.
    path.clear();
    NetDataMgr::createDownloadTaskWithDownloadStr(
        backend.base() + "/files/still.jpg", "", downloads.path().string(), "", nullptr,
        [&](const std::string& file, const NSError*) { path = file; });
    waitUntil([&] { return !path.empty(); });
    EXPECT_EQ(path, (downloads / "still.jpg").string());
    EXPECT_EQ(backend.lastRequestTo("/files/still.jpg")->headers.count("ticket"), 0u);
}

// What downloads cut off by an exit left goes at the next launch: landings and the client's temporaries
// beside them or beside any other target. A download of this run keeps its files, and nothing else of
// the folder is touched.
TEST_F(HTTPLayerTest, LandingLeftoversGoButNotTheFilesOfADownloadUnderWay) {
    // The shapes the sweep must recognise: a landing file, the client's temporary beside a
    // landing, and its temporary beside an ordinary target. A temporary is named by a dot, the
    // target's name, ".download-" and six characters, so one beside a landing starts with two
    // dots.
    const std::vector<fs::path> leftovers = {
        downloads / ".landing-6F1C2A3B-0000-4000-8000-000000000001",
        downloads / "..landing-6F1C2A3B-0000-4000-8000-000000000002.download-Ab12Cd",
        downloads / ".clip.mp4.download-Xy34Zw"};
    // Near misses for the same patterns: no leading dot, a landing prefix with nothing after it,
    // and a temporary's ending of seven characters where six are expected.
    const std::vector<fs::path> kept = {downloads / "clip.mp4", downloads / ".hidden",
                                        downloads / "landing-x", downloads / ".landing-",
                                        downloads / ".clip.mp4.download-toolong"};
    for (const auto& path : leftovers) writeFile(path, "half");
    for (const auto& path : kept) writeFile(path, "kept");
    // Carries the landing prefix but is a directory, which the sweep must leave alone.
    fs::create_directories(downloads / ".landing-folder");

    std::atomic<bool> release{false};
    backend.on("/files/held", [&](const RecordedRequest&, httplib::Response& res) {
        while (!release) std::this_thread::yield();
        res.set_content("movie bytes", "video/mp4");
    });
    // An ASSERT that fails returns from the test at once. This guard then sets the flag on the way
    // out, as the handler would otherwise keep spinning and hold up the backend.
    struct Release {
        std::atomic<bool>& flag;
        ~Release() { flag = true; }
    } releaseOnExit{release};
    std::string path;
    NetDataMgr::createDownloadTaskWithDownloadStr(
        backend.base() + "/files/held", "", downloads.path().string(), "", nullptr,
        [&](const std::string& file, const NSError*) { path = file; });
    // The download's own temporary is in the folder while its answer is held.
    std::vector<fs::path> underWay;
    // The condition may run many times, so the list is emptied on each pass; otherwise a file seen
    // twice would be listed twice and the size check below would fail. The planted leftover has
    // the same shape as the real temporary and is excluded by its path.
    waitUntil([&] {
        underWay.clear();
        for (const auto& entry : fs::directory_iterator(downloads.path())) {
            const std::string name = entry.path().filename().string();
            if (name.starts_with("..landing-") && entry.path() != leftovers[1])
                underWay.push_back(entry.path());
        }
        return !underWay.empty();
    });
    ASSERT_EQ(underWay.size(), 1u);

    // Runs while the backend still holds the answer back, so the temporary found above belongs to
    // an active download.
    WorkFiles::sweep({downloads.path().string()});
    for (const auto& leftover : leftovers) EXPECT_FALSE(fs::exists(leftover)) << leftover;
    for (const auto& file : kept) EXPECT_TRUE(fs::exists(file)) << file;
    EXPECT_TRUE(fs::is_directory(downloads / ".landing-folder"));
    EXPECT_TRUE(fs::exists(underWay[0])) << "the download under way keeps its file";

    release = true;
    waitUntil([&] { return !path.empty(); });
    EXPECT_EQ(readFile(path), "movie bytes");
    // The temporary must be gone once the download has reported its final path.
    EXPECT_FALSE(fs::exists(underWay[0]));
}

TEST_F(HTTPLayerTest, CachedDownloadsReuseOnlyCompleteFilesOfTheirOwnURL) {
    backend.answerRaw("/a/video.mp4", "first video", 200, "video/mp4");
    backend.answerRaw("/b/video.mp4", "second video", 200, "video/mp4");
    // Nothing here creates this subfolder, so the download has to.
    const std::string folder = (downloads / "Videos").string();
    // Returns an empty path when the download fails, which the comparisons below then report.
    const auto fetch = [&](const std::string& url) {
        std::string path;
        bool failed = false;
        NetworkManager::downloadSRC(url, folder, nullptr, [&](const std::string& file, const NSError* error) {
            path = file;
            failed = error != nullptr;
        });
        waitUntil([&] { return !path.empty() || failed; });
        return path;
    };
    const std::string a = fetch(backend.base() + "/a/video.mp4");
    const std::string b = fetch(backend.base() + "/b/video.mp4");
    EXPECT_NE(a, b);
    EXPECT_EQ(readFile(a), "first video");
    EXPECT_EQ(readFile(b), "second video");
    EXPECT_EQ(backend.count(), 2u);

    // A complete file is reused at once, on the calling thread, without a transfer.
    std::string cached;
    NetworkManager::downloadSRC(backend.base() + "/a/video.mp4", folder, nullptr,
                                [&](const std::string& file, const NSError* error) { cached = file; });
    EXPECT_EQ(cached, a);
    EXPECT_EQ(backend.count(), 2u);

    // An empty leftover does not count.
    writeFile(a, "");
    EXPECT_EQ(fetch(backend.base() + "/a/video.mp4"), a);
    EXPECT_EQ(readFile(a), "first video");
    // Two first transfers plus the one that replaced the emptied file; the reuse in between added
    // none.
    EXPECT_EQ(backend.count(), 3u);
}

TEST_F(HTTPLayerTest, ATruncatedDownloadLeavesNoFileBehind) {
    // Announces 1000 bytes, sends 500 on the first call (offset 0) and gives up on the second
    // (offset 500). The client can tell from the announced length that the file is incomplete.
    backend.on("/cut/video.mp4", [](const RecordedRequest&, httplib::Response& res) {
        res.set_content_provider(
            1000, "video/mp4",
            [](size_t offset, size_t, httplib::DataSink& sink) {
                if (offset > 0) return false;  // drops the connection half-way
                sink.write(std::string(500, 'v').data(), 500);
                return true;
            },
            nullptr);
    });
    const std::string folder = downloads.path().string();
    // A failure reports an empty path, so an empty start value could not tell "failed" from "not
    // called yet".
    std::string path = "unset";
    std::optional<NSError> error;
    NetworkManager::downloadSRC(backend.base() + "/cut/video.mp4", folder, nullptr,
                                [&](const std::string& file, const NSError* failure) {
                                    path = file;
                                    // Copies the error itself, as the pointer need not stay valid
                                    // after the block returns.
                                    if (failure) error = *failure;
                                });
    waitUntil([&] { return error.has_value() || path != "unset"; });
    EXPECT_TRUE(error);
    EXPECT_EQ(path, "");
    // Covers temporaries as well as the target: half a file under any name would fail this.
    EXPECT_TRUE(fs::is_empty(downloads.path()));
}

}  // namespace
