// The tutorial screen (layout, pushed and presented back behaviour, page views) and the post-save
// tutorial card (its buttons and the pause and continue notifications).

#include <gtest/gtest.h>

#include "MineShare/MyViewController.hpp"
#include "Foundation/NSNotificationCenter.hpp"
#include "MineShare/MyTutorialViewController.hpp"
#include "MineShare/SettingTutorialView.hpp"
#include "Support/ShareTestSupport.hpp"
#include "UIKit/CAGradientLayer.hpp"
#include "UIKit/UIImageView.hpp"
#include "UIKit/UINavigationController.hpp"

namespace {

// Drives the tutorial screen and the card shown after saving through button actions, then compares
// frames, logged pages and posted notifications with what is expected. A test shows a host, pushes
// or presents, moves time on with advance so the transition can end, taps back and advances again.
// The helper pageViews reads the shared analytics record, which the pushing test clears first.
// Notifications arrive in posted_ through the handlers that observe registers, so observe has to
// run before the tap whose notifications matter.
class TutorialTest : public ShareTest {
protected:
    // Drops plain events and keeps page begins and ends in recorded order, so one equality can
    // check the whole sequence, including that nothing extra was logged.
    std::vector<std::pair<AnalyticsRecord::Kind, std::string>> pageViews() const {
        std::vector<std::pair<AnalyticsRecord::Kind, std::string>> out;
        for (const auto& r : UmengAnalytics::recordedEvents())
            if (r.kind != AnalyticsRecord::Kind::Event) out.emplace_back(r.kind, r.page);
        return out;
    }
    // Sends the action straight to the button, so neither hit testing nor the button's position
    // matters; the screen's view must already exist, because tutorialView is dereferenced.
    static void tapBack(MyTutorialViewController& tutorial) {
        tutorial.tutorialView->backBtn->sendActionsForControlEvents(UIControlEventTouchUpInside);
    }
    int count(const std::string& name) const {
        int n = 0;
        for (const auto& posted : posted_)
            if (posted == name) ++n;
        return n;
    }
    // A null object matches any sender. The handlers capture this and append to posted_, so they
    // must not run after the fixture is gone.
    void observe() {
        for (const char* name :
             {SettingTutorialView::kPausePlayNotification, SettingTutorialView::kContinuePlayNotification})
            tokens_.push_back(NSNotificationCenter::defaultCenter().addObserverForName(
                name, nullptr, nullptr, [this](const NSNotification& n) { posted_.push_back(n.name); }));
    }

    std::vector<std::string> posted_;
    // Declared after posted_, so the tokens are destroyed before the vector that the handlers
    // write to.
    std::vector<NSNotificationCenter::Token> tokens_;
};

TEST_F(TutorialTest, LayoutFollowsTheScreen) {
    for (const char* name : {"se", "8", "8plus", "x", "xr"}) {
        SCOPED_TRACE(name);
        useProfile(name);
        const CGSize screen = UIScreen::mainScreen().bounds().size;
        // Both conditions must hold for the larger inset: a 375 by 812 screen gets 44, while a 414
        // by 736 one is wide enough but too short and gets 20.
        const CGFloat inset = screen.width >= 375 && screen.height >= 812 ? 44 : 20;
        auto tutorial = std::make_shared<MyTutorialViewController>();
        show(tutorial);
        auto& view = *tutorial->tutorialView;
        EXPECT_EQ(view.frame(), CGRectMake(0, inset, screen.width, screen.height - inset));
        // The cast rounds to single precision before the exact comparison below. At 375 wide the
        // bar is exactly 44, but at 414 it is about 48.576, where the float and double values
        // differ.
        const CGFloat bar = float(screen.width * 44 / 375);
        EXPECT_EQ(view.topSearchOrBackView->frame(), CGRectMake(0, 0, screen.width, bar));
        EXPECT_EQ(view.backBtn->frame().origin.x, 12);
        EXPECT_NEAR(CGRectGetMidY(view.backBtn->frame()), bar / 2, 1e-9);
        EXPECT_EQ(view.titleLab->text(), "设置教程");
        EXPECT_NEAR(CGRectGetMidX(view.titleLab->frame()), screen.width / 2, 1e-6);
        EXPECT_NEAR(CGRectGetMidY(view.titleLab->frame()), CGRectGetMidY(view.backBtn->frame()), 1e-9);

        EXPECT_EQ(view.settingSV->frame(), CGRectMake(0, bar, screen.width, view.frame().size.height - bar));
        EXPECT_EQ(view.settingSV->contentInsetAdjustmentBehavior,
                  UIScrollViewContentInsetAdjustmentBehavior::Never);
        // The first picture's proportions set the height for all five. If it were twice as tall as
        // wide, a 375 wide screen would give 750, with tops at 0, 750 and so on, and a content
        // height of 3750.
        const auto first = UIImage::imageNamed("dodoradadUetting1");
        const CGFloat h = float(screen.width * (first->size().height / first->size().width));
        // An assertion rather than an expectation, because the loop indexes five entries.
        ASSERT_EQ(view.settingSV->subviews().size(), 5u);
        for (std::size_t i = 0; i < 5; ++i) {
            auto* picture = dynamic_cast<UIImageView*>(view.settingSV->subviews()[i].get());
            ASSERT_TRUE(picture);
            EXPECT_EQ(picture->image()->name(), "dodoradadUetting" + std::to_string(i + 1));
            EXPECT_NEAR(picture->frame().origin.y, i * h, 1e-6);
        }
        EXPECT_NEAR(view.settingSV->contentSize().height, 5 * h, 1e-9);
        // Lets go of this pass's window before the next profile changes the screen size.
        window.reset();
    }
}

TEST_F(TutorialTest, PushedBackPopsAndLogsThePage) {
    auto mine = std::make_shared<MyViewController>();
    auto navigation = UINavigationController::initWithRootViewController(mine);
    show(navigation);
    // Cleared after the mine page is on screen, so the expected list starts with that page ending
    // and not with its first appearance.
    UmengAnalytics::clearRecordedEvents();
    auto tutorial = std::make_shared<MyTutorialViewController>();
    bool blockCalled = false;
    tutorial->tapBackBlock = [&](bool) { blockCalled = true; };  // only presented screens call it
    navigation->pushViewController(tutorial, true);
    advance(1);
    EXPECT_EQ(navigation->topViewController(), tutorial);
    tapBack(*tutorial);
    advance(1);
    EXPECT_EQ(navigation->topViewController(), mine);
    EXPECT_FALSE(blockCalled);
    using K = AnalyticsRecord::Kind;
    // The mine tab's page ends under the tutorial's and begins again after it.
    EXPECT_EQ(pageViews(), (std::vector<std::pair<K, std::string>>{{K::PageEnd, "我的页"},
                                                                   {K::PageBegin, "设置教程页"},
                                                                   {K::PageEnd, "设置教程页"},
                                                                   {K::PageBegin, "我的页"}}));
}

TEST_F(TutorialTest, PresentedBackDismissesThenCallsTheBlock) {
    auto root = std::make_shared<UIViewController>();
    show(root);
    auto tutorial = std::make_shared<MyTutorialViewController>();
    tutorial->modalPresentationStyle = UIModalPresentationStyle::FullScreen;
    std::vector<bool> calls;
    // The local pointer is captured by reference, so the block stored in the controller does not
    // own the controller and no reference cycle arises.
    tutorial->tapBackBlock = [&](bool flag) {
        calls.push_back(flag);
        EXPECT_TRUE(tutorial->isBeingDismissed());
    };
    root->presentViewController(tutorial, true);
    advance(1);
    EXPECT_EQ(root->presentedViewController(), tutorial);
    tapBack(*tutorial);
    // Checked before time moves on: the block runs within the tap, while the dismissal is still
    // under way, and exactly once.
    EXPECT_EQ(calls, std::vector<bool>{true});
    advance(1);
    EXPECT_FALSE(root->presentedViewController());

    // Without a block only the dismissal happens.
    auto plain = std::make_shared<MyTutorialViewController>();
    root->presentViewController(plain, true);
    advance(1);
    tapBack(*plain);
    advance(1);
    EXPECT_FALSE(root->presentedViewController());
}

TEST_F(TutorialTest, CardLayoutAndItsTwoButtons) {
    auto detail = std::make_shared<UIViewController>();
    show(detail);
    observe();
    auto card = SettingTutorialView::initWithFrame(UIScreen::mainScreen().bounds());
    // The frame initialiser builds no content; the subviews come from the create call, which is
    // also given the controller that later presents the tutorial.
    EXPECT_TRUE(card->subviews().empty());
    detail->view()->addSubview(card);
    card->createSettingTutorialUIWithRootVC(detail);

    EXPECT_EQ(card->coverView->frame(), UIScreen::mainScreen().bounds());
    const CGRect content = card->contentView->frame();
    EXPECT_EQ(content.size, CGSizeMake(295, 145));
    EXPECT_NEAR(CGRectGetMidX(content), UIScreen::mainScreen().bounds().size.width / 2, 1e-9);
    // The picture starts 13.5 above the card's top edge, so clipping would cut that strip off.
    EXPECT_FALSE(card->contentView->clipsToBounds());
    EXPECT_EQ(card->settingIV->frame().origin.y, -13.5);
    EXPECT_EQ(card->topSettingLab->text(), "保存成功");
    EXPECT_NEAR(card->topSettingLab->frame().origin.y, CGRectGetMaxY(card->settingIV->frame()) + 14, 1e-9);
    EXPECT_EQ(card->settingBtn->titleForState(UIControlStateNormal), "我知道了");
    EXPECT_EQ(card->noRemindBtn->titleForState(UIControlStateNormal), "查看教程");
    // The buttons keep 7.5 on either side of the middle at 147.5: the left one runs from 12 to 140
    // and the right one starts at 155. The vertical position is taken from the button itself here
    // and checked separately below.
    EXPECT_EQ(card->settingBtn->frame(),
              CGRectMake(295 / 2.0 - 7.5 - 128, card->settingBtn->frame().origin.y, 128, 43));
    EXPECT_EQ(card->noRemindBtn->frame().origin.x, 295 / 2.0 + 7.5);
    EXPECT_NEAR(card->settingBtn->frame().origin.y, CGRectGetMaxY(card->topSettingLab->frame()) + 23, 1e-9);
    EXPECT_EQ(card->settingBtn->layer()->borderWidth(), 2);
    // The gradient has to be the lowest sublayer, and the list must not be empty before its first
    // entry is read.
    ASSERT_FALSE(card->noRemindBtn->layer()->sublayers().empty());
    EXPECT_TRUE(dynamic_cast<CAGradientLayer*>(card->noRemindBtn->layer()->sublayers()[0].get()));

    card->settingBtn->sendActionsForControlEvents(UIControlEventTouchUpInside);
    EXPECT_TRUE(card->isHidden());
    EXPECT_FALSE(card->superviewPtr());
    advance(1);
    // Time has moved on by now, so a late notification or presentation would also be caught.
    EXPECT_TRUE(posted_.empty());
    EXPECT_FALSE(detail->presentedViewController());
}

TEST_F(TutorialTest, CardOpensTheTutorialAndPausesThenContinuesPlay) {
    auto detail = std::make_shared<UIViewController>();
    show(detail);
    observe();
    auto card = SettingTutorialView::initWithFrame(UIScreen::mainScreen().bounds());
    detail->view()->addSubview(card);
    card->createSettingTutorialUIWithRootVC(detail);
    card->noRemindBtn->sendActionsForControlEvents(UIControlEventTouchUpInside);
    EXPECT_FALSE(card->superviewPtr());
    // Compared before advance: the pause is posted during the tap itself, not when the tutorial
    // has finished appearing. The literal pins the name as posted.
    EXPECT_EQ(posted_, std::vector<std::string>{"notificationNamePausePlay"});
    advance(1);
    auto tutorial = std::dynamic_pointer_cast<MyTutorialViewController>(detail->presentedViewController());
    ASSERT_TRUE(tutorial);
    EXPECT_EQ(tutorial->modalPresentationStyle, UIModalPresentationStyle::FullScreen);
    // In this layout the noRemindBtn opens the tutorial, so tapping it must leave the stored flag
    // unset; the second layout uses the same field to set it.
    EXPECT_FALSE(
        NSUserDefaults::standardUserDefaults().boolForKey(SettingTutorialView::kNoRemindUserDefault));

    tapBack(*tutorial);
    advance(1);
    EXPECT_FALSE(detail->presentedViewController());
    // Counted again after the dismissal, so a second pause posted on the way back would show.
    EXPECT_EQ(count("notificationNamePausePlay"), 1);
    EXPECT_EQ(count("notificationNameContinusePlay"), 1);
}

TEST_F(TutorialTest, SecondLayoutNoRemindIsStored) {
    auto card = SettingTutorialView::initWithFrame(UIScreen::mainScreen().bounds());
    auto host = std::make_shared<UIView>(UIScreen::mainScreen().bounds());
    host->addSubview(card);
    // This layout takes no controller, so a plain view serves as host; it gives noRemindBtn
    // another title and another effect.
    card->twoCreateSettingTutorialUI();
    EXPECT_EQ(card->noRemindBtn->titleForState(UIControlStateNormal), "不在提醒");
    EXPECT_TRUE(card->settingSV->isHidden());
    // The five pictures are built at once even though their scroll view starts hidden.
    EXPECT_EQ(card->settingSV->subviews().size(), 5u);
    card->noRemindBtn->sendActionsForControlEvents(UIControlEventTouchUpInside);
    EXPECT_FALSE(card->superviewPtr());
    EXPECT_TRUE(NSUserDefaults::standardUserDefaults().boolForKey(SettingTutorialView::kNoRemindUserDefault));
}

}  // namespace
