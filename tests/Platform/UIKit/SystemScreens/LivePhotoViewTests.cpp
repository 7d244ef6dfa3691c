// The Live Photo view on the manual clock: the still on show, full and hint playbacks with the
// delegate's begin and end in order, stopping, and the long press.

#include <gtest/gtest.h>

#include "AVFoundation/AVPlayer.hpp"
#include "AVFoundation/AVPlayerItem.hpp"
#include "AVFoundation/AudioOutput.hpp"
#include "Foundation/NSNotificationCenter.hpp"
#include "Graphics/CGImage.hpp"
#include "Support/MediaFixtures.hpp"
#include "SystemScreensTestSupport.hpp"
#include "UIKit/PHLivePhotoView.hpp"

namespace {

// Logs each callback with its style number, so one comparison covers both order and style, and
// notes what isPlaying() says inside the callback: true at the begin, false at the end.
struct LoggingLiveDelegate : PHLivePhotoViewDelegate {
    void livePhotoViewWillBeginPlaybackWithStyle(PHLivePhotoView& view,
                                                 PHLivePhotoViewPlaybackStyle style) override {
        log.push_back("begin:" + std::to_string(long(style)));
        playingAtBegin = view.isPlaying();
    }
    void livePhotoViewDidEndPlaybackWithStyle(PHLivePhotoView& view,
                                              PHLivePhotoViewPlaybackStyle style) override {
        log.push_back("end:" + std::to_string(long(style)));
        playingAtEnd = view.isPlaying();
    }
    std::vector<std::string> log;
    // Each starts as the opposite of what the tests expect, so a callback that never came fails
    // the check too.
    bool playingAtBegin = false, playingAtEnd = true;
};

class LivePhotoViewTest : public SystemScreenTest {
protected:
    void SetUp() override {
        SystemScreenTest::SetUp();
        // No real sound device is allowed, so the tests do not depend on the machine having one.
        AudioOutput::setDeviceAllowed(false);
        CGImageRef still = CGImage::create(64, 112);
        // Covers whole rows, any padding included, and gives all four channels the same middle
        // value.
        std::fill(still->data(), still->data() + still->stride() * 112, 0x80);
        still->markDirty();
        const std::string stillPath = (files / "still.jpg").string();
        writeFile(stillPath, *encodeJPEG(still, 90));
        const std::string moviePath = (files / "movie.mov").string();
        // The clip has the still's size, and its two seconds are where the 2.0 expected of a full
        // playback comes from.
        ASSERT_EQ(media_fixtures::makeClip(moviePath, {.width = 64, .height = 112, .seconds = 2}), "");
        livePhoto =
            std::make_shared<PHLivePhoto>(stillPath, moviePath, "5E3C0A1B-0000-4000-8000-000000000001",
                                          CGSize{64, 112}, CGSize{64, 112}, PHImageContentModeAspectFit);
        view = std::make_shared<PHLivePhotoView>(CGRect{{0, 100}, {375, 500}});
        view->delegate = delegate;
        root->view()->addSubview(view);
        layout();
    }
    void TearDown() override {
        view.reset();
        // The notification centre is shared by the whole process, so observers left in it would
        // reach into later tests.
        NSNotificationCenter::defaultCenter().removeAll();
        SystemScreenTest::TearDown();
    }

    // Lets the player's item load and its decoder settle before each step of the clock, so the run
    // does not depend on how fast the other threads are.
    void playFor(double seconds, double step = 0.1) {
        // The small tolerance stops rounding in the repeated sums from adding an extra, nearly
        // empty step.
        for (double done = 0; done < seconds - 1e-9; done += step) {
            // The player is gone once playback ends, and from then on just the clock moves.
            if (auto player = view->player()) {
                ASSERT_TRUE(RunLoop::main().waitFor([&] {
                    return player->currentItem()->status.get() != AVPlayerItemStatus::Unknown &&
                           player->isDecoderSettled();
                }));
            }
            // The last step is cut to what is left, so 0.25 seconds run as 0.1, 0.1 and 0.05 and
            // the clock never passes the time asked for.
            advance(std::min(step, seconds - done));
        }
        // Runs what the last step left queued, so callers see its callbacks.
        RunLoop::main().drain();
    }

    TempDir files;
    PHLivePhotoPtr livePhoto;
    std::shared_ptr<PHLivePhotoView> view;
    std::shared_ptr<LoggingLiveDelegate> delegate = std::make_shared<LoggingLiveDelegate>();
};

TEST_F(LivePhotoViewTest, ShowsTheStillPlacedByTheContentMode) {
    EXPECT_EQ(view->contentMode(), UIViewContentMode::ScaleAspectFit);
    view->setLivePhoto(livePhoto);
    layout();
    ASSERT_TRUE(view->imageView()->image());
    EXPECT_EQ(view->imageView()->image()->size(), (CGSize{64, 112}));
    // The image view itself fills the bounds; the fitting happens inside it and is read from
    // imageFrame().
    EXPECT_EQ(view->imageView()->frame(), view->bounds());
    // Aspect fit in 375 x 500: 500 tall, centred.
    const CGRect placed = view->imageView()->imageFrame();
    EXPECT_NEAR(placed.size.height, 500, 1e-9);
    // The width is 64 * 500 / 112, about 285.7, which leaves about 44.6 on either side.
    EXPECT_NEAR(placed.origin.x, (375 - 64 * 500.0 / 112) / 2, 1e-9);
    view->setContentMode(UIViewContentMode::ScaleAspectFill);
    EXPECT_EQ(view->imageView()->contentMode(), UIViewContentMode::ScaleAspectFill);
    EXPECT_FALSE(view->isPlaying());
    EXPECT_FALSE(view->player());
}

TEST_F(LivePhotoViewTest, PlaybacksBeginAndEndInOrderOnTheClock) {
    struct Case {
        PHLivePhotoViewPlaybackStyle style;
        double endsAfter;  // seconds of clock
    };
    view->setLivePhoto(livePhoto);
    for (const Case& c : {Case{PHLivePhotoViewPlaybackStyle::Full, 2.0},
                          Case{PHLivePhotoViewPlaybackStyle::Hint, PHLivePhotoView::kHintDuration}}) {
        const std::string s = std::to_string(long(c.style));
        SCOPED_TRACE(s);
        delegate->log.clear();
        view->startPlaybackWithStyle(c.style);
        EXPECT_EQ(delegate->log, std::vector<std::string>{"begin:" + s});
        EXPECT_TRUE(delegate->playingAtBegin);
        ASSERT_TRUE(view->player());
        EXPECT_EQ(view->player()->rate.get(), 1.0f);
        // Asks for a full playback even while the hint runs. The end logged below still carries
        // the hint's style, so the request neither restarts nor changes it.
        view->startPlaybackWithStyle(PHLivePhotoViewPlaybackStyle::Full);
        EXPECT_EQ(delegate->log.size(), 1u) << "a playback in progress is not restarted";

        // Stops 0.2 seconds short of the end, and the 0.4 that follow go 0.2 past it. A full
        // playback is thus checked at 1.8 and 2.2 seconds, without relying on the exact step in
        // which it ends.
        playFor(c.endsAfter - 0.2);
        EXPECT_EQ(delegate->log.size(), 1u) << "still playing";
        EXPECT_TRUE(view->isPlaying());
        EXPECT_TRUE(view->player()->currentFrame()) << "the movie shows over the still";
        playFor(0.4);
        EXPECT_EQ(delegate->log, (std::vector<std::string>{"begin:" + s, "end:" + s}));
        EXPECT_FALSE(delegate->playingAtEnd);
        EXPECT_FALSE(view->player()) << "the movie is gone, the still shows again";
        EXPECT_TRUE(view->imageView()->image());
    }
}

TEST_F(LivePhotoViewTest, StoppingOrReplacingEndsAtOnceAndNothingPlaysWithoutALivePhoto) {
    // No live photo is set yet, so this must not even report a begin.
    view->startPlaybackWithStyle(PHLivePhotoViewPlaybackStyle::Full);
    EXPECT_TRUE(delegate->log.empty());

    view->setLivePhoto(livePhoto);
    view->startPlaybackWithStyle(PHLivePhotoViewPlaybackStyle::Full);
    playFor(0.5);
    view->stopPlayback();
    EXPECT_EQ(delegate->log, (std::vector<std::string>{"begin:1", "end:1"}));
    // Stopped at 0.5, the movie would have ended by itself 1.5 seconds later, so two more seconds
    // go past that moment.
    playFor(2.0);
    EXPECT_EQ(delegate->log.size(), 2u) << "the stopped playback's end is not reported again";

    view->startPlaybackWithStyle(PHLivePhotoViewPlaybackStyle::Hint);
    // The clock does not move between the start and this call, so the end must be reported from
    // within setLivePhoto.
    view->setLivePhoto(nullptr);
    EXPECT_EQ(delegate->log, (std::vector<std::string>{"begin:1", "end:1", "begin:2", "end:2"}));
    EXPECT_FALSE(view->imageView()->image());
}

TEST_F(LivePhotoViewTest, ALongPressPlaysInFullUntilTheFingerLifts) {
    view->setLivePhoto(livePhoto);
    // Touches are given in window coordinates, so the point is converted from the view's own.
    const CGPoint p = view->convertPointToView({100, 100}, nullptr);
    down(p.x, p.y);
    advance(0.3);
    EXPECT_TRUE(delegate->log.empty());
    // Brings the hold to 0.6 seconds. Nothing may start by 0.3, so the press has to be recognised
    // between the two.
    advance(0.3);
    EXPECT_EQ(delegate->log, std::vector<std::string>{"begin:1"});
    playFor(0.5);
    // Only about half a second of the two has played, so the end logged next comes from the lift
    // and not from the movie running out.
    up(p.x, p.y);
    EXPECT_EQ(delegate->log, (std::vector<std::string>{"begin:1", "end:1"}));
}

}  // namespace
