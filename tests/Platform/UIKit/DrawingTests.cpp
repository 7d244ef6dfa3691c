/*
 * Draws labels, images, layers and whole windows into memory and checks the result, then checks
 * the application object's lifecycle and its handing over of URLs. Most drawing tests build a
 * view, pass it through snapshot() and read single pixels with pixel(); the screen tests use a
 * ScreenRenderer, whose update() returns the rectangles it redrew. The image context is shared
 * global state: the picture must be taken between the begin and the end call, and each begin needs
 * its end. The application tests work on a shared object, so their fixture resets it before and
 * after each test.
 */
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <tuple>

#include "Foundation/HandOff.hpp"
#include "Foundation/NSNotificationCenter.hpp"
#include "Foundation/RunLoop.hpp"
#include "Foundation/Scenario.hpp"
#include "Graphics/UIGraphics.hpp"
#include "Network/WebImageManager.hpp"
#include "Support/TestSupport.hpp"
#include "UIKit/CAGradientLayer.hpp"
#include "UIKit/NSAttributedString.hpp"
#include "UIKit/ScreenRenderer.hpp"
#include "UIKit/UIApplication.hpp"
#include "UIKit/UIImageView.hpp"
#include "UIKit/UILabel.hpp"
#include "UIKit/UIScreen.hpp"
#include "UIKit/UIWindow.hpp"

namespace {

// Channels from 0 to 255, held as int so that a failed check prints a number and not a character.
struct RGBA {
    int r, g, b, a;
};

// x and y count pixels of the bitmap, not points; the two agree only for images made at scale 1.
RGBA pixel(const UIImagePtr& image, int x, int y) {
    std::uint8_t p[4];
    image->CGImage()->pixelRGBA(x, y, p);
    return {p[0], p[1], p[2], p[3]};
}

// The view drawn by renderInContext into an image of its size at scale 1.
UIImagePtr snapshot(const UIViewPtr& view) {
    // The context is not opaque, so pixels that nothing covers keep alpha 0. The corner checks
    // further down rely on this.
    UIGraphicsBeginImageContextWithOptions(view->bounds().size, false, 1);
    view->layer()->renderInContext(*UIGraphicsGetCurrentContext());
    // Has to come before the end call, after which this context is no longer the current one.
    auto image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return image;
}

// Scale 1 makes the size in points also the size in pixels.
UIImagePtr solidImage(CGSize size, CGColor color) {
    UIGraphicsBeginImageContextWithOptions(size, false, 1);
    UIGraphicsGetCurrentContext()->setFillColor(color);
    UIGraphicsGetCurrentContext()->fillRect({{0, 0}, size});
    auto image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return image;
}

class DrawingTest : public ManualClockTest {};

TEST_F(DrawingTest, LabelMeasuresChineseAndLatinAndDefaultsToTheSystemFont) {
    auto label = std::make_shared<UILabel>();
    EXPECT_EQ(label->font()->pointSize(), 17);
    EXPECT_EQ(label->font()->familyName(), "Noto Sans CJK SC");
    EXPECT_EQ(label->sizeThatFits({100, 100}), CGSizeMake(0, 0)) << "no text, no size";
    label->setText("壁纸");
    label->sizeToFit();
    // Two full-width characters at the default 17 points: 2 x 17 = 34.
    EXPECT_NEAR(label->frame().size.width, 34, 0.5);
    EXPECT_NEAR(label->frame().size.height, label->font()->lineHeight(), 0.5);
    const CGFloat chineseHeight = label->frame().size.height;
    label->setText("Hi");
    label->sizeToFit();
    EXPECT_LT(label->frame().size.width, 34);
    EXPECT_EQ(label->frame().size.height, chineseHeight) << "one line is one line height in any script";
    label->setFont(UIFont::boldSystemFontOfSize(30));
    EXPECT_GT(label->intrinsicContentSize().height, chineseHeight);
    // A null font brings back the 17 point default and leaves the text alone.
    label->setFont(nullptr);
    EXPECT_EQ(label->font()->pointSize(), 17);
    EXPECT_EQ(label->displayedText(), "Hi");
}

TEST_F(DrawingTest, LabelWrapsWithSeveralLinesAndKeepsOneLineOtherwise) {
    auto label = std::make_shared<UILabel>();
    label->setFont(UIFont::systemFontOfSize(10));
    label->setText("一二三四五六七八九十一二三四五六七八九十");
    // Twenty characters of 10 points make 200, although only 50 is offered, because the label
    // still has its default of one line.
    EXPECT_NEAR(label->sizeThatFits({50, 1000}).width, 200, 1) << "one line ignores the width offered";
    // Zero lifts the limit: 50 / 10 = 5 characters fit on a line, so 20 characters take 4 lines.
    label->setNumberOfLines(0);
    const CGSize wrapped = label->sizeThatFits({50, 1000});
    EXPECT_LE(wrapped.width, 50);
    EXPECT_NEAR(wrapped.height, 4 * label->font()->lineHeight(), 2);
    label->setNumberOfLines(2);
    EXPECT_NEAR(label->sizeThatFits({50, 1000}).height, 2 * label->font()->lineHeight(), 1);
    // The limit of 1 passed here wins over the label's own limit of 2.
    EXPECT_NEAR(label->textRectForBounds({{0, 0}, {50, 1000}}, 1).size.height, label->font()->lineHeight(),
                1);
}

TEST_F(DrawingTest, AttributedTextRangesCountUTF16Units) {
    // "😀" is two UTF-16 units; "壁纸" starts at unit 3.
    NSMutableAttributedString text("😀 壁纸",
                                   [] {
                                       NSAttributes attributes;
                                       attributes.font = UIFont::systemFontOfSize(12);
                                       attributes.foregroundColor = UIColor::whiteColor();
                                       return attributes;
                                   }());
    // Two units for the emoji, one for the space and one for each Chinese character; the UTF-8
    // string is 11 bytes long.
    EXPECT_EQ(text.length(), 5u);
    NSAttributes red;
    red.foregroundColor = UIColor::redColor();
    red.shadow = NSShadow{{0, 0}, 0.5, UIColor::blackColor()};
    // Covers units 3 and 4 and so splits the text into two runs, 0 to 2 in white and 3 to 4 in
    // red.
    text.addAttributes(red, NSMakeRange(3, 2));
    NSRange range;
    // Index 4 is the second unit of its run, but the range given back is the whole run from its
    // start at 3.
    auto attributes = text.attributesAtIndex(4, &range);
    EXPECT_EQ(range, NSMakeRange(3, 2));
    EXPECT_TRUE(attributes.foregroundColor->isEqual(*UIColor::redColor()));
    EXPECT_EQ(attributes.font->pointSize(), 12) << "added attributes keep the others";
    EXPECT_TRUE(text.attributesAtIndex(0).foregroundColor->isEqual(*UIColor::whiteColor()));
    EXPECT_EQ(text.runs().size(), 2u);
    // The range would end at 3 + 9 = 12, and the text ends at 5, so two units are left.
    EXPECT_EQ(text.attributedSubstringFromRange(NSMakeRange(3, 9))->string(), "壁纸")
        << "ranges past the end are cut";
    // Units 0 to 2 now have the same font, colour and shadow as the rest, so nothing separates the
    // two runs any more.
    text.addAttributes(red, NSMakeRange(0, 3));
    EXPECT_EQ(text.runs().size(), 1u) << "equal neighbours merge";

    auto label = std::make_shared<UILabel>();
    label->setAttributedText(std::make_shared<NSAttributedString>(text));
    EXPECT_EQ(label->text(), "😀 壁纸");
    // Plain text replaces the attributed text, and both getters then show the new string.
    label->setText("plain");
    EXPECT_EQ(label->attributedText()->string(), "plain");
}

TEST_F(DrawingTest, ImageViewPlacesItsImageByContentMode) {
    auto view = std::make_shared<UIImageView>(CGRectMake(0, 0, 200, 100));
    // The image has the same 2:1 shape as the view, so filling and fitting give one and the same
    // frame here; the square view further down tells the aspect modes apart.
    view->setImage(solidImage({50, 25}, {1, 0, 0, 1}));
    // The modes that do not scale keep 50 x 25 and only move it. Centred is (200 - 50) / 2 = 75
    // and (100 - 25) / 2 = 37.5; bottom right is 200 - 50 = 150 and 100 - 25 = 75.
    struct Case {
        UIViewContentMode mode;
        CGRect frame;
    } cases[] = {
        {UIViewContentMode::ScaleToFill, {{0, 0}, {200, 100}}},
        {UIViewContentMode::ScaleAspectFit, {{0, 0}, {200, 100}}},
        {UIViewContentMode::Center, {{75, 37.5}, {50, 25}}},
        {UIViewContentMode::TopLeft, {{0, 0}, {50, 25}}},
        {UIViewContentMode::BottomRight, {{150, 75}, {50, 25}}},
        {UIViewContentMode::Top, {{75, 0}, {50, 25}}},
        {UIViewContentMode::Left, {{0, 37.5}, {50, 25}}},
    };
    for (const auto& c : cases) {
        view->setContentMode(c.mode);
        EXPECT_EQ(view->imageFrame(), c.frame) << int(c.mode);
    }
    // In a square of 100 the factors are 100 / 50 = 2 and 100 / 25 = 4. Fit takes the smaller,
    // giving 100 x 50 placed 25 down.
    view->setFrame({{0, 0}, {100, 100}});
    view->setContentMode(UIViewContentMode::ScaleAspectFit);
    EXPECT_EQ(view->imageFrame(), CGRectMake(0, 25, 100, 50));
    // Fill takes the larger factor, 4, giving 200 x 100; the extra width hangs over evenly, so x
    // is (100 - 200) / 2 = -50.
    view->setContentMode(UIViewContentMode::ScaleAspectFill);
    EXPECT_EQ(view->imageFrame(), CGRectMake(-50, 0, 200, 100));
    auto sized = std::make_shared<UIImageView>(solidImage({30, 20}, {0, 0, 0, 1}));
    EXPECT_EQ(sized->frame(), CGRectMake(0, 0, 30, 20));
}

TEST_F(DrawingTest, TemplateImagesDrawInTheTintColour) {
    auto view = std::make_shared<UIImageView>(CGRectMake(0, 0, 10, 10));
    // The picture itself is opaque black, so any green in the result can only come from the tint.
    view->setImage(
        solidImage({10, 10}, {0, 0, 0, 1})->imageWithRenderingMode(UIImageRenderingMode::AlwaysTemplate));
    view->setTintColor(UIColor::greenColor());
    const RGBA p = pixel(snapshot(view), 5, 5);
    EXPECT_EQ(p.g, 255);
    EXPECT_EQ(p.r, 0);
}

TEST_F(DrawingTest, RendersColoursRoundedCornersOpacityAndBorders) {
    auto root = std::make_shared<UIView>(CGRectMake(0, 0, 100, 100));
    root->setBackgroundColor(UIColor::whiteColor());
    auto card = std::make_shared<UIView>(CGRectMake(0, 0, 100, 100));
    card->setBackgroundColor(UIColor::redColor());
    card->layer()->setCornerRadius(30);
    card->setClipsToBounds(true);
    root->addSubview(card);
    auto overlay = std::make_shared<UIView>(CGRectMake(-20, 40, 140, 20));  // clipped by the card
    overlay->setBackgroundColor(UIColor::blueColor());
    // Half of blue over opaque red gives about 128, 0, 127, and the result stays opaque.
    overlay->setAlpha(0.5);
    card->addSubview(overlay);
    auto framed = std::make_shared<UIView>(CGRectMake(60, 70, 20, 20));
    framed->layer()->setBorderWidth(4);
    framed->layer()->setBorderColor(UIColor::blackColor());
    card->addSubview(framed);

    auto image = snapshot(root);
    // The corner's circle has its centre at (30, 30). Pixel (2, 2) is about 39 away, beyond the
    // radius of 30, so the root shows. Row 50 meets the card's left edge where it is straight,
    // between 30 and 70. The frame's border covers x from 60 to 64, so 61 is black, while 70 shows
    // the card, as the frame has no background.
    struct Case {
        int x, y;
        RGBA expected;
        const char* what;
    } cases[] = {
        {2, 2, {255, 255, 255, 255}, "outside the rounded corner: the white root"},
        {50, 20, {255, 0, 0, 255}, "the card"},
        {50, 50, {128, 0, 127, 255}, "half-transparent blue over red"},
        {1, 50, {128, 0, 127, 255}, "the overlay reaches the card's straight edge"},
        {61, 80, {0, 0, 0, 255}, "the border"},
        {70, 80, {255, 0, 0, 255}, "inside the border"},
    };
    for (const auto& c : cases) {
        const RGBA p = pixel(image, c.x, c.y);
        // Blending and rounding may shift a colour by a level or two; alpha has to match exactly.
        EXPECT_NEAR(p.r, c.expected.r, 2) << c.what;
        EXPECT_NEAR(p.g, c.expected.g, 2) << c.what;
        EXPECT_NEAR(p.b, c.expected.b, 2) << c.what;
        EXPECT_EQ(p.a, c.expected.a) << c.what;
    }
}

TEST_F(DrawingTest, GradientLayerInsertedAtIndexZeroDrawsUnderTheContent) {
    auto view = std::make_shared<UIView>(CGRectMake(0, 0, 10, 100));
    auto gradient = CAGradientLayer::layer();
    gradient->setFrame(view->bounds());
    gradient->setColors({UIColor::redColor(), UIColor::blueColor()});
    auto label = std::make_shared<UIView>(CGRectMake(0, 90, 10, 10));
    label->setBackgroundColor(UIColor::greenColor());
    view->addSubview(label);
    // The subview's layer is already a sublayer at this point, so index 0 puts the gradient
    // beneath it. Appended at the end, the gradient would cover the green.
    view->layer()->insertSublayerAtIndex(gradient, 0);
    auto image = snapshot(view);
    // No start or end point is set yet, so these rows also pin the default direction: red at the
    // top, an even mix halfway down.
    EXPECT_GT(pixel(image, 5, 1).r, 245);
    EXPECT_NEAR(pixel(image, 5, 50).r, 128, 6);
    EXPECT_NEAR(pixel(image, 5, 50).b, 128, 6);
    EXPECT_EQ(pixel(image, 5, 95).g, 255) << "the subview lies above the gradient";
    // The last location, 0.2 of a height of 100, is row 20. Row 40 lies beyond it and must be
    // plain blue.
    gradient->setLocations({0, 0.2});
    gradient->setStartPoint({0, 0});
    gradient->setEndPoint({0, 1});
    EXPECT_GT(pixel(snapshot(view), 5, 40).b, 245) << "past the last location the end colour pads";
}

TEST_F(DrawingTest, ALayersOwnBackgroundFollowsItsCornerRadiusWithoutClipping) {
    // 40 x 40 cards with corner radius 10 that do not clip their sublayers.
    auto gradientOf = [](CGRect frame, CGFloat radius) {
        auto gradient = CAGradientLayer::layer();
        gradient->setFrame(frame);
        gradient->setColors({UIColor::redColor(), UIColor::blueColor()});
        gradient->setCornerRadius(radius);
        return gradient;
    };
    struct Case {
        const char* what;
        // Gives the card the one thing under test; it runs after the card's own radius is set.
        std::function<void(UIView&)> dress;
    } cases[] = {
        {"background colour", [](UIView& v) { v.setBackgroundColor(UIColor::redColor()); }},
        {"gradient layer with the radius",
         [&](UIView& v) { v.layer()->insertSublayerAtIndex(gradientOf(v.bounds(), 10), 0); }},
        {"background under a gradient, both rounded",
         [&](UIView& v) {
             v.setBackgroundColor(UIColor::whiteColor());
             v.layer()->insertSublayerAtIndex(gradientOf(v.bounds(), 10), 0);
         }},
        {"border",
         [](UIView& v) {
             v.layer()->setBorderWidth(3);
             v.layer()->setBorderColor(UIColor::blackColor());
         }},
    };
    for (const auto& c : cases) {
        auto card = std::make_shared<UIView>(CGRectMake(0, 0, 40, 40));
        card->layer()->setCornerRadius(10);
        c.dress(*card);
        // Keeps the premise: a clipping card would cut its corners whatever its layers drew, and
        // the case would prove nothing.
        ASSERT_FALSE(card->clipsToBounds());
        const auto image = snapshot(card);
        // Pixel (1, 1) is still outside the curve: its centre is 8.5 from the circle's centre in
        // each direction, about 12 in all, against a radius of 10.
        for (const auto& [x, y] : {std::pair{0, 0}, std::pair{39, 0}, std::pair{0, 39}, std::pair{39, 39},
                                   std::pair{1, 1}})
            EXPECT_EQ(pixel(image, x, y).a, 0) << c.what << ": corner pixel " << x << "," << y;
        // Column 1 and row 1 lie within the 3 point border, so the border case, which paints
        // nothing further in, passes here too.
        EXPECT_EQ(pixel(image, 1, 20).a, 255) << c.what << ": the straight edge";
        EXPECT_EQ(pixel(image, 20, 1).a, 255) << c.what << ": the straight edge";
    }
}

TEST_F(DrawingTest, SnapshotsAHiddenViewAndLabels) {
    auto view = std::make_shared<UIView>(CGRectMake(0, 0, 80, 30));
    view->setBackgroundColor(UIColor::whiteColor());
    auto label = std::make_shared<UILabel>(CGRectMake(0, 0, 80, 30));
    label->setText("壁纸");
    label->setFont(UIFont::boldSystemFontOfSize(24));
    label->setTextAlignment(NSTextAlignment::Center);
    view->addSubview(label);
    // Hidden is set on the very view that is drawn, not on a child.
    view->setHidden(true);
    auto image = snapshot(view);
    ASSERT_NE(image, nullptr);
    int dark = 0;
    // Counts pixels dark enough to be text; the background is white, so red below 100 means ink.
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 80; ++x) dark += pixel(image, x, y).r < 100;
    EXPECT_GT(dark, 40) << "the text is drawn although the view is hidden";
    // Two characters of 24 points take about 48 of 80, which leaves some 16 on each side; column 2
    // is well inside that margin.
    EXPECT_EQ(pixel(image, 2, 15).r, 255) << "centred: the left margin stays white";
}

// A label measures and draws its text from one layout: the pixels are those of measuring the text apart
// and drawing it centred, at every scale and for each way of breaking and limiting lines.
TEST_F(DrawingTest, LabelDrawsTheSamePixelsAsMeasuringAndDrawingApart) {
    // One way of setting up the label; the same values later fill the TextStyle for the separate
    // drawing.
    struct Case {
        const char* name;
        std::string text;
        CGSize size;
        NSTextAlignment alignment;
        NSLineBreakMode mode;
        long lines;
        bool shadow;
    };
    const std::string longText = "动态壁纸 Live wallpapers 高清 every day, 每天更新 and more to come";
    const Case cases[] = {
        {"one line, truncated", longText, {120, 22}, NSTextAlignment::Natural, NSLineBreakMode::ByTruncatingTail, 1,
         false},
        {"centred", "壁纸 7", {72, 22}, NSTextAlignment::Center, NSLineBreakMode::ByTruncatingTail, 1, false},
        {"right, clipped", longText, {90, 20}, NSTextAlignment::Right, NSLineBreakMode::ByClipping, 1, false},
        {"two lines", longText, {100, 40}, NSTextAlignment::Natural, NSLineBreakMode::ByTruncatingTail, 2, false},
        {"lines that fit, wrapped", longText, {90, 50}, NSTextAlignment::Natural, NSLineBreakMode::ByWordWrapping, 0,
         false},
        {"lines that fit, truncated", longText, {90, 50}, NSTextAlignment::Center,
         NSLineBreakMode::ByTruncatingMiddle, 0, false},
        {"shadow", "Live · 高清动态", {80, 24}, NSTextAlignment::Natural, NSLineBreakMode::ByTruncatingTail, 1, true},
    };
    for (const CGFloat scale : {1.0, 2.0, 3.0}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " at scale " + std::to_string(int(scale)));
            const CGRect bounds{{0, 0}, c.size};
            auto label = std::make_shared<UILabel>(bounds);
            label->setText(c.text);
            label->setFont(UIFont::systemFontOfSize(13));
            label->setTextAlignment(c.alignment);
            label->setLineBreakMode(c.mode);
            label->setNumberOfLines(c.lines);
            if (c.shadow) label->setShadowColor(UIColor::colorWithWhite(0, 0.5));
            // Transparent, so that the count of inked pixels below can go by alpha alone.
            UIGraphicsBeginImageContextWithOptions(c.size, false, scale);
            label->drawTextInRect(bounds);
            auto drawn = UIGraphicsGetImageFromCurrentImageContext();
            UIGraphicsEndImageContext();

            // The same text drawn without the label. Font, colours and shadow offset are read back
            // from the label, so its defaults hold on both sides.
            TextStyle style;
            style.font = label->font();
            style.color = label->textColor()->cgColor();
            style.alignment = c.alignment;
            style.lineBreakMode = c.mode;
            style.numberOfLines = c.lines;
            if (c.shadow) style.shadow = TextShadow{label->shadowOffset(), 0, label->shadowColor()->cgColor()};
            const TextLayout layout(c.text, style);
            UIGraphicsBeginImageContextWithOptions(c.size, false, scale);
            const CGSize size = layout.sizeThatFits(c.size);
            // The text block is centred vertically but gets the full width, so that the alignment
            // can act inside it. A block 16 high in a box of 22 would start at 3.
            layout.drawInRect(*UIGraphicsGetCurrentContext(),
                              {{0, (c.size.height - size.height) / 2}, {c.size.width, size.height}});
            auto apart = UIGraphicsGetImageFromCurrentImageContext();
            UIGraphicsEndImageContext();
            // Two blank pictures would be equal as well, so the comparison only counts once some
            // ink is found.
            int inked = 0;
            // Runs over pixels, not points: a box of 120 x 22 is 360 x 66 at scale 3.
            for (int y = 0; y < drawn->CGImage()->height(); ++y)
                for (int x = 0; x < drawn->CGImage()->width(); ++x) inked += pixel(drawn, x, y).a > 0;
            EXPECT_GT(inked, 20) << "the text shows";
            // Comparing the encoded files compares every pixel, as the same encoder turns equal
            // pictures into equal bytes.
            EXPECT_EQ(*UIImagePNGRepresentation(drawn), *UIImagePNGRepresentation(apart));
        }
    }
}

TEST_F(DrawingTest, ChangingOneLabelRedrawsOnlyItsArea) {
    const CGFloat scale = UIScreen::mainScreen().scale();
    auto window = std::make_shared<UIWindow>(UIScreen::mainScreen().bounds());
    window->setBackgroundColor(UIColor::whiteColor());
    std::vector<std::shared_ptr<UILabel>> labels;
    for (int i = 0; i < 5; ++i) {
        // The rows start 60 apart and are 30 high, so the labels never touch and the area of one
        // can be told from that of its neighbours.
        auto label = std::make_shared<UILabel>(CGRectMake(20, 100 + 60 * i, 200, 30));
        label->setText("第" + std::to_string(i) + "行");
        window->addSubview(label);
        labels.push_back(label);
    }
    window->makeKeyAndVisible();
    ScreenRenderer renderer(UIScreen::mainScreen().bounds().size, scale);
    auto first = renderer.update();
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].width, renderer.framebuffer()->width()) << "the first frame is whole";
    EXPECT_TRUE(renderer.update().empty()) << "nothing changed, nothing drawn";

    labels[2]->setText("改了");
    auto damage = renderer.update();
    ASSERT_EQ(damage.size(), 1u);
    const PixelRect& r = damage[0];
    // Label 2 starts at y = 100 + 60 x 2 = 220 and spans x 20 to 220 and y 220 to 250. The
    // rectangle has to cover all of it, in pixels.
    EXPECT_LE(r.x, 20 * scale);
    EXPECT_LE(r.y, 220 * scale);
    EXPECT_GE(r.x + r.width, 220 * scale);
    EXPECT_GE(r.y + r.height, 250 * scale);
    // Leaves up to 4 pixels in each direction for edges rounded outwards.
    EXPECT_LE(r.width * r.height, (200 * scale + 4) * (30 * scale + 4)) << "only the label's area";

    // A move damages where it was and where it is.
    labels[0]->setFrame(CGRectMake(20, 600, 200, 30));
    damage = renderer.update();
    // The old place at y = 100 and the new one at 600 are far apart, and must not be joined into
    // one tall rectangle.
    ASSERT_EQ(damage.size(), 2u);
    // The redrawn screen matches a full redraw.
    auto partial = renderer.snapshot();
    // Asked for only after the first snapshot, which therefore still shows the screen as built up
    // from damaged areas.
    renderer.setNeedsFullRedraw();
    auto full = renderer.snapshot();
    EXPECT_EQ(*UIImagePNGRepresentation(partial), *UIImagePNGRepresentation(full));
}

// A pattern picture of a pixel size: a gradient with a disc, sharp edges to show a poor filter.
UIImagePtr patternPicture(int width, int height) {
    UIGraphicsBeginImageContextWithOptions(CGSizeMake(width, height), true, 1);
    CGContext* ctx = UIGraphicsGetCurrentContext();
    ctx->drawLinearGradient(CGGradient::create({{0.9, 0.2, 0.1, 1}, {0.1, 0.3, 0.9, 1}}), {0, 0},
                            CGPointMake(width, height), 3);
    ctx->setFillColor({1, 1, 1, 1});
    ctx->fillEllipseInRect(CGRectMake(width * 0.3, height * 0.2, width * 0.4, height * 0.6));
    auto image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return image;
}

// PSNR (dB) of the framebuffer's area at (x, y) against an image of that area's size.
double psnr(const CGImageRef& frame, int x, int y, const CGImageRef& reference) {
    // Alpha is left out: the sum runs over three channels, which is why the mean divides by 3 x
    // width x height. The area has to lie inside the frame.
    double squared = 0;
    for (int j = 0; j < reference->height(); ++j)
        for (int i = 0; i < reference->width(); ++i) {
            std::uint8_t a[4], b[4];
            frame->pixelRGBA(x + i, y + j, a);
            reference->pixelRGBA(i, j, b);
            for (int c = 0; c < 3; ++c) squared += (a[c] - b[c]) * (a[c] - b[c]);
        }
    const double mse = squared / (3.0 * reference->width() * reference->height());
    // Equal pictures have no error and the ratio would divide by zero, so 99 is returned as a very
    // good value. An error of 6.5 gives 10 x log10(65025 / 6.5), about 40 dB.
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

TEST_F(DrawingTest, PicturesDrawnSmallerComeFromACopyAtTheirPixelSizeAndLookTheSame) {
    const CGFloat scale = UIScreen::mainScreen().scale();
    auto window = std::make_shared<UIWindow>(UIScreen::mainScreen().bounds());
    window->setBackgroundColor(UIColor::whiteColor());
    // No copy is made inside a frame: every view draws its picture itself at first and is drawn again
    // once its copy, made on the global queue, is kept; two views waiting for one copy both are.
    auto small = std::make_shared<UIImageView>(CGRectMake(10, 10, 120, 80));
    small->setImage(patternPicture(600, 400));
    auto twin = std::make_shared<UIImageView>(CGRectMake(150, 10, 120, 80));
    // The same image object at the same size, so both views wait for a single copy.
    twin->setImage(small->image());
    auto big = std::make_shared<UIImageView>(CGRectMake(10, 200, 140, 80));
    big->setImage(patternPicture(1400, 800));
    window->addSubview(small);
    window->addSubview(twin);
    window->addSubview(big);
    window->makeKeyAndVisible();
    ScreenRenderer renderer(UIScreen::mainScreen().bounds().size, scale);
    // Draws the window with the original pictures. Its rectangles are not collected, so redrawn
    // holds later redraws alone.
    renderer.update();

    std::vector<PixelRect> redrawn;
    // True if a collected rectangle holds the pixel at the view's centre. The frame can be used as
    // it is because the views sit directly in the window.
    auto redrawnAt = [&](const UIView& view) {
        const CGRect f = view.frame();
        const int x = int(CGRectGetMidX(f) * scale), y = int(CGRectGetMidY(f) * scale);
        return std::any_of(redrawn.begin(), redrawn.end(), [&](const PixelRect& r) {
            return x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
        });
    };
    // The condition also does work: each pass renders and adds its rectangles. They pile up across
    // passes, since the copies may be ready at different times.
    ASSERT_TRUE(RunLoop::main().waitFor([&] {
        for (const auto& r : renderer.update()) redrawn.push_back(r);
        return redrawnAt(*small) && redrawnAt(*twin) && redrawnAt(*big);
    })) << "small " << redrawnAt(*small) << ", twin " << redrawnAt(*twin) << ", big " << redrawnAt(*big);

    auto& cache = WebImageManager::shared().imageCache();
    // The size in pixels that the view covers on screen, at scale 3 for example 360 x 240, well
    // below the 600 x 400 of the source.
    const int w = int(std::lround(120 * scale)), h = int(std::lround(80 * scale));
    // Looked up by the source bitmap together with the exact pixel size.
    auto copy = cache.scaledCopyFromMemory(small->image()->CGImage(), w, h);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->width(), w);
    EXPECT_EQ(copy->height(), h);
    const int bw = int(std::lround(140 * scale)), bh = int(std::lround(80 * scale));
    EXPECT_TRUE(cache.scaledCopyFromMemory(big->image()->CGImage(), bw, bh));

    // Against each picture shrunk while drawing, as it was drawn before copies.
    for (const auto& [view, x, y, pw, ph] :
         {std::tuple{small, 10, 10, w, h}, std::tuple{big, 10, 200, bw, bh}}) {
        // Scale 1 with a size in pixels, so the reference matches the framebuffer area pixel for
        // pixel. Views and pictures have equal proportions, 1.5 and 1.75, so filling the rectangle
        // distorts nothing.
        UIGraphicsBeginImageContextWithOptions(CGSizeMake(pw, ph), true, 1);
        UIGraphicsGetCurrentContext()->drawImage(CGRectMake(0, 0, pw, ph), view->image()->CGImage());
        auto reference = UIGraphicsGetImageFromCurrentImageContext()->CGImage();
        UIGraphicsEndImageContext();
        // Above 40 dB the mean squared error is below about 6.5, or roughly 2.5 levels of 255 in a
        // channel.
        EXPECT_GT(psnr(renderer.framebuffer(), int(x * scale), int(y * scale), reference), 40);
    }
}

// Starts and ends with a reset application. Recorded hand-offs are cleared before a test, so
// recordedURLs() holds its own alone; the scenario is cleared afterwards, so installed apps do not
// carry over to the next test.
class ApplicationTest : public ManualClockTest {
protected:
    void SetUp() override {
        ManualClockTest::SetUp();
        UIApplication::sharedApplication().reset();
        HandOff::clear();
    }
    void TearDown() override {
        UIApplication::sharedApplication().reset();
        Scenario::clear();
        ManualClockTest::TearDown();
    }
};

// Notes each callback in order. Both methods with a result return true, so the launch and the URL
// count as accepted.
struct RecordingDelegate : UIApplicationDelegate {
    std::vector<std::string> calls;
    bool applicationDidFinishLaunchingWithOptions(UIApplication&, const nlohmann::json&) override {
        calls.push_back("launch");
        return true;
    }
    void applicationWillResignActive(UIApplication&) override { calls.push_back("resign"); }
    void applicationDidEnterBackground(UIApplication&) override { calls.push_back("background"); }
    void applicationWillEnterForeground(UIApplication&) override { calls.push_back("foreground"); }
    void applicationDidBecomeActive(UIApplication&) override { calls.push_back("active"); }
    void applicationWillTerminate(UIApplication&) override { calls.push_back("terminate"); }
    bool applicationOpenURLOptions(UIApplication&, const std::string& url,
                                   const UIApplicationOpenURLOptions&) override {
        calls.push_back("open " + url);
        return true;
    }
};

TEST_F(ApplicationTest, LifecycleReachesTheDelegateAndNotificationsInOrder) {
    auto& app = UIApplication::sharedApplication();
    auto delegate = std::make_shared<RecordingDelegate>();
    app.setDelegate(delegate);
    std::vector<std::string> posted;
    // Listens by sender, the application object, and keeps the names in the order they are posted,
    // to be set against the delegate's calls.
    auto token = NSNotificationCenter::defaultCenter().addObserverForName(
        "", &app, nullptr, [&](const NSNotification& n) { posted.push_back(n.name); });
    app.launch();
    EXPECT_EQ(app.applicationState(), UIApplicationState::Active);
    app.enterForeground();  // already in front: nothing
    app.enterBackground();
    EXPECT_EQ(app.applicationState(), UIApplicationState::Background);
    // Already in the background, so this adds nothing: both lists show one resign and one
    // background entry.
    app.enterBackground();
    app.enterForeground();
    bool terminated = false;
    app.terminationHandler = [&] { terminated = true; };
    // Called while active, and it goes straight to terminate with no resign or background step
    // before it.
    app.terminate();
    EXPECT_TRUE(terminated);
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"launch", "active", "resign", "background",
                                                         "foreground", "active", "terminate"}));
    EXPECT_EQ(posted,
              (std::vector<std::string>{
                  "UIApplicationDidFinishLaunchingNotification", "UIApplicationDidBecomeActiveNotification",
                  "UIApplicationWillResignActiveNotification", "UIApplicationDidEnterBackgroundNotification",
                  "UIApplicationWillEnterForegroundNotification", "UIApplicationDidBecomeActiveNotification",
                  "UIApplicationWillTerminateNotification"}));
    EXPECT_TRUE(app.deliverOpenURL("wx123://oauth"));
    EXPECT_EQ(delegate->calls.back(), "open wx123://oauth");
}

TEST_F(ApplicationTest, OpeningURLsIsARecordedHandOffForInstalledSchemes) {
    auto& app = UIApplication::sharedApplication();
    // Marks one scheme as installed and one as not; a scheme that is not listed counts as not
    // installed.
    Scenario::set({{"apps", {{"weixin", true}, {"mqq", false}}}});
    // The settings and https addresses open without being listed under apps. The last entry has no
    // scheme at all and is refused.
    struct Case {
        const char* url;
        bool opens;
    } cases[] = {{"app-settings:", true}, {"https://example.org/p", true}, {"weixin://", true},
                 {"mqq://", false},       {"unknown-app://x", false},      {"not a url", false}};
    std::vector<std::string> expected;
    for (const auto& c : cases) {
        EXPECT_EQ(app.canOpenURL(c.url), c.opens) << c.url;
        // Empty until the handler runs, which keeps "no answer yet" apart from an answer of false.
        // It is new for each case, so an old answer cannot pass for a new one.
        std::optional<bool> answer;
        app.openURL(c.url, {}, [&](bool ok) { answer = ok; });
        EXPECT_FALSE(answer) << "answers come on the main queue";
        // Runs what is queued on the main queue without moving the clock on.
        advance(0);
        EXPECT_EQ(answer, c.opens) << c.url;
        // Refused URLs must leave no record, so the expected list has only the opened ones, in the
        // order they were asked for.
        if (c.opens) expected.push_back(c.url);
    }
    EXPECT_EQ(HandOff::recordedURLs(), expected);
    app.setIdleTimerDisabled(true);
    EXPECT_TRUE(app.isIdleTimerDisabled());
}

}  // namespace
