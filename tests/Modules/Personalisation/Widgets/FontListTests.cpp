// The font page: the fresh list, pressing "安装" (spinner for 1.5 s, then "安装成功" and the whole page in
// that font), a later entry, two presses within the 1.5 s, an entry that no face answers,
// leaving during the wait, a tap beside the button, and a new visit starting unapplied.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Foundation/NSBundle.hpp"
#include "Graphics/UIFont.hpp"
#include "Personalisation/FontCollectionViewCell.hpp"
#include "Personalisation/FontViewController.hpp"
#include "SDKs/UmengAnalytics.hpp"
#include "UIKit/SVProgressHUD.hpp"
#include "WidgetTestSupport.hpp"

namespace {

// Entry i's label text, in list order. It differs from the picture name at entries 0, 2, 3 and 5,
// so the two lists can't be merged.
const std::vector<std::string> kDisplayNames = {"软软绵绵体",   "爱你像生命", "北野图图酱", "北海道可爱体",
                                                "蜜糖啵啵奶茶", "奶萌天空人", "熊熊的心事", "luck小恐龙"};
const std::vector<std::string> kPictures = {"北海道绵绵体", "爱你像生命", "北野兔兔酱", "北海道桃桃酱",
                                            "蜜糖啵啵奶茶", "奶萌太空人", "熊熊的心事", "luck小恐龙"};

// Drives the page on the test clock: install() taps an entry's button, advance() moves through the
// 1.5 s wait, and the list-wide helpers read back all eight entries as one vector, so a single
// comparison also catches a change on the wrong entry.
class FontListTest : public WidgetScreenTest {
protected:
    void SetUp() override {
        WidgetScreenTest::SetUp();
        root = std::make_shared<UIViewController>();
        showInNavigation(root);
    }
    // The fixture lets go of both controllers first, so it doesn't keep them alive while the base
    // class tears down.
    void TearDown() override {
        page.reset();
        root.reset();
        WidgetScreenTest::TearDown();
    }
    // Each call builds a new controller, so a second call in one test is a new visit. The layout
    // pass gives the views their frames before a test reads or taps them.
    void openPage() {
        page = std::make_shared<FontViewController>();
        push(page);
        page->view()->layoutIfNeeded();
    }
    // Goes through page, so it can't be used once page has been reset.
    FontView& view() { return *page->fontV; }
    // The cell of entry i, scrolled into sight.
    FontCollectionViewCellPtr cell(NSInteger i) {
        // A collection view has cells only for items in sight, hence the scroll and layout before
        // asking. The result is null when there is no cell or it has another class, and callers
        // check for that.
        auto& list = *view().collectionV;
        list.scrollToItemAtIndexPath({0, i}, UICollectionViewScrollPosition::None, false);
        list.layoutIfNeeded();
        return std::dynamic_pointer_cast<FontCollectionViewCell>(list.cellForItemAtIndexPath({0, i}));
    }
    void install(NSInteger i) {
        auto c = cell(i);
        // A failed assertion leaves only this helper; the calling test carries on.
        ASSERT_TRUE(c);
        tap(c->downBtn);
    }
    // "name/button" fonts of every entry and the title's, as "<face> <size>".
    static std::string face(const UIFontPtr& font) {
        // System fonts are reported by weight instead of by name, and the size is cut to a whole
        // number, so a bold system font of 16 points reads "system-bold 16".
        if (!font) return "<none>";
        return (font->isSystemFont() ? std::string(font->isBold() ? "system-bold" : "system")
                                     : font->fontName()) +
               " " + std::to_string(int(font->pointSize()));
    }
    // Scrolls through the whole list and leaves it at the last entry. A missing cell still adds an
    // element, so positions in the result match entry numbers.
    std::vector<std::string> entryFaces() {
        std::vector<std::string> out;
        for (NSInteger i = 0; i < 8; ++i) {
            auto c = cell(i);
            out.push_back(c ? face(c->fontLab->font()) + "/" + face(c->downBtn->titleLabel()->font())
                            : "<no cell>");
        }
        return out;
    }
    std::vector<std::string> buttonTitles() {
        std::vector<std::string> out;
        for (NSInteger i = 0; i < 8; ++i) {
            auto c = cell(i);
            out.push_back(c ? c->downBtn->currentTitle() : "<no cell>");
        }
        return out;
    }
    static std::vector<std::string> repeated(const std::string& text) {
        return std::vector<std::string>(8, text);
    }
    // What buttonTitles() gives when just this entry is installed; index must be below 8.
    static std::vector<std::string> titlesWithInstalled(std::size_t index) {
        auto titles = repeated("安装");
        titles[index] = "已安装";
        return titles;
    }
    // Spinner and toast share one progress view, and an empty text tells the spinner apart.
    // Visibility is checked first because the text alone doesn't show that anything is on screen.
    static bool spinnerShows() {
        return SVProgressHUD::isVisible() && SVProgressHUD::sharedView()->statusLabel()->text().empty();
    }
    static bool toastShows() {
        return SVProgressHUD::isVisible() && SVProgressHUD::sharedView()->statusLabel()->text() == "安装成功";
    }
    // Labels in the order recorded, opening the page included, so tests about presses clear the
    // events first.
    static std::vector<std::string> fontEvents() {
        std::vector<std::string> out;
        for (const auto& record : UmengAnalytics::recordedEvents())
            if (record.eventId == "UmengFontEvent") out.push_back(record.label);
        return out;
    }

    UIViewControllerPtr root;
    FontViewControllerPtr page;
};

TEST_F(FontListTest, AFreshPageListsTheEightEntriesUnapplied) {
    openPage();
    EXPECT_EQ(fontEvents(), std::vector<std::string>{"点击字体功能入口次数"});
    EXPECT_EQ(view().navLab->text(), "字体");
    EXPECT_EQ(face(view().navLab->font()), "system-bold 16");
    EXPECT_EQ(view().dataListMuArr.size(), 8u);
    EXPECT_FALSE(view().isAleradyInstalled);

    // Geometry on a 375-point screen: items 351 wide, the preview (351 x 132/351) plus 34, 22 apart.
    const CGFloat previewHeight = float(351.0f * 0.37606837606837606);
    EXPECT_EQ(view().collectionV->frame().origin.y, CGRectGetMaxY(view().navView->frame()));
    for (NSInteger i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        auto c = cell(i);
        ASSERT_TRUE(c);
        // With a preview height of 132, entries are 188 apart and 166 high, so entry 2 starts at y
        // = 376.
        EXPECT_TRUE(
            RectNear(c->frame(), CGRectMake(12, i * (previewHeight + 34 + 22), 351, previewHeight + 34)));
        EXPECT_EQ(c->fontLab->text(), kDisplayNames[i]);
        EXPECT_EQ(c->fontPreviewIV->image(), UIImage::imageNamed(kPictures[i]));
        EXPECT_TRUE(c->fontPreviewIV->image());
        EXPECT_TRUE(RectNear(c->fontPreviewIV->frame(), CGRectMake(0, 0, 351, previewHeight)));
        // Gives (243, 142) within the cell; the button's middle, at y = 159, lies inside the
        // cell's 166 points.
        EXPECT_TRUE(RectNear(c->downBtn->frame(), CGRectMake(351 - 108, previewHeight + 10, 108, 34)));
        EXPECT_NEAR(CGRectGetMidY(c->fontLab->frame()), CGRectGetMidY(c->downBtn->frame()), 1e-6);
        EXPECT_EQ(c->downBtn->tag, 100 + i);
        EXPECT_FALSE(c->downBtn->isSelected());
    }
    EXPECT_EQ(buttonTitles(), repeated("安装"));
    EXPECT_EQ(entryFaces(), repeated("system 15/system 15"));
}

TEST_F(FontListTest, EveryFontNameFindsAFace) {
    openPage();
    const auto& names = view().fontNameArr;
    ASSERT_EQ(names.size(), 8u);
    // These two are pinned because other tests build on them: entry 0 must apply this face, and
    // entry 2 is the one whose mapping rule gets removed.
    EXPECT_EQ(names[0], "Technology-BoldItalic");
    EXPECT_EQ(names[2], "Regular");
    for (const auto& name : names) EXPECT_NE(UIFont::fontWithName(name, 15), nullptr) << name;
}

TEST_F(FontListTest, InstallingEntryZeroSpinsForOneAndAHalfSecondsThenAppliesItEverywhere) {
    openPage();
    UmengAnalytics::clearRecordedEvents();
    install(0);
    EXPECT_EQ(fontEvents(), std::vector<std::string>{"点击安装次数"});
    advance(0.5);
    EXPECT_TRUE(spinnerShows());
    // Now at 1.49 s, just short of the end: nothing may be applied yet.
    advance(0.99);
    EXPECT_TRUE(spinnerShows());
    EXPECT_EQ(buttonTitles(), repeated("安装"));
    EXPECT_EQ(face(view().navLab->font()), "system-bold 16");

    advance(0.01);
    EXPECT_TRUE(toastShows());
    EXPECT_EQ(buttonTitles(), titlesWithInstalled(0));
    // All entries take the installed face, not just the one pressed; only the button title singles
    // that one out.
    EXPECT_EQ(entryFaces(), repeated("Technology-BoldItalic 15/Technology-BoldItalic 15"));
    EXPECT_EQ(face(view().navLab->font()), "Technology-BoldItalic 16");
}

TEST_F(FontListTest, ALaterEntryMovesTheMarkAndTheFace) {
    openPage();
    install(0);
    advance(1.5);
    install(4);
    advance(1.5);
    EXPECT_EQ(buttonTitles(), titlesWithInstalled(4));
    EXPECT_EQ(entryFaces(), repeated("DevanagariSangamMN-Bold 15/DevanagariSangamMN-Bold 15"));
    EXPECT_EQ(face(view().navLab->font()), "DevanagariSangamMN-Bold 16");
}

TEST_F(FontListTest, TwoPressesWithinTheWaitBothCompleteWithTheLastEntry) {
    openPage();
    install(0);
    advance(1);
    // Pressed at 1 s, so the two waits end at 1.5 s and 2.5 s after the first press.
    install(5);
    advance(0.5);
    // The first completion hides the spinner and already applies the entry pressed last.
    EXPECT_FALSE(spinnerShows());
    EXPECT_TRUE(toastShows());
    EXPECT_EQ(buttonTitles(), titlesWithInstalled(5));
    EXPECT_EQ(face(view().navLab->font()), "AvenirNext-DemiBoldItalic 16");
    // The first toast is gone after its second and the fade; the second completion shows it again.
    advance(1.2);
    // At 2.7 s the toast can only come from the second completion, at 2.5 s.
    EXPECT_TRUE(toastShows());
    advance(2);
    EXPECT_FALSE(SVProgressHUD::isVisible());
    EXPECT_EQ(buttonTitles(), titlesWithInstalled(5));
}

TEST_F(FontListTest, AnEntryWithoutAFaceFallsBackToTheDefaultLabelFont) {
    // The resources' mapping without its "Regular" rule: that entry then names no face.
    TempDir dir;
    std::string mapping = readFile(*NSBundle::mainBundle().pathForResource("fonts.conf"));
    const auto rule = mapping.find("<string>Regular</string></test>");
    ASSERT_NE(rule, std::string::npos);
    // Searching back to the opening tag and forward past the closing one cuts out exactly one
    // whole rule, which keeps the XML well formed.
    const auto begin = mapping.rfind("<match", rule);
    const auto end = mapping.find("</match>", rule) + std::string("</match>").size();
    mapping.erase(begin, end - begin);
    writeFile(dir / "fonts.conf", mapping);
    UIFont::setMappingFile((dir / "fonts.conf").string());
    // The mapping is shared by all tests, so it is restored even when an assertion returns early.
    // Being declared after dir, this object is destroyed first, while the temporary file's
    // directory object still exists.
    struct RestoreMapping {
        ~RestoreMapping() { UIFont::setMappingFile(*NSBundle::mainBundle().pathForResource("fonts.conf")); }
    } restore;
    // Makes sure the cut took effect; otherwise the checks below would say nothing about the
    // fallback.
    ASSERT_EQ(UIFont::fontWithName("Regular", 15), nullptr);

    openPage();
    install(2);
    advance(1.5);
    EXPECT_TRUE(toastShows());
    EXPECT_EQ(buttonTitles(), titlesWithInstalled(2));
    // Size 17 instead of the title's usual 16 shows that the label's own default is in use, not a
    // system font at the requested size.
    EXPECT_EQ(face(view().navLab->font()), "system 17");
    // Compares only the part before the slash, the name label's font.
    for (const auto& faces : entryFaces()) EXPECT_EQ(faces.substr(0, faces.find('/')), "system 17");
}

TEST_F(FontListTest, LeavingDuringTheWaitStillEndsTheSpinnerAndShowsTheToast) {
    openPage();
    install(3);
    // Watches the view's lifetime without extending it.
    std::weak_ptr<FontView> fontView = page->fontV;
    tap(view().backBtn);
    advance(1);
    EXPECT_EQ(top(), root);
    // With the page popped and this reference gone, only the pending completion should keep the
    // view alive.
    page.reset();
    EXPECT_FALSE(fontView.expired());  // the pending completion holds it
    EXPECT_TRUE(spinnerShows());
    advance(0.5);
    EXPECT_TRUE(toastShows());
    // Lets the main loop finish its queued work before the view is expected to be gone.
    RunLoop::main().drain();
    EXPECT_TRUE(fontView.expired());
}

TEST_F(FontListTest, ATapBesideTheButtonChangesNothingAndANewVisitStartsUnapplied) {
    openPage();
    UmengAnalytics::clearRecordedEvents();
    auto c = cell(1);
    ASSERT_TRUE(c);
    // A point near the preview's top left, well away from the button at x = 243. A null target
    // view converts to window coordinates, which handleTouch expects.
    const CGPoint onPreview = c->fontPreviewIV->convertPointToView(CGPointMake(40, 40), nullptr);
    window->layoutIfNeeded();
    window->handleTouch(UITouchPhase::Began, onPreview, now());
    window->handleTouch(UITouchPhase::Ended, onPreview, now());
    advance(1);
    EXPECT_TRUE(view().collectionV->indexPathsForSelectedItems().empty());
    EXPECT_FALSE(SVProgressHUD::isVisible());
    EXPECT_TRUE(fontEvents().empty());
    EXPECT_FALSE(view().isAleradyInstalled);

    install(6);
    advance(1.5);
    EXPECT_EQ(buttonTitles(), titlesWithInstalled(6));
    tap(view().backBtn);
    // Long enough for the page to leave and the toast to fade before the next visit.
    advance(3);
    openPage();
    EXPECT_EQ(buttonTitles(), repeated("安装"));
    EXPECT_EQ(entryFaces(), repeated("system 15/system 15"));
    EXPECT_EQ(face(view().navLab->font()), "system-bold 16");
}

}  // namespace
