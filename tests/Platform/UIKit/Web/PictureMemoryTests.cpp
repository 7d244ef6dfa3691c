// Web pictures drawn smaller than they are are kept only at the size they are drawn, and the web
// pictures' memory cache stays within its byte limit: screens full of 4000 × 4000 pictures (each a
// small PNG) hold bitmaps of their drawn sizes, not of the pictures'.

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Foundation/AppContainer.hpp"
#include "Foundation/RunLoop.hpp"
#include "Platform/Network/LoopbackServer.hpp"
#include "Support/PictureFixtures.hpp"
#include "Support/TestSupport.hpp"
#include "UIKit/ScreenRenderer.hpp"
#include "UIKit/UIImageViewWebImage.hpp"
#include "UIKit/UIScreen.hpp"
#include "UIKit/UIWindow.hpp"

namespace {

constexpr int kSide = 4000;

const std::string& bigPNG() {
    static const std::string bytes = picture_fixtures::blackPNG(kSide, kSide);
    return bytes;
}

std::size_t bytesOf(const UIImagePtr& image) {
    return image && image->CGImage() ? std::size_t(image->CGImage()->width()) * image->CGImage()->height() * 4
                                     : 0;
}

// The bytes of the smallest copy of the picture's shape that covers where it is drawn on the screen.
std::size_t drawnBytes(CAGravity gravity, const CGRect& box) {
    const CGFloat scale = UIScreen::mainScreen().scale();
    const CGRect drawn = CAGravityRect(gravity, {kSide, kSide}, box);
    const double side = std::ceil(std::max(drawn.size.width, drawn.size.height) * scale) + 1;
    return std::size_t(side * side * 4);
}

class PictureMemoryTest : public ManualClockTest {
protected:
    void SetUp() override {
        ManualClockTest::SetUp();
        ASSERT_TRUE(AppContainer::setup(home.path().string()));
        auto& cache = WebImageManager::shared().imageCache();
        cache.clearMemory();
        limit = cache.maxMemoryCost();
        cache.setMaxMemoryCost(8u << 20);
        server.server.Get(R"(/big/(\d+)\.png)", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(bigPNG(), "image/png");
        });
        server.start();
        window = std::make_shared<UIWindow>(UIScreen::mainScreen().bounds());
        window->makeKeyAndVisible();
    }
    void TearDown() override {
        WebImageManager::shared().cancelAll();
        WebImageManager::shared().imageCache().clearMemory();
        WebImageManager::shared().imageCache().setMaxMemoryCost(limit);
        server.stop();
        window.reset();
        AppContainer::setup();
        ManualClockTest::TearDown();
    }

    TempDir home;
    LoopbackServer server;
    std::shared_ptr<UIWindow> window;
    std::size_t limit = 0;
    int next = 0;
};

TEST_F(PictureMemoryTest, ScreensOfHugePicturesHoldBitmapsOfTheirDrawnSizes) {
    const struct {
        const char* name;
        int count;
        CGRect box;
        UIViewContentMode mode;
        bool button;  // a carousel page: a button's picture
    } cases[] = {
        {"3 banners", 3, {{10, 100}, {355, 142}}, UIViewContentMode::ScaleToFill, true},
        {"40 theme icons", 40, {{10, 10}, {60, 60}}, UIViewContentMode::ScaleAspectFill, false},
        {"home pictures", 12, {{10, 300}, {112, 200}}, UIViewContentMode::ScaleAspectFill, false},
    };
    ScreenRenderer renderer(UIScreen::mainScreen().bounds().size, UIScreen::mainScreen().scale());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<UIViewPtr> views;
        std::vector<std::function<UIImagePtr()>> shown;
        int loaded = 0;
        for (int i = 0; i < c.count; ++i) {
            const std::string url = server.url("/big/" + std::to_string(next++) + ".png");
            auto done = [&loaded](const UIImagePtr& image, const NSError*, WebImageCacheType, const std::string&) {
                if (image) ++loaded;
            };
            if (c.button) {
                auto button = std::make_shared<UIButton>(c.box);
                WebImage::setImage(*button, url, UIControlStateNormal, nullptr, done);
                shown.push_back([button] { return button->currentImage(); });
                views.push_back(button);
            } else {
                auto view = std::make_shared<UIImageView>(c.box);
                view->setContentMode(c.mode);
                view->setClipsToBounds(true);
                WebImage::setImage(*view, url, nullptr, done);
                shown.push_back([view] { return view->image(); });
                views.push_back(view);
            }
            window->addSubview(views.back());
        }
        const std::size_t bound = drawnBytes(contentsGravityForContentMode(c.mode), c.box);
        const auto allWithin = [&] {
            return std::all_of(shown.begin(), shown.end(), [&](const auto& image) {
                return image() && bytesOf(image()) <= bound;
            });
        };
        // Decoding takes the pictures' full bitmaps one at a time (DecodingMemory), so forty 4000 × 4000
        // pictures take a while on a loaded machine under the sanitizers: the wait is a bound, not a goal.
        ASSERT_TRUE(RunLoop::main().waitFor(
            [&] {
                renderer.update();
                return loaded == c.count && allWithin();
            },
            240))
            << "loaded " << loaded << ", first holds " << bytesOf(shown[0]()) << " bytes, drawn " << bound;
        for (const auto& image : shown) EXPECT_EQ(image()->size(), (CGSize{kSide, kSide})) << "points kept";
        EXPECT_LE(WebImageManager::shared().imageCache().totalMemoryCost(),
                  WebImageManager::shared().imageCache().maxMemoryCost());
        for (auto& view : views) view->removeFromSuperview();
    }
}

// The memory cache answers a view that needs more pixels than the copy it keeps from the disk, at the
// size that view needs; and its limit comes from the build's settings.
TEST_F(PictureMemoryTest, ALargerUseOfAPictureKeptSmallerIsDecodedAgainAtItsSize) {
    const std::string url = server.url("/big/999999.png");
    auto icon = std::make_shared<UIImageView>(CGRect{{0, 0}, {40, 40}});
    auto page = std::make_shared<UIImageView>(CGRect{{0, 0}, {375, 375}});
    int done = 0;
    auto count = [&done](const UIImagePtr&, const NSError*, WebImageCacheType, const std::string&) { ++done; };
    WebImage::setImage(*icon, url, nullptr, count);
    ASSERT_TRUE(RunLoop::main().waitFor([&] { return done == 1; }, 30));
    ASSERT_TRUE(icon->image());
    const CGFloat scale = UIScreen::mainScreen().scale();
    EXPECT_EQ(icon->image()->CGImage()->width(), int(40 * scale));
    WebImage::setImage(*page, url, nullptr, count);
    ASSERT_TRUE(RunLoop::main().waitFor([&] { return done == 2; }, 30));
    EXPECT_EQ(page->image()->CGImage()->width(), int(375 * scale));
    EXPECT_EQ(limit, 134217728u) << "maxWebImageMemoryBytes";
}

}  // namespace
