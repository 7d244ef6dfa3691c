/*
 * Sets web pictures on image views and buttons and checks what each target shows, what its
 * completion is told and how many requests reach the server. A call passes through the shared
 * manager, which answers from its memory cache before returning or loads from the loopback server
 * and completes on the main run loop. Each picture's width is set by its address, so a width tells
 * which picture arrived. Because the manager and its cache outlive a test, the fixture empties
 * them before and after.
 */
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "Foundation/AppContainer.hpp"
#include "Foundation/RunLoop.hpp"
#include "Graphics/CGImage.hpp"
#include "Platform/Network/LoopbackServer.hpp"
#include "Support/TestSupport.hpp"
#include "UIKit/UIImageViewWebImage.hpp"

namespace {

// The height is fixed and the width carries the identity: the picture at /img/40.png is 40 wide.
std::string pngOfWidth(int width) {
    return *encodePNG(CGImage::create(width, 4));
}

// No picture gives -1, which no served picture can have as its width.
int widthOf(const UIImagePtr& image) {
    return image ? static_cast<int>(image->size().width) : -1;
}

// The recorder's closure writes through this object's address, so an Outcome must stay in place,
// neither moved nor destroyed, while its completion can still run.
struct Outcome {
    int calls = 0;
    UIImagePtr image;
    // Copied from the pointer the completion receives, so that it can be read after the callback
    // has returned.
    std::optional<NSError> error;
    WebImageCacheType cacheType = WebImageCacheType::None;
    // What the target showed when the completion ran.
    UIImagePtr shownAtCompletion;

    // A view passed here is read when the completion runs and is not kept alive by the closure, so
    // the caller must hold it until then.
    WebImageCompletion recorder(const UIImageView* view = nullptr) {
        return [this, view](const UIImagePtr& image, const NSError* error, WebImageCacheType type,
                            const std::string&) {
            ++calls;
            this->image = image;
            if (error) this->error = *error;
            cacheType = type;
            if (view) shownAtCompletion = view->image();
        };
    }
};

// The drain after the first call gives a repeated completion the chance to run, and the count then
// exposes it. A failed wait returns from this helper only, not from the test.
void await(const Outcome& outcome) {
    ASSERT_TRUE(RunLoop::main().waitFor([&] { return outcome.calls > 0; }, 10));
    RunLoop::main().drain();
    EXPECT_EQ(outcome.calls, 1);
}

// The shared manager over a fresh installation and an empty memory cache, and a picture server that
// counts requests per path.
class WebImageSettersTest : public ManualClockTest {
protected:
    void SetUp() override {
        ManualClockTest::SetUp();
        // The container moves to the temporary directory before the cache is used, so files stored
        // by earlier runs cannot answer a load in place of the server.
        ASSERT_TRUE(AppContainer::setup(home.path().string()));
        WebImageManager::shared().imageCache().clearMemory();
        auto& s = server.server;
        s.Get(R"(/img/(\d+)\.png)", [this](const httplib::Request& req, httplib::Response& res) {
            count(req.path);
            res.set_content(pngOfWidth(std::stoi(req.matches[1].str())), "image/png");
        });
        s.Get("/held.png", [this](const httplib::Request& req, httplib::Response& res) {
            // Counted before waiting at the gate, so a held request is in the count while its
            // answer is still outstanding.
            count(req.path);
            server.holdAtGate();
            res.set_content(pngOfWidth(33), "image/png");
        });
        s.Get("/missing.png", [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
        server.start();
        placeholder = UIImage::imageWithCGImage(CGImage::create(2, 2));
    }
    // Loads are cancelled before the cache is emptied and the server stopped, so that they do not
    // carry over into the next test. The container is set up anew while the temporary directory
    // still exists, since members are destroyed after TearDown.
    void TearDown() override {
        WebImageManager::shared().cancelAll();
        WebImageManager::shared().imageCache().clearMemory();
        server.stop();
        AppContainer::setup();
        ManualClockTest::TearDown();
    }
    // Runs on the server's threads while the tests read from the main thread, hence the lock here
    // and in hitsOf.
    void count(const std::string& path) {
        std::lock_guard lock(mutex);
        ++hits[path];
    }
    int hitsOf(const std::string& path) {
        std::lock_guard lock(mutex);
        // A path that was never requested is inserted with 0, so asking about it is allowed and
        // gives 0.
        return hits[path];
    }

    TempDir home;
    LoopbackServer server;
    UIImagePtr placeholder;
    // Destroyed before the server, being declared after it, though the handlers use it; TearDown
    // has to stop the server first.
    std::mutex mutex;
    std::map<std::string, int> hits;
};

TEST_F(WebImageSettersTest, ImageViewsShareOneDownloadAndALaterViewIsServedFromMemoryAtOnce) {
    const std::string url = server.url("/img/40.png");
    auto first = std::make_shared<UIImageView>(CGRect{0, 0, 50, 50});
    auto second = std::make_shared<UIImageView>(CGRect{0, 0, 50, 50});
    Outcome replaced, a, b;
    WebImage::setImage(*first, url, placeholder, replaced.recorder());
    // The same address again (a reloaded cell): the load in flight goes on, the newer completion is told.
    WebImage::setImage(*first, url, placeholder, a.recorder(first.get()));
    WebImage::setImage(*second, url, placeholder, b.recorder(second.get()));
    // No run loop turn has passed since the calls, so the download cannot have completed yet and
    // both views must still show the placeholder.
    EXPECT_EQ(first->image(), placeholder);
    EXPECT_EQ(second->image(), placeholder);
    await(a);
    await(b);
    EXPECT_EQ(hitsOf("/img/40.png"), 1);
    // The completion replaced by the second call for the same view is dropped, not called with an
    // error or with the picture.
    EXPECT_EQ(replaced.calls, 0);
    EXPECT_EQ(widthOf(first->image()), 40);
    // Compares the pointers: both views hold one image object, not two equal copies.
    EXPECT_EQ(first->image(), second->image());
    EXPECT_EQ(a.shownAtCompletion, a.image);  // set before the completion runs

    // A third view: the picture is on it before the call returns, the placeholder never was.
    auto third = std::make_shared<UIImageView>(CGRect{0, 0, 50, 50});
    Outcome c;
    WebImage::setImage(*third, url, placeholder, c.recorder(third.get()));
    EXPECT_EQ(c.calls, 1);
    EXPECT_EQ(c.cacheType, WebImageCacheType::Memory);
    EXPECT_EQ(third->image(), first->image());
    EXPECT_EQ(c.shownAtCompletion, first->image());
    EXPECT_EQ(hitsOf("/img/40.png"), 1);
}

TEST_F(WebImageSettersTest, AReusedViewShowsOnlyThePictureOfItsLatestAddress) {
    // Another view keeps the first address wanted, so its download really completes.
    auto other = std::make_shared<UIImageView>();
    Outcome otherOutcome;
    WebImage::setImage(*other, server.url("/held.png"), placeholder, otherOutcome.recorder());

    auto cell = std::make_shared<UIImageView>();
    Outcome old, latest;
    WebImage::setImage(*cell, server.url("/held.png"), placeholder, old.recorder());
    // The cell changes its address while the first answer is held, so the pictures arrive in the
    // reverse of the order asked: 21 first, then 33.
    WebImage::setImage(*cell, server.url("/img/21.png"), placeholder, latest.recorder());
    EXPECT_EQ(cell->image(), placeholder);
    await(latest);
    EXPECT_EQ(widthOf(cell->image()), 21);

    // The first address completes only now, after the newer picture is on the cell. The other view
    // must get width 33 while the cell stays at 21, and the one hit shows that both had shared the
    // download.
    server.openGate();
    await(otherOutcome);
    EXPECT_EQ(widthOf(other->image()), 33);
    EXPECT_EQ(widthOf(cell->image()), 21);
    EXPECT_EQ(old.calls, 0);
    EXPECT_EQ(hitsOf("/held.png"), 1);

    // Back to the first address, now in memory: shown at once.
    Outcome again;
    WebImage::setImage(*cell, server.url("/held.png"), placeholder, again.recorder());
    EXPECT_EQ(again.cacheType, WebImageCacheType::Memory);
    EXPECT_EQ(widthOf(cell->image()), 33);
}

TEST_F(WebImageSettersTest, AFailedLoadKeepsThePlaceholderAndReportsTheError) {
    // atOnce marks the addresses refused without a request: their completion has already run when
    // setImage returns. The 404 needs the server's answer, so its count is still 0 at that point.
    const struct {
        std::string url;
        bool atOnce;
        long code;
    } cases[] = {
        {server.url("/missing.png"), false, WebImageErrorInvalidDownloadStatusCode},
        {"", true, WebImageErrorInvalidURL},
        {"ftp://example.com/a.png", true, WebImageErrorInvalidURL},
    };
    for (const auto& c : cases) {
        auto view = std::make_shared<UIImageView>();
        // A picture from an earlier use, 9 wide, is on the view first; finding the placeholder
        // afterwards proves that the old picture was replaced even though the load failed.
        view->setImage(UIImage::imageWithCGImage(CGImage::create(9, 9)));
        Outcome outcome;
        WebImage::setImage(*view, c.url, placeholder, outcome.recorder());
        EXPECT_EQ(outcome.calls, c.atOnce ? 1 : 0) << c.url;
        if (!c.atOnce) await(outcome);
        EXPECT_EQ(view->image(), placeholder) << c.url;
        EXPECT_FALSE(outcome.image);
        // Must stop the test when there is no error, because the next line dereferences it.
        ASSERT_TRUE(outcome.error) << c.url;
        EXPECT_EQ(outcome.error->code, c.code) << c.url;
    }
}

TEST_F(WebImageSettersTest, AViewGoneBeforeItsPictureArrivesIsLeftAlone) {
    auto view = std::make_shared<UIImageView>();
    Outcome outcome;
    WebImage::setImage(*view, server.url("/img/8.png"), placeholder, outcome.recorder());
    // Drops the only owner while the load is running; the load must not keep the view alive or
    // call its completion.
    view.reset();
    // The completion is expected not to run, so await cannot be used; the end of the load is seen
    // from the manager's count instead.
    ASSERT_TRUE(RunLoop::main().waitFor([] { return WebImageManager::shared().runningLoadCount() == 0; }));
    RunLoop::main().drain();
    EXPECT_EQ(outcome.calls, 0);
    // The download went on to its end without the view, and its picture is ready in memory for the
    // next one that asks.
    EXPECT_TRUE(WebImageManager::shared().imageCache().imageFromMemoryCacheForKey(server.url("/img/8.png")));
}

TEST_F(WebImageSettersTest, ButtonsLoadImagesAndBackgroundImagesPerState) {
    auto button = std::make_shared<UIButton>(CGRect{0, 0, 60, 40});
    Outcome image, background;
    WebImage::setImage(*button, server.url("/img/11.png"), UIControlStateNormal, placeholder,
                       image.recorder());
    WebImage::setBackgroundImage(*button, server.url("/img/12.png"), UIControlStateSelected, placeholder,
                                 background.recorder());
    EXPECT_EQ(button->imageForState(UIControlStateNormal), placeholder);
    await(image);
    await(background);
    EXPECT_EQ(widthOf(button->imageForState(UIControlStateNormal)), 11);
    EXPECT_EQ(widthOf(button->backgroundImageForState(UIControlStateSelected)), 12);
    // The background was set for the selected state alone, so neither its picture nor its
    // placeholder may appear under the normal state.
    EXPECT_EQ(button->backgroundImageForState(UIControlStateNormal), nullptr);

    // Image and background are separate targets: loading one does not cancel the other.
    Outcome memory;
    // The address was loaded as the button's image above, so its background use is answered from
    // memory before the call returns, and no wait is needed.
    WebImage::setBackgroundImage(*button, server.url("/img/11.png"), UIControlStateNormal, nullptr,
                                 memory.recorder());
    EXPECT_EQ(memory.cacheType, WebImageCacheType::Memory);
    EXPECT_EQ(widthOf(button->backgroundImageForState(UIControlStateNormal)), 11);
    EXPECT_EQ(widthOf(button->imageForState(UIControlStateNormal)), 11);
}

}  // namespace
