// The update prompt (layout, store hand-off, cancel; shown from a loopback lookup answer) and the
// no-network placeholder's refresh.

#include <gtest/gtest.h>

#include <algorithm>

#include "Backend/PublicServiceNetMgr.hpp"
#include "Common/NullCustomizeView.hpp"
#include "Common/ToolMgr.hpp"
#include "Common/VersionUpdateView.hpp"
#include "Support/ShellTestSupport.hpp"
#include "Platform/Network/LoopbackServer.hpp"

namespace {

using json = nlohmann::json;

class VersionUpdateViewTest : public ShellTest {};

TEST_F(VersionUpdateViewTest, TheFixedCardStaysCentredOnEveryDevice) {
    for (const auto& profile : UIScreen::profiles()) {
        useProfile(profile.name);
        // The prompt covers its whole host, so the cover must equal this frame while the card
        // keeps a fixed size.
        const CGRect hostFrame{{0, 0}, profile.size};
        auto prompt = VersionUpdateView::initWithFrame(hostFrame);
        EXPECT_EQ(prompt->coverV->frame(), hostFrame);
        const CGRect card = prompt->contentV->frame();
        // The centre comes from halving a fractional width such as 323.3, so it is compared with a
        // tolerance instead of exactly.
        EXPECT_NEAR(CGRectGetMidX(card), profile.size.width / 2, 1e-9) << profile.name;
        EXPECT_NEAR(CGRectGetMidY(card), profile.size.height / 2, 1e-9) << profile.name;
        EXPECT_EQ(card.size, CGSizeMake(323.3, 380.9));
        EXPECT_TRUE(prompt->contentV->clipsToBounds());

        // Notes centred in the card, the buttons below them, all inside the card.
        const CGRect notes = prompt->centerLab->frame();
        // The notes are laid out in the card's own coordinates, hence the comparison with half the
        // card's height and not with the screen.
        EXPECT_NEAR(CGRectGetMidY(notes), card.size.height / 2, 1e-9);
        EXPECT_EQ(notes.origin.x, 26);
        // The margins differ, 26 on the left and 34.5 on the right, so the notes are 262.8 wide
        // and centred vertically but not horizontally.
        EXPECT_NEAR(notes.size.width, 323.3 - 26 - 34.5, 1e-9);
        const CGRect update = prompt->updateBtn->frame();
        // The positions form a chain: the update button hangs from the notes' bottom and the
        // cancel button from the update button's. Changing the notes' height therefore moves both.
        EXPECT_NEAR(update.origin.y, CGRectGetMaxY(notes) + 27, 1e-9);
        EXPECT_EQ(update.size, CGSizeMake(294, 56));
        EXPECT_NEAR(CGRectGetMidX(update), card.size.width / 2, 1e-9);
        const CGRect cancel = prompt->cancelBtn->frame();
        EXPECT_NEAR(cancel.origin.y, CGRectGetMaxY(update) + 5, 1e-9);
        EXPECT_LT(cancel.origin.y, card.size.height);  // the card clips what runs past its bottom
    }
    // Runs on whichever profile the loop selected last; the texts, the title's origin and the
    // corner radius are expected to be the same there as anywhere.
    auto prompt = VersionUpdateView::initWithFrame(UIScreen::mainScreen().bounds());
    EXPECT_EQ(prompt->topLab->text(), "发现新版本");
    EXPECT_EQ(prompt->topLab->frame().origin, CGPointMake(24.5, 31));
    EXPECT_EQ(prompt->updateBtn->titleForState(UIControlStateNormal), "立即更新");
    EXPECT_EQ(prompt->cancelBtn->titleForState(UIControlStateNormal), "取消");
    // Half of the button's height of 56, which makes its ends full half circles.
    EXPECT_EQ(prompt->updateBtn->layer()->cornerRadius(), 28);
}

TEST_F(VersionUpdateViewTest, CancelHidesTheDialogAndLeavesNothing) {
    auto host = std::make_shared<UIView>(UIScreen::mainScreen().bounds());
    auto prompt = VersionUpdateView::initWithFrame(host->bounds());
    host->addSubview(prompt);
    prompt->cancelBtn->sendActionsForControlEvents(UIControlEventTouchUpInside);
    // Runs the work queued by the tap before looking, so that a delayed hand-off to the store
    // would be recorded and noticed.
    advance(0);
    EXPECT_TRUE(prompt->isHidden());
    EXPECT_EQ(prompt->superviewPtr(), host.get());  // only hidden
    EXPECT_TRUE(HandOff::recorded().empty());
}

TEST_F(VersionUpdateViewTest, UpdateHandsOffToTheStorePageAndHidesOnlyWhenItOpened) {
    auto prompt = VersionUpdateView::initWithFrame(UIScreen::mainScreen().bounds());
    prompt->updateBtn->sendActionsForControlEvents(UIControlEventTouchUpInside);
    EXPECT_FALSE(prompt->isHidden());  // the opening answers on the main queue
    advance(0);
    EXPECT_TRUE(prompt->isHidden());
    ASSERT_EQ(HandOff::recordedURLs().size(), 1u);
    // The address is assembled from the build setting, so the expectation follows a changed store
    // id.
    EXPECT_EQ(HandOff::recordedURLs()[0],
              "https://apps.apple.com/cn/app/id" + BuildSettings::string("appStoreId"));

    // An address the device cannot open: nothing happens, the dialog stays.
    HandOff::clear();
    // Replaces the store page by a scheme that nothing handles. The override is set before the
    // second prompt is made, so it holds whether the address is read at creation or at the tap.
    BuildSettings::setOverride("appStorePageUrl", "nosuchstore://app/1");
    auto second = VersionUpdateView::initWithFrame(UIScreen::mainScreen().bounds());
    second->updateBtn->sendActionsForControlEvents(UIControlEventTouchUpInside);
    // Gives a late answer a full second to arrive, since the check below is that nothing happens.
    advance(1);
    EXPECT_FALSE(second->isHidden());
    EXPECT_TRUE(HandOff::recorded().empty());
}

TEST_F(VersionUpdateViewTest, AHostShowsThePromptWhenTheStoreHasANewerVersion) {
    // The other answers of the lookup call nothing (the backend's own tests cover them).
    LoopbackServer server;
    server.server.Post("/itunes/lookup", [](const httplib::Request& req, httplib::Response& res) {
        // The braces build an object whose results are an array with a single entry, its version
        // chosen far above the application's own.
        res.set_content(json{{"resultCount", 1}, {"results", {{{"version", "99.0"}}}}}.dump(),
                        "application/json");
    });
    server.start();
    // Sends the lookup to the loopback server instead of the store. It needs the server's address,
    // so the server has been started before.
    BuildSettings::setBackendOverride(server.url(""));

    // What a tab view does with the check's answer.
    auto host = std::make_shared<UIView>(UIScreen::mainScreen().bounds());
    // The block refers to the local host and runs later, while the wait below turns the queue; the
    // host has to live until then.
    PublicServiceNetMgr::getTZOCheckVersionWithUpdateBlock([&](bool newer) {
        if (newer) host->addSubview(VersionUpdateView::initWithFrame(host->frame()));
    });
    // The answer comes over a real local connection, so the test waits for its effect rather than
    // for a fixed time.
    waitUntil([&] { return !host->subviews().empty(); });
    const auto texts = textsIn(*host);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "立即更新"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "发现新版本"), texts.end());
}

// Stands in for the code that fetches the configuration: a request is counted and its completion
// kept, so a test decides when it is answered and with what result.
class NullCustomizeViewTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        // This is a static shared by all placeholders, and the lambda holds the fixture's address.
        // That is why TearDown has to clear it.
        NullCustomizeView::configurationRequest = [this](std::function<void(bool)> completion) {
            ++configurationRequests;
            pendingCompletion = std::move(completion);
        };
        placeholder = NullCustomizeView::initWithFrame(UIScreen::mainScreen().bounds());
        placeholder->setTapRefreshBtnBlock([this](bool rebuild) { refreshes.push_back(rebuild); });
    }
    void TearDown() override {
        // Without this the static would keep a lambda pointing to a destroyed fixture, and a later
        // test's tap would call it.
        NullCustomizeView::configurationRequest = nullptr;
        ShellTest::TearDown();
    }
    void tapRefresh() { placeholder->refreshBtn->sendActionsForControlEvents(UIControlEventTouchUpInside); }

    NullCustomizeViewPtr placeholder;
    int configurationRequests = 0;
    // Holds the completion of the latest request; a further request overwrites it unanswered.
    std::function<void(bool)> pendingCompletion;
    // One entry for each call of the refresh block, with the flag it was given, so both the number
    // of calls and their value can be checked.
    std::vector<bool> refreshes;
};

TEST_F(NullCustomizeViewTest, LayoutOnNotchAndOtherScreens) {
    const std::pair<const char*, CGFloat> cases[] = {{"x", 250}, {"xr", 250}, {"8", 133}, {"se", 133}};
    for (const auto& [profile, top] : cases) {
        useProfile(profile);
        // Created after the profile is switched, because the top distance depends on the screen:
        // 250 on the two notch profiles, 133 on the others.
        auto view = NullCustomizeView::initWithFrame(UIScreen::mainScreen().bounds());
        const CGFloat width = UIScreen::mainScreen().bounds().size.width;
        EXPECT_EQ(view->topIV->frame().origin.y, top) << profile;
        EXPECT_NEAR(CGRectGetMidX(view->topIV->frame()), width / 2, 1e-9);
        EXPECT_EQ(view->lab1->text(), "网络走丢啦");
        // Image, two texts and button hang below one another, so a different top distance shifts
        // the whole column and leaves the gaps as they are.
        EXPECT_EQ(view->lab1->frame().origin.y, CGRectGetMaxY(view->topIV->frame()) + 23.5);
        EXPECT_EQ(view->lab2->text(), "请检查网络连接后重试一下");
        EXPECT_EQ(view->lab2->frame().origin.y, CGRectGetMaxY(view->lab1->frame()) + 8);
        const CGRect button = view->refreshBtn->frame();
        EXPECT_EQ(button.size, CGSizeMake(120, 40));
        EXPECT_EQ(button.origin.y, CGRectGetMaxY(view->lab2->frame()) + 40);
        EXPECT_NEAR(CGRectGetMidX(button), width / 2, 1e-9);
        EXPECT_EQ(view->refreshBtn->titleForState(UIControlStateNormal), "点击刷新");
        EXPECT_EQ(view->bgView->frame(), view->bounds());
    }
}

TEST_F(NullCustomizeViewTest, WithoutNetworkOnlyTheToast) {
    // Has to be in force before the tap, which decides at that moment whether to go on.
    Reachability::setStatusOverride(NotReachable);
    tapRefresh();
    advance(0);
    EXPECT_TRUE(SVProgressHUD::isVisible());
    EXPECT_EQ(SVProgressHUD::sharedView()->statusLabel()->text(), "网络丢失啦~");
    EXPECT_FALSE(placeholder->isHidden());
    // Unlike the refresh with a network, this path does not lock the button, so the user can try
    // again at once.
    EXPECT_TRUE(placeholder->refreshBtn->isEnabled());
    EXPECT_EQ(configurationRequests, 0);
    EXPECT_TRUE(refreshes.empty());
}

TEST_F(NullCustomizeViewTest, WithAConfigurationAlreadyTheHostRebuildsAtOnce) {
    // This flag tells the placeholder that a configuration is already there, which lets it skip
    // the request.
    NSUserDefaults::standardUserDefaults().setBool(true, "adConfigIsRequestUserDefault");
    tapRefresh();
    // Checked before the clock moves: the block is called within the tap itself.
    EXPECT_EQ(refreshes, std::vector<bool>{true});
    EXPECT_TRUE(placeholder->isHidden());
    EXPECT_EQ(configurationRequests, 0);
    EXPECT_FALSE(placeholder->refreshBtn->isEnabled());
    // The button stays locked for about two seconds against repeated taps. The checks at 1.9 and
    // at 1.9 + 0.2 = 2.1 seconds enclose that moment without depending on the exact instant.
    advance(1.9);
    EXPECT_FALSE(placeholder->refreshBtn->isEnabled());
    advance(0.2);
    EXPECT_TRUE(placeholder->refreshBtn->isEnabled());
}

TEST_F(NullCustomizeViewTest, WithoutAConfigurationItIsRequestedFirst) {
    for (bool success : {true, false}) {
        refreshes.clear();
        // The success round leaves the placeholder hidden, so it is shown again to give the
        // failure round the same start.
        placeholder->setHidden(false);
        tapRefresh();
        EXPECT_TRUE(placeholder->isHidden());  // before the answer
        EXPECT_TRUE(refreshes.empty());
        ASSERT_TRUE(pendingCompletion);
        pendingCompletion(success);
        // Cleared so that the assertion above proves a new request in the second round and cannot
        // pass on the old completion.
        pendingCompletion = nullptr;
        if (success) {
            EXPECT_EQ(refreshes, std::vector<bool>{true});
            EXPECT_TRUE(placeholder->isHidden());
        } else {
            // The host rebuilds nothing; the placeholder offers the refresh again.
            EXPECT_TRUE(refreshes.empty());
            EXPECT_FALSE(placeholder->isHidden());
        }
        // The lock runs on after either answer, so after a failure the placeholder is visible
        // again while its button still waits.
        EXPECT_FALSE(placeholder->refreshBtn->isEnabled());
        // Passes the lock's end; a tap on the still disabled button would make the next round
        // fail.
        advance(2.1);
        EXPECT_TRUE(placeholder->refreshBtn->isEnabled());
    }
    // Both rounds asked. A successful answer alone does not set the flag that would have let the
    // second tap rebuild at once.
    EXPECT_EQ(configurationRequests, 2);
}

TEST_F(NullCustomizeViewTest, WithoutARequestInstalledTheRefreshFailsAndThePlaceholderReturns) {
    // Undoes what SetUp installed, leaving the placeholder with nothing to call.
    NullCustomizeView::configurationRequest = nullptr;
    tapRefresh();
    EXPECT_TRUE(placeholder->isHidden());
    // The failure is delivered through the queue, so the placeholder hides first and returns here,
    // just as it does after a failed request.
    advance(0);
    EXPECT_FALSE(placeholder->isHidden());
    EXPECT_TRUE(refreshes.empty());
}

}  // namespace
