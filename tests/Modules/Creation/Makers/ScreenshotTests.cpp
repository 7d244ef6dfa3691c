// Every maker screen drawn on the small, the middle and the tall screen: the buttons and the calendar
// card lie inside the screen, and the drawing succeeds. With WP_MAKER_SCREENSHOTS set to a folder the
// pictures are written there to be looked at.

#include <cstdlib>

#include <gtest/gtest.h>

#include "Creation/CalendarPaperViewController.hpp"
#include "Creation/DynamicMakePhotoViewController.hpp"
#include "Creation/DynamicPhotoViewController.hpp"
#include "Creation/FlashingPhotoViewController.hpp"
#include "Creation/FlashingPlayViewController.hpp"
#include "Creation/RotateMakeViewController.hpp"
#include "Creation/RotatePhotoViewController.hpp"
#include "Creation/VideoMakedViewController.hpp"
#include "Creation/VideoToLivePhotoViewController.hpp"
#include "MakersTestSupport.hpp"
#include "UIKit/ScreenRenderer.hpp"

namespace {

// Pushes real maker screens, waits until their asynchronous pictures are there, compares view
// frames with the screen and renders the result. SetUp picks the device profile from the test
// parameter before it adds two videos and five photos, so the screens find both the profile and
// the library in place when they are pushed. The tests then walk from a picker to the maker behind
// it, calling the select actions directly or sending a button its touch event. Waiting comes
// before drawing, because previews, pushes and Live Photos can arrive later than the call that
// asked for them.
class ScreenshotTest : public MakersTest, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        MakersTest::SetUp();
        useProfile(GetParam());
        // Set before any screen is pushed; a loopback address keeps requests to this backend on
        // the machine.
        BuildSettings::setBackendOverride("http://127.0.0.1:" + std::to_string(closedPort()));
        addVideo(12, 30, clip("tall.mp4", {.width = 72, .height = 128, .seconds = 1}));
        addVideo(4, 20, clip("wide.mp4", {.width = 128, .height = 72, .seconds = 1}));
        // The first argument runs 90, 110, 130, 150, 170 and the last 0, 40, 80, 120, 160, which
        // still fits a byte. PhotoMakers picks item 4, so fewer than five photos would break it.
        for (int i = 0; i < 5; ++i) addPhoto(90 + 20 * i, 160, 5 + i, std::uint8_t(40 * i));
    }
    // Draws the screen; writes it when asked to.
    void shoot(const std::string& name, double wait = 0.6) {
        // Time moves on first, then layout, then the snapshot, so the picture holds what changed
        // during the wait.
        advance(wait);
        window->layoutIfNeeded();
        ScreenRenderer renderer(UIScreen::mainScreen().bounds().size, UIScreen::mainScreen().scale());
        renderer.update();
        auto image = renderer.snapshot();
        // A fatal assertion in a helper leaves the helper alone: the calling test is marked failed
        // but goes on to its next step.
        ASSERT_TRUE(image) << name;
        // Without the variable getenv returns null; the drawing has been checked by then and
        // nothing is written.
        if (const char* folder = std::getenv("WP_MAKER_SCREENSHOTS")) {
            std::filesystem::create_directories(folder);
            const auto png = UIImagePNGRepresentation(image);
            ASSERT_TRUE(png);
            // The device name leads the file name, as in "se-three-stack.png", so the three runs
            // do not overwrite one another's pictures.
            writeFile(std::filesystem::path(folder) / (std::string(GetParam()) + "-" + name + ".png"), *png);
        }
    }
    static void expectInsideScreen(const UIView& view, const std::string& what) {
        const CGRect screen = UIScreen::mainScreen().bounds();
        // Converting to nullptr gives window coordinates; the view's own frame would be relative
        // to its parent and could not be compared with the screen.
        const CGRect frame = view.convertRectToView(view.bounds(), nullptr);
        // The union equals the screen when the frame adds nothing to it. On a screen 812 high, a
        // button ending at 820 makes the union 820 high and the check fails.
        EXPECT_EQ(CGRectUnion(screen, frame), screen) << what << " " << ::testing::PrintToString(frame);
    }
};

TEST_P(ScreenshotTest, VideoMakers) {
    auto picker = push(std::make_shared<VideoMakedViewController>());
    // The size is tested before the elements are read. The result of this wait is not asserted, so
    // a late preview shows in the picture and does not stop the test.
    settle([&] {
        window->layoutIfNeeded();
        return picker->videoMakeCV->dataArr.size() == 2 && picker->videoMakeCV->dataArr[0]->videoPreviewImg &&
               picker->videoMakeCV->dataArr[1]->videoPreviewImg;
    });
    shoot("album-videos");
    picker->tapVideoMakeCellSelectAction(NSIndexPath::indexPathForItem(0, 0));
    ASSERT_TRUE(settle(
        [&] { return std::dynamic_pointer_cast<VideoToLivePhotoViewController>(topScreen()) != nullptr; }));
    auto maker = std::dynamic_pointer_cast<VideoToLivePhotoViewController>(topScreen());
    // The condition stays false, so this simply lets half a second pass; the returned false is
    // expected and ignored.
    settle([] { return false; }, 0.5);
    expectInsideScreen(*maker->saveAlbumBtn, "make button");
    expectInsideScreen(*maker->backBtn, "back button");
    shoot("video-to-livephoto");
    maker->saveAlbumBtn->sendActionsForControlEvents(UIControlEventTouchUpInside);
    // Both conditions count: the asset can be in the library while the overlay is still up, and
    // the next picture is meant to show the screen without it.
    ASSERT_TRUE(settle([&] { return livePhotos().size() == 1 && !maker->lottieLoadingView; }));
    shoot("video-saved", 0.2);

    auto rotate = std::make_shared<RotateMakeViewController>();
    // The asset is assigned before the push, so the screen has it when its view loads.
    rotate->asset = AVURLAsset::URLAssetWithURL(clip("tall.mp4"));
    push(rotate);
    settle([] { return false; }, 0.5);
    expectInsideScreen(*rotate->saveAlbumBtn, "three-stack button");
    shoot("three-stack");
}

TEST_P(ScreenshotTest, PhotoMakers) {
    auto picker = push(std::make_shared<FlashingPhotoViewController>());
    // Picked out of grid order, first and last item included.
    for (NSInteger item : {2, 0, 4})
        picker->tapFlashingPhotoCellSelectAction(NSIndexPath::indexPathForItem(item, 0),
                                                 *picker->flashingPhotoCV->mainCV);
    // Three entries must be in the selection before element 4 is read; of the previews, the last
    // picked photo's is the one waited for.
    ASSERT_TRUE(settle([&] {
        window->layoutIfNeeded();
        return picker->selectImgMuDic.size() == 3 && picker->flashModelMuArr[4]->previewImg;
    }));
    expectInsideScreen(*picker->flashingPhotoCV->makeLivePhotoBtn, "make button");
    shoot("flashing-picks");
    picker->tapMakeLivePhotoBtnAction();
    // Read straight after the action with no wait, so the play screen has to be on top by the time
    // the action returns.
    auto play = std::dynamic_pointer_cast<FlashingPlayViewController>(topScreen());
    ASSERT_TRUE(play);
    // Drawn ahead of the wait for the build, which gets a limit of 120 because a movie has to be
    // written.
    shoot("flashing-building");
    ASSERT_TRUE(settle([&] { return play->livePhotoPair.isBuilt(); }, 120));
    advance(0.5);
    shoot("flashing-ready");

    navigation->popToRootViewControllerAnimated(false);
    auto framePicker = push(std::make_shared<DynamicPhotoViewController>());
    ASSERT_TRUE(settle([&] {
        window->layoutIfNeeded();
        return !framePicker->flashModelMuArr.empty() && framePicker->flashModelMuArr[0]->previewImg;
    }));
    shoot("frame-picker");
    framePicker->tapFlashingPhotoCellSelectAction(NSIndexPath::indexPathForItem(1, 0),
                                                  *framePicker->flashingPhotoCV->mainCV);
    ASSERT_TRUE(settle(
        [&] { return std::dynamic_pointer_cast<DynamicMakePhotoViewController>(topScreen()) != nullptr; }));
    auto frameMaker = std::dynamic_pointer_cast<DynamicMakePhotoViewController>(topScreen());
    // The background picture arrives after the push; drawing earlier would show the maker without
    // it.
    ASSERT_TRUE(settle([&] { return frameMaker->blurIV->image() != nullptr; }));
    expectInsideScreen(*frameMaker->showSV, "frame");
    expectInsideScreen(*frameMaker->saveAlbumBtn, "frame button");
    shoot("frame-maker");
}

TEST_P(ScreenshotTest, Calendars) {
    for (NSInteger style : {1, 2, 3}) {
        auto screen = std::make_shared<CalendarPaperViewController>();
        // The style has to be set before the push, since the checks below read the finished card
        // at once.
        screen->calendarPaperIndex = style;
        push(screen);
        expectInsideScreen(*screen->calendarPaperV->saveBtn, "save button");
        expectInsideScreen(*screen->calendarPaperV->bottomV, "bottom bar");
        expectInsideScreen(*screen->calendarPaperV->rightBtn, "right arrow");
        shoot("calendar-" + std::to_string(style));
        // Popped without animation so that the three styles do not pile up on the stack.
        navigation->popViewControllerAnimated(false);
        advance(0.5);
    }
}

// Each name goes to useProfile and into the file names. Three names and three tests make nine
// runs.
INSTANTIATE_TEST_SUITE_P(Devices, ScreenshotTest, ::testing::Values("se", "8", "x"));

}  // namespace
