/*
 * Exercises the static calls of ImgMgr against a simulated photo library, screen and preferences
 * store: album permission, target sizes, the app-group image and Live Photo builds. The fixture
 * points the container at a temporary folder and resets the shared simulators around a test, since
 * they are reached through static calls and outlive it. Answers sent to the main queue reach a
 * test only when it pumps the run loop with waitFor, drain or advance. A successful build leaves
 * image.jpg, IMG.JPG and IMG.MOV in ImgMgr::filePath(), and the export then turns the result into
 * one library asset.
 */
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "Foundation/AppContainer.hpp"
#include "Foundation/BuildSettings.hpp"
#include "Foundation/HandOff.hpp"
#include "Foundation/NSUUID.hpp"
#include "Foundation/NSUserDefaults.hpp"
#include "Foundation/RunLoop.hpp"
#include "Foundation/Scenario.hpp"
#include "Media/ImgMgr.hpp"
#include "Photos/LivePhotoPairReader.hpp"
#include "Photos/PHAssetResource.hpp"
#include "Photos/PHPhotoLibrary.hpp"
#include "Support/TestSupport.hpp"
#include "UIKit/UIAlertController.hpp"
#include "UIKit/UIScreen.hpp"
#include "UIKit/UIViewController.hpp"
#include "UIKit/UIWindow.hpp"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

class ImgMgrTest : public ManualClockTest {
protected:
    // The container is set up before the simulators are cleared. If that fails, the ASSERT ends
    // SetUp and gtest skips the test body.
    void SetUp() override {
        ManualClockTest::SetUp();
        ASSERT_TRUE(AppContainer::setup(home.path().string()));
        Scenario::clear();
        PHPhotoLibrary::resetSharedPhotoLibrary();
        HandOff::clear();
        // Fixes the screen, so the pixel sizes expected by the target-size test do not depend on
        // an earlier profile.
        UIScreen::mainScreen().setProfile(*UIScreen::profileNamed("x"));
    }
    void TearDown() override {
        // Presenters installed by the tests capture local variables by reference, so they must be
        // dropped before another test could trigger them.
        ImgMgr::setAlbumPermissionAlertPresenter(nullptr);
        PHPhotoLibrary::resetSharedPhotoLibrary();
        Scenario::clear();
        HandOff::clear();
        ManualClockTest::TearDown();
    }

    // Makes the first request's answer the status, as a launch after an earlier answer would find it.
    static void answered(const char* access) {
        // "asked" marks the question as already put, which takes the request down the path without
        // a prompt. Leaving it out gives the prompting path.
        Scenario::set({{"photos", {{"access", access}, {"asked", true}}}});
    }

    // A member rather than a local, so the folder still exists while TearDown runs.
    TempDir home;
};

// Answers are collected in a vector, not a flag, so that a second callback shows up as an extra
// element.
struct PermissionAnswer {
    std::vector<bool> values;
    bool onMainThread = false;
};

TEST_F(ImgMgrTest, PermissionNotAskedYetAsksAndAnswersOnceOnTheMainQueue) {
    for (const char* access : {"granted", "denied", "limited"}) {
        // Starts the next access value in an empty container, so nothing stored under the previous
        // value carries over.
        TempDir freshHome;
        ASSERT_TRUE(AppContainer::setup(freshHome.path().string()));
        Scenario::set({{"photos", {{"access", access}}}});
        bool alerted = false;
        ImgMgr::setAlbumPermissionAlertPresenter([&](const auto&) { alerted = true; });
        PermissionAnswer answer;
        ImgMgr::getAuthorizationStatusAlbumWithAuthorized([&](bool granted) {
            answer.values.push_back(granted);
            answer.onMainThread = RunLoop::isMainThread();
        });
        // Checked before the run loop is pumped: a callback made inside the call itself would
        // already be in the vector.
        EXPECT_TRUE(answer.values.empty()) << "the prompt answers later";
        ASSERT_TRUE(RunLoop::main().waitFor([&] { return !answer.values.empty(); }));
        // The wait stops at the first answer. Draining lets a queued duplicate run too, so the
        // comparison below also proves that there was just one.
        RunLoop::main().drain();
        // Limited access counts as granted: "granted" and "limited" expect {true}, "denied"
        // expects {false}.
        EXPECT_EQ(answer.values, std::vector<bool>{std::string(access) != "denied"}) << access;
        EXPECT_TRUE(answer.onMainThread);
        EXPECT_FALSE(alerted) << "a refused prompt shows no alert";
    }
}

TEST_F(ImgMgrTest, PermissionAlreadyGrantedAnswersAtOnceOnTheCallingThread) {
    for (const char* access : {"granted", "limited"}) {
        answered(access);
        std::vector<bool> values;
        ImgMgr::getAuthorizationStatusAlbumWithAuthorized([&](bool granted) { values.push_back(granted); });
        // The run loop is not pumped between the call and this check, so an answer put on the
        // queue would leave the vector empty and fail.
        EXPECT_EQ(values, std::vector<bool>{true}) << access;
    }
}

TEST_F(ImgMgrTest, RefusedPermissionRaisesTheAlertWhoseButtonsCancelOrOpenSettings) {
    for (const char* access : {"denied", "restricted"}) {
        answered(access);
        std::vector<ImgMgr::AlbumPermissionAlert> alerts;
        ImgMgr::setAlbumPermissionAlertPresenter([&](const ImgMgr::AlbumPermissionAlert& alert) {
            EXPECT_TRUE(RunLoop::isMainThread());
            // Stored as a copy, because the two button actions are run after the presenter has
            // returned.
            alerts.push_back(alert);
        });
        std::vector<bool> values;
        ImgMgr::getAuthorizationStatusAlbumWithAuthorized([&](bool granted) { values.push_back(granted); });
        ASSERT_EQ(alerts.size(), 1u) << access;
        const auto& alert = alerts[0];
        EXPECT_EQ(alert.title, "");
        EXPECT_EQ(alert.message, "未获得相册权限");
        EXPECT_EQ(alert.settingsActionTitle, "进入设置开启权限");
        EXPECT_EQ(alert.cancelActionTitle, "取消");
        EXPECT_TRUE(values.empty()) << "nothing is answered until a button is pressed";

        // Settings is pressed before cancel on purpose: it must leave the request open, so that
        // the later cancel still delivers the single false.
        alert.openSettings();
        EXPECT_EQ(HandOff::recordedURLs(), std::vector<std::string>{"app-settings:"});
        EXPECT_TRUE(values.empty()) << "the settings button does not answer";
        alert.cancel();
        EXPECT_EQ(values, std::vector<bool>{false});
        // The URL list is compared as a whole, so the entry from "denied" must go before
        // "restricted" adds its own.
        HandOff::clear();
    }
}

// No presenter is installed here, which leaves ImgMgr to show its own UIAlertController. It has to
// come from detail, since root is already presenting that screen.
TEST_F(ImgMgrTest, TheDefaultAlertShowsOverAPresentedScreen) {
    answered("denied");
    auto window = std::make_shared<UIWindow>(UIScreen::mainScreen().bounds());
    auto root = std::make_shared<UIViewController>();
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    auto detail = std::make_shared<UIViewController>();
    detail->modalPresentationStyle = UIModalPresentationStyle::FullScreen;
    root->presentViewController(detail, false, nullptr);
    std::vector<bool> values;
    ImgMgr::getAuthorizationStatusAlbumWithAuthorized([&](bool granted) { values.push_back(granted); });
    advance(1);
    auto alert = std::dynamic_pointer_cast<UIAlertController>(detail->presentedViewController());
    ASSERT_TRUE(alert) << "presented by the screen on top, not refused by the root";
    EXPECT_EQ(alert->message(), "未获得相册权限");
    ASSERT_EQ(alert->actions().size(), 2u);
    EXPECT_EQ(alert->actions()[1]->title(), "取消");
    // Runs the handler directly, as a press would. The title check above makes sure that index 1
    // is the cancel button.
    alert->actions()[1]->handler()(alert->actions()[1]);
    EXPECT_EQ(values, std::vector<bool>{false});
    // Calling the handler by hand involves no button press, so the test takes the alert and the
    // window down itself.
    detail->dismissViewControllerAnimated(false, nullptr);
    window->setHidden(true);
}

// The ratio is width over height. For 1080x1920 it is 0.5625, and 1125 / 0.5625 gives the height
// of 2000. For the very tall case the width is 562.5, and 562.5 / 0.1 gives 5625.
TEST_F(ImgMgrTest, TargetSizeFillsTheScreenWidthAndGuardsAssetsWithoutASize) {
    // 375 points at scale 3: 1125 pixels.
    const struct {
        long width, height;
        CGSize expected;
    } cases[] = {
        {4000, 1000, {4500, 1125}},  // wide: ratio 4 widens the target
        {100, 1000, {562.5, 5625}},  // very tall: ratio 0.1 halves the width
        {1080, 1920, {1125, 2000}}, {1000, 1000, {1125, 1125}},
        {1000, 0, {1125, 1125}},  // no height: a square instead of a division by zero
        {0, 1000, {1125, 1125}},
    };
    for (const auto& c : cases) {
        PhotoAssetRecord record;
        record.pixelWidth = c.width;
        record.pixelHeight = c.height;
        const auto size = ImgMgr::getTargetSizeWithpHAsset(std::make_shared<PHAsset>(record, ""));
        EXPECT_DOUBLE_EQ(size.width, c.expected.width) << c.width << "x" << c.height;
        EXPECT_DOUBLE_EQ(size.height, c.expected.height) << c.width << "x" << c.height;
    }
    // A null asset gets the same square as one without a size.
    EXPECT_EQ(ImgMgr::getTargetSizeWithpHAsset(nullptr), (CGSize{1125, 1125}));
}

UIImagePtr patternImage(int width, int height) {
    auto bitmap = CGImage::create(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Rows are found by the stride, which need not equal four bytes times the width. The
            // casts wrap the values: x = 39 gives 273, stored as 17.
            std::uint8_t* p = bitmap->data() + y * bitmap->stride() + 4 * x;
            p[0] = std::uint8_t(x * 7), p[1] = std::uint8_t(y * 5), p[2] = 90, p[3] = 255;
        }
    // The pixels were changed through the raw pointer, so the bitmap is marked as changed before
    // an image is made from it.
    bitmap->markDirty();
    return UIImage::imageWithCGImage(bitmap);
}

TEST_F(ImgMgrTest, TheAppGroupStoreKeepsBase64LinesOf64WithCRLFAndReadsTolerantly) {
    const auto image = patternImage(40, 30);
    ImgMgr::saveAppGroupImg(image, "smallWidgetBg");
    // Opens the suite directly to see the stored text itself, not what ImgMgr makes of it.
    auto suite = NSUserDefaults::initWithSuiteName(BuildSettings::string("appGroupSuite"));
    ASSERT_TRUE(suite);
    const auto stored = suite->stringForKey("smallWidgetBg");
    ASSERT_TRUE(stored);
    const auto lines = componentsSeparatedByString(*stored, "\r\n");
    // With a single line the loop below would check nothing, so the picture must be large enough
    // to fill several.
    ASSERT_GT(lines.size(), 1u);
    // Writing i + 1 < size leaves out the last line, which may be shorter. A full line of 64
    // characters carries 48 bytes.
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) EXPECT_EQ(lines[i].size(), 64u);
    EXPECT_LE(lines.back().size(), 64u);
    EXPECT_EQ(base64Decode(stringByReplacingOccurrencesOfString(*stored, "\r\n", "")),
              UIImagePNGRepresentation(image));

    const auto read = ImgMgr::getAppGroupDatasWithKey("smallWidgetBg");
    ASSERT_TRUE(read);
    EXPECT_EQ(UIImagePNGRepresentation(read), UIImagePNGRepresentation(image));

    // Written by someone else with other line breaks and stray characters: still read.
    std::string loose = *stored;
    // The asterisk lies outside the base64 alphabet, so reading this back needs a decoder that
    // skips foreign characters as well as white space.
    loose = stringByReplacingOccurrencesOfString(loose, "\r\n", " \n\t*");
    suite->setString(loose, "otherKey");
    ASSERT_TRUE(ImgMgr::getAppGroupDatasWithKey("otherKey"));

    // Covers text that yields no image, empty text and values that are not strings. With stray
    // characters skipped, the first may still decode to some bytes, but they form no picture.
    for (const json& value : {json("not base64 at all"), json(""), json(12), json::array({1})}) {
        suite->setObject(value, "badKey");
        EXPECT_FALSE(ImgMgr::getAppGroupDatasWithKey("badKey")) << value;
    }
    EXPECT_FALSE(ImgMgr::getAppGroupDatasWithKey("neverStored"));

    // Saving null removes the entry. Asking for the object, not a string, shows that no value of
    // another type stays behind.
    ImgMgr::saveAppGroupImg(nullptr, "smallWidgetBg");
    EXPECT_FALSE(suite->objectForKey("smallWidgetBg"));
}

TEST_F(ImgMgrTest, ABuildWithoutACoverFailsAtOnceAndTouchesNothing) {
    const fs::path caches = ImgMgr::filePath();
    // A marker with known content: any write to the still, even by a build that fails later, would
    // change it.
    writeFile(caches / "IMG.JPG", "earlier still");
    std::vector<bool> failures;
    int successes = 0;
    // With neither a readable movie nor a thumbnail there is no source for a cover. The success
    // block accepts any arguments because only its calls are counted.
    ImgMgr::loadVideoInFlashingPhotoWithVideoURL(
        NSURL::fileURLWithPath((home / "missing.mp4").string()), [&](auto&&...) { ++successes; },
        [&](bool noCover) { failures.push_back(noCover); });
    // The flag tells failures apart: true means that no cover was found, while a failed movie
    // write and a refused second build give false.
    EXPECT_EQ(failures, std::vector<bool>{true}) << "on the calling thread, before returning";
    EXPECT_EQ(readFile(caches / "IMG.JPG"), "earlier still");
    EXPECT_FALSE(fs::exists(caches / "image.jpg"));
    EXPECT_FALSE(ImgMgr::isBuildingLivePhoto());
    RunLoop::main().drain();
    EXPECT_EQ(successes, 0);
}

TEST_F(ImgMgrTest, AFallbackStillWithoutAMovieEndsInFailureNotSuccess) {
    // No frame comes from a missing movie, so the thumbnail becomes the cover; the movie cannot be
    // written, and the build fails instead of offering a Live Photo of stale files.
    const auto thumbnail = patternImage(12, 20);
    std::vector<bool> failures;
    int successes = 0;
    ImgMgr::loadVideoInFlashingPhotoWithVideoURLVideoThumbnail(
        NSURL::fileURLWithPath((home / "missing.mp4").string()), thumbnail, [&](auto&&...) { ++successes; },
        [&](bool noCover) { failures.push_back(noCover); });
    RunLoop::main().drain();
    // False, because a cover did exist. The run loop was drained first, so a late success would be
    // counted too.
    EXPECT_EQ(failures, std::vector<bool>{false});
    EXPECT_EQ(successes, 0);
    EXPECT_FALSE(ImgMgr::isBuildingLivePhoto());
    const auto cover =
        UIImage::imageWithContentsOfFile((fs::path(ImgMgr::filePath()) / "image.jpg").string());
    ASSERT_TRUE(cover);
    // The comparison holds only if the cover was stored without loss, despite the ".jpg" in its
    // name.
    EXPECT_EQ(UIImagePNGRepresentation(cover), UIImagePNGRepresentation(thumbnail));
}

TEST_F(ImgMgrTest, ThumbnailsOfAMissingMovieAreThePlaceholder) {
    const auto none = ImgMgr::getQVThumbnailImageFromVideo(std::nullopt);
    const auto missing = ImgMgr::getQVThumbnailImageFromVideo((home / "missing.mov").string());
    EXPECT_EQ(none, missing) << "both are the named placeholder image (or both absent without resources)";
}

// --- With the pair writers: a real clip -------------------------------------------------------------------

// A clip from the ffmpeg command line: 64x112, 3 s at 10 fps, black until 1.4 s and white from then
// on (one key frame, at 0 s), with a tone, stored rotated a quarter turn.
std::string makeClip(const fs::path& folder) {
    const auto upright = (folder / "upright.mp4").string();
    const auto path = (folder / "source.mp4").string();
    // This ffmpeg writes the rotation only when copying streams, hence the second step.
    const std::string command =
        "ffmpeg -nostdin -loglevel error -y -f lavfi -i color=c=black:s=64x112:r=10:d=3 "
        "-f lavfi -i sine=frequency=440:duration=3 "
        "-vf \"drawbox=x=0:y=0:w=64:h=112:color=white:t=fill:enable='gte(t,1.4)'\" "
        "-pix_fmt yuv420p -c:v libx264 -c:a aac -shortest '" +
        upright + "' && ffmpeg -nostdin -loglevel error -y -i '" + upright +
        "' -c copy -metadata:s:v:0 rotate=90 '" + path + "'";
    // The commands are joined by &&, so a zero status means that both succeeded. An empty path
    // reports failure, and callers check it first.
    return std::system(command.c_str()) == 0 ? path : "";
}

struct BuildOutcome {
    int successes = 0;
    std::vector<bool> failures;
    PHLivePhotoPtr livePhoto;
    bool isHasAudio = false;
    bool onMainThread = false;
};

// From the clip's URL, or (byAsset) from an asset over it with no URL, as the makers call it.
void build(const std::string& clip, BuildOutcome& outcome, bool byAsset = false) {
    // The blocks hold outcome by reference and may run after build() returns, so the caller must
    // keep it alive until the answer has come.
    auto success = [&outcome](const PHLivePhotoPtr& livePhoto, const json&, bool isHasAudio) {
        ++outcome.successes;
        outcome.livePhoto = livePhoto;
        outcome.isHasAudio = isHasAudio;
        outcome.onMainThread = RunLoop::isMainThread();
    };
    auto failure = [&outcome](bool noCover) { outcome.failures.push_back(noCover); };
    if (byAsset)
        ImgMgr::loadVideoInFlashingPhotoWithVideoURLVideoAssetVideoThumbnail(
            std::nullopt, AVURLAsset::URLAssetWithURL(clip), nullptr, success, failure);
    else
        ImgMgr::loadVideoInFlashingPhotoWithVideoURL(NSURL::fileURLWithPath(clip), success, failure);
}

TEST_F(ImgMgrTest, ALivePhotoBuiltFromAClipIsSavedAsOneAssetWithBothFiles) {
    const auto clip = makeClip(home.path());
    ASSERT_FALSE(clip.empty());
    BuildOutcome outcome;
    build(clip, outcome);
    // Either answer ends the wait, so a failed build is reported by the checks below instead of by
    // a timeout.
    ASSERT_TRUE(RunLoop::main().waitFor([&] { return outcome.successes + outcome.failures.size() > 0; }, 60));
    RunLoop::main().drain();
    ASSERT_EQ(outcome.successes, 1);
    EXPECT_TRUE(outcome.failures.empty());
    EXPECT_TRUE(outcome.isHasAudio);
    EXPECT_TRUE(outcome.onMainThread);
    EXPECT_FALSE(ImgMgr::isBuildingLivePhoto());

    // The cover is the frame at exactly half the duration, upright.
    const fs::path caches = ImgMgr::filePath();
    const auto cover = UIImage::imageWithContentsOfFile((caches / "image.jpg").string());
    ASSERT_TRUE(cover);
    // The clip is encoded at 64x112 and stored with a quarter turn, so upright it is 112x64 and
    // (56, 32) is its centre.
    EXPECT_EQ(cover->size(), (CGSize{112, 64}));
    std::uint8_t rgba[4];
    cover->CGImage()->pixelRGBA(56, 32, rgba);
    EXPECT_GT(rgba[0], 200) << "the white frame of 1.5 s, not the key frame at 0 s";

    const auto still = LivePhotoPairReader::inspectStillAtPath((caches / "IMG.JPG").string());
    const auto movie = LivePhotoPairReader::inspectMovieAtPath((caches / "IMG.MOV").string());
    ASSERT_TRUE(still && movie);
    EXPECT_TRUE(LivePhotoPairReader::isLivePhotoPair(*still, *movie));
    ASSERT_TRUE(outcome.livePhoto);
    EXPECT_EQ(outcome.livePhoto->contentIdentifier(), *still->contentIdentifier);
    EXPECT_TRUE(NSUUID::isValidUUIDString(*still->contentIdentifier));

    // Waits on a future without pumping the run loop: an answer that needed the main queue would
    // never arrive here.
    std::promise<std::pair<bool, bool>> saved;
    ImgMgr::exportLivePhotoInFlashingPhotoWithSuccessBlock([&](bool ok) {
        saved.set_value({ok, RunLoop::isMainThread()});
    });
    const auto [ok, savedOnMain] = saved.get_future().get();
    EXPECT_TRUE(ok);
    EXPECT_FALSE(savedOnMain) << "the library's queue; callers hop to the main queue";

    const auto assets = PHAsset::fetchAssetsWithOptions(std::nullopt);
    ASSERT_EQ(assets.count(), 1u);
    const auto asset = assets.firstObject();
    EXPECT_EQ(asset->mediaSubtypes(), PHAssetMediaSubtypePhotoLive);
    EXPECT_EQ(PHAssetResource::assetResourcesForAsset(asset).size(), 2u);
    EXPECT_EQ(asset->record().contentIdentifier, *still->contentIdentifier);
    EXPECT_EQ(readFile(asset->videoFilePath()), readFile(caches / "IMG.MOV"));

    // Checked by an independent reader too.
    const std::string command = "exiftool -s3 -MediaGroupUUID '" + asset->photoFilePath() + "' > '" +
                                (home / "exif.txt").string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    // The -s3 option prints the bare value and a line feed, hence the one added to the expected
    // text.
    EXPECT_EQ(readFile(home / "exif.txt"), *still->contentIdentifier + "\n");
}

TEST_F(ImgMgrTest, ASecondBuildWhileOneRunsIsRefused) {
    const auto clip = makeClip(home.path());
    ASSERT_FALSE(clip.empty());
    BuildOutcome first, second;
    // Started on a worker, so that this thread is free to attempt the second build meanwhile.
    std::thread worker([&] { build(clip, first, /*byAsset=*/true); });
    // The first build holds the guard from its start until its Live Photo answer, which comes on the
    // main queue and so cannot arrive before this thread lets it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Uses the real steady clock, as the fixture's manual clock does not move by itself while this
    // loop spins.
    while (!ImgMgr::isBuildingLivePhoto() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    // The comma expression joins the worker only when the check fails. Otherwise the early return
    // would destroy a joinable thread and end the whole process.
    ASSERT_TRUE(ImgMgr::isBuildingLivePhoto()) << (worker.join(), "the first build never started");
    build(clip, second);
    // Checked without pumping the run loop: the refusal comes during the call.
    EXPECT_EQ(second.failures, std::vector<bool>{false});
    EXPECT_EQ(second.successes, 0);
    // Joining before first is read keeps this thread from reading it while the worker might still
    // write a failure.
    worker.join();
    ASSERT_TRUE(RunLoop::main().waitFor([&] { return first.successes > 0 || !first.failures.empty(); }, 60));
    RunLoop::main().drain();
    EXPECT_EQ(first.successes, 1);
    EXPECT_FALSE(ImgMgr::isBuildingLivePhoto());
}

}  // namespace
