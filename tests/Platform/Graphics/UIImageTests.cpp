/*
 * Draws small pictures with cairo or fills their pixels by hand, encodes them as PNG or JPEG, then
 * decodes the bytes and compares size, pixels and opacity with what went in. Encoded bytes are
 * also cut short, padded or given an orientation tag, to settle which input still gives a picture
 * and which gives nothing. The tests of named images look up files of their own through the main
 * bundle, which is shared, so their fixture swaps it and empties the name cache around each test.
 */
#include <cairo.h>

#include <optional>

#include "Foundation/NSBundle.hpp"
#include "Graphics/UIImage.hpp"
#include "Support/TestSupport.hpp"

namespace {

// A 4x2 image: left half opaque red, right half half-transparent blue.
CGImageRef sample() {
    auto image = CGImage::create(4, 2);
    cairo_t* cr = cairo_create(image->surface());
    cairo_set_source_rgba(cr, 1, 0, 0, 1);
    cairo_rectangle(cr, 0, 0, 2, 2);
    cairo_fill(cr);
    cairo_set_source_rgba(cr, 0, 0, 1, 0.5);
    cairo_rectangle(cr, 2, 0, 2, 2);
    cairo_fill(cr);
    cairo_destroy(cr);
    return image;
}

// The 4x2 pixels read at scale 2 measure 2x1 points. Pixel (0, 0) is opaque red and must match
// exactly; (3, 1) is half-transparent blue, which cairo keeps multiplied by alpha, so dividing it
// back out may miss 255 slightly.
TEST(UIImageTest, PngRoundTripKeepsPixelsAndAlpha) {
    auto png = encodePNG(sample());
    ASSERT_TRUE(png);
    auto image = UIImage::imageWithData(*png, 2);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), CGSizeMake(2, 1));
    std::uint8_t p[4];
    image->CGImage()->pixelRGBA(0, 0, p);
    EXPECT_EQ((std::vector<int>{p[0], p[1], p[2], p[3]}), (std::vector<int>{255, 0, 0, 255}));
    image->CGImage()->pixelRGBA(3, 1, p);
    EXPECT_NEAR(p[2], 255, 2);
    EXPECT_NEAR(p[3], 128, 1);
}

// The two encoders may write different bytes, so their output is compared after decoding, pixel by
// pixel and without tolerance, as PNG is lossless.
TEST(UIImageTest, QuickPngDecodesToTheSamePixelsAsThePlainOne) {
    // A translucent gradient over a translucent sample, and an opaque picture (written without alpha).
    auto translucent = CGImage::create(37, 5);
    cairo_t* cr = cairo_create(translucent->surface());
    cairo_pattern_t* ramp = cairo_pattern_create_linear(0, 0, 37, 0);
    cairo_pattern_add_color_stop_rgba(ramp, 0, 0.9, 0.2, 0.1, 0);
    cairo_pattern_add_color_stop_rgba(ramp, 1, 0.1, 0.7, 0.8, 1);
    cairo_set_source(cr, ramp);
    cairo_paint(cr);
    cairo_pattern_destroy(ramp);
    cairo_destroy(cr);
    auto opaque = CGImage::create(9, 7);
    cr = cairo_create(opaque->surface());
    cairo_set_source_rgb(cr, 0.25, 0.5, 0.75);
    cairo_paint(cr);
    cairo_destroy(cr);
    for (const auto& picture : {sample(), translucent, opaque}) {
        const auto quick = encodePNGQuickly(picture), plain = encodePNG(picture);
        ASSERT_TRUE(quick && plain);
        const auto a = decodeImageData(*quick), b = decodeImageData(*plain);
        ASSERT_TRUE(a && b);
        ASSERT_EQ(a->width(), picture->width());
        ASSERT_EQ(a->height(), picture->height());
        for (int y = 0; y < picture->height(); ++y)
            for (int x = 0; x < picture->width(); ++x) {
                std::uint8_t p[4], q[4];
                a->pixelRGBA(x, y, p);
                b->pixelRGBA(x, y, q);
                ASSERT_EQ((std::vector<int>{p[0], p[1], p[2], p[3]}), (std::vector<int>{q[0], q[1], q[2], q[3]}))
                    << x << "," << y;
            }
    }
    EXPECT_FALSE(encodePNGQuickly(nullptr));
}

// The fill of 0.2, 0.6 and 0.4 is 51, 153 and 102 of 255; three steps either way allow for JPEG's
// loss. JPEG stores no alpha here, so the decoded picture has to report itself opaque.
TEST(UIImageTest, JpegRoundTripIsCloseAndOpaque) {
    auto big = CGImage::create(32, 16);
    cairo_t* cr = cairo_create(big->surface());
    cairo_set_source_rgb(cr, 0.2, 0.6, 0.4);
    cairo_paint(cr);
    cairo_destroy(cr);
    auto jpeg = encodeJPEG(big, 90);
    ASSERT_TRUE(jpeg);
    auto back = decodeImageData(*jpeg);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->width(), 32);
    std::uint8_t p[4];
    back->pixelRGBA(10, 10, p);
    EXPECT_NEAR(p[0], 51, 3);
    EXPECT_NEAR(p[1], 153, 3);
    EXPECT_NEAR(p[2], 102, 3);
    EXPECT_TRUE(back->isOpaque());
}

// Orientation 6 shows the stored picture turned by a quarter, so 8x4 pixels come out as 4x8
// points.
TEST(UIImageTest, ExifOrientationIsApplied) {
    auto wide = CGImage::create(8, 4);
    cairo_t* cr = cairo_create(wide->surface());
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_destroy(cr);
    auto jpeg = *encodeJPEG(wide, 90);
    // APP1 with a little-endian TIFF header and one IFD entry: orientation 6 (rotate 90° clockwise).
    const unsigned char app1[] = {0xFF, 0xE1, 0x00, 0x22, 'E', 'x', 'i', 'f', 0,    0,    'I', 'I',
                                  0x2A, 0,    8,    0,    0,   0,   1,   0,   0x12, 0x01, 3,   0,
                                  1,    0,    0,    0,    6,   0,   0,   0,   0,    0,    0,   0};
    // Offset 2 is just behind the two-byte start marker, ahead of the other segments. The length
    // field, 0x22 or 34, counts itself and the payload but not the FF E1 marker, hence the 36
    // bytes of the array. The size is passed explicitly because the bytes contain zeros.
    jpeg.insert(2, reinterpret_cast<const char*>(app1), sizeof(app1));
    auto image = UIImage::imageWithData(jpeg);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), CGSizeMake(4, 8));
}

TEST(UIImageTest, DamagedOrUnknownDataGivesNothing) {
    auto png = *encodePNG(sample());
    const std::string cases[] = {"", "hello", png.substr(0, png.size() / 2), std::string("\xFF\xD8\xFF", 3)};
    for (const auto& bytes : cases) EXPECT_FALSE(UIImage::imageWithData(bytes)) << bytes.size();
}

// A picture with detail in every block, so that a cut anywhere in its data loses part of it.
CGImageRef noisyPicture(int width, int height) {
    auto image = CGImage::create(width, height);
    std::uint32_t seed = 12345;
    for (int y = 0; y < height; ++y) {
        // Rows start a stride apart, which may be more bytes than width * 4, so each row's address
        // is worked out from the stride.
        auto* row = reinterpret_cast<std::uint32_t*>(image->data() + y * image->stride());
        for (int x = 0; x < width; ++x) {
            seed = seed * 1664525u + 1013904223u;
            // The top byte sets alpha to 255, so the picture is opaque; the colour takes the upper
            // 24 bits of the seed, which vary better than the lowest ones.
            row[x] = 0xff000000u | (seed >> 8);
        }
    }
    // The pixels were written straight into memory rather than drawn, so the image has to be told
    // before it is read again.
    image->markDirty();
    return image;
}

TEST(UIImageTest, APictureCutShortDoesNotDecode) {
    const auto picture = noisyPicture(96, 64);
    const std::string jpeg = *encodeJPEG(picture, 90);
    const std::string png = *encodePNG(picture);
    ASSERT_TRUE(decodeImageData(jpeg) && decodeImageData(png));
    // The last two bytes of a JPEG are its end marker, and the last twelve of a PNG its end chunk:
    // four of length, four of type, none of data, four of checksum. Losing just those already
    // counts as cut short, even though the pixel data is complete.
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"JPEG cut in its scan", jpeg.substr(0, jpeg.size() / 2)},
        {"JPEG cut near its end", jpeg.substr(0, jpeg.size() - 40)},
        {"JPEG without its end marker", jpeg.substr(0, jpeg.size() - 2)},
        {"JPEG cut after its header", jpeg.substr(0, 700)},
        {"PNG cut in its data", png.substr(0, png.size() / 2)},
        {"PNG without its end chunk", png.substr(0, png.size() - 12)},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(decodeImageData(c.bytes)) << c.name;
        EXPECT_FALSE(UIImage::imageWithData(c.bytes)) << c.name;
    }
}

TEST(UIImageTest, AJpegWithHarmlessStrayBytesStillDecodes) {
    const auto picture = noisyPicture(32, 16);
    const std::string jpeg = *encodeJPEG(picture, 90);
    // The untouched file serves as the reference: the stray bytes are no part of the picture's
    // data, so the pixel compared below must come out identical, not merely close.
    const auto reference = decodeImageData(jpeg);
    ASSERT_TRUE(reference);
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        // libjpeg warns of extraneous bytes before the end marker and skips them.
        {"bytes before the end marker",
         jpeg.substr(0, jpeg.size() - 2) + "junk" + jpeg.substr(jpeg.size() - 2)},
        {"bytes after the end marker", jpeg + "trailing padding"},
    };
    for (const auto& c : cases) {
        const auto image = decodeImageData(c.bytes);
        ASSERT_TRUE(image) << c.name;
        ASSERT_EQ(image->width(), 32) << c.name;
        std::uint8_t got[4], want[4];
        image->pixelRGBA(17, 9, got);
        reference->pixelRGBA(17, 9, want);
        EXPECT_EQ(std::vector<int>(got, got + 4), std::vector<int>(want, want + 4)) << c.name;
    }
}

// A resources folder of its own as the main bundle's, at screen scale 2.
class NamedImageTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(dir / "Images");
        NSBundle::mainBundle() = NSBundle(dir.path().string());
        UIImage::setPreferredScale(2);
        // A picture kept under a name by an earlier test could otherwise answer for the same name
        // here, whatever files this test adds.
        UIImage::clearNamedCache();
    }
    void TearDown() override {
        NSBundle::mainBundle() = saved;
        UIImage::clearNamedCache();
    }
    void add(const std::string& file, const std::string& bytes) { writeFile(dir / "Images" / file, bytes); }
    static std::string svg(int w, int h) {
        return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(w) + "\" height=\"" +
               std::to_string(h) + "\"><rect width=\"" + std::to_string(w) + "\" height=\"" +
               std::to_string(h) + "\" fill=\"#0f0\"/></svg>";
    }
    TempDir dir;
    // Copied while the fixture is constructed, which is before SetUp replaces the bundle.
    const NSBundle saved = NSBundle::mainBundle();
};

TEST_F(NamedImageTest, NamedImagesPreferTheScreenScaleAndDrawSvgAtIt) {
    auto png = *encodePNG(sample());
    add("dot.png", png);
    add("dot@2x.png", png);
    add("shape.svg", svg(10, 20));

    auto dot = UIImage::imageNamed("dot");
    ASSERT_TRUE(dot);
    EXPECT_EQ(dot->scale(), 2);
    EXPECT_EQ(dot->size(), CGSizeMake(2, 1));
    auto shape = UIImage::imageNamed("shape");
    ASSERT_TRUE(shape);
    EXPECT_EQ(shape->size(), CGSizeMake(10, 20));
    EXPECT_EQ(shape->CGImage()->width(), 20);
    EXPECT_FALSE(UIImage::imageNamed("missing"));
    EXPECT_FALSE(UIImage::imageNamed("../Images/dot"));
}

// Call sites name a resource with or without its extension or scale suffix; the resource may exist as
// a bitmap (a 4x2-pixel PNG) or as an SVG (10x20 points).
TEST_F(NamedImageTest, ANameFindsItsResourceWithOrWithoutExtensionOrScaleSuffix) {
    const auto png = *encodePNG(sample());
    add("bitmap.png", png);
    add("retina@2x.png", png);
    add("vector.svg", svg(10, 20));
    add("both.png", png);
    add("both.svg", svg(10, 20));
    struct Case {
        std::string name;
        std::optional<CGSize> size;  // in points; nullopt: not found
        CGFloat scale;
    };
    // The scale tells which file answered. bitmap@2x falls back to the plain file at scale 1;
    // vector.png falls back to the SVG, but vector.gif finds nothing; both takes the SVG unless
    // the extension asks for the PNG. For names not found the scale is not checked.
    const Case cases[] = {
        {"bitmap", CGSizeMake(4, 2), 1},
        {"bitmap.png", CGSizeMake(4, 2), 1},
        {"bitmap@2x", CGSizeMake(4, 2), 1},
        {"retina", CGSizeMake(2, 1), 2},
        {"retina.png", CGSizeMake(2, 1), 2},
        {"retina@2x", CGSizeMake(2, 1), 2},
        {"retina@2x.png", CGSizeMake(2, 1), 2},
        {"vector", CGSizeMake(10, 20), 2},
        {"vector.png", CGSizeMake(10, 20), 2},
        {"vector.svg", CGSizeMake(10, 20), 2},
        {"vector@2x", CGSizeMake(10, 20), 2},
        {"vector@2x.png", CGSizeMake(10, 20), 2},
        // An extension picks the format when both exist.
        {"both", CGSizeMake(10, 20), 2},
        {"both.svg", CGSizeMake(10, 20), 2},
        {"both.png", CGSizeMake(4, 2), 1},
        {"missing", std::nullopt, 0},
        {"missing.png", std::nullopt, 0},
        {"missing@2x", std::nullopt, 0},
        {"vector.gif", std::nullopt, 0},
        {"@2x", std::nullopt, 0},
        {"../Images/vector.png", std::nullopt, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto image = UIImage::imageNamed(c.name);
        ASSERT_EQ(bool(image), c.size.has_value());
        if (!image) continue;
        EXPECT_EQ(image->size(), *c.size);
        EXPECT_EQ(image->scale(), c.scale);
        // The picture carries the name it was asked for by, not that of the file found: vector.png
        // stays vector.png although an SVG answered.
        EXPECT_EQ(image->name(), c.name);
    }
}

}  // namespace

// A picture shown at another size: an SVG is drawn again from its document at that size (as sharp as
// one rendered there), a bitmap is scaled with a good filter.
TEST(ScaledCopyTest, AnSvgIsRenderedAgainAtTheSizeItIsShown) {
    const std::string document =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"8\"><circle cx=\"5\" cy=\"4\" "
        "r=\"3\" "
        "fill=\"#c03\"/></svg>";
    CGSize size;
    auto small = renderSVG(document, 1, &size);
    ASSERT_TRUE(small);
    ASSERT_TRUE(small->vectorSource());
    auto large = CGImageCreateScaledCopy(small, 40, 32);
    auto direct = renderSVG(document, 4, &size);
    ASSERT_TRUE(large);
    ASSERT_EQ(large->width(), 40);
    ASSERT_EQ(large->height(), 32);
    // At scale 1 the document gives 10x8 pixels, so 40x32 is the same as rendering at scale 4.
    // Comparing the encoded files checks the whole picture at once.
    EXPECT_EQ(*encodePNG(large), *encodePNG(direct));

    auto bitmap = sample();  // no document: scaled as pixels
    auto half = CGImageCreateScaledCopy(bitmap, 2, 1);
    ASSERT_TRUE(half);
    EXPECT_EQ(half->width(), 2);
    EXPECT_FALSE(half->vectorSource());
    EXPECT_FALSE(CGImageCreateScaledCopy(bitmap, 0, 1));
    EXPECT_FALSE(CGImageCreateScaledCopy(nullptr, 2, 1));
}
