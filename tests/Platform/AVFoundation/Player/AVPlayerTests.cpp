// The player on the manual clock: item loading (files, a loopback server, broken inputs), frames chosen
// by the clock, the end notification, seeking back, decoding only while a layer shows, and sound into
// the null sink.

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <thread>
#include <vector>

#include "AVFoundation/AVPlayer.hpp"
#include "AVFoundation/AVPlayerItem.hpp"
#include "AVFoundation/AVPlayerLayer.hpp"
#include "AVFoundation/AudioOutput.hpp"
#include "AVFoundation/PlayerDecoder.hpp"
#include "AVFoundation/PlayerMedia.hpp"
#include "Foundation/DispatchQueue.hpp"
#include "Foundation/NSNotificationCenter.hpp"
#include "Foundation/RunLoop.hpp"
#include "Platform/Network/LoopbackServer.hpp"
#include "Support/MediaFixtures.hpp"
#include "Support/NonRegularFiles.hpp"
#include "Support/TestSupport.hpp"
#include "UIKit/UIWindow.hpp"

namespace fs = std::filesystem;

namespace {

using media_fixtures::ClipSettings;

// Each test gets a new fixture object, so the clips and the window are its own. The usual path is
// to make a clip, load it as an item, attach a player and a layer in the window, then move the
// manual clock with playFor and look at what is on show.
class PlayerTest : public ManualClockTest {
protected:
    // The base set-up runs first. Forbidding the device sends sound to the null sink, which the
    // clock drives, and clearing the shared notification centre keeps observers of an earlier test
    // from being counted here.
    void SetUp() override {
        ManualClockTest::SetUp();
        AudioOutput::setDeviceAllowed(false);
        NSNotificationCenter::defaultCenter().removeAll();
        window = std::make_shared<UIWindow>(CGRectMake(0, 0, 200, 200));
        window->makeKeyAndVisible();
    }
    // Observers registered by a test capture its locals by reference, so the shared centre is
    // emptied before the next test can post to them.
    void TearDown() override {
        NSNotificationCenter::defaultCenter().removeAll();
        ManualClockTest::TearDown();
    }

    // A failed clip is reported with EXPECT because a fatal assertion needs a function returning
    // void. The path is returned even then, so the calling test carries on and may fail again when
    // it loads the file.
    std::string clip(const std::string& name, ClipSettings settings = {}) {
        const std::string path = (dir / name).string();
        EXPECT_EQ(media_fixtures::makeClip(path, settings), "");
        return path;
    }

    // True means only that the status has left Unknown: a failed item counts as well, so a test
    // that needs a playable item has to check for ReadyToPlay or rely on later checks. Running the
    // main loop is what lets the status change arrive.
    static bool waitForStatus(const AVPlayerItemPtr& item) {
        return RunLoop::main().waitFor([&] { return item->status.get() != AVPlayerItemStatus::Unknown; });
    }

    // A visible layer for the player, in the test's window.
    AVPlayerLayerPtr showIn(const AVPlayerPtr& player, const CGRect& frame = CGRectMake(0, 0, 64, 112)) {
        auto layer = AVPlayerLayer::playerLayerWithPlayer(player);
        layer->setFrame(frame);
        // Without a place in the window's layer tree the layer would not count as showing, and the
        // player would decode no pictures for it.
        window->layer()->addSublayer(layer);
        return layer;
    }

    // Moves the clock in small steps, letting the decoder settle before each, so the frames on show
    // do not depend on how fast the decoding thread runs.
    void playFor(const AVPlayerPtr& player, double seconds, double step = 0.05) {
        // The tolerance absorbs rounding in the running sum. Ten steps of 0.05 can add up to a
        // hair under 0.5, and a plain comparison would then take an eleventh, tiny step.
        for (double done = 0; done < seconds - 1e-9; done += step) {
            // A fatal assertion here leaves playFor but not the test that called it, so the checks
            // after the call still run.
            ASSERT_TRUE(RunLoop::main().waitFor([&] { return player->isDecoderSettled(); }));
            // The last step is cut to what remains, so the clock moves by the requested time even
            // when that is no multiple of the step.
            advance(std::min(step, seconds - done));
        }
        // Settles once more after the last step, so that the caller sees the frame and the counts
        // that belong to the final clock time.
        ASSERT_TRUE(RunLoop::main().waitFor([&] { return player->isDecoderSettled(); }));
    }

    // Reads the green channel of one pixel near the corner. Compared with frameLevel(n) it tells
    // which frame of a clip is on show; the tests allow 3 levels of difference.
    static int cornerLevel(const CGImageRef& image) {
        std::uint8_t rgba[4];
        image->pixelRGBA(4, 4, rgba);
        return rgba[1];
    }

    TempDir dir;
    std::shared_ptr<UIWindow> window;
};

TEST_F(PlayerTest, GoodFileGoesFromUnknownToReadyWithItsDurationOnTheMainQueue) {
    const std::string path = clip("good.mp4", {.width = 64, .height = 112, .seconds = 1.5});
    auto item = AVPlayerItem::playerItemWithURL("file://" + path);
    std::vector<AVPlayerItemStatus> statuses;
    // One call away from the main thread turns this false for good, whatever the later calls do.
    bool onMain = true;
    // InitialAndNew also reports the value held at registration, which is why the expected list
    // begins with Unknown although nothing has changed yet.
    auto token = item->status.observe(
        [&](const AVPlayerItemStatus& status, const AVPlayerItemStatus&) {
            statuses.push_back(status);
            onMain = onMain && RunLoop::isMainThread();
        },
        ObservingOptions::InitialAndNew);
    ASSERT_TRUE(waitForStatus(item));

    // Comparing the whole list also catches a repeated report or a detour through another status,
    // which a look at the final status would miss.
    EXPECT_EQ(statuses, (std::vector{AVPlayerItemStatus::Unknown, AVPlayerItemStatus::ReadyToPlay}));
    EXPECT_TRUE(onMain);
    EXPECT_FALSE(item->error());
    // The expected duration comes from ffprobe, outside the player, so an error in the player's
    // own reading cannot hide in both values.
    const double probed = std::stod(media_fixtures::run(
        "ffprobe -v error -select_streams v:0 -show_entries stream=duration -of csv=p=0 " +
        media_fixtures::shellQuote(path)));
    EXPECT_GT(item->duration().timescale, 0);
    EXPECT_NEAR(CMTimeGetSeconds(item->duration()), probed, 1e-3);
    EXPECT_EQ(item->presentationSize().width, 64);
    EXPECT_EQ(item->presentationSize().height, 112);
    // A shared timescale lets the position and the duration be compared tick for tick, without
    // rescaling.
    EXPECT_EQ(item->currentTime().timescale, item->duration().timescale);
}

TEST_F(PlayerTest, BrokenInputsFailWithAnErrorAndNeverBecomeReady) {
    const std::string good = clip("whole.mp4");
    const std::string bytes = readFile(good);
    writeFile(dir / "garbage.mp4", std::string(4096, '\x5a'));
    // The first third of a good clip begins like a real movie, so this case gets further than
    // plain garbage before the missing data matters.
    writeFile(dir / "truncated.mp4", bytes.substr(0, bytes.size() / 3));
    writeFile(dir / "text.mp4", "not a movie\n");
    struct Case {
        const char* name;
        std::string url;
    };
    // The "missing" path is deliberately never written, and the last case has a scheme that is
    // neither a file nor the HTTP address used elsewhere in these tests.
    const std::vector<Case> cases = {
        {"garbage", (dir / "garbage.mp4").string()},  {"truncated", (dir / "truncated.mp4").string()},
        {"text", (dir / "text.mp4").string()},        {"missing", (dir / "nothing-here.mp4").string()},
        {"other scheme", "ftp://127.0.0.1/clip.mp4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto item = AVPlayerItem::playerItemWithURL(c.url);
        std::vector<AVPlayerItemStatus> statuses;
        auto token = item->status.observe(
            [&](const AVPlayerItemStatus& s, const AVPlayerItemStatus&) { statuses.push_back(s); },
            ObservingOptions::InitialAndNew);
        ASSERT_TRUE(waitForStatus(item));
        // Failed has to follow Unknown directly: an item that was ready for a moment and then
        // failed would leave three entries.
        EXPECT_EQ(statuses, (std::vector{AVPlayerItemStatus::Unknown, AVPlayerItemStatus::Failed}));
        // Fatal, because the next line dereferences the error.
        ASSERT_TRUE(item->error());
        EXPECT_FALSE(item->error()->localizedDescription.empty());

        // A player of a failed item never moves.
        auto player = AVPlayer::playerWithPlayerItem(item);
        player->play();
        advance(1);
        EXPECT_EQ(player->decodedVideoFrameCount(), 0u);
        EXPECT_EQ(CMTimeGetSeconds(player->currentTime()), 0);
    }
}

// A FIFO in a movie's place would hold the loading thread in open() for good, a link to a device would
// be read without end, and a movie beyond the pixel budget would take gigabytes once decoded: each
// fails to load instead.
TEST_F(PlayerTest, NoRegularFileAndAMovieBeyondThePixelBudgetFailToLoad) {
    // One 4096 x 4096 frame has 16,777,216 pixels, which is 64 MiB at four bytes a pixel, though
    // the encoded flat picture is a small file.
    const std::string big = (dir / "huge.mp4").string();
    ASSERT_EQ(media_fixtures::makeFlatClip(big, 4096, 4096), "");
    struct Case {
        std::string name;
        std::string url;
        // Set for the FIFO case alone and empty otherwise, so the loop below knows whether there
        // is a pipe to release.
        fs::path fifo;
    };
    // The same big file is loaded by plain path and by file URL, so that neither spelling gets
    // round the limit.
    std::vector<Case> cases = {{"4096 x 4096", big, {}}, {"4096 x 4096 by file URL", "file://" + big, {}}};
    for (auto kind : non_regular_files::kAllKinds) {
        // The number of the kind keeps the paths apart, since the cases share one directory.
        const fs::path path = dir / (std::string("odd-") + std::to_string(int(kind)) + ".mp4");
        non_regular_files::make(path, kind);
        cases.push_back({non_regular_files::kindName(kind), path.string(),
                         kind == non_regular_files::Kind::FIFO ? path : fs::path()});
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto item = AVPlayerItem::playerItemWithURL(c.url);
        // The result is kept instead of asserted at once, because a fatal exit here would leave a
        // loader blocked on the FIFO.
        const bool settled = waitForStatus(item);
        if (!settled && !c.fifo.empty()) {
            // Releases a loader stuck on the FIFO, so that the failure is reported and not a hang.
            non_regular_files::releaseFifo(c.fifo);
        }
        ASSERT_TRUE(settled);
        EXPECT_EQ(item->status.get(), AVPlayerItemStatus::Failed);
        ASSERT_TRUE(item->error());
    }
}

TEST_F(PlayerTest, LoopbackServerMovieLoadsAndPlays) {
    const std::string bytes = readFile(clip("served.mp4", {.seconds = 1}));
    LoopbackServer server;
    // Atomic because the handler runs on a server thread while the test reads the count on the
    // main one.
    std::atomic<int> requests{0};
    server.server.Get("/clip.mp4", [&](const httplib::Request&, httplib::Response& res) {
        ++requests;
        res.set_content(bytes, "video/mp4");
    });
    server.start();

    auto item = AVPlayerItem::playerItemWithURL(server.url("/clip.mp4"));
    ASSERT_TRUE(waitForStatus(item));
    ASSERT_EQ(item->status.get(), AVPlayerItemStatus::ReadyToPlay);
    EXPECT_NEAR(CMTimeGetSeconds(item->duration()), 1.0, 0.05);
    // A lower bound, as a loader may need several requests to open one movie.
    EXPECT_GE(requests.load(), 1);

    auto player = AVPlayer::playerWithPlayerItem(item);
    auto layer = showIn(player);
    player->play();
    playFor(player, 0.2);
    EXPECT_GT(player->decodedVideoFrameCount(), 0u);
    ASSERT_TRUE(player->currentFrame());
    // The layer shows the very image the player holds, not one it made for itself.
    EXPECT_EQ(layer->contents(), player->currentFrame());
    // The clips run at 30 frames a second, so 0.2 s is frame 6.
    EXPECT_NEAR(cornerLevel(player->currentFrame()), media_fixtures::frameLevel(6), 3);
}

// A reload makes a new item for the same address: the server is asked again, and a movie that is
// broken there fails again.
TEST_F(PlayerTest, BrokenServedMovieFailsAndAReloadAsksTheServerAgain) {
    LoopbackServer server;
    std::atomic<int> requests{0};
    server.server.Get("/broken.mp4", [&](const httplib::Request&, httplib::Response& res) {
        ++requests;
        res.set_content(std::string(2048, '\x11'), "video/mp4");
    });
    server.start();

    auto first = AVPlayerItem::playerItemWithURL(server.url("/broken.mp4"));
    auto player = AVPlayer::playerWithPlayerItem(first);
    ASSERT_TRUE(waitForStatus(first));
    EXPECT_EQ(first->status.get(), AVPlayerItemStatus::Failed);
    // The number of requests for one load is not fixed, so it is measured here and used as the
    // yardstick for the reload.
    const int afterFirst = requests.load();
    EXPECT_GE(afterFirst, 1);

    // The address is taken from the failed item, which shows that an item keeps its URL after
    // failing.
    auto second = AVPlayerItem::playerItemWithURL(first->URL());
    player->replaceCurrentItemWithPlayerItem(second);
    ASSERT_TRUE(waitForStatus(second));
    EXPECT_EQ(second->status.get(), AVPlayerItemStatus::Failed);
    // If the first load took 2 requests the total must now be 4. An answer remembered from the
    // first failure would leave it at 2.
    EXPECT_EQ(requests.load(), 2 * afterFirst);
}

TEST_F(PlayerTest, CancellingLoadingStopsAStalledOpenAndLeavesTheStatusUnknown) {
    LoopbackServer server;
    server.server.Get("/slow.mp4", [&](const httplib::Request&, httplib::Response& res) {
        // Blocks the response until the gate opens, which keeps the item's open call waiting for
        // data.
        server.holdAtGate();
        res.set_content("late", "video/mp4");
    });
    server.start();

    auto item = AVPlayerItem::playerItemWithURL(server.url("/slow.mp4"));
    // A weak pointer watches the media without adding an owner, so the use count below is made up
    // of the item and the loader alone.
    std::weak_ptr<PlayerMedia> media = item->media();
    // Waits for the request to reach the server, so that the cancellation hits an open in progress
    // and not a load that has yet to begin.
    ASSERT_TRUE(RunLoop::main().waitFor([&] { return server.arrivals() == 1; }));
    item->cancelLoading();
    // The loader lets go of the media once its open has given up, while the gate is still shut.
    ASSERT_TRUE(RunLoop::main().waitFor([&] { return media.use_count() == 1; }));
    // Runs whatever the loader may still have queued for the main thread. Without it a late change
    // to Failed would slip past the checks.
    RunLoop::main().drain();
    EXPECT_EQ(item->status.get(), AVPlayerItemStatus::Unknown);
    EXPECT_FALSE(item->error());
}

TEST_F(PlayerTest, ADecoderRunAfterAFailedReopenOpensTheInputAgain) {
    const std::string path = clip("reopen.mp4", {.seconds = 1});
    auto item = AVPlayerItem::playerItemWithURL(path);
    ASSERT_TRUE(waitForStatus(item));
    const auto media = item->media();
    PlayerDecoder decoder(media, nullptr);
    // One complete decoder run from the start of the clip, true if it produced a frame. A NaN next
    // frame time means that no frame is waiting.
    auto decodes = [&] {
        decoder.start(0, true, false);
        // Reaching the end is accepted too, because a run without an input delivers no frame and
        // the wait would otherwise last until it gave up.
        const bool framed =
            RunLoop::main().waitFor([&] { return !std::isnan(decoder.nextFrameTime()) || decoder.reachedEnd(); });
        // Read while the run still stands, before stop() ends it.
        const bool any = !std::isnan(decoder.nextFrameTime());
        decoder.stop();
        return framed && any;
    };
    EXPECT_TRUE(decodes());
    // The input is gone when a run reopens it (as after an interrupted read): nothing comes, and the
    // media is left without an input.
    media->url = path + ".missing";
    // The media is changed between runs, after stop(), so the decoder is not using it at the same
    // time.
    media->needsReopen = true;
    EXPECT_FALSE(decodes());
    EXPECT_FALSE(media->format);
    // Back again: the next run opens it afresh instead of reading from no input.
    media->url = path;
    // The test does not set needsReopen again: the decoder itself has to see that the failed run
    // left no input.
    EXPECT_TRUE(decodes());
}

TEST_F(PlayerTest, FramesFollowTheClockAndTheEndIsAnnouncedOnce) {
    const std::string path = clip("end.mp4", {.seconds = 1});
    auto item = AVPlayerItem::playerItemWithURL(path);
    auto player = AVPlayer::playerWithPlayerItem(item);
    auto layer = showIn(player);
    std::vector<AVPlayerTimeControlStatus> controls;
    // No initial value is asked for here, so the list starts with the first change and not with
    // the paused state before play().
    auto controlToken = player->timeControlStatus.observe(
        [&](const AVPlayerTimeControlStatus& s, const AVPlayerTimeControlStatus&) { controls.push_back(s); });
    int ends = 0;
    // Serves to compare identity with the item and is not dereferenced.
    const void* endObject = nullptr;
    auto endToken = NSNotificationCenter::defaultCenter().addObserverForName(
        AVPlayerItemDidPlayToEndTimeNotification, nullptr, nullptr, [&](const NSNotification& n) {
            ++ends;
            endObject = n.object;
            EXPECT_TRUE(RunLoop::isMainThread());
        });

    player->play();
    // Status changes arrive on the main queue, which has not run since the item was made. play()
    // therefore comes before the item is ready, and the player waits and then starts by itself.
    EXPECT_EQ(player->timeControlStatus.get(), AVPlayerTimeControlStatus::WaitingToPlayAtSpecifiedRate);
    ASSERT_TRUE(waitForStatus(item));
    EXPECT_EQ(player->timeControlStatus.get(), AVPlayerTimeControlStatus::Playing);

    playFor(player, 0.5);
    EXPECT_NEAR(CMTimeGetSeconds(player->currentTime()), 0.5, 1e-3);
    ASSERT_TRUE(player->currentFrame());
    // 0.5 s at 30 frames a second is frame 15.
    EXPECT_NEAR(cornerLevel(player->currentFrame()), media_fixtures::frameLevel(15), 3);
    EXPECT_EQ(ends, 0);

    // 0.5 + 0.6 = 1.1 s runs past the end of the one-second clip. The player stops exactly at the
    // duration with its rate at 0, and the last of the 30 frames, number 29, stays on show.
    playFor(player, 0.6);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(endObject, item.get());
    EXPECT_EQ(player->rate.get(), 0.0f);
    EXPECT_EQ(CMTimeCompare(player->currentTime(), item->duration()), 0);
    EXPECT_NEAR(cornerLevel(player->currentFrame()), media_fixtures::frameLevel(29), 3);
    // Time that passes after the end must neither move the player nor announce the end again.
    advance(2);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(controls, (std::vector{AVPlayerTimeControlStatus::WaitingToPlayAtSpecifiedRate,
                                     AVPlayerTimeControlStatus::Playing, AVPlayerTimeControlStatus::Paused}));

    // Back to the start and round again.
    std::vector<bool> seeks;
    player->seekToTime(kCMTimeZero, [&](bool finished) { seeks.push_back(finished); });
    // The completion is delivered through the main queue, so it has to be drained before the
    // result can be read.
    RunLoop::main().drain();
    EXPECT_EQ(seeks, std::vector{true});
    EXPECT_EQ(CMTimeGetSeconds(player->currentTime()), 0);
    player->play();
    playFor(player, 0.2);
    EXPECT_NEAR(cornerLevel(player->currentFrame()), media_fixtures::frameLevel(6), 3);
    // 0.2 + 0.9 = 1.1 s passes the end a second time. Seeking back must have armed the
    // notification again for the count to reach 2.
    playFor(player, 0.9);
    EXPECT_EQ(ends, 2);
}

TEST_F(PlayerTest, APeriodicObserverHearsEachIntervalOfPlayAndEveryStartAndStop) {
    auto item = AVPlayerItem::playerItemWithURL(clip("periodic.mp4", {.seconds = 2.5}));
    auto player = AVPlayer::playerWithPlayerItem(item);
    auto layer = showIn(player);
    ASSERT_TRUE(waitForStatus(item));
    // The duration is read from the item, since an encoded clip need not last exactly the 2.5 s
    // asked for.
    const double end = CMTimeGetSeconds(item->duration());
    std::vector<double> heard;
    auto observer = player->addPeriodicTimeObserverForInterval(
        CMTimeMake(1, 1), DispatchQueue::main(), [&](CMTime time) {
            EXPECT_TRUE(RunLoop::isMainThread());
            heard.push_back(CMTimeGetSeconds(time));
        });
    ASSERT_TRUE(observer);
    EXPECT_EQ(player->timeObserverCount(), 1u);
    advance(3);
    EXPECT_TRUE(heard.empty()) << "a paused player is not observed";

    // The start, each second of play, and the stop at the end.
    player->play();
    playFor(player, end + 0.2);
    RunLoop::main().drain();
    // With a clip of about 2.5 s the whole seconds 1 and 2 fall inside play, 3 does not, and the
    // start and the stop add one call each.
    const std::vector<double> expected{0, 1, 2, end};
    ASSERT_EQ(heard.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(heard[i], expected[i], 1e-3) << i;

    // A pause is heard where it happens.
    heard.clear();
    // Seeking while paused adds no call of its own, or the list below would hold three entries
    // instead of two.
    player->seekToTime(kCMTimeZero);
    RunLoop::main().drain();
    player->play();
    playFor(player, 0.5);
    player->pause();
    RunLoop::main().drain();
    // Half a second of play crosses no whole second, which leaves just the start at 0 and the
    // pause at 0.5.
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_NEAR(heard[0], 0, 1e-3);
    EXPECT_NEAR(heard[1], 0.5, 1e-3);

    // Removed: nothing more, also for a call already queued.
    heard.clear();
    player->play();
    // Removed before the main queue has run, so the call that play() caused is still waiting there
    // and has to be dropped.
    player->removeTimeObserver(observer);
    EXPECT_EQ(player->timeObserverCount(), 0u);
    // Play goes from 0.5 to 1.7 s and so crosses the one-second mark, where an observer still in
    // place would be called.
    playFor(player, 1.2);
    RunLoop::main().drain();
    EXPECT_TRUE(heard.empty());

    // Zero, negative and invalid intervals give no observer and leave the count at 0.
    for (const CMTime interval : {kCMTimeZero, CMTimeMake(-1, 1), kCMTimeInvalid})
        EXPECT_FALSE(player->addPeriodicTimeObserverForInterval(interval, DispatchQueue::main(), [](CMTime) {}));
    EXPECT_EQ(player->timeObserverCount(), 0u);
}

TEST_F(PlayerTest, ALaterSeekCancelsTheEarlierCompletion) {
    auto item = AVPlayerItem::playerItemWithURL(clip("seek.mp4"));
    ASSERT_TRUE(waitForStatus(item));
    std::vector<int> results;
    // The first seek records 0 or 1 and the second 10 or 11, so one list shows which completion
    // ran, in what order and with what result.
    item->seekToTime(CMTimeMake(1, 2), [&](bool finished) { results.push_back(finished ? 1 : 0); });
    item->seekToTime(CMTimeMake(1, 4), [&](bool finished) { results.push_back(finished ? 11 : 10); });
    RunLoop::main().drain();
    // The first completion gets false and comes before the second gets true; neither is lost, and
    // the position is that of the second seek.
    EXPECT_EQ(results, (std::vector{0, 11}));
    EXPECT_NEAR(CMTimeGetSeconds(item->currentTime()), 0.25, 1e-3);
}

TEST_F(PlayerTest, NothingIsDecodedWhileNoLayerShows) {
    auto item = AVPlayerItem::playerItemWithURL(clip("hidden.mp4", {.seconds = 2}));
    auto player = AVPlayer::playerWithPlayerItem(item);
    auto shown = showIn(player);
    auto offWindow = AVPlayerLayer::playerLayerWithPlayer(player);  // never added to a window
    offWindow->setFrame(CGRectMake(0, 0, 64, 112));
    shown->setHidden(true);
    ASSERT_TRUE(waitForStatus(item));

    player->play();
    // With nothing to decode the decoder counts as settled, so playFor does not get stuck while
    // the layer is hidden.
    playFor(player, 0.5);
    EXPECT_EQ(player->decodedVideoFrameCount(), 0u);
    EXPECT_NEAR(CMTimeGetSeconds(player->currentTime()), 0.5, 1e-3);  // time runs on regardless

    shown->setHidden(false);
    // The clock goes from 0.5 to 0.8 s, which is frame 24 at 30 frames a second.
    playFor(player, 0.3);
    const auto whileShown = player->decodedVideoFrameCount();
    EXPECT_GT(whileShown, 0u);
    ASSERT_TRUE(shown->contents());
    EXPECT_EQ(offWindow->contents(), shown->contents());  // two layers, one picture
    // Decoding resumed where the clock stood, not at the start.
    EXPECT_NEAR(cornerLevel(shown->contents()), media_fixtures::frameLevel(24), 3);

    // The layer itself is not hidden this time: hiding the window above it is enough to stop
    // decoding.
    window->setHidden(true);
    playFor(player, 0.5);
    EXPECT_FALSE(player->isDecoding());
    // Counted after half a second, so that decoding has had time to stop. The clock ends at 1.8 s,
    // short of the two-second clip's end, so the constant count is not due to the movie running
    // out.
    const auto afterHiding = player->decodedVideoFrameCount();
    playFor(player, 0.5);
    EXPECT_EQ(player->decodedVideoFrameCount(), afterHiding);
}

TEST_F(PlayerTest, APausedPlayerDecodesNothing) {
    auto item = AVPlayerItem::playerItemWithURL(clip("paused.mp4"));
    auto player = AVPlayer::playerWithPlayerItem(item);
    auto layer = showIn(player);
    ASSERT_TRUE(waitForStatus(item));
    // The clock moves without play(), and a ready item with a visible layer must still not start
    // the decoder.
    advance(0.5);
    EXPECT_EQ(player->decodedVideoFrameCount(), 0u);
    EXPECT_FALSE(player->isDecoding());
}

TEST_F(PlayerTest, SoundWithoutALayerGoesToTheNullSinkByTheClock) {
    auto item = AVPlayerItem::playerItemWithURL(clip("sound.mp4", {.seconds = 1.5, .audio = true}));
    auto player = AVPlayer::playerWithPlayerItem(item);
    ASSERT_TRUE(waitForStatus(item));
    ASSERT_TRUE(item->hasAudio());
    EXPECT_FALSE(AudioOutput::shared().usesDevice());

    player->play();
    playFor(player, 0.5);
    EXPECT_EQ(player->decodedVideoFrameCount(), 0u);  // no layer: sound only
    EXPECT_GT(player->decodedAudioFrameCount(), 0u);
    // Half a second at 44,100 frames a second is 22,050 frames, give or take 441, which is 0.01 s.
    EXPECT_NEAR(static_cast<double>(player->consumedAudioFrameCount()), 0.5 * AudioSource::kRate,
                0.01 * AudioSource::kRate);

    // A layer that does not show silences the player too.
    auto hidden = AVPlayerLayer::playerLayerWithPlayer(player);
    // The layer is never added to a window. A player without layers plays sound, but one whose
    // layers are all out of sight does not.
    hidden->setFrame(CGRectMake(0, 0, 10, 10));
    playFor(player, 0.3);
    // The first 0.3 s lets the change take effect and the second must add nothing. The clock
    // stands at 1.1 s by then, still inside the 1.5 s clip.
    const auto decoded = player->decodedAudioFrameCount();
    playFor(player, 0.3);
    EXPECT_EQ(player->decodedAudioFrameCount(), decoded);
}

TEST_F(PlayerTest, VideoGravityPlacesThePicture) {
    auto item = AVPlayerItem::playerItemWithURL(clip("gravity.mp4", {.width = 64, .height = 112}));
    auto player = AVPlayer::playerWithPlayerItem(item);
    auto layer = showIn(player, CGRectMake(0, 0, 128, 128));
    ASSERT_TRUE(waitForStatus(item));
    player->play();
    // The layer needs a first frame before it is ready for display, so a little of the clip is
    // played.
    playFor(player, 0.1);
    ASSERT_TRUE(layer->isReadyForDisplay());
    struct Case {
        AVLayerVideoGravity gravity;
        CGRect expected;
    };
    // A 64 x 112 picture goes into 128 x 128. Aspect takes the smaller scale, 128/112, giving a
    // width of 73.14 and (128 - 73.14) / 2 = 27.43 on the left. Fill takes the larger, 128/64 = 2,
    // giving a height of 224 and (128 - 224) / 2 = -48 at the top.
    for (const auto& c : {Case{AVLayerVideoGravity::Resize, CGRectMake(0, 0, 128, 128)},
                          Case{AVLayerVideoGravity::ResizeAspect, CGRectMake(27.4285714, 0, 73.1428571, 128)},
                          Case{AVLayerVideoGravity::ResizeAspectFill, CGRectMake(0, -48, 128, 224)}}) {
        layer->setVideoGravity(c.gravity);
        // The clock does not move between cases, so the rectangle has to follow the new gravity at
        // once and not with the next frame.
        const CGRect r = layer->videoRect();
        EXPECT_NEAR(r.origin.x, c.expected.origin.x, 1e-3);
        EXPECT_NEAR(r.origin.y, c.expected.origin.y, 1e-3);
        EXPECT_NEAR(r.size.width, c.expected.size.width, 1e-3);
        EXPECT_NEAR(r.size.height, c.expected.size.height, 1e-3);
    }
}

TEST_F(PlayerTest, APortraitRecordingIsShownUpright) {
    auto item =
        AVPlayerItem::playerItemWithURL(clip("portrait.mp4", {.width = 64, .height = 112, .rotate90 = true}));
    auto player = AVPlayer::playerWithPlayerItem(item);
    auto layer = showIn(player);
    ASSERT_TRUE(waitForStatus(item));
    // The size is the one after rotation, so a rotated clip reports the same 64 x 112 as an
    // upright one.
    EXPECT_EQ(item->presentationSize().width, 64);
    EXPECT_EQ(item->presentationSize().height, 112);
    player->play();
    playFor(player, 0.1);
    const CGImageRef& frame = player->currentFrame();
    ASSERT_TRUE(frame);
    // The size is asserted first, so that the sample points at heights 30 and 100 surely lie
    // inside the picture.
    ASSERT_EQ(frame->width(), 64);
    ASSERT_EQ(frame->height(), 112);
    std::uint8_t top[4], bottom[4];
    frame->pixelRGBA(40, 30, top);
    frame->pixelRGBA(40, 100, bottom);
    EXPECT_GT(top[0], 150);     // red band on top
    EXPECT_GT(bottom[2], 150);  // blue band at the bottom
}

TEST_F(PlayerTest, ReplacingTheItemPlaysTheNewOneFromItsStart) {
    auto first = AVPlayerItem::playerItemWithURL(clip("first.mp4"));
    // The different size makes the two clips easy to tell apart by frame width.
    auto second = AVPlayerItem::playerItemWithURL(clip("second.mp4", {.width = 96, .height = 160}));
    auto player = AVPlayer::playerWithPlayerItem(first);
    auto layer = showIn(player);
    ASSERT_TRUE(waitForStatus(first));
    ASSERT_TRUE(waitForStatus(second));
    player->play();
    playFor(player, 0.3);

    player->replaceCurrentItemWithPlayerItem(second);
    EXPECT_EQ(player->currentItem(), second);
    // The old picture does not count for the new item: the layer is not ready until a frame of the
    // second clip arrives.
    EXPECT_FALSE(layer->isReadyForDisplay());
    EXPECT_NEAR(CMTimeGetSeconds(first->currentTime()), 0.3, 1e-3);
    // play() is not called again, as the player keeps playing across the replacement. The new item
    // counts from its own start and so reaches 0.1 s, not 0.4.
    playFor(player, 0.1);
    ASSERT_TRUE(player->currentFrame());
    EXPECT_EQ(player->currentFrame()->width(), 96);
    EXPECT_NEAR(CMTimeGetSeconds(second->currentTime()), 0.1, 1e-3);
    EXPECT_NEAR(CMTimeGetSeconds(first->currentTime()), 0.3, 1e-3);  // the old item stays where it stood
}

// What the device's callback and the null sink do with one player's buffered sound.
TEST(AudioSourceTest, MixesWithItsGainAndDropsWhatTheClockPassed) {
    // Room for eight frames, each made of two interleaved samples.
    AudioSource source(8);
    const std::vector<float> samples = {0.5f, -0.5f, 0.25f, -0.25f, 1, -1, 0.5f, 0.5f};  // four frames
    // The last argument is the time of the first frame in seconds; the others follow at the sample
    // rate.
    ASSERT_TRUE(source.write(samples.data(), 4, 2.0));
    // The output starts at 0.1 and not at silence, to show that mixing adds to what is there: 0.1
    // + 0.5 x 0.5 = 0.35 for the first sample.
    std::vector<float> out(4, 0.1f);
    EXPECT_EQ(source.mixInto(out.data(), 2, 0.5f), 2u);
    const std::vector<float> expected = {0.35f, -0.15f, 0.225f, -0.025f};
    for (std::size_t i = 0; i < out.size(); ++i) EXPECT_FLOAT_EQ(out[i], expected[i]);

    // Frames 2 and 3 lie at 2 + 2/44100 and 2 + 3/44100 seconds.
    source.discardUntil(2.0 + 3.0 / AudioSource::kRate);
    EXPECT_EQ(source.bufferedFrames(), 1u);
    // Dropped frames count as consumed along with mixed ones: 2 + 1 = 3.
    EXPECT_EQ(source.consumedFrames(), 3u);
    source.flush();
    EXPECT_EQ(source.bufferedFrames(), 0u);
    // The written total is a running count, which emptying the buffer does not reset.
    EXPECT_EQ(source.writtenFrames(), 4u);

    // A full buffer holds its writer until woken (a stopping decoder wakes it).
    const std::vector<float> many(2 * 8, 0.f);
    ASSERT_TRUE(source.write(many.data(), 8, 0));
    EXPECT_TRUE(source.isFull());
    // The wake has to come from another thread, because the write below blocks this one. It may
    // land before or after the write starts waiting, and the write must return false either way.
    std::thread waker([&] { source.wake(); });
    EXPECT_FALSE(source.write(many.data(), 1, 0));
    waker.join();
}

}  // namespace
