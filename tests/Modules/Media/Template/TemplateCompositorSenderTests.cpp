// The compositor's finish names the compositor that ran it, and a cancelled composition ends in a
// failed finish that leaves the output path as it was.

#include <filesystem>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "Foundation/AppContainer.hpp"
#include "Foundation/NSNotificationCenter.hpp"
#include "Foundation/RunLoop.hpp"
#include "Media/QorvAssetAlphaJoinBgImgExportVideo.hpp"
#include "Support/MediaFixtures.hpp"
#include "Support/TestSupport.hpp"

namespace {

struct Finish {
    // Kept only to compare addresses and never dereferenced, so it may outlive the compositor it
    // names.
    const void* sender = nullptr;
    // Stays at -1 when no finish came or the notice had no success value, so neither can pass for
    // a failure (0) or a success (1).
    int success = -1;
};

UIImagePtr makePhoto() {
    CGImageRef image = CGImage::create(32, 32);
    // The stride is in bytes, so a quarter of it is the number of pixels in a row, padding
    // included. Times 32 rows, this fills the whole buffer.
    std::fill_n(reinterpret_cast<std::uint32_t*>(image->data()), image->stride() / 4 * 32, 0xFF2040E0u);
    // The pixels were written straight into the buffer, so the image has to be told that they
    // changed.
    image->markDirty();
    return UIImage::imageWithCGImage(image);
}

class TemplateCompositorSenderTest : public ManualClockTest {
protected:
    void SetUp() override {
        ManualClockTest::SetUp();
        ASSERT_TRUE(AppContainer::setup((dir_ / "home").string()));
        // Two seconds at 30 frames: a cancel right after the start always lands inside the frame loop.
        media_fixtures::ClipSettings clip;
        clip.seconds = 2;
        clip.audio = true;
        // A failed ASSERT in SetUp keeps the test body from running, so no test starts without its
        // movies.
        ASSERT_EQ(media_fixtures::makeClip(rgb_.string(), clip), "");
        // Only the colour movie has sound; the same settings are used again for a silent alpha
        // movie of equal length and size.
        clip.audio = false;
        ASSERT_EQ(media_fixtures::makeClip(alpha_.string(), clip), "");
        // No sender is given, so finishes of any compositor arrive here. They are filed by output
        // path, which lets one test tell several runs apart.
        token_ = NSNotificationCenter::defaultCenter().addObserverForName(
            AlphaVideoCombineImgFinishNotification, nullptr, nullptr, [this](const NSNotification& n) {
                finishes_[n.userInfo.value(AlphaVideoCombineImgFinishOutPathKey, "")] = {
                    n.object, n.userInfo.value(AlphaVideoCombineImgFinishSuccessKey, -1)};
            });
    }
    void TearDown() override {
        // The observer captures the fixture and has to go before it does.
        token_.remove();
        AppContainer::setup();
        ManualClockTest::TearDown();
    }

    QorvAssetAlphaJoinBgImgExportVideoPtr start(const std::filesystem::path& out) {
        auto compositor = QorvAssetAlphaJoinBgImgExportVideo::qorvAssetAlphaJoinBgImgExportVideo();
        compositor->loadAVAnimationResourcesWithMovieRGBFilePath(rgb_.string(), alpha_.string(), out.string(),
                                                                 makePhoto(), CGPoint{0, 10}, CGSize{});
        return compositor;
    }
    Finish waitFor(const std::filesystem::path& out) {
        // count does not insert, so polling leaves the map alone. After a timeout the lookup below
        // gives a default Finish with success -1.
        EXPECT_TRUE(RunLoop::main().waitFor([&] { return finishes_.count(out.string()) > 0; }, 120));
        return finishes_[out.string()];
    }
    // Files of the folder other than the ones named.
    std::size_t entriesIn(const std::filesystem::path& folder) {
        // Every direct entry is counted, the movie included, so a result of 1 means that nothing
        // lies beside it.
        std::size_t n = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++n;
        return n;
    }

    TempDir dir_;
    // Both paths are built from dir_, which therefore has to be declared first.
    std::filesystem::path rgb_ = dir_ / "rgb.mp4", alpha_ = dir_ / "alpha.mp4";
    NSNotificationCenter::Token token_;
    std::map<std::string, Finish> finishes_;
};

TEST_F(TemplateCompositorSenderTest, FinishNamesItsCompositorAndReplacesTheOlderMovie) {
    const auto folder = dir_ / "out";
    std::filesystem::create_directories(folder);
    const auto out = folder / "export.mp4";
    // Old content at the output path makes a replaced file distinguishable from an untouched one.
    writeFile(out, "older movie");
    // Held until the end of the test, so the address compared below still belongs to this
    // compositor.
    const auto compositor = start(out);
    const Finish f = waitFor(out);
    EXPECT_EQ(f.success, 1);
    EXPECT_EQ(f.sender, compositor.get());
    EXPECT_NE(readFile(out), "older movie");
    EXPECT_NE(media_fixtures::ffprobeStreams(out.string(), "codec_type").find("video"), std::string::npos);
    EXPECT_EQ(entriesIn(folder), 1u) << "only the movie is left in its folder";
}

TEST_F(TemplateCompositorSenderTest, CancelEndsInAFailedFinishAndLeavesTheOutputAlone) {
    const auto folder = dir_ / "out";
    std::filesystem::create_directories(folder);
    const auto out = folder / "export.mp4";
    writeFile(out, "older movie");
    const void* sender = nullptr;
    {
        // Released at once by its owner: the run keeps the compositor until its finish is posted.
        auto compositor = start(out);
        // The address is noted while the compositor is still held, for the comparison after the
        // block has let it go.
        sender = compositor.get();
        // The main run loop has not turned since the start, so no finish can have been handled
        // before this cancel.
        compositor->cancel();
    }
    const Finish f = waitFor(out);
    EXPECT_EQ(f.success, 0);
    EXPECT_EQ(f.sender, sender);
    EXPECT_EQ(readFile(out), "older movie");
    EXPECT_EQ(entriesIn(folder), 1u) << "the run's partial movie is gone";

    // A cancel after the finish changes nothing; a second compositor reports under its own name.
    const auto other = folder / "other.mp4";
    auto second = start(other);
    const Finish g = waitFor(other);
    // g was copied before this call, so what the late cancel could still harm is the finished
    // movie, whose presence is checked last.
    second->cancel();
    EXPECT_EQ(g.success, 1);
    EXPECT_EQ(g.sender, second.get());
    EXPECT_TRUE(std::filesystem::exists(other));
}

}  // namespace
