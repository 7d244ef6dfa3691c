/*
 * Runs the file helpers, the image-to-movie writer and the photo-library imports against real
 * files, with the app's home moved into a temporary folder for each test. Paths are taken from the
 * app container, so they follow that move. Results that come later are awaited by running the main
 * run loop from the test itself. The container, screen profile, photo library and scenario are
 * shared by the whole process, so a test that changes one has to put it back for those that
 * follow.
 */
#include <gtest/gtest.h>

#include <cairo.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <future>
#include <random>

#include "AVFoundation/AVAsset.hpp"
#include "Common/FileToolMgr.hpp"
#include "Foundation/AppContainer.hpp"
#include "Foundation/RunLoop.hpp"
#include "Foundation/Scenario.hpp"
#include "Photos/ALAssetsLibrary.hpp"
#include "Photos/PHAssetChangeRequest.hpp"
#include "Photos/PHPhotoLibrary.hpp"
#include "Support/MediaFixtures.hpp"
#include "Support/TestSupport.hpp"
#include "UIKit/UIScreen.hpp"

namespace {

namespace fs = std::filesystem;

class FileToolMgrTest : public ManualClockTest {
protected:
    void SetUp() override {
        // The base goes first here and last in TearDown, so the container is set up and given back
        // while the base's environment is in place.
        ManualClockTest::SetUp();
        // A fatal failure in SetUp makes gtest skip the test body, so no test works on a home
        // folder that could not be set up.
        ASSERT_TRUE(AppContainer::setup((dir_ / "home").string()));
    }
    void TearDown() override {
        // Called without a path to move the container off the temporary home. dir_ is a member, so
        // it outlives TearDown and is destroyed only with the fixture.
        AppContainer::setup();
        ManualClockTest::TearDown();
    }
    // Asking for the parent path also creates that folder, but the download folder below it is
    // only named here; a test has to create it before writing into it.
    static std::string downloads() {
        return FileToolMgr::getSearchWallpapersPathInDocument() + "/" + FileToolMgr::kLiveDownloadFolder;
    }
    TempDir dir_;
};

TEST_F(FileToolMgrTest, WorkFoldersAreMadeOnceUnderDocuments) {
    const std::string docs = AppContainer::documentsPath();
    // Function pointers let the loop call each maker twice and compare the answers.
    const std::pair<std::string (*)(), const char*> folders[] = {
        {&FileToolMgr::getTempleDesSavePathInDocument, "TempleDes"},
        {&FileToolMgr::getRotateSavePathInDocument, "RotatePhoto"},
        {&FileToolMgr::getSearchWallpapersPathInDocument, "SearchWallpapersPath"},
        {&FileToolMgr::getMyMakeSavePathInDoc, "MyMake"},
        {&FileToolMgr::getVideoMakeSavePathInDocument, "VideoMake"},
    };
    for (const auto& [make, name] : folders) {
        const std::string first = make();
        EXPECT_EQ(first, docs + "/" + name);
        EXPECT_TRUE(fs::is_directory(first));
        // The marker file shows that the second call did not delete and remake the folder, which
        // the path alone could not tell.
        writeFile(fs::path(first) / "kept", "x");
        EXPECT_EQ(make(), first);
        EXPECT_TRUE(fs::exists(fs::path(first) / "kept")) << "asking again leaves the folder as it is";
    }
    EXPECT_EQ(FileToolMgr::getCacheFilePath(), AppContainer::cachesPath());
    // Neither x nor x/y exists beforehand, so the call has to create both levels before it returns
    // the joined file path.
    EXPECT_EQ(FileToolMgr::judgeParaPathNotExistCreateWithString("a.mp4", docs + "/x/y"),
              docs + "/x/y/a.mp4");
    EXPECT_TRUE(fs::is_directory(docs + "/x/y"));
}

TEST_F(FileToolMgrTest, FailedDownloadRemovalStaysInsideItsFolder) {
    fs::create_directories(downloads());
    writeFile(fs::path(downloads()) / "clip.mp4", "partial");
    writeFile(fs::path(downloads()) / "plain.mp4", "partial");
    fs::create_directories(fs::path(downloads()) / "folder.mp4");
    writeFile(dir_ / "outside.mp4", "precious");
    // The link sits inside the download folder but points at a file outside it. Both the link and
    // the file it points to must survive.
    fs::create_symlink(dir_ / "outside.mp4", fs::path(downloads()) / "link.mp4");
    struct Case {
        const char* url;
        const char* removed;  // nullptr: nothing may go
    };
    // Only the part after the last slash names the file, so ".../v/clip.mp4" means clip.mp4 in the
    // download folder. An empty last part or "." would mean the folder itself and ".." its parent,
    // so those remove nothing. Folders and links are left alone too, even when their name matches.
    const Case cases[] = {
        {"https://cdn.example/v/clip.mp4", "clip.mp4"},
        {"plain.mp4", "plain.mp4"},
        {"https://cdn.example/v/", nullptr},
        {"https://cdn.example/v/..", nullptr},
        {"https://cdn.example/v/.", nullptr},
        {"", nullptr},
        {"https://cdn.example/folder.mp4", nullptr},
        {"https://cdn.example/link.mp4", nullptr},
    };
    for (const auto& c : cases) {
        // Noted before the call, so that a file which was never there cannot pass as removed. The
        // "x" merely fills in when nothing should go, and the result is then not used.
        const auto before = fs::exists(fs::path(downloads()) / (c.removed ? c.removed : "x"));
        FileToolMgr::removeLivepaperDownloadFailWithDownloadUrlStr(c.url);
        if (c.removed) {
            EXPECT_TRUE(before) << c.url;
            EXPECT_FALSE(fs::exists(fs::path(downloads()) / c.removed)) << c.url;
        }
    }
    // Checked once after all cases, since any of them could have removed these.
    EXPECT_TRUE(fs::is_directory(downloads()));
    EXPECT_TRUE(fs::is_directory(fs::path(downloads()) / "folder.mp4"));
    // is_symlink looks at the link itself, whereas exists would follow it and answer for the
    // target.
    EXPECT_TRUE(fs::is_symlink(fs::path(downloads()) / "link.mp4"));
    EXPECT_EQ(readFile(dir_ / "outside.mp4"), "precious");
}

TEST_F(FileToolMgrTest, ListingPutsFoldersFirstEachNewestFirst) {
    const fs::path folder = FileToolMgr::getMyMakeSavePathInDoc();
    const auto now = fs::file_time_type::clock::now();
    // The number is an offset in days: -3 puts old.mp4 72 hours before now.
    const std::pair<const char*, int> items[] = {{"old.mp4", -3}, {"new.mp4", 0}, {"mid.mp4", -1}};
    for (const auto& [name, days] : items) {
        writeFile(folder / name, "x");
        // Times are set by hand because files written moments apart could have times too close to
        // order reliably.
        fs::last_write_time(folder / name, now + std::chrono::hours(24 * days));
    }
    fs::create_directory(folder / "yesterday");
    // This folder is a day older than new.mp4 and still has to be listed ahead of it, so kind
    // outranks time.
    fs::last_write_time(folder / "yesterday", now - std::chrono::hours(24));
    fs::create_directory(folder / "lastweek");
    fs::last_write_time(folder / "lastweek", now - std::chrono::hours(24 * 7));
    EXPECT_EQ(FileToolMgr::getCurrentPathAllSubStringPath(folder.string()),
              (std::vector<std::string>{"yesterday", "lastweek", "new.mp4", "mid.mp4", "old.mp4"}));
    // A missing folder gives an empty list, the same answer as an empty folder would.
    EXPECT_TRUE(FileToolMgr::getCurrentPathAllSubStringPath((dir_ / "missing").string()).empty());
}

TEST_F(FileToolMgrTest, SmallFileOperations) {
    const fs::path docs = AppContainer::documentsPath();
    writeFile(docs / "a.bin", std::string(1234, 'a'));
    EXPECT_TRUE(FileToolMgr::judgePathFile((docs / "a.bin").string()));
    EXPECT_EQ(FileToolMgr::getFileSizeAtPath((docs / "a.bin").string()), 1234);
    EXPECT_EQ(FileToolMgr::getFileSizeAtPath((docs / "none").string()), 0);
    // The copy is then moved, so b.bin must vanish while c.bin holds all 1234 bytes.
    FileToolMgr::copyFileOriginPath((docs / "a.bin").string(), (docs / "b.bin").string());
    FileToolMgr::moveFilePathOrChangePathName((docs / "b.bin").string(), (docs / "c.bin").string());
    EXPECT_FALSE(fs::exists(docs / "b.bin"));
    EXPECT_EQ(readFile(docs / "c.bin").size(), 1234u);
    // A missing source must not leave an empty target behind.
    FileToolMgr::copyFileOriginPath((docs / "none").string(), (docs / "d.bin").string());
    EXPECT_FALSE(fs::exists(docs / "d.bin"));
    FileToolMgr::removeItemWithPath((docs / "c.bin").string());
    // An empty path has to be accepted quietly; nothing is checked beyond the call returning.
    FileToolMgr::removeItemWithPath("");
    EXPECT_FALSE(fs::exists(docs / "c.bin"));
    // One helper keeps what follows the last slash, the other what precedes the first. Without a
    // slash both return the whole text.
    EXPECT_EQ(FileToolMgr::generateSubstringToLastWithString("a/b/c.mp4"), "c.mp4");
    EXPECT_EQ(FileToolMgr::generateSubstringToLastWithString("c.mp4"), "c.mp4");
    EXPECT_EQ(FileToolMgr::generateSubstringFromBeginWithString("a/b/c.mp4"), "a");
    EXPECT_EQ(FileToolMgr::generateSubstringFromBeginWithString("abc"), "abc");
    // Halves go away from zero, so 2.5 gives 3 and -2.5 gives -3; rounding to even would give 2
    // and -2. Both halves are exact in a float.
    const std::pair<float, long> rounding[] = {{2.5f, 3}, {-2.5f, -3}, {2.49f, 2}, {0.0f, 0}, {59.6f, 60}};
    for (const auto& [in, out] : rounding)
        EXPECT_EQ(FileToolMgr::covertQVNSIntegerSecondWithFloatSeconds(in), out) << in;
}

TEST_F(FileToolMgrTest, CreationDateFallsBackToNow) {
    const fs::path docs = AppContainer::documentsPath();
    writeFile(docs / "made.mp4", "x");
    const double made = FileToolMgr::getQVCurrentFileOrVideoCreateTimeWithPath((docs / "made.mp4").string())
                            .timeIntervalSince1970();
    // The file system stamps files with real time, not the manual clock, so the check uses
    // std::time with a minute's leeway.
    EXPECT_NEAR(made, static_cast<double>(std::time(nullptr)), 60);
    // The fallback reads the manual clock, which this test has not moved, so the result can be
    // compared exactly.
    EXPECT_EQ(FileToolMgr::getQVCurrentFileOrVideoCreateTimeWithPath((docs / "missing").string())
                  .timeIntervalSince1970(),
              RunLoop::kManualClockStart);
}

TEST_F(FileToolMgrTest, ThumbnailImageIsWrittenAsJPEG) {
    auto image = UIImage::imageWithCGImage(CGImage::create(20, 10));
    const std::string path = FileToolMgr::writeImageToApp(image);
    EXPECT_EQ(path, AppContainer::cachesPath() + "/videoThumImg.jpg");
    // FF D8 is the marker that opens a JPEG stream, so this checks the format and not just the
    // file name.
    EXPECT_EQ(readFile(path).substr(0, 2), "\xFF\xD8");
    EXPECT_EQ(FileToolMgr::writeImageToApp(nullptr), "");
}

TEST_F(FileToolMgrTest, ImagesBecomeAScreenSizedMovieOnePerSecond) {
    // The width is points times scale, cut down to a multiple of 16: 375 * 3 = 1125 becomes 1120,
    // and 375 * 2 = 750 becomes 736. The height is only scaled, so an odd 2001 stays.
    EXPECT_EQ(FileToolMgr::moviePixelSize({375, 667}, 3), std::make_pair(1120, 2001));
    EXPECT_EQ(FileToolMgr::moviePixelSize({375, 812}, 2), std::make_pair(736, 1624));
    // The screen is shared by all tests, so its profile is kept here and put back once the movie
    // is written.
    const DeviceProfile saved = UIScreen::mainScreen().profile();
    UIScreen::mainScreen().setProfile(*UIScreen::profileNamed("8plus"));  // 414 × 736 at 3×
    // Fills a small bitmap with one colour, so each movie frame has its own plain picture.
    auto image = [](double r, double g, double b) {
        auto bitmap = CGImage::create(40, 70);
        cairo_t* cr = cairo_create(bitmap->surface());
        cairo_set_source_rgb(cr, r, g, b);
        cairo_paint(cr);
        cairo_destroy(cr);
        return UIImage::imageWithCGImage(bitmap);
    };
    // Kept apart from url, because a completion that brings no URL would otherwise look like one
    // that never came.
    bool called = false;
    std::optional<std::string> url;
    FileToolMgr::imagesToGenerateMOVWith({image(1, 0, 0), nullptr, image(0, 0, 1)}, {120, 200},
                                         [&](const std::optional<std::string>& u) {
                                             called = true;
                                             url = u;
                                         });
    ASSERT_TRUE(RunLoop::main().waitFor([&] { return called; }, 60));
    UIScreen::mainScreen().setProfile(saved);
    ASSERT_TRUE(url);
    auto video = AVURLAsset::URLAssetWithURL(*url)->tracksWithMediaType(AVMediaTypeVideo);
    ASSERT_EQ(video.size(), 1u);
    // 120 * 3 = 360 is not a multiple of 16, so the width drops to 22 * 16 = 352; the height is
    // 200 * 3 = 600.
    EXPECT_EQ(video[0]->naturalSize, CGSizeMake(352, 600));  // 360 rounded down to 352
    const auto times = media_fixtures::ffprobeVideoFrameTimes(*url);
    ASSERT_EQ(times.size(), 2u);  // the missing image is left out
    // The null image takes up no second of its own: blue follows red at 1 s, not at 2 s. The last
    // picture is also held for a full second, which makes the duration 2 s.
    EXPECT_NEAR(times[1], 1.0, 1e-3);
    EXPECT_NEAR(CMTimeGetSeconds(AVURLAsset::URLAssetWithURL(*url)->duration()), 2.0, 1e-3);
}

// A noisy picture, so its JPEG takes more than one 1 MiB chunk.
std::string noisyJPEG(int side) {
    auto bitmap = CGImage::create(side, side);
    // Cairo wants a flush before its pixels are touched directly and mark_dirty afterwards, or
    // pending drawing and cached copies may not match the data.
    cairo_surface_flush(bitmap->surface());
    unsigned char* data = cairo_image_surface_get_data(bitmap->surface());
    const int stride = cairo_image_surface_get_stride(bitmap->surface());
    // The fixed seed gives the same noise on each run, so the JPEG's size does not vary by chance.
    std::mt19937 random(7);
    // Rows start at multiples of the stride, which may exceed side * 4. Every fourth byte is set
    // to 255 as opaque alpha, so random colour values stay valid in premultiplied pixels.
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side * 4; ++x) data[y * stride + x] = (x % 4 == 3) ? 255 : random() & 0xFF;
    cairo_surface_mark_dirty(bitmap->surface());
    return *UIImageJPEGRepresentation(UIImage::imageWithCGImage(bitmap), 1.0);
}

TEST_F(FileToolMgrTest, LegacyImportsCopyTheLibraryAssetsBytes) {
    // Starts from a fresh library, so that lastObject below is the photo this test adds.
    PHPhotoLibrary::resetSharedPhotoLibrary();
    const std::string photo = noisyJPEG(900);
    // Guards the purpose of the test: a photo that fits in one chunk would not exercise the
    // appending loop.
    ASSERT_GT(photo.size(), FileToolMgr::kImportChunkBytes);
    writeFile(dir_ / "photo.jpg", photo);
    std::promise<bool> added;
    PHPhotoLibrary::sharedPhotoLibrary()->performChanges(
        [&] {
            PHAssetChangeRequest::creationRequestForAssetFromImageAtFileURL(
                NSURL::fileURLWithPath((dir_ / "photo.jpg").string()));
        },
        [&](bool success, const std::optional<NSError>&) { added.set_value(success); });
    // Blocks this thread without running the main loop, so the change must be able to complete
    // without the main queue.
    ASSERT_TRUE(added.get_future().get());
    const auto asset = PHAsset::fetchAssetsWithOptions(std::nullopt).lastObject();
    ASSERT_TRUE(asset);
    const NSURL url = ALAssetsLibrary::assetURLForAsset(*asset);
    EXPECT_EQ(url.scheme(), "assets-library");

    // The picture import makes the folder and writes the bytes to Caches under the file name alone.
    const std::string folder = (dir_ / "made" / "here").string();
    FileToolMgr::imageWithUrl(url, folder, "../sub/copy.jpg");
    const std::string cached = AppContainer::cachesPath() + "/copy.jpg";
    EXPECT_TRUE(fs::is_directory(folder));
    ASSERT_TRUE(RunLoop::main().waitFor([&] { return fs::exists(cached); }, 30));
    // EXPECT_TRUE with == instead of EXPECT_EQ keeps a mismatch from printing over a megabyte of
    // binary data.
    EXPECT_TRUE(readFile(cached) == photo);

    // The movie import appends in chunks to what the file holds, then reports the file.
    const std::string target = (dir_ / "import.bin").string();
    // The existing bytes show that the import appends; a truncating open would lose "head".
    writeFile(target, "head");
    std::optional<std::pair<bool, std::string>> report;
    FileToolMgr::videoWithUrl(url, target, [&](bool success, const NSURL& fileURL) {
        // The completion hops to the main queue, so report is written by the same thread that
        // polls it. The path is copied into the block because fileURL is a reference that may not
        // outlive the call.
        DispatchQueue::main()->async(
            [&report, success, path = fileURL.path()] { report.emplace(success, path); });
    });
    ASSERT_TRUE(RunLoop::main().waitFor([&] { return report.has_value(); }, 30));
    EXPECT_TRUE(report->first);
    EXPECT_EQ(report->second, target);
    EXPECT_TRUE(readFile(target) == "head" + photo);

    // No URL, an unknown asset or an unopenable target: nothing happens.
    const std::pair<const char*, std::optional<NSURL>> urls[] = {
        {"no URL", std::nullopt},
        {"unknown id", NSURL::URLWithString("assets-library://asset/asset.JPG?id=NOPE&ext=JPG")},
    };
    for (const auto& [name, badURL] : urls) {
        SCOPED_TRACE(name);
        // Atomic because a stray completion could arrive on another thread while this one reads
        // the flag.
        std::atomic<bool> called = false;
        FileToolMgr::videoWithUrl(badURL, target, [&](bool, const NSURL&) { called = true; });
        FileToolMgr::imageWithUrl(badURL, folder, "other.jpg");
        // The condition is never met, so this simply keeps the loop running for a while to let a
        // wrong callback or file show up.
        RunLoop::main().waitFor([] { return false; }, 0.5);
        RunLoop::main().drain();
        EXPECT_FALSE(called);
        EXPECT_FALSE(fs::exists(AppContainer::cachesPath() + "/other.jpg"));
    }
    std::atomic<bool> called = false;
    // The parent folder does not exist, so the target cannot be opened although the asset is
    // valid.
    FileToolMgr::videoWithUrl(url, (dir_ / "missing" / "x.bin").string(),
                              [&](bool, const NSURL&) { called = true; });
    RunLoop::main().waitFor([] { return false; }, 0.5);
    RunLoop::main().drain();
    EXPECT_FALSE(called) << "a file that cannot be opened gets no completion";
    // None of the failed imports may have added bytes to the earlier target.
    EXPECT_TRUE(readFile(target) == "head" + photo);
    PHPhotoLibrary::resetSharedPhotoLibrary();
}

TEST_F(FileToolMgrTest, TheAssetLibraryRefusesWithoutPhotoAccess) {
    // The denied access is in place before the library is reset, so the fresh one starts under it.
    // The end of the test keeps the same order: clear first, then reset.
    Scenario::set({{"photos", {{"access", "denied"}, {"asked", true}}}});
    PHPhotoLibrary::resetSharedPhotoLibrary();
    std::optional<long> code;
    bool found = false;
    // The id matches no asset, yet the expected answer is the access error, so permission is
    // judged ahead of the lookup.
    ALAssetsLibrary().assetForURL(
        *NSURL::URLWithString("assets-library://asset/asset.JPG?id=ANY&ext=JPG"),
        [&](const ALAssetPtr&) { found = true; }, [&](const NSError& error) { code = error.code; });
    EXPECT_FALSE(code) << "answers come later, on the main queue";
    RunLoop::main().drain();
    EXPECT_FALSE(found);
    EXPECT_EQ(code, ALAssetsLibrary::kAccessUserDeniedError);
    Scenario::clear();
    PHPhotoLibrary::resetSharedPhotoLibrary();
}

}  // namespace
