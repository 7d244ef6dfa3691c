/*
 * Exercises UIAlertController and UIAlertView from the user's side: an alert is shown, time is
 * advanced past its animation, and a button is tapped through its window's touch handling. The
 * fixture installs one logging controller as the window's root, and that controller presents the
 * alerts, except the UIAlertView ones, which bring a window of their own. Tests fetch the button
 * views before the tap and compare recorded events before and after the dismissal has had time to
 * finish. The layout test presents nothing and measures the alert's view on two screen profiles
 * instead. Release is checked through weak pointers, so a test must drop its own references,
 * fetched buttons included, first.
 */
#include "Support/ControllerTestSupport.hpp"
#include "UIKit/UIAlertController.hpp"
#include "UIKit/UIAlertView.hpp"
#include "UIKit/UIButton.hpp"
#include "UIKit/UILabel.hpp"
#include "UIKit/UIScreen.hpp"

namespace {

class AlertTest : public ControllerTest {
protected:
    void SetUp() override {
        // The base set-up comes first because the lines below already use the window and helpers
        // it provides.
        ControllerTest::SetUp();
        root = make("A");
        window->setRootViewController(root);
        // Discards the calls logged while the root appeared, so that a test's first take() holds
        // only what the test caused.
        take();
    }
    void TearDown() override {
        // Detaches the root while the base fixture is still up, the reverse of the order in SetUp.
        window->setRootViewController(nullptr);
        ControllerTest::TearDown();
    }
    // Taps the visible button with the title, in whatever window it is.
    void tapButton(const std::vector<UIViewPtr>& buttons, const std::string& title) {
        // The tap point is computed from the button's bounds and position, so pending layout has
        // to be done first.
        layout();
        for (auto& b : buttons)
            if (b->displayedText() == title) {
                // Aims at the horizontal middle, 20 points below the top edge: a button 100 wide
                // is hit at (50, 20) in its own coordinates. The null target converts that to
                // window coordinates, which handleTouch is given.
                const CGPoint p = b->convertPointToView(CGPointMake(b->bounds().size.width / 2, 20), nullptr);
                UIWindow* w = b->window();
                // A fatal assertion leaves only this helper, not the calling test, so the caller
                // goes on to its own expectations.
                ASSERT_NE(w, nullptr);
                w->handleTouch(UITouchPhase::Began, p, now());
                w->handleTouch(UITouchPhase::Ended, p, now());
                // Stops at the first match, so with duplicate titles only the earliest button in
                // the list is tapped.
                return;
            }
        ADD_FAILURE() << "no button " << title;
    }
    // Lists the texts under a view depth first, in subview order, which lets a test compare both
    // content and order with one vector.
    static std::vector<std::string> texts(const UIViewPtr& view) {
        std::vector<std::string> out;
        std::function<void(const UIViewPtr&)> walk = [&](const UIViewPtr& v) {
            // A view directly inside a UILabel is passed over, so the label's text is counted
            // once. A hidden view adds no text itself, though the walk still goes on to its
            // subviews.
            if (!v->isHidden() && !v->displayedText().empty() && !dynamic_cast<UILabel*>(v->superviewPtr()))
                out.push_back(v->displayedText());
            // A button counts as one text. Descending into it would reach its title label and list
            // the same title again.
            if (!dynamic_cast<UIButton*>(v.get()))
                for (auto& s : v->subviews()) walk(s);
        };
        walk(view);
        return out;
    }
    std::shared_ptr<LogController> root;
};

TEST_F(AlertTest, ATappedActionDismissesTheAlertAndThenRunsItsHandler) {
    // The title is empty and adds no entry to texts(), so the list expected below starts with the
    // message.
    auto alert =
        UIAlertController::alertControllerWithTitle("", "未获得相册权限", UIAlertControllerStyle::Alert);
    std::vector<std::string> events;
    alert->addAction(UIAlertAction::actionWithTitle(
        "进入设置开启权限", UIAlertActionStyle::Default, [&](const UIAlertActionPtr& a) {
            events.push_back("handler:" + a->title());
            // Records the presentation state at the moment the handler runs. Reading "dismissed"
            // here shows that the root had already let go of the alert.
            events.push_back(root->presentedViewController() ? "presented" : "dismissed");
        }));
    alert->addAction(UIAlertAction::actionWithTitle("取消", UIAlertActionStyle::Cancel));
    std::weak_ptr<UIViewController> weakAlert = alert;
    root->presentViewController(alert, true);
    advance(0.4);
    EXPECT_EQ(take(), CallLog{}) << "the presenter stays on screen";
    EXPECT_EQ(texts(alert->view()), (std::vector<std::string>{"未获得相册权限", "进入设置开启权限", "取消"}))
        << "too long for half the alert: stacked, cancel last";
    const CGRect box = alert->actionButtons()[0]->superviewPtr()->frame();
    EXPECT_EQ(box.size.width, UIAlertController::kAlertWidth);
    // 406 is half of the 812-point screen height.
    EXPECT_NEAR(CGRectGetMidY(box), 406, 1) << "centred";

    // The button views are kept for the tap, because the next line gives up the test's own
    // reference to the alert. From then on the presentation has to keep it alive.
    auto buttons = alert->actionButtons();
    alert.reset();
    tapButton(buttons, "进入设置开启权限");
    EXPECT_TRUE(events.empty()) << "the handler waits for the dismissal";
    advance(0.4);
    EXPECT_EQ(events, (std::vector<std::string>{"handler:进入设置开启权限", "dismissed"}));
    // The fetched buttons are the last alert objects the test holds, so they go before the expiry
    // check.
    buttons.clear();
    EXPECT_TRUE(weakAlert.expired());
}

TEST_F(AlertTest, ActionSheetPutsCancelApartAtTheBottom) {
    auto sheet = UIAlertController::alertControllerWithTitle("标题", "", UIAlertControllerStyle::ActionSheet);
    // Cancel is added first on purpose. The sheet must move it to the end, giving 删除, 保存, 取消 at
    // indices 0, 1 and 2.
    sheet->addAction(UIAlertAction::actionWithTitle("取消", UIAlertActionStyle::Cancel));
    sheet->addAction(UIAlertAction::actionWithTitle("删除", UIAlertActionStyle::Destructive));
    sheet->addAction(UIAlertAction::actionWithTitle("保存", UIAlertActionStyle::Default));
    root->presentViewController(sheet, false);
    const auto buttons = sheet->actionButtons();
    ASSERT_EQ(buttons.size(), 3u);
    EXPECT_EQ(buttons[2]->displayedText(), "取消");
    const CGRect cancel = buttons[2]->convertRectToView(buttons[2]->bounds(), nullptr);
    // Both sides are in window coordinates: the cancel button must end at y = 778, 34 points above
    // the bottom edge.
    EXPECT_EQ(CGRectGetMaxY(cancel), 812 - 34);
    const CGRect save = buttons[1]->convertRectToView(buttons[1]->bounds(), nullptr);
    // Strictly less, so a gap must remain between the last ordinary action and cancel; touching
    // edges would fail.
    EXPECT_LT(CGRectGetMaxY(save), cancel.origin.y);
}

// Where a view lies in another view's coordinates.
CGRect frameIn(const UIView& view, const UIView& in) {
    // Starts from bounds, not frame, because the conversion expects a rectangle in the view's own
    // coordinates.
    return view.convertRectToView(view.bounds(), &in);
}
bool inside(const CGRect& inner, const CGRect& outer) {
    // Allows for rounding in the conversions: an edge 0.005 outside still counts as inside, one
    // 0.02 outside does not.
    constexpr CGFloat e = 0.01;
    return inner.origin.x >= outer.origin.x - e && inner.origin.y >= outer.origin.y - e &&
           CGRectGetMaxX(inner) <= CGRectGetMaxX(outer) + e &&
           CGRectGetMaxY(inner) <= CGRectGetMaxY(outer) + e;
}

// On the smallest and the default screen: the card inside the screen, the texts inside the card and
// each whole (their wrapped height fits their frame), every button inside the card with its title
// whole inside it; two short actions side by side, anything else one full-width row per action.
TEST_F(AlertTest, ActionsSitSideBySideOnlyWhenBothTitlesFitAndNoTextIsCutShort) {
    struct Action {
        std::string title;
        UIAlertActionStyle style;
    };
    // One alert to build and the layout it must get. The actions are in the order they are added,
    // while order is the expected order of the buttons.
    struct Case {
        std::string name, title, message;
        std::vector<Action> actions;
        bool sideBySide;
        std::vector<std::string> order;
    };
    const auto cancel = UIAlertActionStyle::Cancel, plain = UIAlertActionStyle::Default;
    const std::string longMessage =
        "为了保存壁纸到您的相册，需要获得相册的访问权限。请在系统设置中找到本应用并打开照片权限，"
        "然后回到这里再试一次。";
    // Cancel is expected first only in the side-by-side pair. With three actions 好的 is added first
    // but must come out last, after 再看看 and 去设置.
    const Case cases[] = {
        {"short pair", "提示", "确定要删除吗？", {{"取消", cancel}, {"确定", plain}}, true, {"取消", "确定"}},
        {"a long title",
         "",
         "未获得相册权限",
         {{"进入设置开启权限", plain}, {"取消", cancel}},
         false,
         {"进入设置开启权限", "取消"}},
        {"three actions",
         "提示",
         "您当前相册没有视频可选择！",
         {{"好的", cancel}, {"再看看", plain}, {"去设置", plain}},
         false,
         {"再看看", "去设置", "好的"}},
        {"a title longer than a row",
         "相册权限未开启，部分功能暂时无法使用",
         longMessage,
         {{"前往系统设置开启相册访问权限以便保存更多精美壁纸", plain}, {"取消", cancel}},
         false,
         {"前往系统设置开启相册访问权限以便保存更多精美壁纸", "取消"}},
    };
    for (const char* device : {"se", "x"}) {
        // The profile is set before the alert is created, so that its view is laid out for this
        // screen.
        UIScreen::mainScreen().setProfile(*UIScreen::profileNamed(device));
        const CGRect screen = UIScreen::mainScreen().bounds();
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(device) + ": " + c.name);
            auto alert = UIAlertController::alertControllerWithTitle(c.title, c.message,
                                                                     UIAlertControllerStyle::Alert);
            for (auto& a : c.actions) alert->addAction(UIAlertAction::actionWithTitle(a.title, a.style));
            // This local root is the alert's own view and hides the fixture's member of that name.
            // Nothing is presented, so the layout is forced directly and no animation has to run.
            const UIViewPtr root = alert->view();
            root->layoutIfNeeded();
            EXPECT_EQ(root->frame(), screen);
            const auto buttons = alert->actionButtons();
            ASSERT_EQ(buttons.size(), c.actions.size());
            // The card is reached as the parent of the first button; the frames below are measured
            // against it.
            UIView& card = *buttons[0]->superviewPtr();
            const CGRect cardFrame = frameIn(card, *root);
            EXPECT_TRUE(inside(cardFrame, screen)) << NSStringFromCGRect(cardFrame);

            std::vector<std::string> order;
            for (auto& b : buttons) {
                auto* button = dynamic_cast<UIButton*>(b.get());
                ASSERT_TRUE(button);
                order.push_back(button->displayedText());
                const CGRect frame = frameIn(*button, card);
                EXPECT_TRUE(inside(frame, card.bounds()))
                    << button->displayedText() << " " << NSStringFromCGRect(frame);
                // The width must match exactly: on a card 200 wide, 100 for each of a pair and 200
                // for a stacked row.
                EXPECT_EQ(frame.size.width,
                          c.sideBySide ? card.bounds().size.width / 2 : card.bounds().size.width);
                UILabel& label = *button->titleLabel();
                const CGRect labelFrame = label.frame();
                EXPECT_TRUE(inside(labelFrame, button->bounds()))
                    << button->displayedText() << " " << NSStringFromCGRect(labelFrame);
                // Asks the label what height the full title needs at its present width. With half
                // a point of slack, a need of 40.4 passes in a frame 40 high and 40.6 counts as
                // cut short.
                const CGSize whole = label.sizeThatFits(CGSizeMake(labelFrame.size.width, 0));
                EXPECT_LE(whole.height, labelFrame.size.height + 0.5)
                    << button->displayedText() << " is cut short";
            }
            EXPECT_EQ(order, c.order);
            for (std::size_t i = 1; i < buttons.size(); ++i) {
                const CGRect previous = buttons[i - 1]->frame(), next = buttons[i]->frame();
                // A pair shares one top edge. Stacked rows may touch but not overlap, so each must
                // start at or below the end of the one before.
                if (c.sideBySide)
                    EXPECT_EQ(next.origin.y, previous.origin.y);
                else
                    EXPECT_GE(next.origin.y, CGRectGetMaxY(previous)) << "one row per action";
            }
            // Looks only at labels placed directly on the card; the button titles were measured in
            // the loop above.
            for (auto& sub : card.subviews()) {
                auto* text = dynamic_cast<UILabel*>(sub.get());
                if (!text) continue;
                const CGRect frame = text->frame();
                EXPECT_TRUE(inside(frame, card.bounds())) << text->text() << " " << NSStringFromCGRect(frame);
                EXPECT_LE(text->sizeThatFits(CGSizeMake(frame.size.width, 0)).height, frame.size.height + 0.5)
                    << text->text() << " is cut short";
            }
        }
    }
    // The profile belongs to the shared main screen, so "x" is set again for the tests that
    // follow.
    UIScreen::mainScreen().setProfile(*UIScreen::profileNamed("x"));
}

struct AlertRecorder : UIAlertViewDelegate {
    std::vector<std::string> events;
    void alertViewClickedButtonAtIndex(UIAlertView& a, long i) override {
        // Title and tag are read from the alert inside the call, giving for example
        // "clicked:2:去设置:tag7". That checks the index, the title lookup and the sender together.
        events.push_back("clicked:" + std::to_string(i) + ":" + a.buttonTitleAtIndex(i) + ":tag" +
                         std::to_string(a.tag));
    }
    void alertViewDidDismissWithButtonIndex(UIAlertView&, long i) override {
        events.push_back("didDismiss:" + std::to_string(i));
    }
};

TEST_F(AlertTest, AlertViewShowsInItsOwnWindowAndReportsTheIndex) {
    auto recorder = std::make_shared<AlertRecorder>();
    std::weak_ptr<UIAlertView> weakAlert;
    // Declared outside the block so that the button views outlive the test's reference to the
    // alert.
    std::vector<UIViewPtr> buttons;
    {
        // The cancel title takes index 0 and the others follow in order: 好的 is 0, 再看看 is 1, 去设置 is
        // 2.
        auto alert = UIAlertView::initWithTitle("提示", "您当前相册没有视频可选择！", recorder, "好的",
                                                {"再看看", "去设置"});
        alert->tag = 7;
        EXPECT_EQ(alert->numberOfButtons(), 3);
        EXPECT_EQ(alert->cancelButtonIndex(), 0);
        alert->show();
        weakAlert = alert;
        ASSERT_TRUE(alert->window());
        EXPECT_EQ(alert->window()->windowLevel(), UIWindowLevelAlert);
        EXPECT_TRUE(alert->window()->isKeyWindow());
        advance(0.4);
        // The alert window's root presents an alert controller, and that controller owns the
        // buttons to tap.
        auto presented = alert->window()->rootViewController()->presentedViewController();
        ASSERT_TRUE(presented);
        buttons = std::static_pointer_cast<UIAlertController>(presented)->actionButtons();
        // Position and index differ here: 好的 is shown last but keeps index 0.
        EXPECT_EQ(buttons.back()->displayedText(), "好的") << "more than two buttons: cancel last";
    }
    EXPECT_FALSE(weakAlert.expired()) << "a shown alert keeps itself";
    tapButton(buttons, "去设置");
    // The click is reported during the tap itself, while didDismiss has to wait until the
    // animation is over.
    EXPECT_EQ(recorder->events, std::vector<std::string>{"clicked:2:去设置:tag7"});
    advance(0.4);
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"clicked:2:去设置:tag7", "didDismiss:2"}));
    EXPECT_TRUE(window->isKeyWindow()) << "the previous key window is key again";
    buttons.clear();
    advance(0.1);
    EXPECT_TRUE(weakAlert.expired());
}

TEST_F(AlertTest, AlertViewCancelIsIndexZero) {
    auto recorder = std::make_shared<AlertRecorder>();
    std::vector<UIViewPtr> buttons;
    {
        auto alert = UIAlertView::initWithTitle("提示", "", recorder, "好的", {"确定"});
        alert->show();
        advance(0.4);
        buttons = std::static_pointer_cast<UIAlertController>(
                      alert->window()->rootViewController()->presentedViewController())
                      ->actionButtons();
    }
    tapButton(buttons, "好的");
    advance(0.4);
    // With a single other button the cancel title still has index 0. The tag was never set and is
    // reported as 0.
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"clicked:0:好的:tag0", "didDismiss:0"}));
}

}  // namespace
