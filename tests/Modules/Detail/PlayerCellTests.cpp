// The detail pages' players: a page settles and plays through the registry, loops, reloads a failed
// movie once (the old layer leaves the view) and then reports the failure, which the page on screen
// shows as the load-failure toast.

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "AVFoundation/AVAssetResourceLoader.hpp"
#include "AVFoundation/AVPlayerLayer.hpp"
#include "AVFoundation/AudioOutput.hpp"
#include "Detail/VideoPlayCollectionViewCell.hpp"
#include "Foundation/DispatchQueue.hpp"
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
    // Statuses in the order the player reports them; the failure test compares the whole sequence,
    // so a repeated or missing report shows up as well.
    std::vector<NSInteger> statuses;
    // Notes the status first and then hands it to the base class, so the page still reacts as an
    // ordinary page would. Dropping the base call would leave the page's own handling of the
    // status out.
    void onPlayItemStatusUpdate(NSInteger status) override {
        statuses.push_back(status);
        VideoPlayCollectionViewCell::onPlayItemStatusUpdate(status);
    }
};

// The registry and the HUD are reached through static accessors, so what one test leaves in them
// would be seen by the next. The fixture therefore clears both before and after each test, and
// steps time by hand with advance().
class PlayerCellTest : public ManualClockTest {
protected:
    void SetUp() override {
        ManualClockTest::SetUp();
        AudioOutput::setDeviceAllowed(false);
        SVProgressHUD::reset();
        auto& registry = AVPlayerManager::shareManager();
        registry.removeAllPlayers();
        // Some tests close the registry's gate and leave it closed, and TearDown doesn't open it
        // again. Without this line a later test's play() would leave the rate at 0.
        registry.avplayerAppearOrDis(true);
        window = std::make_shared<UIWindow>(UIScreen::mainScreen().bounds());
        window->makeKeyAndVisible();
    }
    void TearDown() override {
        // The registry holds shared pointers to the players, so it has to let go of them before
        // the main queue is drained below.
        AVPlayerManager::shareManager().removeAllPlayers();
        SVProgressHUD::reset();
        window.reset();
        // Let released players and items go on the main queue.
        advance(0);
        // The base goes last, after the main queue has had its turn.
        ManualClockTest::TearDown();
    }

    // makeClip returns an empty string on success and an error text otherwise. The check is an
    // EXPECT because gtest's ASSERT macros can't be used in a function that returns a value, so
    // the path comes back even after a failure. The default length of one second matters to the
    // looping test, which steps past it.
    std::string clip(const std::string& name, double seconds = 1) {
        const std::string path = (dir / name).string();
        EXPECT_EQ(media_fixtures::makeClip(path, {.seconds = seconds}), "");
        return path;
    }

    // Builds a page in the order the views need: the thumbnail first, then the subviews, so the
    // player ends up on top, and the load last. The page returned is still loading; callers wait
    // for it with waitReady.
    VideoPlayCollectionViewCellPtr page(const std::string& url, CGRect frame = CGRectMake(0, 0, 187, 406)) {
        auto cell = std::make_shared<VideoPlayCollectionViewCell>(frame);
        window->addSubview(cell);
        cell->createBgIV();
        cell->initSubViews();
        cell->startDownloadBackgroundTask(url);
        return cell;
    }

    // Turns the main run loop until the page is ready. The result says whether that happened, so
    // callers wrap it in ASSERT_TRUE rather than go on with an unready player.
    static bool waitReady(const VideoPlayCollectionViewCellPtr& cell) {
        return RunLoop::main().waitFor([&] { return cell->isPlayerReady; });
    }

    // Picks the player layers out of the view's direct sublayers. The pointers are borrowed: they
    // are good only while the view keeps those layers, and a reload replaces them.
    static std::vector<AVPlayerLayer*> playerLayers(const UIView& view) {
        std::vector<AVPlayerLayer*> out;
        for (const auto& sublayer : view.layer()->sublayers())
            if (auto* layer = dynamic_cast<AVPlayerLayer*>(sublayer.get())) out.push_back(layer);
        return out;
    }

    // Holds the generated clips. Members are destroyed after TearDown has run, so the files
    // outlast the clean-up of the players that read them.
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
    // The page stores this callback, so capturing the page by shared pointer would make it own
    // itself and never be freed.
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
    // Pausing a player doesn't take it out of the registry: both stay, in the order they were
    // first played.
    EXPECT_EQ(AVPlayerManager::shareManager().playerArray, (std::vector<AVPlayerPtr>{a, b}));

    // The end of the movie starts it again from zero.
    advance(0.7);
    // The clip lasts one second. After 0.7 s the position is past 0.5; another 0.5 s makes 1.2 s
    // in all, so a looping player stands near 0.2, while one stopped at the end would stand near
    // 1.
    EXPECT_GT(CMTimeGetSeconds(b->currentTime()), 0.5);
    advance(0.5);
    EXPECT_LT(CMTimeGetSeconds(b->currentTime()), 0.5);
    EXPECT_FLOAT_EQ(b->rate.get(), 1);

    // With the gate closed (the detail hidden) the page stays on its last frame.
    AVPlayerManager::shareManager().avplayerAppearOrDis(false);
    // The player is paused before the replay is asked for, so a rate above 0 could come only from
    // replay() getting past the closed gate.
    AVPlayerManager::shareManager().pauseAll();
    second->replay();
    EXPECT_FLOAT_EQ(b->rate.get(), 0);
}

TEST_F(PlayerCellTest, AFailedMovieIsReloadedOnceThenTheFailureReachesTheUser) {
    LoopbackServer server;
    // Atomic because the server answers on a thread of its own while the test reads the count.
    std::atomic<int> requests{0};
    server.server.Get("/broken.mp4", [&](const httplib::Request&, httplib::Response& res) {
        ++requests;
        res.status = 404;
    });
    server.start();

    // Shows a success once to get hold of its image, which the failure's image is compared with
    // below. The toast is then dismissed, so the one visible at the end comes from the failure.
    SVProgressHUD::showSuccessWithStatus("x");
    const UIImagePtr successMark = SVProgressHUD::sharedView()->imageView()->image();
    SVProgressHUD::dismiss();

    // Built by hand rather than with page(), which makes a plain page and starts the load at once;
    // here the failure callback has to be in place first.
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
    // Taken before the run loop turns, so this is the layer of the first load. Later it is
    // compared as an address only and not dereferenced, since the reload may have freed the layer.
    const AVPlayerLayer* firstLayer = playerLayers(*cell->playerView).front();
    ASSERT_TRUE(RunLoop::main().waitFor([&] { return failures > 0; }));
    EXPECT_EQ(requests.load(), 2) << "one reload, no more";
    // Two failed loads give a single 2, the failed status of a player item: the first failure is
    // used up by the reload, and 0, the unknown status, comes from the fresh item.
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
    // Leaves time for a late retry or a second report, either of which would raise the counts
    // below.
    advance(3);
    EXPECT_EQ(requests.load(), 2);
    EXPECT_EQ(failures, 1);
}

TEST_F(PlayerCellTest, ReuseTearsThePlayerDownAndAZeroSizedViewFillsTheScreen) {
    auto cell = page(clip("c.mp4"));
    ASSERT_TRUE(waitReady(cell));
    cell->play();
    // Keeps the player alive after the page drops it, so its rate can still be read.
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

    // This view has no frame and no superview, so its own bounds are empty and the layer has to
    // take its size from the screen.
    auto bare = std::make_shared<PlayVideoView>();
    bare->setPlayerWithUrl(clip("d.mp4"));
    EXPECT_EQ(bare->playerLayer->frame(), UIScreen::mainScreen().bounds());
    EXPECT_EQ(bare->playerLayer->videoGravity(), AVLayerVideoGravity::ResizeAspectFill);
    EXPECT_EQ(PlayVideoView::urlScheme("https", "http://cdn/a.mp4"), "https://cdn/a.mp4");
}


// A page that notes the progress its player reports.
struct ProgressCell : VideoPlayCollectionViewCell {
    using VideoPlayCollectionViewCell::VideoPlayCollectionViewCell;
    std::vector<std::pair<CGFloat, CGFloat>> progress;
    // Doesn't call the base class, so a progress report is noted here and goes no further.
    void onProgressUpdate(CGFloat current, CGFloat total) override { progress.emplace_back(current, total); }
};

TEST_F(PlayerCellTest, RateTogglesPlaybackThroughTheRegistry) {
    auto view = std::make_shared<PlayVideoView>();
    EXPECT_EQ(view->rate(), 0) << "no player yet";
    view->updatePlayerState();  // nothing to play

    auto other = page(clip("other.mp4"));
    ASSERT_TRUE(waitReady(other));
    other->play();
    view->setPlayerWithUrl(clip("toggle.mp4"));
    // The clip isn't waited for: the rate is 1 as soon as playback is asked for, whether or not
    // the movie is ready.
    view->updatePlayerState();
    EXPECT_EQ(view->rate(), 1);
    EXPECT_FLOAT_EQ(other->playerView->player->rate.get(), 0) << "playing one pauses the others";
    view->updatePlayerState();
    EXPECT_EQ(view->rate(), 0);

    AVPlayerManager::shareManager().avplayerAppearOrDis(false);
    // The player was left paused, so this toggle is a request to play, which the closed gate turns
    // down.
    view->updatePlayerState();
    EXPECT_EQ(view->rate(), 0) << "the registry's gate holds";
}

TEST_F(PlayerCellTest, TheProgressObserverReportsEverySecondAndReplaysAtTheEndUntilTornDown) {
    auto cell = std::make_shared<ProgressCell>(CGRectMake(0, 0, 187, 406));
    window->addSubview(cell);
    cell->createBgIV();
    cell->initSubViews();
    // At 2.5 s the end falls between two whole seconds, so the report of the end can't be confused
    // with the one for second 2.
    cell->startDownloadBackgroundTask(clip("progress.mp4", 2.5));
    auto& view = *cell->playerView;
    view.addProgressObserver();
    view.addProgressObserver();
    const AVPlayerPtr player = view.player;
    EXPECT_EQ(player->timeObserverCount(), 1u) << "one observer at a time";
    ASSERT_TRUE(waitReady(cell));
    // Narrowed to float because the totals below are compared exactly, and the reported values
    // carry float precision.
    const CGFloat total = static_cast<float>(CMTimeGetSeconds(view.playerItem->duration()));

    cell->play();
    // 26 steps of 0.1 s make 2.6 s, just past the end of the 2.5 s clip. Waiting for the decoder
    // before each step keeps the manual clock from running ahead of it.
    for (int step = 0; step < 26; ++step) {
        ASSERT_TRUE(RunLoop::main().waitFor([&] { return player->isDecoderSettled(); }));
        advance(0.1);
    }
    advance(0);
    // The start, seconds 1 and 2, the end; then the replay starts the movie again.
    ASSERT_GE(cell->progress.size(), 4u);
    // The index is also the expected second: entries 0, 1 and 2 stand at 0, 1 and 2 s. The
    // position gets a small tolerance, the total none.
    for (int second = 0; second < 3; ++second) {
        EXPECT_NEAR(cell->progress[second].first, second, 1e-3);
        EXPECT_EQ(cell->progress[second].second, total);
    }
    EXPECT_EQ(cell->progress[3], std::make_pair(total, total)) << "the end, which replays";
    EXPECT_FLOAT_EQ(player->rate.get(), 1) << "played again after the end";
    EXPECT_LT(CMTimeGetSeconds(player->currentTime()), 0.5);

    // Torn down: the observer leaves the old player and nothing more is reported.
    cell->prepareForReuse();
    EXPECT_FALSE(view.timeObserver);
    EXPECT_EQ(player->timeObserverCount(), 0u);
    const std::size_t heard = cell->progress.size();
    // Plays the old player directly, past the page. Two seconds would cross whole-second marks, so
    // an observer still attached would add entries.
    player->play();
    advance(2);
    EXPECT_EQ(cell->progress.size(), heard);

    // A new load drops the observer of the player it replaces.
    view.setPlayerWithUrl(clip("next.mp4"));
    view.addProgressObserver();
    const AVPlayerPtr next = view.player;
    view.setPlayerWithUrl(clip("after.mp4"));
    EXPECT_EQ(next->timeObserverCount(), 0u);
}

// A loading request that notes the queue it was finished on.
struct RecordingRequest : AVAssetResourceLoadingRequest {
    using AVAssetResourceLoadingRequest::AVAssetResourceLoadingRequest;
    // Atomic because the request is finished on the cancel-loading queue while the test reads the
    // count from its own thread.
    std::atomic<int> finishes{0};
    std::string finishedOn;
    void finishLoading() override {
        // Written before the counter goes up, so a reader who has seen the count reach 1 also sees
        // the label.
        finishedOn = DispatchQueue::currentLabel();
        ++finishes;
        AVAssetResourceLoadingRequest::finishLoading();
    }
};

std::vector<std::uint8_t> bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

TEST_F(PlayerCellTest, TheResourceLoaderServesWaitingRequestsFromTheBuffer) {
    auto view = std::make_shared<PlayVideoView>();
    view->sourceScheme = "https";
    AVAssetResourceLoader loader;
    {
        // Fills the loader's state by hand as it would stand partway through a download: 10 bytes
        // have arrived of the 12 expected.
        auto& state = *view->loaderState();
        state.mimeType = "video/mp4";
        state.expectedContentLength = 12;
        state.data = bytes("0123456789");
    }
    struct Case {
        const char* name;
        long long offset, length;
        std::string served;  // after the first pass over the 10-byte buffer
        bool finished;
    };
    // The buffer holds offsets 0 to 9. Offset 2 with length 4 needs 2 to 5, all there; 8 with 4
    // needs 8 to 11 and gets two bytes; 11 has nothing yet; 0 with 10 ends exactly at the buffer's
    // end and must count as complete.
    const std::vector<Case> cases{{"inside the buffer", 2, 4, "2345", true},
                                  {"running past its end", 8, 4, "89", false},
                                  {"starting after its end", 11, 1, "", false},
                                  {"up to its very end", 0, 10, "0123456789", true}};
    std::vector<AVAssetResourceLoadingRequestPtr> requests;
    for (const Case& c : cases) {
        requests.push_back(std::make_shared<AVAssetResourceLoadingRequest>("streaming://cdn/clip.mp4", c.offset,
                                                                           c.length, true));
        // True tells the loader that the answer comes later; the request then waits in
        // pendingRequests until a pass serves it.
        EXPECT_TRUE(view->resourceLoaderShouldWaitForLoadingOfRequestedResource(loader, requests.back()));
    }
    ASSERT_EQ(view->loaderState()->pendingRequests.size(), cases.size());
    EXPECT_EQ(view->loaderState()->pendingRequests[0].sourceURL, "https://cdn/clip.mp4")
        << "the address under the source's scheme";

    view->processPendingRequests();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        const auto& request = *requests[i];
        EXPECT_EQ(request.dataRequest().receivedData(), bytes(cases[i].served));
        EXPECT_EQ(request.isFinished(), cases[i].finished);
        // The information is filled in even for the request that got no bytes. The length is the
        // expected 12, not the 10 buffered, and the MIME type is turned into its uniform type
        // identifier.
        const auto& info = *request.contentInformationRequest();
        EXPECT_EQ(info.contentType, "public.mpeg-4");
        EXPECT_TRUE(info.byteRangeAccessSupported);
        EXPECT_EQ(info.contentLength, 12);
    }
    EXPECT_EQ(view->loaderState()->pendingRequests.size(), 2u) << "the served requests left the queue";

    // More bytes: the partly served request goes on from where it stood; a cancelled one is dropped.
    view->resourceLoaderDidCancelLoadingRequest(loader, requests[2]);
    view->loaderState()->data = bytes("0123456789AB");
    view->processPendingRequests();
    // The first pass delivered "89", so this one must start at offset 10 and add "AB"; starting
    // over from offset 8 would give "8989AB".
    EXPECT_EQ(requests[1]->dataRequest().receivedData(), bytes("89AB"));
    EXPECT_TRUE(requests[1]->isFinished());
    EXPECT_FALSE(requests[2]->isFinished());
    EXPECT_TRUE(view->loaderState()->pendingRequests.empty());

    // One data request on its own: from its requested offset to the end of its range.
    AVAssetResourceLoadingDataRequest single(4, 3);
    EXPECT_TRUE(view->respondWithDataForRequest(single));
    EXPECT_EQ(single.receivedData(), bytes("456"));
    // Offset 20 lies beyond the 12 bytes held, so nothing is delivered and the result is false.
    AVAssetResourceLoadingDataRequest beyond(20, 3);
    EXPECT_FALSE(view->respondWithDataForRequest(beyond));
    EXPECT_TRUE(beyond.receivedData().empty());
}

TEST_F(PlayerCellTest, TearDownEndsTheLoadersRequestsOnTheCancelLoadingQueue) {
    auto view = std::make_shared<PlayVideoView>();
    EXPECT_EQ(view->cancelLoadingQueue->label(), "com.start.cancelloadingqueue");
    EXPECT_EQ(view->cancelLoadingQueue->kind(), DispatchQueue::Kind::Concurrent);
    AVAssetResourceLoader loader;
    auto waiting = std::make_shared<RecordingRequest>("streaming://cdn/a.mp4", 0, 100, false);
    auto done = std::make_shared<RecordingRequest>("streaming://cdn/a.mp4", 0, 1, false);
    view->resourceLoaderShouldWaitForLoadingOfRequestedResource(loader, waiting);
    view->resourceLoaderShouldWaitForLoadingOfRequestedResource(loader, done);
    // The qualified call goes past the override, so the request is finished while its count stays
    // 0. A count above 0 later would mean the tear-down finished it again.
    done->AVAssetResourceLoadingRequest::finishLoading();
    const auto asset = AVURLAsset::URLAssetWithURL(clip("asset.mp4"));
    view->loaderState()->urlAsset = asset;
    view->loaderState()->data = bytes("01");
    const auto query = std::make_shared<NSOperation>();
    view->queryCacheOperation = query;

    view->cancelLoading();
    EXPECT_TRUE(query->isCancelled());
    ASSERT_TRUE(RunLoop::main().waitFor([&] {
        // The tear-down changes the list on another queue, so the poll takes the loader's mutex
        // before looking at it.
        std::lock_guard lock(view->loaderState()->mutex);
        return view->loaderState()->pendingRequests.empty();
    }));
    EXPECT_EQ(waiting->finishes.load(), 1);
    EXPECT_EQ(waiting->finishedOn, "com.start.cancelloadingqueue");
    EXPECT_EQ(done->finishes.load(), 0) << "a finished request is left alone";
    EXPECT_TRUE(asset->isLoadingCancelled());
    EXPECT_FALSE(view->loaderState()->data);

    // The queue holds the view weakly: a view gone before its turn comes goes at once, and the queue
    // then finds nothing to do. Its turn is held back here until the view is gone.
    auto gone = std::make_shared<PlayVideoView>();
    DispatchSemaphore turn;
    // A serial queue in place of the concurrent one: the blocked first task then holds back what
    // is queued behind it, where a concurrent queue could run the tear-down alongside.
    gone->cancelLoadingQueue = DispatchQueue::serial("held");
    gone->cancelLoadingQueue->async([&turn] { turn.wait(); });
    auto orphan = std::make_shared<RecordingRequest>("streaming://cdn/b.mp4", 0, 100, false);
    gone->resourceLoaderShouldWaitForLoadingOfRequestedResource(loader, orphan);
    const std::weak_ptr<PlayVideoView::LoaderState> goneLoader = gone->loaderState();
    // A pointer of the test's own keeps the queue usable once the view, which also holds it, is
    // gone.
    const auto queue = gone->cancelLoadingQueue;
    gone->cancelLoading();
    const std::weak_ptr<PlayVideoView> goneView = gone;
    gone.reset();
    EXPECT_TRUE(goneView.expired());
    EXPECT_TRUE(goneLoader.expired()) << "the queued tear-down keeps the loader alive";
    turn.signal();
    DispatchSemaphore drained;
    // The queue is serial, so this task runs after the tear-down queued before it; once it
    // signals, the tear-down has had its turn. The wait is bounded, so a stuck queue fails the
    // test rather than hanging it.
    queue->async([&drained] { drained.signal(); });
    ASSERT_TRUE(drained.wait(10));
    EXPECT_EQ(orphan->finishes.load(), 0) << "the queue ended a request of a view that is gone";
}

}  // namespace
