// The Live Photo file pair from several sources, read back by our own reader and by exiftool and
// ffprobe.

#include <gtest/gtest.h>

#include <filesystem>

#include "AVFoundation/AVAsset.hpp"
#include "AVFoundation/AVAssetImageGenerator.hpp"
#include "Foundation/NSUUID.hpp"
#include "Graphics/UIImage.hpp"
#include "Media/JPEG.hpp"
#include "Media/QuickTimeMov.hpp"
#include "Support/MediaFixtures.hpp"
#include "Support/TestSupport.hpp"

namespace {

using media_fixtures::ClipSettings;

// One source clip and what its movie must look like. The rows below are filled by position, and
// the last five fields are all int, so swapping two of them compiles without complaint. Stored and
// coded size are kept apart because they can differ: the 63 × 111 clip keeps that size in the
// track header, while ffprobe shows 64 × 112.
struct PairCase {
    const char* name;
    const char* file;
    ClipSettings clip;
    QuickTimeMovResult result;
    // Compared as a whole list, so a missing, extra or reordered track fails.
    std::vector<std::string> tracks;  // media types in file order
    int storedW, storedH;             // track header size
    int codedW, codedH;               // what ffprobe shows
    int rotation;                     // ffprobe's display-matrix rotation
};

// gtest finds this overload by argument lookup and prints the case name. Without it, a failure
// would show the struct as raw bytes.
void PrintTo(const PairCase& c, std::ostream* os) {
    *os << c.name;
}

// Sets only what the cases vary; length and frame rate keep the defaults of ClipSettings. The
// encoder and sample rate matter only when audio is true.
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

// gtest builds a new fixture for each case, so the folder is empty at the start and the name
// IMG.MOV can be used by all of them.
class LivePhotoPairTests : public ::testing::TestWithParam<PairCase> {
protected:
    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    TempDir dir_;
};

// Makes the source clip, writes the movie from it once, then reads that movie three ways: with our
// own classes, with exiftool and with ffprobe. A mistake shared by our writer and reader would
// still be caught by the two outside tools.
TEST_P(LivePhotoPairTests, MovieCarriesPictureSoundStillTimeAndIdentifier) {
    const PairCase& c = GetParam();
    const std::string source = path(c.file);
    // makeClip returns an error text, empty on success, so comparing with "" prints the reason
    // when it fails.
    ASSERT_EQ(media_fixtures::makeClip(source, c.clip), "");
    const std::string identifier = NSUUID::UUIDString();
    const std::string movie = path("IMG.MOV");

    QuickTimeMov writer(source);
    EXPECT_EQ(writer.quickTimeWrite(movie, identifier), c.result);
    // The helper must be true for Written alone among the results used here: a movie that lost its
    // sound came from the second attempt.
    EXPECT_EQ(QuickTimeMovWroteFirstAttempt(c.result), c.result == QuickTimeMovResult::Written);

    // Our reader.
    QuickTimeMov reader(movie);
    EXPECT_EQ(reader.readAssetIdentifier(), identifier);
    auto still = reader.readStillImageTime();
    // An ASSERT, because the optional is dereferenced on the next line.
    ASSERT_TRUE(still);
    // CMTimeCompare looks at the moment, not the fields, so zero is accepted in any timescale.
    EXPECT_EQ(CMTimeCompare(*still, kCMTimeZero), 0);
    auto asset = AVURLAsset::URLAssetWithURL(movie);
    std::vector<std::string> types;
    for (const auto& t : asset->tracks()) types.push_back(t->mediaType);
    // Picture first, then sound if there is any, then metadata. The ffprobe checks further down
    // index the streams by this order.
    EXPECT_EQ(types, c.tracks);
    auto video = asset->tracksWithMediaType(AVMediaTypeVideo).at(0);
    // The natural size is the stored one, before the transform. The 90 × 160 portrait clip is
    // therefore expected as 160 × 90.
    EXPECT_EQ(video->naturalSize, CGSizeMake(c.storedW, c.storedH));
    auto sourceVideo = AVURLAsset::URLAssetWithURL(source)->tracksWithMediaType(AVMediaTypeVideo).at(0);
    // The turn is carried over as a transform, not baked into the pixels, so it must equal the
    // source's.
    EXPECT_EQ(video->preferredTransform, sourceVideo->preferredTransform);
    ASSERT_EQ(asset->timedMetadataItems().size(), 1u);
    // A single timed item, lasting 1/15 s, holds the still-image time.
    EXPECT_EQ(CMTimeCompare(asset->timedMetadataItems()[0].duration, CMTimeMake(1, 15)), 0);

    // exiftool: the identifier in the movie's keys, the still-image time in the timed metadata.
    auto exif = media_fixtures::exiftoolJSON(
        movie, {"ContentIdentifier", "StillImageTime", "ImageWidth", "ImageHeight"}, true);
    EXPECT_EQ(exif.value("ContentIdentifier", ""), identifier);
    // The right answer is 0, so the fallback is -1: with 0 as the fallback, a missing tag would
    // pass unnoticed.
    EXPECT_EQ(exif.value("StillImageTime", -1), 0);
    EXPECT_EQ(exif.value("ImageWidth", 0), c.storedW);
    EXPECT_EQ(exif.value("ImageHeight", 0), c.storedH);

    // ffprobe: the tracks, their codecs and the coded and display geometry.
    auto probe = media_fixtures::ffprobeJSON(movie);
    // Must hold before the streams are indexed below, hence an ASSERT.
    ASSERT_EQ(probe["streams"].size(), c.tracks.size());
    EXPECT_EQ(probe["streams"][0]["codec_name"], "h264");
    EXPECT_EQ(probe["streams"][0]["width"], c.codedW);
    EXPECT_EQ(probe["streams"][0]["height"], c.codedH);
    // Stays 0 when ffprobe lists no display matrix, which is what the unrotated cases expect.
    // RotatedPortrait expects -90.
    int rotation = 0;
    for (const auto& side : probe["streams"][0].value("side_data_list", nlohmann::json::array()))
        if (side.contains("rotation")) rotation = side["rotation"];
    EXPECT_EQ(rotation, c.rotation);
    // The timed metadata is the last track, after the sound if there is one, so it is taken from
    // the back and not by a fixed index.
    EXPECT_EQ(probe["streams"].back()["codec_tag_string"], "mebx");
    if (c.tracks.size() == 3) {
        EXPECT_EQ(probe["streams"][1]["codec_type"], "audio");
    }
    // ffprobe gives the duration as text, so it is parsed first.
    EXPECT_NEAR(std::stod(probe["format"]["duration"].get<std::string>()), c.clip.seconds, 0.1);
    EXPECT_EQ(probe["format"]["format_name"], "mov,mp4,m4a,3gp,3g2,mj2");
}

// The lambda turns the case name into the end of the test's name, so names must be unique and made
// of letters, digits or underscores. The last two cases set only one field of ClipSettings, so
// their expected 64 × 112 rests on the default size there.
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

// The parameterless counterpart of the fixture above. The timing tests at the end of the file
// reuse it through an alias.
class LivePhotoPairFailureTests : public ::testing::Test {
protected:
    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    TempDir dir_;
};

// Three ways to have no picture: a valid file with sound only, a file that is not media, and no
// file at all.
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
        // Checked after each source, so a leftover is tied to the source that caused it.
        EXPECT_FALSE(std::filesystem::exists(path("IMG.MOV")));
    }
    std::size_t files = 0;
    // Counting all entries, instead of looking for known names, also catches a temporary file
    // under a name the test cannot foresee.
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir_.path())) ++files;
    EXPECT_EQ(files, 2u);  // the two sources, no partial files
}

// An ordinary clip is readable but carries neither the identifier nor the still time. A missing
// file must give the same empty answers, with a null asset.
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

TEST_F(LivePhotoPairFailureTests, TheCoverKeptByTheMovieWriteIsTheFrameAtItsTime) {
    // Frames that differ from one to the next, stored rotated: the kept cover is the exact, upright
    // frame the image generator gives for the same time, at the start, between frames, on a frame's
    // start, at the last frame and at the end.
    ClipSettings settings;
    settings.seconds = 1;
    settings.fps = 10;
    settings.rotate90 = true;
    settings.audio = true;
    ASSERT_EQ(media_fixtures::makeClip(path("clip.mov"), settings), "");
    auto generator =
        AVAssetImageGenerator::assetImageGeneratorWithAsset(AVURLAsset::URLAssetWithURL(path("clip.mov")));
    // Turns the generator's frames upright, so that they can be compared with the kept cover,
    // which is upright too.
    generator->appliesPreferredTrackTransform = true;
    // With any tolerance the generator may return a nearby frame, and the comparison would no
    // longer pin down the exact one.
    generator->requestedTimeToleranceBefore = kCMTimeZero;
    generator->requestedTimeToleranceAfter = kCMTimeZero;
    // At 10 frames a second, 330/600 is 0.55 s, inside the frame that starts at 0.5 s. 3/10 is the
    // exact start of a frame, 0.95 s lies inside the last one, which starts at 0.9 s, and 1 s is
    // the end, where no new frame starts.
    for (const CMTime time : {CMTimeMake(0, 600), CMTimeMake(330, 600), CMTimeMake(3, 10),
                              CMTimeMake(95, 100), CMTimeMake(1, 1)}) {
        QuickTimeMov writer(path("clip.mov"));
        // The time and the callback are set before the write, because the cover is picked up
        // during it.
        writer.coverTime = time;
        int ready = 0;
        writer.coverReady = [&](const CGImageRef&) { ++ready; };
        // The same output path is used for each time, so the previous movie is removed first.
        std::filesystem::remove(path("IMG.MOV"));
        ASSERT_EQ(writer.quickTimeWrite(path("IMG.MOV"), "ID"), QuickTimeMovResult::Written);
        const CGImageRef cover = writer.coverImage();
        const CGImageRef expected = generator->copyCGImageAtTime(time);
        ASSERT_TRUE(cover && expected) << CMTimeGetSeconds(time);
        // The callback must run exactly once for a write, wherever in the clip the cover lies.
        EXPECT_EQ(ready, 1);
        EXPECT_EQ(cover->width(), settings.width) << "upright";
        EXPECT_EQ(cover->height(), settings.height);
        // PNG is lossless, so equal bytes mean equal pixels. A neighbouring frame would differ, as
        // the frames change from one to the next.
        EXPECT_EQ(*encodePNG(cover), *encodePNG(expected)) << CMTimeGetSeconds(time);
    }
    // Without a time nothing is kept.
    QuickTimeMov plain(path("clip.mov"));
    std::filesystem::remove(path("IMG.MOV"));
    ASSERT_EQ(plain.quickTimeWrite(path("IMG.MOV"), "ID"), QuickTimeMovResult::Written);
    EXPECT_FALSE(plain.coverImage());
}

// The tests here use one small picture whose two colours show which way up it is, so a wrong turn
// can be read from a single pixel.
class JPEGStillTests : public ::testing::Test {
protected:
    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    // A 90 × 160 picture: red top half, blue bottom half.
    static CGImageRef picture() {
        auto image = CGImage::create(90, 160);
        for (int y = 0; y < 160; ++y)
            for (int x = 0; x < 90; ++x) {
                // The raw bytes run blue, green, red, alpha, while pixelRGBA gives red first. The
                // 255 put into p[2] for the top half is therefore read back as rgba[0].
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
    // FF D8 opens a JPEG file. The source holds PNG bytes, so this shows that the picture was
    // encoded anew and not just copied.
    EXPECT_EQ(bytes.substr(0, 2), "\xFF\xD8");
    JPEG back(path("IMG.JPG"));
    // Read through a new object opened on the output, so the value must come from the file.
    EXPECT_EQ(back.read(), identifier);
    auto props = back.metadata();
    ASSERT_TRUE(props);
    EXPECT_EQ((*props)["PixelWidth"], 90);
    EXPECT_EQ((*props)["PixelHeight"], 160);
    auto decoded = decodeImageData(bytes);
    ASSERT_TRUE(decoded);
    std::uint8_t rgba[4];
    // (45, 20) lies in the red half, where y is below 80. The limit is 200 and not 255 because
    // JPEG shifts colours slightly.
    decoded->pixelRGBA(45, 20, rgba);
    EXPECT_GT(rgba[0], 200);
    auto exif = media_fixtures::exiftoolJSON(path("IMG.JPG"), {"MediaGroupUUID", "FileType", "ImageWidth"});
    EXPECT_EQ(exif.value("MediaGroupUUID", ""), identifier);
    EXPECT_EQ(exif.value("FileType", ""), "JPEG");
    EXPECT_EQ(exif.value("ImageWidth", 0), 90);
    // The source has no maker note.
    EXPECT_FALSE(still.read());
}

// Both ways of writing a still must give the same bytes for the same picture and identifier, so a
// caller that already has the pixels can skip the cover file.
TEST_F(JPEGStillTests, AStillFromDecodedPixelsIsTheFileAPngCoverGives) {
    writeFile(dir_ / "image.jpg", *encodePNG(picture()));
    ASSERT_TRUE(JPEG(path("image.jpg")).write(path("fromFile.JPG"), "SAME-ID"));
    ASSERT_TRUE(JPEG::writeImage(picture(), path("fromPixels.JPG"), "SAME-ID"));
    EXPECT_EQ(readFile(dir_ / "fromPixels.JPG"), readFile(dir_ / "fromFile.JPG"));

    // A null image, an empty path and a folder that does not exist must each be reported as false.
    // The writer does not create the folder.
    EXPECT_FALSE(JPEG::writeImage(nullptr, path("none.JPG"), "ID"));
    EXPECT_FALSE(JPEG::writeImage(picture(), "", "ID"));
    EXPECT_FALSE(JPEG::writeImage(picture(), path("no-folder/IMG.JPG"), "ID"));
    EXPECT_FALSE(std::filesystem::exists(path("none.JPG")));
}

// The second write starts from a still that already holds an identifier. The old one must be
// replaced, not kept beside the new one or read in its place, and exiftool confirms it.
TEST_F(JPEGStillTests, RewritingAStillReplacesItsIdentifier) {
    writeFile(dir_ / "image.jpg", *encodePNG(picture()));
    ASSERT_TRUE(JPEG(path("image.jpg")).write(path("first.jpg"), "AAAAAAAA-AAAA-4AAA-8AAA-AAAAAAAAAAAA"));
    ASSERT_TRUE(JPEG(path("first.jpg")).write(path("second.jpg"), "BBBBBBBB-BBBB-4BBB-8BBB-BBBBBBBBBBBB"));
    EXPECT_EQ(JPEG(path("second.jpg")).read(), "BBBBBBBB-BBBB-4BBB-8BBB-BBBBBBBBBBBB");
    EXPECT_EQ(media_fixtures::exiftool(path("second.jpg"), "MediaGroupUUID"),
              "BBBBBBBB-BBBB-4BBB-8BBB-BBBBBBBBBBBB");
}

// A camera's still: Make, Model, Artist, the capture date, a GPS position, an interoperability IFD
// and a thumbnail, written by exiftool in either byte order, turned a quarter by its orientation.
TEST_F(JPEGStillTests, StillCarriesTheSourcesExifWithItsOwnOrientationSizeAndIdentifier) {
    ClipSettings clip;
    ASSERT_EQ(media_fixtures::makeClip(path("source.mp4"), clip), "");
    // One identifier serves the movie and both stills, so each still can be checked against the
    // same IMG.MOV.
    const std::string identifier = NSUUID::UUIDString();
    ASSERT_EQ(QuickTimeMov(path("source.mp4")).quickTimeWrite(path("IMG.MOV"), identifier),
              QuickTimeMovResult::Written);
    writeFile(dir_ / "thumb.jpg", *encodeJPEG(picture(), 50));

    // MM is big-endian and II little-endian. Code that mishandled the byte order when carrying
    // values over could pass with one and fail with the other.
    for (const std::string order : {"MM", "II"}) {
        SCOPED_TRACE(order);
        const std::string source = path("camera-" + order + ".jpg");
        const std::string still = path("IMG-" + order + ".JPG");
        writeFile(source, *encodeJPEG(picture(), 90));
        // The # in -Orientation#=6 writes the raw number, and "<=" loads the thumbnail from a
        // file. The Exif size tags are given as 90 × 160, so that the swapped size further down
        // must come from the writer.
        media_fixtures::run("exiftool -q -overwrite_original -ExifByteOrder=" + order +
                            " -Make=Maker -Model='Model 7' -Artist=Someone"
                            " '-DateTimeOriginal=2021:05:06 07:08:09' -GPSLatitude=31.2304"
                            " -GPSLatitudeRef=N -GPSLongitude=121.4737 -GPSLongitudeRef=E"
                            " -GPSAltitude=12.5 -Orientation#=6 -ExifImageWidth=90 -ExifImageHeight=160"
                            " -InteropIndex=R98 '-ThumbnailImage<=" +
                            path("thumb.jpg") + "' " + media_fixtures::shellQuote(source));
        // Makes sure that the source really has a thumbnail. Otherwise its absence from the still
        // would prove nothing.
        ASSERT_EQ(media_fixtures::exiftool(source, "ThumbnailLength").empty(), false);
        ASSERT_EQ(media_fixtures::exiftool(source, "ExifByteOrder"),
                  order == "MM" ? "Big-endian (Motorola, MM)" : "Little-endian (Intel, II)");

        ASSERT_TRUE(JPEG(source).write(still, identifier));

        auto exif = media_fixtures::exiftoolJSON(
            still,
            {"Make", "Model", "Artist", "DateTimeOriginal", "GPSLatitude", "GPSLatitudeRef", "GPSLongitude",
             "GPSAltitude", "InteropIndex", "Orientation", "ExifImageWidth", "ExifImageHeight", "ImageWidth",
             "ImageHeight", "MediaGroupUUID", "ThumbnailLength", "Validate"});
        EXPECT_EQ(exif.value("Make", ""), "Maker");
        EXPECT_EQ(exif.value("Model", ""), "Model 7");
        EXPECT_EQ(exif.value("Artist", ""), "Someone");
        EXPECT_EQ(exif.value("DateTimeOriginal", ""), "2021:05:06 07:08:09");
        // Exif stores coordinates as fractions, so they are compared with a tolerance.
        EXPECT_NEAR(exif.value("GPSLatitude", 0.0), 31.2304, 1e-6);
        EXPECT_EQ(exif.value("GPSLatitudeRef", ""), "N");
        EXPECT_NEAR(exif.value("GPSLongitude", 0.0), 121.4737, 1e-6);
        EXPECT_NEAR(exif.value("GPSAltitude", 0.0), 12.5, 1e-6);
        EXPECT_EQ(exif.value("InteropIndex", ""), "R98");
        // The writer's own entries win: the pixels are stored upright at their new size.
        EXPECT_EQ(exif.value("Orientation", 0), 1);
        // The source is 90 × 160 and its orientation is a quarter turn, so the upright pixels are
        // 160 × 90.
        EXPECT_EQ(exif.value("ImageWidth", 0), 160);
        EXPECT_EQ(exif.value("ImageHeight", 0), 90);
        EXPECT_EQ(exif.value("ExifImageWidth", 0), 160);
        EXPECT_EQ(exif.value("ExifImageHeight", 0), 90);
        // The source's thumbnail shows the source, not this still.
        EXPECT_FALSE(exif.contains("ThumbnailLength"));
        // exiftool's check of the Exif structure: no errors, warnings or minor warnings.
        EXPECT_EQ(exif.value("Validate", ""), "0 0 0");
        // The still pairs with the movie by the identifier, for exiftool and for our reader.
        EXPECT_EQ(exif.value("MediaGroupUUID", ""), identifier);
        EXPECT_EQ(exif.value("MediaGroupUUID", ""),
                  media_fixtures::exiftool(path("IMG.MOV"), "ContentIdentifier"));
        EXPECT_EQ(JPEG(still).read(), identifier);
        // The red half, on top in the source, lies on the right once turned upright.
        auto decoded = decodeImageData(readFile(still));
        ASSERT_TRUE(decoded);
        std::uint8_t rgba[4];
        // The clockwise turn moves a source pixel (x, y) to (159 - y, x). So (140, 45) comes from
        // source row 19, which is red, and (20, 45) from row 139, which is blue.
        decoded->pixelRGBA(140, 45, rgba);
        EXPECT_GT(rgba[0], 200);
        decoded->pixelRGBA(20, 45, rgba);
        EXPECT_GT(rgba[2], 200);
    }
}

// A little-endian TIFF structure made by hand, with IFD0 at offset 8.
struct HandMadeTiff {
    // The length is passed explicitly, because the literal contains zero bytes and would otherwise
    // end at the first. It holds the byte order, the number 42 and the offset 8 of IFD0, which
    // starts right behind it.
    std::string bytes = std::string("II*\0\x08\0\0\0", 8);
    // Low byte first, to match the "II" in the header.
    void u16(std::uint16_t v) {
        bytes.push_back(static_cast<char>(v & 0xFF));
        bytes.push_back(static_cast<char>(v >> 8));
    }
    void u32(std::uint32_t v) {
        u16(static_cast<std::uint16_t>(v & 0xFFFF));
        u16(static_cast<std::uint16_t>(v >> 16));
    }
    // An entry takes 12 bytes: 2 + 2 + 4 + 4. The last field holds the value itself if it fits in
    // four bytes, otherwise its offset from the start of the header.
    void entry(std::uint16_t tag, std::uint16_t type, std::uint32_t count, std::uint32_t value) {
        u16(tag), u16(type), u32(count), u32(value);
    }
};

// Source Exif the still cannot carry: damaged (an Exif IFD that points back at IFD0, values past the
// end, an entry count beyond the segment, a count beyond any file, a type no reader knows), or an
// entry that fills the source's Exif segment, leaving no room for the writer's own entries.
TEST_F(JPEGStillTests, SourceExifThatCannotBeCarriedIsLeftBehind) {
    HandMadeTiff damaged;
    // Claims 16384 entries, which would take 196608 bytes, while only five follow.
    damaged.u16(0x4000);
    damaged.entry(0x010F, 2, 200, 0x7FFFFFF0);  // Make
    damaged.entry(0x8769, 4, 1, 8);             // Exif IFD
    damaged.entry(0x8825, 4, 1, 0xFFFFFFF0);    // GPS IFD
    // In 32-bit arithmetic 40 + 0xFFFFFFFF wraps round to 39, so a bounds check on that sum would
    // wrongly accept the entry.
    damaged.entry(0x0110, 2, 0xFFFFFFFF, 40);   // Model
    damaged.entry(0x0131, 99, 1, 0);            // Software
    HandMadeTiff full;
    // Chosen to nearly fill the segment. The TIFF part is 26 + 65500 = 65526 bytes, the "Exif"
    // prefix adds 6 and the length field 2, which makes 65534 of the 65535 possible.
    const std::uint32_t length = 65500;
    full.u16(1);
    // The text starts behind the header (8), the entry count (2), this entry (12) and the next-IFD
    // offset (4), so at 26.
    full.entry(0x010F, 2, length, 8 + 2 + 12 + 4);  // Make
    // A next-IFD offset of zero ends the chain.
    full.u32(0);
    // 65499 letters and the closing zero byte make up the count given in the entry.
    full.bytes += std::string(length - 1, 'M') + '\0';

    for (const auto& [name, tiff] : {std::pair{"damaged", damaged}, std::pair{"full", full}}) {
        SCOPED_TRACE(name);
        const std::string payload = std::string("Exif\0\0", 6) + tiff.bytes;
        // The segment's length field has 16 bits and counts its own two bytes, hence the + 2.
        ASSERT_LE(payload.size() + 2, 0xFFFFu);
        const std::string jpeg = *encodeJPEG(picture(), 90);
        std::string segment("\xFF\xE1", 2);
        // JPEG lengths are stored high byte first, unlike the little-endian TIFF data inside the
        // segment.
        segment.push_back(static_cast<char>((payload.size() + 2) >> 8));
        segment.push_back(static_cast<char>((payload.size() + 2) & 0xFF));
        const std::string source = path(std::string(name) + ".jpg");
        const std::string still = path(std::string("IMG-") + name + ".JPG");
        // The first two bytes are the marker that opens the file. The Exif segment goes right
        // behind it, and the rest of the JPEG follows unchanged.
        writeFile(source, jpeg.substr(0, 2) + segment + payload + jpeg.substr(2));

        const std::string identifier = NSUUID::UUIDString();
        // Exif that cannot be carried must not fail the write: the still is made with the writer's
        // own entries alone.
        ASSERT_TRUE(JPEG(source).write(still, identifier));
        EXPECT_EQ(JPEG(still).read(), identifier);
        auto exif = media_fixtures::exiftoolJSON(
            still, {"MediaGroupUUID", "Make", "Model", "Software", "Orientation", "Warning"});
        EXPECT_EQ(exif.value("MediaGroupUUID", ""), identifier);
        EXPECT_EQ(exif.value("Orientation", 0), 1);
        // In the "full" case Make is well formed but leaves no room, so it is dropped just like
        // the damaged one.
        EXPECT_FALSE(exif.contains("Make"));
        EXPECT_FALSE(exif.contains("Model"));
        EXPECT_FALSE(exif.contains("Software"));
        EXPECT_FALSE(exif.contains("Warning")) << exif.dump();
    }
}

TEST_F(JPEGStillTests, UnreadableSourcesWriteNothing) {
    writeFile(dir_ / "junk.jpg", "not an image");
    EXPECT_FALSE(JPEG(path("junk.jpg")).write(path("out.jpg"), "X"));
    EXPECT_FALSE(JPEG(path("missing.jpg")).write(path("out.jpg"), "X"));
    EXPECT_FALSE(std::filesystem::exists(path("out.jpg")));
    writeFile(dir_ / "image.jpg", *encodePNG(picture()));
    // The source is readable this time, so the failure comes from the missing output folder.
    EXPECT_FALSE(JPEG(path("image.jpg")).write(path("no/such/folder/out.jpg"), "X"));
}

// The same fixture: a fresh folder and paths inside it.
using LivePhotoTimingTest = LivePhotoPairFailureTests;

// Lengths are worked out from the source as ffprobe reports it, not from the table. The table only
// sets up the clip and the number of samples.
TEST_F(LivePhotoTimingTest, TheMovieKeepsEverySampleDurationAndTheWholeLength) {
    struct Case {
        const char* name;
        const char* file;
        std::vector<std::int64_t> starts;  // in ticks of timeBase
        // Start times alone cannot say how long the last sample lasts. In the slideshow it starts
        // at tick 900 and lasts 600, so the clip ends at 1500 / 600 = 2.5 s.
        std::int64_t lastDuration;
        AVRational timeBase, rate;
    };
    const Case cases[] = {
        // A slideshow of three photos: 1.0 s, 0.5 s and 1.0 s.
        {"slideshow", "slides.mov", {0, 600, 900}, 600, {1, 600}, {2, 1}},
        // A constant-rate clip: 30 frames a second for one second.
        {"constant", "clip.mp4", {0, 20, 40, 60, 80, 100, 120, 140, 160, 180, 200, 220, 240, 260, 280,
                                  300, 320, 340, 360, 380, 400, 420, 440, 460, 480, 500, 520, 540, 560, 580},
         20, {1, 600}, {30, 1}},
        // A template's movie: seven frames at 8 a second, 0.875 s.
        {"template", "template.mp4", {0, 1, 2, 3, 4, 5, 6}, 1, {1, 8}, {8, 1}},
    };
    for (const auto& c : cases) {
        const std::string source = path(c.file);
        ASSERT_EQ(media_fixtures::makeTimedClip(source, c.starts, c.lastDuration, c.timeBase, c.rate), "")
            << c.name;
        const std::string movie = path(std::string(c.name) + ".MOV");
        QuickTimeMov writer(source);
        ASSERT_EQ(writer.quickTimeWrite(movie, NSUUID::UUIDString()), QuickTimeMovResult::Written) << c.name;

        // Starts as the source's; the track lasts as long as the source's, so the last sample is
        // shown for as long as it was there.
        const auto in = media_fixtures::ffprobeVideoPackets(source);
        const auto out = media_fixtures::ffprobeVideoPackets(movie);
        // Confirms that the source has all its samples before the movie is compared with it.
        ASSERT_EQ(in.size(), c.starts.size()) << c.name;
        ASSERT_EQ(out.size(), in.size()) << c.name;
        // One tick of a 1/600 s clock is allowed as rounding. The steps in the table fit it
        // exactly: 1/30 s is 20 ticks and 1/8 s is 75.
        const double tick = 1.0 / 600;
        for (std::size_t i = 0; i < out.size(); ++i) EXPECT_NEAR(out[i].start, in[i].start, tick) << c.name << i;
        // Start of the last sample plus its duration; for the slideshow that is 1.5 + 1.0 = 2.5 s.
        const double sourceLength = in.back().start + in.back().duration;
        const auto probe = media_fixtures::ffprobeJSON(movie);
        const double length = std::stod(probe["streams"][0]["duration"].get<std::string>());
        EXPECT_NEAR(length, sourceLength, tick) << c.name;
        // What remains of the track after the last start is how long that sample is shown. If its
        // duration were lost, the slideshow would end at 1.5 s and this would be 0.
        EXPECT_NEAR(length - out.back().start, in.back().duration, tick) << c.name << " last sample";
        // The length of the whole file is checked as well, so the metadata track must not stretch
        // the movie beyond its picture.
        EXPECT_NEAR(std::stod(probe["format"]["duration"].get<std::string>()), sourceLength, tick) << c.name;
        // Our reader sees the same length.
        EXPECT_NEAR(CMTimeGetSeconds(AVURLAsset::URLAssetWithURL(movie)->duration()), sourceLength, tick)
            << c.name;
    }
}

}  // namespace
