// The status toast and the "已下载到相册" pop-up: layout, texts, icons, timings on the manual clock, the
// Photos hand-off, the tutorial and the share row.

#include <gtest/gtest.h>

#include "Detail/DownStatusView.hpp"
#include "MineShare/MyTutorialViewController.hpp"
#include "Support/ShareTestSupport.hpp"

namespace {

// Each test gets a fresh controller on screen as root. Toasts and pop-ups are added to its view by
// hand, so superview() tells whether one has removed itself.
class DownStatusViewTest : public ShareTest {
protected:
    void SetUp() override {
        ShareTest::SetUp();
        root = std::make_shared<UIViewController>();
        show(root);
    }
    void TearDown() override {
        // The tutorial test ends with a controller still presented. It is dismissed without
        // animation, and the extra second lets removals that are still pending run before the base
        // fixture is taken down.
        if (root->presentedViewController()) root->dismissViewControllerAnimated(false, nullptr);
        advance(1);
        ShareTest::TearDown();
    }
    DownStatusViewPtr popUp() {
        auto view = DownStatusView::initDownStatusCombainWithFrame(root->view()->bounds(), root, kPictureURL);
        root->view()->addSubview(view);
        return view;
    }
    // Starts from the subview's own bounds, so the result is in card coordinates whichever view
    // the subview sits in.
    static CGRect inCard(const DownStatusViewPtr& view, const UIViewPtr& sub) {
        return sub->convertRectToView(sub->bounds(), view->statusContentV.get());
    }

    UIViewControllerPtr root;
};

TEST_F(DownStatusViewTest, ToastShowsItsTextWithTheIconOfItsOutcomeAndGoesAfterItsTime) {
    struct Case {
        bool status;
        const char* text;
        const char* icon;
    };
    // The last row passes status true with a failure text and still expects the failure icon, so
    // the flag alone does not decide the outcome.
    for (const Case& c : {Case{true, "下载成功", DownStatusView::kSuccessIconName},
                          Case{true, "已保存到相册", DownStatusView::kSuccessIconName},
                          Case{false, "下载失败", DownStatusView::kFailureIconName},
                          Case{true, "保存失败", DownStatusView::kFailureIconName}}) {
        SCOPED_TRACE(c.text);
        const CGRect bounds = root->view()->bounds();
        auto toast = DownStatusView::initDownStatusInSuccessWithFrame(bounds, c.status, 1, c.text);
        root->view()->addSubview(toast);
        EXPECT_EQ(toast->frame(), bounds);
        // The 136 by 100 box is centred in the bounds: at a width of 375 its x would be (375 -
        // 136) / 2 = 119.5.
        EXPECT_EQ(toast->coverV->frame(),
                  CGRectMake((bounds.size.width - 136) / 2, (bounds.size.height - 100) / 2, 136, 100));
        EXPECT_EQ(toast->statusLab->text(), c.text);
        EXPECT_EQ(toast->statusLab->frame().size.width, 136);
        EXPECT_EQ(toast->statusIV->image(), UIImage::imageNamed(c.icon));
        // Wrapping one side in std::string compares the characters of the names; two bare const
        // char pointers would compare addresses.
        EXPECT_EQ(toast->statusSuccess, std::string(c.icon) == DownStatusView::kSuccessIconName);
        const CGRect icon = toast->statusIV->frame();
        EXPECT_DOUBLE_EQ(CGRectGetMidY(icon), 42);
        // 68 is half the box's width of 136, so the icon is centred across it.
        EXPECT_DOUBLE_EQ(CGRectGetMidX(icon), 68);
        EXPECT_DOUBLE_EQ(toast->statusLab->frame().origin.y, CGRectGetMaxY(icon) + 11);
        // The toast was given one second: it is still up at 0.9 and gone at 1.1.
        advance(0.9);
        EXPECT_EQ(toast->superview(), root->view());
        advance(0.2);
        EXPECT_FALSE(toast->superview()) << "gone at once, without a fade";
        EXPECT_TRUE(toast->isHidden());
    }
}

TEST_F(DownStatusViewTest, PopUpLaysOutTheCardAndTheShareRow) {
    auto view = popUp();
    const CGRect bounds = root->view()->bounds();
    EXPECT_EQ(view->statusContentV->frame(),
              CGRectMake((bounds.size.width - 337) / 2, (bounds.size.height - 390) / 2, 337, 390));
    EXPECT_EQ(view->coverV->frame(), bounds);
    EXPECT_EQ(view->topLab->text(), "已下载到相册");
    EXPECT_EQ(view->jumpToAlbumBtn->currentTitle(), "去相册设置");
    EXPECT_EQ(view->setTutorialBtn->currentTitle(), "设置教程");
    EXPECT_EQ(view->bottomLab->text(), "好看的壁纸，要分享给最好的朋友~");

    EXPECT_DOUBLE_EQ(view->jumpToAlbumBtn->frame().origin.x, 95);
    EXPECT_DOUBLE_EQ(view->jumpToAlbumBtn->frame().origin.y, CGRectGetMaxY(view->topLab->frame()) + 30);
    EXPECT_DOUBLE_EQ(view->setTutorialBtn->frame().origin.x,
                     CGRectGetMaxX(view->jumpToAlbumBtn->frame()) + 10);
    // The two buttons line up by their bottom edges, so their heights may differ.
    EXPECT_DOUBLE_EQ(CGRectGetMaxY(view->setTutorialBtn->frame()),
                     CGRectGetMaxY(view->jumpToAlbumBtn->frame()));
    EXPECT_DOUBLE_EQ(view->lineIV->frame().origin.y, CGRectGetMaxY(view->jumpToAlbumBtn->frame()) + 22);

    const UIButtonPtr row[] = {view->wechatBtn, view->wechatCircleFriendBtn, view->qqBtn,
                               view->qqCircleFriendBtn};
    const UILabelPtr captions[] = {view->wechatLab, view->wechatCircleFriendLab, view->qqLab,
                                   view->qqCircleFriendLab};
    const char* texts[] = {"微信", "朋友圈", "QQ", "QQ空间"};
    // Four 50-point buttons leave 337 - 200 = 137 points of the card, split into five equal gaps
    // of 27.4. Each button therefore starts 77.4 after the one before: 27.4, 104.8, 182.2, 259.6.
    const double xs[] = {27.4, 104.8, 182.2, 259.6};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(texts[i]);
        const CGRect frame = inCard(view, row[i]);
        // Tenths have no exact binary form, so the positions are compared with a tolerance.
        EXPECT_NEAR(frame.origin.x, xs[i], 1e-9);
        EXPECT_EQ(frame.size, (CGSize{50, 50}));
        EXPECT_DOUBLE_EQ(frame.origin.y, CGRectGetMaxY(view->bottomLab->frame()) + 18);
        EXPECT_EQ(captions[i]->text(), texts[i]);
        EXPECT_NEAR(CGRectGetMidX(captions[i]->frame()), CGRectGetMidX(frame), 1e-9);
        EXPECT_DOUBLE_EQ(captions[i]->frame().origin.y, CGRectGetMaxY(frame) + 5);
    }
    // The share view already holds the picture's address while it is still hidden.
    EXPECT_TRUE(view->shareV->isHidden());
    EXPECT_EQ(view->shareV->shareImgStr, kPictureURL);
}

TEST_F(DownStatusViewTest, CloseRemovesAtOnceAndEveryOtherButtonOneSecondLater) {
    auto closed = popUp();
    closed->closeBtn->sendActionsForControlEvents(UIControlEventTouchUpInside);
    EXPECT_FALSE(closed->superview());

    auto album = popUp();
    album->jumpToAlbumBtn->sendActionsForControlEvents(UIControlEventTouchUpInside);
    EXPECT_EQ(HandOff::recordedURLs(), std::vector<std::string>{"photos-redirect://"});
    // The second tap comes at 0.9 seconds and the view is gone at 1.1, so the removal counts from
    // the first tap and is not put off by the second.
    advance(0.9);
    EXPECT_TRUE(album->superview());
    album->jumpToAlbumBtn->sendActionsForControlEvents(UIControlEventTouchUpInside);
    advance(0.2);
    EXPECT_FALSE(album->superview());
    // Lets the second tap's own delay run out on a view that has already been removed; the count
    // then shows that no further hand-off came from it.
    advance(1);
    EXPECT_EQ(HandOff::recordedURLs().size(), 2u) << "a second tap within the second hands off again";

    auto tutorial = popUp();
    tutorial->setTutorialBtn->sendActionsForControlEvents(UIControlEventTouchUpInside);
    // The cast gives null for any other kind of controller, so the assertion checks both that
    // something is presented and what it is.
    auto presented = std::dynamic_pointer_cast<MyTutorialViewController>(root->presentedViewController());
    ASSERT_TRUE(presented);
    EXPECT_EQ(presented->modalPresentationStyle, UIModalPresentationStyle::FullScreen);
    EXPECT_TRUE(tutorial->superview()) << "the pop-up under it stays for a second";
    advance(1.1);
    EXPECT_FALSE(tutorial->superview());
}

TEST_F(DownStatusViewTest, ShareRowSendsTheComposedImageOrSaysTheAppIsMissing) {
    auto view = popUp();
    view->wechatBtn->sendActionsForControlEvents(UIControlEventTouchUpInside);
    advance(1.1);
    EXPECT_FALSE(view->superview());
    view = popUp();
    view->wechatCircleFriendBtn->sendActionsForControlEvents(UIControlEventTouchUpInside);
    // The second pop-up is not waited for: two are up together here, and the one advance below
    // covers both shares.
    view = popUp();
    view->qqBtn->sendActionsForControlEvents(UIControlEventTouchUpInside);
    advance(1.1);
    const auto sent = ShareOutbox::recorded();
    // Stops the test here if a share is missing, since the lines below index the list.
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].target, "wechat");
    EXPECT_EQ(sent[0].scene, std::optional<int>(0));
    // The two WeChat buttons differ in the scene they send: 0 for the chat button, 1 for the
    // friend circle.
    EXPECT_EQ(sent[1].scene, std::optional<int>(1));
    EXPECT_EQ(sent[2].target, "qq");
    EXPECT_GT(sent[0].imageSize, 0u);

    // With the apps set this way the last button leads to the alert about QQ, and the record stays
    // at three shares.
    setApps(true, false);
    view = popUp();
    view->qqCircleFriendBtn->sendActionsForControlEvents(UIControlEventTouchUpInside);
    ASSERT_TRUE(ShareMgr::lastAlert());
    EXPECT_EQ(ShareMgr::lastAlert()->message(), "您当前未安装QQ客户端，请安装后重试");
    advance(1.1);
    EXPECT_FALSE(view->superview()) << "the pop-up still closes";
    EXPECT_EQ(ShareOutbox::recorded().size(), 3u);
}

TEST_F(DownStatusViewTest, APopUpDoesNotKeepItsScreenAlive) {
    std::weak_ptr<UIViewController> weak;
    DownStatusViewPtr view;
    {
        // The controller's only lasting owner is this inner scope, so the weak pointer expires at
        // its end unless the pop-up holds a strong reference.
        auto detail = std::make_shared<UIViewController>();
        weak = detail;
        view = DownStatusView::initDownStatusCombainWithFrame(root->view()->bounds(), detail, kPictureURL);
    }
    EXPECT_TRUE(weak.expired());
    // Called directly with the controller already gone: the action has to cope with that and must
    // not fall back to the root controller.
    view->tapSetTutorialBtnAction();
    EXPECT_FALSE(root->presentedViewController()) << "nothing to present from";
}

}  // namespace
