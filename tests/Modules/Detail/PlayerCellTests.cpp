// The detail pages' players: a page settles and plays through the registry, loops, reloads a failed
// movie once (the old layer leaves the view) and then reports the failure, which the page on screen
// shows as the load-failure toast.

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "AVFoundation/AVPlayerLayer.hpp"
#include "AVFoundation/AudioOutput.hpp"
#include "Detail/VideoPlayCollectionViewCell.hpp"
#include "Foundation/NSNotificationCenter.hpp"
#include "Foundation/RunLoop.hpp"
#include "Media/AVPlayerManager.hpp"
#include "Platform/Network/LoopbackServer.hpp"
#include "Support/MediaFixtures.hpp"
#include "Support/TestSupport.hpp"
#include "UIKit/SVProgressHUD.hpp"
#include "UIKit/UIScreen.hpp"
#include "UIKit/UIWindow.hpp"

namespace {

// A page that also notes every status its player reports.
struct LoggingCell : VideoPlayCollectionViewCell {
    using VideoPlayCollectionViewCell::VideoPlayCollectionViewCell;
    std::vector<NSInteger> statuses;
    void onPlayItemStatusUpdate(NSInteger status) override {
        statuses.push_back(status);
        VideoPlayCollectionViewCell::onPlayItemStatusUpdate(status);
    }
};

class PlayerCellTest : public ManualClockTest {
protected:
    void SetUp() override {
        ManualClockTest::SetUp();
        AudioOutput::setDeviceAllowed(false);
        SVProgressHUD::reset();
        auto& registry = AVPlayerManager::shareManager();
        registry.removeAllPlayers();
        registry.avplayerAppearOrDis(true);
        window = std::make_shared<UIWindow>(UIScreen::mainScreen().bounds());
        window->makeKeyAndVisible();
    }
    void TearDown() override {
        AVPlayerManager::shareManager().removeAllPlayers();
        SVProgressHUD::reset();
        window.reset();
        // Let released players and items go on the main queue.
        advance(0);
        ManualClockTest::TearDown();
    }

    std::string clip(const std::string& name, double seconds = 1) {
        const std::string path = (dir / name).string();
        EXPECT_EQ(media_fixtures::makeClip(path, {.seconds = seconds}), "");
        return path;
    }

    VideoPlayCollectionViewCellPtr page(const std::string& url, CGRect frame = CGRectMake(0, 0, 187, 406)) {
        auto cell = std::make_shared<VideoPlayCollectionViewCell>(frame);
        window->addSubview(cell);
        cell->createBgIV();
        cell->initSubViews();
        cell->startDownloadBackgroundTask(url);
        return cell;
    }

    static bool waitReady(const VideoPlayCollectionViewCellPtr& cell) {
        return RunLoop::main().waitFor([&] { return cell->isPlayerReady; });
    }

    static std::vector<AVPlayerLayer*> playerLayers(const UIView& view) {
        std::vector<AVPlayerLayer*> out;
        for (const auto& sublayer : view.layer()->sublayers())
            if (auto* layer = dynamic_cast<AVPlayerLayer*>(sublayer.get())) out.push_back(layer);
        return out;
    }

    TempDir dir;
    std::shared_ptr<UIWindow> window;
};

TEST_F(PlayerCellTest, TheSettledPagePlaysAloneThroughTheRegistryAndLoops) {
    auto first = page(clip("a.mp4"));
    auto second = page(clip("b.mp4"));
    EXPECT_EQ(first->bgIV->superviewPtr(), first->contentView().get());
    EXPECT_EQ(first->playerView->superviewPtr(), first->contentView().get());
    EXPECT_EQ(first->contentView()->subviews().back(), first->playerView)
        << "the player lies over the thumbnail";
    EXPECT_FALSE(first->isPlayerReady);

    // The detail plays the page on screen once its player is ready.
    int readyCalls = 0;
    std::weak_ptr<VideoPlayCollectionViewCell> weakFirst = first;
    first->onPlayerReady = [&, weakFirst] {
        ++readyCalls;
        if (auto cell = weakFirst.lock()) cell->play();
    };
    ASSERT_TRUE(waitReady(first));
    ASSERT_TRUE(waitReady(second));
    EXPECT_EQ(readyCalls, 1);
    EXPECT_FALSE(playerLayers(*first->playerView).front()->isHidden());
    const AVPlayerPtr a = first->playerView->player;
    const AVPlayerPtr b = second->playerView->player;
    EXPECT_FLOAT_EQ(a->rate.get(), 1);
    EXPECT_FLOAT_EQ(b->rate.get(), 0) << "the neighbouring page only buffers";

    // Paging on: the next page plays, the first is paused.
    second->play();
    EXPECT_FLOAT_EQ(a->rate.get(), 0);
    EXPECT_FLOAT_EQ(b->rate.get(), 1);
    EXPECT_EQ(AVPlayerManager::shareManager().playerArray, (std::vector<AVPlayerPtr>{a, b}));

    // The end of the movie starts it again from zero.
    advance(0.7);
    EXPECT_GT(CMTimeGetSeconds(b->currentTime()), 0.5);
    advance(0.5);
    EXPECT_LT(CMTimeGetSeconds(b->currentTime()), 0.5);
    EXPECT_FLOAT_EQ(b->rate.get(), 1);

    // With the gate closed (the detail hidden) the page stays on its last frame.
    AVPlayerManager::shareManager().avplayerAppearOrDis(false);
    AVPlayerManager::shareManager().pauseAll();
    second->replay();
    EXPECT_FLOAT_EQ(b->rate.get(), 0);
}

TEST_F(PlayerCellTest, AFailedMovieIsReloadedOnceThenTheFailureReachesTheUser) {
    LoopbackServer server;
    std::atomic<int> requests{0};
    server.server.Get("/broken.mp4", [&](const httplib::Request&, httplib::Response& res) {
        ++requests;
        res.status = 404;
    });
    server.start();

    SVProgressHUD::showSuccessWithStatus("x");
    const UIImagePtr successMark = SVProgressHUD::sharedView()->imageView()->image();
    SVProgressHUD::dismiss();

    auto cell = std::make_shared<LoggingCell>(CGRectMake(0, 0, 187, 406));
    window->addSubview(cell);
    cell->createBgIV();
    cell->initSubViews();
    // The page on screen shows the failure.
    int failures = 0;
    cell->onPlayerFailed = [&] {
        ++failures;
        VideoPlayCollectionViewCell::showPlayFailure();
    };
    cell->startDownloadBackgroundTask(server.url("/broken.mp4"));
    const AVPlayerLayer* firstLayer = playerLayers(*cell->playerView).front();
    ASSERT_TRUE(RunLoop::main().waitFor([&] { return failures > 0; }));
    EXPECT_EQ(requests.load(), 2) << "one reload, no more";
    EXPECT_EQ(cell->statuses, (std::vector<NSInteger>{0, 2}))
        << "the reloaded item's status follows the first failure, the second failure is reported";
    EXPECT_TRUE(cell->playerView->retried);
    EXPECT_EQ(cell->playerView->sourceURL, server.url("/broken.mp4"));
    const auto layers = playerLayers(*cell->playerView);
    ASSERT_EQ(layers.size(), 1u) << "the old layer left the view";
    EXPECT_NE(layers.front(), firstLayer);

    EXPECT_TRUE(cell->isPlayerFailed);
    EXPECT_FALSE(cell->isPlayerReady);
    EXPECT_TRUE(SVProgressHUD::isVisible());
    EXPECT_EQ(SVProgressHUD::sharedView()->statusLabel()->text(),
              VideoPlayCollectionViewCell::kLoadFailureText);
    ASSERT_TRUE(SVProgressHUD::sharedView()->imageView()->image());
    EXPECT_NE(SVProgressHUD::sharedView()->imageView()->image(), successMark) << "the failure mark";
    advance(3);
    EXPECT_EQ(requests.load(), 2);
    EXPECT_EQ(failures, 1);
}

TEST_F(PlayerCellTest, ReuseTearsThePlayerDownAndAZeroSizedViewFillsTheScreen) {
    auto cell = page(clip("c.mp4"));
    ASSERT_TRUE(waitReady(cell));
    cell->play();
    const AVPlayerPtr player = cell->playerView->player;
    EXPECT_FLOAT_EQ(player->rate.get(), 1);
    cell->prepareForReuse();
    EXPECT_FALSE(cell->isPlayerReady);
    EXPECT_FALSE(cell->playerView->player);
    EXPECT_FLOAT_EQ(player->rate.get(), 0) << "the old player no longer plays";
    cell->play();  // nothing to play
    cell->replay();
    cell->prepareForReuse();  // twice is harmless
    EXPECT_FLOAT_EQ(player->rate.get(), 0);

    auto bare = std::make_shared<PlayVideoView>();
    bare->setPlayerWithUrl(clip("d.mp4"));
    EXPECT_EQ(bare->playerLayer->frame(), UIScreen::mainScreen().bounds());
    EXPECT_EQ(bare->playerLayer->videoGravity(), AVLayerVideoGravity::ResizeAspectFill);
    EXPECT_EQ(PlayVideoView::urlScheme("https", "http://cdn/a.mp4"), "https://cdn/a.mp4");
}

}  // namespace
