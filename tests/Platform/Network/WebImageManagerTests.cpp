/*
 * Runs picture loads against a real HTTP server on loopback and checks the cache behind them. A
 * load is answered from memory, then from disk, then by a download, and a test pumps the main run
 * loop until the completion has filled its Outcome. The server's handlers run on other threads and
 * count requests under a mutex, which is how a test proves that a cache answered or that a
 * download was shared. The cache tests need no server: they work on a temporary directory and
 * check costs, eviction order, scaled copies and file names.
 */
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/RunLoop.hpp"
#include "Graphics/CGImage.hpp"
#include "LoopbackServer.hpp"
#include "Network/WebImageManager.hpp"
#include "Support/TestSupport.hpp"

namespace {

namespace fs = std::filesystem;

// A PNG of a given pixel size, so each address's picture can be told apart by its size.
std::string pngOfWidth(int width, int height = 4) {
    auto bitmap = CGImage::create(width, height);
    return *encodePNG(bitmap);
}

// What one completion saw.
struct Outcome {
    // Counted rather than flagged, so that a completion called twice is noticed as well as one
    // never called.
    int calls = 0;
    UIImagePtr image;
    std::optional<NSError> error;
    WebImageCacheType cacheType = WebImageCacheType::None;
    std::string url;

    // The completion writes through this, so the Outcome must stay in place, neither moved nor
    // destroyed, until the load has finished or been cancelled.
    WebImageCompletion recorder() {
        return [this](const UIImagePtr& image, const NSError* error, WebImageCacheType type,
                      const std::string& url) {
            ++calls;
            this->image = image;
            // The error is copied because only a pointer to it is passed in. On success the
            // pointer is null and the optional stays empty.
            if (error) this->error = *error;
            cacheType = type;
            this->url = url;
        };
    }
};

class WebImageManagerTest : public ManualClockTest {
protected:
    void SetUp() override {
        ManualClockTest::SetUp();
        auto& s = server.server;
        // /img/<width>.png answers a PNG <width> pixels wide.
        s.Get(R"(/img/(\d+)\.png)", [this](const httplib::Request& req, httplib::Response& res) {
            count(req.path);
            res.set_content(pngOfWidth(std::stoi(req.matches[1].str())), "image/png");
        });
        // The hit is counted before the gate, so a request held there is already visible to the
        // test. The 7 pixel width identifies the picture afterwards.
        s.Get("/held.png", [this](const httplib::Request& req, httplib::Response& res) {
            count(req.path);
            server.holdAtGate();
            res.set_content(pngOfWidth(7), "image/png");
        });
        s.Get("/missing.png", [this](const httplib::Request& req, httplib::Response& res) {
            count(req.path);
            res.status = 404;
            res.set_content("no such picture", "text/plain");
        });
        // The body is 5000 bytes, over the limit of 1000 that the failure test sets.
        s.Get("/huge.png", [this](const httplib::Request& req, httplib::Response& res) {
            count(req.path);
            res.set_content(std::string(5000, 'p'), "image/png");
        });
        // The status and content type are those of a good answer, so the load can fail only when
        // the body is decoded.
        s.Get("/text.png", [this](const httplib::Request& req, httplib::Response& res) {
            count(req.path);
            res.set_content("<html>not a picture</html>", "image/png");
        });
        // The routes are registered before the server starts listening. The port is known only
        // after this call, so addresses are built in the tests and not earlier.
        server.start();
        manager = std::make_unique<WebImageManager>((dir / "cache").string(), &client);
    }
    // The manager was given a pointer to the client, so it is destroyed here while the client, the
    // server and the run loop still exist.
    void TearDown() override {
        manager.reset();
        ManualClockTest::TearDown();
    }

    // Called from the server's worker threads while the test reads the counts on its own thread,
    // hence the lock.
    void count(const std::string& path) {
        std::lock_guard lock(mutex);
        ++hits[path];
    }
    // A path that was never requested gets an entry of zero, so the answer is 0 and not a failed
    // lookup.
    int hitsOf(const std::string& path) {
        std::lock_guard lock(mutex);
        return hits[path];
    }
    // Waits for the first call, then drains the run loop so that a wrong second call would also
    // arrive before the count is compared with 1.
    static void await(const Outcome& outcome) {
        ASSERT_TRUE(RunLoop::main().waitFor([&] { return outcome.calls > 0; }, 10));
        RunLoop::main().drain();
        EXPECT_EQ(outcome.calls, 1);
    }

    LoopbackServer server;
    TempDir dir;
    HTTPClient client;
    std::unique_ptr<WebImageManager> manager;
    std::mutex mutex;
    std::map<std::string, int> hits;
};

// The gate keeps the first download unfinished while the second call is made, so the second has to
// join it: two operations, one running load, one hit at the server.
TEST_F(WebImageManagerTest, OneAddressAskedTwiceWhileInFlightIsDownloadedOnceForBoth) {
    const std::string url = server.url("/held.png");
    Outcome first, second;
    auto op1 = manager->loadImageWithURL(url, first.recorder());
    auto op2 = manager->loadImageWithURL(url, second.recorder());
    ASSERT_TRUE(op1 && op2);
    EXPECT_EQ(manager->runningLoadCount(), 1u);
    EXPECT_EQ(first.calls + second.calls, 0);

    // The gate is opened only after the request has reached the server, so the download is certain
    // to have been in flight for both callers.
    ASSERT_TRUE(RunLoop::main().waitFor([&] { return server.arrivals() == 1; }));
    server.openGate();
    await(first);
    await(second);
    EXPECT_EQ(hitsOf("/held.png"), 1);
    ASSERT_TRUE(first.image);
    // Both callers get the same image object, not two decoded copies.
    EXPECT_EQ(first.image, second.image);
    EXPECT_EQ(first.image->size().width, 7);
    EXPECT_EQ(first.cacheType, WebImageCacheType::None);
    EXPECT_FALSE(first.error);
    EXPECT_EQ(second.url, url);
    EXPECT_EQ(manager->runningLoadCount(), 0u);

    // Now in memory: answered before the call returns, with no request.
    Outcome third;
    // A memory hit gives back no operation, because the completion has already run and there is
    // nothing left to cancel.
    EXPECT_EQ(manager->loadImageWithURL(url, third.recorder()), nullptr);
    EXPECT_EQ(third.calls, 1);
    EXPECT_EQ(third.image, first.image);
    EXPECT_EQ(third.cacheType, WebImageCacheType::Memory);
    EXPECT_EQ(manager->imageCache().imageFromMemoryCacheForKey(url), first.image);
    EXPECT_EQ(hitsOf("/held.png"), 1);
}

TEST_F(WebImageManagerTest, AfterMemoryIsClearedTheDiskAnswersWithoutARequest) {
    const std::string url = server.url("/img/12.png");
    Outcome downloaded;
    manager->loadImageWithURL(url, downloaded.recorder());
    await(downloaded);
    const fs::path file = manager->imageCache().cachePathForKey(url);
    EXPECT_EQ(file.parent_path(), dir / "cache");
    // The name is 32 characters with no extension, whatever the address ends in.
    EXPECT_EQ(file.filename().string().size(), 32u);
    // The completion can run before the file has been written, so the file is waited for
    // separately. Clearing memory sooner could leave the next load with nothing on disk to find.
    ASSERT_TRUE(RunLoop::main().waitFor([&] { return fs::exists(file); }));

    manager->imageCache().clearMemory();
    EXPECT_EQ(manager->imageCache().imageFromMemoryCacheForKey(url), nullptr);
    Outcome fromDisk;
    manager->loadImageWithURL(url, fromDisk.recorder());
    EXPECT_EQ(fromDisk.calls, 0);  // the disk is read off the main thread
    await(fromDisk);
    ASSERT_TRUE(fromDisk.image);
    EXPECT_EQ(fromDisk.cacheType, WebImageCacheType::Disk);
    EXPECT_EQ(fromDisk.image->size().width, 12);
    EXPECT_EQ(hitsOf("/img/12.png"), 1);
    // A disk hit also puts the picture back in memory, so the next load needs no disk read.
    EXPECT_TRUE(manager->imageCache().imageFromMemoryCacheForKey(url));
}

TEST_F(WebImageManagerTest, AnUndecodableDiskFileIsDroppedAndThePictureDownloadedAgain) {
    const std::string url = server.url("/img/9.png");
    const fs::path file = manager->imageCache().cachePathForKey(url);
    // The damaged file is planted before any load has stored a picture, so the test makes the
    // cache directory itself.
    fs::create_directories(file.parent_path());
    writeFile(file, "garbage that is no picture");

    Outcome outcome;
    manager->loadImageWithURL(url, outcome.recorder());
    await(outcome);
    ASSERT_TRUE(outcome.image);
    // None tells that the picture came from the network: the unreadable file counted as a miss,
    // not as a failure of the load.
    EXPECT_EQ(outcome.cacheType, WebImageCacheType::None);
    EXPECT_EQ(hitsOf("/img/9.png"), 1);
    // The damaged file is replaced by the downloaded picture.
    ASSERT_TRUE(RunLoop::main().waitFor([&] { return UIImage::imageWithData(readFile(file)) != nullptr; }));
}

TEST_F(WebImageManagerTest, FailuresReportAnErrorAndMayBeTriedAgain) {
    // Nothing listens on this port, so the connection is refused and no server counts a hit.
    const std::string refused = "http://127.0.0.1:" + std::to_string(closedPort()) + "/a.png";
    const struct {
        std::string url;
        std::string domain;
        long code;
        std::string path;  // counted at the server; empty when no request should arrive
    } cases[] = {
        {server.url("/missing.png"), WebImageErrorDomain, WebImageErrorInvalidDownloadStatusCode,
         "/missing.png"},
        {server.url("/text.png"), WebImageErrorDomain, WebImageErrorBadImageData, "/text.png"},
        {refused, NSURLErrorDomain, NSURLErrorCannotConnectToHost, ""},
        {server.url("/huge.png"), NSURLErrorDomain, NSURLErrorDataLengthExceedsMaximum, "/huge.png"},
    };
    // 30 << 20 is 31457280 bytes. The limit is lowered next so that the 5000 byte answer exceeds
    // it, while the short bodies of the other cases stay below it and fail for their own reasons.
    EXPECT_EQ(manager->maxDownloadBytes(), 30 << 20) << "the build's picture limit";
    manager->setMaxDownloadBytes(1000);
    for (const auto& c : cases) {
        // Each address is loaded twice, and the hit count must equal the attempt number. A failure
        // that was remembered would leave the count at 1 on the second attempt.
        for (int attempt = 1; attempt <= 2; ++attempt) {
            Outcome outcome;
            manager->loadImageWithURL(c.url, outcome.recorder());
            await(outcome);
            EXPECT_FALSE(outcome.image) << c.url;
            ASSERT_TRUE(outcome.error) << c.url;
            EXPECT_EQ(outcome.error->domain, c.domain) << c.url;
            EXPECT_EQ(outcome.error->code, c.code) << c.url;
            if (!c.path.empty()) {
                EXPECT_EQ(hitsOf(c.path), attempt) << c.url;
            }
        }
        // A failed load must leave no file behind, or a later load would find it on disk and take
        // it for the picture.
        EXPECT_FALSE(fs::exists(manager->imageCache().cachePathForKey(c.url))) << c.url;
    }
    Outcome missing;
    manager->loadImageWithURL(server.url("/missing.png"), missing.recorder());
    await(missing);
    EXPECT_EQ(missing.error->userInfo[HTTPStatusCodeErrorKey], 404);
}

// The list covers an empty address, schemes other than HTTP, text with no scheme and a scheme with
// no host. Each is refused inside the call, with one completion, no operation and no running load.
TEST_F(WebImageManagerTest, AddressesThatCannotBeLoadedFailBeforeTheCallReturns) {
    for (const std::string url :
         {"", "ftp://example.com/a.png", "file:///etc/passwd", "just words", "http://"}) {
        Outcome outcome;
        EXPECT_EQ(manager->loadImageWithURL(url, outcome.recorder()), nullptr) << url;
        EXPECT_EQ(outcome.calls, 1) << url;
        ASSERT_TRUE(outcome.error) << url;
        EXPECT_EQ(outcome.error->domain, WebImageErrorDomain);
        EXPECT_EQ(outcome.error->code, WebImageErrorInvalidURL);
    }
    EXPECT_EQ(manager->runningLoadCount(), 0u);
    // The scheme is matched without regard to case.
    EXPECT_TRUE(WebImageManager::isLoadableURL("HTTPS://example.com/a.png"));
}

TEST_F(WebImageManagerTest, ACancelledWaiterIsNeverCalledAndTheLastOneStopsTheDownload) {
    const std::string url = server.url("/held.png");
    Outcome kept, dropped;
    auto keptOp = manager->loadImageWithURL(url, kept.recorder());
    auto droppedOp = manager->loadImageWithURL(url, dropped.recorder());
    // One of two waiters leaves while the download is still going on. The other still gets its
    // picture, so cancelling removes a waiter and not the shared load.
    droppedOp->cancel();
    EXPECT_TRUE(droppedOp->isCancelled());
    ASSERT_TRUE(RunLoop::main().waitFor([&] { return server.arrivals() == 1; }));
    server.openGate();
    await(kept);
    EXPECT_TRUE(kept.image);
    EXPECT_EQ(dropped.calls, 0);

    // Alone, a cancelled wait ends the load; nothing is called, nothing is cached.
    manager->imageCache().clearMemory();
    const std::string other = server.url("/img/5.png");
    Outcome lone;
    auto op = manager->loadImageWithURL(other, lone.recorder());
    op->cancel();
    // The count drops inside cancel itself, before the run loop has had a turn.
    EXPECT_EQ(manager->runningLoadCount(), 0u);
    // Gives a completion that was queued by mistake the chance to run, so that the zero below
    // means something.
    RunLoop::main().drain();
    EXPECT_EQ(lone.calls, 0);
    EXPECT_EQ(manager->imageCache().imageFromMemoryCacheForKey(other), nullptr);
}

TEST(WebImageCacheTest, MemoryKeepsTheMostRecentlyUsedPicturesWithinItsCost) {
    TempDir dir;
    WebImageCache cache(dir.path().string());
    auto picture = [](int width) { return UIImage::imageWithCGImage(CGImage::create(width, 10)); };
    // The cost is the size of the pixels in bytes: 10 x 10 x 4 = 400.
    EXPECT_EQ(WebImageCache::costForImage(picture(10)), 400u);

    // Two pictures of 400 fit in 1000, and a third would make 1200. Reading a moves it ahead of b,
    // so storing c pushes out b and leaves 800.
    cache.setMaxMemoryCost(1000);
    cache.storeImageInMemory(picture(10), "a");
    cache.storeImageInMemory(picture(10), "b");
    EXPECT_TRUE(cache.imageFromMemoryCacheForKey("a"));  // a is now the most recent
    cache.storeImageInMemory(picture(10), "c");
    EXPECT_TRUE(cache.imageFromMemoryCacheForKey("a"));
    EXPECT_FALSE(cache.imageFromMemoryCacheForKey("b"));
    EXPECT_TRUE(cache.imageFromMemoryCacheForKey("c"));
    EXPECT_EQ(cache.totalMemoryCost(), 800u);

    // Larger than the whole limit: not kept, and nothing else is pushed out for it.
    cache.storeImageInMemory(picture(30), "huge");
    // This picture costs 30 x 10 x 4 = 1200, more than the limit of 1000, so evicting everything
    // else still could not make room for it.
    EXPECT_FALSE(cache.imageFromMemoryCacheForKey("huge"));
    EXPECT_EQ(cache.memoryCount(), 2u);

    // Lowering the limit evicts the least recently used.
    cache.setMaxMemoryCost(400);
    // The lookups above read a and then c, so c is the more recent. At 400 only one of the two
    // fits, and a goes.
    EXPECT_TRUE(cache.imageFromMemoryCacheForKey("c"));
    EXPECT_FALSE(cache.imageFromMemoryCacheForKey("a"));
}

class ScaledCopyTest : public ManualClockTest {};

TEST_F(ScaledCopyTest, ComeAtTheirPixelSizeOnceAndShareThePicturesBudget) {
    TempDir dir;
    WebImageCache cache(dir.path().string());
    auto solid = [](int width, int height) {
        auto bitmap = CGImage::create(width, height);
        auto* p = reinterpret_cast<std::uint32_t*>(bitmap->data());
        // The stride is in bytes, so a quarter of it is the pixels per row with any padding
        // included. Each pixel has alpha in its top byte, then red, green and blue, which is why
        // it reads back as 0x33, 0x66, 0xCC, 255.
        for (int i = 0; i < bitmap->stride() / 4 * height; ++i) p[i] = 0xFF3366CC;
        // The pixels were written directly through the data pointer, so the bitmap has to be told
        // that they changed.
        bitmap->markDirty();
        return bitmap;
    };
    auto picture = solid(100, 50);
    auto copy = cache.scaledCopy(picture, 40, 20);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->width(), 40);
    EXPECT_EQ(copy->height(), 20);
    std::uint8_t rgba[4];
    copy->pixelRGBA(39, 19, rgba);  // the edge too: padded, not faded
    EXPECT_EQ((std::array<int, 4>{rgba[0], rgba[1], rgba[2], rgba[3]}),
              (std::array<int, 4>{0x33, 0x66, 0xCC, 255}));
    EXPECT_EQ(cache.scaledCopy(picture, 40, 20), copy) << "made once per picture and size";
    EXPECT_EQ(cache.scaledCopyFromMemory(picture, 40, 20), copy);
    // A copy is found only by its exact size. One pixel more in width is a miss, and this lookup
    // does not make the copy.
    EXPECT_FALSE(cache.scaledCopyFromMemory(picture, 41, 20));
    // The second bitmap has the same size and colour, so the miss shows that copies belong to a
    // bitmap object and not to its content.
    EXPECT_FALSE(cache.scaledCopyFromMemory(solid(100, 50), 40, 20)) << "another picture";
    EXPECT_FALSE(cache.scaledCopy(picture, 0, 20));
    // Only the one copy of 3200 bytes is charged: repeated requests, misses and the refused zero
    // width add nothing.
    EXPECT_EQ(cache.totalMemoryCost(), 40u * 20u * 4u);
    EXPECT_EQ(cache.memoryCount(), 0u) << "copies are not pictures";

    // Within one budget: copies go before pictures, least recently used first.
    cache.setMaxMemoryCost(13500);
    // The total before the last copy is 3200 + 5000 + 800 = 9000. Another 5000 makes 14000, over
    // 13500, and dropping the 800 byte copy brings it to 13200. The picture stays although it is
    // older than the newest copies.
    cache.storeImageInMemory(UIImage::imageWithCGImage(solid(25, 50)), "picture");  // 5000 bytes
    auto second = cache.scaledCopy(picture, 20, 10);                                // 800 bytes
    ASSERT_TRUE(cache.scaledCopy(picture, 40, 20));                                 // now the most recent
    ASSERT_TRUE(cache.scaledCopy(picture, 50, 25));                                 // 5000 bytes: over
    EXPECT_EQ(cache.totalMemoryCost(), 5000u + 3200u + 5000u);
    EXPECT_TRUE(cache.imageFromMemoryCacheForKey("picture"));
    // The test still holds this copy in second, so the miss means that the cache let it go, not
    // that the copy was freed.
    EXPECT_FALSE(cache.scaledCopyFromMemory(picture, 20, 10)) << "the least recently used copy went";
    EXPECT_TRUE(cache.scaledCopyFromMemory(picture, 40, 20));
    EXPECT_TRUE(cache.scaledCopyFromMemory(picture, 50, 25));

    // Copies of a picture that is gone are dropped.
    EXPECT_EQ(cache.scaledCopyCount(), 2u);
    // This drops the test's only reference, and the cache must not hold one of its own. Making the
    // next copy sweeps out the two that belonged to this bitmap, so the count goes from 2 to 1 and
    // not to 3.
    picture.reset();
    auto other = solid(60, 30);
    ASSERT_TRUE(cache.scaledCopy(other, 30, 15));
    EXPECT_EQ(cache.scaledCopyCount(), 1u);

    // In the background: the copy is kept and ready runs on the main queue.
    bool ready = false;
    cache.makeScaledCopyInBackground(other, 12, 6, [&] { ready = true; });
    ASSERT_TRUE(RunLoop::main().waitFor([&] { return ready; }));
    auto background = cache.scaledCopyFromMemory(other, 12, 6);
    ASSERT_TRUE(background);
    EXPECT_EQ(background->width(), 12);
}

TEST_F(ScaledCopyTest, InTheBackgroundComeOneAtATimeLatestFirstAndSkipPicturesThatAreGone) {
    TempDir dir;
    // The copies' queue is held by a task of the test's until every copy has been asked for.
    auto queue = DispatchQueue::serial("scaling");
    DispatchSemaphore gate;
    // The task refers to the gate on the test's stack and blocks the serial queue, so no copy can
    // start before all requests are in. Without it the order of the results would depend on
    // timing.
    queue->async([&] { gate.wait(); });
    std::vector<std::string> ready;
    std::vector<CGImageRef> pictures;
    for (int i = 0; i < 3; ++i) pictures.push_back(CGImage::create(60 + i, 60));
    {
        // The cache gets the blocked queue in place of one of its own. The inner block ends its
        // life before the results are compared.
        WebImageCache cache(dir.path().string(), queue);
        auto gone = CGImage::create(64, 64);
        cache.makeScaledCopyInBackground(pictures[0], 30, 30, [&] { ready.push_back("first"); });
        cache.makeScaledCopyInBackground(gone, 32, 32, [&] { ready.push_back("gone"); });
        cache.makeScaledCopyInBackground(pictures[1], 30, 30, [&] { ready.push_back("second"); });
        cache.makeScaledCopyInBackground(pictures[2], 30, 30, [&] { ready.push_back("third"); });
        // Same picture and size as the first request, so it joins that entry, moves it to the
        // latest place and adds a second callback.
        cache.makeScaledCopyInBackground(pictures[0], 30, 30, [&] { ready.push_back("first again"); });
        // Five requests make four entries, because the two for the first picture share one.
        EXPECT_EQ(cache.waitingScaledCopyCount(), 4u) << "one per picture and size";
        // Released before the queue is let go, so the picture is already gone when its turn comes.
        // Its callback must not run either.
        gone.reset();
        gate.signal();

        ASSERT_TRUE(RunLoop::main().waitFor([&] { return cache.waitingScaledCopyCount() == 0; }));
        for (const auto& picture : pictures) EXPECT_TRUE(cache.scaledCopyFromMemory(picture, 30, 30));
    }  // waits for the copy being made
    // Callbacks may still be queued on the main queue after the last copy is made, and they run
    // here before the order is compared.
    RunLoop::main().drain();
    // The one asked for again counts as the latest; the one whose picture went before its turn is
    // never made.
    EXPECT_EQ(ready, (std::vector<std::string>{"first", "first again", "third", "second"}));
}

TEST(WebImageCacheTest, FileNamesComeOnlyFromTheHashOfTheAddress) {
    TempDir dir;
    WebImageCache cache(dir.path().string());
    // The keys try to climb out of the directory, contain slashes, hold a zero byte or are empty.
    // The length 3 is given because the literal would otherwise end at the zero byte.
    for (const std::string& key : {std::string("../../etc/passwd"), std::string("http://h/a b/../c?x=/y"),
                                   std::string("a\0b", 3), std::string()}) {
        const fs::path path = cache.cachePathForKey(key);
        EXPECT_EQ(path.parent_path(), dir.path()) << key;
        const std::string name = path.filename().string();
        EXPECT_EQ(name.size(), 32u);
        // Only lower-case hex digits are allowed, so no separator or dot from the key can reach
        // the path.
        EXPECT_EQ(name.find_first_not_of("0123456789abcdef"), std::string::npos) << name;
    }
    EXPECT_NE(cache.cachePathForKey("http://h/1"), cache.cachePathForKey("http://h/2"));
    // Pins one name exactly. A different hash would change every file name, and pictures already
    // on disk would no longer be found.
    EXPECT_EQ(WebImageCache::fileNameForKey(""), "d41d8cd98f00b204e9800998ecf8427e");
}

}  // namespace
