// The player registry and the player views on the manual clock: one registered player plays at a
// time, the gate keeps every player still, and the looping views pick their source, report readiness
// once, loop and tear down.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>

#include "AVFoundation/AVAsset.hpp"
#include "AVFoundation/AVAudioSession.hpp"
#include "AVFoundation/AudioOutput.hpp"
#include "Foundation/NSNotificationCenter.hpp"
#include "Foundation/RunLoop.hpp"
#include "Media/AVPlayerManager.hpp"
#include "Media/AVPlayerVideoMgr.hpp"
#include "Media/AVVPlayerVideoViewFitst.hpp"
#include "Media/VideoModel.hpp"
#include "Media/VideoPlayView.hpp"
#include "Platform/Network/LoopbackServer.hpp"
#include "Support/MediaFixtures.hpp"
#include "Support/TestSupport.hpp"
#include "UIKit/UIWindow.hpp"

namespace {

// The application's resources for this process: a folder of the test's own, chosen before the bundle
// is first used.
const TempDir& resources() {
    // The lambda runs on the first call only, so one folder is made and the variable is set once
    // per process. The object is never deleted, which keeps the reference valid for every later
    // test.
    static TempDir* dir = [] {
        auto* d = new TempDir();
        setenv("WP_RESOURCES_DIR", d->path().c_str(), 1);
        return d;
    }();
    return *dir;
}

class PlayersTest : public ManualClockTest {
protected:
    void SetUp() override {
        ManualClockTest::SetUp();
        resources();
        AudioOutput::setDeviceAllowed(false);
        // The notification centre, the registry and the two loading hooks are shared by the whole
        // process, so both ends of a test reset them. An observer or player left by one test would
        // otherwise reach the next.
        NSNotificationCenter::defaultCenter().removeAll();
        auto& registry = AVPlayerManager::shareManager();
        registry.removeAllPlayers();
        // Emptying the registry does not reopen its gate. Some tests end with the gate closed, and
        // without this call the players of the next one would refuse to start.
        registry.avplayerAppearOrDis(true);
        window = std::make_shared<UIWindow>(CGRectMake(0, 0, 200, 300));
        window->makeKeyAndVisible();
        hudShown = hudHidden = 0;
        // Both hooks capture the fixture, so TearDown has to clear them before this object goes
        // away.
        VideoPlayView::showLoadingHUD = [this] { ++hudShown; };
        VideoPlayView::hideLoadingHUD = [this] { ++hudHidden; };
    }
    void TearDown() override {
        AVPlayerManager::shareManager().removeAllPlayers();
        VideoPlayView::showLoadingHUD = nullptr;
        VideoPlayView::hideLoadingHUD = nullptr;
        NSNotificationCenter::defaultCenter().removeAll();
        ManualClockTest::TearDown();
    }

    std::string clip(const std::filesystem::path& path, media_fixtures::ClipSettings settings = {}) {
        // makeClip answers with an error text, and an empty one means the clip was written. The
        // path is returned either way, since EXPECT records the failure without leaving the
        // function.
        EXPECT_EQ(media_fixtures::makeClip(path.string(), settings), "");
        return path.string();
    }

    // A ready player of a movie of the given length.
    AVPlayerPtr readyPlayer(const std::string& name, double seconds = 1) {
        // An item becomes ready while the main run loop turns, hence the wait. The timing tests
        // compare positions to a thousandth of a second and need a player that moves as soon as it
        // is told to.
        auto item = AVPlayerItem::playerItemWithURL(clip(dir / name, {.seconds = seconds}));
        EXPECT_TRUE(
            RunLoop::main().waitFor([&] { return item->status.get() == AVPlayerItemStatus::ReadyToPlay; }));
        return AVPlayer::playerWithPlayerItem(item);
    }

    static double seconds(const AVPlayerPtr& player) { return CMTimeGetSeconds(player->currentTime()); }

    std::shared_ptr<VideoPlayView> playView(const std::string& source, AVAssetPtr asset = nullptr) {
        auto view = std::make_shared<VideoPlayView>(CGRectMake(0, 0, 120, 200));
        // Both possible sources are in place before configUI, because the choice between them
        // depends on what the view holds by then.
        view->playVideoStr = source;
        view->videoAsset = std::move(asset);
        window->addSubview(view);
        view->configUI();
        return view;
    }

    TempDir dir;
    std::shared_ptr<UIWindow> window;
    int hudShown = 0;
    int hudHidden = 0;
};

// --- AVPlayerManager -------------------------------------------------------------------------------

TEST_F(PlayersTest, PlayingOnePausesTheOthersAndRegistersEachOnce) {
    auto& registry = AVPlayerManager::shareManager();
    auto first = AVPlayer::player();
    auto second = AVPlayer::player();
    // Neither player has an item. The rate alone tells who was asked to play, so this test needs
    // no movie.
    registry.play(first);
    registry.play(second);
    EXPECT_EQ(first->rate.get(), 0.0f);
    EXPECT_EQ(second->rate.get(), 1.0f);
    registry.play(first);
    // A null player is ignored: first goes on playing and the list gains no entry.
    registry.play(nullptr);
    EXPECT_EQ(first->rate.get(), 1.0f);
    EXPECT_EQ(second->rate.get(), 0.0f);
    // Playing first a second time neither adds it again nor moves it, so the list keeps the order
    // of first registration.
    EXPECT_EQ(registry.playerArray, (std::vector{first, second}));

    // pause: only registered players; removeAllPlayers stops nobody.
    auto stranger = AVPlayer::player();
    // Started directly and not through the registry, this player is unknown to it. It therefore
    // does not pause first, and the registry's pause passes it by.
    stranger->play();
    registry.pause(stranger);
    EXPECT_EQ(stranger->rate.get(), 1.0f);
    registry.removeAllPlayers();
    EXPECT_TRUE(registry.playerArray.empty());
    EXPECT_EQ(first->rate.get(), 1.0f);
}

TEST_F(PlayersTest, AClosedGateKeepsEveryPlayerStill) {
    auto& registry = AVPlayerManager::shareManager();
    auto first = readyPlayer("a.mp4");
    auto second = readyPlayer("b.mp4");
    registry.play(first);
    advance(0.3);
    // Closing the gate only turns away later requests; a player already running goes on, which is
    // why pauseAll follows.
    registry.avplayerAppearOrDis(false);
    registry.pauseAll();  // the gate does not stop pauseAll
    EXPECT_EQ(first->rate.get(), 0.0f);

    registry.play(first);
    registry.play(second);
    registry.replay(first);
    registry.replay(second);
    advance(0.5);
    EXPECT_EQ(first->rate.get(), 0.0f);
    EXPECT_EQ(second->rate.get(), 0.0f);
    // A refused replay does not even rewind: first stays at the 0.3 s it had reached instead of
    // going back to 0.
    EXPECT_NEAR(seconds(first), 0.3, 1e-3);
    EXPECT_NEAR(seconds(second), 0.0, 1e-3);
    // The gate is checked before registration, so second, which asked only while it was closed, is
    // not in the list.
    EXPECT_EQ(registry.playerArray, std::vector{first});

    registry.avplayerAppearOrDis(true);
    registry.play(second);
    advance(0.2);
    EXPECT_NEAR(seconds(second), 0.2, 1e-3);
    // Reopening resumes nobody by itself. Only second was asked to play, so it moves 0.2 s while
    // first still stands at 0.3.
    EXPECT_NEAR(seconds(first), 0.3, 1e-3);
}

TEST_F(PlayersTest, ReplayRestartsARegisteredPlayerAndPlaysANewOneFromWhereItStands) {
    auto& registry = AVPlayerManager::shareManager();
    auto registered = readyPlayer("registered.mp4");
    auto fresh = readyPlayer("fresh.mp4");
    registry.play(registered);
    advance(0.4);
    // CMTimeMake(1, 4) is one quarter of a second, a position that tells a rewind from a plain
    // start.
    fresh->seekToTime(CMTimeMake(1, 4));

    registry.replay(registered);
    EXPECT_NEAR(seconds(registered), 0.0, 1e-3);
    advance(0.1);
    EXPECT_NEAR(seconds(registered), 0.1, 1e-3);

    registry.replay(fresh);
    // Replay pauses the other registered players just as play does.
    EXPECT_EQ(registered->rate.get(), 0.0f);
    advance(0.1);
    // An unregistered player is not rewound: 0.25 s from the seek plus 0.1 s of play gives 0.35. A
    // restart would have given 0.1.
    EXPECT_NEAR(seconds(fresh), 0.35, 1e-3);
    EXPECT_EQ(registry.playerArray, (std::vector{registered, fresh}));
}

// The detail page loops through replay at the end; with the gate closed it stays on its last frame.
TEST_F(PlayersTest, LoopingThroughTheRegistryStopsAtTheEndWhileTheGateIsClosed) {
    auto& registry = AVPlayerManager::shareManager();
    auto player = readyPlayer("loop.mp4", 0.5);
    auto item = player->currentItem();
    int ends = 0;
    // Passing the item as the object limits the observer to this movie's end, so ends counts
    // nothing else.
    auto token = NSNotificationCenter::defaultCenter().addObserverForName(
        AVPlayerItemDidPlayToEndTimeNotification, item.get(), nullptr, [&](const NSNotification&) {
            ++ends;
            registry.replay(player);
        });
    registry.play(player);
    // The movie lasts 0.5 s. Its end is posted within the advance, the handler rewinds through
    // replay, and the 0.1 s left over is played from the start.
    advance(0.6);
    EXPECT_EQ(ends, 1);
    EXPECT_NEAR(seconds(player), 0.1, 1e-3);  // looped

    registry.avplayerAppearOrDis(false);
    // From 0.1 s the player has 0.4 s to go, so it reaches the end although the gate is closed.
    // The handler's replay is then refused and the position stays at 0.5.
    advance(0.5);
    EXPECT_EQ(ends, 2);
    EXPECT_EQ(player->rate.get(), 0.0f);
    EXPECT_NEAR(seconds(player), 0.5, 1e-3);
    // A player resting at its end must not post the end again, however long the clock runs.
    advance(1);
    EXPECT_EQ(ends, 2);
}

// --- AVVPlayerVideoViewFitst --------------------------------------------------------------------------

TEST_F(PlayersTest, InnerViewWithoutSourceMakesAnIdlePlayerAndAnAspectFillLayer) {
    auto view = std::make_shared<AVVPlayerVideoViewFitst>();
    view->viewFrame = CGRectMake(30, 40, 100, 150);
    view->configUI();
    ASSERT_TRUE(view->avPlayer);
    // A player is made even when there is nothing to play; only its item is absent.
    EXPECT_FALSE(view->avPlayer->currentItem());
    EXPECT_FALSE(view->playItem);
    EXPECT_EQ(view->avPlayer->rate.get(), 0.0f);
    ASSERT_TRUE(view->avLayer);
    EXPECT_EQ(view->avLayer->videoGravity(), AVLayerVideoGravity::ResizeAspectFill);
    // The layer takes the size of viewFrame but not its origin, because a sublayer's frame is in
    // the coordinates of the view that holds it.
    EXPECT_EQ(view->avLayer->frame(), CGRectMake(0, 0, 100, 150));
    EXPECT_EQ(view->avLayer->superlayer(), view->layer().get());
}

TEST_F(PlayersTest, InnerViewPlaysItsURLAndKeepsItsPlayerForALaterLayer) {
    auto view = std::make_shared<AVVPlayerVideoViewFitst>();
    view->videoURL = clip(dir / "inner.mp4");
    view->viewFrame = CGRectMake(0, 0, 64, 112);
    view->configUI();
    auto player = view->avPlayer;
    ASSERT_TRUE(player);
    EXPECT_EQ(player->currentItem(), view->playItem);
    // configUI starts playback itself; no separate play call is needed.
    EXPECT_EQ(player->rate.get(), 1.0f);

    // With a player already present, the new address is not loaded: player and item stay those of
    // inner.mp4. The call still adds a layer, which makes two sublayers.
    view->configVideoPlayWithURL(clip(dir / "other.mp4"), CGRectMake(0, 0, 10, 10));
    EXPECT_EQ(view->avPlayer, player);
    EXPECT_EQ(view->playItem->URL(), view->videoURL);
    EXPECT_EQ(view->layer()->sublayers().size(), 2u);

    // While this flag is set, layout leaves the layer's frame to whoever set it. Once it is
    // cleared, the next layout puts back the 64 by 112 frame.
    view->isTempleExportVideoPlay = true;
    view->avLayer->setFrame(CGRectMake(5, 5, 20, 20));
    view->layoutSubviews();
    EXPECT_EQ(view->avLayer->frame(), CGRectMake(5, 5, 20, 20));
    view->isTempleExportVideoPlay = false;
    view->layoutSubviews();
    EXPECT_EQ(view->avLayer->frame(), CGRectMake(0, 0, 64, 112));
}

// --- VideoPlayView ------------------------------------------------------------------------------------

TEST_F(PlayersTest, SourceChoice) {
    const std::string file = clip(dir / "file.mp4");
    auto asset = AVURLAsset::URLAssetWithURL(clip(dir / "asset.mp4", {.width = 96, .height = 160}));
    // These two lie in the resource folder, not in the test's own, so they can be found by bare
    // name.
    clip(resources().path() / "launch.mp4");
    clip(resources().path() / "intro.mov.mp4");
    struct Case {
        const char* name;
        std::string source;
        AVAssetPtr asset;
        std::string expectedURL;  // of the inner item; "" for the asset
        std::string expectedSource;
    };
    const std::vector<Case> cases = {
        {"an existing file wins over the asset", file, asset, file, file},
        {"the asset when no file", (dir / "absent.mov").string(), asset, "", (dir / "absent.mov").string()},
        {"a resource name gets .mp4", "launch", nullptr, (resources().path() / "launch.mp4").string(),
         "launch.mp4"},
        {"another extension stays before .mp4", "intro.mov", nullptr,
         (resources().path() / "intro.mov.mp4").string(), "intro.mov.mp4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto view = playView(c.source, c.asset);
        ASSERT_TRUE(view->avPlayerV);
        ASSERT_TRUE(view->avPlayerV->playItem);
        // An asset brings its own address, so the item is compared with that one. The empty
        // videoURL checked next shows that the asset was not turned into a path on the way.
        EXPECT_EQ(view->avPlayerV->playItem->URL(), c.expectedURL.empty() ? asset->URL() : c.expectedURL);
        EXPECT_EQ(view->avPlayerV->videoURL, c.expectedURL);
        // Only a source looked up as a resource is rewritten with its extension. An existing file,
        // or an absent one replaced by the asset, keeps its text.
        EXPECT_EQ(view->playVideoStr, c.expectedSource);
        EXPECT_EQ(view->avPlayerV->avPlayer->rate.get(), 1.0f);
        EXPECT_EQ(view->avPlayerV->frame(), view->bounds());
        // The counter runs on through all the cases, so zero here means that no local source so
        // far has shown the loading indicator.
        EXPECT_EQ(hudShown, 0);
        view->removeFromSuperview();
    }
}

TEST_F(PlayersTest, AMissingResourceLeavesAnEmptyInnerView) {
    auto view = playView("no-such-movie");
    // The name is extended before the lookup, so the .mp4 stays even though nothing was found.
    EXPECT_EQ(view->playVideoStr, "no-such-movie.mp4");
    ASSERT_TRUE(view->avPlayerV);
    EXPECT_FALSE(view->avPlayerV->avPlayer);
    EXPECT_EQ(view->getVideoTime(), 0);
    // Without a player this call must simply return, leaving the view not ready.
    view->avPlayContinuePlay();
    EXPECT_FALSE(view->isReadToPlay);
}

TEST_F(PlayersTest, RemoteMovieShowsLoadingUntilReadyAndLoops) {
    // The server's handler holds these bytes by reference. Declared before the server, they
    // outlive it.
    const std::string bytes = readFile(clip(dir / "remote.mp4", {.seconds = 1.9}));
    LoopbackServer server;
    server.server.Get("/preview.mp4", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(bytes, "video/mp4");
    });
    server.start();

    auto view = playView(server.url("/preview.mp4"));
    EXPECT_EQ(hudShown, 1);
    EXPECT_TRUE(view->isShowLoading);
    ASSERT_TRUE(RunLoop::main().waitFor([&] { return view->isReadToPlay; }));
    EXPECT_FALSE(view->isShowLoading);
    EXPECT_EQ(hudHidden, 1);
    EXPECT_EQ(view->getVideoTime(), 1.0f);  // whole seconds of 1.9

    auto player = view->avPlayerV->avPlayer;
    advance(2.0);  // past the end: back to the start and on
    EXPECT_EQ(player->rate.get(), 1.0f);
    EXPECT_NEAR(seconds(player), 0.1, 0.01);

    view->avPlayPause();
    EXPECT_EQ(player->rate.get(), 0.0f);
    // Pausing hides the indicator again without asking whether it is still shown, so the count
    // goes from 1 to 2.
    EXPECT_EQ(hudHidden, 2);
    view->avPlayContinuePlay();
    // Continuing starts over from the beginning and does not resume at the 0.1 s where the pause
    // fell.
    EXPECT_NEAR(seconds(player), 0.0, 1e-3);
    EXPECT_EQ(player->rate.get(), 1.0f);

    // Clearing empties the inner view of player and layers but keeps the view itself, and the
    // duration falls back to 0.
    view->clearAVPlayerView();
    EXPECT_FALSE(view->avPlayerV->avPlayer);
    EXPECT_FALSE(view->avPlayerV->avLayer);
    EXPECT_TRUE(view->avPlayerV->layer()->sublayers().empty());
    EXPECT_EQ(view->getVideoTime(), 0);
}

TEST_F(PlayersTest, AFailedRemotePreviewIsNotRetriedAndKeepsItsLoadingIndicator) {
    LoopbackServer server;
    // Requests are handled off the test's thread, so the counter has to be atomic.
    std::atomic<int> requests{0};
    server.server.Get("/broken.mp4", [&](const httplib::Request&, httplib::Response& res) {
        ++requests;
        // The request itself succeeds, but 1500 equal bytes are no movie, so the failure comes
        // from opening the content.
        res.set_content(std::string(1500, '\x07'), "video/mp4");
    });
    server.start();

    auto view = playView(server.url("/broken.mp4"));
    auto item = view->avPlayerV->playItem;
    ASSERT_TRUE(RunLoop::main().waitFor([&] { return item->status.get() == AVPlayerItemStatus::Failed; }));
    advance(3);
    EXPECT_FALSE(view->isReadToPlay);
    EXPECT_TRUE(view->isShowLoading);
    EXPECT_EQ(hudHidden, 0);
    // One load may take more than one request, so the test remembers the count so far and checks
    // only that it does not grow.
    const int asked = requests.load();
    view->avPlayContinuePlay();
    advance(1);
    EXPECT_EQ(requests.load(), asked);
    // The failure left the indicator up; pausing is what takes it down.
    view->avPlayPause();
    EXPECT_EQ(hudHidden, 1);
}

TEST_F(PlayersTest, VideoModelKeepsItsArguments) {
    auto model = VideoModel::initWithVideoModelWithVideoPath("", "1:05", nullptr, nullptr, nullptr);
    EXPECT_EQ(model->videoPath, "");
    EXPECT_EQ(model->videoDuration, "1:05");
    EXPECT_FALSE(model->videoPreviewImg);
}

// --- AVPlayerVideoMgr ---------------------------------------------------------------------------------

TEST_F(PlayersTest, OverlayPlayerShowsWhenReadyAndLoops) {
    auto host = std::make_shared<UIView>(CGRectMake(0, 0, 100, 180));
    window->addSubview(host);
    auto mgr = std::make_shared<AVPlayerVideoMgr>();
    mgr->createAVPlayerVideoMgrWithVideoUrl(clip(dir / "overlay.mp4", {.seconds = 0.5}), host);
    auto overlay = mgr->overlayView();
    ASSERT_TRUE(overlay);
    EXPECT_TRUE(overlay->isHidden());
    EXPECT_EQ(overlay->frame(), host->bounds());
    ASSERT_TRUE(RunLoop::main().waitFor(
        [&] { return mgr->player()->currentItem()->status.get() == AVPlayerItemStatus::ReadyToPlay; }));
    EXPECT_FALSE(overlay->isHidden());

    mgr->AVPlayerVideoMgrPlay();
    // The clip lasts 0.5 s, so 0.7 s of play wraps once and stands at 0.2.
    advance(0.7);
    EXPECT_NEAR(seconds(mgr->player()), 0.2, 1e-3);

    // The same superview keeps its overlay; the player takes the new item.
    auto player = mgr->player();
    mgr->createAVPlayerVideoMgrWithVideoUrl(clip(dir / "next.mp4"), host);
    EXPECT_EQ(mgr->overlayView(), overlay);
    EXPECT_EQ(mgr->player(), player);
    EXPECT_EQ(host->subviews().size(), 1u);
    mgr->AVPlayerVideoMgrPause();
    EXPECT_EQ(player->rate.get(), 0.0f);
}

}  // namespace

TEST(AudioModeTest, SetsThePlaybackCategoryAndActivatesTheSession) {
    auto& session = AVAudioSession::sharedInstance();
    // The session is shared by the process, so it is reset here to give known starting values and
    // again at the end for later tests.
    session.reset();
    EXPECT_EQ(session.category(), AVAudioSessionCategorySoloAmbient);
    EXPECT_FALSE(session.isActive());
    AVPlayerManager::setAudioMode();
    EXPECT_EQ(session.category(), AVAudioSessionCategoryPlayback);
    EXPECT_TRUE(session.isActive());
    std::optional<NSError> error;
    // A refused category is reported twice, by the false result and by the filled error.
    EXPECT_FALSE(session.setCategory("NoSuchCategory", &error));
    EXPECT_TRUE(error.has_value());
    EXPECT_EQ(session.category(), AVAudioSessionCategoryPlayback) << "an unknown category changes nothing";
    session.reset();
}
