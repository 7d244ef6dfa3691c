// The template export screen: composing a package over a photo, the failure of a bad package, a screen
// released mid-way, keeping the movie in "MyMake", and saving only its own Live Photo pair.

#include <filesystem>
#include <limits>

#include <gtest/gtest.h>

#include "Common/FileToolMgr.hpp"
#include "Creation/ExportVideoAndPlayViewController.hpp"
#include "Media/ImgMgr.hpp"
#include "Modules/Creation/CreationTestSupport.hpp"
#include "Modules/Creation/TemplateArchiveFixtures.hpp"
#include "Photos/LivePhotoPairReader.hpp"
#include "Photos/PHAsset.hpp"
#include "Photos/PHPhotoLibrary.hpp"
#include "UIKit/SVProgressHUD.hpp"

namespace {

namespace fs = std::filesystem;
using template_fixtures::Package;

// Runs the template export screen through its stages: pushing it starts the composition, the
// finished movie is copied into the "MyMake" folder, a Live Photo pair is built from it, and a tap
// on the save button puts that pair into the photo library. Each stage is awaited before the next,
// since the later ones need its result. The tests judge the outcome from the buttons, the library
// and sorted listings of the two folders, sorted because a directory is read in no fixed order.
// The last two tests call the screen's placement and file-keeping functions directly, without a
// screen.
std::vector<std::string> entriesOf(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class ExportScreenTest : public CreationScreenTest {
protected:
    void SetUp() override {
        CreationScreenTest::SetUp();
        temple = FileToolMgr::getTempleDesSavePathInDocument();
        myMake = FileToolMgr::getMyMakeSavePathInDoc();
        // A plain root controller, so that the export screen lies above something and can be
        // popped.
        showRoot(std::make_shared<UIViewController>());
    }
    void TearDown() override {
        // The library is shared by the process; without the reset, the next test's count of saved
        // assets would not start from zero.
        PHPhotoLibrary::resetSharedPhotoLibrary();
        CreationScreenTest::TearDown();
    }
    static UIImagePtr photo() {
        CGImageRef image = CGImage::create(64, 64);
        // The stride is in bytes, so a quarter of it is the pixels in a row, padding included.
        // Times 64 rows this fills the whole buffer; a stride of 256 gives 4096 pixels.
        std::fill_n(reinterpret_cast<std::uint32_t*>(image->data()), image->stride() / 4 * 64, 0xFF2266EEu);
        image->markDirty();
        return UIImage::imageWithCGImage(image);
    }
    std::shared_ptr<ExportVideoAndPlayViewController> push(const std::string& id, const Package& package) {
        // An existing folder is used as it is, so a second push with the same id ignores its
        // package argument and composes from the files already there.
        if (!fs::exists(fs::path(temple) / id))
            template_fixtures::writePackageFiles(fs::path(temple) / id, package);
        auto screen = std::make_shared<ExportVideoAndPlayViewController>();
        screen->bgImg = photo();
        const std::string folder = temple + "/" + id;
        screen->mvColorPath = folder + "/mvRGB.mp4";
        screen->mvMaskPath = folder + "/mvAlpha.mp4";
        screen->mvJsonPath = folder + "/mvJson.json";
        // The export path does not depend on the id, so one make's movie takes the place of the
        // last one's in this folder.
        screen->exportPlayPath = temple + "/dodoradaduExport.mp4";
        // The photo and the paths are set before the push, because the screen starts to work with
        // them as soon as it is shown.
        navigation->pushViewController(screen, false);
        RunLoop::main().drain();
        return screen;
    }
    void waitForFinish(const std::shared_ptr<ExportVideoAndPlayViewController>& screen) {
        // The back button comes on after a failure as well as a success. The save button stays off
        // after a failure, so waiting for that one would time out.
        waitUntil([&] { return screen->mainView->backBtn->isEnabled(); }, 60);
    }
    void waitForBuild(const std::shared_ptr<ExportVideoAndPlayViewController>& screen) {
        // Both flags are needed: not processing is also true before a build has begun, and the
        // second one tells that a pair exists.
        waitUntil([&] { return !screen->isProcessingLivePhoto && screen->isGenerateLivePhoto; }, 60);
    }
    std::size_t savedCount() { return PHAsset::fetchAssetsWithOptions(std::nullopt).count(); }
    void tapSaveAndWait(const std::shared_ptr<ExportVideoAndPlayViewController>& screen, std::size_t count) {
        SCOPED_TRACE("save " + std::to_string(count));
        tapView(screen->mainView->saveAlbumBtn);

        // The count is the library's total, not an increase. Waiting for the button as well means
        // that a following tap does not land on a disabled one.
        waitUntil([&] { return savedCount() == count && screen->mainView->saveAlbumBtn->isEnabled(); }, 60);
    }

    std::string temple;
    std::string myMake;
};

TEST_F(ExportScreenTest, ComposesKeepsBuildsAndSaves) {
    auto screen = push("t1", {});
    // Until the finish: the loading animation over everything, both buttons off.
    ASSERT_TRUE(screen->lottieLoadingView);
    EXPECT_TRUE(screen->lottieLoadingView->superview());
    EXPECT_FALSE(screen->mainView->backBtn->isEnabled());
    EXPECT_FALSE(screen->mainView->saveAlbumBtn->isEnabled());
    // On a screen of 375 by 812 the player starts a third of the way across and down and takes
    // half of each dimension.
    EXPECT_EQ(screen->mainView->avPlayerV->avLayer->frame(), CGRectMake(125, 812 / 3.0, 187.5, 406));
    // A square as wide as the screen, centred vertically, so its top is at 218.5.
    EXPECT_EQ(screen->mainView->bgCoverIV->frame(), CGRectMake(0, (812 - 375) / 2.0, 375, 375));
    // Centred, as (375 - 300) / 2 is 37.5, with 52 points left beneath it; the top is at 715.
    EXPECT_EQ(screen->mainView->saveAlbumBtn->frame(), CGRectMake(37.5, 812 - 52 - 45, 300, 45));

    waitForFinish(screen);
    EXPECT_TRUE(screen->mainView->saveAlbumBtn->isEnabled());
    EXPECT_TRUE(fs::exists(temple + "/dodoradaduExport.mp4"));
    EXPECT_EQ(entriesOf(myMake), std::vector<std::string>{"dodoradaduExport.mp4"});
    // The kept movie is a byte-for-byte copy, and the export stays in place, where the screen goes
    // on playing it.
    EXPECT_EQ(readFile(myMake + "/dodoradaduExport.mp4"), readFile(temple + "/dodoradaduExport.mp4"));
    // The pair is built after the finish, and the save needs it, so the first tap has to wait for
    // this.
    waitForBuild(screen);

    // Each tap saves the pair once more, each announced.
    tapSaveAndWait(screen, 1);
    EXPECT_TRUE(onScreen(ExportVideoAndPlayViewController::kSavedText));
    settle(2);  // the pop-up takes the screen's touches until it has gone
    EXPECT_FALSE(onScreen(ExportVideoAndPlayViewController::kSavedText));
    tapSaveAndWait(screen, 2);
    const auto asset = PHAsset::fetchAssetsWithOptions(std::nullopt).firstObject();
    EXPECT_EQ(asset->mediaSubtypes(), PHAssetMediaSubtypePhotoLive);

    // A second make keeps both movies.
    navigation->popViewControllerAnimated(false);
    settle();
    // The package folder of the first make is used again; what matters is that the new movie does
    // not replace the kept one. In the listing "-2" comes first because '-' sorts before '.'.
    auto second = push("t1", {});
    waitForFinish(second);
    EXPECT_EQ(entriesOf(myMake),
              (std::vector<std::string>{"dodoradaduExport-2.mp4", "dodoradaduExport.mp4"}));
}

TEST_F(ExportScreenTest, BadPackagesFailOrComposeSilently) {
    struct Case {
        const char* id;
        Package package;
        // Whether a movie is expected. It decides the state of the save button, the number of kept
        // files and whether the failure toast is looked for.
        bool made;
    };
    const Case cases[] = {
        {"mismatched", {1, true, true}, false},
        // Its colour movie opens but gives no picture: no black movie passes as a make.
        {"noPicture", {.noPicture = true}, false},
        {"silent", {1, false, false}, true},
        {"noPlacement", {1, true, false, ""}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        // Each case counts kept files from zero. The next line asks for the folder again after its
        // removal, because listing a missing folder throws.
        fs::remove_all(myMake);
        FileToolMgr::getMyMakeSavePathInDoc();
        auto screen = push(c.id, c.package);
        waitForFinish(screen);
        // The loading animation has to go in both outcomes, or a failed make would leave the
        // screen covered.
        EXPECT_FALSE(screen->lottieLoadingView->superview());
        EXPECT_EQ(screen->mainView->saveAlbumBtn->isEnabled(), c.made);
        EXPECT_EQ(entriesOf(myMake).size(), c.made ? 1u : 0u);
        if (!c.made) {
            EXPECT_TRUE(SVProgressHUD::isVisible());
            EXPECT_EQ(SVProgressHUD::sharedView()->statusLabel()->text(),
                      ExportVideoAndPlayViewController::kFailedToast);
        } else if (!c.package.sound) {
            // Lists the kinds of stream in the export; a package without sound must give a movie
            // with no audio stream at all, not a failure.
            EXPECT_EQ(
                media_fixtures::ffprobeStreams(temple + "/dodoradaduExport.mp4", "codec_type").find("audio"),
                std::string::npos);
        }
        navigation->popViewControllerAnimated(false);
        settle(2);
    }
}

TEST_F(ExportScreenTest, AScreenReleasedMidWayCancelsItsComposition) {
    // Stands for a movie that a later make has written to the same export path. The cancelled
    // composition must neither overwrite nor delete it.
    writeFile(temple + "/dodoradaduExport.mp4", "the later make's movie");
    std::vector<int> finishes;
    // Observing starts before the push, so the finish cannot be missed.
    auto token = NSNotificationCenter::defaultCenter().addObserverForName(
        AlphaVideoCombineImgFinishNotification, nullptr, nullptr, [&](const NSNotification& n) {
            // A notification without the success key is recorded as -1, which keeps it apart from
            // the reported failure, 0.
            finishes.push_back(n.userInfo.value(AlphaVideoCombineImgFinishSuccessKey, -1));
        });
    {
        auto screen = push("long", {3, true, false});
        // The pop takes the screen off the navigation stack, the drain runs what is queued, and
        // the end of this block drops the test's own pointer, so the screen can go while its
        // three-second composition is under way.
        navigation->popViewControllerAnimated(false);
        RunLoop::main().drain();
    }
    waitUntil([&] { return !finishes.empty(); }, 60);
    // Exactly one finish is posted, and it reports failure even though the screen is gone.
    EXPECT_EQ(finishes, std::vector<int>{0});
    EXPECT_EQ(readFile(temple + "/dodoradaduExport.mp4"), "the later make's movie");
    EXPECT_TRUE(entriesOf(myMake).empty());
    // Just the later movie and the package folder are left, so the cancelled composition leaves no
    // partial file behind.
    EXPECT_EQ(entriesOf(temple), (std::vector<std::string>{"dodoradaduExport.mp4", "long"}));
}

TEST_F(ExportScreenTest, SaveAfterAnotherBuildSavesThisScreensOwnPair) {
    auto screen = push("t1", {});
    waitForFinish(screen);
    waitForBuild(screen);
    // Read while the shared still is this screen's own; the other build below writes to the same
    // files.
    const std::string own =
        *LivePhotoPairReader::inspectStillAtPath(ImgMgr::filePath() + "/IMG.JPG")->contentIdentifier;

    // Another maker builds its own pair from a two-second movie into the shared Caches files.
    media_fixtures::ClipSettings clip;
    // Twice the length of the screen's own movie, so the duration tells the two apart at the end.
    clip.seconds = 2;
    const std::string other = temple + "/other.mp4";
    ASSERT_EQ(media_fixtures::makeClip(other, clip), "");
    std::string otherId;
    ImgMgr::loadVideoInFlashingPhotoWithVideoURL(
        NSURL::fileURLWithPath(other),
        [&](const PHLivePhotoPtr& live, const nlohmann::json&, bool) { otherId = live->contentIdentifier(); },
        [](bool) {});
    // The identifier is filled in by the completion callback, so a non-empty one means that the
    // other pair is complete.
    waitUntil([&] { return !otherId.empty(); }, 60);
    // Were the two identifiers equal, the comparison after the save would prove nothing.
    ASSERT_NE(otherId, own);

    tapSaveAndWait(screen, 1);
    const auto asset = PHAsset::fetchAssetsWithOptions(std::nullopt).firstObject();
    EXPECT_NE(asset->record().contentIdentifier, otherId);
    const auto movie = LivePhotoPairReader::inspectMovieAtPath(asset->videoFilePath());
    ASSERT_TRUE(movie);
    // Accepts 0.8 to 1.2 seconds, which leaves out the other maker's two.
    EXPECT_NEAR(movie->duration, 1, 0.2) << "the export's own one-second movie, not the other maker's";
}

TEST_F(ExportScreenTest, AlreadyMadeModePlaysAndSavesAKeptMovieWithoutKeepingIt) {
    media_fixtures::ClipSettings clip;
    clip.audio = true;
    ASSERT_EQ(media_fixtures::makeClip(myMake + "/kept.mp4", clip), "");
    auto screen = std::make_shared<ExportVideoAndPlayViewController>();
    // Set before the push, as it makes the screen play the given movie instead of composing one.
    screen->isAleradyMaked = true;
    screen->exportPlayPath = myMake + "/kept.mp4";
    navigation->pushViewController(screen, false);
    RunLoop::main().drain();
    // Nothing is composed in this mode, so there is neither a composer nor a photo cover, and the
    // back button works at once. A Live Photo pair is still built, which is why the test waits for
    // the build but not for a finish.
    EXPECT_FALSE(screen->exportVideoMgr);
    EXPECT_FALSE(screen->mainView->bgCoverIV);
    EXPECT_TRUE(screen->mainView->backBtn->isEnabled());
    waitForBuild(screen);
    tapSaveAndWait(screen, 1);
    // A copy kept again would show up here as a second file.
    EXPECT_EQ(entriesOf(myMake), std::vector<std::string>{"kept.mp4"});
}

TEST(ExportPlacementTest, PlacementFromTheJSONFile) {
    TempDir dir;
    // Valid JSON whose data is 10000 nested arrays instead of an object: reading it must cope with
    // the depth and yield zeros. The string is a local of its own because the table below keeps
    // just a pointer into it.
    const std::string deep = R"({"data": )" + std::string(10000, '[') + std::string(10000, ']') + "}";
    struct Case {
        const char* json;  // nullptr: no file
        CGPoint point;
        CGSize size;
    };
    // The x value is scaled by 0.695, so 100 becomes 69.5, while y and the size are taken as they
    // are. Numbers written as text count too; text that is no number, one too large such as
    // "1e999", null and missing keys each give 0. For x the limit to single precision comes before
    // the scaling, hence the largest float times 0.695.
    const Case cases[] = {
        {R"({"data": {"x": 100, "y": 300, "width": 720, "height": 900}})", {69.5, 300}, {720, 900}},
        {R"({"data": {"x": "100", "y": "300.5"}})", {69.5, 300.5}, {0, 0}},
        {R"({"data": {"x": "abc", "y": "1e999", "width": null}})", {0, 0}, {0, 0}},
        // Beyond single precision: the nearest end of its range.
        {R"({"data": {"x": 1e300, "height": -1e300}})",
         {std::numeric_limits<float>::max() * 0.695f, 0},
         {0, -std::numeric_limits<float>::max()}},
        {R"({"nodata": 1})", {0, 0}, {0, 0}},
        {"not json", {0, 0}, {0, 0}},
        {deep.c_str(), {0, 0}, {0, 0}},
        {nullptr, {0, 0}, {0, 0}},
    };
    for (const auto& c : cases) {
        const auto path = dir / "mvJson.json";
        // The cases share one path, so the file of the case before is removed; otherwise the case
        // without a file would read it.
        std::filesystem::remove(path);
        if (c.json) writeFile(path, c.json);
        const auto p = ExportVideoAndPlayViewController::placementFromJSONFile(path.string());
        // The deeply nested text is over 20000 characters long, so the trace shows no more than
        // the first 40.
        SCOPED_TRACE(c.json ? std::string(c.json).substr(0, 40) : "no file");
        // The tolerance is for the rounding of the scaling by 0.695; y and the size are not scaled
        // and are compared exactly.
        EXPECT_NEAR(p.point.x, c.point.x, 1e-4);
        EXPECT_EQ(p.point.y, c.point.y);
        EXPECT_EQ(p.size, c.size);
    }
}

TEST(ExportKeepTest, KeptMoviesTakeTheNextFreeName) {
    TempDir dir;
    writeFile(dir / "movie.mp4", "movie");
    writeFile(dir / "dodoradaduExport.mp4", "first");
    writeFile(dir / "dodoradaduExport-2.mp4", "second");
    // The plain name and "-2" are taken, so the copy becomes "-3"; numbering starts at 2 because
    // the plain name counts as the first.
    const auto kept = ExportVideoAndPlayViewController::keepMovieInFolder((dir / "movie.mp4").string(),
                                                                          dir.path().string());
    ASSERT_TRUE(kept);
    EXPECT_EQ(*kept, (dir / "dodoradaduExport-3.mp4").string());
    // The movie already kept under the plain name is left untouched.
    EXPECT_EQ(readFile(dir / "dodoradaduExport.mp4"), "first");
    EXPECT_EQ(readFile(*kept), "movie");
    // A source that does not exist gives an empty result instead of a path.
    EXPECT_FALSE(ExportVideoAndPlayViewController::keepMovieInFolder((dir / "none.mp4").string(),
                                                                     dir.path().string()));
}

}  // namespace
