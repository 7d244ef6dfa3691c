#include <arpa/inet.h>
#include <httplib.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Network/FileServer.hpp"
#include "SlowClient.hpp"
#include "Support/TestSupport.hpp"

namespace {

namespace fs = std::filesystem;

// The site lives in dir/site; dir/secret.txt and dir/outside/ are beside it, out of reach.
class FileServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        makeSite();
        ASSERT_TRUE(server.start());
    }

    void makeSite() {
        fs::create_directories(site);
        fs::create_directories(site / "empty");
        fs::create_directories(dir / "outside");
        writeFile(dir / "secret.txt", "secret");
        writeFile(dir / "outside" / "secret.txt", "secret");
        writeFile(site / "index.html", "<html>home</html>");
        writeFile(site / "digits.txt", "0123456789");
        fs::create_symlink(site / "digits.txt", site / "alias.txt");
        fs::create_symlink(dir / "secret.txt", site / "escape.txt");
        fs::create_symlink(dir / "outside", site / "elsewhere");
    }

    httplib::Result get(const std::string& path, const httplib::Headers& headers = {}) {
        httplib::Client client("127.0.0.1", server.port());
        client.set_url_encode(false);  // the path goes out exactly as written
        return client.Get(path.c_str(), headers);
    }

    TempDir dir;
    fs::path site = dir / "site";
    FileServer server{site};
};

TEST_F(FileServerTest, ServesFilesWithTheirTypeAndCacheLifetime) {
    const struct {
        std::string name, type;
    } cases[] = {
        {"profile.mobileconfig", "application/x-apple-aspen-config"},
        {"page.html", "text/html"},
        {"list.json", "application/json"},
        {"cover.png", "image/png"},
        {"photo.JPG", "image/jpeg"},
        {"photo.jpeg", "image/jpeg"},
        {"live.mp4", "video/mp4"},
        {"live.mov", "video/quicktime"},
        {"template.zip", "application/zip"},
        {"notes.txt", "text/plain"},
        {"blob.bin", "application/octet-stream"},
        {"no-extension", "application/octet-stream"},
    };
    server.setCacheMaxAge(120);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(site / c.name, "bytes of " + c.name);
        auto res = get("/" + c.name);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 200);
        EXPECT_EQ(res->body, "bytes of " + c.name);
        EXPECT_EQ(res->get_header_value("Content-Type"), c.type);
        EXPECT_EQ(res->get_header_value("Cache-Control"), "max-age=120");
    }

    auto home = get("/");
    ASSERT_TRUE(home);
    EXPECT_EQ(home->status, 200);
    EXPECT_EQ(home->body, "<html>home</html>");
    EXPECT_EQ(home->get_header_value("Content-Type"), "text/html");
    EXPECT_EQ(get("/empty/")->status, 404);
    EXPECT_EQ(get("/nothing.txt")->status, 404);

    httplib::Client client("127.0.0.1", server.port());
    auto head = client.Head("/digits.txt");
    ASSERT_TRUE(head);
    EXPECT_EQ(head->status, 200);
    EXPECT_EQ(head->get_header_value("Content-Length"), "10");
    EXPECT_TRUE(head->body.empty());
    EXPECT_EQ(client.Post("/digits.txt", "x", "text/plain")->status, 405);
}

TEST_F(FileServerTest, AnswersByteRanges) {
    const struct {
        std::string range;
        int status;
        std::string body, contentRange;
    } cases[] = {
        {"bytes=0-3", 206, "0123", "bytes 0-3/10"}, {"bytes=7-", 206, "789", "bytes 7-9/10"},
        {"bytes=-3", 206, "789", "bytes 7-9/10"},   {"bytes=8-100", 206, "89", "bytes 8-9/10"},
        {"bytes=9-9", 206, "9", "bytes 9-9/10"},    {"bytes=10-", 416, "", "bytes */10"},
        {"bytes=-0", 416, "", "bytes */10"},        {"bytes=0-1,4-5", 200, "0123456789", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.range);
        auto res = get("/digits.txt", {{"Range", c.range}});
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, c.status);
        EXPECT_EQ(res->body, c.body);
        EXPECT_EQ(res->get_header_value("Content-Range"), c.contentRange);
        EXPECT_EQ(res->get_header_value("Content-Length"), std::to_string(c.body.size()));
    }
}

// Makes openat2 fail with ENOSYS on the calling thread and every thread it starts afterwards, as on a
// kernel that lacks it. False when the filter cannot be installed.
bool withoutOpenat2() {
#ifdef SYS_openat2
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_openat2, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (ENOSYS & SECCOMP_RET_DATA)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
        prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
        return false;
    return syscall(SYS_openat2, AT_FDCWD, ".", nullptr, 0) < 0 && errno == ENOSYS;
#else
    return true;
#endif
}

// The same refusals whether the kernel resolves a path below the folder or the server walks it one
// component at a time (a kernel without openat2: the server is started from a thread where the call
// fails, and its threads inherit that).
enum class Resolution { Kernel, ComponentWalk };

class FileServerResolutionTest : public FileServerTest, public ::testing::WithParamInterface<Resolution> {
protected:
    void SetUp() override {
        makeSite();
        if (GetParam() == Resolution::Kernel) {
            ASSERT_TRUE(server.start());
            return;
        }
        bool filtered = false, started = false;
        std::thread([&] {
            filtered = withoutOpenat2();
            started = filtered && server.start();
        }).join();
        if (!filtered) GTEST_SKIP() << "a system-call filter cannot be installed here";
        ASSERT_TRUE(started);
    }
};

INSTANTIATE_TEST_SUITE_P(Resolutions, FileServerResolutionTest,
                         ::testing::Values(Resolution::Kernel, Resolution::ComponentWalk),
                         [](const auto& info) {
                             return info.param == Resolution::Kernel ? "Kernel" : "ComponentWalk";
                         });

TEST_P(FileServerResolutionTest, NoPathLeavesTheFolder) {
    const std::string paths[] = {
        "/../secret.txt",
        "/%2e%2e/secret.txt",
        "/%2E%2E%2Fsecret.txt",
        "/..%2fsecret.txt",
        "/empty/../../secret.txt",
        "/./../secret.txt",
        "//../secret.txt",
        "/escape.txt",
        "/elsewhere/secret.txt",
        "/elsewhere/",
        "/alias.txt",  // no link is followed, not even one that stays inside
        dir.path().string() + "/secret.txt",
        "/" + dir.path().string() + "/secret.txt",
        "/%00secret.txt",
    };
    for (const auto& path : paths) {
        SCOPED_TRACE(path);
        auto res = get(path);
        ASSERT_TRUE(res);
        EXPECT_TRUE(res->status == 400 || res->status == 403 || res->status == 404) << res->status;
        EXPECT_NE(res->body, "secret");
    }
}

// Between two requests a local process replaces a served file, or a folder on its path, with a link
// to a file outside: the second request is refused, never answered with the outside file.
TEST_P(FileServerResolutionTest, AFileSwappedForALinkIsNotServed) {
    const struct {
        std::string what, path;
        fs::path swapped;  // replaced by a link to outside
        fs::path target;
    } cases[] = {
        {"file", "/page.txt", site / "page.txt", dir / "secret.txt"},
        {"folder on the path", "/sub/page.txt", site / "sub", dir / "outside"},
        {"index of a folder", "/sub/", site / "sub" / "index.html", dir / "secret.txt"},
    };
    writeFile(dir / "outside" / "page.txt", "secret");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(site / "sub");
        fs::create_directories(site / "sub");
        writeFile(site / "page.txt", "public");
        writeFile(site / "sub" / "page.txt", "public");
        writeFile(site / "sub" / "index.html", "public");
        auto first = get(c.path);
        ASSERT_TRUE(first);
        EXPECT_EQ(first->status, 200);
        EXPECT_EQ(first->body, "public");

        fs::remove_all(c.swapped);
        fs::create_symlink(c.target, c.swapped);
        auto second = get(c.path);
        ASSERT_TRUE(second);
        EXPECT_TRUE(second->status == 403 || second->status == 404) << second->status;
        EXPECT_NE(second->body, "secret");
    }

    // Nor is anything that is not a regular file; a FIFO does not hold the request.
    ASSERT_EQ(mkfifo((site / "pipe").c_str(), 0644), 0);
    EXPECT_EQ(get("/pipe")->status, 404);
}

// A local process keeps exchanging a served file with a link to a file outside while requests come
// in: each answer is the file's own bytes or a refusal, never the outside file.
TEST_P(FileServerResolutionTest, AFileSwappedForALinkDuringRequestsIsNeverServedFromOutside) {
    writeFile(site / "page.txt", "public");
    fs::create_symlink(dir / "secret.txt", site / "swap");
    fs::create_directories(site / "sub");
    writeFile(site / "sub" / "page.txt", "public");
    fs::create_symlink(dir / "outside", site / "swapFolder");
    std::atomic<bool> stop{false};
    std::thread swapper([&] {
        while (!stop) {
            renameat2(AT_FDCWD, (site / "page.txt").c_str(), AT_FDCWD, (site / "swap").c_str(),
                      RENAME_EXCHANGE);
            renameat2(AT_FDCWD, (site / "sub").c_str(), AT_FDCWD, (site / "swapFolder").c_str(),
                      RENAME_EXCHANGE);
        }
    });
    int outside = 0, unexpected = 0;
    for (int i = 0; i < 300; ++i) {
        for (const char* path : {"/page.txt", "/sub/page.txt"}) {
            auto res = get(path);
            if (!res) {
                ++unexpected;
                continue;
            }
            if (res->body == "secret") ++outside;
            const bool servedOwn = res->status == 200 && res->body == "public";
            if (!servedOwn && res->status != 403 && res->status != 404) ++unexpected;
        }
    }
    stop = true;
    swapper.join();
    EXPECT_EQ(outside, 0);
    EXPECT_EQ(unexpected, 0);
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Clients that send their request a byte a second, more of them than a pool of workers would have,
// do not keep another client's request from being answered at once.
TEST_F(FileServerTest, ClientsSendingTheirRequestSlowlyDoNotDelayOthers) {
    const int slowCount = int(std::max(8u, std::thread::hardware_concurrency())) + 4;
    std::vector<std::unique_ptr<SlowClient>> slow;
    for (int i = 0; i < slowCount && i < 40; ++i) {
        slow.push_back(std::make_unique<SlowClient>(server.port(), "GET /digits.txt HTTP/1.1\r\nX-Slow: 1",
                                                    std::chrono::milliseconds(1000)));
        ASSERT_TRUE(slow.back()->connected());
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));

    const auto start = std::chrono::steady_clock::now();
    httplib::Client client("127.0.0.1", server.port());
    client.set_read_timeout(
        std::chrono::duration_cast<std::chrono::seconds>(FileServer::kDefaultRequestDeadline));
    auto res = client.Get("/digits.txt");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->body, "0123456789");
    EXPECT_LT(secondsSince(start),
              std::chrono::duration<double>(FileServer::kDefaultRequestDeadline).count());
}

// A client whose request is not whole by the deadline is cut off, however steadily it sends; one
// that sends nothing is cut off too, and one whose head never ends is cut off once it is too long.
TEST_F(FileServerTest, ARequestNotWholeByTheDeadlineIsCutOff) {
    server.stop();
    server.setRequestDeadline(std::chrono::milliseconds(300));
    ASSERT_TRUE(server.start());
    const struct {
        const char* what;
        std::string text;
        std::chrono::milliseconds interval;
    } cases[] = {
        {"a byte every 50 ms", "GET /digits.txt HTTP/1.1\r\nX-Slow: 1", std::chrono::milliseconds(50)},
        {"nothing", "", std::chrono::milliseconds(0)},
        {"a head that never ends", "GET /digits.txt HTTP/1.1\r\n" + std::string(64 * 1024, 'x'),
         std::chrono::milliseconds(0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto start = std::chrono::steady_clock::now();
        SlowClient client(server.port(), c.text, c.interval);
        ASSERT_TRUE(client.connected());
        EXPECT_TRUE(client.closedByServerWithin(std::chrono::seconds(3)));
        EXPECT_LT(secondsSince(start), 3);
    }
    // The server goes on answering.
    auto res = get("/digits.txt");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->body, "0123456789");
}

// Stopping never waits on a client: one still sending its request, or one that asked for a large
// file and reads none of it. The port is free on return.
TEST_F(FileServerTest, StopReturnsAtOnceWhateverItsClientsDo) {
    std::string large(16 * 1024 * 1024, 'a');
    writeFile(site / "large.bin", large);
    const struct {
        const char* what;
        std::string text;
        std::chrono::milliseconds interval;
        int receiveBuffer;
    } cases[] = {
        {"still sending its request", "GET /digits.txt HTTP/1.1\r\nX-Slow: 1", std::chrono::milliseconds(200),
         0},
        {"not reading the answer", "GET /large.bin HTTP/1.1\r\nHost: x\r\n\r\n", std::chrono::milliseconds(0),
         4096},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (!server.isRunning()) ASSERT_TRUE(server.start());
        const int port = server.port();
        SlowClient client(port, c.text, c.interval, c.receiveBuffer);
        ASSERT_TRUE(client.connected());
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const auto start = std::chrono::steady_clock::now();
        server.stop();
        EXPECT_LT(secondsSince(start), 1.0);
        EXPECT_FALSE(server.isRunning());
        EXPECT_TRUE(client.closedByServerWithin(std::chrono::seconds(1)));
        FileServer next(site, port);
        std::string error;
        EXPECT_TRUE(next.start(&error)) << error;
    }
}

TEST_F(FileServerTest, StopsAndStartsAgain) {
    EXPECT_TRUE(server.isRunning());
    EXPECT_GT(server.port(), 0);
    EXPECT_EQ(server.baseURL(), "http://127.0.0.1:" + std::to_string(server.port()) + "/");

    // A fixed port that is taken is refused, not shared.
    FileServer rival(site, server.port());
    std::string error;
    EXPECT_FALSE(rival.start(&error));
    EXPECT_FALSE(error.empty());

    const int stoppedPort = server.port();
    server.stop();
    EXPECT_FALSE(server.isRunning());
    EXPECT_FALSE(httplib::Client("127.0.0.1", stoppedPort).Get("/digits.txt"));
    server.stop();

    ASSERT_TRUE(server.start());
    EXPECT_TRUE(server.isRunning());
    auto res = get("/digits.txt");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->body, "0123456789");

    FileServer missing(dir / "no-such-folder");
    EXPECT_FALSE(missing.start(&error));
    EXPECT_FALSE(missing.isRunning());
}

}  // namespace

// A server that offers one profile: its own path (percent-encoded as a client sends it) in full and in
// part, with its type and lifetime; nothing else of the folder, however the path is spelt.
TEST(FileServerNamedFilesTest, ServesTheNamedFilesAndRefusesEveryOtherPath) {
    TempDir dir;
    const std::string name = "动态壁纸.mobileconfig";
    writeFile(dir / name, "<plist>0123456789</plist>");
    writeFile(dir / "other.txt", "other");
    writeFile(dir / "x", "x");
    fs::create_directories(dir / "folder");
    writeFile(dir / "folder" / name, "nested");
    FileServer server(dir.path());
    server.serveNamedFilesOnly({name});
    server.setCacheMaxAge(0);
    ASSERT_TRUE(server.start());
    httplib::Client client("127.0.0.1", server.port());
    client.set_url_encode(false);
    const std::string encoded = "/%E5%8A%A8%E6%80%81%E5%A3%81%E7%BA%B8.mobileconfig";

    auto whole = client.Get(encoded.c_str());
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->status, 200);
    EXPECT_EQ(whole->body, "<plist>0123456789</plist>");
    EXPECT_EQ(whole->get_header_value("Content-Type"), "application/x-apple-aspen-config");
    EXPECT_EQ(whole->get_header_value("Cache-Control"), "max-age=0");
    auto part = client.Get(encoded.c_str(), {{"Range", "bytes=0-9"}});
    ASSERT_TRUE(part);
    EXPECT_EQ(part->status, 206);
    EXPECT_EQ(part->body, "<plist>012");
    auto head = client.Head(encoded.c_str());
    ASSERT_TRUE(head);
    EXPECT_EQ(head->status, 200);
    EXPECT_TRUE(head->body.empty());

    const std::vector<std::string> refused = {"/x",
                                              "/../x",
                                              "/%2e%2e/x",
                                              "/other.txt",
                                              "/",
                                              "/folder/",
                                              "/folder" + encoded,
                                              "//" + encoded.substr(1),
                                              "/./" + encoded.substr(1)};
    for (const auto& path : refused) {
        SCOPED_TRACE(path);
        auto res = client.Get(path.c_str());
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 404);
    }
}

TEST(FileServerNamedFilesTest, ListensOnLoopbackOnlyAndATakenPortFails) {
    TempDir dir;
    FileServer first(dir.path());
    ASSERT_TRUE(first.start());
    EXPECT_EQ(first.baseURL(), "http://127.0.0.1:" + std::to_string(first.port()) + "/");
    // Nothing answers on another address of the machine.
    httplib::Client other("127.0.0.2", first.port());
    other.set_connection_timeout(1);
    EXPECT_FALSE(other.Get("/"));
    FileServer second(dir.path(), first.port());
    std::string error;
    EXPECT_FALSE(second.start(&error));
    EXPECT_FALSE(second.isRunning());
    EXPECT_NE(error.find(std::to_string(first.port())), std::string::npos);
}
