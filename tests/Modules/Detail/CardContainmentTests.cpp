// The pop-ups, cards and the photo-permission alert on every device profile: each lies inside the
// screen, everything it shows lies inside it and no text is cut; where a screen is too small for one,
// it is scaled down as a whole. The static and avatar details keep their controls above the banner.

#include <gtest/gtest.h>

#include <string>

#include "Backend/PublicUserInfo.hpp"
#include "Common/UIViewScreenFit.hpp"
#include "Detail/CollectSuccessView.hpp"
#include "Detail/DownStatusView.hpp"
#include "Detail/DownVideoView.hpp"
#include "Detail/StaticPaperDetailViewController.hpp"
#include "Media/ImgMgr.hpp"
#include "MineShare/ShareViewController.hpp"
#include "Photos/PHPhotoLibrary.hpp"
#include "Support/ContainmentTestSupport.hpp"
#include "Support/ShareTestSupport.hpp"
#include "UIKit/UIAlertController.hpp"

namespace {

using namespace containment;

class CardContainmentTest : public ShareTest, public testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        ShareTest::SetUp();
        useProfile(GetParam());
        root = std::make_shared<UIViewController>();
        show(root);
    }
    void TearDown() override {
        if (root->presentedViewController()) root->dismissViewControllerAnimated(false, nullptr);
        advance(1);
        ShareTest::TearDown();
    }
    CGRect screen() const { return UIScreen::mainScreen().bounds(); }
    // The screen less the margin a card keeps to its edges.
    CGRect cardRoom() const {
        return CGRectInset(screen(), UIViewScreenFit::kScreenMargin, UIViewScreenFit::kScreenMargin);
    }
    bool narrow() const { return screen().size.width < 375; }
    void add(const UIViewPtr& view) {
        root->view()->addSubview(view);
        window->layoutIfNeeded();
    }

    UIViewControllerPtr root;
};

TEST_P(CardContainmentTest, DownloadPopUp) {
    auto view = DownStatusView::initDownStatusCombainWithFrame(root->view()->bounds(), root, kPictureURL);
    add(view);
    const UIView& card = *view->statusContentV;
    EXPECT_PRED2(contains, cardRoom(), onScreen(card));
    EXPECT_EQ(card.bounds().size, CGSizeMake(337, 390)) << "the card keeps its layout";
    EXPECT_EQ(card.transform().a == 1, !narrow()) << "scaled only where the screen is too narrow";
    expectContained(card);
    // The share captions end above the card's foot, not on it.
    EXPECT_LE(CGRectGetMaxY(view->qqCircleFriendLab->frame()), card.bounds().size.height - 10);
}

TEST_P(CardContainmentTest, UnlockPrompt) {
    auto view = DownVideoView::initWithFrame(screen(), false);
    add(view);
    const UIView& card = *view->popContentV;
    EXPECT_PRED2(contains, cardRoom(), onScreen(card));
    EXPECT_EQ(card.bounds().size, CGSizeMake(311, 360));
    EXPECT_EQ(card.transform().a == 1, !narrow());
    expectContained(card);
    // The card is filled: the button ends as far above the card's foot as half its height.
    EXPECT_NEAR(card.bounds().size.height - CGRectGetMaxY(view->watchVideoBtn->frame()), 25, 1);
}

TEST_P(CardContainmentTest, SuccessCards) {
    for (bool collected : {false, true}) {
        SCOPED_TRACE(collected ? "favourite" : "download");
        for (bool resultCard : {true, false}) {
            SCOPED_TRACE(resultCard ? "result card" : "favourite card");
            auto view = std::make_shared<CollectSuccessView>(screen());
            add(view);
            view->successViewWidth = 295;
            view->isCollectSuccess = collected;
            if (resultCard)
                view->createCollectOrDownSuccessView();
            else
                view->createCollectViewUIWithNeedDelay(true);
            window->layoutIfNeeded();
            const UIView& card = *view->contentView;
            // The picture stands out of the card by design; card and picture stay on the screen.
            const CGRect picture = onScreen(*view->topIV);
            EXPECT_PRED2(contains, cardRoom(), CGRectUnion(onScreen(card), picture));
            expectContained(card, {view->topIV.get()});
            view->tapCloseBtnAction();
        }
    }
}

TEST_P(CardContainmentTest, ShareScreen) {
    auto share = std::make_shared<ShareViewController>();
    share->setShareImgStr(kPictureURL);
    root->presentViewController(share, true);
    advance(1);
    window->layoutIfNeeded();
    const auto& view = share->shareView;
    // The share view keeps the size the screen's view had when it loaded (the screen's own), also when
    // the presentation moves that view down; on screen is what the screen's view shows of it.
    const CGRect shown = CGRectIntersection(onScreen(*share->view()), screen());
    EXPECT_NEAR(onScreen(*view).size.width, screen().size.width, kTolerance);
    EXPECT_NEAR(onScreen(*view).size.height, screen().size.height, kTolerance);
    EXPECT_GE(view->bounds().size.width, ShareCustomizeView::kLayoutMinimumWidth);

    const UIView& card = *view->shareIV;
    EXPECT_PRED2(contains, shown, onScreen(card));
    expectContained(card);
    // One caption line, ending before the QR code; the card above the sheet.
    const CGSize oneLine = view->shareLab->sizeThatFits({1e6, 1e6});
    EXPECT_NEAR(view->shareLab->bounds().size.height, oneLine.height, 0.5);
    EXPECT_LE(view->shareLab->frame().origin.x + oneLine.width,
              CGRectGetMinX(view->shareAppQRCodeIV->frame()) + kTolerance);
    const CGRect sheet = onScreen(*view->bottomContentV);
    EXPECT_LE(CGRectGetMaxY(onScreen(card)), CGRectGetMinY(sheet));

    // The sheet's lower edge lies under the screen's by design; what it shows is on screen.
    const CGRect sheetShown = CGRectIntersection(sheet, shown);
    expectContained(*view->bottomContentV);
    forEachVisibleSubview(*view->bottomContentV, [&](const UIView& subview) {
        EXPECT_PRED2(contains, sheetShown, onScreen(subview)) << nameOf(subview) << " under the screen";
    });
}

TEST_P(CardContainmentTest, PhotoPermissionAlert) {
    setApps(true, true, {{"photos", {{"access", "denied"}, {"asked", true}}}});
    PHPhotoLibrary::resetSharedPhotoLibrary();
    ImgMgr::getAuthorizationStatusAlbumWithAuthorized([](bool) {});
    advance(1);
    auto alert = std::dynamic_pointer_cast<UIAlertController>(root->presentedViewController());
    ASSERT_TRUE(alert);
    window->layoutIfNeeded();
    const auto buttons = alert->actionButtons();
    ASSERT_EQ(buttons.size(), 2u);
    const UIView& card = *buttons[0]->superviewPtr();
    EXPECT_PRED2(contains, cardRoom(), onScreen(card));
    expectContained(card);
    // "进入设置开启权限" does not fit half the alert: each action has a full-width row, its title whole.
    EXPECT_EQ(buttons[0]->displayedText(), "进入设置开启权限");
    EXPECT_EQ(buttons[1]->displayedText(), "取消");
    for (const auto& button : buttons) EXPECT_EQ(button->bounds().size.width, card.bounds().size.width);
    EXPECT_GE(buttons[1]->frame().origin.y, CGRectGetMaxY(buttons[0]->frame()));
    PHPhotoLibrary::resetSharedPhotoLibrary();
}

// The full-screen static and avatar details with their bottom banner: every control of the page on
// screen lies on the screen and above the banner; from 375 points up the fixed layout stands as it is.
TEST_P(CardContainmentTest, DetailControlsClearTheBottomBanner) {
    PublicUserInfo::getInfo().staticpaperdetailbottombannerpear = true;
    for (const bool avatar : {true, false}) {
        SCOPED_TRACE(avatar ? "avatar detail" : "static detail");
        auto list = std::make_shared<StaticPaperList>();
        list->push_back(StaticPapersSuperModel::initStaticPaperSuperModel(
            {{"id", "S-1"}, {"sourceUrl", kPictureURL}, {"source", "作者"}}));
        auto detail = StaticPaperDetailViewController::init();
        detail->listDataMuArr = list;
        detail->tapCurrentIndex = 0;
        detail->page = 1;
        detail->totalPageCount = 1;
        detail->isAvatar = avatar;
        // Full screen, as the lists open it.
        show(detail);
        advance(1);
        // The banner as the ad network renders it: the screen's width at 600:90.
        const CGFloat bannerHeight = screen().size.width / 600 * 90;
        detail->QVBuadBannerDelegateRenderSuccessOrFail(true, float(bannerHeight));
        advance(0.1);
        window->layoutIfNeeded();
        auto& pager = *detail->detailView;
        ASSERT_TRUE(pager.bannerContentV);
        const CGRect banner = onScreen(*pager.bannerContentV);
        ASSERT_NEAR(banner.size.height, bannerHeight, kTolerance);

        int controls = 0;
        forEachVisibleSubview(*detail->view(), [&](const UIView& view) {
            if (!dynamic_cast<const UIControl*>(&view) || view.isDescendantOfView(pager.bannerContentV.get()))
                return;
            const CGRect rect = onScreen(view);
            // Pages off screen have controls of their own; only the one on screen counts.
            if (!CGRectIntersectsRect(rect, screen())) return;
            ++controls;
            EXPECT_PRED2(contains, screen(), rect) << nameOf(view) << " off the screen";
            EXPECT_LE(CGRectGetMaxY(rect), CGRectGetMinY(banner) + kTolerance) << nameOf(view) << " under the banner";
        });
        EXPECT_GE(controls, avatar ? 2 : 6) << "the back button and the page's buttons";

        if (avatar) {
            auto cell = pager.mainCollectV->cellForItemAtIndexPath(NSIndexPath::indexPathForItem(0, 0));
            ASSERT_TRUE(cell);
            const auto& parts = cell->contentView()->subviews();
            ASSERT_EQ(parts.size(), 2u);
            const CGRect picture = onScreen(*parts[0]);
            const CGRect button = onScreen(*parts[1]);
            EXPECT_EQ(picture.size, CGSizeMake(300, 300));
            EXPECT_DOUBLE_EQ(button.origin.y - CGRectGetMaxY(picture), 65.5) << "the two move together";
            if (!narrow())
                EXPECT_DOUBLE_EQ(CGRectGetMidY(picture), CGRectGetMidY(screen())) << "centred as laid out";
            else
                EXPECT_NEAR(CGRectGetMaxY(button), CGRectGetMinY(banner), kTolerance) << "moved up just enough";
        }
    }
    show(root);
}

INSTANTIATE_TEST_SUITE_P(Profiles, CardContainmentTest, testing::ValuesIn(kContainmentProfiles),
                         containment::profileName);

}  // namespace
