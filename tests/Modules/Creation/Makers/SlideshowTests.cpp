// The two makers that write still images into a movie: the flashing slideshow (its movie, its Live
// Photo, a save button that waits for it, its saves) and the photo-frame maker (its frame, the three
// frames of its movie, one build per screen).

#include <gtest/gtest.h>

#include "AVFoundation/AVAssetImageGenerator.hpp"
#include "Common/FileToolMgr.hpp"
#include "Creation/DynamicMakePhotoViewController.hpp"
#include "Creation/FlashingPlayViewController.hpp"
#include "MakersTestSupport.hpp"
#include "UIKit/SVProgressHUD.hpp"

namespace {

// Drives the still-image makers through their save button and then reads back what they left
// behind: the movie file, the cached still and the photo library. The slideshow starts its build
// when it is pushed, while the photo-frame maker, tested by the derived fixture, starts on the
// first tap. A finished pair lies in a place that other builds overwrite, so a screen has to
// recognise its own by the content identifier before it saves. The tests therefore compare
// identifiers before and after another build has come between two saves.
class SlideshowTest : public MakersTest {
protected:
    // Three clearly different colours, so that a single pixel tells which photo a frame came from.
    std::vector<UIImagePtr> threePhotos() {
        return {solidImage(60, 100, 220, 30, 30), solidImage(60, 100, 30, 200, 40),
                solidImage(60, 100, 30, 40, 220)};
    }
    // The photos go in before the push because the push itself starts the build; an empty list
    // makes that build fail.
    std::shared_ptr<FlashingPlayViewController> pushSlideshow(std::vector<UIImagePtr> photos) {
        auto play = std::make_shared<FlashingPlayViewController>();
        play->makeImgArr = std::move(photos);
        return push(play);
    }
    static void tap(const UIButtonPtr& button) {
        button->sendActionsForControlEvents(UIControlEventTouchUpInside);
    }
    // The frame of a movie at a time, its pixel at (x, y) as RGB.
    static std::array<int, 3> framePixel(const std::string& movie, double seconds, int x, int y) {
        auto generator =
            AVAssetImageGenerator::assetImageGeneratorWithAsset(AVURLAsset::URLAssetWithURL(movie));
        // With zero tolerance the generator has to decode the frame at the asked time. Otherwise
        // it may return a neighbour, and the movies here have frames only half a second apart.
        generator->requestedTimeToleranceBefore = kCMTimeZero;
        generator->requestedTimeToleranceAfter = kCMTimeZero;
        // A timescale of 600 holds the tested times exactly: 1.5 s is 900/600.
        auto frame = generator->copyCGImageAtTime(CMTimeMakeWithSeconds(seconds, 600));
        if (!frame) return {-1, -1, -1};
        std::uint8_t rgba[4];
        frame->pixelRGBA(x, y, rgba);
        return {rgba[0], rgba[1], rgba[2]};
    }
    // Encoding shifts colours slightly, so each channel may be off by up to 24: 220 against 196
    // passes, 220 against 195 does not.
    static bool near(const std::array<int, 3>& a, const std::array<int, 3>& b) {
        for (int i = 0; i < 3; ++i)
            if (std::abs(a[i] - b[i]) > 24) return false;
        return true;
    }
};

// The expected widths are multiples of 16 just below the screen's pixel width: 375 points at 3
// pixels are 1125, and 70 x 16 is 1120; likewise 828 gives 51 x 16 = 816. The heights stay as they
// are, although 2436 is no multiple of 16.
TEST_F(SlideshowTest, ThreePhotosMakeAScreenSizedMovieWhoseMiddleIsTheStill) {
    const struct {
        const char* device;
        int width, height;
    } cases[] = {{"x", 1120, 2436}, {"xr", 816, 1792}};
    for (const auto& c : cases) {
        useProfile(c.device);
        // Drops the previous device's screens, so the next push starts under the new profile.
        navigation.reset();
        auto play = pushSlideshow(threePhotos());
        EXPECT_TRUE(onScreen("生成livephoto中,请不要离开或锁屏")) << c.device;
        EXPECT_FALSE(play->saveAlbumBtn->isEnabled()) << "the save waits for this screen's Live Photo";
        ASSERT_TRUE(settle([&] { return play->livePhotoPair.isBuilt(); }, 120)) << c.device;
        EXPECT_TRUE(play->saveAlbumBtn->isEnabled());
        // Ties the view to the pair just built; a view still holding an earlier Live Photo would
        // carry another identifier.
        EXPECT_EQ(play->livePhotoView()->livePhoto()->contentIdentifier(),
                  play->livePhotoPair.contentIdentifier());
        advance(1);
        EXPECT_TRUE(onScreen("LivePhoto已生成,长按屏幕查看效果"));
        EXPECT_FALSE(onScreen("生成livephoto中,请不要离开或锁屏"));

        const auto streams = media_fixtures::ffprobeJSON(play->movieURL)["streams"];
        ASSERT_FALSE(streams.empty()) << c.device;
        EXPECT_EQ(streams[0]["width"], c.width) << c.device;
        EXPECT_EQ(streams[0]["height"], c.height) << c.device;
        // The gaps are uneven: the first photo stands for 1 s, the second for 0.5 s and the last
        // for 1 s, 2.5 s in all.
        EXPECT_EQ(media_fixtures::ffprobeVideoFrameTimes(play->movieURL), (std::vector<double>{0, 1.0, 1.5}));
        // The last photo keeps its whole frame time (1 s): the movie lasts 2.5 s, not 1.5 s and a sliver.
        const auto packets = media_fixtures::ffprobeVideoPackets(play->movieURL);
        // Fatal, because back() on an empty list would be undefined.
        ASSERT_EQ(packets.size(), 3u) << c.device;
        EXPECT_NEAR(packets.back().duration, 1.0, 1e-3) << c.device;
        EXPECT_NEAR(CMTimeGetSeconds(AVURLAsset::URLAssetWithURL(play->movieURL)->duration()), 2.5, 2e-3)
            << c.device;
        // The still is the frame at half the movie's duration: the second photo.
        auto still =
            UIImage::imageWithContentsOfFile(stringByAppendingPathComponent(ImgMgr::filePath(), "IMG.JPG"));
        ASSERT_TRUE(still);
        std::uint8_t rgba[4];
        // Half of 2.5 s is 1.25 s, which falls between the frames at 1.0 and 1.5, hence the green
        // photo. The centre pixel is enough since the photos are plain colours.
        still->CGImage()->pixelRGBA(c.width / 2, c.height / 2, rgba);
        EXPECT_TRUE(near({rgba[0], rgba[1], rgba[2]}, {30, 200, 40})) << int(rgba[0]) << "," << int(rgba[1]);
    }
}

TEST_F(SlideshowTest, EachSaveTapAddsTheScreensOwnPair) {
    auto play = pushSlideshow(threePhotos());
    ASSERT_TRUE(settle([&] { return play->livePhotoPair.isBuilt(); }, 120));
    // Kept as a copy: the rebuild further down gives the pair a new identifier, and the old value
    // is needed for the comparison.
    const std::string identifier = play->livePhotoPair.contentIdentifier();
    tap(play->saveAlbumBtn);
    ASSERT_TRUE(settle([&] { return livePhotos().size() == 1; }));
    // Waited for separately, as the message may come later than the asset.
    EXPECT_TRUE(settle([] { return onScreen("已保存到相册"); }, 10));
    tap(play->saveAlbumBtn);
    ASSERT_TRUE(settle([&] { return livePhotos().size() == 2; }));
    // Equal identifiers on both assets show that the second tap saved the same pair and built
    // nothing.
    for (const auto& asset : livePhotos()) EXPECT_EQ(asset.contentIdentifier, identifier);

    // Another build replaces the Caches pair: the next save builds this screen's own again.
    ASSERT_TRUE(buildOtherPair());
    tap(play->saveAlbumBtn);
    // The long limit is for the rebuild this tap needs before it can save.
    ASSERT_TRUE(settle([&] { return livePhotos().size() == 3; }, 120));
    EXPECT_EQ(livePhotos()[2].contentIdentifier, play->livePhotoPair.contentIdentifier());
    EXPECT_NE(play->livePhotoPair.contentIdentifier(), identifier);
}

TEST_F(SlideshowTest, AFailedRebuildOfItsOwnPairLeavesTheSaveLiveAndTheNextTapBuildsAgain) {
    auto play = pushSlideshow(threePhotos());
    ASSERT_TRUE(settle([&] { return play->livePhotoPair.isBuilt(); }, 120));
    // Another build replaces the Caches pair, and this screen's own build will fail once.
    ASSERT_TRUE(buildOtherPair());
    // The copy comes before the clear, so the same photos can be put back for the second attempt.
    // With the list empty, the rebuild has nothing to write and fails.
    const auto photos = play->makeImgArr;
    play->makeImgArr.clear();
    // Clears earlier messages, so the failure found below belongs to this tap.
    SVProgressHUD::reset();
    tap(play->saveAlbumBtn);
    ASSERT_TRUE(settle([] { return onScreen("LivePhoto生成失败"); }, 30));
    // The other build's pair was lying ready in the cache, so an empty library also shows that it
    // was not saved in place of the screen's own.
    EXPECT_TRUE(livePhotos().empty());
    // Differs from a failed first build, after which the button stays off: here a tap is the way
    // to try again.
    EXPECT_TRUE(play->saveAlbumBtn->isEnabled());

    play->makeImgArr = photos;
    tap(play->saveAlbumBtn);
    ASSERT_TRUE(settle([&] { return livePhotos().size() == 1; }, 120))
        << "the next tap builds again and saves";
    EXPECT_EQ(livePhotos()[0].contentIdentifier, play->livePhotoPair.contentIdentifier());
}

TEST_F(SlideshowTest, AMovieThatIsNotWrittenFailsTheBuildAndTheSaveStaysOff) {
    auto play = pushSlideshow({});
    ASSERT_TRUE(settle([] { return onScreen("LivePhoto生成失败"); }, 30));
    EXPECT_FALSE(play->livePhotoPair.isBuilt());
    EXPECT_FALSE(play->saveAlbumBtn->isEnabled());
    tap(play->saveAlbumBtn);
    // Nothing is expected to happen, so there is no condition to wait for; the fixed 0.3 s gives a
    // wrong save time to show up.
    settle([] { return false; }, 0.3);
    EXPECT_TRUE(livePhotos().empty());
}

TEST_F(SlideshowTest, AFailedSaveShowsTheExportFailureAndNoCard) {
    auto play = pushSlideshow(threePhotos());
    ASSERT_TRUE(settle([&] { return play->livePhotoPair.isBuilt(); }, 120));
    // Access is withdrawn after the build has ended, so what fails is the save. The setting is
    // stored before the shared library is reset, so that the next library object starts from the
    // new state.
    PHPhotoLibrary::sharedPhotoLibrary()->store().setSetting("authorizationStatus", "2");
    PHPhotoLibrary::resetSharedPhotoLibrary();
    Scenario::set({{"photos", {{"access", "denied"}, {"asked", true}}}});
    SVProgressHUD::reset();
    tap(play->saveAlbumBtn);
    ASSERT_TRUE(settle([&] { return onScreen("导出失败"); }, 10));
    EXPECT_FALSE(onScreen("已保存到相册"));
}

// The button height follows the screen width: 45 x 320 / 375 = 38.4 on the small screen. The gap
// below it differs by 34 points and the back button's centre by 24, as the bottom and top insets
// of the two screens do.
TEST_F(SlideshowTest, TheSaveButtonAndBackButtonSitByTheScreen) {
    const struct {
        const char* device;
        CGFloat backCentre, height, gap;
    } cases[] = {{"x", 66, 45, 52}, {"se", 42, 38.4, 18}};
    for (const auto& c : cases) {
        useProfile(c.device);
        navigation.reset();
        auto play = pushSlideshow({solidImage(20, 20, 1, 2, 3)});
        EXPECT_EQ(play->saveAlbumBtn->currentTitle(), "保存到相册");
        EXPECT_EQ(CGRectGetMidY(play->backBtn->frame()), c.backCentre) << c.device;
        // Scaled sizes are not exact in floating point, hence the tolerance here and the exact
        // comparison for the back button.
        EXPECT_NEAR(play->saveAlbumBtn->frame().size.height, c.height, 1e-9) << c.device;
        EXPECT_NEAR(UIScreen::mainScreen().bounds().size.height - CGRectGetMaxY(play->saveAlbumBtn->frame()),
                    c.gap, 1e-9)
            << c.device;
        // Lets the build started by the push finish before the next profile is set; otherwise it
        // would still be running while the next screen is tested. The result does not matter here.
        settle([&] { return play->livePhotoPair.isBuilt(); }, 120);
    }
}

class PhotoFrameTest : public SlideshowTest {
protected:
    // The photo is set before the push, because its size decides where it is placed when the view
    // is made.
    std::shared_ptr<DynamicMakePhotoViewController> pushFrameMaker(const UIImagePtr& photo) {
        auto maker = std::make_shared<DynamicMakePhotoViewController>();
        maker->selectImg = photo;
        return push(maker);
    }
    // A non-null overlay is not enough: one that has been taken out of the view, or sits in
    // another, counts as down.
    static bool overlayUp(LivePhotoMakerViewController& maker) {
        return maker.lottieLoadingView && maker.lottieLoadingView->superviewPtr() == maker.view().get();
    }
};

TEST_F(PhotoFrameTest, TheFrameSitsByTheScreen) {
    const struct {
        const char* device;
        CGRect frame;
    } cases[] = {{"x", {{47.5, 315}, {280, 280}}},
                 {"8", {{47.5, 241}, {280, 280}}},
                 {"se", {{(320 - 320.0 * 280 / 375) / 2, 291}, {320.0 * 280 / 375, 320.0 * 280 / 375}}}};
    for (const auto& c : cases) {
        useProfile(c.device);
        navigation.reset();
        auto maker = pushFrameMaker(solidImage(100, 100, 200, 0, 0));
        const CGRect frame = maker->showSV->frame();
        EXPECT_NEAR(frame.origin.x, c.frame.origin.x, 1e-9) << c.device << ::testing::PrintToString(frame);
        EXPECT_EQ(frame.origin.y, c.frame.origin.y) << c.device;
        EXPECT_NEAR(frame.size.width, c.frame.size.width, 1e-9) << c.device;
        // The parent decides what gets into the movie: the frame hangs inside blurIV, the time
        // picture beside it in the screen's own view.
        EXPECT_EQ(maker->showSV->superviewPtr(), maker->blurIV.get());
        EXPECT_EQ(maker->timeIV->superviewPtr(), maker->view().get())
            << "the time picture is not in the movie";
    }
    // Ties the formula in the table to plain numbers: on the small screen the frame is about
    // 238.93 wide and starts at 40.53.
    EXPECT_NEAR(320.0 * 280 / 375, 238.93, 0.005);
    EXPECT_NEAR((320 - 320.0 * 280 / 375) / 2, 40.53, 0.005);
}

// The large photo gets the origin (-47.5, -210), so its middle lies in the middle of the 280-point
// frame. The second photo is also 375 wide but 200 high, less than 280, and starts at the corner:
// being too wide alone does not centre it.
TEST_F(PhotoFrameTest, ALargePhotoStartsCentredAndASmallOneAtTheCorner) {
    auto large = pushFrameMaker(solidImage(375, 700, 1, 2, 3));
    EXPECT_EQ(large->showIV->frame(), CGRectMake((280 - 375) / 2.0, (280 - 700) / 2.0, 375, 700));
    navigation.reset();
    auto small = pushFrameMaker(solidImage(375, 200, 1, 2, 3));
    EXPECT_EQ(small->showIV->frame(), CGRectMake(0, 0, 375, 200));
}

TEST_F(PhotoFrameTest, TheMovieIsCompositionPhotoCompositionAndASecondTapOnlySaves) {
    // A small photo leaves the frame's black background showing below it.
    auto maker = pushFrameMaker(solidImage(280, 100, 220, 40, 40));
    // The tap takes the composition at once, so the background has to be there first.
    ASSERT_TRUE(settle([&] { return maker->blurIV->image() != nullptr; }));
    tap(maker->saveAlbumBtn);
    EXPECT_TRUE(overlayUp(*maker));
    ASSERT_TRUE(settle([&] { return livePhotos().size() == 1 && !overlayUp(*maker); }, 120));
    EXPECT_TRUE(onScreen("已保存到相册"));

    const std::string movie =
        stringByAppendingPathComponent(FileToolMgr::getDocumentFilePath(), "export.mov");
    EXPECT_EQ(media_fixtures::ffprobeVideoFrameTimes(movie), (std::vector<double>{0, 1.0, 1.5}));
    // Inside the frame, below the photo: black in the compositions, the photo in the plain frame.
    const int x = 1120 / 2, y = int((315 + 250) * 3);
    const std::array<int, 3> black{0, 0, 0}, photo{220, 40, 40};
    EXPECT_TRUE(near(framePixel(movie, 0, x, y), black));
    EXPECT_TRUE(near(framePixel(movie, 1.0, x, y), photo));
    EXPECT_TRUE(near(framePixel(movie, 1.5, x, y), black));

    // An unchanged write time shows that the second tap left the movie alone.
    const auto written = std::filesystem::last_write_time(movie);
    tap(maker->saveAlbumBtn);
    ASSERT_TRUE(settle([&] { return livePhotos().size() == 2 && !overlayUp(*maker); }));
    EXPECT_EQ(std::filesystem::last_write_time(movie), written) << "no new movie";
    EXPECT_EQ(livePhotos()[0].contentIdentifier, livePhotos()[1].contentIdentifier);
}

TEST_F(PhotoFrameTest, AfterAFailedBuildTheNextTapTakesTheCompositionAgain) {
    auto maker = pushFrameMaker(solidImage(280, 100, 220, 40, 40));
    ASSERT_TRUE(settle([&] { return maker->blurIV->image() != nullptr; }));
    // A folder where the movie goes makes the movie writer fail.
    const auto movie = std::filesystem::path(FileToolMgr::getDocumentFilePath()) / "export.mov";
    // The inner folder keeps "export.mov" from being empty, so a plain remove of that path cannot
    // clear the way for the writer.
    std::filesystem::create_directories(movie / "blocked");
    tap(maker->saveAlbumBtn);
    // Checked with no wait in between: the three frames are taken during the tap, before any movie
    // is written.
    ASSERT_EQ(maker->madeFrames.size(), 3u);
    const UIImagePtr first = maker->madeFrames[0];
    ASSERT_TRUE(settle([&] { return !overlayUp(*maker); }, 30));
    EXPECT_TRUE(onScreen("LivePhoto生成失败"));
    EXPECT_TRUE(livePhotos().empty());

    // The whole tree has to go, inner folder included, or the second build would fail as well.
    std::filesystem::remove_all(movie);
    // The photo moved in its frame meanwhile.
    maker->showSV->setContentOffset(CGPointMake(0, 0));
    maker->showIV->setFrame(CGRectMake(40, 60, 280, 100));
    tap(maker->saveAlbumBtn);
    // Three again and not six: the new frames replace those of the failed build.
    ASSERT_EQ(maker->madeFrames.size(), 3u);
    // Compares the image objects, not their pixels; a reused composition would be the same object
    // and miss the moved photo.
    EXPECT_NE(maker->madeFrames[0], first) << "the composition is taken again";
    ASSERT_TRUE(settle([&] { return livePhotos().size() == 1 && !overlayUp(*maker); }, 120));
}

}  // namespace
