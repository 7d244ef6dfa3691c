/*
 * Drives a button with single touch phases and whole taps, and checks the events it sends, the
 * content it shows and the frames it lays out. The fixture attaches one logging target to each of
 * eight touch events, so a test can compare their order as a list of names. Content is set per
 * control state and read back twice, through the state lookups and from the label and image view
 * that display it. Expected layout is worked out from the measured title size, so the numbers do
 * not depend on a particular font.
 */
#include "Graphics/UIGraphics.hpp"
#include "Support/TouchTestSupport.hpp"
#include "UIKit/UIButton.hpp"
#include "UIKit/UIPanGestureRecognizer.hpp"

namespace {

using Log = std::vector<std::string>;

// An opaque image of one colour, size in points.
UIImagePtr solidImage(CGFloat w, CGFloat h, std::uint8_t r, std::uint8_t g, std::uint8_t b,
                      CGFloat scale = 1) {
    // The bitmap is sized in pixels: 20 by 20 points at scale 2 gives 40 by 40 pixels, and the
    // image still measures 20 points in layout.
    auto bitmap = CGImage::create(int(w * scale), int(h * scale));
    for (int y = 0; y < bitmap->height(); ++y) {
        // Rows are reached through the stride, which may be larger than four bytes times the
        // width.
        std::uint8_t* row = bitmap->data() + y * bitmap->stride();
        for (int x = 0; x < bitmap->width(); ++x) {
            // Bytes are stored blue, green, red, alpha, the reverse of the argument order. With
            // alpha at 255 the colours need no premultiplying.
            row[4 * x + 0] = b;
            row[4 * x + 1] = g;
            row[4 * x + 2] = r;
            row[4 * x + 3] = 255;
        }
    }
    // The pixels were written straight through data(), so the bitmap has to be told that its
    // contents changed.
    bitmap->markDirty();
    return UIImage::imageWithCGImage(bitmap, scale);
}

class ControlTest : public TouchTest {
protected:
    void SetUp() override {
        TouchTest::SetUp();
        // Covers x 100 to 200 and y 100 to 150, so the (150, 125) used throughout is its centre.
        button = std::make_shared<UIButton>(CGRectMake(100, 100, 100, 50));
        window->addSubview(button);
        const std::pair<UIControlEvents, const char*> names[] = {
            {UIControlEventTouchDown, "down"},
            {UIControlEventTouchDragInside, "dragInside"},
            {UIControlEventTouchDragOutside, "dragOutside"},
            {UIControlEventTouchDragEnter, "enter"},
            {UIControlEventTouchDragExit, "exit"},
            {UIControlEventTouchUpInside, "upInside"},
            {UIControlEventTouchUpOutside, "upOutside"},
            {UIControlEventTouchCancel, "cancel"},
        };
        // Each closure holds its own copy of the name. These targets are added without an address,
        // so removing a target by address leaves them in place.
        for (auto [event, name] : names)
            button->addTarget([this, n = std::string(name)](UIControl&) { log.push_back(n); }, event);
    }
    std::shared_ptr<UIButton> button;
    Log log;
};

TEST_F(ControlTest, TrackingHighlightsWhileTheFingerIsNearAndEndsInsideOrOutside) {
    // events lists what this one step sends. The button ends at y 150, so y 260 is 110 points away
    // and out of range, as is x 350, 150 points past the right edge. The drag event comes before
    // enter or exit, and a second move at the same far point sends no further exit.
    struct Step {
        UITouchPhase phase;
        CGPoint point;
        bool highlighted;
        Log events;
    } steps[] = {
        {UITouchPhase::Began, {150, 125}, true, {"down"}},
        {UITouchPhase::Moved, {150, 210}, true, {"dragInside"}},  // 60 points below: still near
        {UITouchPhase::Moved, {150, 260}, false, {"dragOutside", "exit"}},
        {UITouchPhase::Moved, {150, 260}, false, {"dragOutside"}},
        {UITouchPhase::Moved, {150, 140}, true, {"dragInside", "enter"}},
        {UITouchPhase::Ended, {150, 140}, false, {"upInside"}},
        {UITouchPhase::Began, {150, 125}, true, {"down"}},
        {UITouchPhase::Moved, {350, 125}, false, {"dragOutside", "exit"}},
        {UITouchPhase::Ended, {350, 125}, false, {"upOutside"}},
    };
    for (const auto& s : steps) {
        // Cleared for each step, while the touch itself carries on from one step to the next.
        log.clear();
        window->handleTouch(s.phase, s.point, now());
        EXPECT_EQ(button->isHighlighted(), s.highlighted) << s.point.x << "," << s.point.y;
        // Masks out the highlighted bit, so other state bits cannot affect the comparison.
        EXPECT_EQ(button->state() & UIControlStateHighlighted,
                  s.highlighted ? UIControlStateHighlighted : 0u);
        EXPECT_EQ(log, s.events) << s.point.x << "," << s.point.y;
    }
    EXPECT_FALSE(button->isTracking());
}

TEST_F(ControlTest, ARecognisingPanCancelsTheButtonsTouch) {
    // The pan has no action of its own; sitting on the window, it sees touches that hit the
    // button.
    auto pan = std::make_shared<UIPanGestureRecognizer>();
    window->addGestureRecognizer(pan);
    down(150, 125);
    EXPECT_TRUE(button->isHighlighted());
    // Fifteen points are enough for the pan to begin. The button gets a cancel in place of a drag
    // event, although the finger is still inside its frame.
    move(150, 140);
    EXPECT_EQ(log, (Log{"down", "cancel"}));
    EXPECT_FALSE(button->isHighlighted());
    up(150, 140);
    EXPECT_EQ(log.back(), "cancel") << "nothing after the cancel";
    // Targets go by address.
    int hits = 0;
    // Registered under the address of the test, which is what removeTarget matches below.
    button->addTarget(
        this, [&](UIControl&) { ++hits; }, UIControlEventTouchUpInside);
    window->removeGestureRecognizer(pan);
    tap(150, 125);
    button->removeTarget(this, UIControlEventTouchUpInside);
    tap(150, 125);
    // The first tap counts and the second comes after the removal. The fixture's own touch-up
    // target keeps the event in allControlEvents.
    EXPECT_EQ(hits, 1);
    EXPECT_TRUE(button->allControlEvents() & UIControlEventTouchUpInside) << "the other targets stay";
}

TEST_F(ControlTest, PerStateContentFallsBackToNormal) {
    auto normalImage = solidImage(20, 20, 200, 0, 0);
    auto selectedImage = solidImage(20, 20, 0, 200, 0);
    button->setTitle("关注", UIControlStateNormal);
    button->setTitle("已关注", UIControlStateSelected);
    button->setTitle("不可用", UIControlStateDisabled);
    button->setTitleColor(UIColor::redColor(), UIControlStateHighlighted);
    button->setImage(normalImage, UIControlStateNormal);
    button->setImage(selectedImage, UIControlStateSelected);
    // Each property falls back by itself: disabled has its own title but takes the normal image.
    // Combined states must match exactly, so selected plus highlighted does not borrow from
    // selected.
    struct Case {
        UIControlState state;
        std::string title;
        UIImagePtr image;
    } cases[] = {
        {UIControlStateNormal, "关注", normalImage},
        {UIControlStateHighlighted, "关注", normalImage},
        {UIControlStateSelected, "已关注", selectedImage},
        {UIControlStateSelected | UIControlStateHighlighted, "关注", normalImage},  // no own value: normal's
        {UIControlStateDisabled, "不可用", normalImage},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(button->titleForState(c.state), c.title) << c.state;
        EXPECT_EQ(button->imageForState(c.state), c.image) << c.state;
    }
    // Red was set for highlighted only and must not leak into the normal state, which keeps the
    // default white.
    EXPECT_TRUE(button->titleColorForState(UIControlStateNormal)->isEqual(*UIColor::whiteColor()))
        << "custom default";

    button->setSelected(true);
    EXPECT_EQ(button->displayedText(), "已关注");
    EXPECT_EQ(button->titleLabel()->text(), "已关注");
    EXPECT_EQ(button->imageView()->image(), selectedImage);
    button->setSelected(false);
    // Highlighted has its own title colour but no image, so the label turns red and the image view
    // shows a darkened copy of the normal image.
    down(150, 125);
    EXPECT_TRUE(button->titleLabel()->textColor()->isEqual(*UIColor::redColor()));
    ASSERT_TRUE(button->imageView()->image());
    EXPECT_NE(button->imageView()->image(), normalImage) << "darkened while highlighted";
    std::uint8_t rgba[4];
    // The source is solid with red at 200, so a lower value at any inner pixel proves the
    // darkening.
    button->imageView()->image()->CGImage()->pixelRGBA(5, 5, rgba);
    EXPECT_LT(rgba[0], 200);
    up(150, 125);
    EXPECT_EQ(button->imageView()->image(), normalImage);
    // With the adjustment off, the very same image object stays in place during the press.
    button->setAdjustsImageWhenHighlighted(false);
    down(150, 125);
    EXPECT_EQ(button->imageView()->image(), normalImage);
    up(150, 125);

    button->setEnabled(false);
    EXPECT_EQ(button->currentTitle(), "不可用");
    // The presses above have filled the log, so it is emptied before checking that a disabled
    // button adds nothing.
    log.clear();
    tap(150, 125);
    EXPECT_TRUE(log.empty()) << "a disabled button takes no touches";

    NSAttributes blue;
    blue.foregroundColor = UIColor::blueColor();
    auto attributed = std::make_shared<NSAttributedString>("分享", blue);
    button->setAttributedTitle(attributed, UIControlStateNormal);
    // Enabling returns the button to the normal state, where both a plain and an attributed title
    // are now set.
    button->setEnabled(true);
    EXPECT_EQ(button->displayedText(), "分享") << "an attributed title wins";
    EXPECT_EQ(button->titleLabel()->attributedText()->string(), "分享");
}

TEST_F(ControlTest, SystemButtonsTintTheirImagesAndTitles) {
    auto system = UIButton::buttonWithType(UIButtonType::System);
    system->setImage(solidImage(10, 10, 0, 0, 0), UIControlStateNormal);
    system->setTitle("OK", UIControlStateNormal);
    system->setTintColor(UIColor::orangeColor());
    // The image was given no rendering mode; the system type makes it a template, and the title
    // takes the tint as no colour was set.
    EXPECT_EQ(system->imageView()->image()->renderingMode(), UIImageRenderingMode::AlwaysTemplate);
    EXPECT_TRUE(system->currentTitleColor()->isEqual(*UIColor::orangeColor()));
    auto custom = std::make_shared<UIButton>();
    // Here the template mode comes from the image, not from the button's type.
    auto original = solidImage(10, 10, 0, 0, 0);
    custom->setImage(original->imageWithRenderingMode(UIImageRenderingMode::AlwaysTemplate),
                     UIControlStateNormal);
    EXPECT_EQ(custom->imageView()->image()->renderingMode(), UIImageRenderingMode::AlwaysTemplate)
        << "a template image stays one in a custom button";
}

TEST_F(ControlTest, ImageAndTitleAreLaidOutByAlignmentAndInsets) {
    auto image = solidImage(20, 20, 10, 10, 10, 2);
    button->setFrame(CGRectMake(0, 0, 200, 60));
    button->setImage(image, UIControlStateNormal);
    button->setTitle("下载", UIControlStateNormal);
    button->titleLabel()->setFont(UIFont::systemFontOfSize(14));
    const CGSize title = button->titleLabel()->sizeThatFits({0, 0});
    ASSERT_GT(title.width, 0);
    button->layoutIfNeeded();
    // Image and title are centred as one group. With a title 28 wide, the image starts at (200 -
    // 20 - 28) / 2 = 76 and the title at 96.
    const CGFloat x0 = (200 - 20 - title.width) / 2;
    EXPECT_NEAR(button->imageView()->frame().origin.x, x0, 1e-9);
    EXPECT_NEAR(button->titleLabel()->frame().origin.x, x0 + 20, 1e-9);
    EXPECT_NEAR(CGRectGetMidY(button->imageView()->frame()), 30, 1e-9);
    EXPECT_NEAR(CGRectGetMidY(button->titleLabel()->frame()), 30, 1e-9);

    button->setContentHorizontalAlignment(UIControlContentHorizontalAlignment::Left);
    button->setContentEdgeInsets({0, 10, 0, 0});
    button->setTitleEdgeInsets({0, 6, 0, 0});
    button->layoutIfNeeded();
    EXPECT_EQ(button->imageView()->frame().origin.x, 10);
    // 10 of content inset, 20 of image and 6 of title inset.
    EXPECT_EQ(button->titleLabel()->frame().origin.x, 36);

    // The usual image-above-title arrangement.
    button->setContentHorizontalAlignment(UIControlContentHorizontalAlignment::Center);
    button->setContentEdgeInsets({});
    // For centred content a one-sided inset moves the item by half its amount. The title's centre
    // is at 110, ten points right of the middle, so a left inset of -20 brings it to 100. The
    // image is left of the middle by half the title's width, so a right inset of minus that width
    // does the same.
    button->setTitleEdgeInsets({20, -20, 0, 0});
    button->setImageEdgeInsets({-title.height, 0, 0, -title.width});
    button->layoutIfNeeded();
    EXPECT_NEAR(CGRectGetMidX(button->imageView()->frame()), 100, 1e-9);
    EXPECT_NEAR(CGRectGetMidX(button->titleLabel()->frame()), 100, 1e-9);
    EXPECT_LT(CGRectGetMidY(button->imageView()->frame()), CGRectGetMidY(button->titleLabel()->frame()));

    button->setTitleEdgeInsets({});
    button->setImageEdgeInsets({});
    button->setContentEdgeInsets({4, 8, 4, 8});
    button->sizeToFit();
    // Widths add up, 20 plus the title plus 8 on each side, while the height takes the taller of
    // the two plus 4 above and below.
    EXPECT_NEAR(button->bounds().size.width, 20 + title.width + 16, 1e-9);
    EXPECT_NEAR(button->bounds().size.height, std::max(20.0, title.height) + 8, 1e-9);
    EXPECT_EQ(button->intrinsicContentSize(), button->bounds().size);

    // Fill alignments stretch the image view, whose content mode then places the picture.
    auto only = std::make_shared<UIButton>(CGRectMake(0, 0, 80, 40));
    only->setImage(image, UIControlStateNormal);
    only->setContentHorizontalAlignment(UIControlContentHorizontalAlignment::Fill);
    only->setContentVerticalAlignment(UIControlContentVerticalAlignment::Fill);
    only->imageView()->setContentMode(UIViewContentMode::ScaleAspectFill);
    only->layoutIfNeeded();
    // The view fills the whole button although the picture is 20 by 20 points. Without a title the
    // label is hidden.
    EXPECT_EQ(only->imageView()->frame(), CGRectMake(0, 0, 80, 40));
    EXPECT_TRUE(only->titleLabel()->isHidden());
}

}  // namespace
