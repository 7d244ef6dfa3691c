// The table form of a detail page: its views fill the cell, it plays through the registry once its
// player is ready, and reuse tears the player down.

#include <gtest/gtest.h>

#include "AVFoundation/AudioOutput.hpp"
#include "Detail/VideoPlayTableViewCell.hpp"
#include "Foundation/RunLoop.hpp"
#include "Media/AVPlayerManager.hpp"
#include "Support/MediaFixtures.hpp"
#include "Support/TestSupport.hpp"
#include "UIKit/UIScreen.hpp"
#include "UIKit/UIWindow.hpp"

namespace {

// Takes one cell from creation to reuse: it is built at one size, resized, given a clip, played
// from its ready callback and then recycled. The shared player registry is emptied before and
// after the test, so a player left over from elsewhere cannot join in. The key window has to
// outlive the cell's playback, and is released after the registry has let go.
class PlayerTableCellTest : public ManualClockTest {
protected:
    void SetUp() override {
        ManualClockTest::SetUp();
        AudioOutput::setDeviceAllowed(false);
        AVPlayerManager::shareManager().removeAllPlayers();
        AVPlayerManager::shareManager().avplayerAppearOrDis(true);
        window = std::make_shared<UIWindow>(UIScreen::mainScreen().bounds());
        window->makeKeyAndVisible();
    }
    void TearDown() override {
        AVPlayerManager::shareManager().removeAllPlayers();
        window.reset();
        advance(0);
        ManualClockTest::TearDown();
    }
    TempDir dir;
    std::shared_ptr<UIWindow> window;
};

TEST_F(PlayerTableCellTest, PinnedViewsPlayWhenReadyAndReuseStopsThePlayer) {
    auto cell = std::make_shared<VideoPlayTableViewCell>(UITableViewCellStyle::Default, "videoCell");
    EXPECT_EQ(cell->selectionStyle, UITableViewCellSelectionStyle::None);
    cell->play();  // no player yet: nothing happens
    // The views are created while the cell is 200 by 300, so finding them at 320 by 480 later
    // shows that they follow the cell.
    cell->setFrame(CGRectMake(0, 0, 200, 300));
    window->addSubview(cell);
    cell->createBgIV();
    cell->initSubViews();
    EXPECT_EQ(cell->bgIV->superviewPtr(), cell.get());
    EXPECT_EQ(cell->playerView->superviewPtr(), cell.get());
    EXPECT_EQ(cell->subviews().back(), cell->playerView) << "the player lies over the thumbnail";

    cell->setFrame(CGRectMake(0, 0, 320, 480));
    cell->layoutIfNeeded();
    EXPECT_EQ(cell->bgIV->frame(), CGRectMake(0, 0, 320, 480));
    EXPECT_EQ(cell->playerView->frame(), CGRectMake(0, 0, 320, 480));

    const std::string path = (dir / "a.mp4").string();
    ASSERT_EQ(media_fixtures::makeClip(path, {.seconds = 1}), "");
    int readyCalls = 0;
    cell->onPlayerReady = [&] {
        ++readyCalls;
        cell->play();
    };
    cell->startDownloadBackgroundTask(path);
    ASSERT_TRUE(RunLoop::main().waitFor([&] { return cell->isPlayerReady; }));
    EXPECT_EQ(readyCalls, 1);
    // A separate handle on the player, so that its rate can still be read after reuse.
    const AVPlayerPtr player = cell->playerView->player;
    EXPECT_FLOAT_EQ(player->rate.get(), 1);

    cell->prepareForReuse();
    EXPECT_FALSE(cell->isPlayerReady);
    EXPECT_FLOAT_EQ(player->rate.get(), 0);
    // The callback refers to readyCalls, which is destroyed before the cell, so the cell must not
    // keep it.
    cell->onPlayerReady = nullptr;
}

}  // namespace
