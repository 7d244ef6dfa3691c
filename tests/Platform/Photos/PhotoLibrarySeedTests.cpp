// The sample seeding of an empty photo library: what is added, in which order, only once, and what is
// skipped.

#include <gtest/gtest.h>

#include "Graphics/UIImage.hpp"
#include "LivePhotoFixtures.hpp"
#include "Photos/PhotoLibrarySeed.hpp"
#include "Photos/PhotoLibraryStore.hpp"
#include "Support/MediaFixtures.hpp"
#include "Support/TestSupport.hpp"

namespace {

class PhotoLibrarySeedTest : public ::testing::Test {
protected:
    void SetUp() override {
        writeFile(samples / "photo.jpg", fixtures::jpeg(std::nullopt));
        // makeClip reports a problem as text, so an empty string means the clip was written.
        ASSERT_EQ(media_fixtures::makeClip((samples / "clip.mp4").string(), {.seconds = 2}), "");
        writeFile(samples / "notes.txt", "not a picture");
        writeFile(outside.path() / "secret.jpg", fixtures::jpeg(std::nullopt));
    }
    TempDir samples, outside, library;
};

TEST_F(PhotoLibrarySeedTest, AnEmptyLibraryGetsTheSamplesOnceNewestFirst) {
    PhotoLibraryStore store(library.path().string());
    // Only the first two names can be added. The last one climbs out of the samples folder to a
    // JPEG that does exist, so it is skipped for where it lies and not because the file is
    // missing.
    const std::vector<std::string> names = {"clip.mp4", "photo.jpg", "missing.jpg", "notes.txt",
                                            "../" + outside.path().filename().string() + "/secret.jpg"};
    EXPECT_EQ(PhotoLibrarySeed::seedOnce(store, names, {samples.path().string()}, 1000000), 2u);
    PhotoAssetQuery newest;
    newest.newestFirst = true;
    const auto assets = store.fetch(newest);
    ASSERT_EQ(assets.size(), 2u);
    EXPECT_EQ(assets[0].mediaType, PHAssetMediaTypeVideo);
    EXPECT_NEAR(assets[0].duration, 2, 0.05);
    EXPECT_EQ(assets[0].pixelWidth, 64);
    EXPECT_EQ(assets[0].pixelHeight, 112);
    EXPECT_EQ(assets[0].creationDate, 1000000);
    EXPECT_EQ(assets[1].mediaType, PHAssetMediaTypeImage);
    EXPECT_EQ(assets[1].pixelWidth, 8);
    // Dates step back by 60 seconds in list order: clip.mp4 gets 1000000 and photo.jpg gets
    // 999940, which makes the first name the newest.
    EXPECT_EQ(assets[1].creationDate, 1000000 - 60);

    // The later time must have no effect: nothing is added and the two assets stay as they are.
    EXPECT_EQ(PhotoLibrarySeed::seedOnce(store, names, {samples.path().string()}, 2000000), 0u);
    EXPECT_EQ(store.count({}), 2u);
}

TEST_F(PhotoLibrarySeedTest, ALibraryWithAssetsOrSeededBeforeIsLeftAlone) {
    {
        PhotoLibraryStore store(library.path().string());
        ASSERT_EQ(PhotoLibrarySeed::seedOnce(store, {"photo.jpg"}, {samples.path().string()}, 10), 1u);
    }
    // The library keeps the mark across openings, also when the user has emptied it.
    std::filesystem::remove_all(library.path() / PhotoLibraryStore::kAssetFolder);
    // The first store has gone out of scope before the files are removed and the folder is opened
    // again. With a count of 0 here, the refusal below can only come from the stored mark, not
    // from assets still present.
    PhotoLibraryStore reopened(library.path().string());
    ASSERT_EQ(reopened.count({}), 0u);
    EXPECT_EQ(PhotoLibrarySeed::seedOnce(reopened, {"photo.jpg"}, {samples.path().string()}, 20), 0u);
    EXPECT_EQ(reopened.count({}), 0u);
}

}  // namespace
