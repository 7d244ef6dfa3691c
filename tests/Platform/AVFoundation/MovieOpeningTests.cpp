// Opening a movie: a path that is no regular file never reaches the demuxer, and a movie whose picture
// is beyond the pixel budget is refused as it is opened, for the asset and what is built on it.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "AVFoundation/AVAsset.hpp"
#include "AVFoundation/AVAssetImageGenerator.hpp"
#include "Support/MediaFixtures.hpp"
#include "Support/NonRegularFiles.hpp"
#include "Support/TestSupport.hpp"

namespace fs = std::filesystem;

namespace {

TEST(MovieOpeningTest, APathThatIsNoRegularFileGivesAnEmptyAssetAtOnce) {
    TempDir dir;
    for (auto kind : non_regular_files::kAllKinds) {
        SCOPED_TRACE(non_regular_files::kindName(kind));
        const fs::path path = dir / (std::string("movie-") + std::to_string(int(kind)) + ".mp4");
        non_regular_files::make(path, kind);
        for (const std::string& url : {path.string(), "file://" + path.string()}) {
            non_regular_files::expectReturns(
                [&] {
                    auto asset = AVURLAsset::URLAssetWithURL(url);
                    EXPECT_FALSE(asset->isReadable());
                    EXPECT_TRUE(asset->tracks().empty());
                },
                kind == non_regular_files::Kind::FIFO ? path : fs::path());
        }
        EXPECT_TRUE(non_regular_files::isStill(path, kind));
    }
}

TEST(MovieOpeningTest, AMovieBeyondThePixelBudgetIsRefusedWhenOpened) {
    TempDir dir;
    const struct {
        int width, height;
        bool opens;
    } cases[] = {
        {64, 112, true},
        {1080, 1920, true},
        {4096, 4096, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        const std::string path = (dir / (std::to_string(c.width) + ".mp4")).string();
        ASSERT_EQ(media_fixtures::makeFlatClip(path, c.width, c.height), "");

        auto asset = AVURLAsset::URLAssetWithURL(path);
        EXPECT_EQ(asset->isReadable(), c.opens);
        EXPECT_EQ(asset->tracksWithMediaType(AVMediaTypeVideo).size(), c.opens ? 1u : 0u);
        // The first-frame still (the grid of one's own makes) fails with it.
        auto generator = AVAssetImageGenerator::assetImageGeneratorWithAsset(asset);
        generator->maximumSize = CGSizeMake(200, 200);
        NSError error;
        EXPECT_EQ(bool(generator->copyCGImageAtTime(kCMTimeZero, nullptr, &error)), c.opens);
    }
}

}  // namespace
