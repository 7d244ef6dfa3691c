// The static pager's parts that nothing in the application reaches yet: set as wallpaper, the secret
// cover's unlock through the shared rewarded-video managers and their notices, the static search,
// and the success card its download object keeps.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Advertising/AdvertisingSupport.hpp"
#include "Advertising/QVAdmobVideo.hpp"
#include "Advertising/QVBuadVideo.hpp"
#include "Backend/PublicUserInfo.hpp"
#include "Detail/CollectSuccessView.hpp"
#include "Detail/PhotoDetailCustomView.hpp"
#include "Detail/PhotoDetailViewModel.hpp"
#include "Foundation/NSNotificationCenter.hpp"
#include "Foundation/Scenario.hpp"
#include "SDKs/Ads/AdScenario.hpp"
#include "StaticDetailTestSupport.hpp"
#include "UIKit/UICollectionViewCell.hpp"

namespace static_detail_test {
namespace {

using json = nlohmann::json;

constexpr const char* kSearchPath = "/api/search/detail.do";

// Adds a reset of process-wide ad state to the base fixture. The scenario, the SDK call log and
// the shared video managers outlive a single test, so one case's ads could otherwise colour the
// next.
class StaticPagerUnreachedTest : public StaticDetailTest {
protected:
    void SetUp() override {
        StaticDetailTest::SetUp();
        Scenario::clear();
        AdSDKLog::clear();
        // The secret cases read this id to tell whether AdMob was asked. A value left by an
        // earlier case would equal the configured id and look like a request.
        QVAdmobVideo::sharedInstance()->rewardVideoId.clear();
    }
    void TearDown() override {
        // Time runs forward before the scenario is cleared and the base fixture is torn down, so
        // late ad callbacks fire while what they use still exists.
        advance(20);  // every ad of the test has ended
        Scenario::clear();
        StaticDetailTest::TearDown();
    }
};

TEST_F(StaticPagerUnreachedTest, SetAsWallpaperGoesThroughTheGateWithTheSettingFlagBehindANewLoader) {
    auto detail = shownDetail(listOf(3), 1, 1, 1);
    auto& pager = *detail->detailView;
    pager.scrollCurrentIndex = 1;
    pager.tapDownloadBtnActionInDetail();  // a free download first: it makes the loader it keeps
    // Keeps its own pointer, because the second tap replaces the pager's member and the two
    // loaders are compared below.
    const UIViewPtr downloadLoader = pager.lottieLoadingView;
    ASSERT_TRUE(downloadLoader);

    pager.scrollCurrentIndex = 2;
    pager.tapSettingBtnAction();
    auto& vm = *pager.photoDetailVM;
    EXPECT_TRUE(vm.isSetting);
    EXPECT_TRUE(vm.isStaticPaperFlag);
    EXPECT_EQ(vm.imgId(), "S-2");
    EXPECT_EQ(vm.sourceUrlStr, (*pager.listDataMuArr)[2]->sourceUrl);
    // The gate's switch is off: the download starts at once, still as a gated one.
    EXPECT_TRUE(PhotoDetailViewModel::getCurrentImgIsWatchedWithImgId("S-2"));
    EXPECT_TRUE(PhotoDetailViewModel::getSingleLaunchWithIsStaticpaper(true, /*isSetting=*/true));
    // One download tap and one setting tap leave the count at 1, not 2.
    EXPECT_EQ(pager.freeNum, 1) << "the free-download quota counts download taps only";
    ASSERT_TRUE(pager.lottieLoadingView);
    EXPECT_NE(pager.lottieLoadingView, downloadLoader);
    EXPECT_EQ(pager.lottieLoadingView->frame(), pager.bounds());
}

// How the secret video ends, and whether the item under the cover is unlocked.
struct SecretCase {
    // Also becomes the suffix of the generated test name, so it must be unique and hold only
    // letters, digits or underscores.
    const char* name;
    // Stored under the scenario's "ads" key: an entry per ad network, or "default" for networks
    // without their own.
    json ads;
    bool admobAsked;
    bool unlocked;
};
// GoogleTest finds this by argument-dependent lookup and prints the case's name in failures
// instead of its raw bytes.
void PrintTo(const SecretCase& c, std::ostream* os) {
    *os << c.name;
}

class StaticPagerSecretTest : public StaticPagerUnreachedTest,
                              public testing::WithParamInterface<SecretCase> {};

TEST_P(StaticPagerSecretTest, TheTappedItemIsUnlockedByThePangleCloseOrTheAdmobFailureNotice) {
    const SecretCase& c = GetParam();
    Scenario::set({{"ads", c.ads}});
    auto& info = PublicUserInfo::getInfo();
    info.staticpaper_secretpaper_buadvideoId = "945000020";
    info.aldmobVideoId = "ca-app-pub-3940256099942544/5224354917";
    auto list = listOf(3);
    auto detail = shownDetail(list, 1, 1, 1);
    auto& pager = *detail->detailView;
    pager.scrollCurrentIndex = 1;
    auto cell = pager.mainCollectV->cellForItemAtIndexPath(NSIndexPath::indexPathForItem(1, 0));
    ASSERT_TRUE(cell);
    // The cover is built by hand and placed in the cell of item 1, so that its removal can be seen
    // through its superview.
    pager.secretV = PhotoDetailCustomView::initWithFrame(cell->bounds());
    pager.secretV->createSecretViewWithIsShow(true, 1);
    cell->contentView()->addSubview(pager.secretV);
    // Counted before the tap, so an equal count afterwards means that whatever the tap registered
    // has been removed again.
    const std::size_t observers = NSNotificationCenter::defaultCenter().observerCount();

    pager.tapSecretViewBtnAction();
    // The user is elsewhere when the answer comes: the tapped item is the one unlocked.
    pager.scrollCurrentIndex = 0;
    // Long enough for the slowest case: Pangle fails at 0.5, AdMob fills 0.5 later and closes
    // after another 0.5, about 1.5 in all.
    advance(10);

    const auto calls = AdSDKLog::calls();
    // Pangle is asked first in every case, including those that end with AdMob.
    EXPECT_NE(std::find(calls.begin(), calls.end(), "BUNativeExpressRewardedVideoAd.loadAdData 945000020"),
              calls.end());
    // The id was emptied in SetUp, so it matches only if the pager handed it to the AdMob manager.
    EXPECT_EQ(QVAdmobVideo::sharedInstance()->rewardVideoId == info.aldmobVideoId, c.admobAsked);
    EXPECT_EQ((*list)[1]->secretFlag, c.unlocked);
    EXPECT_FALSE((*list)[0]->secretFlag);
    // Flag and cover go together: an unlocked item loses its cover, a locked one keeps it.
    EXPECT_EQ(pager.secretV->superview() == nullptr, c.unlocked);
    if (c.unlocked) {
        EXPECT_EQ(NSNotificationCenter::defaultCenter().observerCount(), observers)
            << "nothing is observed after the notice that ended the wait";
    }
    EXPECT_EQ(QVBuadVideo::sharedInstance()->showRootVC, nullptr) << "the shared manager keeps no screen";
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, StaticPagerSecretTest,
    testing::Values(
        SecretCase{"PangleClosed", {{"pangle", {{"outcome", "fill"}, {"closeAfter", 0.5}}}}, false, true},
        SecretCase{
            "PangleAndAdmobFail", {{"default", {{"outcome", "loadError"}, {"delay", 0.5}}}}, true, true},
        // Only the AdMob failure notice unlocks: a dismissed AdMob video leaves the cover.
        SecretCase{"PangleFailsAdmobDismissed",
                   {{"pangle", {{"outcome", "loadError"}, {"delay", 0.5}}},
                    {"admob", {{"outcome", "fill"}, {"delay", 0.5}, {"closeAfter", 0.5}}}},
                   true,
                   false}),
    [](const testing::TestParamInfo<SecretCase>& info) { return info.param.name; });

TEST_F(StaticPagerUnreachedTest, SearchLoadsTheWordsPagesIntoTheListOneRequestAtATime) {
    auto list = listOf(1);
    auto detail = shownDetail(list, 0, 0, 0);
    auto& pager = *detail->detailView;
    backend.answer(kSearchPath, pageJSON({"F-1", "F-2"}, 3, backend.base()));

    pager.requestNetworkWithNextPageWithSearchStr("");
    EXPECT_FALSE(pager.isRequestingNextPage()) << "an empty word asks nothing";
    pager.requestNetworkWithNextPageWithSearchStr("风景 & 海");
    // Sent while the first request is still running, so it is dropped; the single recorded request
    // below proves it.
    pager.requestNetworkWithNextPageWithSearchStr("风景 & 海");
    waitUntil([&] { return !pager.isRequestingNextPage(); });
    auto sent = backend.sentTo(kSearchPath);
    ASSERT_EQ(sent.size(), 1u);
    // The word mixes spaces, an ampersand and non-ASCII characters, and must arrive unchanged as
    // one field.
    EXPECT_EQ(sent[0].field("searchKey"), "风景 & 海");
    EXPECT_EQ(sent[0].field("page"), "1");
    EXPECT_EQ(sent[0].field("pageSize"), "12");
    // The page is appended: one item already in the list plus F-1 and F-2 gives 3. The page count
    // of 3 below is separate and comes from the answer.
    ASSERT_EQ(list->size(), 3u);
    EXPECT_EQ((*list)[2]->imgId, "F-2");
    EXPECT_EQ(pager.page, 1);
    EXPECT_EQ(pager.totalPageCount, 3);
    EXPECT_EQ(pager.mainCollectV->numberOfItemsInSection(0), 3);

    // A refused page is asked again next time.
    backend.answer(kSearchPath, {{"code", 1}, {"msg", "no"}});
    // The caller moves the page on before asking. On refusal the pager steps it back from 2 to 1,
    // so the next attempt can ask for page 2 again, and the list stays as it was.
    pager.page = 2;
    pager.requestNetworkWithNextPageWithSearchStr("风景 & 海");
    waitUntil([&] { return !pager.isRequestingNextPage(); });
    sent = backend.sentTo(kSearchPath);
    // The backend's record is cumulative, so this counts the first search too.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].field("page"), "2");
    EXPECT_EQ(pager.page, 1);
    EXPECT_EQ(list->size(), 3u);
}

TEST_F(StaticPagerUnreachedTest, TheSuccessCardIsTheDownloadObjectsSuccessBlockOnThePager) {
    auto detail = shownDetail(listOf(2), 0, 1, 1);
    auto& pager = *detail->detailView;
    pager.tapDownloadBtnActionInDetail();
    ASSERT_TRUE(pager.photoDetailVM && pager.photoDetailVM->downloadSuccessBlock);
    // Called directly, so the card is tested without waiting for a download to finish.
    pager.photoDetailVM->downloadSuccessBlock();
    // The newest subview is last, which is where the card must be to lie above the pager's other
    // views.
    auto card = std::dynamic_pointer_cast<CollectSuccessView>(pager.subviews().back());
    ASSERT_TRUE(card);
    EXPECT_EQ(card->frame(), UIScreen::mainScreen().bounds());
    EXPECT_FALSE(card->isCollectSuccess);
    ASSERT_TRUE(card->contentView && card->alertLab);
    EXPECT_EQ(card->contentView->frame().size.width, 295);
    EXPECT_EQ(card->alertLab->text(), "下载成功");
    // The extra 0.1 carries the clock past the closing delay. The local pointer keeps the card
    // alive after its removal, so its superview can still be read.
    advance(CollectSuccessView::kCloseDelay + 0.1);
    EXPECT_FALSE(card->superview());

    // The same card with the flag set to true shows the collect text instead of the download text.
    pager.showFeedAdWithIsCollect(true);
    card = std::dynamic_pointer_cast<CollectSuccessView>(pager.subviews().back());
    ASSERT_TRUE(card && card->alertLab);
    EXPECT_EQ(card->alertLab->text(), "收藏成功");
}

}  // namespace
}  // namespace static_detail_test
