// The image-sequence movie writer, the three-stack composition, the music merge and the alpha
// composite, checked with our reader and with ffprobe.

#include <gtest/gtest.h>

#include <cairo.h>

#include <filesystem>
#include <future>

#include "AVFoundation/AVAsset.hpp"
#include "AVFoundation/AVAssetImageGenerator.hpp"
#include "AVFoundation/AVAssetReader.hpp"
#include "Foundation/AppContainer.hpp"
#include "Foundation/RunLoop.hpp"
#include "Media/CompositeVideoMgr.hpp"
#include "Media/ImageMakeToMovie.hpp"
#include "Media/VideoMergeMusic.hpp"
#include "Media/VideoMergeVideo.hpp"
#include "Support/MediaFixtures.hpp"
#include "Support/TestSupport.hpp"
#include "UIKit/CALayer.hpp"
#include "UIKit/UIColor.hpp"
#include "UIKit/UIImageView.hpp"

namespace {

namespace fs = std::filesystem;
using media_fixtures::ClipSettings;

// Fills the whole surface with one colour through a temporary cairo context; channel values run
// from 0 to 1. Destroying the context gives up just its own reference to the surface, so the
// pixels stay with the image that is then wrapped.
UIImagePtr solidImage(int w, int h, double r, double g, double b) {
    auto image = CGImage::create(w, h);
    cairo_t* cr = cairo_create(image->surface());
    cairo_set_source_rgb(cr, r, g, b);
    cairo_paint(cr);
    cairo_destroy(cr);
    return UIImage::imageWithCGImage(image);
}

// Presentation times (s) and the colour at a point of every decoded frame of a movie.
struct Frames {
    // Both vectors grow together, one entry per decoded frame, so index i in either means the same
    // frame.
    std::vector<double> times;
    std::vector<std::array<std::uint8_t, 4>> colours;
};
// Samples a single pixel of each frame, so x and y must lie inside the picture. A movie that can't
// be opened, or that has no video track, gives empty vectors rather than a failure; callers
// therefore check the size before they index.
Frames readFrames(const std::string& path, int x, int y) {
    Frames f;
    auto asset = AVURLAsset::URLAssetWithURL(path);
    auto reader = AVAssetReader::assetReaderWithAsset(asset);
    if (!reader || asset->tracksWithMediaType(AVMediaTypeVideo).empty()) return f;
    // Asking for a pixel format makes the reader decode the frames instead of passing on
    // compressed samples. The buffers are BGRA, but pixelRGBA hands the channels back red first,
    // which is the order colourOf expects.
    auto output = AVAssetReaderTrackOutput::assetReaderTrackOutputWithTrack(
        asset->tracksWithMediaType(AVMediaTypeVideo)[0],
        AVOutputSettings::pixelFormat(kCVPixelFormatType_32BGRA));
    // The output has to be attached before reading starts. After that, a null sample buffer ends
    // the loop.
    reader->addOutput(output);
    reader->startReading();
    while (auto s = output->copyNextSampleBuffer()) {
        f.times.push_back(CMTimeGetSeconds(s->presentationTimeStamp));
        std::array<std::uint8_t, 4> c{};
        s->imageBuffer->asCGImage()->pixelRGBA(x, y, c.data());
        f.colours.push_back(c);
    }
    return f;
}

// The upright frame at a time, as an image.
CGImageRef frameAt(const std::string& path, double seconds) {
    // With the preferred transform applied, a track stored sideways comes back the way a player
    // shows it, so the tests can use displayed coordinates. A timescale of 600 makes 0.5 s exactly
    // 300/600.
    auto generator = AVAssetImageGenerator::assetImageGeneratorWithAsset(AVURLAsset::URLAssetWithURL(path));
    generator->appliesPreferredTrackTransform = true;
    return generator->copyCGImageAtTime(CMTimeMakeWithSeconds(seconds, 600));
}

enum Colour { Red, Green, Blue, Black };
// Sorts a lossy decoded pixel by wide margins instead of exact values: one channel above 150 and
// the other two below 100. Black is the fallback for everything else, so (200, 120, 0) also counts
// as Black; a test that needs real darkness has to compare the channels itself.
Colour colourOf(const std::uint8_t* c) {
    if (c[0] > 150 && c[1] < 100 && c[2] < 100) return Red;
    if (c[1] > 150 && c[0] < 100 && c[2] < 100) return Green;
    if (c[2] > 150 && c[0] < 100 && c[1] < 100) return Blue;
    return Black;
}
// The image is dereferenced unchecked, so tests assert that the frame exists before calling this.
Colour colourAt(const CGImageRef& image, int x, int y) {
    std::uint8_t c[4];
    image->pixelRGBA(x, y, c);
    return colourOf(c);
}

// Gives each test its own app home inside a temporary directory, so the fixed name export.mov in
// the documents folder starts out absent and can't collide with another test's movie.
class MovieWriterTest : public ManualClockTest {
protected:
    void SetUp() override {
        ManualClockTest::SetUp();
        // A fatal failure in SetUp keeps the test body from running, so no test writes into a
        // container that was not redirected.
        ASSERT_TRUE(AppContainer::setup((dir_ / "home").string()));
    }
    void TearDown() override {
        // Undoes SetUp in reverse order. The container leaves the temporary home while dir_ still
        // exists, because members are destroyed after TearDown.
        AppContainer::setup();
        ManualClockTest::TearDown();
    }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }

    // Writes images and waits for the main-queue completion.
    std::optional<std::string> write(std::vector<UIImagePtr> images, CMTime frameTime, int w = 32,
                                     int h = 32) {
        auto writer = ImageMakeToMovie::initWithSettings(
            ImageMakeToMovie::videoSettingsWithCodec(AVVideoCodecTypeH264, w, h));
        writer->setFrameTime(frameTime);
        // The callback captures these locals by reference, so they must outlive it; that is why
        // the helper waits here instead of returning at once.
        bool called = false;
        std::optional<std::string> url;
        bool onMain = false;
        writer->createMovieFromImages(std::move(images), [&](const std::optional<std::string>& u) {
            called = true;
            url = u;
            onMain = RunLoop::isMainThread();
        });
        // The completion is delivered on the main queue, so the wait has to go through the main
        // run loop; blocking on a future here would keep it from arriving. A missing value in the
        // result means that no movie was made.
        EXPECT_TRUE(RunLoop::main().waitFor([&] { return called; }, 60));
        EXPECT_TRUE(onMain);
        return url;
    }
    TempDir dir_;
};

TEST_F(MovieWriterTest, ImageTimesFollowTheFrameTime) {
    const auto red = solidImage(32, 32, 1, 0, 0), green = solidImage(32, 32, 0, 1, 0),
               blue = solidImage(32, 32, 0, 0, 1);
    // Expected times follow from value and timescale: image 0 is at 0, and image i after it at
    // frameTime + (i - 1) / timescale. For 2/2 that gives 1 + 0/2 = 1.0 and 1 + 1/2 = 1.5. The
    // duration is the last time plus one frameTime, here 1.5 + 1 = 2.5.
    struct Case {
        CMTime frameTime;
        std::vector<UIImagePtr> images;
        std::vector<double> times;
        std::vector<Colour> colours;
        double duration;
    };
    const Case cases[] = {
        {CMTimeMake(1, 60), {red, green, blue}, {0, 1.0 / 60, 2.0 / 60}, {Red, Green, Blue}, 3.0 / 60},
        // One second as value 2 at timescale 2: the first image shows 1 s, the others 0.5 s, the
        // last one frame time.
        {CMTimeMake(2, 2), {red, green, blue}, {0, 1.0, 1.5}, {Red, Green, Blue}, 2.5},
        // An item without an image uses up its index.
        {CMTimeMake(1, 60), {red, nullptr, blue}, {0, 2.0 / 60}, {Red, Blue}, 3.0 / 60},
        {CMTimeMake(1, 2), {green}, {0}, {Green}, 0.5},
    };
    for (const auto& c : cases) {
        auto url = write(c.images, c.frameTime);
        ASSERT_TRUE(url);
        // Every case writes to this same path, so a movie must be examined before the next case
        // runs, and each export has to replace the one before it.
        EXPECT_EQ(*url, AppContainer::documentsPath() + "/export.mov");
        const Frames frames = readFrames(*url, 16, 16);
        // Fatal on purpose: the loop below indexes the decoded frames by the expected count.
        ASSERT_EQ(frames.times.size(), c.times.size());
        for (std::size_t i = 0; i < c.times.size(); ++i) {
            // One millisecond absorbs timescale rounding yet is far below the 16.7 ms of a 1/60 s
            // frame, so a time that is off by one index still fails.
            EXPECT_NEAR(frames.times[i], c.times[i], 1e-3) << i;
            EXPECT_EQ(colourOf(frames.colours[i].data()), c.colours[i]) << i;
        }
        EXPECT_NEAR(CMTimeGetSeconds(AVURLAsset::URLAssetWithURL(*url)->duration()), c.duration, 2e-3);
        // ffprobe gives a second opinion that does not depend on our own reader; a timing error
        // shared by writer and reader would otherwise cancel out. The size check also guarantees
        // that back() has an element.
        const auto probed = media_fixtures::ffprobeVideoFrameTimes(*url);
        ASSERT_EQ(probed.size(), c.times.size());
        EXPECT_NEAR(probed.back(), c.times.back(), 1e-3);
    }
}

TEST_F(MovieWriterTest, EachImageIsDrawnOnAClearedFrame) {
    // A small image over a full one: what the small one does not cover is black, not the last frame.
    auto url = write({solidImage(32, 32, 1, 0, 0), solidImage(16, 16, 0, 1, 0)}, CMTimeMake(1, 10));
    ASSERT_TRUE(url);
    // The 16 × 16 image is expected unscaled in the top left corner, so (8, 8) falls inside it and
    // (28, 28) outside. Both reads decode the same movie, so one size check serves for both.
    const Frames covered = readFrames(*url, 8, 8);
    const Frames uncovered = readFrames(*url, 28, 28);
    ASSERT_EQ(covered.colours.size(), 2u);
    EXPECT_GT(covered.colours[1][1], 150);    // green where the image is
    // Stricter than colourOf, which would still report Black for a half-faded red of 140.
    EXPECT_LT(uncovered.colours[1][0], 40);   // black, not red, where it is not
    EXPECT_GT(uncovered.colours[0][0], 150);  // the first frame was red there
}

TEST_F(MovieWriterTest, NoFrameMeansNoMovie) {
    // An empty list and a list of nothing but null images must end alike: the completion still
    // runs, but without a path, and no file is left behind.
    EXPECT_FALSE(write({}, CMTimeMake(1, 60)));
    EXPECT_FALSE(write({nullptr, nullptr}, CMTimeMake(1, 60)));
    EXPECT_FALSE(fs::exists(AppContainer::documentsPath() + "/export.mov"));
}

TEST_F(MovieWriterTest, SettingsTruncateTheSize) {
    // The fractions are dropped, not rounded: 1080.9 becomes 1080 where rounding would give 1081.
    // The codec argument does not decide the result either, since an arbitrary string still yields
    // H.264.
    const auto s = ImageMakeToMovie::videoSettingsWithCodec("anything", 1080.9, 1920.5);
    EXPECT_EQ(s.videoCodec, AVVideoCodecTypeH264);
    EXPECT_EQ(s.width, 1080);
    EXPECT_EQ(s.height, 1920);
}

// --- Three-stack ---------------------------------------------------------------------------------------

class ThreeStackTest : public ::testing::Test {
protected:
    // Unlike the movie writer's fixture, this one needs no app container or run loop: the export
    // is given its output path, and its block can arrive while the test thread is blocked.
    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    // Runs the export and waits for its block.
    std::string stack(const std::string& source, const std::string& output) {
        // A promise accepts one value and throws on a second, so this also relies on the export
        // calling its block no more than once.
        std::promise<std::string> done;
        auto result = done.get_future();
        VideoMergeVideo::loadVideoUseMethodTwoByUrlWithVideoAsset(
            source, nullptr, output, [&](const std::string& p) { done.set_value(p); });
        EXPECT_EQ(result.wait_for(std::chrono::seconds(60)), std::future_status::ready);
        return result.get();
    }
    TempDir dir_;
};

TEST_F(ThreeStackTest, LandscapeGivesThreeWholeCopiesWithTheSound) {
    ClipSettings landscape;
    landscape.width = 96;
    landscape.height = 48;
    landscape.audio = true;
    ASSERT_EQ(media_fixtures::makeClip(path("land.mp4"), landscape), "");
    // The destination already exists, and is not even a movie, so the export has to replace it to
    // pass.
    writeFile(dir_ / "out.mov", "an older export");
    const std::string out = path("out.mov");
    ASSERT_EQ(stack(path("land.mp4"), out), out);
    auto probe = media_fixtures::ffprobeJSON(out);
    ASSERT_EQ(probe["streams"].size(), 2u);
    EXPECT_EQ(probe["streams"][0]["width"], 96);
    EXPECT_EQ(probe["streams"][0]["height"], 144);
    EXPECT_EQ(probe["streams"][1]["codec_type"], "audio");
    EXPECT_EQ(probe["format"]["tags"]["major_brand"], "isom") << "MPEG-4 whatever the extension";
    CGImageRef frame = frameAt(out, 0.5);
    ASSERT_TRUE(frame);
    // Each 48-row copy holds three colour stripes of 16 rows, and 8, 24 and 40 are their centres.
    // For band 2 the samples fall on rows 104, 120 and 136 of the 144. Finding all three colours
    // in every band shows that the copies are neither cropped nor squeezed.
    for (int band = 0; band < 3; ++band) {
        EXPECT_EQ(colourAt(frame, 70, band * 48 + 8), Red) << band;
        EXPECT_EQ(colourAt(frame, 70, band * 48 + 24), Green) << band;
        EXPECT_EQ(colourAt(frame, 70, band * 48 + 40), Blue) << band;
    }
}

TEST_F(ThreeStackTest, PortraitGivesThreeBandsOfItsMiddleThird) {
    // Stored upright, and stored a quarter turn with a rotation: both come out upright 48 × 96.
    for (const bool rotated : {false, true}) {
        ClipSettings portrait;
        portrait.width = 48;
        portrait.height = 96;
        portrait.rotate90 = rotated;
        const std::string source = path(rotated ? "rotated.mov" : "portrait.mp4");
        ASSERT_EQ(media_fixtures::makeClip(source, portrait), "");
        const std::string out = path(rotated ? "rotated-out.mp4" : "portrait-out.mp4");
        ASSERT_EQ(stack(source, out), out);
        auto probe = media_fixtures::ffprobeJSON(out);
        ASSERT_EQ(probe["streams"].size(), 1u) << "no sound in, no sound out";
        EXPECT_EQ(probe["streams"][0]["width"], 48);
        EXPECT_EQ(probe["streams"][0]["height"], 96);
        CGImageRef frame = frameAt(out, 0.5);
        ASSERT_TRUE(frame);
        // The upright source is 96 high, so its middle third is rows 32 to 64, which is all green.
        // Output bands are 32 rows high, and samples 4 rows from either edge catch a crop that is
        // shifted or a whole copy scaled down, which would show red or blue there.
        for (int band = 0; band < 3; ++band) {
            EXPECT_EQ(colourAt(frame, 24, band * 32 + 4), Green) << rotated << band;
            EXPECT_EQ(colourAt(frame, 24, band * 32 + 28), Green) << rotated << band;
        }
    }
}

TEST_F(ThreeStackTest, SourceWithoutPictureAnswersEmptyAtOnce) {
    ClipSettings sound;
    sound.video = false;
    sound.audio = true;
    ASSERT_EQ(media_fixtures::makeClip(path("sound.m4a"), sound), "");
    // The optional tells "not called yet" from "called with an empty path". It is checked without
    // waiting, so the refusal has to come before the call returns.
    std::optional<std::string> answer;
    VideoMergeVideo::loadVideoUseMethodTwoByUrlWithVideoAsset(path("sound.m4a"), nullptr, path("out.mp4"),
                                                              [&](const std::string& p) { answer = p; });
    EXPECT_EQ(answer, "");
    // The first call already left an empty answer, so the block adds an x to prove that it ran
    // again: an empty path turns into "x".
    VideoMergeVideo::loadVideoUseMethodTwoByUrlWithVideoAsset(
        "", nullptr, path("out.mp4"), [&](const std::string& p) { answer = p + "x"; });
    EXPECT_EQ(answer, "x");
    EXPECT_FALSE(fs::exists(path("out.mp4")));
}

TEST_F(ThreeStackTest, CallerLayersVariantKeepsTheSizeAndTheSound) {
    ClipSettings landscape;
    landscape.width = 96;
    landscape.height = 48;
    landscape.audio = true;
    ASSERT_EQ(media_fixtures::makeClip(path("land.mp4"), landscape), "");
    auto parent = std::make_shared<AVCompositionLayer>();
    // The parent matches the 96 × 48 source, and the three 16-row bands at 0, 16 and 32 tile it
    // exactly. The movie is expected at that same size, whereas stack() turns the same clip into
    // 96 × 144.
    parent->frame = {{0, 0}, {96, 48}};
    std::vector<AVCompositionLayerPtr> bands;
    for (int i = 0; i < 3; ++i) {
        auto band = std::make_shared<AVCompositionLayer>();
        band->frame = {{0, i * 16.0}, {96, 16}};
        parent->sublayers.push_back(band);
        bands.push_back(band);
    }
    std::promise<std::string> done;
    auto result = done.get_future();
    const std::string out = path("layers.mp4");
    VideoMergeVideo::avPlayerLayerMethodByUrl(path("land.mp4"), nullptr, nullptr, parent, bands[0], bands[1],
                                              bands[2], out,
                                              [&](const std::string& p) { done.set_value(p); });
    ASSERT_EQ(result.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    ASSERT_EQ(result.get(), out);
    auto probe = media_fixtures::ffprobeJSON(out);
    ASSERT_EQ(probe["streams"].size(), 2u);
    EXPECT_EQ(probe["streams"][0]["width"], 96);
    EXPECT_EQ(probe["streams"][0]["height"], 48);
    // Without a parent layer the refusal is again synchronous, so there is no promise to wait on.
    std::optional<std::string> answer;
    VideoMergeVideo::avPlayerLayerMethodByUrl(path("land.mp4"), nullptr, nullptr, nullptr, bands[0], bands[1],
                                              bands[2], path("none.mp4"),
                                              [&](const std::string& p) { answer = p; });
    EXPECT_EQ(answer, "") << "no parent layer, no movie";
}

TEST_F(ThreeStackTest, GeometryFollowsTheUprightPicture) {
    struct Case {
        CGSize natural;
        CGAffineTransform t;
        double W, H, R;
    };
    // The last number is three times the height only when the upright picture is wider than tall:
    // 3 × 1080 = 3240. Square and portrait keep their own height. The fourth case is a quarter
    // turn that maps (x, y) to (1080 - y, x), so 1920 × 1080 becomes 1080 × 1920 and must give the
    // same numbers as the portrait case.
    const Case cases[] = {
        {{1920, 1080}, CGAffineTransformIdentity, 1920, 1080, 3240},
        {{1080, 1920}, CGAffineTransformIdentity, 1080, 1920, 1920},
        {{1080, 1080}, CGAffineTransformIdentity, 1080, 1080, 1080},
        {{1920, 1080}, CGAffineTransformMake(0, 1, -1, 0, 1080, 0), 1080, 1920, 1920},
    };
    for (const auto& c : cases) {
        AVAssetTrack track;
        track.naturalSize = c.natural;
        track.preferredTransform = c.t;
        const auto g = VideoMergeVideo::geometryForTrack(track);
        EXPECT_EQ(g.W, c.W);
        EXPECT_EQ(g.H, c.H);
        EXPECT_EQ(g.R, c.R);
        // The transform must also move the picture back to the origin. A bare rotation would leave
        // it at negative coordinates, outside the drawn area, though its size would still be
        // right.
        const CGRect upright = CGRectApplyAffineTransform({{0, 0}, c.natural}, g.upright);
        EXPECT_EQ(upright.origin, CGPointZero);
    }
}

// --- Music merge and alpha composite ---------------------------------------------------------------------

class MusicMergeTest : public MovieWriterTest {
protected:
    // Takes the start of the merge as a function, so that both entry points share one wait. As in
    // write(), the result comes on the main queue and the main run loop has to turn for it to
    // arrive.
    bool merge(const std::function<void(VideoMergeMusic::Success)>& start) {
        bool called = false, ok = false, onMain = false;
        start([&](bool succeeded) {
            called = true;
            ok = succeeded;
            onMain = RunLoop::isMainThread();
        });
        EXPECT_TRUE(RunLoop::main().waitFor([&] { return called; }, 60));
        EXPECT_TRUE(onMain);
        return ok;
    }
};

TEST_F(MusicMergeTest, MusicReplacesOrJoinsTheVideosSound) {
    ClipSettings silent, withSound, music;
    withSound.audio = true;
    music.video = false;
    music.audio = true;
    // Longer than the video on purpose: the merged movie must come out near 1 s, which shows that
    // the music is cut to the picture and does not stretch the movie to 2 s.
    music.seconds = 2;
    ASSERT_EQ(media_fixtures::makeClip(path("silent.mp4"), silent), "");
    ASSERT_EQ(media_fixtures::makeClip(path("sound.mp4"), withSound), "");
    ASSERT_EQ(media_fixtures::makeClip(path("music.m4a"), music), "");

    ASSERT_TRUE(merge([&](auto done) {
        VideoMergeMusic::mergeVideoWithMusicNoBgMusicVideo(path("music.m4a"), path("silent.mp4"),
                                                           path("a.mov"), done);
    }));
    auto probe = media_fixtures::ffprobeJSON(path("a.mov"));
    ASSERT_EQ(probe["streams"].size(), 2u);
    EXPECT_EQ(probe["streams"][1]["codec_name"], "aac");
    EXPECT_NEAR(std::stod(probe["format"]["duration"].get<std::string>()), 1.0, 0.1) << "the video's length";

    ASSERT_TRUE(merge([&](auto done) {
        VideoMergeMusic::mergeVideoWithMusicVideo(path("music.m4a"), path("sound.mp4"), path("b.mov"), done);
    }));
    // Two streams mean that music and original sound were mixed into one; keeping them as separate
    // tracks would give three.
    EXPECT_EQ(media_fixtures::ffprobeJSON(path("b.mov"))["streams"].size(), 2u);
    EXPECT_FALSE(fs::exists(AppContainer::documentsPath() + "/music.m4a")) << "the mixed sound is removed";
    // A video without sound cannot be mixed.
    EXPECT_FALSE(merge([&](auto done) {
        // This call mixes with the sound already in the video, so the silent clip that the first
        // merge accepted is refused here, and no output may remain.
        VideoMergeMusic::mergeVideoWithMusicVideo(path("music.m4a"), path("silent.mp4"), path("c.mov"), done);
    }));
    EXPECT_FALSE(fs::exists(path("c.mov")));
}

TEST_F(MusicMergeTest, MixParametersSetTheVolume) {
    ClipSettings music;
    music.video = false;
    music.audio = true;
    ASSERT_EQ(media_fixtures::makeClip(path("music.m4a"), music), "");
    auto composition = AVMutableComposition::composition();
    std::vector<AVMutableAudioMixInputParametersPtr> params;
    // The last time is 617400 / 44100 = 14 s, far beyond the half second that is inserted. Were it
    // used as the insertion point, the composition would last 14.5 s instead of the 0.5 s checked
    // below.
    ASSERT_TRUE(VideoMergeMusic::setUpAndAddAudioAtPath(path("music.m4a"), composition, kCMTimeZero,
                                                        CMTimeMake(1, 2), CMTimeMake(617400, 44100), params));
    ASSERT_EQ(params.size(), 1u);
    // A quarter of a second is the middle of the inserted half second, so the volume is read where
    // the sound plays.
    EXPECT_FLOAT_EQ(params[0]->volumeAtTime(CMTimeMake(1, 4)), 0.8f);
    ASSERT_EQ(composition->tracks().size(), 1u);
    EXPECT_NEAR(CMTimeGetSeconds(composition->duration()), 0.5, 1e-3) << "inserted at the start";
    EXPECT_FALSE(VideoMergeMusic::setUpAndAddAudioAtPath(path("missing.m4a"), composition, kCMTimeZero,
                                                         CMTimeMake(1, 2), kCMTimeZero, params));
}

TEST_F(MovieWriterTest, AlphaMovieOverBlackNeedsItsSound) {
    ClipSettings withSound, silent;
    withSound.audio = true;
    ASSERT_EQ(media_fixtures::makeClip(path("alpha.mp4"), withSound), "");
    ASSERT_EQ(media_fixtures::makeClip(path("silent.mp4"), silent), "");
    auto mgr = std::make_shared<CompositeVideoMgr>();
    std::promise<std::tuple<bool, std::string, float>> done;
    auto result = done.get_future();
    mgr->exportVideoWithAlphaVideoPath(path("alpha.mp4"), path("out.mov"),
                                       [&](bool ok, const std::string& p, float progress) {
                                           // The promise can be set once, so the export must
                                           // report a single time, at the end with progress 1, and
                                           // not call back for steps in between.
                                           done.set_value({ok, p, progress});
                                       });
    ASSERT_EQ(result.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    const auto [ok, out, progress] = result.get();
    EXPECT_TRUE(ok);
    EXPECT_EQ(out, path("out.mov"));
    EXPECT_EQ(progress, 1.0f);
    auto probe = media_fixtures::ffprobeJSON(out);
    ASSERT_EQ(probe["streams"].size(), 2u);
    EXPECT_EQ(probe["streams"][0]["width"], 64);
    // Brands are four characters long, hence the two trailing spaces. This export writes a
    // QuickTime file, unlike the three-stack one, which is MPEG-4 even under a .mov name.
    EXPECT_EQ(probe["format"]["tags"]["major_brand"], "qt  ");

    std::optional<std::tuple<bool, std::string, float>> refused;
    mgr->exportVideoWithAlphaVideoPath(path("silent.mp4"), path("out2.mov"),
                                       [&](bool ok2, const std::string& p, float pr) {
                                           refused = {ok2, p, pr};
                                       });
    // Checked right after the call: a source without sound is turned down before the function
    // returns, with a false flag and an empty path.
    ASSERT_TRUE(refused);
    EXPECT_FALSE(std::get<0>(*refused));
    EXPECT_EQ(std::get<1>(*refused), "");
    // Both values fit 0.3 × 1048576 bytes per second of duration: 10 s gives 3145728 exactly, and
    // 1 s gives 314572.8, cut down to 314572.
    EXPECT_EQ(CompositeVideoMgr::fileLengthLimitForDuration(10), 3145728);
    EXPECT_EQ(CompositeVideoMgr::fileLengthLimitForDuration(1), 314572);
}

TEST_F(MovieWriterTest, AlphaMovieExportTakesALayerAndABackgroundViewThatDoNotReachTheOutput) {
    ClipSettings withSound;
    withSound.audio = true;
    ASSERT_EQ(media_fixtures::makeClip(path("alpha.mp4"), withSound), "");
    // Both show green over the whole picture; the movie has no green outside its middle band.
    auto layer = CALayer::layer();
    layer->setBackgroundColor(UIColor::colorWithRed(0, 1, 0, 1));
    layer->setFrame(CGRectMake(0, 0, 64, 112));
    auto background = std::make_shared<UIImageView>(solidImage(64, 112, 0, 1, 0));

    auto mgr = std::make_shared<CompositeVideoMgr>();
    std::promise<std::tuple<bool, std::string, float>> done;
    auto result = done.get_future();
    mgr->exportVideoWithAlphaVideoPath(path("alpha.mp4"), layer, background, path("out.mov"),
                                       [&](bool ok, const std::string& p, float progress) {
                                           done.set_value({ok, p, progress});
                                       });
    ASSERT_EQ(result.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    const auto [ok, out, progress] = result.get();
    EXPECT_TRUE(ok);
    EXPECT_EQ(out, path("out.mov"));
    EXPECT_EQ(progress, 1.0f);
    EXPECT_EQ(media_fixtures::ffprobeJSON(out)["streams"].size(), 2u);
    // The picture is 112 rows high, so rows 10, 56 and 100 fall in its upper, middle and lower
    // thirds. Rows 10 and 100 carry the proof, since a green layer or background that got through
    // would replace the red and blue there; row 56 is green either way. Two times are sampled so
    // that the first frame is covered as well as a later one.
    for (double t : {0.0, 0.5}) {
        CGImageRef frame = frameAt(out, t);
        ASSERT_TRUE(frame) << t;
        EXPECT_EQ(colourAt(frame, 40, 10), Red) << t;
        EXPECT_EQ(colourAt(frame, 40, 56), Green) << t;
        EXPECT_EQ(colourAt(frame, 40, 100), Blue) << t;
    }
}

}  // namespace
