// The Live Photo file pair from several sources, read back by our own reader and by exiftool and
// ffprobe.

#include <gtest/gtest.h>

#include <filesystem>

#include "AVFoundation/AVAsset.hpp"
#include "Foundation/NSUUID.hpp"
#include "Graphics/UIImage.hpp"
#include "Media/JPEG.hpp"
#include "Media/QuickTimeMov.hpp"
#include "Support/MediaFixtures.hpp"
#include "Support/TestSupport.hpp"

namespace {

using media_fixtures::ClipSettings;

struct PairCase {
    const char* name;
    const char* file;
    ClipSettings clip;
    QuickTimeMovResult result;
    std::vector<std::string> tracks;  // media types in file order
    int storedW, storedH;             // track header size
    int codedW, codedH;               // what ffprobe shows
    int rotation;                     // ffprobe's display-matrix rotation
};

void PrintTo(const PairCase& c, std::ostream* os) {
    *os << c.name;
}

ClipSettings clip(int w, int h, bool audio = false, bool rotate = false, const char* encoder = "aac",
              int rate = 44100) {
    ClipSettings s;
    s.width = w;
    s.height = h;
    s.audio = audio;
    s.rotate90 = rotate;
    s.audioEncoder = encoder;
    s.audioRate = rate;
    return s;
}

class LivePhotoPairTests : public ::testing::TestWithParam<PairCase> {
protected:
    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    TempDir dir_;
};

TEST_P(LivePhotoPairTests, MovieCarriesPictureSoundStillTimeAndIdentifier) {
    const PairCase& c = GetParam();
    const std::string source = path(c.file);
    ASSERT_EQ(media_fixtures::makeClip(source, c.clip), "");
    const std::string identifier = NSUUID::UUIDString();
    const std::string movie = path("IMG.MOV");

    QuickTimeMov writer(source);
    EXPECT_EQ(writer.quickTimeWrite(movie, identifier), c.result);
    EXPECT_EQ(QuickTimeMovWroteFirstAttempt(c.result), c.result == QuickTimeMovResult::Written);

    // Our reader.
    QuickTimeMov reader(movie);
    EXPECT_EQ(reader.readAssetIdentifier(), identifier);
    auto still = reader.readStillImageTime();
    ASSERT_TRUE(still);
    EXPECT_EQ(CMTimeCompare(*still, kCMTimeZero), 0);
    auto asset = AVURLAsset::URLAssetWithURL(movie);
    std::vector<std::string> types;
    for (const auto& t : asset->tracks()) types.push_back(t->mediaType);
    EXPECT_EQ(types, c.tracks);
    auto video = asset->tracksWithMediaType(AVMediaTypeVideo).at(0);
    EXPECT_EQ(video->naturalSize, CGSizeMake(c.storedW, c.storedH));
    auto sourceVideo = AVURLAsset::URLAssetWithURL(source)->tracksWithMediaType(AVMediaTypeVideo).at(0);
    EXPECT_EQ(video->preferredTransform, sourceVideo->preferredTransform);
    ASSERT_EQ(asset->timedMetadataItems().size(), 1u);
    EXPECT_EQ(CMTimeCompare(asset->timedMetadataItems()[0].duration, CMTimeMake(1, 15)), 0);

    // exiftool: the identifier in the movie's keys, the still-image time in the timed metadata.
    auto exif = media_fixtures::exiftoolJSON(
        movie, {"ContentIdentifier", "StillImageTime", "ImageWidth", "ImageHeight"}, true);
    EXPECT_EQ(exif.value("ContentIdentifier", ""), identifier);
    EXPECT_EQ(exif.value("StillImageTime", -1), 0);
    EXPECT_EQ(exif.value("ImageWidth", 0), c.storedW);
    EXPECT_EQ(exif.value("ImageHeight", 0), c.storedH);

    // ffprobe: the tracks, their codecs and the coded and display geometry.
    auto probe = media_fixtures::ffprobeJSON(movie);
    ASSERT_EQ(probe["streams"].size(), c.tracks.size());
    EXPECT_EQ(probe["streams"][0]["codec_name"], "h264");
    EXPECT_EQ(probe["streams"][0]["width"], c.codedW);
    EXPECT_EQ(probe["streams"][0]["height"], c.codedH);
    int rotation = 0;
    for (const auto& side : probe["streams"][0].value("side_data_list", nlohmann::json::array()))
        if (side.contains("rotation")) rotation = side["rotation"];
    EXPECT_EQ(rotation, c.rotation);
    EXPECT_EQ(probe["streams"].back()["codec_tag_string"], "mebx");
    if (c.tracks.size() == 3) {
        EXPECT_EQ(probe["streams"][1]["codec_type"], "audio");
    }
    EXPECT_NEAR(std::stod(probe["format"]["duration"].get<std::string>()), c.clip.seconds, 0.1);
    EXPECT_EQ(probe["format"]["format_name"], "mov,mp4,m4a,3gp,3g2,mj2");
}

INSTANTIATE_TEST_SUITE_P(
    Sources, LivePhotoPairTests,
    ::testing::Values(PairCase{"VideoOnly",
                               "plain.mp4",
                               clip(64, 112),
                               QuickTimeMovResult::Written,
                               {"vide", "meta"},
                               64,
                               112,
                               64,
                               112,
                               0},
                      PairCase{"WithSound",
                               "sound.mp4",
                               clip(64, 112, true),
                               QuickTimeMovResult::Written,
                               {"vide", "soun", "meta"},
                               64,
                               112,
                               64,
                               112,
                               0},
                      PairCase{"RotatedPortrait",
                               "portrait.mov",
                               clip(90, 160, true, true),
                               QuickTimeMovResult::Written,
                               {"vide", "soun", "meta"},
                               160,
                               90,
                               160,
                               90,
                               -90},
                      PairCase{"OddSize",
                               "odd.mp4",
                               clip(63, 111),
                               QuickTimeMovResult::Written,
                               {"vide", "meta"},
                               63,
                               111,
                               64,
                               112,
                               0},
                      // Sound the movie format cannot hold: the second attempt writes the movie without it.
                      PairCase{"SoundThatCannotBeCopied",
                               "opus.mkv",
                               clip(64, 112, true, false, "libopus", 48000),
                               QuickTimeMovResult::WrittenWithoutSecondTrack,
                               {"vide", "meta"},
                               64,
                               112,
                               64,
                               112,
                               0},
                      // Several tracks, none of them sound: no copy of the picture stands in for it.
                      PairCase{"TwoPicturesNoSound",
                               "twice.mp4",
                               ClipSettings{.secondVideo = true},
                               QuickTimeMovResult::WrittenWithoutSecondTrack,
                               {"vide", "meta"},
                               64,
                               112,
                               64,
                               112,
                               0},
                      PairCase{"PictureAndTextNoSound",
                               "text.mov",
                               ClipSettings{.text = true},
                               QuickTimeMovResult::WrittenWithoutSecondTrack,
                               {"vide", "meta"},
                               64,
                               112,
                               64,
                               112,
                               0}),
    [](const auto& info) { return std::string(info.param.name); });

class LivePhotoPairFailureTests : public ::testing::Test {
protected:
    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    TempDir dir_;
};

TEST_F(LivePhotoPairFailureTests, SourceWithoutPictureFailsAndWritesNothing) {
    ClipSettings sound;
    sound.video = false;
    sound.audio = true;
    ASSERT_EQ(media_fixtures::makeClip(path("sound.m4a"), sound), "");
    writeFile(dir_ / "junk.mov", "junk");
    for (const char* source : {"sound.m4a", "junk.mov", "missing.mov"}) {
        QuickTimeMov writer(path(source));
        EXPECT_EQ(writer.quickTimeWrite(path("IMG.MOV"), NSUUID::UUIDString()), QuickTimeMovResult::Failed)
            << source;
        EXPECT_FALSE(std::filesystem::exists(path("IMG.MOV")));
    }
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir_.path())) ++files;
    EXPECT_EQ(files, 2u);  // the two sources, no partial files
}

TEST_F(LivePhotoPairFailureTests, ReadersFindNothingInOrdinaryFiles) {
    ClipSettings plain;
    ASSERT_EQ(media_fixtures::makeClip(path("plain.mov"), plain), "");
    QuickTimeMov movie(path("plain.mov"));
    EXPECT_FALSE(movie.readAssetIdentifier());
    EXPECT_FALSE(movie.readStillImageTime());
    QuickTimeMov missing(path("missing.mov"));
    EXPECT_FALSE(missing.readAssetIdentifier());
    EXPECT_EQ(missing.asset(), nullptr);
}

class JPEGStillTests : public ::testing::Test {
protected:
    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    // A 90 × 160 picture: red top half, blue bottom half.
    static CGImageRef picture() {
        auto image = CGImage::create(90, 160);
        for (int y = 0; y < 160; ++y)
            for (int x = 0; x < 90; ++x) {
                std::uint8_t* p = image->data() + y * image->stride() + 4 * x;
                const bool top = y < 80;
                p[0] = top ? 0 : 255, p[1] = 0, p[2] = top ? 255 : 0, p[3] = 255;
            }
        image->markDirty();
        return image;
    }
    TempDir dir_;
};

TEST_F(JPEGStillTests, StillIsARealJPEGWithTheIdentifierInTheMakerNote) {
    // The cover arrives as PNG bytes under a ".jpg" name.
    writeFile(dir_ / "image.jpg", *encodePNG(picture()));
    const std::string identifier = NSUUID::UUIDString();
    JPEG still(path("image.jpg"));
    ASSERT_TRUE(still.write(path("IMG.JPG"), identifier));
    const std::string bytes = readFile(dir_ / "IMG.JPG");
    ASSERT_GT(bytes.size(), 3u);
    EXPECT_EQ(bytes.substr(0, 2), "\xFF\xD8");
    JPEG back(path("IMG.JPG"));
    EXPECT_EQ(back.read(), identifier);
    auto props = back.metadata();
    ASSERT_TRUE(props);
    EXPECT_EQ((*props)["PixelWidth"], 90);
    EXPECT_EQ((*props)["PixelHeight"], 160);
    auto decoded = decodeImageData(bytes);
    ASSERT_TRUE(decoded);
    std::uint8_t rgba[4];
    decoded->pixelRGBA(45, 20, rgba);
    EXPECT_GT(rgba[0], 200);
    auto exif = media_fixtures::exiftoolJSON(path("IMG.JPG"), {"MediaGroupUUID", "FileType", "ImageWidth"});
    EXPECT_EQ(exif.value("MediaGroupUUID", ""), identifier);
    EXPECT_EQ(exif.value("FileType", ""), "JPEG");
    EXPECT_EQ(exif.value("ImageWidth", 0), 90);
    // The source has no maker note.
    EXPECT_FALSE(still.read());
}

TEST_F(JPEGStillTests, RewritingAStillReplacesItsIdentifier) {
    writeFile(dir_ / "image.jpg", *encodePNG(picture()));
    ASSERT_TRUE(JPEG(path("image.jpg")).write(path("first.jpg"), "AAAAAAAA-AAAA-4AAA-8AAA-AAAAAAAAAAAA"));
    ASSERT_TRUE(JPEG(path("first.jpg")).write(path("second.jpg"), "BBBBBBBB-BBBB-4BBB-8BBB-BBBBBBBBBBBB"));
    EXPECT_EQ(JPEG(path("second.jpg")).read(), "BBBBBBBB-BBBB-4BBB-8BBB-BBBBBBBBBBBB");
    EXPECT_EQ(media_fixtures::exiftool(path("second.jpg"), "MediaGroupUUID"),
              "BBBBBBBB-BBBB-4BBB-8BBB-BBBBBBBBBBBB");
}

TEST_F(JPEGStillTests, UnreadableSourcesWriteNothing) {
    writeFile(dir_ / "junk.jpg", "not an image");
    EXPECT_FALSE(JPEG(path("junk.jpg")).write(path("out.jpg"), "X"));
    EXPECT_FALSE(JPEG(path("missing.jpg")).write(path("out.jpg"), "X"));
    EXPECT_FALSE(std::filesystem::exists(path("out.jpg")));
    writeFile(dir_ / "image.jpg", *encodePNG(picture()));
    EXPECT_FALSE(JPEG(path("image.jpg")).write(path("no/such/folder/out.jpg"), "X"));
}

}  // namespace
