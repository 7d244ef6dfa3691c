// The tool manager's alerts, HUDs and toasts, the short toast, and the once-per-version rating request.

#include <gtest/gtest.h>

#include <functional>

#include "Common/SVProgressHUDCategory.hpp"
#include "Common/ToolMgr.hpp"
#include "Foundation/NSBundle.hpp"
#include "Support/ShellTestSupport.hpp"
#include "UIKit/MBProgressHUD.hpp"
#include "UIKit/UIAlertView.hpp"

namespace {

// The fixture offers three distinct places where a HUD can attach: the window, the root
// controller's view and screenView, a smaller view inside it. Tests tell them apart by comparing
// the HUD's superview.
class ToolMgrHUDTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        root = std::make_shared<UIViewController>();
        show(root);
        screenView = std::make_shared<UIView>(CGRectMake(0, 100, 375, 500));
        root->view()->addSubview(screenView);
    }
    // The pointer serves only for identity checks; it is null while the shared HUD is attached to
    // no view.
    static UIView* hudSuperview() { return SVProgressHUD::sharedView()->superviewPtr(); }

    UIViewControllerPtr root;
    UIViewPtr screenView;
};

// The call is stored as a function so that it runs inside the loop, after the shared HUD has been
// reset, and not while the table is being built. The times are in seconds.
struct ToastCase {
    const char* name;
    std::function<void()> show;
    double minimum, maximum;
    SVProgressHUDStyle style;
};

TEST_F(ToolMgrHUDTest, EachToastSetsItsDisplayTimesAndStyle) {
    const ToastCase cases[] = {
        {"short toast", [] { SVProgressHUDCategory::SVProgressHUDShowRoundRectMsg("网络丢失啦~", nullptr); },
         1, 1.5, SVProgressHUDStyle::Dark},
        {"dark toast", [] { ToolMgr::showRoundRectSVProgressHUDWithMsg("已保存", nullptr); }, 1, 1.5,
         SVProgressHUDStyle::Dark},
        {"light toast", [this] { ToolMgr::SVPRectBoundShowWithMsg("已收藏", screenView); }, 2, 2.5,
         SVProgressHUDStyle::Light},
        {"success mark", [] { ToolMgr::showCompletionInSVProgresssWithHint("完成"); }, 3, 3,
         SVProgressHUDStyle::Light},
    };
    for (const auto& c : cases) {
        // The HUD is shared and keeps its settings between calls. Resetting it makes each toast
        // set its own times and style instead of passing on those of the case before.
        SVProgressHUD::reset();
        c.show();
        advance(0);  // the success mark is shown from the main queue
        EXPECT_TRUE(SVProgressHUD::isVisible()) << c.name;
        EXPECT_EQ(SVProgressHUD::minimumDismissTimeInterval(), c.minimum) << c.name;
        EXPECT_EQ(SVProgressHUD::maximumDismissTimeInterval(), c.maximum) << c.name;
        EXPECT_EQ(SVProgressHUD::defaultStyle(), c.style) << c.name;
        // Gone once its maximum and the fade have passed.
        advance(c.maximum + SVProgressHUD::kFadeOutAnimationDuration + 0.1);
        EXPECT_FALSE(SVProgressHUD::isVisible()) << c.name;
        // Being invisible is not enough: the HUD must also have left its superview, so it cannot
        // linger over the screen.
        EXPECT_EQ(hudSuperview(), nullptr) << c.name;
    }
}

TEST_F(ToolMgrHUDTest, TheSuccessMarkStaysExactlyThreeSeconds) {
    ToolMgr::showCompletionInSVProgresssWithHint("设置成功");
    EXPECT_FALSE(SVProgressHUD::isVisible());  // shown from the main queue
    advance(0);
    EXPECT_EQ(SVProgressHUD::sharedView()->statusLabel()->text(), "设置成功");
    // The checks bracket the limit: still visible at 2.95 s, gone at 3.05 s. Minimum and maximum
    // are both 3 for this mark, so the length of the text cannot change the time.
    advance(2.95);
    EXPECT_TRUE(SVProgressHUD::isVisible());
    advance(0.1);
    EXPECT_FALSE(SVProgressHUD::isVisible());
}

TEST_F(ToolMgrHUDTest, AfterTheLightToastLaterHUDsShowInTheDefaultContainer) {
    // The light toast points the shared HUD at the caller's view, and that setting outlives the
    // toast. Each call listed here must clear it, or its HUD would appear inside a view that may
    // no longer be on screen.
    const std::pair<const char*, std::function<void()>> later[] = {
        {"short toast", [] { SVProgressHUDCategory::SVProgressHUDShowRoundRectMsg("网络丢失啦~", nullptr); }},
        {"dark toast", [] { ToolMgr::showRoundRectSVProgressHUDWithMsg("已保存", nullptr); }},
        {"spinner", [] { ToolMgr::showLoadingUseSVProgress(); }},
        {"spinner with status", [] { ToolMgr::showLoadingUseSVProgressWithStatus("下载中..."); }},
        {"progress", [] { ToolMgr::showLoadingPrgoressUseSVProgressWithFloat(0.5f); }},
        {"progress with status", [] { ToolMgr::showLoadingPrgoressUseSVProgressWithFloat(0.5f, "50%"); }},
        {"success mark", [] { ToolMgr::showCompletionInSVProgresssWithHint("完成"); }},
    };
    for (const auto& [name, showLater] : later) {
        ToolMgr::SVPRectBoundShowWithMsg("已收藏", screenView);
        advance(0);
        EXPECT_EQ(hudSuperview(), screenView.get()) << name;
        showLater();
        // Some of these calls show the HUD from the main queue, so the container is examined only
        // after queued work has run.
        advance(0);
        EXPECT_EQ(SVProgressHUD::containerView(), nullptr) << name;
        EXPECT_EQ(hudSuperview(), window.get()) << name;
        // The spinners and progress HUDs do not time out by themselves. Dismissing and waiting a
        // second gives the next pass a HUD that is no longer attached.
        SVProgressHUD::dismiss();
        advance(1);
    }
}

TEST_F(ToolMgrHUDTest, TheLightToastWithoutAViewShowsInTheKeyWindowsRootView) {
    // Without a view the container falls back to the view of the key window's root controller,
    // here the one the fixture has shown. The HUD is not attached to the window directly, as the
    // other toasts are.
    ToolMgr::SVPRectBoundShowWithMsg("已取消收藏", nullptr);
    advance(0);
    EXPECT_EQ(hudSuperview(), root->view().get());
    EXPECT_EQ(SVProgressHUD::sharedView()->statusLabel()->text(), "已取消收藏");
}

TEST_F(ToolMgrHUDTest, TheDarkToastKeepsItsViewAsExtensionOnly) {
    ToolMgr::showRoundRectSVProgressHUDWithMsg("已保存", screenView);
    advance(0);
    // The view passed in is recorded as the extension view but does not become the container, so
    // the HUD still attaches to the window. This differs from the light toast, where the same
    // argument decides the superview.
    EXPECT_EQ(SVProgressHUD::extensionView(), screenView);
    EXPECT_EQ(hudSuperview(), window.get());
    EXPECT_EQ(SVProgressHUD::sharedView()->imageView()->image(), nullptr);
}

TEST_F(ToolMgrHUDTest, HidingTheSharedHUDHopsToTheMainQueue) {
    ToolMgr::showLoadingUseSVProgressWithStatus("加载中");
    ToolMgr::hiddenLoadingUseSVProgress();
    // Hiding is queued rather than immediate, so code that runs straight after the call still
    // finds the HUD on screen.
    EXPECT_TRUE(SVProgressHUD::isVisible());
    advance(0);
    EXPECT_FALSE(SVProgressHUD::isVisible());

    ToolMgr::showLoadingUseSVProgress();
    ToolMgr::hiddenLoadingUseSVProgressWithDelay(2);
    // The two checks fall either side of the 2 s delay: visible at 1.9 s, gone at 2.1 s.
    advance(1.9);
    EXPECT_TRUE(SVProgressHUD::isVisible());
    advance(0.2);
    EXPECT_FALSE(SVProgressHUD::isVisible());
}

TEST_F(ToolMgrHUDTest, ViewAttachedSpinnersShowAndHidePerView) {
    ToolMgr::showHUDForView(screenView, false);
    // These spinners belong to a view rather than to the shared HUD, so they are looked up through
    // the view they were attached to.
    auto hud = MBProgressHUD::HUDForView(screenView);
    ASSERT_NE(hud, nullptr);
    EXPECT_EQ(hud->mode(), MBProgressHUDMode::Indeterminate);
    ToolMgr::hiddenHUDForView(screenView, false);
    advance(0.5);
    EXPECT_EQ(MBProgressHUD::HUDForView(screenView), nullptr);

    // The clear style: no visible box, touches pass, and gone from the view once hidden.
    ToolMgr::showHUDBlackStyleForView(screenView, false);
    hud = MBProgressHUD::HUDForView(screenView);
    ASSERT_NE(hud, nullptr);
    EXPECT_EQ(hud->bezelView()->style(), MBProgressHUDBackgroundStyle::SolidColor);
    EXPECT_EQ(hud->bezelView()->color()->alpha(), 0);
    EXPECT_FALSE(hud->isUserInteractionEnabled());
    ToolMgr::hiddenHUDForView(screenView, false);
    advance(0.5);
    // The test still holds the object, so it is the HUD's own superview that shows it was
    // detached.
    EXPECT_EQ(hud->superviewPtr(), nullptr);
}

TEST_F(ToolMgrHUDTest, TheHintShowsTextOnTheMainWindowForThreeSeconds) {
    ToolMgr::showHint("请先授权相册");
    auto hud = MBProgressHUD::HUDForView(window);
    // The hint takes no view argument, so finding it through the window proves where it was
    // attached.
    ASSERT_NE(hud, nullptr);
    EXPECT_EQ(hud->mode(), MBProgressHUDMode::Text);
    EXPECT_EQ(hud->label()->text(), "请先授权相册");
    EXPECT_EQ(hud->margin(), 10);
    EXPECT_EQ(hud->offset().y, 0);
    EXPECT_FALSE(hud->isUserInteractionEnabled());
    advance(2.9);
    EXPECT_EQ(hud->superviewPtr(), window.get());
    // The 3 s run from the moment of showing, and the hide animation comes on top. At 2.9 s the
    // hint is still attached; it is checked again 0.1 s after display time and animation are both
    // over.
    advance(0.1 + MBProgressHUD::kAnimationDuration + 0.1);
    EXPECT_EQ(hud->superviewPtr(), nullptr);

    ToolMgr::showCompletionInMBProgressHUD("完成");
    // The hint has left the window by now, so this lookup can only return the new HUD.
    hud = MBProgressHUD::HUDForView(window);
    ASSERT_NE(hud, nullptr);
    EXPECT_EQ(hud->mode(), MBProgressHUDMode::CustomView);
    EXPECT_TRUE(hud->isSquare());
    auto* mark = dynamic_cast<UIImageView*>(hud->customView().get());
    ASSERT_NE(mark, nullptr);
    ASSERT_NE(mark->image(), nullptr);
    // A template image is drawn in the tint colour, with only its shape taken from the file.
    EXPECT_EQ(mark->image()->renderingMode(), UIImageRenderingMode::AlwaysTemplate);
}

TEST_F(ToolMgrHUDTest, TheOldAlertShowsItsButtonsAndOnlyCloses) {
    // The alert needs no view controller because it opens a window of its own. Counting beforehand
    // shows that exactly one was added, and the last in the list must be at alert level to lie
    // above the app's window.
    const std::size_t before = UIWindow::windows().size();
    ToolMgr::showAlertViewWithoutVCTitle("提示", "保存失败", "确定", "");
    advance(1);
    EXPECT_TRUE(onScreen("提示"));
    EXPECT_TRUE(onScreen("保存失败"));
    EXPECT_TRUE(onScreen("确定"));
    EXPECT_EQ(UIWindow::windows().size(), before + 1);
    EXPECT_EQ(UIWindow::windows().back()->windowLevel(), UIWindowLevelAlert);

    // The first alert has not been closed at this point, so the second must show its buttons while
    // another is still open.
    ToolMgr::showAlertViewWithoutVCTitle("提示", "去设置", "好的", "取消");
    advance(1);
    EXPECT_TRUE(onScreen("取消"));
}

class ToolMgrRatingTest : public ShellTest {
protected:
    void TearDown() override {
        NSBundle::mainBundle().infoDictionary()["CFBundleShortVersionString"] = version;
        ShellTest::TearDown();
    }
    // The version is read when the fixture is constructed, before a step overwrites it, so that
    // TearDown can restore the bundle's real value for later tests.
    std::string version = ToolMgr::getAppVersion();
};

TEST_F(ToolMgrRatingTest, TheAutomaticRequestIsMadeOncePerVersionAndManualOnesAlways) {
    // requestsAfter is the running total since the start of the test, not the number added by the
    // step. An unchanged total, such as 1 and then 1, means that the step asked for nothing.
    struct Step {
        const char* version;
        bool manual;
        int requestsAfter;
    };
    const Step steps[] = {
        {"3.2.0", false, 1}, {"3.2.0", false, 1},  // once for this version
        {"3.2.0", true, 2},  {"3.2.0", true, 3},   // manual requests every time
        {"3.3.0", false, 4}, {"3.3.0", false, 4},  // once more after an update
    };
    for (const auto& step : steps) {
        // The version is replaced before each call, so changing the bundle entry is all it takes
        // to act out an update.
        NSBundle::mainBundle().infoDictionary()["CFBundleShortVersionString"] = step.version;
        ToolMgr::systemRateInAppWithIsManual(step.manual);
        EXPECT_EQ(SKStoreReviewController::requestCount(), step.requestsAfter) << step.version << step.manual;
    }
    auto& defaults = NSUserDefaults::standardUserDefaults();
    // The flag's key starts with the version, which gives each version its own flag: the one for
    // 3.2.0 stays set after the update and does not hold back the request for 3.3.0.
    EXPECT_TRUE(defaults.boolForKey("3.2.0-rateviewkey"));
    EXPECT_TRUE(defaults.boolForKey("3.3.0-rateviewkey"));

    // The flag survives a restart (it is on disk).
    NSUserDefaults::resetStandardUserDefaults();
    // The bundle still says 3.3.0, whose flag has to be read back after the reset. If it were
    // lost, this automatic request would raise the total to 5.
    ToolMgr::systemRateInAppWithIsManual(false);
    EXPECT_EQ(SKStoreReviewController::requestCount(), 4);
}

}  // namespace
