/*
 * Checks what the pair reader reports for stills and movies built in memory, then for the same
 * kinds of file on disk. Most tests build a file with known options, inspect it and compare the
 * fields, and the pair check then combines the results of both halves. A missing identifier is a
 * valid answer about a readable file, whereas an unreadable file gives no result at all, so the
 * tests assert the result before looking at its fields. One test compares the fixtures with an
 * outside tool when that is installed.
 */
#include <cstdlib>

#include <gtest/gtest.h>

#include "Graphics/UIImage.hpp"
#include "LivePhotoFixtures.hpp"
#include "Photos/LivePhotoPairReader.hpp"
#include "Support/TestSupport.hpp"

namespace {

const std::string kIdentifier = "0B5F4C2A-8E4D-4F7A-9C1B-2D3E4F5A6B7C";

TEST(LivePhotoPairReaderTest, ReadsTheIdentifierOfTheAppleMakerNoteInEitherTiffByteOrder) {
    for (bool bigEndian : {true, false}) {
        // Width and height differ so that swapping them would fail. The maker note stays
        // big-endian in both rounds, so with "II" the reader has to change byte order inside the
        // file.
        fixtures::StillOptions options;
        options.identifier = kIdentifier;
        options.bigEndianTiff = bigEndian;
        options.width = 10;
        options.height = 4;
        const auto info = LivePhotoPairReader::inspectStill(fixtures::jpeg(options));
        ASSERT_TRUE(info) << bigEndian;
        EXPECT_EQ(info->format, LivePhotoStillInfo::Format::JPEG);
        EXPECT_EQ(info->contentIdentifier, kIdentifier);
        EXPECT_EQ(info->pixelWidth, 10);
        EXPECT_EQ(info->pixelHeight, 4);
    }
}

TEST(LivePhotoPairReaderTest, StillsWithoutAnAppleIdentifierHaveNone) {
    fixtures::StillOptions foreign;
    foreign.identifier = kIdentifier;
    // The note keeps its length and still holds the identifier under the same tag, so only the
    // header text can tell the reader to ignore it.
    foreign.makerNoteHeader = "Nikon";
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"no Exif block", fixtures::jpeg(std::nullopt)},
        {"another maker's note", fixtures::jpeg(foreign)},
        {"empty identifier", fixtures::jpeg(std::string())},
    };
    // Each file is still a readable JPEG, so a result must come back with the identifier unset.
    // The empty case does have an Exif block with a lone NUL as its value, which has to count as
    // none rather than as an empty string.
    for (const auto& c : cases) {
        const auto info = LivePhotoPairReader::inspectStill(c.bytes);
        ASSERT_TRUE(info) << c.name;
        EXPECT_FALSE(info->contentIdentifier) << c.name;
    }
}

TEST(LivePhotoPairReaderTest, ReadsThePngSizeAndRefusesWhatIsNoImage) {
    auto png = encodePNG(CGImage::create(7, 3));
    ASSERT_TRUE(png);
    const auto info = LivePhotoPairReader::inspectStill(*png);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->format, LivePhotoStillInfo::Format::PNG);
    EXPECT_EQ(info->pixelWidth, 7);
    EXPECT_EQ(info->pixelHeight, 3);
    EXPECT_FALSE(info->contentIdentifier);

    EXPECT_FALSE(LivePhotoPairReader::inspectStill(""));
    EXPECT_FALSE(LivePhotoPairReader::inspectStill("GIF89a......"));
    // A well-formed movie that even carries an identifier must not pass for a still.
    EXPECT_FALSE(LivePhotoPairReader::inspectStill(fixtures::movie(kIdentifier)));
}

TEST(LivePhotoPairReaderTest, ReadsTheMovieIdentifierStillImageTimeTrackAndPresentedSize) {
    fixtures::MovieOptions options;
    options.identifier = kIdentifier;
    options.width = 64;
    options.height = 112;
    // 900 units at 600 per second give the 1.5 seconds expected below, exact in binary.
    options.durationIn600ths = 900;
    auto info = LivePhotoPairReader::inspectMovie(fixtures::movie(options));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->contentIdentifier, kIdentifier);
    EXPECT_TRUE(info->hasStillImageTimeTrack);
    EXPECT_TRUE(info->hasVideoTrack);
    EXPECT_FALSE(info->hasAudioTrack);
    EXPECT_DOUBLE_EQ(info->duration, 1.5);
    EXPECT_EQ(info->pixelWidth, 64);
    EXPECT_EQ(info->pixelHeight, 112);

    // The stored size is swapped along with the turn, so the presented size stays 64 by 112. A
    // reader that ignored the matrix would report 112 by 64.
    options.quarterTurn = true;
    options.width = 112;
    options.height = 64;
    info = LivePhotoPairReader::inspectMovie(fixtures::movie(options));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->pixelWidth, 64);
    EXPECT_EQ(info->pixelHeight, 112);
}

TEST(LivePhotoPairReaderTest, MoviesThatAreNoLivePhotoHalfAreToldApart) {
    const auto still = LivePhotoPairReader::inspectStill(fixtures::jpeg(kIdentifier));
    ASSERT_TRUE(still);
    struct Case {
        const char* name;
        fixtures::MovieOptions options;
        bool identifierRead;
        bool stillImageTrack;
    };
    // Starts from a movie that matches the still and applies one change, so a failing case points
    // at a single property.
    auto with = [](auto change) {
        fixtures::MovieOptions o;
        o.identifier = kIdentifier;
        change(o);
        return o;
    };
    const Case cases[] = {
        {"the pair's movie", with([](auto&) {}), true, true},
        {"no identifier", with([](auto& o) { o.identifier.reset(); }), false, true},
        {"meta in the ISO form", with([](auto& o) { o.isoMeta = true; }), false, true},
        {"no still-image-time track", with([](auto& o) { o.stillImageTimeTrack = false; }), true, false},
        {"another key in the mebx entry", with([](auto& o) { o.stillImageTimeKey = "com.example.other"; }),
         true, false},
    };
    for (const auto& c : cases) {
        const auto info = LivePhotoPairReader::inspectMovie(fixtures::movie(c.options));
        ASSERT_TRUE(info) << c.name;
        EXPECT_EQ(info->contentIdentifier.has_value(), c.identifierRead) << c.name;
        EXPECT_EQ(info->hasStillImageTimeTrack, c.stillImageTrack) << c.name;
        // Both halves of the evidence are needed: the matching identifier and the still-image-time
        // track. With a different key in the mebx entry the metadata track is still there, but
        // must not count.
        EXPECT_EQ(LivePhotoPairReader::isLivePhotoPair(*still, *info), c.identifierRead && c.stillImageTrack)
            << c.name;
    }

    // This movie is complete in itself, so only the comparison of the two identifiers can reject
    // the pair.
    auto other = LivePhotoPairReader::inspectMovie(fixtures::movie(std::string("another identifier")));
    ASSERT_TRUE(other);
    EXPECT_FALSE(LivePhotoPairReader::isLivePhotoPair(*still, *other));
}

TEST(LivePhotoPairReaderTest, TruncatedAndDamagedFilesNeverReadOutOfBounds) {
    // Every prefix of both files, and every single-byte corruption of the Exif block and the movie box,
    // must give an answer without reading past the bytes (the sanitizers watch).
    const std::string still = fixtures::jpeg(kIdentifier);
    const std::string movie = fixtures::movie(kIdentifier);
    // The results are dropped on purpose: a prefix may or may not be readable, and the loops only
    // require that each call returns cleanly.
    for (std::size_t n = 0; n < still.size(); ++n) LivePhotoPairReader::inspectStill(still.substr(0, n));
    for (std::size_t n = 0; n < movie.size(); ++n) LivePhotoPairReader::inspectMovie(movie.substr(0, n));
    // Starting at 2 leaves the SOI marker whole, so the damage gets past the format check. With
    // this identifier the Exif segment fills bytes 2 to 124, well inside the limit of 200.
    for (std::size_t i = 2; i < 200 && i < still.size(); ++i) {
        std::string damaged = still;
        // Subtracting from 0xFF flips all eight bits, so the byte is sure to change whatever it
        // held.
        damaged[i] = char(0xFF - std::uint8_t(damaged[i]));
        LivePhotoPairReader::inspectStill(damaged);
    }
    for (std::size_t i = 0; i < movie.size(); ++i) {
        std::string damaged = movie;
        damaged[i] = char(0xFF - std::uint8_t(damaged[i]));
        LivePhotoPairReader::inspectMovie(damaged);
    }
    // moov is the last box, so without the final byte its declared size runs one past the end, and
    // the movie must be refused rather than read in part.
    EXPECT_FALSE(LivePhotoPairReader::inspectMovie(movie.substr(0, movie.size() - 1)));
}

TEST(LivePhotoPairReaderTest, ReadsFilesFromDiskAndFindsTheMovieBoxAfterLargeData) {
    TempDir dir;
    writeFile(dir / "IMG.JPG", fixtures::jpeg(kIdentifier));
    // A movie whose mdat comes first and is large: only the box headers and moov are read.
    std::string movie = fixtures::movie(kIdentifier);
    // One box of 8 header bytes and 1,048,576 zero bytes. The size field has to match exactly,
    // because the reader steps over the box by it to reach ftyp.
    std::string padding(8 + (1 << 20), '\0');
    padding[0] = 0, padding[1] = 0x10, padding[2] = 0, padding[3] = 8;  // size 0x00100008
    padding.replace(4, 4, "free");
    writeFile(dir / "IMG.MOV", padding + movie);

    const auto still = LivePhotoPairReader::inspectStillAtPath((dir / "IMG.JPG").string());
    const auto info = LivePhotoPairReader::inspectMovieAtPath((dir / "IMG.MOV").string());
    ASSERT_TRUE(still && info);
    EXPECT_TRUE(LivePhotoPairReader::isLivePhotoPair(*still, *info));
    // A path that cannot be opened gives no result, just as a file of the wrong kind does on the
    // next line.
    EXPECT_FALSE(LivePhotoPairReader::inspectMovieAtPath((dir / "missing.mov").string()));
    EXPECT_FALSE(LivePhotoPairReader::inspectStillAtPath((dir / "IMG.MOV").string()));
}

}  // namespace

namespace {

// The fixtures are checked against an independent reader, so that the inspector and the fixture
// builder cannot agree on a layout that photo libraries would not read.
TEST(LivePhotoPairReaderTest, ExiftoolReadsTheFixturesAsTheInspectorDoes) {
    TempDir dir;
    writeFile(dir / "IMG.JPG", fixtures::jpeg(kIdentifier));
    writeFile(dir / "IMG.MOV", fixtures::movie(kIdentifier));
    const std::string out = (dir / "tags.txt").string();
    const std::string command = "exiftool -ee -s -MediaGroupUUID -ContentIdentifier -StillImageTime '" +
                                (dir / "IMG.JPG").string() + "' '" + (dir / "IMG.MOV").string() + "' > '" +
                                out + "'";
    // The tool is optional, so its absence skips the test instead of failing it. This has to come
    // before the real command, whose exit status is asserted.
    if (std::system("command -v exiftool > /dev/null 2>&1") != 0) GTEST_SKIP() << "exiftool is not installed";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string tags = readFile(out);
    // The runs of spaces belong to the match, as the tool pads tag names to a fixed column.
    EXPECT_NE(tags.find("MediaGroupUUID                  : " + kIdentifier), std::string::npos) << tags;
    EXPECT_NE(tags.find("ContentIdentifier               : " + kIdentifier), std::string::npos) << tags;
    // The 0 is the last byte of the sample in mdat, so finding it also shows that the chunk offset
    // and the key id lead to the right place.
    EXPECT_NE(tags.find("StillImageTime                  : 0"), std::string::npos) << tags;
}

}  // namespace
