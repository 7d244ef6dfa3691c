// The web page screen against a loopback server (overlay, failure message, bar shown and hidden) and
// the feedback form (empty input, success and failure, the button while sending, page views).

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>

#include "Common/Html5ViewController.hpp"
#include "Common/SuggestViewController.hpp"
#include "Common/UIBaseNavigationController.hpp"
#include "Support/ShellTestSupport.hpp"
#include "Platform/Network/LoopbackServer.hpp"
#include "Support/TestSupport.hpp"
#include "UIKit/UIAlertController.hpp"

namespace {

using json = nlohmann::json;

class WebScreenTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        auto& s = server.server;
        s.Get("/page", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("<html><body><h1>隐私政策</h1><p>我们不收集任何信息。</p></body></html>",
                            "text/html; charset=utf-8");
        });
        s.Get("/truncated", [](const httplib::Request&, httplib::Response& res) {
            // The response announces 1000 bytes but delivers only the 10 of "<p>partial". The
            // provider is then asked again at offset 10 and returns false, which ends the
            // connection and makes the load fail after it has begun.
            res.set_content_provider(1000, "text/html", [](size_t offset, size_t, httplib::DataSink& sink) {
                if (offset > 0) return false;
                sink.write("<p>partial", 10);
                return true;
            });
        });
        s.Post(R"(/common/.*)", [this](const httplib::Request&, httplib::Response& res) {
            // The request is counted before it is held, so a test can see it while its answer is
            // still outstanding.
            ++feedbackRequests;
            if (holdFeedback) server.holdAtGate();
            // The answer is built after the gate, from the value the test has put in
            // feedbackAnswer; tests change it before they tap the button.
            res.set_content(feedbackAnswer.dump(), "application/json");
        });
        server.start();
        BuildSettings::setBackendOverride(server.url(""));

        root = std::make_shared<UIViewController>();
        navigation = UIBaseNavigationController::initWithRootViewController(root);
        // The root hides the bar, so a pushed page has to show it and hide it again on leaving;
        // the tests check both.
        navigation->setNavigationBarHidden(true);
        show(navigation);
    }
    void TearDown() override {
        // A handler may still be waiting at the gate, for example when a test ended early; it has
        // to be let go before the server can finish. Work already queued for the main queue runs
        // while the controllers still exist.
        server.openGate();
        RunLoop::main().drain();
        navigation.reset();
        root.reset();
        ShellTest::TearDown();
    }

    std::shared_ptr<Html5ViewController> openPage(const std::string& url) {
        auto page = std::make_shared<Html5ViewController>();
        page->setTitle("隐私政策");
        // The title and address are set before the push, because pushing brings up the view and
        // with it the load.
        page->requestUrl = url;
        navigation->pushViewController(page, false);
        advance(0);
        return page;
    }
    void waitForLoad(const std::shared_ptr<Html5ViewController>& page) {
        // The load runs against a real server, so this waits for the web view's own state and not
        // for a fixed time.
        waitUntil([&] { return !page->webView()->isLoading(); });
        advance(0);  // the overlay leaves from the main queue
    }

    LoopbackServer server;
    // Raised on the server's threads and read by the test, hence atomic; the same holds for the
    // flag below, in the other direction.
    std::atomic<int> feedbackRequests{0};
    std::atomic<bool> holdFeedback{false};
    json feedbackAnswer = {{"code", 0}};
    UIViewControllerPtr root;
    UIBaseNavigationControllerPtr navigation;
};

TEST_F(WebScreenTest, ThePageShowsUnderTheBarAndTheOverlayLeavesOnceLoaded) {
    auto page = openPage(server.url("/page"));
    EXPECT_EQ(page->title(), "隐私政策");
    EXPECT_FALSE(navigation->isNavigationBarHidden());
    // The test keeps its own reference, because the page clears its pointer once the overlay
    // leaves and the overlay's superview is checked after that.
    auto overlay = page->lottieLoadingView;
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->superviewPtr(), page->view().get());
    EXPECT_EQ(page->view()->subviews().back(), overlay);  // above the page while it loads
    // The status and navigation bars take 88 points on this 812 point screen, which leaves 724 for
    // the page.
    EXPECT_EQ(page->webView()->frame(), CGRectMake(0, 88, 375, 812 - 88));

    waitForLoad(page);
    EXPECT_EQ(overlay->superviewPtr(), nullptr);
    EXPECT_EQ(page->lottieLoadingView, nullptr);
    // The heading and the paragraph are separate blocks, so the text has a line break between
    // them.
    EXPECT_EQ(page->webView()->textContent(), "隐私政策\n我们不收集任何信息。");
    EXPECT_FALSE(SVProgressHUD::isVisible());

    navigation->popViewControllerAnimated(false);
    advance(0);
    EXPECT_TRUE(navigation->isNavigationBarHidden());
}

TEST_F(WebScreenTest, TheWebViewStartsLowerOnScreensWithoutANotch) {
    useProfile("8");
    // The window made in SetUp belongs to the previous profile. It is released first, and the
    // navigation is built anew so that its layout uses the new screen size.
    window.reset();
    navigation =
        UIBaseNavigationController::initWithRootViewController(root = std::make_shared<UIViewController>());
    show(navigation);
    auto page = openPage(server.url("/page"));
    // Without a notch the bars take 64 points, so 603 of the 667 remain.
    EXPECT_EQ(page->webView()->frame(), CGRectMake(0, 64, 375, 667 - 64));
    waitForLoad(page);
}

TEST_F(WebScreenTest, AFailedLoadEarlyOrLateRemovesTheOverlayAndSaysSo) {
    // The two failures reach the page at different stages: a refused connection before any
    // content, a broken answer after content has started to arrive.
    const std::string cases[] = {
        "http://127.0.0.1:" + std::to_string(closedPort()) + "/page",  // no answer at all
        server.url("/truncated"),                                      // the answer broke off
    };
    for (const auto& url : cases) {
        // A message left by the first case would satisfy the checks of the second, so the HUD
        // starts hidden each time.
        SVProgressHUD::reset();
        auto page = std::make_shared<Html5ViewController>();
        page->setTitle("隐私政策");
        page->requestUrl = url;
        navigation->pushViewController(page, false);
        // Taken before the run loop turns: a refused connection can fail the load at the first turn.
        auto overlay = page->lottieLoadingView;
        ASSERT_NE(overlay, nullptr);
        advance(0);
        waitForLoad(page);
        EXPECT_EQ(overlay->superviewPtr(), nullptr) << url;
        EXPECT_TRUE(SVProgressHUD::isVisible()) << url;
        EXPECT_EQ(SVProgressHUD::sharedView()->statusLabel()->text(),
                  Html5ViewController::kLoadFailedMessage);
        navigation->popViewControllerAnimated(false);
        advance(2);
    }
}

TEST_F(WebScreenTest, LeavingDuringALoadStopsItQuietly) {
    // The handler is held at the gate, so the load cannot finish before the page has been left.
    server.server.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
        server.holdAtGate();
        res.set_content("<p>late</p>", "text/html");
    });
    std::weak_ptr<Html5ViewController> weak;
    {
        // The inner scope drops the test's own reference; after the pop, only something still tied
        // to the load could keep the page alive.
        auto page = openPage(server.url("/slow"));
        weak = page;
        EXPECT_TRUE(page->webView()->isLoading());
        navigation->popViewControllerAnimated(false);
        advance(0);
    }
    // The page has to be gone while the server is still holding the answer, so a running load must
    // not own its page.
    EXPECT_TRUE(weak.expired());
    server.openGate();
    // Time passes after the late answer is released, giving a wrongly surviving callback the
    // chance to show a message.
    advance(0.5);
    EXPECT_FALSE(SVProgressHUD::isVisible());
}

class FeedbackTest : public WebScreenTest {
protected:
    std::shared_ptr<SuggestViewController> openFeedback() {
        auto feedback = std::make_shared<SuggestViewController>();
        navigation->pushViewController(feedback, false);
        advance(0);
        return feedback;
    }
    static std::shared_ptr<UIAlertController> alertOf(const UIViewControllerPtr& controller) {
        // The cast gives null both when nothing is presented and when the presented controller is
        // no alert, so it can be used as a wait condition.
        return std::dynamic_pointer_cast<UIAlertController>(controller->presentedViewController());
    }
    void tapOK(const std::shared_ptr<UIAlertController>& alert) {
        // The alert must offer exactly one button. A failed assertion returns from this helper
        // only, and the calling test goes on.
        const auto buttons = alert->actionButtons();
        ASSERT_EQ(buttons.size(), 1u);
        ASSERT_EQ(alert->actions()[0]->title(), "好的");
        static_cast<UIControl&>(*buttons[0]).sendActionsForControlEvents(UIControlEventTouchUpInside);
        // The clock moves on so that the dismissal and whatever the action starts can finish
        // before the caller checks the screen.
        advance(1);
    }
};

TEST_F(FeedbackTest, LayoutAndPageViews) {
    auto feedback = openFeedback();
    EXPECT_FALSE(navigation->isNavigationBarHidden());
    EXPECT_EQ(feedback->alertLab->text(), "请输入你的建议");
    // 103 is 15 points below the 88 taken by the bars.
    EXPECT_EQ(feedback->alertLab->frame().origin, CGPointMake(12, 103));
    // 351 is the screen width of 375 less a margin of 12 on both sides; the vertical position
    // follows from the label above.
    EXPECT_EQ(feedback->sugTV->frame(),
              CGRectMake(12, CGRectGetMaxY(feedback->alertLab->frame()) + 11, 351, 157));
    EXPECT_EQ(feedback->commitBtn->frame(),
              CGRectMake((375 - 169) / 2.0, CGRectGetMaxY(feedback->sugTV->frame()) + 15, 169, 41));
    EXPECT_EQ(feedback->commitBtn->titleForState(UIControlStateNormal), "提交反馈");

    navigation->popViewControllerAnimated(false);
    advance(0);
    EXPECT_TRUE(navigation->isNavigationBarHidden());
    std::vector<std::pair<AnalyticsRecord::Kind, std::string>> pages;
    // Other analytics events are filtered out, so the comparison covers only page views, in the
    // order they were recorded.
    for (const auto& record : UmengAnalytics::recordedEvents())
        if (record.kind != AnalyticsRecord::Kind::Event) pages.emplace_back(record.kind, record.page);
    const std::vector<std::pair<AnalyticsRecord::Kind, std::string>> expected{
        {AnalyticsRecord::Kind::PageBegin, "意见反馈页"}, {AnalyticsRecord::Kind::PageEnd, "意见反馈页"}};
    EXPECT_EQ(pages, expected);
}

TEST_F(FeedbackTest, AnEmptyTextGetsAnAlertAndSendsNothing) {
    auto feedback = openFeedback();
    feedback->commitBtn->sendActionsForControlEvents(UIControlEventTouchUpInside);
    advance(1);
    auto alert = alertOf(feedback);
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->title(), " ");
    EXPECT_EQ(alert->message(), "您输入为空");
    tapOK(alert);
    // The root and the form: dismissing this alert does not go back, unlike the one after a
    // successful send.
    EXPECT_EQ(navigation->viewControllers().size(), 2u);  // stays
    EXPECT_EQ(feedbackRequests, 0);
}

TEST_F(FeedbackTest, ASentFeedbackThanksAndGoesBack) {
    auto feedback = openFeedback();
    feedback->sugTV->setText("壁纸 很好看");
    // The answer is held before the first tap; otherwise the success alert could appear before the
    // second tap is made.
    holdFeedback = true;
    feedback->commitBtn->sendActionsForControlEvents(UIControlEventTouchUpInside);
    // The button stays enabled while the text is on its way; a second tap sends it again.
    EXPECT_TRUE(feedback->commitBtn->isEnabled());
    // Waiting for the first arrival makes sure that the second tap happens while a request is
    // under way.
    waitUntil([&] { return server.arrivals() == 1; });
    feedback->commitBtn->sendActionsForControlEvents(UIControlEventTouchUpInside);
    waitUntil([&] { return server.arrivals() == 2; });
    // Both requests are still held here; they already count because the handler raises the counter
    // before it waits.
    EXPECT_EQ(feedbackRequests, 2);
    server.openGate();
    waitUntil([&] { return alertOf(feedback) != nullptr; });
    advance(1);
    auto alert = alertOf(feedback);
    EXPECT_EQ(alert->title(), "反馈成功");
    EXPECT_EQ(alert->message(), "感谢您的反馈");
    EXPECT_TRUE(feedback->commitBtn->isEnabled());
    tapOK(alert);
    // Although the text was sent twice, confirming one alert is enough to return to the root.
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
}

TEST_F(FeedbackTest, AFailedSendSaysSoAndKeepsTheText) {
    // This still travels as an ordinary HTTP answer; the non-zero code in the body is what makes
    // the send a failure.
    feedbackAnswer = {{"code", 1}, {"msg", "error"}};
    auto feedback = openFeedback();
    feedback->sugTV->setText("闪退了");
    feedback->commitBtn->sendActionsForControlEvents(UIControlEventTouchUpInside);
    waitUntil([&] { return SVProgressHUD::isVisible(); });
    // Failure is announced through the HUD and success through an alert, so no alert may be
    // present here.
    EXPECT_EQ(alertOf(feedback), nullptr);
    EXPECT_TRUE(feedback->commitBtn->isEnabled());
    EXPECT_TRUE(SVProgressHUD::isVisible());
    EXPECT_EQ(SVProgressHUD::sharedView()->statusLabel()->text(), SuggestViewController::kSendFailedMessage);
    // The text and the screen stay, and the button is enabled, so the user can send again without
    // retyping.
    EXPECT_EQ(feedback->sugTV->text(), "闪退了");
    EXPECT_EQ(navigation->viewControllers().size(), 2u);
    // A single request shows that a failed send is not repeated automatically.
    EXPECT_EQ(feedbackRequests, 1);
}

}  // namespace
