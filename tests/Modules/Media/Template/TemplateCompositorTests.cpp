// The template compositor end to end, on small templates made here with the FFmpeg command line: a
// colour movie (one colour, with or without sound), an alpha movie in three bands (opaque, clear,
// half) and a one-colour photo. Outputs are checked with ffprobe and read back with the decoder.

#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "Foundation/AppContainer.hpp"
#include "Foundation/NSNotificationCenter.hpp"
#include "Foundation/RunLoop.hpp"
#include "Foundation/SystemLog.hpp"
#include "Media/QorvAssetAlphaJoinBgImgExportVideo.hpp"
#include "Media/QorvAssetFrameDecoder.hpp"
#include "Support/MediaFixtures.hpp"
#include "Support/TestSupport.hpp"

namespace {

using media_fixtures::run;
using media_fixtures::shellQuote;

constexpr int kColourR = 200, kColourG = 40, kColourB = 40;
constexpr int kPhotoR = 30, kPhotoG = 60, kPhotoB = 220;
// Two encodes of flat colours with sharp band edges: channels are read at band centres and may move
// this much.
constexpr int kTolerance = 10;

struct Movie {
    int width = 72;  // not a multiple of 16 on purpose
    int height = 112;
    int fps = 10;
    double seconds = 1.5;
    bool sound = true;
    int monoSoundRate = 0;  // the sound as mono at this rate; 0: the encoder's default
};

std::string makeColourMovie(const std::filesystem::path& path, const Movie& m) {
    char colour[64];
    std::snprintf(colour, sizeof colour, "color=c=0x%02X%02X%02X:s=%dx%d:r=%d:d=%g", kColourR, kColourG,
                  kColourB, m.width, m.height, m.fps, m.seconds);
    std::string command = "ffmpeg -nostdin -v error -y -f lavfi -i " + std::string(colour);
    if (m.sound)
        command += " -f lavfi -i sine=frequency=440:d=" + std::to_string(m.seconds) + " -c:a aac -shortest" +
                   (m.monoSoundRate ? " -ac 1 -ar " + std::to_string(m.monoSoundRate) : std::string());
    command += " -c:v libx264 -qp 0 -pix_fmt yuv420p " + shellQuote(path.string()) + " 2>&1";
    return run(command);
}

// Rows: top third opaque (white), middle third clear (black), bottom third half (grey 128).
std::string makeAlphaMovie(const std::filesystem::path& path, const Movie& m) {
    const int third = m.height / 3;
    char filter[256];
    std::snprintf(
        filter, sizeof filter,
        "drawbox=x=0:y=%d:w=%d:h=%d:color=black:t=fill,drawbox=x=0:y=%d:w=%d:h=%d:color=0x808080:t=fill",
        third, m.width, third, 2 * third, m.width, m.height - 2 * third);
    char source[64];
    std::snprintf(source, sizeof source, "color=c=white:s=%dx%d:r=%d:d=%g", m.width, m.height, m.fps,
                  m.seconds);
    return run("ffmpeg -nostdin -v error -y -f lavfi -i " + std::string(source) + " -vf " + filter +
               " -c:v libx264 -qp 0 -pix_fmt yuv420p " + shellQuote(path.string()) + " 2>&1");
}

UIImagePtr makePhoto(int width, int height) {
    CGImageRef image = CGImage::create(width, height);
    auto* p = reinterpret_cast<std::uint32_t*>(image->data());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            p[y * image->stride() / 4 + x] = 0xFF000000u | (kPhotoR << 16) | (kPhotoG << 8) | kPhotoB;
    image->markDirty();
    return UIImage::imageWithCGImage(image);
}

// The placement the template's "mvJson.json" gives, read as the export screen reads it.
CGPoint placementFromJSON(const std::string& text) {
    auto json = nlohmann::json::parse(text, nullptr, false, true);
    auto number = [&](const char* key) -> double {
        if (!json.is_object() || !json.contains("data") || !json["data"].contains(key)) return 0;
        const auto& v = json["data"][key];
        if (v.is_number()) return v.get<double>();
        if (v.is_string()) return std::strtod(v.get<std::string>().c_str(), nullptr);
        return 0;
    };
    return CGPoint{static_cast<float>(number("x") * 0.695f), static_cast<float>(number("y"))};
}

struct Finish {
    bool received = false;
    int success = -1;
    std::string outPath;
};

std::array<int, 3> rgbAt(const QorvCGFrameBufferPtr& buffer, std::size_t x, std::size_t y) {
    const std::uint32_t p = buffer->words()[y * buffer->width() + x];
    return {static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF),
            static_cast<int>(p & 0xFF)};
}

void expectColour(const std::array<int, 3>& got, int r, int g, int b, const std::string& where) {
    EXPECT_NEAR(got[0], r, kTolerance) << where;
    EXPECT_NEAR(got[1], g, kTolerance) << where;
    EXPECT_NEAR(got[2], b, kTolerance) << where;
}

int half(int c, int p) {
    return static_cast<int>(c * (128.0f / 255.0f) + p * (1.0f - 128.0f / 255.0f));
}

class TemplateCompositorTest : public ManualClockTest {
protected:
    void SetUp() override {
        ManualClockTest::SetUp();
        ASSERT_TRUE(AppContainer::setup((dir_ / "home").string()));
        SystemLog::clearRecorded();
        token_ = NSNotificationCenter::defaultCenter().addObserverForName(
            AlphaVideoCombineImgFinishNotification, nullptr, nullptr, [this](const NSNotification& n) {
                const std::string out = n.userInfo.value(AlphaVideoCombineImgFinishOutPathKey, "");
                auto& f = finishes_[out];
                EXPECT_FALSE(f.received) << "posted twice for " << out;
                f.received = true;
                f.success = n.userInfo.value(AlphaVideoCombineImgFinishSuccessKey, -1);
                f.outPath = out;
                EXPECT_TRUE(RunLoop::isMainThread());
            });
    }
    void TearDown() override {
        token_.remove();
        AppContainer::setup();
        ManualClockTest::TearDown();
    }

    // Makes the template's movies (once per name) and gives their paths.
    std::pair<std::string, std::string> makeTemplate(const std::string& name, const Movie& colour,
                                                     const Movie& alpha) {
        const auto rgb = dir_ / (name + "-rgb.mp4"), mask = dir_ / (name + "-alpha.mp4");
        EXPECT_EQ(makeColourMovie(rgb, colour), "");
        EXPECT_EQ(makeAlphaMovie(mask, alpha), "");
        return {rgb.string(), mask.string()};
    }

    void start(const std::pair<std::string, std::string>& movies, const std::string& out, CGPoint point,
               UIImagePtr photo = makePhoto(72, 112)) {
        auto compositor = QorvAssetAlphaJoinBgImgExportVideo::qorvAssetAlphaJoinBgImgExportVideo();
        compositor->loadAVAnimationResourcesWithMovieRGBFilePath(movies.first, movies.second, out, photo,
                                                                 point, CGSize{72, 112});
    }

    Finish waitFor(const std::string& out) {
        EXPECT_TRUE(RunLoop::main().waitFor([&] { return finishes_[out].received; }, 120)) << out;
        return finishes_[out];
    }

    // A failure for every entry left in the temporary folder.
    static void expectTempEmpty() {
    for (const auto& entry : std::filesystem::directory_iterator(NSTemporaryDirectory()))
        ADD_FAILURE() << "left behind: " << entry.path();
    }

    bool logged(const std::string& text) const {
        for (const auto& line : SystemLog::recordedLines())
            if (line.find(text) != std::string::npos) return true;
        return false;
    }

    TempDir dir_;
    NSNotificationCenter::Token token_;
    std::map<std::string, Finish> finishes_;
};

TEST_F(TemplateCompositorTest, ComposesThePhotoUnderTheColourMovieWithItsSound) {
    const Movie movie;  // 72 × 112, 10 fps, 1.5 s: not a whole number of seconds
    const auto movies = makeTemplate("t", movie, movie);
    writeFile(dir_ / "mvJson.json", R"({"data": {"x": 100, "y": "0", "width": 72, "height": 112}})");
    const std::string out = (dir_ / "out.mp4").string();
    start(movies, out, placementFromJSON(readFile(dir_ / "mvJson.json")));
    const Finish f = waitFor(out);
    EXPECT_EQ(f.success, 1);
    EXPECT_EQ(f.outPath, out);
    EXPECT_TRUE(logged("log-生成视频路径地址:" + out));

    // Every column kept (72 is no multiple of 16), every frame, the speed and the whole sound.
    const auto probe = media_fixtures::ffprobeJSON(out);
    ASSERT_TRUE(probe.contains("streams")) << probe.dump();
    int videoStreams = 0, audioStreams = 0;
    for (const auto& s : probe["streams"]) {
        if (s["codec_type"] == "video") {
            ++videoStreams;
            EXPECT_EQ(s["width"], 72);
            EXPECT_EQ(s["height"], 112);
            EXPECT_EQ(s["codec_name"], "h264");
            EXPECT_EQ(std::stoi(s["nb_frames"].get<std::string>()), 15);
            EXPECT_NEAR(std::stod(s["duration"].get<std::string>()), 1.5, 0.02);
        } else if (s["codec_type"] == "audio") {
            ++audioStreams;
            EXPECT_NEAR(std::stod(s["duration"].get<std::string>()), 1.5, 0.1);
        }
    }
    EXPECT_EQ(videoStreams, 1);
    EXPECT_EQ(audioStreams, 1);
    const auto times = media_fixtures::ffprobeVideoFrameTimes(out);
    ASSERT_EQ(times.size(), 15u);
    for (std::size_t i = 0; i < times.size(); ++i) EXPECT_NEAR(times[i], 0.1 * i, 0.002) << i;

    // The blend at the centre of each band, in the first, a middle and the last frame.
    auto decoder = QorvAssetFrameDecoder::qorvAssetFrameDecoder();
    ASSERT_TRUE(decoder->openForReading(out));
    for (long i = 0; i < 15; ++i) {
        auto frame = decoder->advanceToFrame(i);
        if (i != 0 && i != 7 && i != 14) continue;
        const std::string at = "frame " + std::to_string(i);
        expectColour(rgbAt(frame->cgFrameBuffer, 36, 18), kColourR, kColourG, kColourB, at + " opaque band");
        expectColour(rgbAt(frame->cgFrameBuffer, 36, 55), kPhotoR, kPhotoG, kPhotoB, at + " clear band");
        expectColour(rgbAt(frame->cgFrameBuffer, 36, 93), half(kColourR, kPhotoR), half(kColourG, kPhotoG),
                     half(kColourB, kPhotoB), at + " half band");
    }
    // The run's temporary files are gone.
    expectTempEmpty();
}

TEST_F(TemplateCompositorTest, HostilePlacementsStayInsideTheFrameAndRunsOverlap) {
    // All four at once: each run has its own temporary files.
    const Movie movie{72, 112, 10, 0.5, false};  // shorter than a second, silent
    const auto movies = makeTemplate("t", movie, movie);
    struct Case {
        const char* json;
        int clearBandAbove;  // row 45 of the clear band: photo (1) or colour (0)
        int clearBandBelow;  // row 70
    };
    const Case cases[] = {
        {R"({"data": {"y": -1e9}})", 1, 1},
        {R"({"data": {"y": "nan"}})", 1, 1},
        {R"({"data": {"y": 1e300}})", 0, 0},
        {R"({"data": {"y": 57.9, "width": -5, "height": 1e308}})", 0, 1},
    };
    for (std::size_t k = 0; k < std::size(cases); ++k)
        start(movies, (dir_ / ("out" + std::to_string(k) + ".mp4")).string(),
              placementFromJSON(cases[k].json));
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        const std::string out = (dir_ / ("out" + std::to_string(k) + ".mp4")).string();
        const Finish f = waitFor(out);
        EXPECT_EQ(f.success, 1) << cases[k].json;
        EXPECT_EQ(media_fixtures::ffprobeVideoFrameTimes(out).size(), 5u) << cases[k].json;
        auto decoder = QorvAssetFrameDecoder::qorvAssetFrameDecoder();
        ASSERT_TRUE(decoder->openForReading(out)) << cases[k].json;
        auto frame = decoder->advanceToFrame(2);
        ASSERT_TRUE(frame->cgFrameBuffer);
        const int rows[2] = {45, 70};
        const int photo[2] = {cases[k].clearBandAbove, cases[k].clearBandBelow};
        for (int r = 0; r < 2; ++r) {
            const std::string at = std::string(cases[k].json) + " row " + std::to_string(rows[r]);
            if (photo[r])
                expectColour(rgbAt(frame->cgFrameBuffer, 36, rows[r]), kPhotoR, kPhotoG, kPhotoB, at);
            else
                expectColour(rgbAt(frame->cgFrameBuffer, 36, rows[r]), kColourR, kColourG, kColourB, at);
        }
    }
}

TEST_F(TemplateCompositorTest, EveryEarlyStopStillPostsAFailure) {
    const Movie base{72, 112, 10, 1.5, true};
    const auto good = makeTemplate("good", base, base);
    Movie slower = base;
    slower.fps = 5;
    Movie shorter = base;
    shorter.seconds = 1.0;
    Movie narrower = base;
    narrower.width = 48;
    const auto fps = makeTemplate("fps", base, slower);
    const auto frames = makeTemplate("frames", base, shorter);
    const auto size = makeTemplate("size", base, narrower);
    writeFile(dir_ / "text.mp4", "no movie here");
    struct Case {
        const char* name;
        std::pair<std::string, std::string> movies;
        const char* logLine;  // "" for none
    };
    const Case cases[] = {
        {"fps", fps, "error: RGB movie fps 10.0000 does not match alpha movie fps 5.0000"},
        {"frames", frames, "error: RGB movie numFrames 15 does not match alpha movie numFrames 10"},
        {"size", size, ""},
        {"missing", {(dir_ / "none.mp4").string(), good.second}, ""},
        {"unreadable", {good.first, (dir_ / "text.mp4").string()}, ""},
    };
    for (const auto& c : cases) {
        SystemLog::clearRecorded();
        const std::string out = (dir_ / (std::string(c.name) + "-out.mp4")).string();
        start(c.movies, out, CGPoint{0, 0});
        EXPECT_EQ(waitFor(out).success, 0) << c.name;
        EXPECT_FALSE(std::filesystem::exists(out)) << c.name;
        if (*c.logLine) {
            EXPECT_TRUE(logged(c.logLine)) << c.name;
        }
    }

    // No photo: nothing can be composed.
    const std::string noPhoto = (dir_ / "nophoto-out.mp4").string();
    start(good, noPhoto, CGPoint{0, 0}, nullptr);
    EXPECT_EQ(waitFor(noPhoto).success, 0);
}

// Equal, non-zero sizes are not enough: a tiny package whose movies are 4096 x 4096 would take
// gigabytes to compose, so its movies are refused as they are opened, and the failure is posted. Sizes
// within the budget are composed with every frame, also where the decoder's own count (the width
// rounded up to its stride alignment, 4032 for 4000) passes the budget.
TEST_F(TemplateCompositorTest, MoviesBeyondThePixelBudgetAreRefusedAndSizesWithinItComposed) {
    const struct {
        int width, height;
        double seconds;
        bool composed;
    } cases[] = {
        {64, 112, 0.1, true},
        {1080, 1920, 0.1, true},
        {4000, 4000, 0.2, true},  // exactly the budget
        {4010, 3990, 0.2, true},  // 15,999,900 pixels; 4032 x 3990 as the decoder counts them
        {4096, 4096, 0.1, false},
    };
    for (const auto& c : cases) {
        const std::string name = std::to_string(c.width) + "x" + std::to_string(c.height);
        SCOPED_TRACE(name);
        const Movie movie{c.width, c.height, 10, c.seconds, false};
        const auto movies = makeTemplate(name, movie, movie);
        const std::string out = (dir_ / (name + "-out.mp4")).string();
        start(movies, out, CGPoint{0, 0}, makePhoto(c.width, c.height));
        EXPECT_EQ(waitFor(out).success, c.composed ? 1 : 0);
        EXPECT_EQ(std::filesystem::exists(out), c.composed);
        if (!c.composed) continue;
        const std::string streams = media_fixtures::ffprobeStreams(out, "codec_type");
        EXPECT_NE(streams.find("codec_type=video"), std::string::npos) << streams;
        // Every frame, and each one the template's picture: the top third of the alpha movie is opaque,
        // so the colour movie shows there.
        const auto frames = static_cast<long>(std::lround(c.seconds * movie.fps));
        EXPECT_EQ(media_fixtures::ffprobeVideoFrameTimes(out).size(), static_cast<std::size_t>(frames));
        auto decoder = QorvAssetFrameDecoder::qorvAssetFrameDecoder();
        ASSERT_TRUE(decoder->openForReading(out));
        for (long i = 0; i < frames; ++i) {
            auto frame = decoder->advanceToFrame(i);
            ASSERT_TRUE(frame->cgFrameBuffer);
            EXPECT_FALSE(frame->isDuplicate) << i;
            expectColour(rgbAt(frame->cgFrameBuffer, decoder->width() / 2, decoder->height() / 6), kColourR,
                         kColourG, kColourB, "frame " + std::to_string(i));
        }
    }
    expectTempEmpty();
}

// A movie that gives no picture at all (its samples lost after the header) composes nothing: the
// failure is posted and no movie is left, where black frames under the sound once passed as a make.
TEST_F(TemplateCompositorTest, AMovieThatGivesNoPictureIsAFailure) {
    const Movie movie{72, 112, 10, 1.0, true};
    const auto movies = makeTemplate("lost", movie, movie);
    for (const auto& broken : {movies.first, movies.second}) {
        SCOPED_TRACE(broken);
        const auto kept = dir_ / "kept.mp4";
        std::filesystem::copy_file(broken, kept, std::filesystem::copy_options::overwrite_existing);
        run("ffmpeg -nostdin -v error -y -i " + shellQuote(kept.string()) + " -c copy -movflags +faststart " +
            shellQuote(broken) + " 2>&1");
        // Cut right after the media data's box header: the header stands, every sample is gone.
        const std::string bytes = readFile(broken);
        const auto mdat = bytes.find("mdat");
        ASSERT_NE(mdat, std::string::npos);
        ASSERT_GT(mdat, bytes.find("moov"));
        std::filesystem::resize_file(broken, mdat + 4);
        const std::string out = (dir_ / "lost-out.mp4").string();
        finishes_.erase(out);
        start(movies, out, CGPoint{0, 0});
        EXPECT_EQ(waitFor(out).success, 0);
        EXPECT_FALSE(std::filesystem::exists(out));
        std::filesystem::rename(kept, broken);
    }
    expectTempEmpty();
}

TEST_F(TemplateCompositorTest, WriterOrExportFailurePostsAFailure) {
    // Small and large alike go through the silent movie and the export, which fails here.
    const Movie small{72, 112, 10, 0.5, true};
    const Movie large{600, 1000, 10, 0.3, true};
    const auto smallMovies = makeTemplate("small", small, small);
    const auto largeMovies = makeTemplate("large", large, large);
    const std::string smallOut = (dir_ / "no-such-folder" / "small.mp4").string();
    const std::string largeOut = (dir_ / "no-such-folder" / "large.mp4").string();
    start(smallMovies, smallOut, CGPoint{0, 0});
    start(largeMovies, largeOut, CGPoint{0, 0}, makePhoto(60, 100));
    EXPECT_EQ(waitFor(smallOut).success, 0);
    EXPECT_EQ(waitFor(largeOut).success, 0);
    EXPECT_FALSE(std::filesystem::exists(smallOut));
    EXPECT_FALSE(std::filesystem::exists(largeOut));
    expectTempEmpty();
}

TEST_F(TemplateCompositorTest, APictureThatFitsThePresetBoxStillGoesThroughTheExport) {
    // 72 × 112 with mono sound at 22.05 kHz: the finished movie is the export's, its sound the export's
    // 44.1 kHz stereo AAC, its picture kept at its size.
    Movie movie;
    movie.seconds = 1.0;
    movie.monoSoundRate = 22050;
    const auto movies = makeTemplate("small", movie, movie);
    const std::string out = (dir_ / "small.mp4").string();
    start(movies, out, CGPoint{0, 0});
    EXPECT_EQ(waitFor(out).success, 1);
    const auto probe = media_fixtures::ffprobeJSON(out);
    ASSERT_TRUE(probe.contains("streams")) << probe.dump();
    int audioStreams = 0;
    for (const auto& s : probe["streams"]) {
        if (s["codec_type"] == "video") {
            EXPECT_EQ(s["width"], 72);
            EXPECT_EQ(s["height"], 112);
        } else if (s["codec_type"] == "audio") {
            ++audioStreams;
            EXPECT_EQ(s["codec_name"], "aac");
            EXPECT_EQ(s["sample_rate"], "44100");
            EXPECT_EQ(s["channels"], 2);
        }
    }
    EXPECT_EQ(audioStreams, 1);
    expectTempEmpty();
}

TEST_F(TemplateCompositorTest, LargePortraitIsFittedIntoThePresetBox) {
    // 600 × 1000 portrait: fitted into 540 × 960 (the box turned to the picture's orientation).
    const Movie movie{600, 1000, 10, 0.3, true};
    const auto movies = makeTemplate("big", movie, movie);
    const std::string out = (dir_ / "big.mp4").string();
    start(movies, out, CGPoint{0, 0}, makePhoto(60, 100));
    EXPECT_EQ(waitFor(out).success, 1);
    const std::string dims = media_fixtures::ffprobeStreams(out, "codec_type,width,height");
    EXPECT_NE(dims.find("width=540"), std::string::npos) << dims;
    EXPECT_NE(dims.find("height=900"), std::string::npos) << dims;
    EXPECT_NE(dims.find("codec_type=audio"), std::string::npos) << dims;
}

}  // namespace
