// The download roads against a loopback backend and the photo-library stand-in: the static image save
// (fresh, cached, failed, unreadable, cut short, refused), the avatar card, the couple set's two saves,
// the live road ending in one Live Photo asset, with its cache (a cached video cut short is fetched
// again in the same tap), failures and refusals, and the removal of cut-off downloads' leftovers.

#include <algorithm>

#include <gtest/gtest.h>

#include <filesystem>

#include "Backend/NetDataMgr.hpp"
#include "DownloadTestSupport.hpp"
#include "Foundation/WorkFiles.hpp"
#include "MineShare/ShareCustomizeView.hpp"
#include "Photos/LivePhotoPairReader.hpp"
#include "Photos/PhotoLibraryStore.hpp"
#include "Photos/PhotosTypes.hpp"
#include "SDKs/UmengAnalytics.hpp"
#include "UIKit/UIImageView.hpp"

namespace fs = std::filesystem;

namespace {

// Holds one view model for each test, so a second download in a test meets whatever the first left
// in it and on disk.
class DownloadRoadTest : public DownloadTest {
protected:
    void SetUp() override {
        DownloadTest::SetUp();
        vm = PhotoDetailViewModel::create();
    }
    void TearDown() override {
        vm.reset();
        DownloadTest::TearDown();
    }

    // A free static download of the address in the host view, as the static pager starts it.
    bool startStatic(const std::string& url, bool avatar = false) {
        // The fields are written directly, without a tap or gate. sourceUrlStr matters beyond the
        // start: finish() uses it to ask whether this static save is still running.
        vm->isStaticPaperFlag = true;
        vm->isAvatar = avatar;
        vm->lottieLoadingView = loader;
        vm->superView = host->view();
        vm->setImgId("s1");
        vm->imgUrl = url;
        vm->sourceUrlStr = url;
        vm->rootVC = host;
        return vm->executeDownloadLivePhotoWithIsDirectly(true);
    }
    // A free live download of the item in the host view, as the live detail starts it.
    bool startLive(const std::string& id, const std::string& still = "") {
        // The static and avatar flags are not touched, so this relies on a view model that has not
        // been through startStatic.
        vm->lottieLoadingView = loader;
        vm->superView = host->view();
        vm->setImgId(id);
        vm->imgUrl = still;
        vm->sourceUrlStr = still;
        vm->rootVC = host;
        return vm->executeDownloadLivePhotoWithIsDirectly(true);
    }
    // Runs the main loop (real time, for the transfers and the library) until the download has ended.
    void finish() {
        // Live downloads and static saves are tracked separately, the latter by address, so both
        // must be over. The extra turn afterwards runs blocks that the ending has queued.
        waitUntil([&] { return !vm->isDownloadRunning() && !vm->isStaticSaveRunning(vm->sourceUrlStr); }, 60);
        advance(0);
    }
    // Takes the name from the same function as the download code, so a file written here
    // beforehand is found as a cached one.
    std::string fileFor(const char* folderName, const std::string& url) const {
        return stringByAppendingPathComponent(folder(folderName), NetDataMgr::localFileNameForURL(url));
    }

    // A picture with detail in every block, so that half its file is half its picture.
    static CGImageRef detailedPicture() {
        auto bitmap = CGImage::create(120, 160);
        std::uint32_t seed = 7;
        for (int y = 0; y < 160; ++y) {
            // The stride is in bytes, so the row's start is worked out on the byte pointer before
            // the cast to 32-bit pixels.
            auto* row = reinterpret_cast<std::uint32_t*>(bitmap->data() + y * bitmap->stride());
            for (int x = 0; x < 120; ++x) {
                // A fixed seed makes the noise the same in every run. The unsigned product wraps
                // on overflow, which is well defined; the shift then fills the three colour bytes
                // and leaves the top byte for the opaque alpha.
                seed = seed * 1664525u + 1013904223u;
                row[x] = 0xff000000u | (seed >> 8);
            }
        }
        // The pixels were written straight into the image's memory, so the image has to be told of
        // the change before it is encoded.
        bitmap->markDirty();
        return bitmap;
    }
    // A failed encoding gives an empty string, which would make the jpeg row fail as an unreadable
    // file.
    static std::string detailedJpegBytes() { return encodeJPEG(detailedPicture(), 90).value_or(""); }
    static std::string detailedPngBytes() { return encodePNG(detailedPicture()).value_or(""); }
    static std::string halfOf(const std::string& bytes) { return bytes.substr(0, bytes.size() / 2); }
    // The clip with its movie box first, as the backend keeps its files.
    static std::string faststartClipBytes() {
        // The clip is made once and then shared by the tests in this process. The bytes are read
        // before the temporary folder goes out of scope.
        static const std::string bytes = [] {
            TempDir dir;
            const std::string path = (dir / "clip.mp4").string();
            // makeClip returns an error text, so an empty string means success.
            EXPECT_EQ(media_fixtures::makeClip(path, {.seconds = 1, .audio = true, .faststart = true}), "");
            return readFile(path);
        }();
        return bytes;
    }

    PhotoDetailViewModelPtr vm;
};

// --- Static ----------------------------------------------------------------------------------------------

struct StaticCase {
    const char* name;
    const char* photos;
    const char* servedBody;  // null: the address answers 404
    const char* cachedBody;  // null: nothing on disk before
    bool saved;
    // Requests made by the download itself, leaving out the one the pop-up makes for its share
    // row.
    int fetches;
    // Whether the file is still in the download folder at the end. In the rows below that is so
    // exactly when the picture was saved.
    bool fileLeft;
};

class StaticRoad : public DownloadRoadTest, public ::testing::WithParamInterface<StaticCase> {};

TEST_P(StaticRoad, EndsInTheResultPopUpOrAFailureToast) {
    const auto& c = GetParam();
    usePhotos(c.photos);
    // Maps the short names of the table to real bytes; a word it does not know is served or cached
    // as it stands, so "garbage" becomes the file's content.
    auto body = [&](const std::string& which) {
        if (which == "png") return pictureBytes();
        if (which == "jpeg") return detailedJpegBytes();
        // Half the file, as the backend's truncate fault serves it.
        if (which == "half png") return halfOf(detailedPngBytes());
        if (which == "half jpeg") return halfOf(detailedJpegBytes());
        return which;
    };
    if (c.servedBody) serveFile("/img/w.png", body(c.servedBody));
    const std::string url = server.url("/img/w.png");
    const std::string file = fileFor(PhotoDetailViewModel::kStaticDownloadFolder, url);
    if (c.cachedBody) {
        // The download has not run yet, so its folder may not exist.
        fs::create_directories(fs::path(file).parent_path());
        writeFile(file, body(c.cachedBody));
    }

    ASSERT_TRUE(startStatic(url));
    finish();
    advance(0.1);
    // A saved picture is shown again by the pop-up's share row, through the image cache: one more
    // request, made when the pop-up appears, which may still be on its way.
    const int expectedHits = c.fetches + (c.saved ? 1 : 0);
    // The result of the wait is not used, because the next line compares the exact count and so
    // also catches a request too many. For "fetched" that is 1 + 1 = 2, for "cached" 0 + 1 = 1,
    // and for a refusal 0.
    RunLoop::main().waitFor([&] { return hitsOf("/img/w.png") >= expectedHits; }, 10);
    EXPECT_EQ(hitsOf("/img/w.png"), expectedHits);
    EXPECT_EQ(assets().size(), c.saved ? 1u : 0u);
    EXPECT_EQ(fs::exists(file), c.fileLeft);
    EXPECT_FALSE(loader->superview()) << "the loader is removed";
    if (c.saved) {
        ASSERT_EQ(popUps().size(), 1u);
        EXPECT_TRUE(toasts().empty());
        EXPECT_EQ(popUps()[0]->shareV->shareImgStr, url);
        // The pop-up holds its controller weakly, so it is locked for the comparison.
        EXPECT_EQ(popUps()[0]->rootVC.lock(), host);
        EXPECT_EQ(assets()[0]->mediaType(), PHAssetMediaTypeImage);
    } else {
        EXPECT_TRUE(popUps().empty());
        EXPECT_EQ(toasts(), (std::vector<std::pair<std::string, bool>>{{"下载失败", false}}));
        advance(1.1);
        EXPECT_TRUE(toasts().empty()) << "the toast goes after one second";
    }
}

// An unusable file in the cache ends the static save with a failure and is deleted, without a
// fetch in the same tap, unlike the live road below. With access refused nothing is requested, so
// the permission is settled before the transfer.
INSTANTIATE_TEST_SUITE_P(
    Cases, StaticRoad,
    ::testing::Values(StaticCase{"fetched", "granted", "png", nullptr, true, 1, true},
                      StaticCase{"cached", "granted", nullptr, "png", true, 0, true},
                      StaticCase{"fetchFails", "granted", nullptr, nullptr, false, 1, false},
                      StaticCase{"notAPicture", "granted", "<html>oops</html>", nullptr, false, 1, false},
                      StaticCase{"cachedNotAPicture", "granted", nullptr, "garbage", false, 0, false},
                      StaticCase{"fetchedJpeg", "granted", "jpeg", nullptr, true, 1, true},
                      StaticCase{"truncatedJpeg", "granted", "half jpeg", nullptr, false, 1, false},
                      StaticCase{"truncatedPng", "granted", "half png", nullptr, false, 1, false},
                      StaticCase{"cachedTruncatedJpeg", "granted", nullptr, "half jpeg", false, 0, false},
                      StaticCase{"accessRefused", "denied", "png", nullptr, false, 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DownloadRoadTest, AnAvatarEndsWithTheSavedCardForOneSecond) {
    serveFile("/img/avatar.png", pictureBytes());
    ASSERT_TRUE(startStatic(server.url("/img/avatar.png"), /*avatar=*/true));
    // Only the end of the save is awaited, so the card's second has hardly begun when it is looked
    // up.
    finish();
    EXPECT_TRUE(popUps().empty());
    auto cards = shown<ShareCustomizeView>();
    ASSERT_EQ(cards.size(), 1u);
    EXPECT_EQ(cards[0]->frame(), UIScreen::mainScreen().bounds());
    EXPECT_EQ(cards[0]->shareStatusLab->text(), "已保存到相册");
    advance(0.9);
    EXPECT_EQ(shown<ShareCustomizeView>().size(), 1u);
    advance(0.2);
    EXPECT_TRUE(shown<ShareCustomizeView>().empty());
}

TEST_F(DownloadRoadTest, CoupleSetSavesTwoImagesEachWithWhatItWasStartedWith) {
    serveFile("/img/left.png", pictureBytes());
    // The extra zero bytes come after the end of the PNG, so the two files differ while both
    // decode to the same picture.
    serveFile("/img/right.png", pictureBytes() + std::string(16, '\0'));
    auto couples = std::make_shared<UIViewController>();
    couples->view()->setFrame(host->view()->bounds());
    // Placed inside the host view, so what the saves show can be looked up among the subviews of
    // couples.
    host->view()->addSubview(couples->view());
    // The two saves overlap and get different views. Each must use the view and address it was
    // started with, not fields the other one may have changed.
    ASSERT_TRUE(vm->saveStaticImageWithSourceUrl(server.url("/img/left.png"), nullptr, couples));
    ASSERT_TRUE(vm->saveStaticImageWithSourceUrl(server.url("/img/right.png"), couples->view(), couples));
    EXPECT_FALSE(vm->saveStaticImageWithSourceUrl(server.url("/img/right.png"), couples->view(), couples))
        << "the same picture is not saved twice at once";
    waitUntil([&] { return assets().size() == 2; }, 30);
    // The second asset can appear before the saves have finished their own ending, so the end of
    // each run is awaited as well.
    waitUntil([&] {
        return !vm->isStaticSaveRunning(server.url("/img/left.png")) &&
               !vm->isStaticSaveRunning(server.url("/img/right.png"));
    });
    std::vector<DownStatusViewPtr> shownInCouples;
    // Only the direct subviews are searched, which is where a pop-up for this view is added.
    for (const auto& sub : couples->view()->subviews())
        if (auto view = std::dynamic_pointer_cast<DownStatusView>(sub)) shownInCouples.push_back(view);
    ASSERT_EQ(shownInCouples.size(), 1u) << "the run without a view shows nothing";
    EXPECT_EQ(shownInCouples[0]->shareV->shareImgStr, server.url("/img/right.png"));
    EXPECT_EQ(shownInCouples[0]->rootVC.lock(), couples);
}

TEST_F(DownloadRoadTest, ASaveReportsItsOutcomeOnceItHasEnded) {
    serveFile("/img/left.png", pictureBytes());
    std::vector<std::pair<std::string, bool>> ended;
    // Makes one callback for each save, tagged with a name, so the two outcomes can be told apart
    // in the shared list.
    auto record = [&](const char* name) { return [&ended, name](bool saved) { ended.emplace_back(name, saved); }; };
    ASSERT_TRUE(vm->saveStaticImageWithSourceUrl(server.url("/img/left.png"), nullptr, host, record("left")));
    ASSERT_TRUE(vm->saveStaticImageWithSourceUrl(server.url("/img/missing.png"), nullptr, host, record("missing")));
    // A refused save reports nothing: it never started.
    EXPECT_FALSE(vm->saveStaticImageWithSourceUrl(server.url("/img/left.png"), nullptr, host, record("again")));
    // An outcome must not be reported from inside the starting call, not even for the address that
    // will fail.
    EXPECT_TRUE(ended.empty()) << "nothing before the saves end";
    waitUntil([&] { return ended.size() == 2; }, 30);
    // Gives a callback that fires twice, or one from the refused save, the time to show up in the
    // list.
    advance(1);
    // The saves run side by side and may end in either order, so the list is sorted before it is
    // compared.
    std::sort(ended.begin(), ended.end());
    EXPECT_EQ(ended, (std::vector<std::pair<std::string, bool>>{{"left", true}, {"missing", false}}));
    EXPECT_EQ(assets().size(), 1u);
    // A later save with no completion is still an ordinary save.
    ASSERT_TRUE(vm->saveStaticImageWithSourceUrl(server.url("/img/left.png"), nullptr, host));
    waitUntil([&] { return !vm->isStaticSaveRunning(server.url("/img/left.png")); }, 30);
    // Still two entries: the callback of the earlier save of the same address is not called again.
    EXPECT_EQ(ended.size(), 2u);
}

// --- Live -----------------------------------------------------------------------------------------------

TEST_F(DownloadRoadTest, LiveDownloadSavesOneLivePhotoAndBuildsAgainFromItsFile) {
    serveFile("/media/v1.mp4", clipBytes());
    serveFile("/img/still.png", pictureBytes());
    answerVideo("/media/v1.mp4");
    ASSERT_TRUE(startLive("9001", server.url("/img/still.png")));
    // Refused although no still is passed this time: it is the running download that blocks, not a
    // matching address.
    EXPECT_FALSE(startLive("9001")) << "one live download at a time";
    advance(0);
    EXPECT_FALSE(loader->isHidden()) << "the loader shows after the current turn";
    finish();

    auto saved = assets();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0]->mediaSubtypes(), PHAssetMediaSubtypePhotoLive);
    // Both files of the asset are read back. The photo and the movie carry an identifier each, and
    // the two must be equal for them to form one Live Photo.
    const auto still = LivePhotoPairReader::inspectStillAtPath(saved[0]->photoFilePath());
    const auto movie = LivePhotoPairReader::inspectMovieAtPath(saved[0]->videoFilePath());
    ASSERT_TRUE(still && movie);
    ASSERT_TRUE(still->contentIdentifier && movie->contentIdentifier);
    EXPECT_EQ(*still->contentIdentifier, *movie->contentIdentifier);
    EXPECT_TRUE(LivePhotoPairReader::isLivePhotoPair(*still, *movie));

    EXPECT_EQ(hitsOf(kDownloadPath), 1);
    EXPECT_EQ(hitsOf("/media/v1.mp4"), 1);
    // The failure endpoint is left alone when the save succeeds.
    EXPECT_EQ(hitsOf(kFailRecordPath), 0);
    EXPECT_TRUE(loader->isHidden());
    ASSERT_EQ(popUps().size(), 1u);
    EXPECT_EQ(popUps()[0]->shareV->shareImgStr, server.url("/img/still.png"));
    // The finished video stays in the folder under the name derived from its address; the view
    // model points at it, and the second download builds from it.
    const std::string file = fileFor(PhotoDetailViewModel::kLiveDownloadFolder, server.url("/media/v1.mp4"));
    EXPECT_TRUE(vm->isDownloadFinish());
    ASSERT_TRUE(vm->videoPathURL());
    EXPECT_EQ(vm->videoPathURL()->path(), file);
    EXPECT_EQ(vm->downloadUrlStr, server.url("/media/v1.mp4"));

    // Closes the first pop-up, so the single one counted at the end belongs to the second
    // download.
    popUps()[0]->hidenView();
    ASSERT_TRUE(startLive("9001", server.url("/img/still.png")));
    finish();
    EXPECT_EQ(assets().size(), 2u);
    EXPECT_EQ(hitsOf(kDownloadPath), 1) << "the file on disk is used without asking again";
    EXPECT_EQ(popUps().size(), 1u);
}

TEST_F(DownloadRoadTest, TheStillIsWaitedForTenSecondsAtMost) {
    serveFile("/media/v2.mp4", clipBytes());
    answerVideo("/media/v2.mp4");
    ASSERT_TRUE(startLive("9002", server.url("/img/slow.png")));
    // The still's request must have reached the server before the manual clock moves; the server
    // then holds it back until openGate().
    waitUntil([&] { return server.arrivals() == 1; });
    // Just short of the ten-second limit: nothing is saved and the download still counts as
    // running. The 0.6 that follows brings the total to 10.1 and ends the wait.
    advance(9.5);
    EXPECT_TRUE(assets().empty());
    EXPECT_TRUE(vm->isDownloadRunning());
    advance(0.6);
    finish();
    // Opened only after the save has ended, so the still cannot have been used; it also releases
    // the request that the server was holding.
    server.openGate();
    EXPECT_EQ(assets().size(), 1u) << "built from the movie's own frame";
    EXPECT_EQ(popUps().size(), 1u);
}

TEST_F(DownloadRoadTest, ASaveTheLibraryRefusesIsRecordedAndItsVideoDeleted) {
    serveFile("/media/v8.mp4", clipBytes());
    answerVideo("/media/v8.mp4");
    // This still's address is not served. The setting below is changed after the start, so the
    // first permission check has passed and the refusal comes at the save.
    ASSERT_TRUE(startLive("9008", server.url("/img/none.png")));
    // Access is taken back in Settings while the video downloads.
    PHPhotoLibrary::sharedPhotoLibrary()->store().setSetting(
        "authorizationStatus", std::to_string(long(PHAuthorizationStatusDenied)));
    finish();
    // The failure report is a request of its own, which may reach the server after the download
    // has ended.
    waitUntil([&] { return hitsOf(kFailRecordPath) == 1; });
    EXPECT_TRUE(onScreen("下载失败")) << "the short toast";
    EXPECT_TRUE(popUps().empty());
    EXPECT_TRUE(assets().empty());
    // The file goes and the view model forgets it, so a later tap cannot build from it.
    EXPECT_FALSE(fs::exists(fileFor(PhotoDetailViewModel::kLiveDownloadFolder, server.url("/media/v8.mp4"))));
    EXPECT_FALSE(vm->isDownloadFinish());
    EXPECT_FALSE(vm->videoPathURL());
    std::vector<std::string> labels;
    for (const auto& record : UmengAnalytics::recordedEvents())
        if (record.eventId == "UmengLivepaperDownFailEvent") labels.push_back(record.label);
    // The label joins the item id, the still's address and the video's address as
    // id:still&&&video, with the still included although it could not be fetched.
    EXPECT_EQ(labels, std::vector<std::string>{"9008:" + server.url("/img/none.png") + "&&&" +
                                               server.url("/media/v8.mp4")});
}

struct LiveFailureCase {
    const char* name;
    std::string id;
    // A nullptr in the table becomes a JSON null, which selects the ordinary answer carrying the
    // video's address.
    nlohmann::json answer;  // of the download endpoint; null: the served video answer
    const char* video;      // served bytes of the video, null: 404
    const char* cached;     // bytes placed on disk under the video's name first, null: none
    bool fileLeft;
};

class LiveFailures : public DownloadRoadTest, public ::testing::WithParamInterface<LiveFailureCase> {};

TEST_P(LiveFailures, EveryFailureHidesTheLoaderAndSaysSo) {
    const auto& c = GetParam();
    // Without served bytes the endpoint still gives the address, but fetching it ends in a 404.
    if (c.video) serveFile("/media/v3.mp4", c.video);
    if (c.answer.is_null())
        answerVideo("/media/v3.mp4");
    else
        answer(kDownloadPath, c.answer);
    const std::string file = fileFor(PhotoDetailViewModel::kLiveDownloadFolder, server.url("/media/v3.mp4"));
    if (c.cached) {
        fs::create_directories(fs::path(file).parent_path());
        writeFile(file, c.cached);
    }
    ASSERT_TRUE(startLive(c.id));
    finish();
    EXPECT_TRUE(assets().empty());
    EXPECT_TRUE(loader->isHidden());
    EXPECT_TRUE(popUps().empty());
    // One toast and no pop-up: a failure is reported once, even when a broken cached file was
    // followed by a failed fetch.
    EXPECT_EQ(toasts(), (std::vector<std::pair<std::string, bool>>{{"下载失败", false}}));
    EXPECT_EQ(fs::exists(file), c.fileLeft);
    EXPECT_FALSE(vm->isDownloadFinish());
}

// The rows fail one step later each time: no id, an answer without data or address, a fetch that
// fails, a fetched file that is no movie. The last row starts from a bad cached file and cannot
// replace it, because the address answers 404; the bad file is gone all the same.
INSTANTIATE_TEST_SUITE_P(
    Cases, LiveFailures,
    ::testing::Values(
        LiveFailureCase{"missingId", "", nullptr, "x", nullptr, false},
        LiveFailureCase{"answerWithoutData",
                        "9003",
                        {{"code", 0}, {"data", nlohmann::json::object()}},
                        "x",
                        nullptr,
                        false},
        LiveFailureCase{
            "answerWithoutAddress", "9003", {{"code", 0}, {"data", {{"other", 1}}}}, "x", nullptr, false},
        LiveFailureCase{"videoFetchFails", "9003", nullptr, nullptr, nullptr, false},
        LiveFailureCase{"fetchedFileIsNoMovie", "9003", nullptr, "not a movie", nullptr, false},
        LiveFailureCase{"cachedFileIsNoMovie", "9003", nullptr, nullptr, "garbage", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DownloadRoadTest, ABrokenCachedVideoIsFetchedAgainNextTime) {
    const std::string url = server.url("/media/v4.mp4");
    const std::string file = fileFor(PhotoDetailViewModel::kLiveDownloadFolder, url);
    fs::create_directories(fs::path(file).parent_path());
    writeFile(file, "truncated");
    // The endpoint names the video, but its bytes are not served yet, so the first fetch ends in a
    // 404.
    answerVideo("/media/v4.mp4");
    ASSERT_TRUE(startLive("9004"));
    finish();
    // Both the broken file and the failed fetch leave nothing behind, so the second tap starts
    // clean and brings the hits to 2.
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(hitsOf("/media/v4.mp4"), 1) << "the broken file was not used: it was asked for again at once";
    serveFile("/media/v4.mp4", clipBytes());
    ASSERT_TRUE(startLive("9004"));
    finish();
    EXPECT_EQ(hitsOf("/media/v4.mp4"), 2);
    EXPECT_EQ(assets().size(), 1u);
}

struct CutVideoCase {
    const char* name;
    // Without this the movie box is lost with the second half of the file. With it the header
    // still reads well, so looking at the header alone would not reveal the cut.
    bool faststart;   // the movie box first: it survives the cut, the samples it points at do not
    // After a save the view model remembers a finished video, so this also checks that the memory
    // is not trusted over the file's content.
    bool afterASave;  // cut after a first download saved from it, else found in the folder at the first tap
};

class CutCachedVideo : public DownloadRoadTest, public ::testing::WithParamInterface<CutVideoCase> {};

TEST_P(CutCachedVideo, IsFetchedAgainInTheSameTapAndTheLivePhotoSaved) {
    const auto& c = GetParam();
    const std::string clip = c.faststart ? faststartClipBytes() : clipBytes();
    serveFile("/media/cut.mp4", clip);
    answerVideo("/media/cut.mp4");
    const std::string file = fileFor(PhotoDetailViewModel::kLiveDownloadFolder, server.url("/media/cut.mp4"));
    // What the first download has already used up: it stays 0 for a file found on disk, and
    // becomes 1 fetch, 1 question to the endpoint and 1 asset after a save.
    int fetches = 0, asks = 0;
    std::size_t saved = 0;
    if (c.afterASave) {
        ASSERT_TRUE(startLive("9010"));
        finish();
        ASSERT_EQ(assets().size(), 1u);
        ASSERT_TRUE(vm->isDownloadFinish());
        popUps()[0]->hidenView();
        fetches = asks = 1;
        saved = 1;
    }
    fs::create_directories(fs::path(file).parent_path());
    // Overwrites a whole file with its first half, or creates the half file when nothing was saved
    // before.
    writeFile(file, halfOf(clip));

    ASSERT_TRUE(startLive("9010"));
    finish();
    // Exactly one more fetch: after a save that makes 1 + 1 = 2 hits, otherwise 0 + 1 = 1.
    EXPECT_EQ(hitsOf("/media/cut.mp4"), fetches + 1);
    EXPECT_EQ(hitsOf(kDownloadPath), asks + 1);
    EXPECT_EQ(hitsOf(kFailRecordPath), 0);
    // The user sees one ordinary success: neither the broken file nor the second fetch is reported
    // as a failure.
    EXPECT_TRUE(toasts().empty());
    EXPECT_EQ(popUps().size(), 1u);
    const auto all = assets();
    // Stops before back() is called on a list that may be empty.
    ASSERT_EQ(all.size(), saved + 1);
    const auto still = LivePhotoPairReader::inspectStillAtPath(all.back()->photoFilePath());
    const auto movie = LivePhotoPairReader::inspectMovieAtPath(all.back()->videoFilePath());
    ASSERT_TRUE(still && movie);
    EXPECT_TRUE(LivePhotoPairReader::isLivePhotoPair(*still, *movie));
    // Compared byte for byte, so the cut file has been replaced and not merely passed over.
    EXPECT_EQ(readFile(file), clip) << "the whole file is on disk again";
    EXPECT_TRUE(vm->isDownloadFinish());
}

INSTANTIATE_TEST_SUITE_P(Cases, CutCachedVideo,
                         ::testing::Values(CutVideoCase{"movieBoxLost", false, false},
                                           CutVideoCase{"samplesLost", true, false},
                                           CutVideoCase{"movieBoxLostAfterASave", false, true},
                                           CutVideoCase{"samplesLostAfterASave", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DownloadRoadTest, LeftoversOfCutOffDownloadsGoButNotTheFilesOfADownloadUnderWay) {
    const std::string live = folder(PhotoDetailViewModel::kLiveDownloadFolder);
    const std::string still = folder(PhotoDetailViewModel::kStaticDownloadFolder);
    fs::create_directories(live);
    fs::create_directories(still);
    // What an exit during two downloads left, beside what is no temporary of a download.
    const std::vector<std::string> leftovers = {live + "/.abc-v1.mp4.download-Q2w3E4",
                                                still + "/.def-w.png.download-a1B2c3"};
    // Each of these lacks one part of a temporary's name: a finished video, a hidden file without
    // the marker, the marker without the leading dot, and the marker with nothing around it. A
    // sweep that matched on just one part would delete one of them.
    const std::vector<std::string> kept = {live + "/abc-v1.mp4", live + "/.hidden",
                                           still + "/x.download-123456", still + "/.download-"};
    for (const auto& path : leftovers) writeFile(path, "half");
    for (const auto& path : kept) writeFile(path, "kept");

    // A download of this run, held while its body is written to its own temporary.
    serveFile("/img/slow.png", pictureBytes());
    ASSERT_TRUE(startStatic(server.url("/img/slow.png")));
    // Once the request has arrived the server holds it, so the download stays half done while its
    // temporary is looked up and the sweep runs.
    waitUntil([&] { return server.arrivals() == 1; });
    std::vector<std::string> underWay;
    for (const auto& entry : fs::directory_iterator(still)) {
        const std::string path = entry.path().string();
        // Two of the files placed above also start with a dot and contain the marker, so they are
        // left out by path; what remains is the running download's own temporary.
        if (entry.path().filename().string().rfind(".", 0) == 0 &&
            path.find(".download-") != std::string::npos && path != leftovers[1] && path != kept[3])
            underWay.push_back(path);
    }
    ASSERT_EQ(underWay.size(), 1u);

    // The running download's temporary is named like the leftovers, so its name alone cannot be
    // what spares it.
    WorkFiles::sweep({live, still});
    for (const auto& path : leftovers) EXPECT_FALSE(fs::exists(path)) << path;
    for (const auto& path : kept) EXPECT_TRUE(fs::exists(path)) << path;
    EXPECT_TRUE(fs::exists(underWay[0])) << "the download under way keeps its file";

    // Lets the held download complete, which shows that the sweep has not harmed it.
    server.openGate();
    finish();
    EXPECT_EQ(assets().size(), 1u);
    EXPECT_EQ(popUps().size(), 1u);
    EXPECT_FALSE(fs::exists(underWay[0])) << "renamed into place";
}

TEST_F(DownloadRoadTest, LeavingTheHostLetsTheDownloadGoWithoutAWord) {
    serveFile("/media/v5.mp4", clipBytes());
    answerVideo("/media/v5.mp4");
    ASSERT_TRUE(startLive("9005"));
    advance(0);
    vm->stopExecuteDownloadLivePhoto(true);
    EXPECT_TRUE(vm->isStopExecuteDownFlag);
    EXPECT_FALSE(vm->isDownloadRunning());
    // The request still reaches the server although the download was stopped, so the silence
    // checked below is not due to a download that had not begun.
    waitUntil([&] { return hitsOf(kDownloadPath) == 1; });
    // Goes past the ten-second limit for the still, so a timer left over from the stopped download
    // would have fired by now.
    advance(11);
    EXPECT_TRUE(assets().empty());
    EXPECT_TRUE(popUps().empty());
    EXPECT_TRUE(toasts().empty());
    EXPECT_TRUE(loader->isHidden());

    // A stop does not spoil the view model: the same item can be downloaded again and ends with
    // its asset and pop-up.
    ASSERT_TRUE(startLive("9005"));
    EXPECT_FALSE(vm->isStopExecuteDownFlag) << "the next download clears it";
    finish();
    EXPECT_EQ(assets().size(), 1u);
    EXPECT_EQ(popUps().size(), 1u);
}

TEST_F(DownloadRoadTest, ItemsKeepTheirOwnVideos) {
    serveFile("/media/a.mp4", clipBytes());
    serveFile("/media/b.mp4", clipBytes());
    answerVideo("/media/a.mp4");
    ASSERT_TRUE(startLive("A"));
    finish();
    // The endpoint has one answer at a time, so it is changed only after the first item has ended.
    answerVideo("/media/b.mp4");
    ASSERT_TRUE(startLive("B"));
    // Checked before finish(), so it is the start of the new item that drops the old video, not
    // its end.
    EXPECT_FALSE(vm->isDownloadFinish()) << "another item forgets the first one's video";
    finish();
    EXPECT_EQ(hitsOf("/media/b.mp4"), 1);
    EXPECT_EQ(vm->videoPathURL()->path(),
              fileFor(PhotoDetailViewModel::kLiveDownloadFolder, server.url("/media/b.mp4")));
    EXPECT_EQ(assets().size(), 2u);
}

TEST_F(DownloadRoadTest, ADownloadDoesNotKeepItsHostViewAlive) {
    serveFile("/media/v6.mp4", clipBytes());
    answerVideo("/media/v6.mp4");
    std::weak_ptr<UIView> weakHost;
    {
        auto detached = std::make_shared<UIView>(CGRectMake(0, 0, 375, 812));
        weakHost = detached;
        // This is the only place the view is handed to the view model. It must not be kept there
        // by a strong pointer, or the weak one below would not expire.
        vm->superView = detached;
        vm->setImgId("9006");
        ASSERT_TRUE(vm->executeDownloadLivePhotoWithIsDirectly(true));
    }
    EXPECT_TRUE(weakHost.expired()) << "the download does not keep its host alive";
    finish();
    // The save goes on without a host; only what would have been shown in it is left out.
    EXPECT_EQ(assets().size(), 1u);
    EXPECT_TRUE(toasts().empty());
}

TEST_F(DownloadRoadTest, ASettingDownloadEndsWithTheTutorialCardOrTheSuccessToast) {
    serveFile("/media/v7.mp4", clipBytes());
    answerVideo("/media/v7.mp4");
    // Set on the view model once and used by both downloads, since startLive leaves it alone.
    vm->isSetting = true;
    ASSERT_TRUE(startLive("9007"));
    finish();
    EXPECT_TRUE(popUps().empty());
    EXPECT_TRUE(onScreen("保存成功")) << "the setting tutorial card over the root screen";

    // With this default set the card is skipped, and the same download ends in the success toast
    // instead.
    NSUserDefaults::standardUserDefaults().setBool(true, "settingTutorialNoRemindUserDefault");
    ASSERT_TRUE(startLive("9007"));
    finish();
    EXPECT_EQ(toasts(), (std::vector<std::pair<std::string, bool>>{{"下载成功", true}}));
}

}  // namespace
