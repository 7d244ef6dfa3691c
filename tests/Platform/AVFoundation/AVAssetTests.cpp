// Assets, readers and the image generator over tiny clips made with the FFmpeg libraries.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "AVFoundation/AVAsset.hpp"
#include "AVFoundation/AVAssetImageGenerator.hpp"
#include "AVFoundation/AVAssetReader.hpp"
#include "Support/MediaFixtures.hpp"
#include "Support/TestSupport.hpp"

namespace {

using media_fixtures::ClipSettings;

// Checks what assets report, what readers deliver and which frame the image generator picks, using
// tiny generated clips. The grey level of a corner square depends on the frame number, so
// cornerLevel() compared with frameLevel() tells which frame was decoded. Three clips are made
// once and shared unchanged, while tests that need odd or broken files add them to the same
// directory. Reader tests follow a fixed order: create the reader, add an output, start, pull
// samples, then look at the status.
class AVAssetTests : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new TempDir();
        ClipSettings plain;
        // The remaining settings keep their defaults, which the tests below expect to give 64x112
        // pixels, 30 frames a second and one second of length.
        plain.audio = true;
        ASSERT_EQ(media_fixtures::makeClip(path("plain.mp4"), plain), "");
        ClipSettings rotated;
        rotated.rotate90 = true;
        ASSERT_EQ(media_fixtures::makeClip(path("portrait.mov"), rotated), "");
        ClipSettings longer;
        longer.seconds = 3;
        // Three seconds at 10 fps make 30 frames of 0.1 s each, so a time in the clip converts
        // easily to a frame number.
        longer.fps = 10;
        ASSERT_EQ(media_fixtures::makeClip(path("three.mp4"), longer), "");
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    static std::string path(const std::string& name) { return (*dir_ / name).string(); }

    // The grey level of the corner square of an upright image, and the colour of a point.
    static int cornerLevel(const CGImageRef& image) {
        std::uint8_t rgba[4];
        // The point lies a little inside the square, away from the picture's edge. Red alone is
        // enough because the three channels of a grey are equal.
        image->pixelRGBA(2, 2, rgba);
        return rgba[0];
    }

    static TempDir* dir_;
};
TempDir* AVAssetTests::dir_ = nullptr;

TEST_F(AVAssetTests, FileAssetReportsTracksSizeRateAndDuration) {
    auto asset = AVURLAsset::URLAssetWithURL(path("plain.mp4"));
    ASSERT_TRUE(asset->isReadable());
    EXPECT_NEAR(CMTimeGetSeconds(asset->duration()), 1.0, 0.05);
    auto video = asset->tracksWithMediaType(AVMediaTypeVideo);
    auto audio = asset->tracksWithMediaType(AVMediaTypeAudio);
    ASSERT_EQ(video.size(), 1u);
    ASSERT_EQ(audio.size(), 1u);
    EXPECT_EQ(video[0]->naturalSize, CGSizeMake(64, 112));
    EXPECT_NEAR(video[0]->nominalFrameRate, 30.0f, 0.01f);
    EXPECT_TRUE(CGAffineTransformIsIdentity(video[0]->preferredTransform));
    // Codec types are four-character codes: avc1 is H.264 and mp4a is AAC.
    EXPECT_EQ(video[0]->formatDescriptions.front()->codecType, "avc1");
    EXPECT_EQ(audio[0]->formatDescriptions.front()->codecType, "mp4a");
    // Looking a track up by its ID must lead back to the very track that was listed.
    EXPECT_EQ(asset->trackWithTrackID(video[0]->trackID), video[0]);
}

TEST_F(AVAssetTests, NominalFrameRateIsTheRateOfTheCommonestSpacing) {
    // Each case gives the sample start times, the length of the last sample, the rate declared to
    // the muxer and the rate the track should report.
    struct Case {
        const char* file;
        std::vector<std::int64_t> starts;  // of 1/600 s
        std::int64_t lastTicks;
        AVRational declared;
        float rate;
    };
    std::vector<std::int64_t> sixty;
    // 20 ticks of 1/600 s are 1/30 s, so the starts run from 0 to 1180.
    for (int i = 0; i < 60; ++i) sixty.push_back(i * 20);
    // A plain average would miss these rates. In the first case 60 samples over 1206 ticks average
    // about 29.85, and in the second 6 samples over 160 ticks average 22.5, yet the commonest
    // spacing of 20 ticks gives 30 in both. In the last two the spacing is 40 ticks, or 15 a
    // second, and only a rate kept by the container raises the answer to 30.
    const Case cases[] = {
        // The last sample lasts 0.3 of a frame longer.
        {"long-last.mp4", sixty, 26, {30, 1}, 30},
        // Two samples missing.
        {"gap.mov", {0, 20, 40, 60, 120, 140}, 20, {30, 1}, 30},
        // Samples 1/15 s apart in a container that keeps the declared rate.
        {"declared.mkv", {0, 40, 80, 120, 160}, 40, {30, 1}, 30},
        // The same samples in one that does not.
        {"undeclared.mp4", {0, 40, 80, 120, 160}, 40, {30, 1}, 15},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(media_fixtures::makeTimedClip(path(c.file), c.starts, c.lastTicks, {1, 600}, c.declared), "")
            << c.file;
        auto video = AVURLAsset::URLAssetWithURL(path(c.file))->tracksWithMediaType(AVMediaTypeVideo);
        ASSERT_EQ(video.size(), 1u) << c.file;
        // The narrow tolerance is what tells 30 from the 29.85 of an average.
        EXPECT_NEAR(video[0]->nominalFrameRate, c.rate, 0.01f) << c.file;
    }
}

TEST_F(AVAssetTests, PortraitRecordingKeepsStoredSizeAndCarriesItsRotation) {
    auto asset = AVURLAsset::URLAssetWithURL("file://" + path("portrait.mov"));
    auto video = asset->tracksWithMediaType(AVMediaTypeVideo);
    ASSERT_EQ(video.size(), 1u);
    EXPECT_EQ(video[0]->naturalSize, CGSizeMake(112, 64));
    // The matrix sends a stored point (x, y) to (64 - y, x). Corner (0, 0) goes to (64, 0) and
    // (112, 64) to (0, 112), so the shift by 64 keeps the turned picture in positive coordinates.
    EXPECT_EQ(video[0]->preferredTransform, CGAffineTransformMake(0, 1, -1, 0, 64, 0));
    // naturalSize stays as stored; only this size takes the rotation into account.
    EXPECT_EQ(asset->uprightVideoSize(), CGSizeMake(64, 112));
}

TEST_F(AVAssetTests, UnreadableFilesGiveEmptyAssets) {
    writeFile(*dir_ / "junk.mp4", "not a movie at all");
    // A missing file, a file that is no movie and an empty path behave alike: an asset object is
    // still returned, but it has no tracks and no reader can be made for it.
    for (const std::string& p : {path("missing.mp4"), path("junk.mp4"), std::string()}) {
        auto asset = AVURLAsset::URLAssetWithURL(p);
        EXPECT_FALSE(asset->isReadable()) << p;
        EXPECT_TRUE(asset->tracks().empty());
        EXPECT_EQ(AVAssetReader::assetReaderWithAsset(asset), nullptr);
    }
}

TEST_F(AVAssetTests, ReaderDecodesEveryFrameInOrderAsBGRA) {
    auto asset = AVURLAsset::URLAssetWithURL(path("plain.mp4"));
    auto reader = AVAssetReader::assetReaderWithAsset(asset);
    auto output = AVAssetReaderTrackOutput::assetReaderTrackOutputWithTrack(
        asset->tracksWithMediaType(AVMediaTypeVideo)[0],
        AVOutputSettings::pixelFormat(kCVPixelFormatType_32BGRA));
    ASSERT_TRUE(reader->canAddOutput(output));
    reader->addOutput(output);
    ASSERT_TRUE(reader->startReading());
    int frames = 0;
    // The first sample is compared with an invalid time, so the check below relies on any valid
    // time counting as later than that.
    CMTime previous = kCMTimeInvalid;
    while (auto sample = output->copyNextSampleBuffer()) {
        ASSERT_TRUE(sample->imageBuffer);
        // Strictly later each time, so neither a repeated frame nor one in decoding order would
        // pass.
        EXPECT_EQ(CMTimeCompare(sample->presentationTimeStamp, previous), 1);
        previous = sample->presentationTimeStamp;
        CGImageRef image = sample->imageBuffer->asCGImage();
        // The count before the increment is the number of the current frame. The tolerance absorbs
        // the loss from encoding and colour conversion.
        EXPECT_NEAR(cornerLevel(image), media_fixtures::frameLevel(frames), 8);
        std::uint8_t rgba[4];
        image->pixelRGBA(32, 56, rgba);  // the middle band is green
        EXPECT_GT(rgba[1], 150);
        EXPECT_LT(rgba[0], 90);
        ++frames;
    }
    EXPECT_EQ(frames, 30);
    // The loop has to run until the output returns null before the status is read; that is when a
    // reader counts as completed.
    EXPECT_EQ(reader->status(), AVAssetReaderStatus::Completed);
}

TEST_F(AVAssetTests, ReaderPassesSamplesThroughAndDecodesAudio) {
    auto asset = AVURLAsset::URLAssetWithURL(path("plain.mp4"));
    auto audioTrack = asset->tracksWithMediaType(AVMediaTypeAudio)[0];
    {
        auto reader = AVAssetReader::assetReaderWithAsset(asset);
        // Without output settings the samples come out as stored, so they hold AAC packets and no
        // image.
        auto output = AVAssetReaderTrackOutput::assetReaderTrackOutputWithTrack(audioTrack, std::nullopt);
        reader->addOutput(output);
        ASSERT_TRUE(reader->startReading());
        int packets = 0;
        while (auto s = output->copyNextSampleBuffer()) {
            EXPECT_GT(s->dataSize(), 0u);
            EXPECT_FALSE(s->imageBuffer);
            EXPECT_EQ(s->formatDescription->codecType, "mp4a");
            ++packets;
        }
        EXPECT_GE(packets, 40);  // about 44 AAC packets of 1024 samples in a second
        EXPECT_EQ(reader->status(), AVAssetReaderStatus::Completed);
    }
    auto reader = AVAssetReader::assetReaderWithAsset(asset);
    // The range has to be set before reading starts. It begins at 0.25 s and lasts 0.5 s.
    reader->timeRange = CMTimeRangeMake(CMTimeMake(1, 4), CMTimeMake(1, 2));
    auto output = AVAssetReaderTrackOutput::assetReaderTrackOutputWithTrack(
        audioTrack, AVOutputSettings::linearPCM(22050, 1));
    reader->addOutput(output);
    ASSERT_TRUE(reader->startReading());
    long frames = 0;
    while (auto s = output->copyNextSampleBuffer()) {
        EXPECT_EQ(s->audioSampleRate, 22050);
        EXPECT_EQ(s->audioChannels, 1);
        frames += s->numSamples();
    }
    // Half a second at 22050 Hz is 11025 frames; the allowance of 300 is about 14 ms.
    EXPECT_NEAR(frames, 22050 / 2, 300);  // exactly the half second asked for, give or take the resampler
}

TEST_F(AVAssetTests, AReaderRefusesAFileCutShort) {
    // Half of the file, as a server that sends a short answer as a complete one leaves it: the sample
    // table still lists the samples past the cut.
    // The movie's index goes first, as streamed files have it.
    ASSERT_EQ(std::system(("ffmpeg -v error -y -i " + path("three.mp4") + " -c copy -movflags +faststart " +
                           path("indexed.mp4"))
                              .c_str()),
              0);
    const std::string bytes = readFile(path("indexed.mp4"));
    // With the index at the front, the cut removes sample data from the end and leaves the track
    // list intact.
    writeFile(path("half.mp4"), bytes.substr(0, bytes.size() / 2));
    auto asset = AVURLAsset::URLAssetWithURL(path("half.mp4"));
    // The tracks can still be read, so the refusal below comes from the reader and not from an
    // unreadable asset.
    ASSERT_FALSE(asset->tracksWithMediaType(AVMediaTypeVideo).empty());
    // Both paths are tried, because passing samples through involves no decoder that could notice
    // the missing data.
    for (const bool decoded : {true, false}) {
        auto reader = AVAssetReader::assetReaderWithAsset(asset);
        reader->addOutput(AVAssetReaderTrackOutput::assetReaderTrackOutputWithTrack(
            asset->tracksWithMediaType(AVMediaTypeVideo)[0],
            decoded ? std::optional(AVOutputSettings::pixelFormat(kCVPixelFormatType_32BGRA))
                    : std::nullopt));
        // The refusal comes at the start, before a caller has received any sample of an incomplete
        // movie.
        EXPECT_FALSE(reader->startReading()) << (decoded ? "decoded" : "passed through");
        EXPECT_EQ(reader->status(), AVAssetReaderStatus::Failed);
    }
}

TEST_F(AVAssetTests, CancelledReaderStopsGivingSamples) {
    auto asset = AVURLAsset::URLAssetWithURL(path("three.mp4"));
    auto reader = AVAssetReader::assetReaderWithAsset(asset);
    auto output = AVAssetReaderTrackOutput::assetReaderTrackOutputWithTrack(
        asset->tracksWithMediaType(AVMediaTypeVideo)[0],
        AVOutputSettings::pixelFormat(kCVPixelFormatType_32BGRA));
    reader->addOutput(output);
    ASSERT_TRUE(reader->startReading());
    // One sample is taken first, so the cancellation falls in the middle of reading with 29 frames
    // still to come.
    ASSERT_TRUE(output->copyNextSampleBuffer());
    reader->cancelReading();
    // Null also marks the normal end of a track; the status tells the two apart.
    EXPECT_EQ(output->copyNextSampleBuffer(), nullptr);
    EXPECT_EQ(reader->status(), AVAssetReaderStatus::Cancelled);
}

TEST_F(AVAssetTests, GeneratorGivesTheFrameShownAtAnExactTime) {
    auto generator =
        AVAssetImageGenerator::assetImageGeneratorWithAsset(AVURLAsset::URLAssetWithURL(path("three.mp4")));
    // Zero tolerance on both sides demands the frame shown at the requested time, with no
    // neighbour accepted in its place.
    generator->requestedTimeToleranceBefore = kCMTimeZero;
    generator->requestedTimeToleranceAfter = kCMTimeZero;
    // 10 fps: 1.5 s is frame 15 exactly, 1.58 s still shows frame 15, 0 s frame 0.
    const std::pair<double, int> cases[] = {{1.5, 15}, {1.58, 15}, {0.0, 0}, {2.95, 29}};
    for (const auto& [seconds, frame] : cases) {
        CMTime actual;
        // At 600 units a second the times are whole numbers: 1.58 s becomes 948 and 2.95 s becomes
        // 1770.
        CGImageRef image = generator->copyCGImageAtTime(CMTimeMakeWithSeconds(seconds, 600), &actual);
        ASSERT_TRUE(image) << seconds;
        EXPECT_NEAR(cornerLevel(image), media_fixtures::frameLevel(frame), 8) << seconds;
        // The reported time is the start of the frame, not the time requested: 1.58 s gives back
        // 1.5 s.
        EXPECT_NEAR(CMTimeGetSeconds(actual), frame / 10.0, 1e-6);
    }
}

TEST_F(AVAssetTests, GeneratorAppliesTheTransformAndTheMaximumSize) {
    auto asset = AVURLAsset::URLAssetWithURL(path("portrait.mov"));
    auto generator = AVAssetImageGenerator::assetImageGeneratorWithAsset(asset);
    // The track's transform is not applied unless asked for, so the first image has the stored
    // width.
    CGImageRef stored = generator->copyCGImageAtTime(kCMTimeZero);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->width(), 112);
    // The same generator is reused, so changed properties must take effect on the next copy.
    generator->appliesPreferredTrackTransform = true;
    CGImageRef upright = generator->copyCGImageAtTime(kCMTimeZero);
    ASSERT_TRUE(upright);
    EXPECT_EQ(upright->width(), 64);
    EXPECT_EQ(upright->height(), 112);
    std::uint8_t rgba[4];
    upright->pixelRGBA(40, 5, rgba);  // the top band of the upright picture is red
    EXPECT_GT(rgba[0], 150);
    // The grey square is back in the top left corner, which a turn in the wrong direction would
    // not achieve.
    EXPECT_NEAR(cornerLevel(upright), media_fixtures::frameLevel(0), 8);
    // The maximum is a box to fit into with the shape kept. The height limits here: 32 / 112
    // scales the width of 64 to 18.3, which becomes 18.
    generator->maximumSize = CGSizeMake(32, 32);
    CGImageRef small = generator->copyCGImageAtTime(kCMTimeZero);
    ASSERT_TRUE(small);
    EXPECT_EQ(small->width(), 18);
    EXPECT_EQ(small->height(), 32);
}

TEST_F(AVAssetTests, GeneratorFailsOutsideTheMovieAndWithoutPicture) {
    NSError error;
    auto generator =
        AVAssetImageGenerator::assetImageGeneratorWithAsset(AVURLAsset::URLAssetWithURL(path("plain.mp4")));
    // Five seconds is far past the end of the one-second clip. The result is null and the reason
    // goes into the error.
    EXPECT_EQ(generator->copyCGImageAtTime(CMTimeMake(5, 1), nullptr, &error), nullptr);
    EXPECT_EQ(error.domain, AVFoundationErrorDomain);
    ClipSettings soundOnly;
    soundOnly.video = false;
    soundOnly.audio = true;
    ASSERT_EQ(media_fixtures::makeClip(path("sound.m4a"), soundOnly), "");
    // A generator can be made for an asset without a picture; it is the copy that fails. The time
    // and error arguments may be left out.
    auto none =
        AVAssetImageGenerator::assetImageGeneratorWithAsset(AVURLAsset::URLAssetWithURL(path("sound.m4a")));
    EXPECT_EQ(none->copyCGImageAtTime(kCMTimeZero), nullptr);
}

}  // namespace
