/*
 * Exercises the main run loop together with the timers, dispatch queues, groups and in-flight
 * counter built on it. Most tests use a manual clock: they schedule work, advance the time and
 * compare what ran with the expected order. Jobs on background queues run in real time even then,
 * so their results are awaited with waitFor, a group or a sync before being checked. The last two
 * tests switch the same main loop to the real clock and must put the manual clock back before they
 * end.
 */
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "Foundation/DispatchQueue.hpp"
#include "Foundation/NSTimer.hpp"
#include "Foundation/RunLoop.hpp"
#include "Foundation/WorkInFlight.hpp"
#include "Support/TestSupport.hpp"

namespace {

class RunLoopTest : public ManualClockTest {
protected:
    std::vector<std::string> log;
    RunLoop& loop = RunLoop::main();
};

TEST_F(RunLoopTest, AdvanceRunsDueCallsInTimeOrderIncludingWhatTheySchedule) {
    const double start = now();
    loop.scheduleAfter(2.0, [&] { log.push_back("b@2"); });
    // A delay counts from the clock at the moment of scheduling. This call runs at 1, so its 0.5
    // falls due at 1.5, ahead of "b@2" although scheduled after it, and its 5.0 falls due at 6,
    // beyond the first advance.
    loop.scheduleAfter(1.0, [&] {
        log.push_back("a@1");
        loop.scheduleAfter(0.5, [&] { log.push_back("c@1.5"); });
        loop.scheduleAfter(5.0, [&] { log.push_back("late@6"); });
        loop.post([&] { log.push_back("task-after-a"); });
    });
    loop.scheduleAfter(2.0, [&] { log.push_back("b2@2"); });  // same time: order of scheduling
    advance(3.0);
    EXPECT_EQ(log, (std::vector<std::string>{"a@1", "task-after-a", "c@1.5", "b@2", "b2@2"}));
    EXPECT_DOUBLE_EQ(now(), start + 3.0);
    // Ends exactly at 6, which shows that a call due at the very end of an advance is still run.
    advance(3.0);
    EXPECT_EQ(log.back(), "late@6");
}

TEST_F(RunLoopTest, ClockReadsTheTimeOfTheCallBeingFired) {
    const double start = now();
    std::vector<double> seen;
    loop.scheduleAfter(0.25, [&] { seen.push_back(now() - start); });
    loop.scheduleAfter(1.75, [&] { seen.push_back(now() - start); });
    // The clock steps to each due time on the way, so the calls read 0.25 and 1.75 and not the
    // final 10.
    advance(10);
    EXPECT_EQ(seen, (std::vector<double>{0.25, 1.75}));
}

TEST_F(RunLoopTest, CancelledCallNeverRuns) {
    auto id = loop.scheduleAfter(1.0, [&] { log.push_back("x"); });
    EXPECT_TRUE(loop.cancel(id));
    // The first cancel took the call out, so there is nothing left to cancel and the result is
    // false.
    EXPECT_FALSE(loop.cancel(id));
    advance(2);
    EXPECT_TRUE(log.empty());
}

TEST_F(RunLoopTest, RepeatingTimerKeepsItsPhaseAndStopsWhenInvalidated) {
    const double start = now();
    std::vector<double> fires;
    auto timer = NSTimer::scheduledTimer(4.0, true, [&](NSTimer& t) {
        fires.push_back(now() - start);
        // Invalidating from inside the timer's own block must stop it: without this, the 30 s
        // would also bring fires at 16, 20, 24 and 28.
        if (fires.size() == 3) t.invalidate();
    });
    advance(30);
    EXPECT_EQ(fires, (std::vector<double>{4, 8, 12}));
    EXPECT_FALSE(timer->isValid());
    EXPECT_EQ(loop.pendingTimerCount(), 0u);
}

TEST_F(RunLoopTest, OneShotTimerFiresOnceAndIsReleasedByTheLoop) {
    int fired = 0;
    std::weak_ptr<NSTimer> weak;
    {
        auto timer = NSTimer::scheduledTimer(1.0, false, [&](NSTimer&) { ++fired; });
        // The strong reference ends with this scope, so from here on the loop's own hold is what
        // keeps the timer alive.
        weak = timer;
    }
    EXPECT_FALSE(weak.expired()) << "a scheduled timer is kept by the run loop";
    advance(5);
    EXPECT_EQ(fired, 1);
    EXPECT_TRUE(weak.expired());
}

TEST_F(RunLoopTest, DistantFutureFireDatePausesAndNowResumes) {
    const double start = now();
    std::vector<double> fires;
    auto timer = NSTimer::scheduledTimer(4.0, true, [&](NSTimer&) { fires.push_back(now() - start); });
    advance(5);  // fired at 4
    timer->setFireDate(NSTimer::distantFuture());
    advance(20);  // paused: nothing
    EXPECT_EQ(fires, (std::vector<double>{4}));
    // The clock stands at 5 + 20 = 25, so the timer fires at 25, 29 and 33 before the advance ends
    // at 33.5. The old phase, 4, 8, 12, is given up.
    timer->setFireDate(now());  // resume: fires at once, then every 4 s from there
    advance(8.5);
    EXPECT_EQ(fires, (std::vector<double>{4, 25, 29, 33}));
    timer->invalidate();
}

TEST_F(RunLoopTest, TimerInvalidatedBeforeFiringDoesNothingAndReleasesItsBlock) {
    auto token = std::make_shared<int>(7);
    std::weak_ptr<int> weakToken = token;
    auto timer = NSTimer::scheduledTimer(1.0, false, [token](NSTimer&) { FAIL(); });
    // The timer's block now holds the last reference to the value, so its expiry below proves that
    // invalidate() dropped the block even though the timer object is still held.
    token.reset();
    timer->invalidate();
    EXPECT_TRUE(weakToken.expired());
    advance(2);
}

TEST_F(RunLoopTest, NestedRunUntilFiresWhatFallsDueAndReturnsAtTheDate) {
    const double start = now();
    loop.scheduleAfter(1.0, [&] {
        log.push_back("outer@1");
        // Runs from 1 to 3 and moves the clock itself: "inner@2" fires inside it, while "after@4"
        // is left for the outer advance.
        loop.runUntil(now() + 2.0);  // a wait on the main thread that keeps the loop turning
        log.push_back("outer-resumes@" + std::to_string(int(now() - start)));
    });
    loop.scheduleAfter(2.0, [&] { log.push_back("inner@2"); });
    loop.scheduleAfter(4.0, [&] { log.push_back("after@4"); });
    advance(5);
    EXPECT_EQ(log, (std::vector<std::string>{"outer@1", "inner@2", "outer-resumes@3", "after@4"}));
}

TEST_F(RunLoopTest, MainQueueTasksFromOtherThreadsRunOnTheMainThreadInOrder) {
    auto queue = DispatchQueue::serial("test.serial");
    std::vector<int> order;
    std::atomic<bool> allOnMain{true};
    for (int i = 0; i < 50; ++i) {
        queue->async([&, i] {
            // The serial queue posts to the main queue in order of i. The vector needs no lock
            // because it is touched on the main thread alone.
            DispatchQueue::main()->async([&, i] {
                allOnMain = allOnMain && RunLoop::isMainThread();
                order.push_back(i);
            });
        });
    }
    ASSERT_TRUE(loop.waitFor([&] { return order.size() == 50; }));
    EXPECT_TRUE(allOnMain);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(order[i], i);
}

TEST_F(RunLoopTest, SerialQueueRunsOneTaskAtATimeAndReportsItsLabel) {
    auto queue = DispatchQueue::serial("com.example.writer");
    std::atomic<int> running{0}, maxRunning{0}, done{0};
    std::string label;
    for (int i = 0; i < 20; ++i) {
        queue->async([&] {
            int r = ++running;
            maxRunning = std::max(maxRunning.load(), r);
            label = DispatchQueue::currentLabel();
            --running;
            ++done;
        });
    }
    // An empty job queued behind the twenty returns once they are done, so the counters are final
    // and the label can be read without a race.
    queue->sync([] {});
    EXPECT_EQ(done, 20);
    EXPECT_EQ(maxRunning, 1);
    EXPECT_EQ(label, "com.example.writer");
}

TEST_F(RunLoopTest, DispatchAfterUsesTheRunLoopClock) {
    std::atomic<bool> ranOnBackground{false};
    DispatchQueue::main()->after(3.0, [&] { log.push_back("main@3"); });
    DispatchQueue::global()->after(1.0, [&] { ranOnBackground = !RunLoop::isMainThread(); });
    advance(2.0);
    EXPECT_TRUE(log.empty());
    // The delay has passed on the manual clock, but the pool thread runs the job in its own time,
    // so the result has to be awaited.
    EXPECT_TRUE(loop.waitFor([&] { return ranOnBackground.load(); }));
    advance(1.0);
    EXPECT_EQ(log, (std::vector<std::string>{"main@3"}));
}

TEST_F(RunLoopTest, GroupNotifiesOnceAllWorkLeaves) {
    DispatchGroup group;
    std::atomic<int> sum{0};
    bool notified = false;
    for (int i = 1; i <= 10; ++i) group.async(DispatchQueue::global(), [&, i] { sum += i; });
    group.notify(DispatchQueue::main(), [&] { notified = true; });
    // Blocks the main thread without turning the loop, so the notification, which targets the main
    // queue, is delivered in the waitFor that follows.
    EXPECT_TRUE(group.wait(10));
    EXPECT_TRUE(loop.waitFor([&] { return notified; }));
    EXPECT_EQ(sum, 55);
}

TEST_F(RunLoopTest, QueuedJobsAreWorkInFlightUntilTheyHaveRun) {
    // The counter is shared beyond this test, so later checks are relative to this starting value.
    const long before = WorkInFlight::count();
    for (const auto& queue : {DispatchQueue::global(), DispatchQueue::serial("work.in.flight"),
                              DispatchQueue::concurrent("work.in.flight.c")}) {
        SCOPED_TRACE(queue->label());
        DispatchSemaphore release;
        std::atomic<bool> started{false};
        queue->async([&] {
            started = true;
            release.wait(10);
        });
        queue->async([&] { release.wait(10); });  // queued behind it on a serial queue
        ASSERT_TRUE(loop.waitFor([&] { return started.load(); }));
        // Both jobs count on every kind of queue: on the serial one the second is still waiting
        // its turn, on the others it may already be running.
        EXPECT_EQ(WorkInFlight::count(), before + 2);
        // One signal for each of the two waiting jobs.
        release.signal();
        release.signal();
        EXPECT_TRUE(loop.waitFor([&] { return WorkInFlight::count() == before; }));
    }
    // A main-queue job counts until the loop runs it; a delayed one only once it is due and queued.
    DispatchQueue::main()->async([&] { log.push_back("posted"); });
    DispatchQueue::main()->after(1.0, [&] { log.push_back("later"); });
    EXPECT_EQ(WorkInFlight::count(), before + 1);
    loop.drain();
    EXPECT_EQ(WorkInFlight::count(), before);
    advance(1.0);
    EXPECT_EQ(log, (std::vector<std::string>{"posted", "later"}));
    EXPECT_EQ(WorkInFlight::count(), before);
}

TEST_F(RunLoopTest, BlockingTasksDoNotStarveTheGlobalPool) {
    // More blocked workers than cores: the pool must grow for the task that releases them.
    const int blockers = 24;
    DispatchSemaphore release, blocked;
    DispatchGroup finished;
    for (int i = 0; i < blockers; ++i) {
        finished.async(DispatchQueue::global(), [&] {
            blocked.signal();
            release.wait();
        });
    }
    // Collecting all 24 signals proves that the blockers are running at the same time; a pool
    // capped below that would time out here.
    for (int i = 0; i < blockers; ++i) ASSERT_TRUE(blocked.wait(10));
    // With 24 threads blocked, this job needs a further one. If it got none, nothing would signal
    // the blockers and the group wait would fail.
    DispatchQueue::global()->async([&] {
        for (int i = 0; i < blockers; ++i) release.signal();
    });
    EXPECT_TRUE(finished.wait(10));
}

TEST_F(RunLoopTest, CancelPreviousPerformRequestsCancelsOnlyThatTarget) {
    int a = 0, b = 0;
    // The variable's address identifies the target, and its value counts the runs.
    performAfterDelay(&a, 1.0, [&] { ++a; });
    performAfterDelay(&a, 2.0, [&] { ++a; });
    performAfterDelay(&b, 1.0, [&] { ++b; });
    advance(0.5);
    // Drops both requests for a, due at 1 and 2, and leaves the one for b that is due at the same
    // time as the first.
    cancelPreviousPerformRequests(&a);
    advance(5);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    performAfterDelay(&a, 1.0, [&] { ++a; });  // a new request after the cancel still runs
    advance(1);
    EXPECT_EQ(a, 1);
}

TEST_F(RunLoopTest, IterationHooksRunAfterEachInstant) {
    int hooks = 0;
    auto id = loop.addIterationHook([&] { ++hooks; });
    loop.scheduleAfter(1, [] {});
    loop.scheduleAfter(2, [] {});
    advance(3);
    // A lower bound, since the loop may make more turns than the two instants with calls.
    EXPECT_GE(hooks, 2);
    loop.removeIterationHook(id);
    const int before = hooks;
    advance(1);
    EXPECT_EQ(hooks, before);
}

TEST_F(RunLoopTest, InputSourcesArePolledInNestedRunsToo) {
    int polls = 0;
    bool inputArrived = false;
    const auto id = loop.addInputSource(
        [&] {
            ++polls;
            inputArrived = true;
        },
        0.01);
    // A task that waits on the main thread by running the loop, in both ways the code base does.
    int pollsInNestedRun = 0;
    bool waited = false;
    loop.post([&] {
        const int before = polls;
        for (int i = 0; i < 5; ++i) loop.runUntil(loop.now() + 0.1);
        pollsInNestedRun = polls - before;
        // Cleared so that the wait can succeed only through a poll made while it is itself
        // running.
        inputArrived = false;
        waited = loop.waitFor([&] { return inputArrived; }, 5);
    });
    // A run that ends at the current time still executes the posted task, and with it the nested
    // runs.
    loop.runUntil(now());
    EXPECT_GE(pollsInNestedRun, 5);
    EXPECT_TRUE(waited) << "waitFor took the input it was waiting for";

    loop.removeInputSource(id);
    const int before = polls;
    loop.runUntil(now() + 1);
    EXPECT_EQ(polls, before);
}

TEST(RealClockRunLoopTest, ANestedRunWokenLateLeavesCallsDueAfterItsDateToTheNextRun) {
    auto& loop = RunLoop::main();
    loop.useRealClock();
    // The input source stalls the thread once it has woken inside the run, as a loaded machine does.
    int polls = 0;
    const auto stall = loop.addInputSource(
        [&] {
            // Stalling 0.3 s on the second poll carries the clock past 0.15, while the run itself
            // was to end at 0.05. The call due at 0.01 must have run by then, the one due at 0.15
            // must not.
            if (++polls == 2) std::this_thread::sleep_for(std::chrono::milliseconds(300));
        },
        0.01);
    bool early = false, late = false;
    const double start = loop.now();
    loop.scheduleAfter(0.01, [&] { early = true; });
    loop.scheduleAfter(0.15, [&] { late = true; });
    loop.runUntil(start + 0.05);
    EXPECT_GE(polls, 2);
    EXPECT_GE(loop.now(), start + 0.15) << "the stall outlasted the later call's date";
    EXPECT_TRUE(early);
    EXPECT_FALSE(late) << "a call due after the run's date ran before the run returned";
    // A run of no length is enough to pick up the overdue call.
    loop.runUntil(loop.now());
    EXPECT_TRUE(late);
    loop.removeInputSource(stall);
    // The main loop is shared with the other tests, so it is emptied and given back its manual
    // clock.
    loop.reset();
    loop.useManualClock();
}

TEST(RealClockRunLoopTest, AnIdleLoopStillPollsItsInputSources) {
    auto& loop = RunLoop::main();
    loop.useRealClock();
    int polls = 0;
    const auto id = loop.addInputSource([&] { ++polls; }, 0.01);
    // No task and no timer: only the input sources wake the loop. About a hundred polls are due in the
    // second; four leave room for a loaded machine that lets the thread run only now and then.
    loop.runUntil(loop.now() + 1.0);
    loop.removeInputSource(id);
    EXPECT_GE(polls, 4);
    // run() wakes for them too, and an input source can stop it.
    int runPolls = 0;
    const auto stopper = loop.addInputSource(
        [&] {
            // run() has no end date, so this stop is what lets it return. A count of exactly 3
            // shows that no further poll follows the stop.
            if (++runPolls == 3) loop.stop();
        },
        0.01);
    loop.run();
    loop.removeInputSource(stopper);
    EXPECT_EQ(runPolls, 3);
    loop.reset();
    loop.useManualClock();
}

}  // namespace
