// The two video makers: a picked video as a Live Photo, and as a three-stack movie made into one; the
// overlay, the one build per screen, the saves, the failures, and the save rule that keeps a maker to
// its own pair.

#include <gtest/gtest.h>

#include "Common/FileToolMgr.hpp"
#include "Common/QVLottieMgr.hpp"
#include "Creation/RotateMakeViewController.hpp"
#include "Creation/VideoToLivePhotoViewController.hpp"
#include "MakersTestSupport.hpp"
#include "UIKit/SVProgressHUD.hpp"

namespace {

// Pushes a maker with a small generated clip, taps its button and follows the outcome in three
// places: the overlay, the message and the photo library. For both makers the first tap builds a
// Live Photo and saves it, and later taps save the same pair as long as it is still the one in the
// cache. The three-stack maker first writes a movie with three copies of the picture and makes its
// Live Photo from that. As a tap returns before the work is done, the tests wait for the asset and
// for the overlay to go before they judge the result.
class VideoMakerTest : public MakersTest {
protected:
    // Path and asset name the same file, and both are set before the push. The three-stack maker
    // takes just the asset; its videoURL points to the stacked movie after the build.
    std::shared_ptr<VideoToLivePhotoViewController> pushVideoMaker(const std::string& path) {
        auto maker = std::make_shared<VideoToLivePhotoViewController>();
        maker->videoFilePath = path;
        maker->asset = AVURLAsset::URLAssetWithURL(path);
        return push(maker);
    }
    std::shared_ptr<RotateMakeViewController> pushRotateMaker(const std::string& path) {
        auto maker = std::make_shared<RotateMakeViewController>();
        maker->asset = AVURLAsset::URLAssetWithURL(path);
        return push(maker);
    }
    static void tap(const UIButtonPtr& button) {
        button->sendActionsForControlEvents(UIControlEventTouchUpInside);
    }
    // Asks whether the overlay hangs in this maker's own view, so an overlay that was removed but
    // is still referenced counts as down.
    static bool overlayUp(LivePhotoMakerViewController& maker) {
        return maker.lottieLoadingView && maker.lottieLoadingView->superviewPtr() == maker.view().get();
    }
};

TEST_F(VideoMakerTest, ATapBuildsAndSavesTheVideoAsOneLivePhotoAndTheNextTapOnlySaves) {
    auto maker = pushVideoMaker(clip("video.mp4", {.seconds = 1.5}));
    EXPECT_EQ(maker->saveAlbumBtn->currentTitle(), "生成LivePhoto");
    tap(maker->saveAlbumBtn);
    EXPECT_TRUE(overlayUp(*maker)) << "the overlay covers the screen from the tap";
    // The overlay has to go too, or the second tap could fall into the first one's work.
    ASSERT_TRUE(settle([&] { return livePhotos().size() == 1 && !overlayUp(*maker); }));
    EXPECT_TRUE(onScreen("已保存到相册"));
    const std::string identifier = maker->livePhotoPair.contentIdentifier();
    // Without this check two empty identifiers would compare as equal and the test would prove
    // nothing.
    ASSERT_FALSE(identifier.empty());
    EXPECT_EQ(livePhotos()[0].contentIdentifier, identifier);

    tap(maker->saveAlbumBtn);
    ASSERT_TRUE(settle([&] { return livePhotos().size() == 2 && !overlayUp(*maker); }));
    EXPECT_EQ(maker->livePhotoPair.contentIdentifier(), identifier) << "no second build";
    for (const auto& asset : livePhotos()) EXPECT_EQ(asset.contentIdentifier, identifier);
}

TEST_F(VideoMakerTest, ATapDuringTheBuildStartsNothingNewAndSavesOnce) {
    auto maker = pushVideoMaker(clip("video.mp4"));
    tap(maker->saveAlbumBtn);
    // Copies the pointer, so the first overlay can still be examined after the maker has replaced
    // it.
    const auto firstOverlay = maker->lottieLoadingView;
    tap(maker->saveAlbumBtn);
    EXPECT_NE(maker->lottieLoadingView, firstOverlay) << "the overlay is replaced";
    // The replaced overlay must also leave the view; otherwise it would go on covering the screen
    // after the build.
    EXPECT_EQ(firstOverlay->superviewPtr(), nullptr);
    ASSERT_TRUE(settle([&] { return livePhotos().size() == 1 && !overlayUp(*maker); }));
    // Waits a full second although the save is done, so that a second save from the extra tap
    // would have time to appear.
    settle([] { return false; }, 1);
    EXPECT_EQ(livePhotos().size(), 1u);
}

TEST_F(VideoMakerTest, ASaveAfterAnotherBuildReplacedThePairBuildsItsOwnAgain) {
    auto maker = pushVideoMaker(clip("video.mp4"));
    tap(maker->saveAlbumBtn);
    ASSERT_TRUE(settle([&] { return livePhotos().size() == 1 && !overlayUp(*maker); }));
    // A copy, since the rebuild changes the identifier held by the pair.
    const std::string first = maker->livePhotoPair.contentIdentifier();

    // The other build's picture is square.
    std::string other;
    EXPECT_TRUE(buildOtherPair(&other, {.width = 48, .height = 48}));
    ASSERT_FALSE(other.empty());
    // Makes sure the cache now holds the foreign pair; if it did not, the next tap would have
    // nothing to detect.
    ASSERT_EQ(cachedStillIdentifier(), other);

    tap(maker->saveAlbumBtn);
    ASSERT_TRUE(settle([&] { return livePhotos().size() == 2 && !overlayUp(*maker); }));
    const auto saved = livePhotos();
    EXPECT_NE(saved[1].contentIdentifier, other) << "the other build's pair is not saved";
    EXPECT_EQ(saved[1].contentIdentifier, maker->livePhotoPair.contentIdentifier());
    EXPECT_NE(maker->livePhotoPair.contentIdentifier(), first) << "built again from its own video";
    // The saved still is this maker's picture (the tall pattern), not the other build's square one.
    const auto still = LivePhotoPairReader::inspectStillAtPath(
        PHPhotoLibrary::sharedPhotoLibrary()->store().absolutePath(saved[1].photoFile));
    ASSERT_TRUE(still);
    // The maker's clip is 64 x 112 and so higher than wide, while the other build's 48 x 48 still
    // would fail this comparison.
    EXPECT_GT(still->pixelHeight, still->pixelWidth);
}

// Two rounds, because the first failure must leave the maker ready for another try: overlay gone,
// building flag cleared, nothing marked as built.
TEST_F(VideoMakerTest, AFailedBuildShowsTheFailureAndTheNextTapBuildsAgain) {
    auto maker = pushVideoMaker((home.path() / "missing.mp4").string());
    for (int attempt = 0; attempt < 2; ++attempt) {
        // Without the reset the second round could pass on the message left by the first.
        SVProgressHUD::reset();
        tap(maker->saveAlbumBtn);
        ASSERT_TRUE(settle([&] { return !overlayUp(*maker); })) << attempt;
        EXPECT_TRUE(onScreen("LivePhoto生成失败")) << attempt;
        EXPECT_FALSE(maker->isBuildingLivePhoto);
        EXPECT_FALSE(maker->isLivePhotoBuilt());
    }
    EXPECT_TRUE(livePhotos().empty());
}

TEST_F(VideoMakerTest, ARefusedLibrarySaveShowsTheExportFailure) {
    auto maker = pushVideoMaker(clip("video.mp4"));
    tap(maker->saveAlbumBtn);
    // The first save goes through and leaves a finished pair, so the refusal below meets a tap
    // that has nothing to build.
    ASSERT_TRUE(settle([&] { return livePhotos().size() == 1 && !overlayUp(*maker); }));
    // Access withdrawn in the library between two saves.
    PHPhotoLibrary::sharedPhotoLibrary()->store().setSetting("authorizationStatus", "2");
    // The reset follows the new setting, so that the next library object is made with access
    // already withdrawn.
    PHPhotoLibrary::resetSharedPhotoLibrary();
    Scenario::set({{"photos", {{"access", "denied"}, {"asked", true}}}});
    SVProgressHUD::reset();
    tap(maker->saveAlbumBtn);
    ASSERT_TRUE(settle([&] { return !overlayUp(*maker); }));
    EXPECT_TRUE(onScreen("导出失败"));
}

// The height shrinks with the screen width, 45 x 320 / 375 = 38.4, but the button stays 300 wide
// and the back button 12 points from the left on both screens.
TEST_F(VideoMakerTest, ButtonsSitByTheScreen) {
    const struct {
        const char* device;
        CGFloat backCentre, buttonHeight, buttonBottomGap;
    } cases[] = {{"x", 66, 45, 52}, {"se", 42, 38.4, 18}};
    for (const auto& c : cases) {
        useProfile(c.device);
        navigation.reset();
        auto maker = pushVideoMaker(clip("video.mp4"));
        const CGSize screen = UIScreen::mainScreen().bounds().size;
        EXPECT_EQ(CGRectGetMidY(maker->backBtn->frame()), c.backCentre) << c.device;
        EXPECT_EQ(maker->backBtn->frame().origin.x, 12) << c.device;
        const CGRect button = maker->saveAlbumBtn->frame();
        EXPECT_NEAR(button.size.height, c.buttonHeight, 1e-9) << c.device;
        EXPECT_EQ(button.size.width, 300) << c.device;
        EXPECT_NEAR(screen.height - CGRectGetMaxY(button), c.buttonBottomGap, 1e-9) << c.device;
        EXPECT_EQ(CGRectGetMidX(button), screen.width / 2) << c.device;
    }
}

TEST_F(VideoMakerTest, TheThreeStackPreviewShowsThreeLayersOfAThirdEach) {
    auto maker = pushRotateMaker(clip("video.mp4"));
    const auto& player = maker->rotatePhotoCView->avPlayerViewOne;
    ASSERT_TRUE(player);
    // The fixture's usual screen is 375 x 812, so the layers start at 0, 270.67 and 541.33 and
    // together fill the height.
    const CGFloat third = 812.0 / 3;
    const CGRect expected[] = {CGRectMake(0, 0, 375, third), CGRectMake(0, third, 375, third),
                               CGRectMake(0, 2 * third, 375, third)};
    const AVPlayerLayerPtr layers[] = {player->avLayerOne, player->avLayerTwo, player->avLayerThree};
    // Positions are compared within 1e-9, as a third of 812 has no exact floating-point value; the
    // width is whole and compared exactly.
    for (int i = 0; i < 3; ++i) {
        const CGRect frame = layers[i]->frame();
        EXPECT_NEAR(frame.origin.y, expected[i].origin.y, 1e-9) << ::testing::PrintToString(frame);
        EXPECT_NEAR(frame.size.height, third, 1e-9) << ::testing::PrintToString(frame);
        EXPECT_EQ(frame.size.width, 375) << ::testing::PrintToString(frame);
    }
    EXPECT_NEAR(third, 270.67, 0.005);
}

TEST_F(VideoMakerTest, TheThreeStackMakerSavesTheStackedMovieAsALivePhotoAndThenOnlySaves) {
    auto maker = pushRotateMaker(clip("wide.mp4", {.width = 112, .height = 64, .seconds = 1}));
    tap(maker->saveAlbumBtn);
    EXPECT_TRUE(overlayUp(*maker));
    ASSERT_TRUE(settle([&] { return livePhotos().size() == 1 && !overlayUp(*maker); }, 120));
    EXPECT_TRUE(onScreen("已保存到相册"));
    EXPECT_EQ(maker->videoURL, RotateMakeViewController::stackedMoviePath());
    const auto stacked = LivePhotoPairReader::inspectMovieAtPath(maker->videoURL);
    ASSERT_TRUE(stacked);
    EXPECT_EQ(stacked->pixelWidth, 112);
    // The clip is 112 x 64: the width stays and the height becomes 3 x 64 = 192.
    EXPECT_EQ(stacked->pixelHeight, 192) << "three whole copies of a landscape picture";
    const auto movie = LivePhotoPairReader::inspectMovieAtPath(
        PHPhotoLibrary::sharedPhotoLibrary()->store().absolutePath(livePhotos()[0].videoFile));
    ASSERT_TRUE(movie);
    // Still and movie of a Live Photo belong together through this identifier, so the saved movie
    // has to carry the one the maker holds.
    EXPECT_EQ(movie->contentIdentifier, maker->livePhotoPair.contentIdentifier());
    // The Live Photo format marks the still's moment in the movie with this timed metadata track.
    EXPECT_TRUE(movie->hasStillImageTimeTrack);

    // Taken between the two saves; a second run of the compositor would write the file anew and
    // change the time.
    const auto written = std::filesystem::last_write_time(maker->videoURL);
    tap(maker->saveAlbumBtn);
    ASSERT_TRUE(settle([&] { return livePhotos().size() == 2 && !overlayUp(*maker); }));
    EXPECT_EQ(std::filesystem::last_write_time(maker->videoURL), written)
        << "the compositor did not run again";
}

TEST_F(VideoMakerTest, AThreeStackBuildWithoutAPictureFails) {
    // A sound-only file leaves the compositor no picture to stack, so the build ends before any
    // Live Photo exists. The overlay and the building flag still have to be cleared.
    auto maker = pushRotateMaker(clip("silent.m4a", {.video = false, .audio = true}));
    tap(maker->saveAlbumBtn);
    ASSERT_TRUE(settle([&] { return !overlayUp(*maker); }));
    EXPECT_TRUE(onScreen("LivePhoto生成失败"));
    EXPECT_FALSE(maker->isBuildingLivePhoto);
    EXPECT_TRUE(livePhotos().empty());
}

TEST_F(VideoMakerTest, TheThreeStackMakerLeftDuringTheBuildStillSavesItsLivePhoto) {
    auto maker = pushRotateMaker(clip("wide.mp4", {.width = 112, .height = 64, .seconds = 1}));
    tap(maker->saveAlbumBtn);
    // Fatal, since leaving the screen proves nothing if the build is not running at that moment.
    ASSERT_TRUE(maker->isBuildingLivePhoto);
    // Back by the edge swipe while the overlay is up; nothing else holds the screen.
    navigation->popViewControllerAnimated(true);
    // Gives the animated pop time to finish before the top screen is read.
    advance(1);
    EXPECT_NE(topScreen(), maker);
    EXPECT_FALSE(overlayUp(*maker)) << "the overlay goes with the screen";
    // The test gives up its own reference and keeps a weak one. From here the running build has to
    // keep the screen alive, or the save would be lost.
    std::weak_ptr<RotateMakeViewController> left = maker;
    maker.reset();
    ASSERT_TRUE(settle([&] { return livePhotos().size() == 1; }, 120)) << "the tap's Live Photo is saved";
    // The reverse side: once the build has ended it must let go of the screen, otherwise the weak
    // pointer would not expire.
    EXPECT_TRUE(settle([&] { return left.expired(); }, 10)) << "the screen goes once its build has ended";
    const auto movie = LivePhotoPairReader::inspectMovieAtPath(
        PHPhotoLibrary::sharedPhotoLibrary()->store().absolutePath(livePhotos()[0].videoFile));
    ASSERT_TRUE(movie);
    // 3 x 64 = 192, so what was saved comes from the finished stack and not from the 64-pixel
    // source.
    EXPECT_EQ(movie->pixelHeight, 192) << "the stacked movie";
}

TEST_F(VideoMakerTest, TheThreeStackCopyWritesTheVideoUnchangedOrSaysItFailed) {
    const std::string copy =
        stringByAppendingPathComponent(FileToolMgr::getRotateSavePathInDocument(), "tmp.mov");
    // Text under the copy's name: the probe below cannot read a 112-pixel stream from it, so a
    // pass means that the file was replaced.
    writeFile(copy, "an older copy");
    auto maker = pushRotateMaker(clip("wide.mp4", {.width = 112, .height = 64, .seconds = 1}));
    // An overlay up, as a caller of the copy would have it.
    maker->lottieLoadingView =
        QVLottieMgr::addLottieLoadingWithLottieView(nullptr, maker->view()->bounds(), maker->view());
    maker->createThreeFormatVideo();
    // Runs what is queued on the main loop, without waiting for the copy itself to finish.
    RunLoop::main().drain();
    EXPECT_FALSE(overlayUp(*maker)) << "the overlay goes as soon as the copy has started";
    // The overlay says nothing about the end of the copy, so the file is probed until it shows a
    // stream of the right width; a half-written movie gives none.
    ASSERT_TRUE(settle([&] {
        const auto streams = media_fixtures::ffprobeJSON(copy)["streams"];
        return !streams.empty() && streams[0]["width"] == 112;
    }));
    const auto streams = media_fixtures::ffprobeJSON(copy)["streams"];
    EXPECT_EQ(streams[0]["height"], 64);
    EXPECT_FALSE(onScreen("视频加载失败"));

    navigation.reset();
    SVProgressHUD::reset();
    // The second screen copies to the same path, where the good copy from above still lies.
    auto broken = pushRotateMaker((home.path() / "missing.mp4").string());
    broken->createThreeFormatVideo();
    EXPECT_TRUE(settle([] { return onScreen("视频加载失败"); }, 30));
    // The old file is removed before the new copy is tried, so a failed copy leaves no file at
    // all.
    EXPECT_FALSE(std::filesystem::exists(copy)) << "the older copy went first";
}

TEST_F(VideoMakerTest, TheVideoScreenHasALivePhotoViewAFrameGrabAndTwoUnsetSlots) {
    const std::string path = clip("video.mp4", {.seconds = 1});
    auto maker = pushVideoMaker(path);
    EXPECT_FALSE(maker->outputVideoURL);
    EXPECT_FALSE(maker->fullScreenVideo);
    // The list is taken before the call, so a view added by it would show as a difference.
    const auto subviews = maker->view()->subviews();
    maker->createLivePhotoAndShow();
    EXPECT_EQ(maker->view()->subviews(), subviews) << "the made Live Photo is not shown here";
    // A reference to the maker's own member; the second call must return the same object, not make
    // another one.
    const auto& live = maker->livePhotoView();
    ASSERT_TRUE(live);
    EXPECT_EQ(maker->livePhotoView(), live) << "made once";
    EXPECT_EQ(live->frame(), maker->view()->bounds());
    EXPECT_EQ(live->contentMode(), UIViewContentMode::ScaleAspectFit);
    EXPECT_TRUE(live->clipsToBounds());
    EXPECT_EQ(live->superviewPtr(), nullptr);

    const struct {
        const char* name;
        std::string file;
        double time;
        // Both sides are 0 for the file that does not exist.
        int width, height;  // 0: no frame
    } cases[] = {{"upright", path, 0.5, 64, 112},
                 {"turned", clip("turned.mp4", {.seconds = 1, .rotate90 = true}), 0.5, 64, 112},
                 {"missing", (home.path() / "none.mp4").string(), 0.5, 0, 0}};
    for (const auto& c : cases) {
        // A static function: it needs just a time in seconds and a path, no pushed screen.
        const auto frame = VideoToLivePhotoViewController::getVideoImageWithTime(c.time, c.file);
        if (!c.width) {
            EXPECT_FALSE(frame) << c.name;
            // Leaves the round early, since the size checks below would go through an empty image.
            continue;
        }
        ASSERT_TRUE(frame) << c.name;
        EXPECT_EQ(frame->CGImage()->width(), c.width) << c.name;
        EXPECT_EQ(frame->CGImage()->height(), c.height) << c.name;
    }
}

}  // namespace
