/*
 * Exercises a notification center and an observable value: which observers a post reaches, in what
 * order and on which thread, and how an observation ends. Callbacks append to a log or a local,
 * which the test compares with the expected sequence once posting is over. A block observer lasts
 * as long as the token returned for it, so the tests keep tokens in named variables, while a
 * target observer is removed by the target's address.
 */
#include <string>
#include <thread>
#include <vector>

#include "Foundation/NSNotificationCenter.hpp"
#include "Foundation/Observable.hpp"
#include "Foundation/RunLoop.hpp"
#include "Support/TestSupport.hpp"

namespace {

class NotificationCenterTest : public ManualClockTest {
protected:
    NSNotificationCenter center;
    std::vector<std::string> log;
};

TEST_F(NotificationCenterTest, DeliversInRegistrationOrderFilteredByNameAndSender) {
    int senderA = 0, senderB = 0;
    // A null sender matches every sender, so this block sees both "play" posts.
    auto any = center.addObserverForName("play", nullptr, nullptr, [&](const NSNotification& n) {
        log.push_back("any:" + n.userInfo.value("reason", std::string()));
    });
    center.addObserver(this, "play", &senderA, [&](const NSNotification&) { log.push_back("target-A"); });
    // The empty name matches all names, which is why this block also logs "pause".
    auto all = center.addObserverForName("", nullptr, nullptr,
                                         [&](const NSNotification& n) { log.push_back("all:" + n.name); });

    center.postNotificationName("play", &senderA, {{"reason", "closed"}});
    // The sender differs from the one "target-A" asked for, so this post adds just "any:failed"
    // and "all:play".
    center.postNotificationName("play", &senderB, {{"reason", "failed"}});
    center.postNotificationName("pause");
    EXPECT_EQ(log, (std::vector<std::string>{"any:closed", "target-A", "all:play", "any:failed", "all:play",
                                             "all:pause"}));
}

TEST_F(NotificationCenterTest, RemovedObserversAreNotCalledEvenDuringAPost) {
    // Declared ahead of the first observer so that its block can capture the token by reference;
    // it is filled in before anything is posted.
    NSNotificationCenter::Token second;
    auto first = center.addObserverForName("x", nullptr, nullptr, [&](const NSNotification&) {
        log.push_back("first");
        second.remove();  // removed by an earlier observer of the same post
        center.removeObserver(this);
    });
    second = center.addObserverForName("x", nullptr, nullptr,
                                       [&](const NSNotification&) { log.push_back("second"); });
    center.addObserver(this, "x", nullptr, [&](const NSNotification&) { log.push_back("target"); });
    center.postNotificationName("x");
    center.postNotificationName("x");
    EXPECT_EQ(log, (std::vector<std::string>{"first", "first"}));
    {
        auto scoped = center.addObserverForName("y", nullptr, nullptr,
                                                [&](const NSNotification&) { log.push_back("y"); });
    }
    center.postNotificationName("y");
    EXPECT_EQ(log.size(), 2u) << "a destroyed token ends its observation";
}

TEST_F(NotificationCenterTest, DeliveryIsOnThePostingThreadUnlessAQueueIsGiven) {
    std::thread::id seen, mainSeen;
    bool onMain = false;
    auto plain = center.addObserverForName("bg", nullptr, nullptr,
                                           [&](const NSNotification&) { seen = std::this_thread::get_id(); });
    auto queued = center.addObserverForName("bg", nullptr, DispatchQueue::main(), [&](const NSNotification&) {
        onMain = RunLoop::isMainThread();
        mainSeen = std::this_thread::get_id();
    });
    std::thread poster([&] { center.postNotificationName("bg"); });
    // Read before join(), because a joined thread object no longer carries the id.
    const auto posterId = poster.get_id();
    poster.join();
    EXPECT_EQ(seen, posterId);
    // The post merely queues this block on the main queue, so the loop has to turn before it runs.
    ASSERT_TRUE(RunLoop::main().waitFor([&] { return onMain; }));
    EXPECT_EQ(mainSeen, std::this_thread::get_id());
}

TEST(ObservableTest, ReportsNewValuesAndOptionallyTheInitialOne) {
    Observable<int> status(1);
    std::vector<std::pair<int, int>> seen;
    // The initial report carries the current value as both new and old, {1, 1}. Assigning 2 twice
    // reports {2, 1} and then {2, 2}, so an unchanged value is still reported.
    auto token = status.observe([&](const int& now, const int& old) { seen.emplace_back(now, old); },
                                ObservingOptions::InitialAndNew);
    status = 2;
    status = 2;
    token.invalidate();
    status = 3;
    EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{1, 1}, {2, 1}, {2, 2}}));
    EXPECT_EQ(status.get(), 3);
}

TEST(ObservableTest, TokenOutlivingThePropertyIsHarmless) {
    ObservationToken token;
    {
        Observable<std::string> name;
        token = name.observe([](const std::string&, const std::string&) {});
    }
    // The observed property is already destroyed here, so invalidating must cope with having
    // nothing left to detach from.
    token.invalidate();
}

}  // namespace
