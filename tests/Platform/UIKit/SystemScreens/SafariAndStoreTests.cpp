// The Safari sheet and the store product page against a loopback server: the page fetched and shown,
// Done dismissing before the delegate hears once, profiles offered, kept or ignored; the product
// found, missing, unreadable or unreachable.

#include <gtest/gtest.h>

#include <filesystem>

#include "Platform/Network/LoopbackServer.hpp"
#include "SystemScreensTestSupport.hpp"
#include "UIKit/SFSafariViewController.hpp"
#include "UIKit/SKStoreProductViewController.hpp"

namespace {

// The body served for both content types. Its size also goes into the expected hand-off entry and
// the kept file is compared with it byte for byte, so the text can change without touching the
// expectations.
const std::string kProfileBytes =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>PayloadType</key>"
    "<string>Configuration</string></dict></plist>\n";

class SafariTest : public SystemScreenTest {
protected:
    // Routes are registered before start(), so the server never answers without them.
    void SetUp() override {
        SystemScreenTest::SetUp();
        server.server.Get("/page.html", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("<html><head><title>Guide</title></head><body><p>Tap install</p></body></html>",
                            "text/html; charset=utf-8");
        });
        // Served under a generic binary type, so the prompt cannot depend on the profile content
        // type alone.
        server.server.Get("/plain.mobileconfig", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(kProfileBytes, "application/octet-stream");
        });
        // The server matches decoded paths. A request for /%2E%2E%2F%2E%2E%2Fevil.mobileconfig
        // arrives as /../../evil.mobileconfig, which this pattern accepts.
        server.server.Get(R"(/\.\./.*\.mobileconfig)", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(kProfileBytes, "application/x-apple-aspen-config");
        });
        // Requested as /icons%20set.mobileconfig; the route is written with the decoded space.
        server.server.Get("/icons set.mobileconfig", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(kProfileBytes, "application/x-apple-aspen-config");
        });
        server.start();
    }
    void TearDown() override {
        // Also runs after a test that has already stopped the server, so stop() must accept a
        // second call.
        server.stop();
        SystemScreenTest::TearDown();
    }

    // stillPresented starts as true, so a false value proves both that the callback ran and that
    // the sheet had no presenter by then.
    struct RecordingSafariDelegate : SFSafariViewControllerDelegate {
        void safariViewControllerDidFinish(SFSafariViewController& controller) override {
            ++finishes;
            stillPresented = controller.presentingViewController() != nullptr;
        }
        int finishes = 0;
        bool stillPresented = true;
    };

    // Presents a sheet and runs the animation out. The fetch may still be going on when this
    // returns, so callers wait for the page or the prompt themselves.
    SFSafariViewControllerPtr present(const std::string& url) {
        auto safari = SFSafariViewController::initWithURL(url);
        safari->delegate = delegate;
        root->presentViewController(safari, true);
        settle();
        return safari;
    }

    LoopbackServer server;
    // One delegate serves all sheets of a test, so finishes adds up over repeated present() calls.
    std::shared_ptr<RecordingSafariDelegate> delegate = std::make_shared<RecordingSafariDelegate>();
};

TEST_F(SafariTest, ShowsTheFetchedPageAndDoneDismissesBeforeTheDelegateHearsOnce) {
    const std::string url = server.url("/page.html");
    auto safari = present(url);
    EXPECT_EQ(safari->modalPresentationStyle, UIModalPresentationStyle::FullScreen);
    // The hand-off is recorded on presentation, without waiting for the page to load.
    EXPECT_EQ(HandOff::recordedURLs(), std::vector<std::string>{url});
    ASSERT_TRUE(waitFor([&] { return safari->pageText().find("Tap install") != std::string::npos; }));
    EXPECT_TRUE(byText("127.0.0.1")) << "the bar shows the host";
    EXPECT_FALSE(safari->isShowingProfilePrompt());

    auto done = byText(SFSafariViewController::kDoneTitle);
    ASSERT_TRUE(done);
    // The second tap lands before settle() has run the dismissal, and must not produce a second
    // finish.
    tapView(done);
    tapView(done);
    EXPECT_EQ(delegate->finishes, 0) << "not before the sheet is gone";
    settle();
    EXPECT_EQ(delegate->finishes, 1);
    EXPECT_FALSE(delegate->stillPresented);
    EXPECT_FALSE(root->presentedViewController());
    // Dropping the test's reference and running the clock again shows that letting go of the sheet
    // does not report another finish.
    safari.reset();
    settle();
    EXPECT_EQ(delegate->finishes, 1);
}

TEST_F(SafariTest, AProfileIsOfferedAndKeptOnlyWhenAllowed) {
    // A null keptName marks the case where the prompt is ignored and the folder must stay empty.
    struct Case {
        const char* path;
        bool allow;
        const char* keptName;
    };
    for (const Case& c : {Case{"/icons%20set.mobileconfig", true, "icons set.mobileconfig"},
                          Case{"/plain.mobileconfig", true, "plain.mobileconfig"},
                          // A name that climbs out of the folder is kept inside it.
                          Case{"/%2E%2E%2F%2E%2E%2Fevil.mobileconfig", true, "evil.mobileconfig"},
                          Case{"/icons%20set.mobileconfig", false, nullptr}}) {
        SCOPED_TRACE(std::string(c.path) + (c.allow ? " allowed" : " ignored"));
        // The cases share one installation. Without this, the last one would find the files kept
        // by the earlier ones and its emptiness check would fail.
        std::filesystem::remove_all(SFSafariViewController::downloadedProfilesFolder());
        HandOff::clear();
        const std::string url = server.url(c.path);
        auto safari = present(url);
        ASSERT_TRUE(waitFor([&] { return safari->isShowingProfilePrompt(); }));
        EXPECT_TRUE(byText(SFSafariViewController::kProfilePrompt));
        // Two entries in order: the address opened, then the download with its byte count and the
        // address still percent-encoded as requested.
        EXPECT_EQ(HandOff::recordedURLs(),
                  (std::vector<std::string>{
                      url, "profile-download:" + std::to_string(kProfileBytes.size()) + ":" + url}));
        // Either answer must take the prompt away; what differs is whether a file is left behind.
        tapView(byText(c.allow ? SFSafariViewController::kAllowTitle : SFSafariViewController::kIgnoreTitle));
        EXPECT_FALSE(safari->isShowingProfilePrompt());
        EXPECT_FALSE(byText(SFSafariViewController::kProfilePrompt));
        if (c.keptName) {
            EXPECT_EQ(SFSafariViewController::downloadedProfiles(), std::vector<std::string>{c.keptName});
            EXPECT_EQ(readFile(std::filesystem::path(SFSafariViewController::downloadedProfilesFolder()) /
                               c.keptName),
                      kProfileBytes);
            EXPECT_EQ(SFSafariViewController::downloadedProfilesFolder(), home.path().string() + "/Profiles");
        } else {
            EXPECT_TRUE(SFSafariViewController::downloadedProfiles().empty());
        }
        tapView(byText(SFSafariViewController::kDoneTitle));
        settle();
        EXPECT_FALSE(root->presentedViewController());
    }
    // One finish for each of the four cases, whichever way the prompt was answered.
    EXPECT_EQ(delegate->finishes, 4);
}

TEST_F(SafariTest, AnUnreachableAddressShowsTheLoadFailure) {
    // The port is read while the server still runs. After stop() nothing listens there, so the
    // connection fails without leaving the machine.
    const int port = server.port();
    server.stop();
    auto safari = present("http://127.0.0.1:" + std::to_string(port) + "/page.html");
    ASSERT_TRUE(waitFor([&] { return !safari->isLoading(); }));
    // rfind with position 0 can match only at the start, so a result of 0 means the text begins
    // with the failure title. Any detail after it is left open.
    EXPECT_EQ(safari->pageText().rfind(SFSafariViewController::kLoadFailedTitle, 0), 0u)
        << safari->pageText();
    EXPECT_FALSE(safari->isShowingProfilePrompt());
}

class StoreProductTest : public SystemScreenTest {
protected:
    void SetUp() override {
        SystemScreenTest::SetUp();
        // Answers by id: one product for 1600000001, JSON cut off in the middle for "broken", and
        // a well-formed empty result for the rest. The count goes up before the id is looked at,
        // so failed lookups count too.
        server.server.Get("/itunes/lookup", [this](const httplib::Request& req, httplib::Response& res) {
            const std::string id = req.get_param_value("id");
            ++lookups;
            if (id == "1600000001")
                res.set_content(
                    R"({"resultCount":1,"results":[{"trackId":1600000001,"trackName":"Wallpapers",)"
                    R"("version":"2.3.1"}]})",
                    "application/json");
            else if (id == "broken")
                res.set_content("{\"results\": [", "application/json");
            else
                res.set_content(R"({"resultCount":0,"results":[]})", "application/json");
        });
        server.start();
        // Needs the port, so it comes after start(). The controller adds /lookup to this base to
        // reach the route above. The base TearDown clears the override.
        BuildSettings::setOverride("appStoreLookupBase", server.url("/itunes"));
    }
    void TearDown() override {
        server.stop();
        SystemScreenTest::TearDown();
    }

    // The callback receives the error as a pointer, so the value is copied here to be read after
    // the callback has returned.
    struct Outcome {
        int calls = 0;
        bool result = false;
        std::optional<NSError> error;
    };
    // Waits for the first callback, then runs a little longer so that a second one would show up
    // in calls. The checks are EXPECT because ASSERT cannot be used in a function that returns a
    // value.
    Outcome load(const SKStoreProductViewControllerPtr& store, const std::string& id) {
        Outcome outcome;
        store->loadProductWithParameters({{SKStoreProductParameterITunesItemIdentifier, id}},
                                         [&outcome](bool result, const NSError* error) {
                                             ++outcome.calls;
                                             outcome.result = result;
                                             if (error) outcome.error = *error;
                                         });
        EXPECT_TRUE(waitFor([&] { return outcome.calls > 0; }));
        settle(0.1);
        EXPECT_EQ(outcome.calls, 1);
        return outcome;
    }

    // Done on the store page leaves dismissal to the delegate, unlike the Safari sheet, which is
    // gone before its delegate is told.
    struct RecordingStoreDelegate : SKStoreProductViewControllerDelegate {
        void productViewControllerDidFinish(SKStoreProductViewController& controller) override {
            ++finishes;
            controller.dismissViewControllerAnimated(true);
        }
        int finishes = 0;
    };

    LoopbackServer server;
    int lookups = 0;
};

TEST_F(StoreProductTest, AFoundProductShowsItsNameAndVersionAndDoneTellsTheDelegate) {
    auto store = std::make_shared<SKStoreProductViewController>();
    auto delegate = std::make_shared<RecordingStoreDelegate>();
    store->delegate = delegate;
    // The product is loaded before the page is presented, so its views must pick up the result
    // already there.
    const Outcome outcome = load(store, "1600000001");
    EXPECT_TRUE(outcome.result);
    EXPECT_FALSE(outcome.error);
    EXPECT_TRUE(store->isProductLoaded());
    EXPECT_EQ(store->productName(), "Wallpapers");
    EXPECT_EQ(store->productVersion(), "2.3.1");

    root->presentViewController(store, true);
    settle();
    EXPECT_TRUE(byText("Wallpapers"));
    EXPECT_TRUE(byText("版本 2.3.1"));
    tapView(byText(SKStoreProductViewController::kDoneTitle));
    // Checked before settle(): the delegate hears at the tap, and the dismissal it starts ends
    // later.
    EXPECT_EQ(delegate->finishes, 1);
    settle();
    EXPECT_FALSE(root->presentedViewController());
}

TEST_F(StoreProductTest, LoadingFailsWithoutAResultOrWithoutTheNetwork) {
    struct Case {
        const char* name;
        std::string id;
        bool serverUp;
        const char* domain;
        long code;
    };
    // The network case must stay last because the server is not started again. It uses the id that
    // would be found, so the failure can come only from the connection.
    for (const Case& c :
         {Case{"no result", "999", true, SKErrorDomain, SKErrorStoreProductNotAvailable},
          Case{"unreadable answer", "broken", true, SKErrorDomain, SKErrorStoreProductNotAvailable},
          Case{"no identifier", "", true, SKErrorDomain, SKErrorStoreProductNotAvailable},
          Case{"network down", "1600000001", false, NSURLErrorDomain, NSURLErrorCannotConnectToHost}}) {
        SCOPED_TRACE(c.name);
        if (!c.serverUp) server.stop();
        auto store = std::make_shared<SKStoreProductViewController>();
        const Outcome outcome = load(store, c.id);
        EXPECT_FALSE(outcome.result);
        ASSERT_TRUE(outcome.error);
        EXPECT_EQ(outcome.error->domain, c.domain);
        EXPECT_EQ(outcome.error->code, c.code);
        EXPECT_FALSE(store->isProductLoaded());
    }
    // Only "999" and "broken" reach the handler: the empty id sends nothing, and the last request
    // finds no server.
    EXPECT_EQ(lookups, 2) << "no request without an identifier";
}

}  // namespace
