// The widget gallery: its layout on every device class, the built-in backgrounds with nothing saved,
// the picker each preview opens, the refresh after a save in the picker (and none after a return
// without one), and the tutorial page.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Common/Html5ViewController.hpp"
#include "Foundation/BuildSettings.hpp"
#include "Foundation/NSStringUtils.hpp"
#include "Foundation/NSUserDefaults.hpp"
#include "Personalisation/DeskWidgetViewController.hpp"
#include "Support/PictureFixtures.hpp"
#include "UIKit/UIScreen.hpp"
#include "WidgetTestSupport.hpp"

namespace {

// Fixture for tests that drive the gallery through the shared widget screen helpers. Tests call
// openGallery(), read the previews with view() and backgrounds(), and move to the picker with
// openPickerFrom(). The widget type, 0 to 5, is the common index: position in the background lists
// and offset of the button tags.
class WidgetGalleryTest : public WidgetScreenTest {
protected:
    void TearDown() override {
        // Released before the base TearDown, so the fixture does not hold the screen while the
        // base cleans up.
        gallery.reset();
        WidgetScreenTest::TearDown();
    }
    // Sets the profile before the controller is made, so the view is built for that screen, and
    // forces layout so the frames can be read at once. It may be called again within a test: the
    // new gallery replaces the one held.
    void openGallery(const std::string& profile = "x") {
        useProfile(profile);
        gallery = std::make_shared<DeskWidgetViewController>();
        showInNavigation(gallery);
        advance(0);
        gallery->view()->layoutIfNeeded();
    }
    // Valid only while a gallery is held. Take the reference again after the gallery is replaced,
    // since it belongs to the old controller's view.
    DeskWidgetView& view() { return *gallery->deskWidgetV; }
    // Every preview's background as the gallery shows it, types 0 to 5.
    std::vector<UIImagePtr> backgrounds() {
        // Clocks draw their background in an image view of their own, photo previews as the
        // button's normal-state background. The order is the widget type's, so tests index the
        // result by type, as in shown[4].
        auto& v = view();
        return {v.widgetSmallView->bgIV->image(),
                v.widgetMiddleView->bgIV->image(),
                v.widgetBigView->bgIV->image(),
                v.smallImgWidgetBtn->backgroundImageForState(UIControlStateNormal),
                v.middleImgWidgetBtn->backgroundImageForState(UIControlStateNormal),
                v.bigImgWidgetBtn->backgroundImageForState(UIControlStateNormal)};
    }
    // In the same order as backgrounds(), so the two lists can be compared whole. That comparison
    // is of image pointers and holds because imageNamed gives the same object for the same name.
    static std::vector<UIImagePtr> builtInBackgrounds() {
        std::vector<UIImagePtr> out;
        for (const char* name : {"widget_smalltime_bg", "widget_middletime_bg", "widget_bigtime_bg",
                                 "widget_smallimg_bg", "widget_middleimg_bg", "widget_bigimg_bg"})
            out.push_back(UIImage::imageNamed(name));
        return out;
    }
    // The previews keep stored pictures shrunk to their drawn size, so a centre may be a step away.
    static bool sameColour(const UIImagePtr& shown, const std::string& name) {
        // Compares the centre pixel alone, channel by channel: 120 against 122 passes, 120 against
        // 123 does not. Stored pictures are decoded into new images, so pointers cannot be
        // compared for them.
        const auto a = centreOf(shown), b = centreOf(UIImage::imageNamed(name));
        for (std::size_t i = 0; i < a.size(); ++i)
            if (std::abs(int(a[i]) - int(b[i])) > 2) return false;
        return true;
    }
    // The tag is 1000 plus the widget type. One second is given for the push, and the result is
    // null when the top screen is not a picker, so callers assert it before use.
    WidgetSelectBgViewControllerPtr openPickerFrom(long tag) {
        tap(std::dynamic_pointer_cast<UIButton>(view().widgetContentV->viewWithTag(tag)));
        advance(1);
        return std::dynamic_pointer_cast<WidgetSelectBgViewController>(top());
    }

    DeskWidgetViewControllerPtr gallery;
};

TEST_F(WidgetGalleryTest, LayoutOnEveryDeviceClass) {
    // The margin is a third of the width left beside two 145-point previews, less 5: on the
    // 320-point screen (320 - 290) / 3 - 5 = 5. It is kept as float because it is compared exactly
    // with btnLeftOrRight.
    const struct {
        const char* profile;
        float margin;
        CGFloat top;  // of the list, under the title bar
        // The list's top is this inset plus a 44-point bar: 20 + 44 = 64, 44 + 44 = 88. The view
        // is shorter than the screen by the inset, so the list's height loses both values.
        CGFloat statusInset;
    } cases[] = {{"se", 5, 64, 20},
                 {"8", float(85.0 / 3 - 5), 64, 20},
                 {"8plus", float(124.0 / 3 - 5), 64, 20},
                 {"x", float(85.0 / 3 - 5), 88, 44},
                 {"xr", float(124.0 / 3 - 5), 88, 44}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.profile);
        openGallery(c.profile);
        auto& v = view();
        const CGSize screen = UIScreen::mainScreen().bounds().size;
        const CGFloat V = screen.width;
        const CGFloat m = c.margin;
        EXPECT_EQ(v.btnLeftOrRight, c.margin);
        EXPECT_EQ(v.frame(), CGRectMake(0, 0, V, screen.height - c.statusInset));
        EXPECT_EQ(v.navLab->text(), "桌面组件");
        EXPECT_EQ(v.widgetScrollView->frame(),
                  CGRectMake(0, c.top, V, screen.height - c.statusInset - c.top));
        // A content width of 0 leaves nothing to scroll sideways; only the height matters.
        EXPECT_EQ(v.widgetScrollView->contentSize(), CGSizeMake(0, 1306));
        EXPECT_EQ(v.widgetContentV->frame(), CGRectMake(0, 0, V, 1306));

        // Rows are 35 points apart, which is the room each name has: the small row ends at 18 +
        // 145 = 163 and the next starts at 198. On the 320-point screen the wide previews are 320
        // - 10 = 310 points across.
        const CGFloat wide = V - 2 * m;
        EXPECT_TRUE(RectNear(v.smallTimeWidgetBtn->frame(), CGRectMake(m, 18, 145, 145)));
        EXPECT_TRUE(RectNear(v.smallImgWidgetBtn->frame(), CGRectMake(V - m - 145, 18, 145, 145)));
        EXPECT_TRUE(RectNear(v.middleTimeWidgetBtn->frame(), CGRectMake(m, 198, wide, 157)));
        EXPECT_TRUE(RectNear(v.middleImgWidgetBtn->frame(), CGRectMake(m, 390, wide, 157)));
        EXPECT_TRUE(RectNear(v.bigTimeWidgetBtn->frame(), CGRectMake(m, 582, wide, 325)));
        EXPECT_TRUE(RectNear(v.bigImgWidgetBtn->frame(), CGRectMake(m, 942, wide, 325)));
        EXPECT_EQ(v.smallImgWidgetBtn->layer()->cornerRadius(), 27);
        EXPECT_EQ(v.middleImgWidgetBtn->layer()->cornerRadius(), 30);
        EXPECT_EQ(v.bigImgWidgetBtn->layer()->cornerRadius(), 35);

        // Each name under its preview and as wide; the small photo's level with the small clock's;
        // everything inside the content.
        const struct {
            UIButtonPtr preview;
            UILabelPtr label;
            const char* text;
        } names[] = {{v.smallTimeWidgetBtn, v.smallTimeWidgetLab, "时钟小组件"},
                     {v.middleTimeWidgetBtn, v.middleTimeWidgetLab, "时钟中组件"},
                     {v.bigTimeWidgetBtn, v.bigTimeWidgetLab, "时钟大组件"},
                     {v.smallImgWidgetBtn, v.smallImgWidgetLab, "照片小组件"},
                     {v.middleImgWidgetBtn, v.middleImgWidgetLab, "照片中组件"},
                     {v.bigImgWidgetBtn, v.bigImgWidgetLab, "照片大组件"}};
        for (const auto& name : names) {
            SCOPED_TRACE(name.text);
            EXPECT_EQ(name.label->text(), name.text);
            const CGRect preview = name.preview->frame();
            const CGRect label = name.label->frame();
            EXPECT_NEAR(label.origin.x, preview.origin.x, 1e-6);
            EXPECT_NEAR(label.size.width, preview.size.width, 1e-6);
            EXPECT_NEAR(label.origin.y, CGRectGetMaxY(preview) + 4, 1e-6);
            EXPECT_TRUE(RectInside(preview, v.widgetContentV->bounds()));
            EXPECT_TRUE(RectInside(label, v.widgetContentV->bounds()));
        }
        // Clock previews fill their buttons and leave the taps to them.
        for (const auto& [button, clock] : {std::pair{v.smallTimeWidgetBtn, UIViewPtr(v.widgetSmallView)},
                                            std::pair{v.middleTimeWidgetBtn, UIViewPtr(v.widgetMiddleView)},
                                            std::pair{v.bigTimeWidgetBtn, UIViewPtr(v.widgetBigView)}}) {
            EXPECT_EQ(clock->superview(), button);
            EXPECT_EQ(clock->frame(), button->bounds());
            EXPECT_FALSE(clock->isUserInteractionEnabled());
        }
        // "设置教程" at the bar's right edge, level with the title.
        const CGRect tutorial = v.tutorialBtn->frame();
        EXPECT_EQ(v.tutorialBtn->currentTitle(), "设置教程");
        EXPECT_NEAR(CGRectGetMaxX(tutorial), V, 1e-6);
        // Half of the 44-point bar, in the bar's own coordinates.
        EXPECT_NEAR(CGRectGetMidY(tutorial), 22, 1e-6);
        EXPECT_TRUE(RectInside(tutorial, v.navView->bounds()));
    }
}

TEST_F(WidgetGalleryTest, NothingSavedShowsTheBuiltInBackgrounds) {
    openGallery();
    EXPECT_EQ(backgrounds(), builtInBackgrounds());
    // Two lists of null pointers would also compare equal, so each picture must be shown to exist.
    for (const auto& image : builtInBackgrounds()) EXPECT_TRUE(image);
}

TEST_F(WidgetGalleryTest, EachPreviewOpensThePickerOfItsType) {
    openGallery();
    for (long type = 0; type < 6; ++type) {
        SCOPED_TRACE(type);
        auto picker = openPickerFrom(1000 + type);
        ASSERT_TRUE(picker);
        // The gallery keeps the picker it opened, and it must be the very object on top of the
        // stack.
        EXPECT_EQ(picker, gallery->selectBgVc);
        EXPECT_EQ(picker->widgettype, type);
        EXPECT_EQ(picker->widgetSelectBgV->widgetBtn()->superview(), picker->widgetSelectBgV);
        // Popped without animation so the gallery is on top again before the next preview is
        // tapped.
        navigation->popViewControllerAnimated(false);
        advance(0);
    }
    // A tap anywhere on a clock preview reaches its button.
    const auto& clock = view().widgetMiddleView;
    // Converting to a null view gives window coordinates. The touch then goes through the window's
    // own handling instead of being handed to a button, so it shows that the clock lets it
    // through.
    const CGPoint inside = clock->convertPointToView(CGPointMake(20, 20), nullptr);
    window->layoutIfNeeded();
    window->handleTouch(UITouchPhase::Began, inside, now());
    window->handleTouch(UITouchPhase::Ended, inside, now());
    advance(1);
    auto picker = std::dynamic_pointer_cast<WidgetSelectBgViewController>(top());
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->widgettype, 1);
}

TEST_F(WidgetGalleryTest, ASaveInThePickerRefreshesTheGalleryAndABareReturnDoesNot) {
    openGallery();
    const auto clockTexts = textsIn(*view().widgetMiddleView);
    const auto builtIn = builtInBackgrounds();

    // Back without saving: nothing changes, the clocks keep the time the gallery was opened.
    auto picker = openPickerFrom(1004);
    ASSERT_TRUE(picker);
    // Tag 1003 is built-in picture 3. Choosing it changes the picker's preview only; the gallery
    // must not see it without a save.
    tap(std::dynamic_pointer_cast<UIButton>(picker->widgetSelectBgV->imgSV->viewWithTag(1003)));
    // Ninety seconds always cross a minute boundary, so a clock redrawn on return would show a
    // different minute.
    advance(90);
    tap(picker->widgetSelectBgV->backBtn);
    advance(1);
    EXPECT_EQ(top(), gallery);
    EXPECT_EQ(backgrounds(), builtIn);
    EXPECT_EQ(textsIn(*view().widgetMiddleView), clockTexts);

    // A save of the middle photo: that preview shows the stored picture before the picker returns,
    // the other five are as they were.
    picker = openPickerFrom(1004);
    tap(std::dynamic_pointer_cast<UIButton>(picker->widgetSelectBgV->imgSV->viewWithTag(1003)));
    tap(picker->widgetSelectBgV->rightSaveBtn);
    // Read with no time advanced after the tap, so the refresh has to happen during the save
    // itself.
    auto shown = backgrounds();
    EXPECT_TRUE(sameColour(shown[4], "widget_select_img3"));
    EXPECT_NE(shown[4], builtIn[4]);
    // With the changed entry put back, one comparison covers the other five by pointer.
    shown[4] = builtIn[4];
    EXPECT_EQ(shown, builtIn);
    // The picker returns 1.5 s after a save; the extra second lets the transition finish.
    advance(1.5 + 1);
    EXPECT_EQ(top(), gallery);

    // A clock's saved background goes into its preview's background view.
    picker = openPickerFrom(1001);
    tap(std::dynamic_pointer_cast<UIButton>(picker->widgetSelectBgV->imgSV->viewWithTag(1005)));
    tap(picker->widgetSelectBgV->rightSaveBtn);
    EXPECT_TRUE(sameColour(view().widgetMiddleView->bgIV->image(), "widget_select_img5"));

    // A new gallery reads both entries when it is built.
    advance(2.5);
    // The old stack is dropped and openGallery() makes a new controller, so the pictures below can
    // only come from the stored entries.
    navigation.reset();
    openGallery();
    const auto reopened = backgrounds();
    EXPECT_TRUE(sameColour(reopened[1], "widget_select_img5"));
    EXPECT_TRUE(sameColour(reopened[4], "widget_select_img3"));
    EXPECT_EQ(reopened[0], builtIn[0]);
    EXPECT_EQ(reopened[5], builtIn[5]);
}

// Six stored backgrounds of 4000 × 4000 pixels: each preview keeps only the pixels it draws, not a
// 64 MB bitmap each.
TEST_F(WidgetGalleryTest, HugeStoredBackgroundsAreKeptAtTheSizeTheirPreviewsDraw) {
    constexpr int kSide = 4000;
    auto suite = NSUserDefaults::initWithSuiteName(BuildSettings::string("appGroupSuite"));
    ASSERT_TRUE(suite);
    // Encoded once and shared by the six entries, in the same line form the picker's saves are
    // checked for.
    const std::string stored = base64Encode64ColumnsCRLF(picture_fixtures::blackPNG(kSide, kSide));
    for (long type = 0; type < 6; ++type)
        suite->setString(stored, WidgetSelectBgViewController::appGroupKeyForWidgetType(type));
    ASSERT_TRUE(suite->synchronize());

    openGallery();
    auto& v = view();
    // Pairs each view with the rectangle its background is drawn in, ordered by type like
    // backgrounds(). For buttons that rectangle comes from backgroundRectForBounds, which need not
    // equal the bounds.
    const std::vector<std::pair<UIViewPtr, CGRect>> drawnIn = {
        {v.widgetSmallView->bgIV, v.widgetSmallView->bgIV->bounds()},
        {v.widgetMiddleView->bgIV, v.widgetMiddleView->bgIV->bounds()},
        {v.widgetBigView->bgIV, v.widgetBigView->bgIV->bounds()},
        {v.smallImgWidgetBtn, v.smallImgWidgetBtn->backgroundRectForBounds(v.smallImgWidgetBtn->bounds())},
        {v.middleImgWidgetBtn, v.middleImgWidgetBtn->backgroundRectForBounds(v.middleImgWidgetBtn->bounds())},
        {v.bigImgWidgetBtn, v.bigImgWidgetBtn->backgroundRectForBounds(v.bigImgWidgetBtn->bounds())}};
    const CGFloat scale = UIScreen::mainScreen().scale();
    const auto shown = backgrounds();
    for (std::size_t type = 0; type < shown.size(); ++type) {
        SCOPED_TRACE(type);
        const auto& image = shown[type];
        ASSERT_TRUE(image && image->CGImage());
        // size() is in points and the CGImage's width in pixels, so the bitmap can shrink while
        // layout still sees 4000 by 4000.
        EXPECT_EQ(image->size(), CGSizeMake(kSide, kSide)) << "the picture keeps its size in points";
        // A square picture filling its box: the side it needs is the box's longer side in pixels.
        const CGSize box = drawnIn[type].second.size;
        // An empty box would make the needed side 0 and the limits below meaningless.
        ASSERT_GT(box.width, 0);
        // At scale 3 a 145-point square needs 435 pixels, so 435 or 436 passes: fewer would blur
        // the preview, and the one extra allows for rounding.
        const int side = int(std::ceil(std::max(box.width, box.height) * scale));
        EXPECT_LE(image->CGImage()->width(), side + 1);
        EXPECT_GE(image->CGImage()->width(), side);
        EXPECT_EQ(image->CGImage()->width(), image->CGImage()->height());
    }
}

TEST_F(WidgetGalleryTest, TheTutorialButtonOpensTheWidgetTutorialAndBackPops) {
    openGallery();
    tap(view().tutorialBtn);
    advance(1);
    auto page = std::dynamic_pointer_cast<Html5ViewController>(top());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->title(), "组件教程");
    EXPECT_EQ(page->requestUrl, BuildSettings::string("widgetTutorialUrl"));
    // Without this, a missing setting would match an equally empty request address.
    EXPECT_FALSE(page->requestUrl.empty());
    navigation->popViewControllerAnimated(false);
    advance(1);

    // A plain screen goes under the gallery this time, so that its back button has something to
    // return to.
    auto root = std::make_shared<UIViewController>();
    navigation = UIBaseNavigationController::initWithRootViewController(root);
    show(navigation);
    // The new controller is stored in the fixture as it is pushed, because view() on the next line
    // reads through it.
    push(gallery = std::make_shared<DeskWidgetViewController>());
    tap(view().backBtn);
    advance(1);
    EXPECT_EQ(top(), root);
}

}  // namespace
