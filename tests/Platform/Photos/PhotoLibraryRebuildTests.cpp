// The library's files are the truth: an index that is deleted, damaged or of another schema is rebuilt
// from them, with every earlier Live Photo pair found again by its content identifier; files that no
// row names are adopted, rows without their files dropped and leftovers of a cut-off addition removed
// when the library opens.

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <thread>

#include <gtest/gtest.h>

#include "Foundation/SystemLog.hpp"
#include "LivePhotoFixtures.hpp"
#include "Photos/LivePhotoPairReader.hpp"
#include "PhotosTestSupport.hpp"

namespace fs = std::filesystem;

namespace {

const std::string kFirst = "11111111-2222-4333-8444-555555555555";
const std::string kSecond = "AAAAAAAA-BBBB-4CCC-8DDD-EEEEEEEEEEEE";
const std::string kThird = "99999999-8888-4777-8666-555555555555";

// The lines the library logged since the last clear.
std::vector<std::string> libraryLog() {
    std::vector<std::string> lines;
    for (const auto& line : SystemLog::recordedLines())
        if (line.rfind("PhotoLibraryStore: ", 0) == 0) lines.push_back(line);
    return lines;
}

void execute(const fs::path& database, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(database.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

void setModified(const fs::path& path, double seconds) {
    const timespec when{time_t(seconds), 0};
    const timespec times[2] = {when, when};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

class PhotoLibraryRebuildTest : public PhotosTest {
protected:
    void SetUp() override {
        PhotosTest::SetUp();
        ASSERT_EQ(requestAccess(), PHAuthorizationStatusAuthorized);
    }

    fs::path libraryFolder() const { return AppContainer::photoLibraryPath(); }
    fs::path index() const { return libraryFolder() / PhotoLibraryStore::kIndexName; }
    fs::path assetFolder() const { return libraryFolder() / PhotoLibraryStore::kAssetFolder; }

    // Two Live Photos, a photo and a video, a minute apart, as earlier launches saved them.
    std::vector<PhotoAssetRecord> saveEarlierAssets() {
        EXPECT_TRUE(
            addPair(write("a.jpg", fixtures::jpeg(kFirst)), write("a.mov", fixtures::movie(kFirst))).success);
        advance(60);
        EXPECT_TRUE(change([path = write("p.jpg", fixtures::jpeg(std::nullopt))] {
                        PHAssetChangeRequest::creationRequestForAssetFromImageAtFileURL(
                            NSURL::fileURLWithPath(path));
                    }).success);
        advance(60);
        EXPECT_TRUE(addPair(write("b.jpg", fixtures::jpeg(kSecond)), write("b.mov", fixtures::movie(kSecond)))
                        .success);
        advance(60);
        EXPECT_TRUE(change([path = write("v.mov", fixtures::movie(std::nullopt))] {
                        PHAssetChangeRequest::creationRequestForAssetFromVideoAtFileURL(
                            NSURL::fileURLWithPath(path));
                    }).success);
        auto records = PHPhotoLibrary::sharedPhotoLibrary()->store().fetch({});
        EXPECT_EQ(records.size(), 4u);
        closeLibrary();
        return records;
    }

    // Closes the open library, as quitting the application does: the last reference goes on the
    // library's own queue after whatever ran there, so the store is closed when this returns.
    static void closeLibrary() {
        auto library = PHPhotoLibrary::sharedPhotoLibrary();
        PHPhotoLibrary::resetSharedPhotoLibrary();
        const auto queue = library->queue();
        queue->sync([&library] { library.reset(); });
    }

    // The library as the next launch opens it.
    static std::vector<PhotoAssetRecord> open() {
        return PHPhotoLibrary::sharedPhotoLibrary()->store().fetch({});
    }

    static bool isLivePair(const PhotoAssetRecord& r, const std::string& identifier) {
        const auto& store = PHPhotoLibrary::sharedPhotoLibrary()->store();
        const auto still = LivePhotoPairReader::inspectStillAtPath(store.absolutePath(r.photoFile));
        const auto movie = LivePhotoPairReader::inspectMovieAtPath(store.absolutePath(r.videoFile));
        return r.mediaType == PHAssetMediaTypeImage && r.mediaSubtypes == PHAssetMediaSubtypePhotoLive &&
               r.contentIdentifier == identifier && still && movie &&
               still->contentIdentifier == identifier && LivePhotoPairReader::isLivePhotoPair(*still, *movie);
    }

    // The same assets, files and dates in the same order (identifiers are new after a rebuild).
    static void expectSameAssets(const std::vector<PhotoAssetRecord>& after,
                                 const std::vector<PhotoAssetRecord>& before) {
        ASSERT_EQ(after.size(), before.size());
        for (std::size_t i = 0; i < after.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(after[i].mediaType, before[i].mediaType);
            EXPECT_EQ(after[i].mediaSubtypes, before[i].mediaSubtypes);
            EXPECT_EQ(after[i].photoFile, before[i].photoFile);
            EXPECT_EQ(after[i].videoFile, before[i].videoFile);
            EXPECT_EQ(after[i].contentIdentifier, before[i].contentIdentifier);
            EXPECT_EQ(after[i].pixelWidth, before[i].pixelWidth);
            EXPECT_EQ(after[i].pixelHeight, before[i].pixelHeight);
            EXPECT_DOUBLE_EQ(after[i].duration, before[i].duration);
            EXPECT_NEAR(after[i].creationDate, before[i].creationDate, 1e-3) << "dated by the file times";
        }
    }
};

struct LostIndexCase {
    const char* name;
    std::function<void(const fs::path& index)> damage;
    bool setAside;  // the old index is kept beside the new one
};

class LostIndex : public PhotoLibraryRebuildTest, public ::testing::WithParamInterface<LostIndexCase> {};

TEST_P(LostIndex, IsRebuiltFromTheFilesWithEveryPairAsALivePhoto) {
    const auto& c = GetParam();
    const auto before = saveEarlierAssets();
    ASSERT_FALSE(fs::exists(index().string() + "-wal")) << "the index is whole in its file";
    c.damage(index());
    std::string damagedBytes = fs::exists(index()) ? readFile(index()) : "";
    SystemLog::clearRecorded();

    const auto after = open();
    expectSameAssets(after, before);
    EXPECT_TRUE(isLivePair(after[0], kFirst));
    EXPECT_TRUE(isLivePair(after[2], kSecond));
    EXPECT_EQ(after[1].mediaType, PHAssetMediaTypeImage);
    EXPECT_EQ(after[3].mediaType, PHAssetMediaTypeVideo);

    std::vector<fs::path> asideFiles;
    for (const auto& entry : fs::directory_iterator(libraryFolder()))
        if (entry.path().filename().string().rfind("Photos.sqlite.damaged-", 0) == 0)
            asideFiles.push_back(entry.path());
    ASSERT_EQ(asideFiles.size(), c.setAside ? 1u : 0u);
    if (c.setAside) {
        EXPECT_EQ(readFile(asideFiles[0]), damagedBytes) << "kept as it was";
    }

    const auto log = libraryLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("4 assets taken from the files (2 Live Photos)"), std::string::npos) << log[0];

    // Saving works again, and the next launch finds the index in line with the files: nothing to log.
    PHPhotoLibrary::sharedPhotoLibrary()->store().setSetting("authorizationStatus", "3");
    const auto saved =
        addPair(write("c.jpg", fixtures::jpeg(kThird)), write("c.mov", fixtures::movie(kThird)));
    EXPECT_TRUE(saved.success) << (saved.error ? saved.error->localizedDescription : "");
    closeLibrary();
    EXPECT_EQ(open().size(), 5u);
    EXPECT_EQ(libraryLog().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LostIndex,
    ::testing::Values(LostIndexCase{"deleted", [](const fs::path& index) { fs::remove(index); }, false},
                      LostIndexCase{"notADatabase",
                                    [](const fs::path& index) { writeFile(index, std::string(8192, 'x')); },
                                    true},
                      LostIndexCase{"damagedPages",
                                    [](const fs::path& index) {
                                        // The header stays; the pages of the tables are overwritten.
                                        std::string bytes = readFile(index);
                                        ASSERT_GT(bytes.size(), 4096u);
                                        for (std::size_t i = 4096; i < bytes.size(); ++i)
                                            bytes[i] = char(0xA5);
                                        writeFile(index, bytes);
                                    },
                                    true},
                      LostIndexCase{"anotherSchema",
                                    [](const fs::path& index) {
                                        fs::remove(index);
                                        execute(
                                            index,
                                            "CREATE TABLE assets(id INTEGER PRIMARY KEY, path TEXT);"
                                            "INSERT INTO assets(path) VALUES('DCIM/100APPLE/IMG_0001.JPG');");
                                    },
                                    true},
                      LostIndexCase{"anotherSchemaWithOurTablesMissingAColumn",
                                    [](const fs::path& index) {
                                        execute(index, "ALTER TABLE assets DROP COLUMN content_identifier;");
                                    },
                                    true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhotoLibraryRebuildTest, OpeningAdoptsOrphansDropsRowsWithoutFilesAndRemovesLeftovers) {
    const auto before = saveEarlierAssets();
    // Files of an addition cut off after its files were placed, dated by their file times.
    const auto still = assetFolder() / "IMG_0100.JPG";
    const auto movie = assetFolder() / "IMG_0100.MOV";
    const auto lone = assetFolder() / "IMG_0101.MP4";
    writeFile(still, fixtures::jpeg(std::string("ORPHAN")));
    writeFile(movie, fixtures::movie(std::string("ORPHAN")));
    writeFile(lone, fixtures::movie(std::nullopt));
    setModified(still, 1'600'000'000);
    setModified(movie, 1'600'000'005);
    setModified(lone, 1'800'000'000);
    // Leftovers of copies cut off halfway, and what is no asset at all.
    const auto copyLeftover = assetFolder() / "IMG_0102.JPG.tmp-0A1B2C3D";
    const auto writeLeftover = assetFolder() / ".IMG_0103.JPG.tmp-a1b2c3d4e5f6";
    writeFile(copyLeftover, "half a pict");
    writeFile(writeLeftover, "half");
    writeFile(assetFolder() / ".hidden", "kept");
    writeFile(assetFolder() / "notes.txt", "kept");
    writeFile(assetFolder() / "IMG_0104.JPG", "no picture");
    // The movie of the second Live Photo is gone: its row goes, its still stays as a photo.
    fs::remove(libraryFolder() / before[2].videoFile);
    SystemLog::clearRecorded();

    const auto after = open();
    ASSERT_EQ(after.size(), 6u);
    EXPECT_TRUE(isLivePair(after[0], "ORPHAN")) << "the oldest, by its file time";
    EXPECT_DOUBLE_EQ(after[0].creationDate, 1'600'000'000);
    EXPECT_EQ(after[0].photoFile, "DCIM/100APPLE/IMG_0100.JPG");
    EXPECT_EQ(after[0].videoFile, "DCIM/100APPLE/IMG_0100.MOV");
    EXPECT_EQ(after[0].pixelWidth, 8);
    EXPECT_EQ(after[1].localIdentifier, before[0].localIdentifier) << "indexed assets stay as they were";
    EXPECT_EQ(after[2].localIdentifier, before[1].localIdentifier);
    EXPECT_EQ(after[3].photoFile, before[2].photoFile);
    EXPECT_EQ(after[3].mediaSubtypes, PHAssetMediaSubtypeNone);
    EXPECT_EQ(after[3].videoFile, "");
    EXPECT_EQ(after[3].contentIdentifier, kSecond);
    EXPECT_NEAR(after[3].creationDate, before[2].creationDate, 1e-3);
    EXPECT_EQ(after[4].localIdentifier, before[3].localIdentifier);
    EXPECT_EQ(after[5].videoFile, "DCIM/100APPLE/IMG_0101.MP4");
    EXPECT_EQ(after[5].mediaType, PHAssetMediaTypeVideo);
    EXPECT_DOUBLE_EQ(after[5].duration, 1.0);
    EXPECT_DOUBLE_EQ(after[5].creationDate, 1'800'000'000);

    EXPECT_FALSE(fs::exists(copyLeftover));
    EXPECT_FALSE(fs::exists(writeLeftover));
    for (const char* kept : {".hidden", "notes.txt", "IMG_0104.JPG"})
        EXPECT_TRUE(fs::exists(assetFolder() / kept)) << kept;
    const auto log = libraryLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("3 assets taken from the files (1 Live Photos), 1 rows without their files "
                          "dropped, 2 temporaries removed"),
              std::string::npos)
        << log[0];

    closeLibrary();
    EXPECT_EQ(open().size(), 6u) << "nothing is adopted twice";
    EXPECT_EQ(libraryLog().size(), 1u);
}

TEST_F(PhotoLibraryRebuildTest, AnOpeningDoesNotTakeTheFilesOfAnAdditionUnderWay) {
    // A second store opened on the same folder while the first adds: the addition's files are never
    // orphans to it, and its own index sees them once the addition committed.
    auto library = PHPhotoLibrary::sharedPhotoLibrary();
    std::atomic<bool> stop{false};
    std::thread opener([&] {
        while (!stop) PhotoLibraryStore store(libraryFolder().string());
    });
    for (int i = 0; i < 5; ++i) {
        const auto outcome = addPair(write("x.jpg", fixtures::jpeg("IDENTIFIER-" + std::to_string(i))),
                                     write("x.mov", fixtures::movie("IDENTIFIER-" + std::to_string(i))));
        EXPECT_TRUE(outcome.success) << (outcome.error ? outcome.error->localizedDescription : "");
    }
    stop = true;
    opener.join();
    closeLibrary();
    EXPECT_EQ(open().size(), 5u);
}

}  // namespace
