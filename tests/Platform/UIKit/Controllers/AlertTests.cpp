#include "ControllerTestSupport.hpp"
#include "UIKit/UIAlertController.hpp"
#include "UIKit/UIAlertView.hpp"
#include "UIKit/UIButton.hpp"
#include "UIKit/UILabel.hpp"

namespace {

class AlertTest : public ControllerTest {
protected:
    void SetUp() override {
        ControllerTest::SetUp();
        root = make("A");
        window->setRootViewController(root);
        take();
    }
    void TearDown() override {
        window->setRootViewController(nullptr);
        ControllerTest::TearDown();
    }
    // Taps the visible button with the title, in whatever window it is.
    void tapButton(const std::vector<UIViewPtr>& buttons, const std::string& title) {
        layout();
        for (auto& b : buttons)
            if (b->displayedText() == title) {
                const CGPoint p = b->convertPointToView(CGPointMake(b->bounds().size.width / 2, 20), nullptr);
                UIWindow* w = b->window();
                ASSERT_NE(w, nullptr);
                w->handleTouch(UITouchPhase::Began, p, now());
                w->handleTouch(UITouchPhase::Ended, p, now());
                return;
            }
        ADD_FAILURE() << "no button " << title;
    }
    static std::vector<std::string> texts(const UIViewPtr& view) {
        std::vector<std::string> out;
        std::function<void(const UIViewPtr&)> walk = [&](const UIViewPtr& v) {
            if (!v->isHidden() && !v->displayedText().empty() && !dynamic_cast<UILabel*>(v->superviewPtr()))
                out.push_back(v->displayedText());
            if (!dynamic_cast<UIButton*>(v.get()))
                for (auto& s : v->subviews()) walk(s);
        };
        walk(view);
        return out;
    }
    std::shared_ptr<LogController> root;
};

TEST_F(AlertTest, ATappedActionDismissesTheAlertAndThenRunsItsHandler) {
    auto alert =
        UIAlertController::alertControllerWithTitle("", "未获得相册权限", UIAlertControllerStyle::Alert);
    std::vector<std::string> events;
    alert->addAction(UIAlertAction::actionWithTitle(
        "进入设置开启权限", UIAlertActionStyle::Default, [&](const UIAlertActionPtr& a) {
            events.push_back("handler:" + a->title());
            events.push_back(root->presentedViewController() ? "presented" : "dismissed");
        }));
    alert->addAction(UIAlertAction::actionWithTitle("取消", UIAlertActionStyle::Cancel));
    std::weak_ptr<UIViewController> weakAlert = alert;
    root->presentViewController(alert, true);
    advance(0.4);
    EXPECT_EQ(take(), CallLog{}) << "the presenter stays on screen";
    EXPECT_EQ(texts(alert->view()), (std::vector<std::string>{"未获得相册权限", "取消", "进入设置开启权限"}))
        << "two buttons side by side, cancel on the left";
    const CGRect box = alert->actionButtons()[0]->superviewPtr()->frame();
    EXPECT_EQ(box.size.width, UIAlertController::kAlertWidth);
    EXPECT_NEAR(CGRectGetMidY(box), 406, 1) << "centred";

    auto buttons = alert->actionButtons();
    alert.reset();
    tapButton(buttons, "进入设置开启权限");
    EXPECT_TRUE(events.empty()) << "the handler waits for the dismissal";
    advance(0.4);
    EXPECT_EQ(events, (std::vector<std::string>{"handler:进入设置开启权限", "dismissed"}));
    buttons.clear();
    EXPECT_TRUE(weakAlert.expired());
}

TEST_F(AlertTest, ActionSheetPutsCancelApartAtTheBottom) {
    auto sheet = UIAlertController::alertControllerWithTitle("标题", "", UIAlertControllerStyle::ActionSheet);
    sheet->addAction(UIAlertAction::actionWithTitle("取消", UIAlertActionStyle::Cancel));
    sheet->addAction(UIAlertAction::actionWithTitle("删除", UIAlertActionStyle::Destructive));
    sheet->addAction(UIAlertAction::actionWithTitle("保存", UIAlertActionStyle::Default));
    root->presentViewController(sheet, false);
    const auto buttons = sheet->actionButtons();
    ASSERT_EQ(buttons.size(), 3u);
    EXPECT_EQ(buttons[2]->displayedText(), "取消");
    const CGRect cancel = buttons[2]->convertRectToView(buttons[2]->bounds(), nullptr);
    EXPECT_EQ(CGRectGetMaxY(cancel), 812 - 34);
    const CGRect save = buttons[1]->convertRectToView(buttons[1]->bounds(), nullptr);
    EXPECT_LT(CGRectGetMaxY(save), cancel.origin.y);
}

struct AlertRecorder : UIAlertViewDelegate {
    std::vector<std::string> events;
    void alertViewClickedButtonAtIndex(UIAlertView& a, long i) override {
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
    std::vector<UIViewPtr> buttons;
    {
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
        auto presented = alert->window()->rootViewController()->presentedViewController();
        ASSERT_TRUE(presented);
        buttons = std::static_pointer_cast<UIAlertController>(presented)->actionButtons();
        EXPECT_EQ(buttons.back()->displayedText(), "好的") << "more than two buttons: cancel last";
    }
    EXPECT_FALSE(weakAlert.expired()) << "a shown alert keeps itself";
    tapButton(buttons, "去设置");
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
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"clicked:0:好的:tag0", "didDismiss:0"}));
}

}  // namespace
