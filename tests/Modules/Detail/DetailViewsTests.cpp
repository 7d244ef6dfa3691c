// The detail's overlays on device profiles: the operation bar's layout and actions, the unlock prompt,
// the result pop-ups with their texts and timings on the manual clock, and the secret covers.

#include <gtest/gtest.h>

#include <string>

#include "Detail/CollectSuccessView.hpp"
#include "Detail/DetailOperateCustomizeView.hpp"
#include "Detail/DownVideoView.hpp"
#include "Detail/PhotoDetailCustomView.hpp"
#include "SDKs/UmengAnalytics.hpp"
#include "Support/TestSupport.hpp"
#include "UIKit/CAGradientLayer.hpp"
#include "UIKit/UIScreen.hpp"
#include "UIKit/UIWindow.hpp"

namespace {

// Builds one overlay at a time in a window sized to a chosen device profile, lays it out or taps
// its controls, and then reads back frames, texts, images and callbacks. The base fixture supplies
// the clock, so delays pass when a test calls advance. The screen profile and the analytics record
// are shared state: set-up gives a test the x profile and an empty record, and tear-down restores
// the profile. Tests that compare screens call useProfile first and build the overlay afterwards,
// because the frame passed to it is the current screen's.
class DetailViewsTest : public ManualClockTest {
protected:
    void SetUp() override {
        // The base set-up runs first, then the record is emptied, because labels() is compared as
        // a whole list and events left by an earlier test would break the match.
        ManualClockTest::SetUp();
        UmengAnalytics::clearRecordedEvents();
        useProfile("x");
    }
    void TearDown() override {
        window.reset();
        // The screen object outlives the fixture, so a test that ended on another profile, such as
        // 8plus, must not leave it for the next one.
        UIScreen::mainScreen().setProfile(*UIScreen::profileNamed("x"));
        ManualClockTest::TearDown();
    }
    // Sets the profile before making the window, since the window copies its size from the
    // screen's bounds. The former window is replaced, so an overlay has to be added after this
    // call, not before it.
    void useProfile(const std::string& name) {
        UIScreen::mainScreen().setProfile(*UIScreen::profileNamed(name));
        window = std::make_shared<UIWindow>(UIScreen::mainScreen().bounds());
        window->makeKeyAndVisible();
    }
    // Read afresh on each call, so the result follows the latest useProfile; a rectangle saved
    // before a switch describes the old screen.
    static CGRect screen() { return UIScreen::mainScreen().bounds(); }
    // A view's frame in window coordinates.
    CGRect onScreen(const UIView& view) const { return view.convertRectToView(view.bounds(), window.get()); }

    // Keeps the order of recording and any repeats, so comparing the result with a full list also
    // catches a missing, extra or misplaced event.
    std::vector<std::string> labels(const std::string& eventId) const {
        std::vector<std::string> out;
        for (const auto& record : UmengAnalytics::recordedEvents())
            if (record.eventId == eventId) out.push_back(record.label);
        return out;
    }

    // The window of the current profile. Tests hand overlays to it and compare superviewPtr with
    // window.get() to tell whether a pop-up is still open.
    std::shared_ptr<UIWindow> window;
};

// --- Operation bar ------------------------------------------------------------------------------------

struct BarCase {
    const char* profile;
    // Distance from the author picture's lower edge to the screen's lower edge. The x and xr need
    // 34 points more than the other three profiles, 44 against 10.
    CGFloat avatarBottomGap;
};

// The layout is built from the bottom up: the author picture hangs on the screen's foot and the
// strip hangs on the picture. On the x, 812 - 44 - 20 puts the picture at y 748, and 748 - 11 - 57
// puts the strip at y 680.
TEST_F(DetailViewsTest, OperationBarLaysOutTheStripAboveTheAuthorRowOnEachScreen) {
    for (const BarCase& c :
         {BarCase{"se", 10}, BarCase{"8", 10}, BarCase{"8plus", 10}, BarCase{"x", 44}, BarCase{"xr", 44}}) {
        SCOPED_TRACE(c.profile);
        useProfile(c.profile);
        auto bar = DetailOperateCustomizeView::initWithFrame(screen(), false, 3, "", std::string("小鹿"));
        window->addSubview(bar);
        window->layoutIfNeeded();
        const CGSize size = screen().size;

        const CGRect avatar = bar->authorHeadIV->frame();
        // The picture is 20 wide and starts 33 from the right edge, which leaves 13 points beside
        // it.
        EXPECT_EQ(avatar, CGRectMake(size.width - 33, size.height - c.avatarBottomGap - 20, 20, 20));
        const CGRect strip = bar->operateContentV->frame();
        EXPECT_EQ(strip, CGRectMake((size.width - 320) / 2, avatar.origin.y - 11 - 57, 320, 57));
        EXPECT_DOUBLE_EQ(bar->operateContentV->layer()->cornerRadius(), 30);
        const UIButtonPtr cells[] = {bar->collectContentBtn, bar->previewBtn, bar->shareBtn,
                                     bar->downloadBtn};
        // These frames are relative to the strip: four cells of 80 fill its width of 320 without
        // gaps, in the order favourite, preview, share, download.
        for (int i = 0; i < 4; ++i) EXPECT_EQ(cells[i]->frame(), CGRectMake(80.0 * i, 0, 80, 57));

        EXPECT_EQ(bar->authorNameLab->text(), "By: 小鹿");
        EXPECT_DOUBLE_EQ(CGRectGetMaxX(bar->authorNameLab->frame()), avatar.origin.x - 11);
        EXPECT_NEAR(CGRectGetMidY(bar->authorNameLab->frame()), CGRectGetMidY(avatar), 0.5);
        EXPECT_EQ(bar->collectLab->text(), "收藏");
        EXPECT_EQ(bar->previewLab->text(), "预览");
        EXPECT_EQ(bar->shareLab->text(), "分享");
        EXPECT_EQ(bar->downLab->text(), "下载");
        // Icon 6.5 below the cell's top, centred; the label 3 below it.
        const CGRect icon = bar->downloadIV->frame();
        EXPECT_DOUBLE_EQ(icon.origin.y, 6.5);
        // Measured inside the cell, where 40 is half of its width of 80.
        EXPECT_DOUBLE_EQ(CGRectGetMidX(icon), 40);
        EXPECT_DOUBLE_EQ(bar->downLab->frame().origin.y, CGRectGetMaxY(icon) + 3);
        EXPECT_DOUBLE_EQ(bar->collectBtn->frame().origin.y, 6.5);
        EXPECT_DOUBLE_EQ(bar->collectLab->frame().origin.y, CGRectGetMaxY(bar->collectBtn->frame()) + 3);
        bar->removeFromSuperview();
    }
}

// The banner height is added to the normal gap: on the x, 44 + 50 gives the 94 expected under the
// author picture. The strip needs no figure of its own, as it keeps its 11 points above the
// picture and rises with it.
TEST_F(DetailViewsTest, BannerRelayoutLiftsTheAuthorRowAndTheStrip) {
    auto bar = DetailOperateCustomizeView::initWithFrame(screen(), false, 0, "", std::nullopt);
    window->addSubview(bar);
    bar->paperGetBannerSuccessReLayoutWithBannerMaxHeight(50);
    window->layoutIfNeeded();
    const CGRect avatar = bar->authorHeadIV->frame();
    EXPECT_DOUBLE_EQ(screen().size.height - CGRectGetMaxY(avatar), 94);
    EXPECT_DOUBLE_EQ(avatar.origin.y - CGRectGetMaxY(bar->operateContentV->frame()), 11);
    // The bar was built without an author name. The row still shows its prefix, with the text
    // Foundation prints for a nil object, so a missing name is visible here and not an empty
    // label.
    EXPECT_EQ(bar->authorNameLab->text(), "By: (null)");
}

// Selecting the button swaps its image through the control state, while the caption stays the
// same. Code that wants to know whether a paper is a favourite must ask the button, not the label.
TEST_F(DetailViewsTest, FavouriteStateShowsOnlyInTheButtonImage) {
    auto bar = DetailOperateCustomizeView::initWithFrame(screen(), false, 0, "", std::string("a"));
    ASSERT_TRUE(bar->collectBtn->currentImage());
    EXPECT_EQ(bar->collectBtn->currentImage()->name(), "detail_operate_collectDis");
    bar->collectBtn->setSelected(true);
    EXPECT_EQ(bar->collectBtn->currentImage()->name(), "detail_operate_collected");
    EXPECT_EQ(bar->collectLab->text(), "收藏");
}

// The second argument of initWithFrame decides who handles taps: with false the buttons come
// without any action, with true the bar's own handlers are attached and pass taps on through the
// four blocks.
TEST_F(DetailViewsTest, HostsWireTheButtonsOfABarBuiltForThemAndTheOwnHandlersServeALiveOne) {
    auto hosted = DetailOperateCustomizeView::initWithFrame(screen(), false, 4, "", std::string("a"));
    for (const auto& button : {hosted->collectBtn, hosted->previewBtn, hosted->shareBtn, hosted->downloadBtn,
                               hosted->collectContentBtn})
        EXPECT_EQ(button->allControlEvents(), 0u) << "nothing reacts until the host attaches its actions";

    auto live = DetailOperateCustomizeView::initWithFrame(screen(), true, 4, "", std::string("a"));
    window->addSubview(live);
    std::vector<std::string> calls;
    // All four blocks write to one list, so the final comparison checks their order as well as
    // their arguments.
    live->tapCollectBtnBlock = [&](bool selected, NSInteger index) {
        calls.push_back("collect " + std::to_string(selected) + " " + std::to_string(index));
    };
    live->tapPreviewBtnBlock = [&](bool previewing) {
        calls.push_back("preview " + std::to_string(previewing));
    };
    live->tapShareBtnBlock = [&](NSInteger index) { calls.push_back("share " + std::to_string(index)); };
    live->tapDownBtnBlock = [&](NSInteger index) { calls.push_back("down " + std::to_string(index)); };

    // The button starts unselected, so one tap reports the new state 1, together with the index 4
    // given when the bar was built.
    live->collectBtn->sendActionsForControlEvents(UIControlEventTouchUpInside);
    live->shareBtn->sendActionsForControlEvents(UIControlEventTouchUpInside);
    live->downloadBtn->sendActionsForControlEvents(UIControlEventTouchUpInside);
    // Preview is tapped after the others because it hides the download button, which is checked
    // just below.
    live->previewBtn->sendActionsForControlEvents(UIControlEventTouchUpInside);
    // The pointer is kept so that the second preview can be shown to reuse this same view instead
    // of adding another.
    const UIImageViewPtr overlay = live->tapPreviewLivePhotoIV;
    ASSERT_TRUE(overlay);
    EXPECT_EQ(overlay->image()->name(), "livePhotoPreviewBgX");
    EXPECT_TRUE(live->downloadBtn->isHidden());
    EXPECT_FALSE(live->operateContentV->isHidden()) << "the strip and the author row stay";
    // Calls the gesture's handler directly. It must undo the preview and also report it, which is
    // the "preview 0" in the list below.
    live->tapPreviewLivePhotoIVInGR();
    EXPECT_TRUE(overlay->isHidden());
    EXPECT_FALSE(live->downloadBtn->isHidden());
    live->previewBtn->sendActionsForControlEvents(UIControlEventTouchUpInside);
    EXPECT_EQ(live->tapPreviewLivePhotoIV, overlay) << "the overlay is made once";
    EXPECT_FALSE(overlay->isHidden());
    EXPECT_EQ(calls, (std::vector<std::string>{"collect 1 4", "share 4", "down 4", "preview 1", "preview 0",
                                               "preview 1"}));
}

// The column is placed from its lowest cell upward. On the x, download starts at 812 - 176 - 57 =
// 579, and a step of 57 + 32 = 89 puts share at 490, preview at 401 and favourite at 312.
TEST_F(DetailViewsTest, TheOlderLayoutStacksTheCellsInAColumnAtTheRightEdge) {
    struct Case {
        const char* profile;
        CGFloat downloadBottomGap;
    };
    for (const Case& c : {Case{"se", 142}, Case{"8", 142}, Case{"x", 176}, Case{"xr", 176}}) {
        SCOPED_TRACE(c.profile);
        useProfile(c.profile);
        auto bar = DetailOperateCustomizeView::initWithFrame(screen(), false, 2, "", std::string("小鹿"));
        window->addSubview(bar);
        // Selected before the rebuild, so that the later check proves the new favourite button
        // starts unselected and does not inherit the state. A host has to set it again after
        // switching layouts.
        bar->collectBtn->setSelected(true);
        // Holding the old button keeps it alive, so the new one cannot end up at the same address
        // and the inequality below means something. It also lets the test see that the old one
        // left its parent.
        const UIButtonPtr oldDownload = bar->downloadBtn;
        bar->deprectedCreateOperateBtnWithIsLivePaper(false);
        window->layoutIfNeeded();
        EXPECT_TRUE(bar->isColumnLayout());
        EXPECT_NE(bar->downloadBtn, oldDownload) << "built anew";
        EXPECT_FALSE(oldDownload->superviewPtr());
        EXPECT_FALSE(bar->collectBtn->isSelected());
        const CGSize size = screen().size;

        // Favourite at the top, download lowest, each cell 32 below the one above, at the right edge.
        const UIButtonPtr cells[] = {bar->collectContentBtn, bar->previewBtn, bar->shareBtn, bar->downloadBtn};
        // Window coordinates make the check independent of which view holds the cells.
        const CGRect download = onScreen(*bar->downloadBtn);
        EXPECT_EQ(download, CGRectMake(size.width - 80, size.height - c.downloadBottomGap - 57, 80, 57));
        for (int i = 0; i < 3; ++i) {
            const CGRect upper = onScreen(*cells[i]);
            const CGRect lower = onScreen(*cells[i + 1]);
            EXPECT_DOUBLE_EQ(lower.origin.y - CGRectGetMaxY(upper), 32) << i;
            EXPECT_DOUBLE_EQ(CGRectGetMaxX(upper), size.width) << i;
            EXPECT_EQ(upper.size, CGSizeMake(80, 57)) << i;
        }
        // The two ends of the column: the top cell must not leave the screen, and the lowest must
        // end above the author row. On the x that is 579 + 57 = 636 against 748.
        EXPECT_GE(onScreen(*bar->collectContentBtn).origin.y, 0);
        EXPECT_LE(CGRectGetMaxY(download), CGRectGetMinY(onScreen(*bar->authorHeadIV)));
        // Inside a cell nothing moves: the icon 6.5 below its top, the label 3 below the icon.
        EXPECT_DOUBLE_EQ(bar->downloadIV->frame().origin.y, 6.5);
        EXPECT_DOUBLE_EQ(CGRectGetMidX(bar->downloadIV->frame()), 40);
        EXPECT_DOUBLE_EQ(bar->downLab->frame().origin.y, CGRectGetMaxY(bar->downloadIV->frame()) + 3);

        // Light grey labels, the same texts; the author row where the strip layout has it.
        const auto grey = UIColor::colorWithRed(238 / 255.0, 238 / 255.0, 238 / 255.0, 1);
        for (const auto& label : {bar->collectLab, bar->previewLab, bar->shareLab, bar->downLab}) {
            // Stops the test if a label has no attributed text, since the next line dereferences
            // it.
            ASSERT_TRUE(label->attributedText());
            EXPECT_TRUE(label->attributedText()->attributesAtIndex(0).foregroundColor->isEqual(*grey))
                << label->text();
        }
        EXPECT_EQ(bar->downLab->text(), "下载");
        EXPECT_EQ(bar->authorNameLab->text(), "By: 小鹿");
        // Same gaps as in the strip layout, chosen by height here: 812 for the x gives 44, shorter
        // screens give 10.
        const CGFloat avatarGap = size.height >= 812 ? 44 : 10;
        EXPECT_EQ(bar->authorHeadIV->frame(), CGRectMake(size.width - 33, size.height - avatarGap - 20, 20, 20));
        bar->removeFromSuperview();
    }
}

// Rebuilding replaces the buttons together with their actions, so the argument of the rebuild
// alone decides whether taps reach the blocks.
TEST_F(DetailViewsTest, TheOlderLayoutAttachesTheOwnHandlersOnlyForALivePaper) {
    for (const bool live : {false, true}) {
        SCOPED_TRACE(live ? "live" : "not live");
        // Built with the opposite flag on purpose. In the "not live" round the first buttons had
        // handlers, and the empty call list shows that none survived the rebuild.
        auto bar = DetailOperateCustomizeView::initWithFrame(screen(), !live, 6, "", std::string("a"));
        window->addSubview(bar);
        bar->deprectedCreateOperateBtnWithIsLivePaper(live);
        EXPECT_EQ(bar->isLivePaper, live);
        std::vector<std::string> calls;
        bar->tapDownBtnBlock = [&](NSInteger index) { calls.push_back("down " + std::to_string(index)); };
        bar->tapShareBtnBlock = [&](NSInteger index) { calls.push_back("share " + std::to_string(index)); };
        bar->downloadBtn->sendActionsForControlEvents(UIControlEventTouchUpInside);
        bar->shareBtn->sendActionsForControlEvents(UIControlEventTouchUpInside);
        // No preview block is set here, so the live handler must cope without one and still create
        // the overlay. It is tapped last because it hides the download cell.
        bar->previewBtn->sendActionsForControlEvents(UIControlEventTouchUpInside);
        const std::vector<std::string> expected =
            live ? std::vector<std::string>{"down 6", "share 6"} : std::vector<std::string>{};
        EXPECT_EQ(calls, expected);
        EXPECT_EQ(bool(bar->tapPreviewLivePhotoIV), live);
        if (live) {
            EXPECT_TRUE(bar->downloadBtn->isHidden()) << "the preview hides the column's cells";
        }
        // The favourite cell's outer button stays without actions in both rounds, even when the
        // bar attaches its own handlers.
        EXPECT_EQ(bar->collectContentBtn->allControlEvents(), 0u);
        bar->removeFromSuperview();
    }
}

// --- Unlock prompt --------------------------------------------------------------------------------------

TEST_F(DetailViewsTest, UnlockPromptClosesBeforeTellingItsOwnerAndRecordsEachStep) {
    auto prompt = DownVideoView::initWithFrame(screen(), false);
    window->addSubview(prompt);
    EXPECT_EQ(labels(DownVideoView::kEventId), std::vector<std::string>{"解锁弹框展示次数"});
    // Centred on the x profile's 375 by 812 points, which puts the card at x 32 and y 226.
    EXPECT_EQ(prompt->popContentV->frame(), CGRectMake((375 - 311) / 2.0, (812 - 360) / 2.0, 311, 360));
    EXPECT_EQ(prompt->watchVideoBtn->currentTitle(), "立即解锁");
    EXPECT_EQ(prompt->watchVideoBtn->frame().size, CGSizeMake(275, 50));
    EXPECT_DOUBLE_EQ(CGRectGetMidX(prompt->watchVideoBtn->frame()), 311 / 2.0);
    EXPECT_DOUBLE_EQ(prompt->watchVideoBtn->frame().origin.y,
                     CGRectGetMaxY(prompt->alertLab2->frame()) + 18.5);
    EXPECT_EQ(prompt->alertLab->text(), "观看视频永久解锁!");
    EXPECT_EQ(prompt->alertLab2->text(), "开发不易，鼓励一下吧");
    EXPECT_DOUBLE_EQ(CGRectGetMaxX(prompt->cancelBtn->frame()), 311);

    std::vector<bool> answers;
    // Starts as true so that the check below also fails if the block is never called.
    bool wasOnScreen = true;
    // The block captures a raw pointer because the prompt stores the block; a shared pointer would
    // make the prompt own itself. The local variable keeps the prompt alive after it leaves the
    // window.
    prompt->setTapSeeVideoBtnActionBlock([&, raw = prompt.get()](bool watch) {
        answers.push_back(watch);
        wasOnScreen = raw->superviewPtr() != nullptr;
    });
    prompt->watchVideoBtn->sendActionsForControlEvents(UIControlEventTouchUpInside);
    EXPECT_EQ(answers, std::vector<bool>{true});
    EXPECT_FALSE(wasOnScreen) << "the prompt is gone before the owner starts the video";
    EXPECT_TRUE(prompt->isHidden());

    auto closing = DownVideoView::initWithFrame(screen(), false);
    window->addSubview(closing);
    closing->setTapSeeVideoBtnActionBlock([&](bool watch) { answers.push_back(watch); });
    closing->cancelBtn->sendActionsForControlEvents(UIControlEventTouchUpInside);
    EXPECT_EQ(closing->superviewPtr(), nullptr);
    EXPECT_EQ(answers.size(), 1u) << "closing tells nobody";

    // Without a block the button must still close the prompt and record the tap.
    auto bare = DownVideoView::initWithFrame(screen(), true);
    window->addSubview(bare);
    bare->watchVideoBtn->sendActionsForControlEvents(UIControlEventTouchUpInside);
    EXPECT_EQ(bare->superviewPtr(), nullptr);
    EXPECT_EQ(labels(DownVideoView::kEventId),
              (std::vector<std::string>{"解锁弹框展示次数", "点击观看广告按钮次数", "解锁弹框展示次数",
                                        "点击关闭按钮次数", "解锁弹框展示次数", "点击观看广告按钮次数"}));
}

// --- Result pop-ups -------------------------------------------------------------------------------------

TEST_F(DetailViewsTest, DownloadResultCardShowsItsTextsAndClosesItselfAfterTwoSeconds) {
    for (float width : {295.0f, 0.0f}) {
        SCOPED_TRACE(width);
        auto popup = CollectSuccessView::initWithFrame(screen());
        window->addSubview(popup);
        popup->successViewWidth = width;
        popup->isCollectSuccess = false;
        popup->createCollectOrDownSuccessView();
        EXPECT_EQ(popup->contentView->frame(), CGRectMake((375 - 295) / 2.0, (812 - 239.5) / 2, 295, 239.5));
        EXPECT_EQ(popup->topIV->image()->name(), "down_success_img");
        EXPECT_DOUBLE_EQ(popup->topIV->frame().origin.y, -66.5);
        EXPECT_EQ(popup->alertLab->text(), "下载成功");
        EXPECT_EQ(popup->successBtn->currentTitle(), "我知道了");
        EXPECT_EQ(popup->successBtn->frame().size, CGSizeMake(200, 44));
        EXPECT_TRUE(popup->adFeedContainView->subviews().empty());
        // The two steps bracket the delay: still open at 1.9 seconds, closed at 2.1.
        advance(1.9);
        EXPECT_EQ(popup->superviewPtr(), window.get());
        advance(0.2);
        EXPECT_EQ(popup->superviewPtr(), nullptr) << "gone 2 seconds later without a tap";
        EXPECT_TRUE(popup->isHidden());
    }
    auto favourite = CollectSuccessView::initWithFrame(screen());
    favourite->isCollectSuccess = true;
    favourite->createCollectOrDownSuccessView();
    EXPECT_EQ(favourite->topIV->image()->name(), "collect_success_img");
    EXPECT_EQ(favourite->alertLab->text(), "收藏成功");
}

TEST_F(DetailViewsTest, FavouriteCardThenResultCardInOneViewCloseTogetherOnTheFirstTimer) {
    auto popup = CollectSuccessView::initWithFrame(screen());
    window->addSubview(popup);
    popup->successViewWidth = 295;
    popup->createCollectViewUI();
    const UIViewPtr favouriteCard = popup->contentView;
    EXPECT_EQ(favouriteCard->frame(), CGRectMake((375 - 295) / 2.0, (812 - 145) / 2.0, 295, 145));
    EXPECT_EQ(popup->collectLab->text(), "收藏成功");
    EXPECT_EQ(popup->topIV->image()->name(), "collect_success_topimg2");
    advance(1);
    popup->createCollectOrDownSuccessView();
    // The last subview is drawn on top, so this checks the stacking of the two cards.
    EXPECT_EQ(popup->subviews().back(), popup->successCoverView)
        << "the result card lies over the favourite card";
    advance(1.05);
    EXPECT_EQ(popup->superviewPtr(), nullptr);
    advance(2);  // the second timer finds the pop-up closed
    EXPECT_EQ(popup->superviewPtr(), nullptr);
}

TEST_F(DetailViewsTest, ClosingByButtonLeavesTheTimerNothingToDo) {
    auto popup = CollectSuccessView::initWithFrame(screen());
    window->addSubview(popup);
    popup->createCollectViewUIWithNeedDelay(false);
    advance(5);
    EXPECT_EQ(popup->superviewPtr(), window.get()) << "no delay asked, no close";
    popup->closeBtn->sendActionsForControlEvents(UIControlEventTouchUpInside);
    EXPECT_EQ(popup->superviewPtr(), nullptr);

    auto result = CollectSuccessView::initWithFrame(screen());
    window->addSubview(result);
    result->createCollectOrDownSuccessView();
    result->successBtn->sendActionsForControlEvents(UIControlEventTouchUpInside);
    EXPECT_EQ(result->superviewPtr(), nullptr);
    // Runs past the 2-second delay started with the card, so a timer that fires after a manual
    // close is covered too.
    advance(3);
    EXPECT_EQ(result->superviewPtr(), nullptr);
    EXPECT_TRUE(result->isHidden());
}

// --- Secret covers --------------------------------------------------------------------------------------

struct CoverCase {
    const char* profile;
    // Counted from 0, while the pictures are numbered from 1: variant 0 shows secret_bg_img1.
    NSInteger variant;
    CGSize buttonSize;  // zero: the size of the variant's background picture
    // From the button's lower edge to the screen's. For the same variant the x has 34 points more
    // than the se and 8plus, for example 87.5 against 53.5.
    CGFloat bottomGap;
};

TEST_F(DetailViewsTest, SecretCoverVariantsPlaceTheUnlockButtonOnThreeScreenClasses) {
    // Read from the picture itself, so the expected size of variant 2 follows the asset if it is
    // replaced.
    const CGSize pictureSize = UIImage::imageNamed("secret3_btn_bg")->size();
    for (const CoverCase& c : {CoverCase{"se", 0, {293.5, 59}, 53.5}, CoverCase{"se", 1, {263, 52}, 60.5},
                               CoverCase{"se", 2, {}, 20}, CoverCase{"x", 0, {293.5, 59}, 87.5},
                               CoverCase{"x", 1, {263, 52}, 94.5}, CoverCase{"x", 2, {}, 54},
                               CoverCase{"8plus", 0, {293.5, 59}, 53.5},
                               CoverCase{"8plus", 1, {263, 52}, 60.5}, CoverCase{"8plus", 2, {}, 20}}) {
        SCOPED_TRACE(std::string(c.profile) + " variant " + std::to_string(c.variant));
        useProfile(c.profile);
        auto cover = PhotoDetailCustomView::initWithFrame(screen());
        window->addSubview(cover);
        cover->createSecretViewWithIsShow(true, c.variant);
        window->layoutIfNeeded();
        const CGSize size = c.buttonSize.width > 0 ? c.buttonSize : pictureSize;
        // For variant 0 on the x the button lies at x (375 - 293.5) / 2 = 40.75 and y 812 - 87.5 -
        // 59 = 665.5.
        const CGRect button = cover->dodoRadaduBtn->frame();
        EXPECT_EQ(button.size, size);
        EXPECT_DOUBLE_EQ(CGRectGetMidX(button), screen().size.width / 2);
        EXPECT_DOUBLE_EQ(screen().size.height - CGRectGetMaxY(button), c.bottomGap);
        EXPECT_EQ(cover->responseEventBtn->frame(), button) << "the tap target covers the button";
        EXPECT_EQ(cover->topIV->image()->name(), "secret_bg_img" + std::to_string(c.variant + 1));
        EXPECT_EQ(cover->topIV->frame(), cover->bounds());
        EXPECT_EQ(cover->dodoRadaduBtn->currentTitle(), "观看视频解锁");
        // Variant 0 runs the streak picture's animation and the other two pulse the button; the
        // checks make sure that the two effects exclude each other.
        const bool streak = c.variant == 0;
        EXPECT_EQ(cover->shinneIV->isHidden(), !streak);
        EXPECT_EQ(cover->shinneIV->layer()->animationForKey(PhotoDetailCustomView::kStreakKey) != nullptr,
                  streak);
        EXPECT_EQ(cover->dodoRadaduBtn->layer()->animationForKey(PhotoDetailCustomView::kPulseKey) != nullptr,
                  !streak);
        cover->removeFromSuperview();
    }
}

// One cover is restyled through variants 0, 1, 1, 2, 0 and 5. Since the subviews are reused, each
// change has to clear what the previous variant left on the button: its gradient, its background
// picture and its animation.
TEST_F(DetailViewsTest, RestylingACoverKeepsOneGradientAndOneAnimation) {
    auto cover = PhotoDetailCustomView::initWithFrame(screen());
    window->addSubview(cover);
    cover->createSecretViewWithIsShow(true, 0);
    const UIViewPtr firstCover = cover->secretCovertV;
    cover->createSecretViewWithIsShow(true, 1);
    EXPECT_EQ(cover->secretCovertV, firstCover) << "the subviews are built once";
    // Counted by layer type, because a leftover gradient from variant 0 would be hidden behind or
    // in front of the new one and escape a check of gradientLayer alone.
    int gradients = 0;
    for (const auto& sublayer : cover->dodoRadaduBtn->layer()->sublayers())
        if (std::dynamic_pointer_cast<CAGradientLayer>(sublayer)) ++gradients;
    EXPECT_EQ(gradients, 1);
    // The first sublayer is the one drawn furthest back, so the gradient stays behind the button's
    // other sublayers.
    EXPECT_EQ(cover->dodoRadaduBtn->layer()->sublayers().front(), cover->gradientLayer) << "the purple one";
    EXPECT_EQ(cover->secretIndex, 1);

    cover->createSecretViewWithIsShow(true, 1);
    EXPECT_EQ(cover->dodoRadaduBtn->layer()->animations().size(), 1u) << "restarted, not doubled";
    cover->createSecretViewWithIsShow(true, 2);
    // Variant 2 uses a background picture, so the gradient must be gone and its pointer cleared.
    EXPECT_FALSE(cover->gradientLayer);
    cover->createSecretViewWithIsShow(true, 0);
    EXPECT_FALSE(cover->dodoRadaduBtn->currentBackgroundImage())
        << "variant 2's picture does not cover the gradient";

    cover->createSecretViewWithIsShow(true, 5);
    EXPECT_FALSE(cover->shinneIV->layer()->hasAnimations()) << "an unknown variant only stops the animations";
    EXPECT_FALSE(cover->dodoRadaduBtn->layer()->hasAnimations());
}

// The index here is the picture's own number: 2 gives secret_bg_img2, whereas variant 2 of
// createSecretViewWithIsShow gives secret_bg_img3. The view comes back with a zero frame, so the
// caller has to size it.
TEST_F(DetailViewsTest, ListCoverIsTheNumberedPicture) {
    auto list = PhotoDetailCustomView::showPrleviewSecretViewWithIndex(2);
    ASSERT_TRUE(list->image());
    EXPECT_EQ(list->image()->name(), "secret_bg_img2");
    EXPECT_EQ(list->frame(), CGRectZero);
}

}  // namespace
