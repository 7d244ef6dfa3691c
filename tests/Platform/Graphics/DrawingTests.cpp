/*
 * Checks fonts, text measuring, image contexts, gradients, shadows and blurs through sizes and
 * single pixels instead of stored pictures. Most drawing tests take the same path: begin an image
 * context, draw through the current one, fetch the image, end the context and then sample pixels.
 * The current context is shared state, so the image must be fetched before the end call, and a
 * begin without its end would carry over into later tests. Drawing calls take points, while
 * sampled positions are pixels, that is, points times the context's scale. The font tests rely on
 * fonts.conf and on installed faces.
 */
#include <cmath>
#include <string>

#include "Foundation/NSBundle.hpp"
#include "Graphics/CoreImage.hpp"
#include "Graphics/GaussianBlur.hpp"
#include "Graphics/TextLayout.hpp"
#include "Graphics/UIFont.hpp"
#include "Graphics/UIGraphics.hpp"
#include "Support/TestSupport.hpp"

namespace {

struct RGBA {
    int r, g, b, a;
};

// Takes positions in pixels of the underlying image, so a caller must multiply points by the
// image's scale first.
RGBA pixel(const UIImagePtr& image, int x, int y) {
    std::uint8_t p[4];
    image->CGImage()->pixelRGBA(x, y, p);
    return {p[0], p[1], p[2], p[3]};
}

TEST(UIFontTest, SystemFontIsNotoSansCJKAtTheGivenSize) {
    auto regular = UIFont::systemFontOfSize(17);
    auto bold = UIFont::boldSystemFontOfSize(15);
    EXPECT_EQ(regular->familyName(), "Noto Sans CJK SC");
    EXPECT_EQ(regular->pointSize(), 17);
    EXPECT_FALSE(regular->isBold());
    EXPECT_TRUE(bold->isBold());
    EXPECT_GT(regular->lineHeight(), 17);
    // At 17 points the line height must lie between 17 and 27.2, which leaves room for the face's
    // own metrics.
    EXPECT_LT(regular->lineHeight(), 17 * 1.6);
    EXPECT_EQ(regular->fontWithSize(30)->pointSize(), 30);
}

TEST(UIFontTest, NamesResolveToInstalledFacesOrNil) {
    struct Case {
        const char* name;
        const char* family;  // nullptr: no font
    } cases[] = {
        {"Technology-BoldItalic", "Bebas Neue"},   // mapped by fonts.conf
        {"GillSans-Bold", "Gillius ADF"},            // mapped by fonts.conf
        {"NotoSansCJKsc-Bold", "Noto Sans CJK SC"},  // an installed face's own name
        {"Regular", "LXGW WenKai"},                  // mapped by fonts.conf
        {"NoSuchFont-Bold", nullptr},                // fontconfig would substitute; that does not count
        {"", nullptr},
    };
    for (const auto& c : cases) {
        auto font = UIFont::fontWithName(c.name, 15);
        if (!c.family) {
            EXPECT_EQ(font, nullptr) << c.name;
            continue;
        }
        ASSERT_NE(font, nullptr) << c.name;
        EXPECT_EQ(font->familyName(), c.family) << c.name;
        // The font keeps the name it was asked for, even where the mapping supplies a face of
        // another family.
        EXPECT_EQ(font->fontName(), c.name);
        EXPECT_EQ(font->pointSize(), 15);
    }
}

TEST(UIFontTest, MappingFileThatNamesAMissingFamilyGivesNil) {
    TempDir dir;
    writeFile(dir / "fonts.conf", R"(<?xml version="1.0"?><fontconfig><match target="pattern">
        <test name="postscriptname"><string>Ghost-Regular</string></test>
        <edit name="family" mode="assign" binding="strong"><string>No Such Family Anywhere</string></edit>
        </match></fontconfig>)");
    // The mapping applies to the whole process, so the bundled file is put back below, and the
    // last check shows that its names resolve again.
    UIFont::setMappingFile((dir / "fonts.conf").string());
    EXPECT_EQ(UIFont::fontWithName("Ghost-Regular", 12), nullptr);
    UIFont::setMappingFile(*NSBundle::mainBundle().pathForResource("fonts.conf"));
    EXPECT_NE(UIFont::fontWithName("Technology-BoldItalic", 12), nullptr);
}

TEST(TextLayoutTest, MeasuresChineseAsFullWidthAndLatinNarrower) {
    TextStyle style;
    style.font = UIFont::systemFontOfSize(20);
    // A zero width or height means no limit in that direction, so this is the natural size: four
    // characters of 20 points make 80.
    const CGSize chinese = TextLayout("动态壁纸", style).sizeThatFits({0, 0});
    EXPECT_NEAR(chinese.width, 80, 1.0) << "CJK glyphs are one em wide";
    EXPECT_NEAR(chinese.height, style.font->lineHeight(), 1.0);
    const CGSize latin = TextLayout("Wallpaper", style).sizeThatFits({0, 0});
    EXPECT_GT(latin.width, 60);
    // Nine letters at three quarters of an em would be 135 points, a generous ceiling for Latin
    // text.
    EXPECT_LT(latin.width, 9 * 20 * 0.75);
    // Empty text takes no room at all, not even the height of one line.
    EXPECT_EQ(TextLayout("", style).sizeThatFits({100, 100}), CGSizeMake(0, 0));
    // Bold is wider than regular for the same Latin text.
    style.font = UIFont::boldSystemFontOfSize(20);
    EXPECT_GT(TextLayout("Wallpaper", style).sizeThatFits({0, 0}).width, latin.width);
}

TEST(TextLayoutTest, WrapsAtTheWidthAndHonoursTheLineLimit) {
    TextStyle style;
    style.font = UIFont::systemFontOfSize(10);
    style.lineBreakMode = NSLineBreakMode::ByWordWrapping;
    // Zero lifts the line limit. The 25 characters are 10 points wide each, so a width of 100
    // holds ten of them and gives lines of 10, 10 and 5.
    style.numberOfLines = 0;
    const std::string text = "一二三四五六七八九十一二三四五六七八九十一二三四五";  // 25 em
    TextLayout layout(text, style);
    EXPECT_EQ(layout.lineCountForWidth(100), 3);
    const CGSize all = layout.sizeThatFits({100, 0});
    EXPECT_LE(all.width, 100);
    EXPECT_NEAR(all.height, 3 * style.font->lineHeight(), 1.5);
    const CGSize two = layout.withNumberOfLines(2).sizeThatFits({100, 0});
    EXPECT_NEAR(two.height, 2 * style.font->lineHeight(), 1.5);
    // Latin words stay whole: "wallpaper" is not split at this width.
    TextLayout words("live wallpaper", style);
    EXPECT_EQ(words.lineCountForWidth(60), 2);
}

TEST(TextLayoutTest, TailTruncationKeepsOneLineWithinTheWidth) {
    TextStyle style;
    style.font = UIFont::systemFontOfSize(17);
    style.lineBreakMode = NSLineBreakMode::ByTruncatingTail;
    style.numberOfLines = 1;
    TextLayout layout("这是一段很长很长的文字，一行放不下，需要截断显示", style);
    // Measured without a limit, the 24 characters would take about 24 times 17, or 408 points, far
    // more than the 120 allowed next.
    const CGSize full = layout.sizeThatFits({0, 0});
    const CGSize cut = layout.sizeThatFits({120, 0});
    EXPECT_GT(full.width, 300);
    EXPECT_LE(cut.width, 120);
    EXPECT_NEAR(cut.height, full.height, 0.5);
}

TEST(TextLayoutTest, UTF16RangesMapToCharacterBoundaries) {
    // "a" 1 unit, "壁" 1 unit (3 bytes), an emoji 2 units (4 bytes).
    const auto offsets = utf16ToUTF8Offsets("a壁\U0001F600b");
    // One entry for each of the five UTF-16 units and one for the end of the text. Entry 3 falls
    // between the two halves of the emoji and is left unchecked.
    ASSERT_EQ(offsets.size(), 6u);
    EXPECT_EQ(offsets[0], 0u);
    EXPECT_EQ(offsets[1], 1u);
    EXPECT_EQ(offsets[2], 4u);
    EXPECT_EQ(offsets[4], 8u);
    EXPECT_EQ(offsets[5], 9u);
}

TEST(UIGraphicsTest, ImageContextHasTheSizeScaleAndStartingContent) {
    // With no context begun, both calls must give null rather than fail.
    EXPECT_EQ(UIGraphicsGetCurrentContext(), nullptr);
    EXPECT_EQ(UIGraphicsGetImageFromCurrentImageContext(), nullptr);
    UIGraphicsBeginImageContextWithOptions({10, 5}, true, 3);
    ASSERT_NE(UIGraphicsGetCurrentContext(), nullptr);
    auto opaque = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    EXPECT_EQ(UIGraphicsGetCurrentContext(), nullptr);
    ASSERT_NE(opaque, nullptr);
    EXPECT_EQ(opaque->size(), CGSizeMake(10, 5));
    // Ten points at scale 3 make 30 pixels, while the image's size stays in points.
    EXPECT_EQ(opaque->CGImage()->width(), 30);
    EXPECT_TRUE(opaque->CGImage()->isOpaque());

    UIGraphicsBeginImageContextWithOptions({4, 4}, false, 1);
    auto clear = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    EXPECT_EQ(pixel(clear, 2, 2).a, 0);
}

TEST(UIGraphicsTest, ImagesDrawStretchedIntoTheirRectangle) {
    UIGraphicsBeginImageContextWithOptions({2, 2}, false, 1);
    UIGraphicsGetCurrentContext()->setFillColor({1, 0, 0, 1});
    UIGraphicsGetCurrentContext()->fillRect({{0, 0}, {2, 2}});
    auto red = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();

    UIGraphicsBeginImageContextWithOptions({20, 20}, false, 2);
    red->drawInRect({{10, 0}, {10, 20}});
    auto out = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    // At scale 2 the target rectangle covers pixels 20 to 39 across, so x = 30 lies inside it and
    // x = 5 in the untouched left half.
    const RGBA inside = pixel(out, 30, 20), outside = pixel(out, 5, 20);
    EXPECT_EQ(inside.r, 255);
    EXPECT_EQ(inside.a, 255);
    EXPECT_EQ(outside.a, 0);
}

TEST(CGContextTest, LinearGradientExtendsOnlyWithItsOptions) {
    auto gradient = CGGradient::create({{1, 0, 0, 1}, {0, 0, 1, 1}});
    struct Case {
        CGGradientDrawingOptions options;
        int alphaBefore, alphaAfter;
    } cases[] = {
        {0, 0, 0},
        {kCGGradientDrawsBeforeStartLocation, 255, 0},
        {kCGGradientDrawsAfterEndLocation, 0, 255},
        {kCGGradientDrawsBeforeStartLocation | kCGGradientDrawsAfterEndLocation, 255, 255},
    };
    for (const auto& c : cases) {
        UIGraphicsBeginImageContextWithOptions({100, 10}, false, 1);
        // The gradient runs from x = 25 to x = 75, so the samples at 10 and 90 lie outside it and
        // are painted only if the matching option extends it.
        UIGraphicsGetCurrentContext()->drawLinearGradient(gradient, {25, 0}, {75, 0}, c.options);
        auto image = UIGraphicsGetImageFromCurrentImageContext();
        UIGraphicsEndImageContext();
        EXPECT_EQ(pixel(image, 10, 5).a, c.alphaBefore) << c.options;
        EXPECT_EQ(pixel(image, 90, 5).a, c.alphaAfter) << c.options;
        // One pixel inside each end the colour is still nearly pure: at x = 26 red has fallen by
        // about 3 percent, to roughly 247. Halfway, red and blue are about 128 each.
        const RGBA start = pixel(image, 26, 5), middle = pixel(image, 50, 5), end = pixel(image, 74, 5);
        EXPECT_GT(start.r, 240);
        EXPECT_GT(end.b, 240);
        EXPECT_NEAR(middle.r, 128, 8);
        EXPECT_NEAR(middle.b, 128, 8);
    }
}

TEST(CGContextTest, ShadowFallsAtItsOffset) {
    UIGraphicsBeginImageContextWithOptions({40, 40}, false, 1);
    CGContext* ctx = UIGraphicsGetCurrentContext();
    // The 20-point square casts its shadow over 10 to 30 without blur. So (5, 5) lies on the
    // shape, (25, 25) on the shadow alone and (35, 35) beyond both.
    ctx->setShadow({10, 10}, 0, {0, 0, 0, 1});
    ctx->setFillColor({1, 1, 1, 1});
    ctx->fillRect({{0, 0}, {20, 20}});
    auto image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    EXPECT_EQ(pixel(image, 5, 5).r, 255) << "the shape itself";
    const RGBA shadow = pixel(image, 25, 25);
    EXPECT_EQ(shadow.a, 255);
    EXPECT_EQ(shadow.r, 0);
    EXPECT_EQ(pixel(image, 35, 35).a, 0);
}

TEST(GaussianBlurTest, CIGaussianBlurSpreadsAndCropsToTheInput) {
    UIGraphicsBeginImageContextWithOptions({60, 60}, false, 1);
    UIGraphicsGetCurrentContext()->setFillColor({1, 1, 1, 1});
    UIGraphicsGetCurrentContext()->fillRect({{0, 0}, {60, 60}});
    auto white = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();

    auto filter = CIFilter::filterWithName("CIGaussianBlur");
    ASSERT_NE(filter, nullptr);
    // A filter name that is not supported gives null, although the platform itself knows this one.
    EXPECT_EQ(CIFilter::filterWithName("CISepiaTone"), nullptr);
    filter->setValue(CIImage::imageWithCGImage(white->CGImage()), kCIInputImageKey);
    filter->setValue(5.0, kCIInputRadiusKey);
    auto output = filter->outputImage();
    ASSERT_NE(output, nullptr);
    // Three times the radius of 5 adds 15 on each side: the origin moves to -15 and 60 grows to
    // 90.
    EXPECT_EQ(output->extent(), CGRectMake(-15, -15, 90, 90)) << "three deviations on each side";
    // Cropping to the input's extent lines pixel (0, 0) up with the input's corner again, so the
    // samples below use the input's coordinates.
    auto cropped = CIContext::contextWithOptions()->createCGImage(
        output, CIImage::imageWithCGImage(white->CGImage())->extent());
    ASSERT_NE(cropped, nullptr);
    EXPECT_EQ(cropped->width(), 60);
    auto image = UIImage::imageWithCGImage(cropped);
    EXPECT_GT(pixel(image, 30, 30).a, 250) << "the middle stays solid";
    const int edge = pixel(image, 0, 30).a;
    EXPECT_GT(edge, 90);
    EXPECT_LT(edge, 170) << "the edge fades to about half: nothing lies beyond the input";
}

TEST(GaussianBlurTest, ClampedEdgesKeepAnEvenImageEven) {
    auto image = CGImage::create(80, 80);
    // The stride counts bytes, so it is added to the byte pointer before the cast, and x then
    // steps over whole 32-bit pixels. The value holds alpha FF, red 33, green 66 and blue 99.
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 80; ++x)
            reinterpret_cast<std::uint32_t*>(image->data() + y * image->stride())[x] = 0xFF336699;
    // The pixels were written directly into the image's memory, so the image is told of the change
    // before it is used.
    image->markDirty();
    for (double sigma : {1.5, 20.0}) {
        auto blurred = CGImageCreateGaussianBlurred(image, sigma, BlurEdges::Clamp);
        std::uint8_t p[4];
        // The corner shows missing surroundings most clearly: if nothing lay beyond the edges,
        // only about a quarter of the alpha would remain there, whereas clamping must keep it at
        // 255.
        blurred->pixelRGBA(0, 0, p);
        EXPECT_NEAR(p[0], 0x33, 2) << sigma;
        EXPECT_NEAR(p[2], 0x99, 2) << sigma;
        EXPECT_EQ(p[3], 255) << sigma;
    }
}

}  // namespace
