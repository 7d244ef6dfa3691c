// The album pickers: the video picker of both video makers (durations, order, grid, title rule, tap,
// permission), the flashing photo picker's numbered picks and the photo-frame maker's picker.

#include <gtest/gtest.h>

#include <functional>
#include <mutex>

#include "Creation/DynamicMakePhotoViewController.hpp"
#include "Creation/DynamicPhotoViewController.hpp"
#include "Creation/FlashingPhotoViewController.hpp"
#include "Creation/FlashingPlayViewController.hpp"
#include "Creation/Makers/AlbumPhotos.hpp"
#include "Creation/RotateMakeViewController.hpp"
#include "Creation/RotatePhotoViewController.hpp"
#include "Creation/VideoMakedViewController.hpp"
#include "Creation/VideoToLivePhotoViewController.hpp"
#include "MakersTestSupport.hpp"
#include "SDKs/UmengAnalytics.hpp"

namespace {

// Runs the album pickers against a seeded library and checks the list they build, the cells they
// show and the maker they open. Tests add videos or photos, push a picker, let its asynchronous
// answers arrive with advance or settle, and then read its data array or its laid-out cells. The
// library, window and navigation come from the shared fixture, and tests that compare several
// pickers or devices drop the navigation between them. The static helpers for durations,
// thumbnails and video paths are also called directly. A parameterised fixture at the end covers
// the cases where the grid stays empty.
class PickerTest : public MakersTest {};

TEST_F(PickerTest, DurationsAreTruncatedToWholeSecondsForTheListAndTheBadge) {
    const struct {
        double seconds;
        bool listed;
        const char* text;
    } cases[] = {
        {0.4, true, "0:00"},  {5, true, "0:05"},     {59, true, "0:59"},
        {60.9, true, "1:00"}, {61.0, false, "1:01"}, {125.5, false, "2:05"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AlbumVideoPickerViewController::isListed(c.seconds), c.listed) << c.seconds;
        EXPECT_EQ(AlbumVideoPickerViewController::durationText(c.seconds), c.text) << c.seconds;
    }
}

TEST_F(PickerTest, ListsTheShortVideosNewestFirstWithTheirBadges) {
    // The second argument works as an age: 100 comes first, then 300, then 400. The 61-second
    // video would have been second, so a failed filter would shift the list as well as lengthen
    // it.
    addVideo(5, 300);
    addVideo(61.0, 200);  // too long
    addVideo(60.9, 100);
    addVideo(0.4, 400);
    addPhoto(40, 30, 50);  // not a video
    auto picker = push(std::make_shared<VideoMakedViewController>());
    advance(0.1);
    const auto& models = picker->videoMakeCV->dataArr;
    ASSERT_EQ(models.size(), 3u);
    EXPECT_EQ(models[0]->videoDuration, "1:00");
    EXPECT_EQ(models[1]->videoDuration, "0:05");
    EXPECT_EQ(models[2]->videoDuration, "0:00");
    // Listing fills in the duration but leaves the path empty.
    EXPECT_EQ(models[0]->videoPath, "");
    EXPECT_EQ(picker->videoMakeCV->mainCV->numberOfItemsInSection(0), 3);
    // Badge texts live in the cells, so the grid must be laid out before the texts are collected.
    window->layoutIfNeeded();
    const auto texts = textsIn(*picker->view());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "1:00"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "视频定制"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "选择一个视频转化为LivePhoto"), texts.end());
}

TEST_F(PickerTest, GridGeometryFollowsTheScreen) {
    const struct {
        const char* device;
        // Three cells share the width less 12 points: (375 - 12) / 3 = 121. The badge scales with
        // the width, 14 * 320 / 375, about 11.9 on the narrow screen.
        CGFloat barTop, side, badgeHeight;
    } cases[] = {{"x", 44, 121, 14}, {"se", 20, (320.0 - 12) / 3, 320.0 * 14 / 375}};
    for (const auto& c : cases) {
        useProfile(c.device);
        navigation.reset();
        addVideo(5, 10);
        auto picker = push(std::make_shared<RotatePhotoViewController>());
        advance(0.1);
        const auto& view = *picker->videoMakeCV;
        EXPECT_EQ(view.topNavV->frame().origin.y, c.barTop) << c.device;
        EXPECT_EQ(view.mainCV->frame().origin.y, c.barTop + 50) << c.device;
        // Without this pass the grid may have no cell to return for item 0.
        view.mainCV->layoutIfNeeded();
        auto cell = view.mainCV->cellForItemAtIndexPath(NSIndexPath::indexPathForItem(0, 0));
        ASSERT_TRUE(cell) << c.device;
        // The tolerance is for the narrow screen, where 308 / 3 has no exact value.
        EXPECT_NEAR(cell->frame().size.width, c.side, 0.01) << c.device;
        EXPECT_NEAR(cell->frame().size.height, c.side, 0.01) << c.device;
        // The badge is the cell's second picture.
        ASSERT_GE(cell->contentView()->subviews().size(), 2u);
        EXPECT_NEAR(cell->contentView()->subviews()[1]->frame().size.height, c.badgeHeight, 0.01) << c.device;
    }
}

TEST_F(PickerTest, AStoredThumbnailShowsAtOnceWhenTheCellIsMadeAgain) {
    addVideo(2, 10);
    auto picker = push(std::make_shared<VideoMakedViewController>());
    const auto& grid = picker->videoMakeCV->mainCV;
    // The clip is 64 pixels wide: the final answer, after the rough one.
    ASSERT_TRUE(settle([&] {
        window->layoutIfNeeded();
        return picker->videoMakeCV->dataArr.size() == 1 && picker->videoMakeCV->dataArr[0]->videoPreviewImg &&
               picker->videoMakeCV->dataArr[0]->videoPreviewImg->CGImage()->width() == 64;
    }));
    const UIImagePtr stored = picker->videoMakeCV->dataArr[0]->videoPreviewImg;
    // Nothing runs the main queue between the reload and the check, so the image found in the new
    // cell can only come from the model.
    grid->reloadData();
    grid->layoutIfNeeded();
    auto cell = grid->cellForItemAtIndexPath(NSIndexPath::indexPathForItem(0, 0));
    ASSERT_TRUE(cell);
    auto thumbnail = std::dynamic_pointer_cast<UIImageView>(cell->contentView()->subviews()[0]);
    ASSERT_TRUE(thumbnail);
    EXPECT_EQ(thumbnail->image(), stored) << "shown before any answer could come";
    // The condition is never true, so settle runs for its full 0.3 seconds and gives a stray
    // second answer time to land.
    settle([] { return false; }, 0.3);
    // Compares the image objects themselves, so even an equal picture from a new request would be
    // noticed.
    EXPECT_EQ(picker->videoMakeCV->dataArr[0]->videoPreviewImg, stored) << "no second request replaced it";
}

TEST_F(PickerTest, ThumbnailsEndOnTheFinalAnswerAlsoWhenTheCellAskedTwice) {
    // One video of 64 x 112 pixels and one photo of 300 x 400: both below the thumbnail's size, so the
    // final answer keeps that width and the rough one is a quarter of it.
    addVideo(2, 10);
    addPhoto(300, 400, 20);
    struct Case {
        const char* picker;
        // The matching rough widths are 16 and 75 pixels, so the width alone tells which answer is
        // stored.
        int finalWidth;
    } cases[] = {{"video", 64}, {"photo", 300}};
    for (const auto& c : cases) {
        navigation.reset();
        SuperCollectionViewPtr grid;
        // Hides which model type holds the thumbnail, so one set of checks serves both pickers.
        // The closure keeps its picker alive and answers null while the list is empty.
        std::function<UIImagePtr()> stored;
        if (std::string(c.picker) == "video") {
            auto picker = push(std::make_shared<VideoMakedViewController>());
            grid = picker->videoMakeCV->mainCV;
            stored = [picker] {
                const auto& models = picker->videoMakeCV->dataArr;
                return models.empty() ? nullptr : models[0]->videoPreviewImg;
            };
        } else {
            auto picker = push(std::make_shared<FlashingPhotoViewController>());
            grid = picker->flashingPhotoCV->mainCV;
            stored = [picker] {
                const auto& models = picker->flashingPhotoCV->phassetArray;
                return models.empty() ? nullptr : models[0]->previewImg;
            };
        }
        window->layoutIfNeeded();
        // The cell is made again before any answer has come: two requests for one cell.
        grid->reloadData();
        grid->layoutIfNeeded();
        // Holds as soon as the final width is seen once; the further wait below is what catches a
        // rough answer overwriting it.
        const bool sharp = settle(
            [&] {
                window->layoutIfNeeded();
                return stored() && stored()->CGImage()->width() == c.finalWidth;
            },
            5);
        ASSERT_TRUE(sharp) << c.picker << ": the stored thumbnail is "
                           << (stored() ? stored()->CGImage()->width() : 0) << " pixels wide";
        settle([] { return false; }, 0.3);
        EXPECT_EQ(stored()->CGImage()->width(), c.finalWidth) << c.picker << ": no rough answer came after";
        auto cell = grid->cellForItemAtIndexPath(NSIndexPath::indexPathForItem(0, 0));
        ASSERT_TRUE(cell) << c.picker;
        std::shared_ptr<UIImageView> shown;
        // Takes the first visible image view, in subview order. Later ones, such as a badge
        // picture, must not replace it.
        for (const auto& subview : cell->contentView()->subviews())
            if (auto imageView = std::dynamic_pointer_cast<UIImageView>(subview); imageView && !shown)
                if (!imageView->isHidden()) shown = imageView;
        ASSERT_TRUE(shown) << c.picker;
        // The model and the cell are updated separately, so both are checked: a right model with a
        // stale cell fails here.
        EXPECT_EQ(shown->image(), stored()) << c.picker << ": the cell shows the final thumbnail";
    }
}

TEST_F(PickerTest, BothPickersStartWithEmptySpareStoresAndNoOverlay) {
    // The vector owns the pickers, so they outlive the navigation being dropped, and the second
    // can be looked at again after the loop.
    std::vector<std::shared_ptr<AlbumVideoPickerViewController>> pickers = {
        std::make_shared<VideoMakedViewController>(), std::make_shared<RotatePhotoViewController>()};
    for (const auto& picker : pickers) {
        navigation.reset();
        push(picker);
        EXPECT_FALSE(picker->lottieLoadingView);
        EXPECT_TRUE(picker->videoImageMuDic().empty());
        EXPECT_TRUE(picker->videoFilePathMuDic().empty());
        EXPECT_TRUE(picker->videoTimeMuDic().empty());
        EXPECT_TRUE(picker->videoAssetMuDic().empty());
        EXPECT_TRUE(picker->videoFilterMuArr().empty());
        // Writes through the returned reference and reads through a second call: an accessor
        // handing out a fresh map each time would show size 0.
        picker->videoTimeMuDic()["a"] = "0:05";
        EXPECT_EQ(picker->videoTimeMuDic().size(), 1u) << "made once, then kept";
    }
    auto rotate = std::dynamic_pointer_cast<RotatePhotoViewController>(pickers[1]);
    EXPECT_TRUE(rotate->assetMuDic().empty());
    // The same address twice means one store, not equal copies.
    EXPECT_EQ(&rotate->assetMuDic(), &rotate->assetMuDic());
}

TEST_F(PickerTest, TheSynchronousThumbnailAnswersOnceBeforeReturningAndFitsThreeHundredPoints) {
    addPhoto(600, 400, 10);
    addPhoto(90, 120, 20);
    addVideo(2, 30);
    const auto photos = AlbumPhotos::cameraRollPhotos();
    ASSERT_TRUE(photos && photos->size() == 2);
    const auto videos = AlbumPhotos::cameraRollAssets(PHAssetMediaTypeVideo);
    ASSERT_TRUE(videos && videos->size() == 1);
    const struct {
        PHAssetPtr asset;
        // 600 by 400 is halved to fit 300. The photo of 90 by 120 and the video of 64 by 112
        // already fit and must not be enlarged.
        int width, height;
    } cases[] = {{(*photos)[0], 300, 200}, {(*photos)[1], 90, 120}, {(*videos)[0], 64, 112}};
    for (const auto& c : cases) {
        std::vector<UIImagePtr> answers;
        AlbumVideoPickerViewController::getVideoImageFromPHAsset(
            c.asset, [&](const UIImagePtr& image) { answers.push_back(image); });
        // Checked before the main queue has run, so the answer must have come during the call
        // itself.
        ASSERT_EQ(answers.size(), 1u) << c.width;
        ASSERT_TRUE(answers[0]) << c.width;
        EXPECT_EQ(answers[0]->CGImage()->width(), c.width);
        EXPECT_EQ(answers[0]->CGImage()->height(), c.height);
        // Runs whatever is queued while the vector captured by the callback still exists, so a
        // second answer would be counted.
        RunLoop::main().drain();
        EXPECT_EQ(answers.size(), 1u) << "no later answer";
    }
}

TEST_F(PickerTest, TheVideoRequestsAnswerThePathAndEachPickersTextAndFlag) {
    addVideo(2, 10, clip("two.mp4", {.seconds = 2}));
    addPhoto(40, 30, 20);
    const auto video = AlbumPhotos::cameraRollAssets(PHAssetMediaTypeVideo)->at(0);
    const auto photo = AlbumPhotos::cameraRollPhotos()->at(0);
    auto videoPicker = push(std::make_shared<VideoMakedViewController>());
    // The local pointer keeps the first picker usable for its requests after its navigation is
    // gone.
    navigation.reset();
    auto rotatePicker = push(std::make_shared<RotatePhotoViewController>());
    using Request = std::function<void(const PHAssetPtr&, AlbumVideoPickerViewController::VideoPathBlock)>;
    const struct {
        const char* name;
        Request request;
        // Only the three-stack picker answers with a duration text, "0:02" for the two-second
        // clip; the other two requests leave it empty.
        const char* text;
    } cases[] = {
        {"video picker", [&](auto a, auto b) { videoPicker->getVideoPathFromPHAsset(a, b); }, ""},
        {"three-stack picker", [&](auto a, auto b) { rotatePicker->getVideoPathFromPHAsset(a, b); }, "0:02"},
        {"picker view", [&](auto a, auto b) { VideoMakeCustomView::getVideoPathFromPHAsset(a, b); }, ""},
    };
    for (const auto& c : cases) {
        struct Answer {
            std::string path, text;
            bool flag = true;
            AVAssetPtr asset;
        };
        std::vector<Answer> answers;
        // The answers may arrive on another thread while settle polls, so both the callback and
        // the readers take the lock.
        std::mutex mutex;
        for (const auto& asset : {video, photo})
            c.request(asset,
                      [&](const std::string& path, const std::string& text, bool flag, const AVAssetPtr& a) {
                          std::lock_guard lock(mutex);
                          answers.push_back({path, text, flag, a});
                      });
        ASSERT_TRUE(settle(
            [&] {
                std::lock_guard lock(mutex);
                // The photo counts too: a request for something that is not a video must still
                // answer, not stay silent.
                return answers.size() == 2;
            },
            10))
            << c.name;
        std::lock_guard lock(mutex);
        // The answers can come in either order, so they are told apart by their asset. If neither
        // has one, the check on the video's asset fails; if both do, the check on the photo's
        // does.
        const Answer& ofVideo = answers[0].asset ? answers[0] : answers[1];
        const Answer& ofPhoto = answers[0].asset ? answers[1] : answers[0];
        ASSERT_TRUE(ofVideo.asset) << c.name;
        EXPECT_EQ(ofVideo.path, video->videoFilePath()) << c.name;
        EXPECT_EQ(ofVideo.text, c.text) << c.name;
        EXPECT_FALSE(ofVideo.flag) << c.name;
        EXPECT_FALSE(ofPhoto.asset) << c.name;
        EXPECT_EQ(ofPhoto.path, "") << c.name;
    }
}

// Both pickers' back buttons leave the picker; the "视频定制" picker's also releases a top player when
// there is one, and the three-stack picker's leaves it alone.
TEST_F(PickerTest, TheVideoPickersBackButtonAloneReleasesATopPlayer) {
    addVideo(2, 10);
    const struct {
        const char* name;
        std::function<std::shared_ptr<AlbumVideoPickerViewController>()> make;
        bool releases;
    } cases[] = {
        {"视频定制", [] { return std::make_shared<VideoMakedViewController>(); }, true},
        {"格式壁纸", [] { return std::make_shared<RotatePhotoViewController>(); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto picker = push(c.make());
        // A reference into the picker, still valid after the back button because the local pointer
        // holds the picker.
        auto& view = *picker->videoMakeCV;
        view.clearVideoPlayerInVideoMake();  // none: nothing to do
        // The test's own pointer keeps the player alive after a release, so its superview can
        // still be asked for.
        auto player = std::make_shared<VideoPlayView>(CGRectMake(0, 0, 100, 100));
        player->playVideoStr = clip("video.mp4");
        view.addSubview(player);
        player->configUI();
        view.topPlayVideoView = player;
        view.backBtn->sendActionsForControlEvents(UIControlEventTouchUpInside);
        EXPECT_EQ(view.topPlayVideoView == nullptr, c.releases);
        EXPECT_EQ(player->superviewPtr() == nullptr, c.releases);
        // Gives the way back time to finish before the top screen is compared.
        advance(1);
        EXPECT_NE(topScreen(), picker) << "and the picker is left";
        // Releases the player the three-stack picker left in place; for the other picker there is
        // nothing left to clear.
        view.clearVideoPlayerInVideoMake();
    }
}

TEST_F(PickerTest, TheBarTitleShowsPast55AndKeepsItsStateAtExactly55) {
    auto picker = push(std::make_shared<VideoMakedViewController>());
    auto& view = *picker->videoMakeCV;
    EXPECT_TRUE(view.vcTitleLab->isHidden());
    const struct {
        CGFloat y;
        // The order of the steps is the test. Above 55 shows the title and below 55 hides it,
        // while 55 itself changes nothing: it stays shown after 56 and hidden after 54.
        bool hidden;
    } steps[] = {{56, false}, {55, false}, {54, true}, {55, true}, {56, false}};
    // A scroll view that can reach every offset (the grid's own content is shorter).
    UIScrollView scrolled(CGRectMake(0, 0, 375, 600));
    scrolled.setContentSize({375, 5000});
    for (const auto& step : steps) {
        scrolled.setContentOffset({0, step.y});
        // The handler is called by hand with the stand-alone scroll view, so just the offset
        // decides the outcome.
        view.cvScrollSearchOffsetInVideoMake(scrolled);
        EXPECT_EQ(view.vcTitleLab->isHidden(), step.hidden) << step.y;
    }
}

TEST_F(PickerTest, ATapPushesTheMakerWithTheLibraryFileAndTwoTapsPushTwo) {
    addVideo(1, 10);
    auto picker = push(std::make_shared<VideoMakedViewController>());
    advance(0.1);
    picker->tapVideoMakeCellSelectAction(NSIndexPath::indexPathForItem(0, 0));
    // The second tap comes before the first one's answer, and the picker does not swallow it.
    picker->tapVideoMakeCellSelectAction(NSIndexPath::indexPathForItem(0, 0));
    // Four screens: the root, the picker and one maker for each tap.
    ASSERT_TRUE(settle([&] { return navigation->viewControllers().size() == 4; }, 10));
    auto maker = std::dynamic_pointer_cast<VideoToLivePhotoViewController>(topScreen());
    ASSERT_TRUE(maker);
    EXPECT_TRUE(maker->asset);
    EXPECT_TRUE(std::filesystem::exists(maker->videoFilePath)) << maker->videoFilePath;

    // Goes back to the root rather than dropping the navigation, so the second picker is pushed
    // onto the same stack.
    navigation->popToRootViewControllerAnimated(false);
    advance(0.5);
    auto rotatePicker = push(std::make_shared<RotatePhotoViewController>());
    advance(0.1);
    rotatePicker->tapVideoMakeCellSelectAction(NSIndexPath::indexPathForItem(0, 0));
    ASSERT_TRUE(settle(
        [&] { return std::dynamic_pointer_cast<RotateMakeViewController>(topScreen()) != nullptr; }, 10));
    EXPECT_TRUE(std::dynamic_pointer_cast<RotateMakeViewController>(topScreen())->asset);
}

TEST_F(PickerTest, TheVideoPickerLogsItsPageViewAndTheThreeStackPickerNone) {
    push(std::make_shared<VideoMakedViewController>());
    navigation->popViewControllerAnimated(false);
    advance(0.5);
    push(std::make_shared<RotatePhotoViewController>());
    navigation->popViewControllerAnimated(false);
    advance(0.5);
    std::vector<std::string> pages;
    // Keeps the page records and skips plain events, then joins kind and page name so that order
    // and pairing show in one comparison.
    for (const auto& event : UmengAnalytics::recordedEvents())
        if (event.kind != AnalyticsRecord::Kind::Event)
            pages.push_back((event.kind == AnalyticsRecord::Kind::PageBegin ? "begin " : "end ") +
                            event.page);
    // An exact match, so a page view logged by the three-stack picker would appear as an extra
    // entry and fail.
    EXPECT_EQ(pages, (std::vector<std::string>{"begin 相册视频页", "end 相册视频页"}));
}

// One starting state of the photo library and the alert it should lead to.
struct AlbumProblem {
    const char* access;
    // Decides whether a refusal is announced: with access "denied" the message is expected when
    // this is true, and no alert when it is false.
    bool asked;
    // Whether a video is put in the library, so an empty grid can be put down to the access and
    // not to an empty album.
    bool seed;
    const char* message;  // nullptr: no alert
};

class AlbumProblemTest : public MakersTest, public ::testing::WithParamInterface<AlbumProblem> {
protected:
    // Runs before the base class cleans up, since the loop still needs the fixture's window to
    // know which one to spare.
    void TearDown() override {
        // The alerts keep themselves; out of sight they stay out of the next test's texts.
        for (UIWindow* w : UIWindow::visibleWindowsFrontToBack())
            if (w != window.get()) w->setHidden(true);
        MakersTest::TearDown();
    }
};

TEST_P(AlbumProblemTest, LeavesTheGridWithItsHeaderOnly) {
    const AlbumProblem& c = GetParam();
    // Set before the picker is pushed, so its first look at the library already meets this access
    // state.
    Scenario::set({{"photos", {{"access", c.access}, {"asked", c.asked}}}});
    if (c.seed) addVideo(3, 10);
    auto videoPicker = push(std::make_shared<VideoMakedViewController>());
    // Waits the full 0.3 seconds. A freshly pushed picker has an empty list anyway, so checking at
    // once would prove nothing.
    settle([] { return false; }, 0.3);
    EXPECT_TRUE(videoPicker->videoMakeCV->dataArr.empty());
    EXPECT_EQ(videoPicker->videoMakeCV->mainCV->numberOfItemsInSection(0), 0);
    if (c.message)
        EXPECT_TRUE(onScreen(c.message));
    else
        EXPECT_FALSE(onScreen("请授权相册权限") || onScreen("提示"));
}

// The first three cases have a video the picker must not list. The last has access but no video,
// and gets the message about an empty album instead of the one about settings.
INSTANTIATE_TEST_SUITE_P(
    Cases, AlbumProblemTest,
    ::testing::Values(AlbumProblem{"denied", true, true, "请在iPhone的设置选项中,允许App访问你的相册"},
                      AlbumProblem{"restricted", true, true, "请在iPhone的设置选项中,允许App访问你的相册"},
                      AlbumProblem{"denied", false, true, nullptr},
                      AlbumProblem{"granted", true, false, "您当前相册没有视频可选择！"}));

}  // namespace
