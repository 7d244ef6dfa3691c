/*
 * Loads pages, pictures and failing answers from a loopback server into a web view and checks the
 * navigation events, text and layout that result. The server's handlers run off the main thread,
 * while the view reports to the recorder through the main queue, so a test has to turn the main
 * run loop before it reads events or script answers. For each test the fixture registers the
 * paths, starts the server and connects a new view to a new recorder. One test holds answers at
 * the server's gate to keep a load in flight while it stops or replaces it.
 */
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "Foundation/RunLoop.hpp"
#include "Graphics/CGImage.hpp"
#include "Platform/Network/LoopbackServer.hpp"
#include "Support/TestSupport.hpp"
#include "UIKit/UIDevice.hpp"
#include "UIKit/WKWebView.hpp"

namespace {

// The script and noscript parts carry words of their own, such as "injected" and "Enable scripts",
// so one that leaks is visible in textContent. The uneven spaces and line breaks have to collapse:
// "Privacy   policy" becomes "Privacy policy", and the title, broken over two lines, becomes two
// words with one space.
const char* kPage = R"(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>  隐私
  政策 </title>
<style>body { color: red; }</style>
<script>document.write("injected");</script></head>
<body>
<h1>Privacy   policy</h1>
<p>We keep <b>nothing</b> &amp; share
nothing.</p>
<script>var secret = "script text";</script>
<noscript>Enable scripts</noscript>
<ul><li>First</li><li>Second<br>line</li></ul>
<div>Last <span>words</span></div>
</body></html>)";

// The delegate's calls as short texts, in order.
class NavigationRecorder : public WKNavigationDelegate {
public:
    std::vector<std::string> events;
    // Plain pointers, compared with the navigation that loadRequest returned. The recorder does
    // not keep the objects alive, so they are not for dereferencing later.
    std::vector<WKNavigation*> navigations;

    void webViewDidStartProvisionalNavigation(WKWebView&, WKNavigation* navigation) override {
        record("start", navigation);
    }
    void webViewDidFailProvisionalNavigation(WKWebView&, WKNavigation* navigation,
                                             const NSError& error) override {
        record("failProvisional " + std::to_string(error.code), navigation);
    }
    void webViewDidCommitNavigation(WKWebView&, WKNavigation* navigation) override {
        record("commit", navigation);
    }
    void webViewDidFinishNavigation(WKWebView& webView, WKNavigation* navigation) override {
        record("finish", navigation);
        loadingAtFinish = webView.isLoading();
    }
    void webViewDidFailNavigation(WKWebView&, WKNavigation* navigation, const NSError& error) override {
        record("fail " + std::to_string(error.code), navigation);
    }
    // Starts true so that a finish that never comes fails the check as surely as one that comes
    // while the view still says it is loading.
    bool loadingAtFinish = true;

private:
    // Adds to both lists, but loadAndWait trims events alone: entries at the same index belong
    // together only until the first trim.
    void record(std::string event, WKNavigation* navigation) {
        events.push_back(std::move(event));
        navigations.push_back(navigation);
    }
};

using Events = std::vector<std::string>;

class WKWebViewTest : public ManualClockTest {
protected:
    // The paths are registered before the server starts, so no request can arrive while the
    // handler table is being filled.
    void SetUp() override {
        ManualClockTest::SetUp();
        auto& s = server.server;
        s.Get("/page", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(kPage, "text/html; charset=utf-8");
        });
        s.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("<h1>Not Found</h1>", "text/html");
        });
        s.Get("/truncated", [](const httplib::Request&, httplib::Response& res) {
            // Promises 1000 bytes and sends 10, the length of the text written. The provider is
            // then asked again with offset 10 and returns false, which breaks the answer off after
            // its headers and first bytes have gone out.
            res.set_content_provider(1000, "text/html", [](size_t offset, size_t, httplib::DataSink& sink) {
                if (offset > 0) return false;
                sink.write("<p>partial", 10);
                return true;
            });
        });
        s.Get("/held", [this](const httplib::Request&, httplib::Response& res) {
            // Blocks this handler until a test opens the gate; other requests, such as the one for
            // /page, are still answered meanwhile.
            server.holdAtGate();
            res.set_content("<p>late</p>", "text/html");
        });
        s.Get("/agent", [](const httplib::Request& req, httplib::Response& res) {
            // Sends the agent back as plain text, so the view's textContent is exactly what the
            // request carried.
            res.set_content(req.get_header_value("User-Agent"), "text/plain");
        });
        s.Get("/picture.png", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(*encodePNG(CGImage::create(100, 50)), "image/png");
        });
        // The type promises a picture and the status is a success, so the failure comes from
        // decoding, after the commit.
        s.Get("/broken.png", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("not a picture", "image/png");
        });
        server.start();
        webView = std::make_shared<WKWebView>(CGRect{0, 0, 320, 480});
        webView->navigationDelegate = recorder;
    }
    // The view goes before the server it loads from. The device is shared by the whole process, so
    // the system version a test sets has to be undone here.
    void TearDown() override {
        webView.reset();
        UIDevice::currentDevice().reset();
        server.stop();
        ManualClockTest::TearDown();
    }

    // Loads and waits until the load has ended one way or another.
    void loadAndWait(const std::string& url) {
        // Events already recorded are counted first and cut off at the end, leaving those of this
        // load: with 2 before and 3 new, the first 2 are erased.
        const size_t before = recorder->events.size();
        webView->loadRequest(HTTPRequest::GET(url));
        // isLoading can turn false while events still wait on the main queue, so the drain has to
        // follow before they are read. A failed assertion here leaves this helper only; the
        // calling test goes on.
        ASSERT_TRUE(RunLoop::main().waitFor([&] { return !webView->isLoading(); }));
        RunLoop::main().drain();
        recorder->events.erase(recorder->events.begin(),
                               recorder->events.begin() + static_cast<long>(before));
    }

    LoopbackServer server;
    std::shared_ptr<NavigationRecorder> recorder = std::make_shared<NavigationRecorder>();
    WKWebViewPtr webView;
};

TEST_F(WKWebViewTest, APageStartsCommitsFinishesAndShowsItsTextWithoutScripts) {
    const std::string url = server.url("/page");
    auto navigation = webView->loadRequest(HTTPRequest::GET(url));
    EXPECT_TRUE(webView->isLoading());
    EXPECT_EQ(webView->URL(), url);
    EXPECT_TRUE(recorder->events.empty());  // events come on the main queue, never inside loadRequest
    ASSERT_TRUE(RunLoop::main().waitFor([&] { return recorder->events.size() == 3; }));
    // Three events have come; the drain gives a surplus fourth the chance to show up in the
    // comparison below.
    RunLoop::main().drain();

    EXPECT_EQ(recorder->events, (Events{"start", "commit", "finish"}));
    // The navigation returned by loadRequest is still held here, so equal addresses really mean
    // the same object for each event.
    for (auto* n : recorder->navigations) EXPECT_EQ(n, navigation.get());
    EXPECT_FALSE(recorder->loadingAtFinish);
    EXPECT_EQ(webView->title(), "隐私 政策");
    EXPECT_EQ(webView->textContent(),
              "Privacy policy\n"
              "We keep nothing & share nothing.\n"
              "First\n"
              "Second\n"
              "line\n"
              "Last words");

    // Shown in the scroll view, which can scroll through all of it.
    webView->layoutIfNeeded();
    UILabel* label = nullptr;
    for (auto& sub : webView->scrollView()->subviews()) {
        // Subviews of other kinds give null from the cast, and labels without text are passed
        // over.
        if (auto* l = dynamic_cast<UILabel*>(sub.get()); l && !l->text().empty()) label = l;
    }
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), webView->textContent());
    // The text has six lines, so a height above 5 × 16 = 80 points shows that the label was laid
    // out over several lines and not cut to one.
    EXPECT_GT(label->frame().size.height, 5 * 16.0);
    EXPECT_GE(webView->scrollView()->contentSize().height, CGRectGetMaxY(label->frame()));
    EXPECT_EQ(webView->scrollView()->frame(), webView->bounds());

    std::string title;
    webView->evaluateJavaScript("document.title;", [&](const nlohmann::json& result, const NSError* error) {
        EXPECT_EQ(error, nullptr);
        title = result.get<std::string>();
    });
    // The answer comes on the main queue and writes to a local variable by reference, so it must
    // be drained before the test ends.
    RunLoop::main().drain();
    EXPECT_EQ(title, "隐私 政策");
}

// What decides between the two kinds of failure is the commit, which comes once an answer has
// begun. A refused connection or an unsupported scheme has no answer; a broken-off body or an
// undecodable picture has one, and fails after it.
TEST_F(WKWebViewTest, FailuresBeforeAnyAnswerAreProvisionalAndLaterOnesAreNot) {
    const struct {
        std::string url;
        Events events;
        std::string text;
    } cases[] = {
        {"http://127.0.0.1:" + std::to_string(closedPort()) + "/", {"start", "failProvisional -1004"}, ""},
        {"ftp://127.0.0.1/file", {"start", "failProvisional -1002"}, ""},
        // HTTP errors are pages like any other.
        {server.url("/missing"), {"start", "commit", "finish"}, "Not Found"},
        // The answer broke off after it started: what came is shown, the load fails late.
        {server.url("/truncated"), {"start", "commit", "fail -1005"}, "partial"},
        {server.url("/broken.png"), {"start", "commit", "fail -1016"}, ""},
    };
    // One view takes the cases in turn, so each also checks that the text before it is gone:
    // "partial" from the truncated page must not remain when the broken picture expects no text.
    for (const auto& c : cases) {
        loadAndWait(c.url);
        EXPECT_EQ(recorder->events, c.events) << c.url;
        EXPECT_EQ(webView->textContent(), c.text) << c.url;
        recorder->events.clear();
    }
}

TEST_F(WKWebViewTest, StopLoadingAndANewerLoadCancelTheOneInFlight) {
    webView->loadRequest(HTTPRequest::GET(server.url("/held")));
    // Stopping only after the request has reached the server makes sure a load in flight is
    // cancelled, not one still to be sent.
    ASSERT_TRUE(RunLoop::main().waitFor([&] { return server.arrivals() == 1; }));
    webView->stopLoading();
    // The state changes inside stopLoading itself, while the failure (-999, cancelled) is read
    // after a drain.
    EXPECT_FALSE(webView->isLoading());
    RunLoop::main().drain();
    EXPECT_EQ(recorder->events, (Events{"start", "failProvisional -999"}));
    webView->stopLoading();  // nothing in flight: nothing to report
    RunLoop::main().drain();
    EXPECT_EQ(recorder->events.size(), 2u);

    // A second load replaces one in flight the same way; only the second finishes.
    recorder->events.clear();
    webView->loadRequest(HTTPRequest::GET(server.url("/held")));
    // arrivals() counts on through the test: the stopped request was the first, so this one makes
    // 2.
    ASSERT_TRUE(RunLoop::main().waitFor([&] { return server.arrivals() == 2; }));
    webView->loadRequest(HTTPRequest::GET(server.url("/page")));
    ASSERT_TRUE(RunLoop::main().waitFor([&] { return !webView->isLoading(); }));
    // Opened after the second load has ended, so that the held answers come late, to loads already
    // cancelled; they must add no event and leave the URL alone.
    server.openGate();
    RunLoop::main().drain();
    EXPECT_EQ(recorder->events, (Events{"start", "failProvisional -999", "start", "commit", "finish"}));
    EXPECT_EQ(webView->URL(), server.url("/page"));
}

TEST_F(WKWebViewTest, TheUserAgentFollowsTheSystemVersionAndOnlyKnownExpressionsAreAnswered) {
    UIDevice::currentDevice().setSystemVersion("16.2");
    std::vector<std::string> answers;
    std::vector<long> errors;
    // Splits the answers by outcome and appends them in order. It writes to the locals above by
    // reference, so each call must be followed by a drain within this test.
    auto record = [&](const nlohmann::json& result, const NSError* error) {
        if (error) {
            EXPECT_EQ(error->domain, WKErrorDomain);
            errors.push_back(error->code);
        } else {
            answers.push_back(result.get<std::string>());
        }
    };
    // Before any page, as the start-up code asks it.
    auto fresh = std::make_shared<WKWebView>();
    fresh->evaluateJavaScript("navigator.userAgent", record);
    fresh->evaluateJavaScript("document.body.innerHTML = 'x'", record);
    EXPECT_TRUE(answers.empty() && errors.empty());  // answered later, on the main queue
    // Released with both answers still queued: they have to arrive although the view is gone.
    fresh.reset();
    RunLoop::main().drain();
    ASSERT_EQ(answers.size(), 1u);
    // The version set above appears with an underscore, 16.2 as 16_2.
    EXPECT_EQ(
        answers[0],
        "Mozilla/5.0 (iPhone; CPU iPhone OS 16_2 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) "
        "Mobile/15E148");
    EXPECT_EQ(errors, std::vector<long>{WKErrorJavaScriptExceptionOccurred});

    // The page is asked with the same agent; a custom one replaces it everywhere.
    loadAndWait(server.url("/agent"));
    EXPECT_EQ(webView->textContent(), answers[0]);
    webView->customUserAgent = "Custom/1.0";
    loadAndWait(server.url("/agent"));
    EXPECT_EQ(webView->textContent(), "Custom/1.0");
    webView->evaluateJavaScript("navigator.userAgent", record);
    RunLoop::main().drain();
    EXPECT_EQ(answers.back(), "Custom/1.0");
}

TEST_F(WKWebViewTest, APictureAddressShowsThePictureAcrossTheWidth) {
    loadAndWait(server.url("/picture.png"));
    EXPECT_EQ(recorder->events, (Events{"start", "commit", "finish"}));
    webView->layoutIfNeeded();
    UIImageView* shown = nullptr;
    for (auto& sub : webView->scrollView()->subviews()) {
        // An image view that is hidden or has no picture does not count as showing one.
        if (auto* v = dynamic_cast<UIImageView*>(sub.get()); v && v->image() && !v->isHidden()) shown = v;
    }
    ASSERT_NE(shown, nullptr);
    // The picture is 100 × 50 and the view 320 wide, so it is scaled by 3.2 and becomes 50 × 3.2 =
    // 160 high; the content height follows it.
    EXPECT_EQ(shown->frame(), (CGRect{0, 0, 320, 160}));
    EXPECT_EQ(webView->scrollView()->contentSize().height, 160);
    EXPECT_EQ(webView->textContent(), "");
}

}  // namespace
