// The static detail screen: what it hands its pager, the bottom banner, the way back (zoom into the list
// cell, or pop when pushed), and that leaving it releases it.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Backend/PublicUserInfo.hpp"
#include "Detail/DetailOperateCustomizeView.hpp"
#include "Detail/PhotoDetailViewModel.hpp"
#include "SDKs/UmengAnalytics.hpp"
#include "StaticDetailTestSupport.hpp"
#include "UIKit/UICollectionViewCell.hpp"
#include "UIKit/UINavigationController.hpp"

namespace static_detail_test {
namespace {

// Shows the static detail screen as a window's root, presented from a list cell or pushed on a
// navigation stack, and checks what passes between it, its pager and its presenter. Values set on
// the controller before it is shown travel down to the pager; a tap on the back button travels up,
// through tapBackToScrollCurrentIndex, to learn where the picture should land.
// StaticDetailBackTest adds the root controller that the two ways of opening start from.
// Transitions run on the test clock, so their results are read only after advance().
constexpr CGRect kCellFrame{{20, 300}, {110, 190}};
constexpr CGRect kNotVisible = InteractionTranslationViewController::kCellNotVisibleFrame;

// Looks through the direct subviews of the cell's content and returns the first bar. A missing
// cell gives null, so callers assert the result before using it.
DetailOperateCustomizeViewPtr barOf(const UICollectionViewCellPtr& cell) {
    if (!cell) return nullptr;
    for (const auto& view : cell->contentView()->subviews())
        if (auto bar = std::dynamic_pointer_cast<DetailOperateCustomizeView>(view)) return bar;
    return nullptr;
}

TEST_F(StaticDetailTest, OnlyKnownOriginCodesReachThePager) {
    struct Case {
        NSInteger coming, umeng, expectedComing, expectedUmeng;
    };
    // The two codes are judged apart: 4/4 arrives as 0/4, since 4 is accepted as the second code
    // but not as the first. An unaccepted code turns into 0, as 5/-1 gives 0/0.
    for (const Case& c :
         {Case{2, 7, 2, 7}, Case{1, 0, 1, 0}, Case{3, 8, 0, 0}, Case{5, -1, 0, 0}, Case{4, 4, 0, 4}}) {
        SCOPED_TRACE(testing::Message() << c.coming << "/" << c.umeng);
        // The hook runs before the screen is shown, so the codes are in place when the pager
        // receives them.
        auto detail = shownDetail(listOf(2), 0, 1, 1, false, [&](StaticPaperDetailViewController& d) {
            d.comingType = c.coming;
            d.umengComingType = c.umeng;
        });
        EXPECT_EQ(detail->detailView->comingType, c.expectedComing);
        EXPECT_EQ(detail->detailView->umengComingType, c.expectedUmeng);
    }
}

TEST_F(StaticDetailTest, ScreenHandsItsPagerTheListCountersAndSourceAndLogsItsPageView) {
    auto list = listOf(3);
    auto detail = shownDetail(list, 2, 4, 9, false, [](StaticPaperDetailViewController& d) {
        d.listCategoryId = "C-3";
        d.listPageSize = 18;
    });
    const auto& pager = *detail->detailView;
    EXPECT_EQ(pager.listDataMuArr, list);
    EXPECT_EQ(pager.page, 4);
    EXPECT_EQ(pager.totalPageCount, 9);
    EXPECT_EQ(pager.scrollCurrentIndex, 2);
    EXPECT_EQ(pager.listCategoryId, "C-3");
    EXPECT_EQ(pager.listPageSize, 18);
    EXPECT_EQ(pager.superVC.lock(), detail);
    EXPECT_EQ(pager.frame(), detail->view()->bounds());
    EXPECT_FALSE(detail->bgIV) << "only the favourites' detail has a picture behind";
    // The flag is gathered over the whole log, because other events may stand before or after the
    // page view.
    bool began = false;
    for (const auto& e : UmengAnalytics::recordedEvents())
        began |= e.kind == AnalyticsRecord::Kind::PageBegin && e.page == "静态壁纸详情页";
    EXPECT_TRUE(began);
}

TEST_F(StaticDetailTest, TheFirstRenderedBannerIsPlacedOnceAndLiftsTheOperationBars) {
    auto& info = PublicUserInfo::getInfo();
    // The switch is read from the shared info, so it is set before each screen is built; the first
    // screen is the counterpart without a banner.
    info.staticpaperdetailbottombannerpear = false;
    auto plain = shownDetail(listOf(2), 0, 1, 1);
    EXPECT_FALSE(plain->detailView->bannerContentV);
    EXPECT_FALSE(plain->buadBanner);

    info.staticpaperdetailbottombannerpear = true;
    auto detail = shownDetail(listOf(2), 0, 1, 1);
    auto& pager = *detail->detailView;
    ASSERT_TRUE(pager.bannerContentV);
    EXPECT_EQ(pager.bannerContentV->superviewPtr(), detail->view().get());
    // The banner stand-in renders on its own; its first height places the container.
    advance(5);
    ASSERT_TRUE(detail->isRequestBannerSuccess);
    const float height = pager.bannerHeight;
    ASSERT_GT(height, 0);
    // With a banner 50 high the container starts at 812 - 34 - 50 = 728 and ends at 778. The
    // author's picture must then end at 812 - 44 - 50 = 718, ten points above it.
    const CGRect placed = CGRectMake(0, 812 - 34 - height, 375, height);
    EXPECT_EQ(pager.bannerContentV->frame(), placed);
    EXPECT_FALSE(pager.bannerContentV->subviews().empty()) << "the banner shows in it";
    pager.mainCollectV->layoutIfNeeded();
    auto bar = barOf(pager.mainCollectV->cellForItemAtIndexPath(NSIndexPath::indexPathForItem(0, 0)));
    ASSERT_TRUE(bar);
    EXPECT_DOUBLE_EQ(CGRectGetMaxY(bar->authorHeadIV->frame()), 812 - 44 - height) << "the bars sit above it";

    // Later reports, a success with another height and a failure with height 0, must leave the
    // first placement as it is.
    detail->QVBuadBannerDelegateRenderSuccessOrFail(true, 90);
    detail->QVBuadBannerDelegateRenderSuccessOrFail(false, 0);
    EXPECT_EQ(pager.bannerContentV->frame(), placed);
    EXPECT_EQ(pager.bannerHeight, height);
}

class StaticDetailBackTest : public StaticDetailTest {
protected:
    void SetUp() override {
        StaticDetailTest::SetUp();
        root = std::make_shared<UIViewController>();
        show(root);
    }
    void TearDown() override {
        root.reset();
        StaticDetailTest::TearDown();
    }

    // Opens the detail from kCellFrame, which is also the frame to fall back on when going back.
    // Page 1 of 1 keeps the pager from asking for more items, and the three seconds let the
    // opening transition end before the caller acts.
    std::shared_ptr<StaticPaperDetailViewController> presented(const StaticPaperListPtr& list,
                                                               NSInteger index) {
        auto detail = InteractionTranslationViewController::initWithImgUrl<StaticPaperDetailViewController>(
            (*list)[index]->sourceUrl, kCellFrame, false, 0);
        detail->listDataMuArr = list;
        detail->tapCurrentIndex = index;
        detail->page = 1;
        detail->totalPageCount = 1;
        root->presentViewController(detail, true);
        advance(3);
        return detail;
    }

    std::shared_ptr<UIViewController> root;
};

TEST_F(StaticDetailBackTest, BackZoomsIntoTheListCellOfTheItemOnScreen) {
    struct Case {
        const char* name;
        std::vector<CGRect> answers;
        CGRect expected;
    };
    const CGRect visible{{140, 60}, {110, 190}};
    for (const Case& c :
         {Case{"cell visible", {visible}, visible},
          Case{"visible when asked again", {kNotVisible, visible}, visible},
          Case{"never visible: the frame tapped at opening", {kNotVisible, kNotVisible}, kCellFrame}}) {
        SCOPED_TRACE(c.name);
        auto list = listOf(3);
        auto detail = presented(list, 0);
        ASSERT_EQ(root->presentedViewController(), detail);
        std::vector<NSInteger> asked;
        detail->tapBackToScrollCurrentIndex = [&](NSInteger index) {
            // The call is logged before the lookup, so the first question reads answers[0] and the
            // second answers[1].
            asked.push_back(index);
            return c.answers[asked.size() - 1];
        };
        detail->detailView->scrollCurrentIndex = 2;  // the user paged on
        detail->detailView->backBtn->sendActionsForControlEvents(UIControlEventTouchUpInside);
        EXPECT_TRUE(detail->detailView->mainCollectV->isHidden());
        // The expected log holds the index 2 once per listed answer: {2} when the first frame is
        // visible, {2, 2} when it is not. It also shows that the question is about the item on
        // screen and not item 0, which was tapped.
        EXPECT_EQ(asked, std::vector<NSInteger>(c.answers.size(), 2));
        const auto& mgr = detail->translationMgr();
        EXPECT_EQ(mgr->showImgUrl(), (*list)[2]->sourceUrl) << "the picture of the item on screen";
        advance(3);
        EXPECT_EQ(root->presentedViewController(), nullptr);
        // The test still holds the detail, so the picture's final frame can be read after the
        // dismissal.
        EXPECT_EQ(mgr->showImageView()->frame(), c.expected);
    }
}

TEST_F(StaticDetailBackTest, APushedAvatarDetailPopsAndNeverZooms) {
    auto navigation = UINavigationController::initWithRootViewController(root);
    show(navigation);
    auto detail = StaticPaperDetailViewController::init();
    detail->listDataMuArr = listOf(2);
    detail->isAvatar = true;
    int asked = 0;
    // The comma expression counts the call and still returns a frame, so an unwanted question
    // shows up in the count.
    detail->tapBackToScrollCurrentIndex = [&](NSInteger) { return ++asked, kCellFrame; };
    navigation->pushViewController(detail, true);
    advance(1);
    ASSERT_EQ(navigation->topViewController(), detail);
    EXPECT_TRUE(navigation->isNavigationBarHidden());
    EXPECT_EQ(detail->detailView->staticpaperSubType, StaticPaperSubCollectionView::kSubTypeAvatarPager);
    detail->detailView->backBtn->sendActionsForControlEvents(UIControlEventTouchUpInside);
    advance(1);
    EXPECT_EQ(navigation->topViewController(), root);
    EXPECT_EQ(asked, 0);
}

TEST_F(StaticDetailBackTest, LeavingADetailReleasesItAndItsPagerEvenAfterADownload) {
    std::weak_ptr<StaticPaperDetailViewController> weakDetail;
    std::weak_ptr<StaticPaperSubCollectionView> weakPager;
    std::weak_ptr<PhotoDetailViewModel> weakModel;
    {
        // The test's own strong reference lives only in this block; from its end on, a detail that
        // stays alive is held by something else.
        auto detail = presented(listOf(2), 1);
        detail->tapBackToScrollCurrentIndex = [](NSInteger) { return kCellFrame; };
        detail->detailView->tapDownloadBtnActionInDetail();
        weakDetail = detail;
        weakPager = detail->detailView;
        weakModel = detail->detailView->photoDetailVM;
        // Without a model created by the download, the expiry check at the end would pass without
        // proving anything.
        ASSERT_FALSE(weakModel.expired());
        detail->tapBackBtnActionInDetail();
    }
    advance(3);
    EXPECT_EQ(root->presentedViewController(), nullptr);
    // Only the detail is waited for. The pager and the model must already be gone once it is, so
    // neither may be kept by another owner.
    waitUntil([&] { return weakDetail.expired(); });
    EXPECT_TRUE(weakPager.expired());
    EXPECT_TRUE(weakModel.expired());
}

}  // namespace
}  // namespace static_detail_test
