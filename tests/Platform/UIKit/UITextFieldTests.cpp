/*
 * Drives a text field and a text view with taps, typed text and named keys, then compares text,
 * focus and a log of delegate calls. The fixture puts one field in a window and counts its change
 * notifications and editing events, which tells edits by the user from text set by code. Delegates
 * log a request before they answer it, so refused edits appear in the log too. Input goes to
 * whatever has the focus, so a test must tap a field or make it first responder before typing.
 */
#include "Foundation/NSNotificationCenter.hpp"
#include "Graphics/UIFont.hpp"
#include "Support/TouchTestSupport.hpp"
#include "UIKit/UITextField.hpp"
#include "UIKit/UITextView.hpp"

namespace {

using Log = std::vector<std::string>;

// The flags are read at the moment of each call, so a test can change an answer between two steps.
// The log is not cleared on the way; whole-log comparisons and counts cover the test from its
// start.
struct FieldDelegate : UITextFieldDelegate {
    Log log;
    bool allowBegin = true, allowClear = true, endOnReturn = false;
    std::string refuse;  // replacements containing any of these characters are refused
    bool textFieldShouldBeginEditing(UITextField&) override {
        log.push_back("shouldBegin");
        return allowBegin;
    }
    void textFieldDidBeginEditing(UITextField&) override { log.push_back("didBegin"); }
    void textFieldDidEndEditing(UITextField&) override { log.push_back("didEnd"); }
    bool textFieldShouldChangeCharactersInRange(UITextField&, NSRange r, const std::string& s) override {
        log.push_back("change " + std::to_string(r.location) + "," + std::to_string(r.length) + " '" + s +
                      "'");
        // A deletion arrives as an empty string, which holds no refused character and so is
        // accepted. With "0123456789" set, "7" is found at index 0 and refused.
        return s.find_first_of(refuse) == std::string::npos || refuse.empty();
    }
    bool textFieldShouldClear(UITextField&) override {
        log.push_back("shouldClear");
        return allowClear;
    }
    bool textFieldShouldReturn(UITextField& field) override {
        log.push_back("return " + field.text());
        // The text is logged before editing ends, so the "return" entry stands ahead of the
        // "didEnd" that this call causes.
        if (endOnReturn) field.endEditing(true);
        return true;
    }
};

class TextFieldTest : public TouchTest {
protected:
    void SetUp() override {
        // The base set-up comes first because the field is added to the window inherited from it.
        TouchTest::SetUp();
        field = std::make_shared<UITextField>(CGRectMake(20, 100, 300, 40));
        field->delegate = delegate;
        field->setPlaceholder("搜索想要的壁纸");
        field->returnKeyType = UIReturnKeyType::Search;
        field->setClearButtonMode(UITextFieldViewMode::WhileEditing);
        window->addSubview(field);
        // Observing only this field keeps edits in other fields out of the count. The block
        // captures the fixture, so the token has to be removed before the fixture goes away.
        token = NSNotificationCenter::defaultCenter().addObserverForName(
            UITextFieldTextDidChangeNotification, field.get(), nullptr,
            [this](const NSNotification&) { ++notified; });
        field->addTarget([this](UIControl&) { ++changedEvents; }, UIControlEventEditingChanged);
    }
    void TearDown() override {
        token.remove();
        TouchTest::TearDown();
    }
    // Sends one code point per call, so the delegate sees a separate change for every character
    // and the ranges can be checked one by one.
    void type(const std::string& text) {
        for (std::size_t i = 0; i < text.size();) {
            // UTF-8 continuation bytes look like 10xxxxxx, so they give 0x80 under the mask 0xC0
            // and stay with their lead byte. For "a😀中" n becomes 1, 4 and 3. Starting at 1 means
            // that the loop moves on even from a malformed byte.
            std::size_t n = 1;
            while (i + n < text.size() && (static_cast<unsigned char>(text[i + n]) & 0xC0) == 0x80) ++n;
            window->handleTextInput(text.substr(i, n));
            i += n;
        }
    }
    // Kept here as well as set on the field, so that tests can change the flags and read the log.
    std::shared_ptr<FieldDelegate> delegate = std::make_shared<FieldDelegate>();
    std::shared_ptr<UITextField> field;
    NSNotificationCenter::Token token;
    int notified = 0, changedEvents = 0;
};

TEST_F(TextFieldTest, TapFocusesTypingAndDeletingGoThroughTheDelegate) {
    EXPECT_EQ(field->displayedText(), "搜索想要的壁纸");
    // Dropped without asking the delegate: the full log compared below begins with "shouldBegin".
    type("x");
    EXPECT_EQ(field->text(), "") << "nothing is focused yet";
    // The field covers x 20 to 320 and y 100 to 140 in the window, so this point lies inside it.
    tap(100, 120);
    ASSERT_TRUE(field->isFirstResponder());
    EXPECT_TRUE(field->isEditing());
    type("a😀中");
    EXPECT_EQ(field->text(), "a😀中");
    window->handleKey("Backspace");
    window->handleKey("Backspace");
    EXPECT_EQ(field->text(), "a");
    // The emoji takes two UTF-16 units, so "中" goes in at 1 + 2 = 3. The second Backspace removes
    // range 1,2, the whole surrogate pair; deleting one unit would leave half a character.
    EXPECT_EQ(delegate->log, (Log{"shouldBegin", "didBegin", "change 0,0 'a'", "change 1,0 '😀'",
                                  "change 3,0 '中'", "change 3,1 ''", "change 1,2 ''"}))
        << "ranges count UTF-16 units";
    // Three insertions and two deletions, each reported once by either route.
    EXPECT_EQ(notified, 5);
    EXPECT_EQ(changedEvents, 5);

    delegate->refuse = "0123456789";
    type("b7c");
    EXPECT_EQ(field->text(), "abc") << "the delegate refused the digit";
    // Only "b" and "c" add to the five: a refused change must not notify.
    EXPECT_EQ(notified, 7);
    // Two steps back from the end of "abc" leave the insertion point at 1, so "-" lands between
    // "a" and "b" and moves the point to 2.
    window->handleKey("Left");
    window->handleKey("Left");
    type("-");
    EXPECT_EQ(field->text(), "a-bc");
    EXPECT_EQ(field->insertionPoint(), 2u);
    // The first two remove "-" and "a"; the third finds the insertion point at 0 and must leave
    // "bc" alone.
    window->handleKey("Backspace");
    window->handleKey("Backspace");
    window->handleKey("Backspace");
    EXPECT_EQ(field->text(), "bc") << "nothing before the insertion point is left to delete";

    field->setSecureTextEntry(true);
    EXPECT_EQ(field->displayedText(), "••");
}

TEST_F(TextFieldTest, ClearButtonShowsWhileEditingWithTextAndAsksTheDelegate) {
    field->setText("壁纸");
    EXPECT_EQ(notified, 0) << "setting the text notifies nobody";
    // The button's visibility is read after a layout pass, here and after each later change of
    // focus or text.
    field->layoutIfNeeded();
    EXPECT_TRUE(field->clearButton()->isHidden()) << "not editing";
    ASSERT_TRUE(field->becomeFirstResponder());
    field->layoutIfNeeded();
    ASSERT_FALSE(field->clearButton()->isHidden());
    const CGRect clear = field->clearButtonRectForBounds(field->bounds());
    EXPECT_LE(CGRectGetMaxX(field->textRectForBounds(field->bounds())), CGRectGetMinX(clear))
        << "the text stops before it";
    // A null target view means window coordinates, which is what tap takes.
    const CGPoint center = field->convertPointToView({CGRectGetMidX(clear), CGRectGetMidY(clear)}, nullptr);

    // A refused clear must leave the text and both counters alone; the counts of 1 further down
    // cover the accepted tap only.
    delegate->allowClear = false;
    tap(center.x, center.y);
    EXPECT_EQ(field->text(), "壁纸");
    delegate->allowClear = true;
    tap(center.x, center.y);
    EXPECT_EQ(field->text(), "");
    EXPECT_EQ(notified, 1);
    EXPECT_EQ(changedEvents, 1);
    EXPECT_EQ(std::count(delegate->log.begin(), delegate->log.end(), "shouldClear"), 2);
    EXPECT_TRUE(field->isFirstResponder()) << "clearing keeps the focus";
    field->layoutIfNeeded();
    EXPECT_TRUE(field->clearButton()->isHidden()) << "nothing left to clear";
}

TEST_F(TextFieldTest, APlainPlaceholderDrawsInItsLabelsColourAndFont) {
    // The label that shows the placeholder while the field is empty, then the text.
    std::shared_ptr<UILabel> label;
    // The loop runs to the end, so the last label among the subviews is the one used.
    for (const auto& subview : field->subviews())
        if (auto found = std::dynamic_pointer_cast<UILabel>(subview)) label = found;
    ASSERT_TRUE(label);
    // Kept to compare with the colour that returns once the placeholder colour is unset.
    const auto grey = label->textColor();
    EXPECT_EQ(field->placeholderLabelFont()->pointSize(), 17) << "the field's font until set";

    const auto colour = UIColor::colorWithRed(129 / 255.0, 129 / 255.0, 143 / 255.0, 1);
    field->setPlaceholderLabelTextColor(colour);
    field->setPlaceholderLabelFont(UIFont::systemFontOfSize(16));
    EXPECT_EQ(label->text(), "搜索想要的壁纸");
    EXPECT_EQ(label->textColor(), colour);
    EXPECT_EQ(label->font()->pointSize(), 16);

    const auto black = UIColor::blackColor();
    // One label shows both placeholder and text, so its style has to switch with the content: 16
    // points for the placeholder, 17 for the text. The placeholder's font must not leak into the
    // field's own.
    field->setTextColor(black);
    field->setText("海");
    EXPECT_EQ(label->textColor(), black) << "the text keeps the field's own colour";
    EXPECT_EQ(label->font()->pointSize(), 17);
    EXPECT_EQ(field->font()->pointSize(), 17);

    // Emptying the field brings the placeholder style back, so setting the text colour must not
    // have overwritten it.
    field->setText("");
    EXPECT_EQ(label->textColor(), colour);
    EXPECT_EQ(label->font()->pointSize(), 16);
    field->setPlaceholderLabelTextColor(nullptr);
    // Compared with isEqual, so the default need not be the same object as before.
    EXPECT_TRUE(label->textColor()->isEqual(*grey)) << "unset: the light grey again";
}

TEST_F(TextFieldTest, ReturnKeyAsksTheDelegateWhichMayEndEditing) {
    EXPECT_EQ(field->returnKeyType, UIReturnKeyType::Search);
    tap(100, 120);
    type("海边");
    window->handleKey("Return");
    EXPECT_EQ(field->text(), "海边") << "no line break in a field";
    EXPECT_TRUE(field->isFirstResponder()) << "the delegate kept the focus";
    // The delegate now ends editing inside its own return callback and still answers true, so the
    // field has to cope with losing focus before the callback is over.
    delegate->endOnReturn = true;
    window->handleKey("Return");
    EXPECT_FALSE(field->isFirstResponder());
    EXPECT_FALSE(field->isEditing());
    EXPECT_EQ(delegate->log.back(), "didEnd");
    EXPECT_EQ(std::count(delegate->log.begin(), delegate->log.end(), "return 海边"), 2);
    window->handleKey("Return");
    EXPECT_EQ(std::count(delegate->log.begin(), delegate->log.end(), "return 海边"), 2)
        << "not focused: no return";

    // A field listening for the end-on-exit event resigns on return by itself.
    auto plain = std::make_shared<UITextField>(CGRectMake(20, 200, 300, 40));
    // This field has no delegate, so the listener for the exit event is what makes Return end
    // editing.
    window->addSubview(plain);
    int exits = 0;
    plain->addTarget([&](UIControl&) { ++exits; }, UIControlEventEditingDidEndOnExit);
    ASSERT_TRUE(plain->becomeFirstResponder());
    window->handleKey("Return");
    EXPECT_EQ(exits, 1);
    EXPECT_FALSE(plain->isFirstResponder());
}

TEST_F(TextFieldTest, BeginningCanBeRefusedAndEndEditingResigns) {
    auto offscreen = std::make_shared<UITextField>(CGRectMake(0, 0, 100, 30));
    EXPECT_FALSE(offscreen->becomeFirstResponder()) << "only a field in a window takes the keyboard";
    delegate->allowBegin = false;
    tap(100, 120);
    EXPECT_FALSE(field->isFirstResponder());
    // A refusal stops everything after the question: no "didBegin" is logged.
    EXPECT_EQ(delegate->log, (Log{"shouldBegin"}));
    delegate->allowBegin = true;
    field->clearsOnBeginEditing = true;
    field->setText("old");
    int began = 0, ended = 0;
    field->addTarget([&](UIControl&) { ++began; }, UIControlEventEditingDidBegin);
    field->addTarget([&](UIControl&) { ++ended; }, UIControlEventEditingDidEnd);
    tap(100, 120);
    EXPECT_EQ(field->text(), "") << "cleared on beginning";
    // Clearing on beginning leaves the field empty, so the placeholder shows again even though the
    // field is being edited.
    EXPECT_EQ(field->displayedText(), "搜索想要的壁纸");
    // Asked of the window, which has to find the editing field among its subviews.
    EXPECT_TRUE(window->endEditing(true));
    EXPECT_FALSE(field->isFirstResponder());
    EXPECT_EQ(began, 1);
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(delegate->log.back(), "didEnd");
    // A second field takes the focus from the first.
    auto other = std::make_shared<UITextField>(CGRectMake(20, 200, 300, 40));
    window->addSubview(other);
    // The first tap puts the focus back on the fixture's field, so the second one has something to
    // take it from.
    tap(100, 120);
    tap(100, 220);
    EXPECT_TRUE(other->isFirstResponder());
    EXPECT_FALSE(field->isEditing());
}

TEST_F(TextFieldTest, SideViewsShowByTheirModesAndNarrowTheText) {
    auto icon = std::make_shared<UIView>(CGRectMake(0, 0, 30, 20));
    auto button = std::make_shared<UIView>(CGRectMake(0, 0, 40, 40));
    field->setLeftView(icon);
    field->setLeftViewMode(UITextFieldViewMode::Always);
    field->setRightView(button);
    field->setRightViewMode(UITextFieldViewMode::UnlessEditing);
    field->setText("abc");
    field->layoutIfNeeded();
    // The icon is 20 high in a field of 40, so it is centred at y = (40 - 20) / 2 = 10. The right
    // view starts at 300 - 40 = 260, and the text gets the 300 - 30 - 40 = 230 between them.
    EXPECT_EQ(icon->frame(), CGRectMake(0, 10, 30, 20));
    EXPECT_EQ(button->frame(), CGRectMake(260, 0, 40, 40));
    EXPECT_EQ(field->textRectForBounds(field->bounds()), CGRectMake(30, 0, 230, 40));
    // Editing hides the right view, and the clear button set to WhileEditing in the fixture
    // appears because there is text.
    ASSERT_TRUE(field->becomeFirstResponder());
    field->layoutIfNeeded();
    EXPECT_TRUE(button->isHidden());
    const CGRect text = field->textRectForBounds(field->bounds());
    EXPECT_EQ(CGRectGetMaxX(text), CGRectGetMinX(field->clearButtonRectForBounds(field->bounds())))
        << "the clear button takes the right view's place";
    // The byte 0xFF cannot occur in valid UTF-8. It goes straight to the window here and must come
    // out as one U+FFFD.
    window->handleTextInput(std::string("\xff", 1));
    EXPECT_EQ(field->text(), "abc\uFFFD") << "invalid bytes are replaced, not kept";
}

struct ViewDelegate : UITextViewDelegate {
    Log log;
    bool textViewShouldChangeTextInRange(UITextView&, NSRange r, const std::string& s) override {
        log.push_back(std::to_string(r.location) + "," + std::to_string(r.length) + " '" + s + "'");
        // Matches a replacement that is exactly "!", which is how type sends it.
        return s != "!";
    }
    void textViewDidChange(UITextView& view) override { log.push_back("changed " + view.text()); }
};

TEST_F(TextFieldTest, TextViewTakesLinesAndTellsItsDelegate) {
    auto view = std::make_shared<UITextView>(CGRectMake(20, 300, 300, 157));
    auto viewDelegate = std::make_shared<ViewDelegate>();
    view->delegate = viewDelegate;
    view->setFont(UIFont::systemFontOfSize(14));
    window->addSubview(view);
    tap(100, 350);
    ASSERT_TRUE(view->isFirstResponder());
    type("好!");
    // Unlike in a field, Return is an ordinary insertion here: the delegate is asked about "\n"
    // and the text keeps it.
    window->handleKey("Return");
    type("a");
    window->handleKey("Backspace");
    EXPECT_EQ(view->text(), "好\n");
    // The refused "!" has no "changed" entry, and the next range starts at 1 again because nothing
    // was inserted.
    EXPECT_EQ(viewDelegate->log, (Log{"0,0 '好'", "changed 好", "1,0 '!'", "1,0 '\n'", "changed 好\n",
                                      "2,0 'a'", "changed 好\na", "2,1 ''", "changed 好\n"}));
    // Turning editing off must drop the focus at once, and the tap after it must not bring it
    // back.
    view->setEditable(false);
    EXPECT_FALSE(view->isFirstResponder());
    tap(100, 350);
    EXPECT_FALSE(view->isFirstResponder());
}

}  // namespace
