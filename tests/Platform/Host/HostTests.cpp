/*
 * Builds small scenes of views and checks that scripts reach them as a finger or a keyboard would.
 * The script text is first parsed into steps; the runner then takes them in order while the host
 * turns the loop, and touches end in gesture recognizers and controls whose callbacks count what
 * arrived. A run answers 0 when the script succeeds, 1 when a step fails and 2 when the script
 * cannot be read. The application object is shared, so the fixtures reset it before and after each
 * test.
 */
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "Foundation/HandOff.hpp"
#include "Foundation/NSTimer.hpp"
#include "Foundation/WorkInFlight.hpp"
#include "Host/AppDriver.hpp"
#include "Host/DemoScene.hpp"
#include "Host/Host.hpp"
#include "Host/ScriptRunner.hpp"
#include "Support/ReadmeSupport.hpp"
#include "Support/TestSupport.hpp"
#include "UIKit/UIApplication.hpp"
#include "UIKit/UIButton.hpp"
#include "UIKit/UIColor.hpp"
#include "UIKit/UILabel.hpp"
#include "UIKit/UILongPressGestureRecognizer.hpp"
#include "UIKit/UIPanGestureRecognizer.hpp"
#include "UIKit/UIScreen.hpp"
#include "UIKit/UITapGestureRecognizer.hpp"
#include "UIKit/UITextField.hpp"
#include "UIKit/UIWindow.hpp"

namespace {

// A window with a tappable "设置" row, a draggable panel and a label hidden under the row.
class HostTest : public ManualClockTest {
protected:
    // The base class goes first here and last in TearDown, so the application and the window live
    // entirely within its set-up.
    void SetUp() override {
        ManualClockTest::SetUp();
        UIApplication::sharedApplication().reset();
        window = std::make_shared<UIWindow>(UIScreen::mainScreen().bounds());
        window->setBackgroundColor(UIColor::whiteColor());
        // The row covers y from 100 to 150 over a width of 375, which is why the scripts' point
        // (20, 125) lands on it; moving the row means changing those scripts.
        row = std::make_shared<UIView>(CGRectMake(0, 100, 375, 50));
        row->accessibilityIdentifier = "settings.row";
        auto title = std::make_shared<UILabel>(CGRectMake(16, 10, 200, 30));
        title->setText("设置");
        row->addSubview(title);
        auto tap = std::make_shared<UITapGestureRecognizer>();
        tap->addTarget([this](UIGestureRecognizer&) { ++taps; });
        row->addGestureRecognizer(tap);
        auto press = std::make_shared<UILongPressGestureRecognizer>();
        // A long press passes through several states and can call its target for more than one;
        // counting only Began makes one press count once.
        press->addTarget([this](UIGestureRecognizer& g) {
            if (g.state() == UIGestureRecognizerState::Began) ++presses;
        });
        row->addGestureRecognizer(press);
        window->addSubview(row);
        auto hidden = std::make_shared<UILabel>(CGRectMake(16, 300, 200, 30));
        hidden->setText("隐藏的文字");
        hidden->setHidden(true);
        window->addSubview(hidden);
        panel = std::make_shared<UIView>(CGRectMake(0, 400, 375, 200));
        auto pan = std::make_shared<UIPanGestureRecognizer>();
        // Each report overwrites the last, so after a drag the field holds the whole distance from
        // where the finger started.
        pan->addTarget([this](UIGestureRecognizer& g) {
            dragged = static_cast<UIPanGestureRecognizer&>(g).translationInView(panel.get());
        });
        panel->addGestureRecognizer(pan);
        window->addSubview(panel);
        window->makeKeyAndVisible();
    }
    void TearDown() override {
        // The callbacks capture the fixture and write to its counters, so the window lets go of
        // the views while the fixture still exists.
        window.reset();
        UIApplication::sharedApplication().reset();
        ManualClockTest::TearDown();
    }

    std::shared_ptr<UIWindow> window;
    UIViewPtr row, panel;
    int taps = 0, presses = 0;
    CGPoint dragged;
};

TEST_F(HostTest, ScriptsAreCheckedBeforeTheyRun) {
    struct Case {
        const char* script;
        const char* error;  // nullptr: valid
    } cases[] = {
        {"wait 1\n# a comment\n\ntap \"设置\"  # trailing\ntap-at 10 20.5\n", nullptr},
        {"drag 1 2 3 4 0.5\nlong-press 5 5 1\npinch 100 100 1.5\nopen-url \"wx://a b\"\n", nullptr},
        {"background\nforeground\nterminate\nscreenshot out.png\nexpect-text \"a \\\"q\\\"\"\n", nullptr},
        {"expect-hand-off \"mqqapi://\"\n", nullptr},
        {"expect-hand-off", "line 1: expect-hand-off takes 1 argument"},
        {"jump 3", "line 1: unknown step \"jump\""},
        {"wait", "line 1: wait takes 1 argument"},
        {"wait 1\ntap-at 10", "line 2: tap-at takes 2 arguments"},
        {"wait soon", "line 1: \"soon\" is not a number"},
        {"wait -1", "line 1: a duration cannot be negative"},
        {"pinch 1 1 0", "line 1: the pinch scale must be positive"},
        {"type \"open", "line 1: unterminated quote"},
        {"key Return\nkey Backspace\nkey Escape\nkey Left\nkey \"Right\"\n", nullptr},
        {"key Tab", "line 1: unknown key \"Tab\" (Return, Backspace, Escape, Left, Right)"},
        {"key return", "line 1: unknown key \"return\" (Return, Backspace, Escape, Left, Right)"},
        {"key", "line 1: key takes 1 argument"},
    };
    for (const auto& c : cases) {
        std::vector<ScriptStep> steps;
        std::string error;
        EXPECT_EQ(ScriptRunner::parse(c.script, &steps, &error), c.error == nullptr) << c.script;
        if (c.error) {
            EXPECT_EQ(error, c.error);
        }
    }
    std::vector<ScriptStep> steps;
    std::string error;
    ASSERT_TRUE(ScriptRunner::parse("expect-text \"a \\\"q\\\"\"", &steps, &error));
    // The words hold the arguments without the step's name, so the first one is the quoted text,
    // with its outer quotes taken off and the escaped ones made plain.
    EXPECT_EQ(steps[0].words[0], "a \"q\"");
}

// The README's table of steps names every step there is, each form it shows is a valid step once its
// placeholders are filled in, and the key step's row names every key.
TEST(ScriptReadmeTest, TheReadmeListsEveryStepAndKey) {
    const std::string scripts = readme::section("Scripts");
    ASSERT_FALSE(scripts.empty()) << "no \"## Scripts\" section";
    std::vector<std::string> documented;
    for (const std::string& form : readme::firstColumnNames(scripts)) {
        SCOPED_TRACE(form);
        // A form without arguments has no space; find then gives npos and substr takes the whole
        // form as the name.
        documented.push_back(form.substr(0, form.find(' ')));
        std::string step;
        std::istringstream words(form);
        for (std::string word; words >> word;) {
            // Words in capitals are placeholders: NAME becomes a key that the key step knows, and
            // the others become 1, which has to pass both as a number and as a text. So "key NAME"
            // is tried as "key Return".
            if (std::regex_match(word, std::regex("[A-Z][A-Z0-9]*"))) word = word == "NAME" ? "Return" : "1";
            step += word + " ";
        }
        std::vector<ScriptStep> steps;
        std::string error;
        EXPECT_TRUE(ScriptRunner::parse(step, &steps, &error)) << error;
    }
    // The lists are compared element by element, so the README's order must not matter. An
    // undocumented step, an unknown one or one listed twice still makes them differ.
    std::sort(documented.begin(), documented.end());
    EXPECT_EQ(documented, ScriptRunner::stepNames());

    const std::size_t keyRow = scripts.find("| `key NAME` |");
    ASSERT_NE(keyRow, std::string::npos);
    // The search stays within this one row and includes the backquotes, so a key named elsewhere
    // in the section does not count.
    const std::string row = scripts.substr(keyRow, scripts.find('\n', keyRow) - keyRow);
    for (const std::string& key : HostActions::keyNames())
        EXPECT_NE(row.find("`" + key + "`"), std::string::npos) << key << " is missing from: " << row;
}

TEST_F(HostTest, ScriptRunsStepsAndFailsOnAMissingText) {
    HeadlessHost host;
    TempDir dir;
    const auto shot = (dir / "screen.png").string();
    ScriptRunner runner(host);
    std::string error;
    const double start = now();
    // The steps add up to at least 3 s: 2 of waiting and 1 of pressing. The long press lands on
    // the same row as the tap, but must not count as a second tap.
    EXPECT_EQ(runner.run("wait 2\nexpect-text \"设置\"\ntap \"设置\"\nlong-press 20 125 1\nscreenshot \"" +
                             shot + "\"\n",
                         &error),
              0)
        << error;
    EXPECT_GE(now() - start, 3.0) << "waits and presses take their time on the loop's clock";
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(presses, 1);
    auto image = UIImage::imageWithContentsOfFile(shot);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->CGImage()->width(), int(375 * UIScreen::mainScreen().scale()));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1)
        << "no temporary file is left";

    EXPECT_EQ(runner.run("expect-text \"设置\"\nexpect-text \"隐藏的文字\"\ntap-at 1 1\n", &error), 1);
    EXPECT_EQ(error, "script line 2: expect-text: \"隐藏的文字\" is not visible");
    EXPECT_EQ(runner.run("tap \"没有\"", &error), 1);
    // A view found by its identifier; a hidden one is not tapped.
    EXPECT_EQ(runner.run("tap-id \"settings.row\"", &error), 0) << error;
    EXPECT_EQ(taps, 2);
    row->setHidden(true);
    EXPECT_EQ(runner.run("tap-id \"settings.row\"", &error), 1);
    EXPECT_EQ(error, "script line 1: tap-id: no visible view has the identifier \"settings.row\"");
    row->setHidden(false);

    // A hand-off to another application, by the start of its address.
    HandOff::clear();
    EXPECT_EQ(runner.run("expect-hand-off \"mqqapi://card\"", &error), 1);
    EXPECT_EQ(error, "script line 1: expect-hand-off: no hand-off to \"mqqapi://card...\"");
    HandOff::record("mqqapi://card/show_pslcard?uin=1");
    // One recorded address answers both steps: its start is enough, the full address matches as
    // well, and a match does not use the record up.
    EXPECT_EQ(
        runner.run("expect-hand-off \"mqqapi://card\"\nexpect-hand-off \"mqqapi://card/show_pslcard?uin=1\"",
                   &error),
        0)
        << error;
    HandOff::clear();
    // Answer 2 means that the script never began: here it does not parse, and below its file does
    // not exist.
    EXPECT_EQ(runner.run("wait x", &error), 2);
    EXPECT_EQ(runner.runFile((dir / "missing.txt").string(), &error), 2);
}

TEST_F(HostTest, ScriptStepsGoOnWhileTheApplicationWaitsByRunningItsLoop) {
    // A button whose action waits three seconds by running the loop, as a Live Photo build does.
    auto build = UIButton::buttonWithType(UIButtonType::Custom);
    build->setFrame(CGRectMake(0, 200, 375, 50));
    build->setTitle("生成", UIControlStateNormal);
    double buildStart = 0, buildEnd = 0;
    int tapsDuringBuild = -1;
    build->addTarget(
        [&](UIControl&) {
            // The action runs inside the first tap step and turns the loop again in slices of 0.1
            // s. The script's next steps have to be driven from that inner loop, or they would
            // wait until the action returned.
            auto& loop = RunLoop::main();
            buildStart = loop.now();
            while (loop.now() < buildStart + 3) loop.runUntil(loop.now() + 0.1);
            buildEnd = loop.now();
            tapsDuringBuild = taps;
            build->setTitle("完成", UIControlStateNormal);
        },
        UIControlEventTouchUpInside);
    window->addSubview(build);
    HeadlessHost host;
    ScriptRunner runner(host);
    std::string error;
    // The text awaited from inside the wait appears once the wait is over.
    ASSERT_EQ(runner.run("tap \"生成\"\nwait 1\ntap \"设置\"\nlong-press 20 125 0.8\nexpect-text \"完成\"\n", &error),
              0)
        << error;
    // The tap on the row comes about 1 s in and the long press ends at about 1.8 s, both within
    // the build's 3 s, while the new title appears only at its end. The count was read before the
    // action returned, so 1 proves that the tap came during the wait.
    EXPECT_EQ(tapsDuringBuild, 1) << "the tap after the wait reached the row while the build ran";
    EXPECT_EQ(presses, 1);
    EXPECT_GE(buildEnd - buildStart, 3.0);

    // A step that fails inside the wait ends the script with its message once the wait is over.
    build->setTitle("生成", UIControlStateNormal);
    taps = 0;
    EXPECT_EQ(runner.run("tap \"生成\"\ntap \"没有\"\ntap \"设置\"\n", &error), 1);
    EXPECT_EQ(error, "script line 2: tap: no visible view shows \"没有\"");
    EXPECT_EQ(taps, 0) << "no step runs after the one that failed";
}

TEST_F(HostTest, TapsWaitForTheirTextOrViewToShowAndBeReachableWithinTheGrace) {
    // A button that shows 2 s after the script starts, as a screen still loading would.
    auto later = UIButton::buttonWithType(UIButtonType::Custom);
    later->setFrame(CGRectMake(0, 200, 375, 50));
    later->setTitle("稍后", UIControlStateNormal);
    later->accessibilityIdentifier = "later.button";
    later->setHidden(true);
    int laterTaps = 0;
    later->addTarget([&](UIControl&) { ++laterTaps; }, UIControlEventTouchUpInside);
    window->addSubview(later);
    auto showLater = [&] {
        later->setHidden(true);
        return NSTimer::scheduledTimer(2, false, [&](NSTimer&) { later->setHidden(false); });
    };
    HeadlessHost host;
    ScriptRunner runner(host);
    std::string error;

    for (const char* script : {"tap \"稍后\"\ntap \"设置\"\n", "tap-id \"later.button\"\ntap \"设置\"\n"}) {
        SCOPED_TRACE(script);
        laterTaps = taps = 0;
        const auto timer = showLater();
        const double start = now();
        EXPECT_EQ(runner.run(script, &error), 0) << error;
        EXPECT_EQ(laterTaps, 1);
        EXPECT_EQ(taps, 1) << "the step after the awaited tap runs";
        // The lower bound shows that the tap really waited for the button. The upper one leaves
        // room for the grace of both steps, so only a run that goes on well beyond them fails.
        EXPECT_GE(now() - start, 2.0);
        EXPECT_LT(now() - start, 2.0 + 2 * ScriptRunner::kExpectGraceSeconds);
    }

    // A text under another view is tapped once the view over it goes.
    auto cover = std::make_shared<UIView>(CGRectMake(0, 90, 375, 70));
    cover->setBackgroundColor(UIColor::blackColor());
    // The cover spans y from 90 to 160 and the row 100 to 150, and being added last it lies on
    // top, so the whole row is out of reach although its label is not hidden.
    window->addSubview(cover);
    taps = 0;
    const auto uncover = NSTimer::scheduledTimer(2, false, [&](NSTimer&) { cover->removeFromSuperview(); });
    double start = now();
    EXPECT_EQ(runner.run("tap \"设置\"\n", &error), 0) << error;
    EXPECT_EQ(taps, 1);
    EXPECT_GE(now() - start, 2.0);
    window->addSubview(cover);
    EXPECT_EQ(runner.run("tap \"设置\"\n", &error), 1);
    EXPECT_EQ(error, "script line 1: tap: a finger cannot reach \"设置\" (a view over it, or it is in flight)");
    EXPECT_EQ(taps, 1) << "the cover took no tap meant for the row";
    cover->removeFromSuperview();

    // A target that never shows fails once the grace is over, and no later step runs.
    taps = 0;
    later->setHidden(true);
    start = now();
    EXPECT_EQ(runner.run("tap-id \"later.button\"\ntap \"设置\"\n", &error), 1);
    EXPECT_EQ(error, "script line 1: tap-id: no visible view has the identifier \"later.button\"");
    EXPECT_GE(now() - start, ScriptRunner::kExpectGraceSeconds);
    EXPECT_EQ(taps, 0);
}

TEST_F(HostTest, SettleWaitsForTheWorkInFlightAtMostItsSeconds) {
    HeadlessHost host;
    ScriptRunner runner(host);
    std::string error;
    struct Case {
        double workEndsAt;  // seconds after the start; negative: never within the run
        double stepAt;      // when the step after "settle 6" runs, in seconds after the start
    } cases[] = {{0, 0}, {2, 2}, {-1, 6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.workEndsAt);
        // A token stands for work going on as long as it exists; the optional lets the timer or
        // the branch below end it early by resetting it. In the last case it lives until the pass
        // ends, so it does not carry over into the next.
        std::optional<WorkInFlight::Token> work;
        work.emplace();
        NSTimerPtr timer;
        if (c.workEndsAt == 0)
            work.reset();
        else if (c.workEndsAt > 0)
            timer = NSTimer::scheduledTimer(c.workEndsAt, false, [&](NSTimer&) { work.reset(); });
        taps = 0;
        const double start = now();
        // With work ending after 2 s the run takes between 2 and 2.5 s. With work that never ends,
        // settle gives up after its 6 s, and that is no failure: the tap still runs and the answer
        // is 0.
        EXPECT_EQ(runner.run("settle 6\ntap \"设置\"\n", &error), 0) << error;
        EXPECT_EQ(taps, 1);
        // The run ends with the tap.
        EXPECT_GE(now() - start, c.stepAt);
        EXPECT_LT(now() - start, c.stepAt + 0.5) << "it goes on soon after the work ends";
    }
}

// A search field filled, corrected and submitted by its return key, then left with Escape.
class SubmittingFieldDelegate : public UITextFieldDelegate {
public:
    bool textFieldShouldReturn(UITextField& field) override {
        submitted.push_back(field.text());
        return true;
    }
    std::vector<std::string> submitted;
};

TEST_F(HostTest, ScriptKeysEditAndSubmitTheFocusedField) {
    auto field = std::make_shared<UITextField>(CGRectMake(16, 200, 300, 40));
    auto delegate = std::make_shared<SubmittingFieldDelegate>();
    field->delegate = delegate;
    window->addSubview(field);
    HeadlessHost host;
    ScriptRunner runner(host);
    std::string error;
    // The point (100, 220) lies in the field and gives it focus. The text grows to 壁纸s, loses the
    // s, the cursor steps back between the two characters, and 高清 goes in there, which makes 壁高清纸.
    ASSERT_EQ(
        runner.run("tap-at 100 220\ntype \"壁纸s\"\nkey Backspace\nkey Left\ntype \"高清\"\nkey Return\n"
                   "key Escape\n",
                   &error),
        0)
        << error;
    EXPECT_EQ(delegate->submitted, std::vector<std::string>{"壁高清纸"});
    EXPECT_EQ(field->text(), "壁高清纸");
    EXPECT_FALSE(field->isFirstResponder());
    // Without a focused field a key does nothing, and the script goes on.
    EXPECT_EQ(runner.run("key Return\nexpect-text \"设置\"\n", &error), 0) << error;
    // Still the one submission from before: the second Return found no field to act on.
    EXPECT_EQ(delegate->submitted.size(), 1u);
}

TEST_F(HostTest, TheHostNotesWhenItShowsItsFirstFrame) {
    const auto before = std::chrono::steady_clock::now();
    HeadlessHost host;
    EXPECT_FALSE(host.firstFrameTime()) << "nothing shown yet";
    host.runFor(0);
    ASSERT_TRUE(host.firstFrameTime());
    // The first frame is stamped with the steady clock, not the loop's, so it can be compared with
    // a time taken before the host was made.
    EXPECT_GE(*host.firstFrameTime(), before);
    const auto first = *host.firstFrameTime();
    // The changed colour gives the host something new to show, so the check below does not pass
    // merely because the picture stayed the same.
    row->setBackgroundColor(UIColor::redColor());
    host.runFor(0.1);
    EXPECT_EQ(*host.firstFrameTime(), first) << "later frames leave it";
}

TEST_F(HostTest, ScriptLifecycleStepsDriveTheApplication) {
    HeadlessHost host;
    auto& app = UIApplication::sharedApplication();
    app.launch();
    ScriptRunner runner(host);
    std::string error;
    ASSERT_EQ(runner.run("background", &error), 0);
    EXPECT_EQ(app.applicationState(), UIApplicationState::Background);
    // The state stays Active, as foreground left it; the end shows in isTerminated and in the
    // stopped host. Stopping this way is no failure, so the run answers 0 although "wait 5" is
    // left out.
    ASSERT_EQ(runner.run("foreground\nterminate\nwait 5", &error), 0);
    EXPECT_EQ(app.applicationState(), UIApplicationState::Active);
    EXPECT_TRUE(app.isTerminated());
    EXPECT_TRUE(host.stopped()) << "termination stops the host; later steps do not run";
}

TEST_F(HostTest, AppDriverFindsViewsAndDrivesGestures) {
    // No host or script takes part here: the driver finds the views and plays the gestures itself,
    // and the counters are up to date as soon as each call returns.
    AppDriver driver;
    EXPECT_TRUE(driver.isTextVisible("设置"));
    EXPECT_FALSE(driver.isTextVisible("隐藏的文字"));
    EXPECT_EQ(driver.viewWithAccessibilityIdentifier("settings.row"), row.get());
    EXPECT_EQ(driver.visibleViewsOfClass<UILabel>().size(), 1u);
    ASSERT_TRUE(driver.tap("设置"));
    EXPECT_EQ(taps, 1);
    EXPECT_FALSE(driver.tap("不存在"));
    // The finger moves from y 450 to 550, inside the panel's 400 to 600, so the translation is
    // 100; a point either way is allowed.
    driver.drag(100, 450, 100, 550, 0.5);
    EXPECT_NEAR(dragged.y, 100, 1);
    driver.longPress(20, 125, 1);
    EXPECT_EQ(presses, 1);
    // Hiding the row also takes the label inside it out of sight, though the label's own flag is
    // unchanged.
    row->setHidden(true);
    EXPECT_FALSE(driver.isTextVisible("设置"));
    auto shot = driver.screenshot();
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shot->size(), UIScreen::mainScreen().bounds().size);
}

// The demonstration stack driven by its script: tabs, a push, a grid scrolled to its bottom, a toast.
class DemoStackTest : public ManualClockTest {
protected:
    void SetUp() override {
        ManualClockTest::SetUp();
        UIApplication::sharedApplication().reset();
    }
    void TearDown() override {
        if (window) window->setHidden(true);
        UIApplication::sharedApplication().reset();
        ManualClockTest::TearDown();
    }
    std::shared_ptr<UIWindow> window;
};

TEST_F(DemoStackTest, ScriptWalksTabsGridAndToast) {
    // The default screen at scale 1 keeps the many rendered frames cheap.
    const DeviceProfile saved = UIScreen::mainScreen().profile();
    DeviceProfile lowScale = saved;
    lowScale.scale = 1;
    // Set before the scene is built, so that the window and its first frames already use the low
    // scale.
    UIScreen::mainScreen().setProfile(lowScale);
    window = DemoScene::show();
    TempDir dir;
    // The script comes from the source tree, found through WP_SOURCE_DIR, so the test needs this
    // variable to be set.
    std::string script = readFile(std::filesystem::path(getenv("WP_SOURCE_DIR")) / "scripts/demo-ui.script");
    // Moves the script's screenshot paths into the temporary folder; 20 is the length of the
    // replaced text, its slashes included. Each turn searches from the start again, until no old
    // path is left.
    for (std::size_t at; (at = script.find("/tmp/wallpaper-demo/")) != std::string::npos;)
        script.replace(at, 20, dir.path().string() + "/");
    HeadlessHost host;
    std::string error;
    ASSERT_EQ(ScriptRunner(host).run(script, &error), 0) << error;
    for (const char* shot : {"01-drawing-tab.png", "02-list-tab.png", "03-grid-pushed.png",
                             "04-grid-scrolled.png", "05-grid-bottom-toast.png"})
        EXPECT_TRUE(std::filesystem::exists(dir / shot)) << shot;
    AppDriver driver;
    EXPECT_FALSE(driver.isTextVisible("列表")) << "the pushed grid hides the tab bar";
    EXPECT_TRUE(driver.isTextVisible("200"));
    UIScreen::mainScreen().setProfile(saved);
}

}  // namespace
