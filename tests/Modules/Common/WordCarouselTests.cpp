// The hot-word carousel against a loopback backend (its one request, the words in order every three
// seconds, blank on failure) and the custom navigation bar on device profiles.

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "Common/NavSuperView.hpp"
#include "Common/UpDownCarouselView.hpp"
#include "Foundation/AppContainer.hpp"
#include "Foundation/BuildSettings.hpp"
#include "Foundation/NSUserDefaults.hpp"
#include "Foundation/RunLoop.hpp"
#include "Graphics/UIImage.hpp"
#include "Platform/Network/LoopbackServer.hpp"
#include "Support/TestSupport.hpp"
#include "UIKit/UIScreen.hpp"

namespace {

// Drives the carousel on a manual clock while its request travels over real HTTP to a loopback
// server. The server's handler records what was asked and replies with the current answer and
// status, so a test sets those before it creates a carousel, whose creation sends the request. The
// answer is awaited in real time, then the clock is advanced to roll the words. The second fixture
// needs no server: it lays out the navigation bar on several device profiles and puts the screen's
// profile back afterwards.
class WordCarouselTest : public ManualClockTest {
protected:
    void SetUp() override {
        ManualClockTest::SetUp();
        ASSERT_TRUE(AppContainer::setup(home.path().string()));
        NSUserDefaults::resetStandardUserDefaults();
        // The handler runs on a server thread while the test reads from its own, hence the mutex.
        // Path and fields are pushed under one lock, so the same index in both vectors means the
        // same request. A parameter that was not sent is recorded as an empty string.
        server.server.Post(R"(.*)", [this](const httplib::Request& request, httplib::Response& response) {
            std::lock_guard lock(mutex);
            paths.push_back(request.path);
            fields.push_back({request.get_param_value("page"), request.get_param_value("pageSize")});
            response.status = status;
            response.set_content(answer, "application/json");
        });
        server.start();
        BuildSettings::setBackendOverride(server.url(""));
    }
    void TearDown() override {
        // Work still queued on the main loop runs here, before the server and the settings it may
        // use are taken away and before the next test starts.
        RunLoop::main().drain();
        server.stop();
        BuildSettings::clearOverrides();
        NSUserDefaults::resetStandardUserDefaults();
        ManualClockTest::TearDown();
    }

    void answerWords(const std::vector<std::string>& words) {
        nlohmann::json list = nlohmann::json::array();
        // Ids are numbers counted from 1, so the word at index 2 gets id 3; the model is expected
        // to hold it as the string "3".
        for (std::size_t i = 0; i < words.size(); ++i) list.push_back({{"id", i + 1}, {"name", words[i]}});
        // The code is not looked at: a failing code with a list still fills the carousel.
        answer = nlohmann::json{{"code", 7}, {"data", {{"list", list}, {"totalPageCount", 1}}}}.dump();
    }
    std::size_t requestCount() {
        std::lock_guard lock(mutex);
        return paths.size();
    }
    // Waits in real time for the answer to land on the main queue.
    UpDownCarouselViewPtr carouselAfterAnswer(const std::function<bool(UpDownCarouselView&)>& landed) {
        // The height of 30 is also the slide's distance: the first label rests at y 0 and the
        // second waits below it at y 30.
        auto carousel = UpDownCarouselView::initWithFrame(CGRectMake(0, 0, 200, 30));
        EXPECT_TRUE(RunLoop::main().waitFor([&] { return landed(*carousel); }, 10));
        RunLoop::main().drain();
        return carousel;
    }
    // Reads the line after each roll: a tick at every 3 s, the slide ending 1 s later.
    std::vector<std::string> shownOverTicks(UpDownCarouselView& carousel, int ticks) {
        // The word shown before the first tick is recorded too, so the result has one entry more
        // than there are ticks.
        std::vector<std::string> shown{carousel.firstLab()->text()};
        // Stops at 2.999 s, just short of the first tick. Each round then reads 1.002 s later and
        // moves on by 2 s: the first reading is at 4.001 s, after the slide of 3 to 4 s, the
        // second at 7.003 s, after that of 6 to 7 s. The extra 2 ms a round add up to a mere 17 ms
        // past the slide's end by the ninth reading.
        advance(3 - 0.001);
        for (int i = 0; i < ticks; ++i) {
            advance(1.002);
            shown.push_back(carousel.firstLab()->text());
            // Once a slide is over both labels are back in their resting places, and the texts
            // have moved on instead.
            EXPECT_EQ(carousel.firstLab()->frame().origin.y, 0);
            EXPECT_EQ(carousel.secondLab()->frame().origin.y, 30);
            advance(2);
        }
        return shown;
    }

    TempDir home;
    LoopbackServer server;
    std::mutex mutex;
    // Grows with each request and is not cleared within a test, so tests that make several compare
    // against an earlier count.
    std::vector<std::string> paths;
    std::vector<std::pair<std::string, std::string>> fields;
    std::string answer = "{}";
    int status = 200;
};

TEST_F(WordCarouselTest, RequestsNineHotWordsOnceAndRollsThemInOrder) {
    const std::vector<std::string> words{"风景", "动漫", "情侣", "萌宠", "星空",
                                         "海边", "城市", "花草", "游戏"};
    answerWords(words);
    auto carousel = carouselAfterAnswer([](UpDownCarouselView& c) { return !c.hotSearchMuArr.empty(); });
    ASSERT_EQ(requestCount(), 1u);
    EXPECT_TRUE(paths[0].ends_with("/search/getPageHotSearchs.do")) << paths[0];
    // Page 1 with nine words a page; both values arrive as text.
    EXPECT_EQ(fields[0], (std::pair<std::string, std::string>{"1", "9"}));
    ASSERT_EQ(carousel->hotSearchMuArr.size(), 9u);
    EXPECT_EQ(carousel->hotSearchMuArr[2]->hotSearchId, "3");
    // The second label already holds the word that will slide in next.
    EXPECT_EQ(carousel->secondLab()->text(), "动漫");

    std::vector<std::string> expected = words;
    // Nine ticks give ten readings: the nine words, then the first one again.
    expected.push_back(words[0]);  // then from the first again
    EXPECT_EQ(shownOverTicks(*carousel, 9), expected);
    EXPECT_EQ(requestCount(), 1u);
}

TEST_F(WordCarouselTest, MidSlideBothLabelsMoveUpTogether) {
    answerWords({"风景", "动漫"});
    auto carousel = carouselAfterAnswer([](UpDownCarouselView& c) { return !c.hotSearchMuArr.empty(); });
    // Exactly on the tick, so the slide has started but none of its one second has passed.
    advance(3.0);
    // The model values are already at the slide's end; the word changes only when it is over.
    EXPECT_EQ(carousel->firstLab()->frame().origin.y, -30);
    EXPECT_EQ(carousel->secondLab()->frame().origin.y, 0);
    EXPECT_EQ(carousel->firstLab()->text(), "风景");
    // At 4.01 s the slide is over. With two words the one after "动漫" wraps round to "风景", which
    // goes to the second label.
    advance(1.01);
    EXPECT_EQ(carousel->firstLab()->text(), "动漫");
    EXPECT_EQ(carousel->secondLab()->text(), "风景");
}

TEST_F(WordCarouselTest, ASingleWordSlidesInAgain) {
    answerWords({"风景"});
    auto carousel = carouselAfterAnswer([](UpDownCarouselView& c) { return !c.hotSearchMuArr.empty(); });
    // With a single word the next index wraps to the same word, so it follows itself.
    EXPECT_EQ(carousel->secondLab()->text(), "风景");
    EXPECT_EQ(shownOverTicks(*carousel, 2), (std::vector<std::string>{"风景", "风景", "风景"}));
}

TEST_F(WordCarouselTest, ALineStaysBlankBeforeTheWordsAndWhenTheRequestFails) {
    struct Case {
        int status;
        std::string body;
    };
    // Four ways to end up without words: an error status, a body that is not JSON, data without a
    // list, and a list of the wrong type.
    for (const Case& c : {Case{500, "{}"}, Case{200, "not json"}, Case{200, R"({"code":0,"data":{}})"},
                          Case{200, R"({"code":0,"data":{"list":"x"}})"}}) {
        status = c.status;
        answer = c.body;
        // Requests of the earlier cases are still counted, so the third case, for example, starts
        // from 2.
        const std::size_t before = requestCount();
        auto carousel = UpDownCarouselView::initWithFrame(CGRectMake(0, 0, 200, 30));
        // Checked before the main loop has run, so no answer can have been applied yet. A blank
        // line is a single space, not an empty string.
        EXPECT_EQ(carousel->firstLab()->text(), " ");
        ASSERT_TRUE(RunLoop::main().waitFor([&] { return requestCount() > before; }, 10));
        // Let the failure land on the main queue (real I/O), then roll for a while.
        RunLoop::main().waitFor([] { return false; }, 0.3);
        // Ten seconds take in the ticks at 3, 6 and 9 s, which must neither change the blank text
        // nor send the request again.
        advance(10);
        EXPECT_EQ(carousel->firstLab()->text(), " ") << c.body;
        EXPECT_EQ(carousel->secondLab()->text(), " ") << c.body;
        EXPECT_TRUE(carousel->hotSearchMuArr.empty());
        EXPECT_EQ(requestCount(), before + 1) << "no further request";
    }
}

TEST_F(WordCarouselTest, StoppingOrReleasingTheCarouselEndsItsTimer) {
    answerWords({"风景"});
    auto carousel = UpDownCarouselView::initWithFrame(CGRectMake(0, 0, 200, 30));
    // The timer runs from creation, without waiting for the words. Holding it here lets the test
    // ask for its state after the carousel has let go of it.
    NSTimerPtr timer = carousel->carouselTimer();
    ASSERT_TRUE(timer && timer->isValid());
    EXPECT_EQ(timer->timeInterval(), 3.0);
    carousel->stopCarouselTimer();
    EXPECT_FALSE(timer->isValid());
    EXPECT_EQ(carousel->carouselTimer(), nullptr);

    auto other = UpDownCarouselView::initWithFrame(CGRectMake(0, 0, 200, 30));
    timer = other->carouselTimer();
    // Drops the test's reference to the carousel. Were the timer to keep its carousel alive, the
    // carousel would not be destroyed here and the timer would stay valid.
    other.reset();
    EXPECT_FALSE(timer->isValid());
}

class NavSuperViewTest : public ManualClockTest {
protected:
    void SetUp() override {
        ManualClockTest::SetUp();
        // The main screen is shared by the whole process, so its profile is kept here for TearDown
        // to restore.
        profile = UIScreen::mainScreen().profile();
    }
    void TearDown() override {
        UIScreen::mainScreen().setProfile(profile);
        ManualClockTest::TearDown();
    }
    DeviceProfile profile;
};

TEST_F(NavSuperViewTest, BarSitsUnderTheStatusBarOfTheProfile) {
    struct Case {
        const char* profile;
        CGFloat top;
    };
    const auto image = UIImage::imageNamed("blackback_img");
    ASSERT_NE(image, nullptr);
    for (const Case& c : {Case{"x", 44}, Case{"8", 20}, Case{"xr", 44}, Case{"se", 20}, Case{"8plus", 20}}) {
        const DeviceProfile* p = UIScreen::profileNamed(c.profile);
        ASSERT_NE(p, nullptr);
        UIScreen::mainScreen().setProfile(*p);
        auto container = std::make_shared<UIView>(UIScreen::mainScreen().bounds());
        // The bar covers the status bar plus a strip of 44 points: 88 high on "x", 64 on "8".
        auto nav = std::make_shared<NavSuperView>(CGRectMake(0, 0, p->size.width, c.top + 44));
        container->addSubview(nav);
        nav->createSuperNavView();
        // Frames are read after this layout pass, which places the strip and its contents.
        container->layoutIfNeeded();

        EXPECT_EQ(nav->navSuperNavView->frame(), CGRectMake(0, c.top, p->size.width, 44)) << c.profile;
        const CGSize size = image->size();
        const CGRect back = nav->navSuperBackBtn->frame();
        EXPECT_EQ(back.origin.x, 0);
        EXPECT_EQ(back.size.width, size.width + 24);
        EXPECT_EQ(back.size.height, size.height + 20);
        // Button and title are placed inside the strip, so their middle is at 22, half of 44,
        // whatever the status bar's height.
        EXPECT_NEAR(CGRectGetMidY(back), 22, 1e-6);
        const CGRect title = nav->navSuperNavLab->frame();
        // The title spans the full width, so its centred text stays in the middle of the screen
        // despite the back button on the left.
        EXPECT_EQ(title.size.width, p->size.width);
        EXPECT_NEAR(CGRectGetMidY(title), 22, 1e-6);
        EXPECT_EQ(nav->navSuperNavLab->text(), "分类");
        EXPECT_EQ(nav->navSuperNavLab->textAlignment(), NSTextAlignment::Center);
        EXPECT_EQ(nav->navSuperNavLab->font()->pointSize(), 18);
    }
}

}  // namespace
