// The push, notification-centre, store-review and widget stand-ins.
#include <gtest/gtest.h>

#include "Foundation/AppContainer.hpp"
#include "Foundation/RunLoop.hpp"
#include "Foundation/Scenario.hpp"
#include "SDKs/SKStoreReviewController.hpp"
#include "SDKs/UMessage.hpp"
#include "SDKs/UNUserNotificationCenter.hpp"
#include "SDKs/WidgetCenter.hpp"
#include "Support/TestSupport.hpp"

using nlohmann::json;

namespace {

// Answers every notification with options chosen per trigger kind, twice (the second is ignored),
// and notes what it saw and on which thread.
class ChoosingDelegate : public UNUserNotificationCenterDelegate {
public:
    void userNotificationCenterWillPresentNotificationWithCompletionHandler(
        UNUserNotificationCenter&, const UNNotification& notification,
        std::function<void(UNNotificationPresentationOptions)> completionHandler) override {
        // The cast gives null for a trigger of another kind and for a missing trigger alike, so a
        // notification without a trigger counts as local.
        const bool push =
            dynamic_cast<UNPushNotificationTrigger*>(notification.request.trigger.get()) != nullptr;
        // Logs the id from userInfo, not the request's identifier. A missing key gives an empty
        // string, but value() throws unless userInfo is a JSON object, which the notification()
        // helper makes sure of.
        seen.push_back((push ? "push " : "local ") + notification.request.content.userInfo.value("id", ""));
        // Once false it stays false, so a single presentation off the main thread is enough to
        // fail the check at the end.
        onMainThread = onMainThread && RunLoop::isMainThread();
        completionHandler(push ? UNNotificationPresentationOptionAlert
                               : UNNotificationPresentationOptionBadge |
                                     UNNotificationPresentationOptionSound);
        // If this second answer counted, the options recorded by the centre would be None and not
        // the ones the test expects.
        completionHandler(UNNotificationPresentationOptionNone);
    }
    void userNotificationCenterDidReceiveNotificationResponseWithCompletionHandler(
        UNUserNotificationCenter&, const UNNotificationResponse& response,
        std::function<void()> completionHandler) override {
        // Goes into the same log as the presentations, so one comparison checks the order of both
        // kinds of call. The thread is not noted here: onMainThread speaks for presentations only.
        seen.push_back("response " + response.actionIdentifier);
        completionHandler();
    }
    std::vector<std::string> seen;
    bool onMainThread = true;
};

// Uses the identifier twice, for the request and as the id in userInfo, so that the delegate's log
// and the centre's records can be matched. The trigger may be null.
UNNotification notification(const std::string& identifier, UNNotificationTriggerPtr trigger) {
    UNNotificationContent content;
    content.body = "正文";
    content.userInfo = {{"id", identifier}};
    return {RunLoop::kManualClockStart,
            UNNotificationRequest::requestWithIdentifier(identifier, content, trigger)};
}

// The services under test are statics and shared instances that outlive a test, so SetUp blanks
// each of them; otherwise counts and records of one test would show up in the next.
class SystemServicesTest : public ManualClockTest {
protected:
    void SetUp() override {
        ManualClockTest::SetUp();
        // A fatal failure here leaves SetUp at once and gtest skips the test body, though TearDown
        // still runs.
        ASSERT_TRUE(AppContainer::setup(home.path().string()));
        Scenario::clear();
        UMessage::reset();
        UNUserNotificationCenter::currentNotificationCenter().reset();
        SKStoreReviewController::reset();
        WidgetCenter::sharedCenter().clearRecordedReloads();
    }
    // Clears just the scenario and the notification centre. Push, review and widget records stay
    // until the next SetUp wipes them.
    void TearDown() override {
        Scenario::clear();
        UNUserNotificationCenter::currentNotificationCenter().reset();
        ManualClockTest::TearDown();
    }
    TempDir home;
};

TEST_F(SystemServicesTest, NotificationsInFrontAskTheDelegateOnTheMainQueue) {
    auto& center = UNUserNotificationCenter::currentNotificationCenter();
    auto delegate = std::make_shared<ChoosingDelegate>();
    // The test's own shared_ptr must keep the delegate alive until the loop turns; the last part
    // of the test relies on the centre not owning it.
    center.delegate = delegate;
    center.deliverInForeground(notification("remote", std::make_shared<UNPushNotificationTrigger>()));
    center.deliverInForeground(
        notification("local", UNTimeIntervalNotificationTrigger::triggerWithTimeInterval(5, false)));
    center.deliverResponse({notification("remote", std::make_shared<UNPushNotificationTrigger>())});
    EXPECT_TRUE(delegate->seen.empty()) << "asked inside the delivery";
    // Moves the clock by nothing, but gives the work waiting for the main queue its turn.
    advance(0);

    // Calls arrive in the order of delivery, the response last. Each entry is the kind followed by
    // the id, hence "local local".
    EXPECT_EQ(delegate->seen,
              (std::vector<std::string>{"push remote", "local local",
                                        "response " + std::string(UNNotificationDefaultActionIdentifier)}));
    EXPECT_TRUE(delegate->onMainThread);
    const auto presented = center.presentedNotifications();
    ASSERT_EQ(presented.size(), 2u);
    EXPECT_EQ(presented[0].identifier, "remote");
    EXPECT_EQ(presented[0].options, UNNotificationPresentationOptionAlert);
    EXPECT_EQ(presented[1].identifier, "local");
    EXPECT_EQ(presented[1].options,
              UNNotificationPresentationOptionBadge | UNNotificationPresentationOptionSound);
    // The centre lists responses by request identifier, while the delegate logged the action
    // identifier.
    EXPECT_EQ(center.completedResponses(), std::vector<std::string>{"remote"});

    // A delegate gone before the turn: not presented, the response still completes.
    center.deliverInForeground(notification("late", nullptr));
    center.deliverResponse({notification("late", nullptr)});
    // Drops the last owner after both deliveries are queued but before their turn, so the centre
    // finds no delegate when it comes to ask.
    delegate.reset();
    advance(0);
    // The notification still gets a record, the third, with None as its options: nobody was there
    // to choose any.
    ASSERT_EQ(center.presentedNotifications().size(), 3u);
    EXPECT_EQ(center.presentedNotifications()[2].options, UNNotificationPresentationOptionNone);
    EXPECT_EQ(center.completedResponses(), (std::vector<std::string>{"remote", "late"}));
}

TEST_F(SystemServicesTest, PushRegistrationAndHandOversAreRecorded) {
    for (const bool allowed : {true, false}) {
        SCOPED_TRACE(allowed);
        // Without this, the second pass would find the registration of the first and prove
        // nothing.
        UMessage::reset();
        Scenario::set({{"push", {{"allowed", allowed}}}});
        UMessageRegisterEntity entity;
        entity.types = UMessageAuthorizationOptionBadge | UMessageAuthorizationOptionSound |
                       UMessageAuthorizationOptionAlert;
        // The optional tells "not answered yet" from "refused", which is what shows that the
        // handler waits for a turn of the loop.
        std::optional<bool> granted;
        bool hadError = false;
        UMessage::registerForRemoteNotificationsWithLaunchOptions({{"source", "test"}}, entity,
                                                                  [&](bool answer, const NSError* error) {
                                                                      granted = answer;
                                                                      hadError = error != nullptr;
                                                                  });
        EXPECT_FALSE(granted.has_value());
        advance(0);
        EXPECT_EQ(granted, allowed);
        EXPECT_EQ(hadError, !allowed);
        // Registration, types and launch options are recorded whatever the answer was, so these
        // checks are the same in both passes. The three option flags ORed together give 7.
        EXPECT_TRUE(UMessage::isRegistered());
        EXPECT_EQ(UMessage::registeredTypes(), 7);
        EXPECT_EQ(UMessage::registeredLaunchOptions(), json({{"source", "test"}}));
    }
    UMessage::didReceiveRemoteNotification({{"n", 1}});
    // The setting is stored with each notification as it arrives: the first keeps true although
    // the flag is off by the time the records are read.
    UMessage::setAutoAlert(false);
    UMessage::didReceiveRemoteNotification({{"n", 2}});
    const auto received = UMessage::receivedNotifications();
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].userInfo, json({{"n", 1}}));
    EXPECT_TRUE(received[0].autoAlert);
    EXPECT_FALSE(received[1].autoAlert);
}

TEST_F(SystemServicesTest, StoreReviewAndWidgetReloadsAreRecorded) {
    SKStoreReviewController::requestReview();
    SKStoreReviewController::requestReview();
    EXPECT_EQ(SKStoreReviewController::requestCount(), 2);

    auto& widgets = WidgetCenter::sharedCenter();
    widgets.reloadTimelinesOfKind("MireluneImgWidget");
    // Sets the two reloads 1.5 seconds apart on the manual clock, so that each record must carry
    // the time of its own request.
    advance(1.5);
    widgets.reloadAllTimelines();
    const double start = RunLoop::kManualClockStart;
    EXPECT_EQ(widgets.recordedReloads(), (std::vector<WidgetReloadRecord>{{"MireluneImgWidget", false, start},
                                                                          {"", true, start + 1.5}}));
    // The records in memory were compared above; the file is read only after the flush.
    widgets.flush();
    EXPECT_EQ(WidgetCenter::logPath(), AppContainer::libraryPath() + "/WidgetKit/reloads.jsonl");
    // One JSON object per line, each ended by a newline. A reload of one kind and a reload of all
    // use different keys. The json type sorts its keys, so dump() gives the same text whatever
    // order they were set in.
    EXPECT_EQ(readFile(WidgetCenter::logPath()),
              json({{"kind", "MireluneImgWidget"}, {"time", start}}).dump() + "\n" +
                  json({{"reload", "all"}, {"time", start + 1.5}}).dump() + "\n");
}

}  // namespace
