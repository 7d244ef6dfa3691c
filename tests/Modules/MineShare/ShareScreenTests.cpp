// The share screen: the sheet's layout, the composed card, what each target sends, the not-installed
// alerts, the wait for the wallpaper picture (and a picture that never comes), the status cards and
// the screen's own dismissal.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Foundation/NSUserDefaults.hpp"
#include "MineShare/ShareCustomizeView.hpp"
#include "MineShare/ShareViewController.hpp"
#include "Support/ShareTestSupport.hpp"

namespace {

// Exercises the share sheet through button actions, simulated touches and stepped time, then
// checks composed pixels, recorded sends, alerts and saved flags. Layout and drawing tests build a
// ShareCustomizeView directly, while tests of sending, saving and dismissal present a
// ShareViewController from a root screen. Both depend on the state of the wallpaper picture: the
// four targets and the save button stay disabled while it is pending and turn on once it has
// loaded or failed. From that point the composed card is kept, so repeated sends share one image.
struct Pixel {
    int r, g, b, a;
};
// Takes points, not pixels: at scale 2, x = 4 reads pixel column 8. Fractions are cut off and
// nothing is checked against the image's bounds, so callers must stay inside its size.
Pixel pixelAt(const UIImagePtr& image, CGFloat x, CGFloat y) {
    std::uint8_t rgba[4];
    image->CGImage()->pixelRGBA(int(x * image->scale()), int(y * image->scale()), rgba);
    return {rgba[0], rgba[1], rgba[2], rgba[3]};
}

class ShareScreenTest : public ShareTest {
protected:
    // A root screen in the key window presenting a new share screen for the test picture.
    std::shared_ptr<ShareViewController> presentShareScreen(const std::string& url = kPictureURL) {
        root = std::make_shared<UIViewController>();
        show(root);
        auto share = std::make_shared<ShareViewController>();
        // Set before the presentation, so the screen already has its address when its view is
        // built.
        share->setShareImgStr(url);
        root->presentViewController(share, true);
        // Lets the animated presentation finish, so callers start with the sheet at rest.
        advance(1);
        return share;
    }
    static void tap(const UIButtonPtr& button) {
        button->sendActionsForControlEvents(UIControlEventTouchUpInside);
    }

    // Kept in the fixture because tests look at its presentedViewController after the share screen
    // should have gone.
    UIViewControllerPtr root;
};

TEST_F(ShareScreenTest, SheetLayoutFollowsTheScreen) {
    struct Case {
        const char* profile;
        // Distance from the top of the view. It is 10 on the two short screens; on the taller ones
        // 45.5 is scaled by the height over 667, about 55.4 for 812 and 61.1 for 896.
        CGFloat cardTop;
        CGFloat sheetHeight;
        CGFloat layoutWidth;  // the width the view lays out at
    };
    // The narrowest screen gets the layout of a 375-point one, scaled down onto it.
    for (const Case& c : {Case{"8", 10, 240, 375}, Case{"se", 10, 240, 375},
                          Case{"x", 812 * 45.5 / 667, 314, 375}, Case{"xr", 896 * 45.5 / 667, 314, 414}}) {
        SCOPED_TRACE(c.profile);
        // Has to come before the bounds are read, since they follow the chosen profile.
        useProfile(c.profile);
        const CGRect shown = UIScreen::mainScreen().bounds();
        auto view = ShareCustomizeView::initWithFrameShareImgStr(shown, kPictureURL);
        // The bounds keep the layout size even when the view is scaled down, so the transform is
        // applied to get the size really shown. That result says nothing about position, which is
        // why the centre is checked separately.
        const CGRect onScreen = CGRectApplyAffineTransform(view->bounds(), view->transform());
        EXPECT_NEAR(onScreen.size.width, shown.size.width, 1e-9);
        EXPECT_NEAR(onScreen.size.height, shown.size.height, 1e-9);
        EXPECT_NEAR(view->center().x, CGRectGetMidX(shown), 1e-9);
        EXPECT_NEAR(view->center().y, CGRectGetMidY(shown), 1e-9);
        // From here on everything is measured in the view's own layout coordinates, so the same
        // sums hold for the scaled screen too.
        const CGRect screen = view->bounds();
        EXPECT_NEAR(screen.size.width, c.layoutWidth, 1e-9);
        const CGRect card = view->shareIV->frame();
        // Leaves 44 on each side. At a layout width of 375 the card is 287 wide and about 407.8
        // high; at 414 it is 326 wide and about 463.2 high.
        const CGFloat cardWidth = screen.size.width - 88;
        EXPECT_NEAR(card.origin.y, c.cardTop, 1e-9);
        EXPECT_NEAR(card.size.width, cardWidth, 1e-9);
        EXPECT_NEAR(card.size.height, cardWidth * 1.4208695652173913, 1e-9);
        EXPECT_NEAR(CGRectGetMidX(card), screen.size.width / 2, 1e-9);
        EXPECT_EQ(view->shareIV->layer()->borderWidth(), 9);
        EXPECT_EQ(view->shareIV->layer()->cornerRadius(), 15);

        // Caption and QR box inside the card.
        const CGRect line = view->shareLab->frame();
        EXPECT_EQ(line.origin.x, 24);
        EXPECT_NEAR(CGRectGetMaxX(line), cardWidth - 25, 1e-9);
        EXPECT_NEAR(CGRectGetMaxY(line), card.size.height - 39, 1e-9);
        const CGRect box = view->shareAppQRCodeContentV->frame();
        EXPECT_EQ(box.size, CGSizeMake(50, 50));
        EXPECT_NEAR(CGRectGetMaxX(box), cardWidth - 23.5, 1e-9);
        EXPECT_NEAR(CGRectGetMidY(box), CGRectGetMidY(line), 1e-9);
        // The code's frame is in the card's coordinates, like that of its box, and comes out 42 by
        // 42. The pixel checks on the composed card rely on that size and on the 4 point white
        // margin.
        EXPECT_EQ(view->shareAppQRCodeIV->frame(), CGRectInset(box, 4, 4));

        // Sheet: H high, its rounded lower edge 25 below the screen; four targets with equal gaps.
        const CGRect sheet = view->bottomContentV->frame();
        // Only the visible part counts towards the sheet height: a sheet of 240 has a frame 265
        // high, because of the 25 that hang below the screen.
        EXPECT_NEAR(sheet.origin.y, screen.size.height - c.sheetHeight, 1e-9);
        EXPECT_NEAR(CGRectGetMaxY(sheet), screen.size.height + 25, 1e-9);
        const CGFloat w = view->wechatCircleFriendBtn->frame().size.width;
        // Four buttons of equal width leave five gaps, counting both edges. If a button were 50
        // wide on a 375 layout, the gap would be 35 and the buttons would start at 35, 120, 205
        // and 290.
        const CGFloat gap = (screen.size.width - 4 * w) / 5;
        EXPECT_NEAR(view->wechatBtn->frame().origin.x, gap, 1e-9);
        EXPECT_NEAR(view->wechatCircleFriendBtn->frame().origin.x, 2 * gap + w, 1e-9);
        EXPECT_NEAR(view->qqBtn->frame().origin.x, 3 * gap + 2 * w, 1e-9);
        EXPECT_NEAR(view->qqCircleFriendBtn->frame().origin.x, 4 * gap + 3 * w, 1e-9);
        EXPECT_NEAR(view->wechatBtn->frame().origin.y, CGRectGetMaxY(view->bottomTopLab->frame()) + 10, 1e-9);
        EXPECT_NEAR(view->lineV->frame().origin.y, CGRectGetMaxY(view->wechatBtn->frame()) + 14, 1e-9);
        EXPECT_NEAR(view->saveBtn->frame().origin.y, CGRectGetMaxY(view->lineV->frame()) + 14, 1e-9);
        EXPECT_NEAR(CGRectGetMidX(view->dislikeBtn->frame()),
                    CGRectGetMidX(view->wechatCircleFriendBtn->frame()), 1e-9);
        EXPECT_NEAR(CGRectGetMidX(view->illegalBtn->frame()), CGRectGetMidX(view->qqBtn->frame()), 1e-9);
        EXPECT_NEAR(view->saveLab->frame().origin.y, CGRectGetMaxY(view->saveBtn->frame()) + 2, 1e-9);
    }
    auto view = ShareCustomizeView::initWithFrameShareImgStr(UIScreen::mainScreen().bounds(), kPictureURL);
    EXPECT_EQ(view->shareLab->text(), "我发现一款好软件,长按扫码下载吧~");
    EXPECT_EQ(view->bottomTopLab->text(), "分享至");
    EXPECT_EQ(view->saveLab->text(), "保存分享图");
    EXPECT_EQ(view->dislikeLab->text(), "不喜欢");
    EXPECT_EQ(view->illegalLab->text(), "举报");
    ASSERT_TRUE(view->shareAppQRCodeIV->image());
    EXPECT_EQ(view->shareAppQRCodeIV->image()->name(), "shareapp_qrcode_img");
}

TEST_F(ShareScreenTest, ComposedCardHoldsPictureLineAndQRCodeAndIsKept) {
    useProfile("8");
    auto view = ShareCustomizeView::initWithFrameShareImgStr(UIScreen::mainScreen().bounds(), kPictureURL);
    view->setHidden(true);  // the download pop-up keeps one hidden and only composes with it
    // Already true with no time advanced, because the picture comes straight from the memory
    // cache. TargetsWaitForThePicture clears that cache to get the other case.
    ASSERT_TRUE(view->isPictureLoaded());
    auto image = view->executeCombineShareImg();
    ASSERT_TRUE(image);
    // Whole pixels: the card's height in points rounds to the pixel grid.
    EXPECT_EQ(image->size().width, view->shareIV->bounds().size.width);
    EXPECT_NEAR(image->size().height, view->shareIV->bounds().size.height, 1 / image->scale());
    EXPECT_EQ(image->scale(), UIScreen::mainScreen().scale());
    // Compares pointers, not contents: the second call must hand back the very same image.
    EXPECT_EQ(view->executeCombineShareImg(), image);  // kept

    const CGSize card = image->size();
    // Four points in from the left edge is inside the 9 point border, and half the height keeps
    // clear of the rounded corners.
    const Pixel border = pixelAt(image, 4, card.height / 2);
    EXPECT_GT(border.r, 240);
    EXPECT_GT(border.b, 240);
    // The picture under the 10 % black cover: red on the left, blue on the right.
    const Pixel left = pixelAt(image, card.width * 0.25, card.height * 0.3);
    const Pixel right = pixelAt(image, card.width * 0.75, card.height * 0.3);
    // The cover takes a full 255 down to about 230, so 180 leaves room for scaling and compression
    // while still telling the two halves apart.
    EXPECT_GT(left.r, 180);
    EXPECT_LT(left.b, 60);
    EXPECT_GT(right.b, 180);
    EXPECT_LT(right.r, 60);
    // The QR code's white box and some dark modules inside it.
    const CGRect qr = view->shareAppQRCodeIV->frame();
    int dark = 0;
    // Walks down the code's 42 point side in 14 steps, just inside its left edge. One dark sample
    // is enough, so the test does not depend on the exact pattern.
    for (int i = 0; i < 42; i += 3)
        if (pixelAt(image, qr.origin.x + 1.5, qr.origin.y + i + 0.5).r < 80) ++dark;
    EXPECT_GT(dark, 0);
    // Two points outside the code still falls within the box's 4 point margin, so it must be
    // white.
    EXPECT_GT(pixelAt(image, qr.origin.x - 2, qr.origin.y - 2).g, 240);
    // The caption's light text crosses its line.
    const CGRect line = view->shareLab->frame();
    int light = 0;
    // Samples every point along the caption's middle. Where the strokes fall depends on the font,
    // so a single light hit is accepted.
    for (CGFloat x = line.origin.x; x < CGRectGetMaxX(line); x += 1)
        if (pixelAt(image, x, CGRectGetMidY(line)).g > 200) ++light;
    EXPECT_GT(light, 0);

    auto png = UIImagePNGRepresentation(image);
    ASSERT_TRUE(png);
    const auto path = std::filesystem::path(::testing::TempDir()) / "share_card.png";
    // The stream is a temporary that is flushed and closed at the end of this statement, so the
    // file is complete before it is read back.
    std::ofstream(path, std::ios::binary) << *png;
    auto back = UIImage::imageWithContentsOfFile(path.string());
    ASSERT_TRUE(back);
    // The bitmap counts pixels while `card` is in points, hence the scale.
    EXPECT_EQ(back->CGImage()->width(), int(card.width * image->scale()));
    EXPECT_EQ(back->CGImage()->height(), int(card.height * image->scale()));
}

TEST_F(ShareScreenTest, EachTargetSendsTheComposedImage) {
    // Takes the place of the plain picture under the same address, and must do so before the
    // screen is presented. Noise compresses badly, which pushes the card's PNG over the 32 KB that
    // the thumbnail has to stay under.
    WebImageManager::shared().imageCache().storeImageInMemory(picture(/*noisy=*/true), kPictureURL);
    auto share = presentShareScreen();
    EXPECT_EQ(share->modalPresentationStyle, UIModalPresentationStyle::Automatic);
    auto& view = *share->shareView;
    struct Case {
        UIButtonPtr button;
        const char* target;
        // Set only for the two WeChat buttons, 0 for the first and 1 for the second; the QQ
        // targets must record no scene at all.
        std::optional<int> scene;
        const char* title;
        const char* description;
        std::size_t imageCount;
    };
    // Titles and descriptions are compared exactly, down to the blanks: three spaces for qq, one
    // for qzone.
    const Case cases[] = {
        {view.wechatBtn, "wechat", 0, "", "", 1},
        {view.wechatCircleFriendBtn, "wechat", 1, "", "", 1},
        {view.qqBtn, "qq", std::nullopt, "vevezo", "   ", 1},
        {view.qqCircleFriendBtn, "qzone", std::nullopt, "vevezo", " ", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target + std::string(c.scene ? std::to_string(*c.scene) : ""));
        // Empties the outbox for each button, so a count of one proves that this tap sent exactly
        // once.
        ShareOutbox::clear();
        ASSERT_TRUE(c.button->isEnabled());
        tap(c.button);
        advance(0.1);
        const auto records = ShareOutbox::recorded();
        ASSERT_EQ(records.size(), 1u);
        const ShareRecord& r = records[0];
        EXPECT_EQ(r.target, c.target);
        EXPECT_EQ(r.scene, c.scene);
        EXPECT_EQ(r.title, c.title);
        EXPECT_EQ(r.description, c.description);
        EXPECT_EQ(r.imageCount, c.imageCount);
        // Composing again returns the kept card, so its PNG can be matched byte for byte with the
        // file that was sent.
        const auto png = UIImagePNGRepresentation(view.executeCombineShareImg());
        ASSERT_TRUE(png);
        EXPECT_EQ(r.imageSize, png->size());
        EXPECT_EQ(readFile(r.imagePath), *png);
        if (std::string(c.target) == "wechat") {
            // The composed card's PNG is far over WeChat's limit; the thumbnail is a small copy.
            EXPECT_GT(png->size(), 32u * 1024);
            EXPECT_GT(r.thumbnailSize, 0u);
            EXPECT_LE(r.thumbnailSize, 32u * 1024);
        }
    }
    // Passes both when no alert was ever made and when an earlier one has already been dismissed.
    EXPECT_FALSE(ShareMgr::lastAlert() && ShareMgr::lastAlert()->isVisible());
    EXPECT_EQ(root->presentedViewController(), share);  // the screen stays after a send
}

TEST_F(ShareScreenTest, MissingAppsShowTheirAlertsAndSendNothing) {
    setApps(false, false);
    auto share = presentShareScreen();
    auto& view = *share->shareView;
    struct Case {
        UIButtonPtr button;
        const char* message;
    };
    for (const Case& c : {Case{view.wechatBtn, "您当前未安装微信客户端，请安装后重试"},
                          Case{view.wechatCircleFriendBtn, "您当前未安装微信客户端，请安装后重试"},
                          Case{view.qqBtn, "您当前未安装QQ客户端，请安装后重试"},
                          Case{view.qqCircleFriendBtn, "您当前未安装QQ客户端，请安装后重试"}}) {
        SCOPED_TRACE(c.message);
        tap(c.button);
        advance(0.5);
        auto alert = ShareMgr::lastAlert();
        ASSERT_TRUE(alert && alert->isVisible());
        EXPECT_EQ(alert->title(), "温馨提示");
        EXPECT_EQ(alert->message(), c.message);
        ASSERT_EQ(alert->numberOfButtons(), 1);
        EXPECT_EQ(alert->buttonTitleAtIndex(0), "好的");
        EXPECT_TRUE(onScreen(c.message));
        // Closed without animation and given time to go, so the next pass cannot mistake this
        // alert for its own.
        alert->dismissWithClickedButtonIndex(0, false);
        advance(0.5);
    }
    EXPECT_TRUE(ShareOutbox::recorded().empty());
    EXPECT_EQ(root->presentedViewController(), share);
}

TEST_F(ShareScreenTest, TargetsWaitForThePicture) {
    // The picture is only on disk: it arrives asynchronously.
    WebImageManager::shared().imageCache().clearMemory();
    auto png = UIImagePNGRepresentation(picture());
    ASSERT_TRUE(png);
    // The blocking store guarantees that the file is on disk before the view starts looking for
    // it.
    ASSERT_TRUE(WebImageManager::shared().imageCache().storeDataToDiskBlocking(*png, kPictureURL));

    useProfile("8");
    auto view = ShareCustomizeView::initWithFrameShareImgStr(UIScreen::mainScreen().bounds(), kPictureURL);
    // Checked before the main loop gets a chance to deliver the picture.
    EXPECT_FALSE(view->isPictureLoaded());
    for (const auto& button :
         {view->wechatBtn, view->wechatCircleFriendBtn, view->qqBtn, view->qqCircleFriendBtn, view->saveBtn})
        EXPECT_FALSE(button->isEnabled());
    // Feedback does not need the composed card, so these two buttons work from the start.
    EXPECT_TRUE(view->dislikeBtn->isEnabled());
    EXPECT_TRUE(view->illegalBtn->isEnabled());

    auto early = view->executeCombineShareImg();
    ASSERT_TRUE(early);
    // Were this early card kept, every later send would go out without the wallpaper.
    EXPECT_FALSE(view->combineImg);  // not kept: it lacks the picture
    const CGSize card = early->size();
    EXPECT_LT(pixelAt(early, card.width * 0.25, card.height * 0.3).r, 100);

    waitUntil([&] { return view->isPictureLoaded(); });
    for (const auto& button :
         {view->wechatBtn, view->wechatCircleFriendBtn, view->qqBtn, view->qqCircleFriendBtn, view->saveBtn})
        EXPECT_TRUE(button->isEnabled());
    auto late = view->executeCombineShareImg();
    // The arrival of the picture leads to a new composition rather than a change to the early
    // image.
    EXPECT_NE(late, early);
    EXPECT_EQ(view->combineImg, late);
    EXPECT_GT(pixelAt(late, card.width * 0.25, card.height * 0.3).r, 180);
}

TEST_F(ShareScreenTest, APictureThatNeverLoadsLeavesTheCardWithoutItAndTheTargetsUsable) {
    // Photo access is granted in advance because the test ends with a save that must succeed.
    setApps(true, true, {{"photos", {{"access", "granted"}, {"asked", true}}}});
    // Nothing listens on this port, so the connection is refused and the load fails without any
    // outside server.
    const std::string refused = "http://127.0.0.1:" + std::to_string(closedPort()) + "/wallpaper/gone.jpg";
    auto share = presentShareScreen(refused);
    auto& view = *share->shareView;
    // Failure has its own flag: a picture that is not loaded may simply be pending, and the
    // buttons must tell the two apart.
    waitUntil([&] { return view.isPictureLoadFailed(); });
    EXPECT_FALSE(view.isPictureLoaded());
    for (const auto& button :
         {view.wechatBtn, view.wechatCircleFriendBtn, view.qqBtn, view.qqCircleFriendBtn, view.saveBtn})
        EXPECT_TRUE(button->isEnabled());

    tap(view.wechatBtn);
    advance(0.1);
    const auto records = ShareOutbox::recorded();
    ASSERT_EQ(records.size(), 1u);
    // What went out is the card without the wallpaper: white border, no red or blue picture.
    const auto card = view.executeCombineShareImg();
    ASSERT_TRUE(card);
    // Unlike the early card in TargetsWaitForThePicture, this one is final, since no picture is
    // going to arrive.
    EXPECT_EQ(view.combineImg, card) << "kept: every later target sends the same card";
    EXPECT_EQ(readFile(records[0].imagePath), *UIImagePNGRepresentation(card));
    const CGSize size = card->size();
    const Pixel border = pixelAt(card, 4, size.height / 2);
    EXPECT_GT(border.r, 240);
    EXPECT_GT(border.b, 240);
    EXPECT_LT(pixelAt(card, size.width * 0.25, size.height * 0.3).r, 100);
    EXPECT_LT(pixelAt(card, size.width * 0.75, size.height * 0.3).b, 100);

    tap(view.saveBtn);
    // The album answers asynchronously, and the status label does not exist until it has.
    waitUntil([&] { return view.shareStatusLab != nullptr; });
    EXPECT_EQ(view.shareStatusLab->text(), "已保存到相册");
    advance(2.5);
    EXPECT_FALSE(root->presentedViewController());
}

TEST_F(ShareScreenTest, FeedbackShowsItsCardBlocksTouchesAndDismisses) {
    for (bool report : {false, true}) {
        SCOPED_TRACE(report ? "report" : "dislike");
        auto share = presentShareScreen();
        // The flag is true while the share screen is up and must be false again once it has been
        // dismissed, which the end of the loop checks.
        EXPECT_TRUE(NSUserDefaults::standardUserDefaults().boolForKey("ComingShareVCUserDefault"));
        auto& view = *share->shareView;
        tap(report ? view.illegalBtn : view.dislikeBtn);
        ASSERT_TRUE(view.shareStatusCoverV);
        EXPECT_EQ(view.shareStatusLab->text(), "已收到您的反馈");
        EXPECT_EQ(view.shareStatusTopIV->image()->name(), "share_feedsuccess_img");
        EXPECT_EQ(view.shareContentV->frame().size, CGSizeMake(150, 120));
        EXPECT_EQ(view.shareContentV->layer()->cornerRadius(), 5);
        // The cover takes every touch: the save button underneath cannot be hit.
        const CGPoint savePoint = view.saveBtn->convertPointToView({5, 5}, &view);
        // The point lies on the save button, so getting the cover itself back proves that the
        // button would not receive the tap.
        EXPECT_EQ(view.hitTest(savePoint, nullptr), view.shareStatusCoverV.get());

        // The two steps bracket the card's one second on screen: still visible at 0.9, hidden at
        // 1.1. The further second below covers the dismissal of the screen.
        advance(0.9);
        EXPECT_FALSE(view.shareStatusCoverV->isHidden());
        advance(0.2);
        EXPECT_TRUE(view.shareStatusCoverV->isHidden());
        advance(1);
        EXPECT_FALSE(root->presentedViewController());
        EXPECT_FALSE(NSUserDefaults::standardUserDefaults().boolForKey("ComingShareVCUserDefault"));
        EXPECT_TRUE(ShareOutbox::recorded().empty());
    }
}

TEST_F(ShareScreenTest, PageSheetSwipedDownCloses) {
    auto share = presentShareScreen();
    EXPECT_EQ(share->view()->window(), window.get());
    // Converting to a null view gives window coordinates, so a value above 0 means that the sheet
    // does not reach the top of the window.
    EXPECT_GT(share->view()->convertPointToView({0, 0}, nullptr).y, 0);  // a sheet below the status bar
    EXPECT_TRUE(NSUserDefaults::standardUserDefaults().boolForKey("ComingShareVCUserDefault"));
    const CGPoint from{187, 300}, to{187, 700};
    window->handleTouch(UITouchPhase::Began, from, now());
    // Moves 400 points in 60 steps over one second, about 6.7 points a step, so the sheet sees a
    // steady drag rather than a single jump.
    for (int i = 1; i <= 60; ++i) {
        advance(1.0 / 60);
        window->handleTouch(UITouchPhase::Moved, {from.x, from.y + (to.y - from.y) * i / 60.0}, now());
    }
    // The finger rests before it lifts, so the release carries no speed and the sheet has to close
    // because of the distance dragged.
    advance(0.5);
    window->handleTouch(UITouchPhase::Ended, to, now());
    advance(1);
    EXPECT_FALSE(root->presentedViewController());
    EXPECT_FALSE(NSUserDefaults::standardUserDefaults().boolForKey("ComingShareVCUserDefault"));
    EXPECT_TRUE(ShareOutbox::recorded().empty());
}

TEST_F(ShareScreenTest, SaveReportsTheAlbumsAnswer) {
    struct Case {
        const char* access;
        const char* text;
        const char* icon;
    };
    for (const Case& c : {Case{"granted", "已保存到相册", "share_save_topimg"},
                          Case{"denied", "保存失败", "share_savefail_img"}}) {
        SCOPED_TRACE(c.access);
        // Gives each case its own container, so nothing stored by the granted pass can affect the
        // denied one.
        TempDir installation;
        ASSERT_TRUE(AppContainer::setup(installation.path().string()));
        setApps(true, true, {{"photos", {{"access", c.access}, {"asked", true}}}});
        auto share = presentShareScreen();
        auto& view = *share->shareView;
        tap(view.saveBtn);
        waitUntil([&] { return view.shareStatusLab != nullptr; });
        EXPECT_EQ(view.shareStatusLab->text(), c.text);
        EXPECT_EQ(view.shareStatusTopIV->image()->name(), c.icon);
        // A refused save must not show the success text anywhere, not just in the status label.
        EXPECT_FALSE(std::string(c.access) == "denied" && onScreen("已保存到相册"));
        advance(2.5);
        EXPECT_FALSE(root->presentedViewController());
        // The screens and the window go first, then the cached defaults, and the container is
        // pointed back at the fixture's home last. All this happens before the temporary directory
        // is removed at the end of the pass.
        root.reset();
        window.reset();
        NSUserDefaults::resetStandardUserDefaults();
        ASSERT_TRUE(AppContainer::setup(home.path().string()));
    }
}

TEST_F(ShareScreenTest, BareViewShowsOnlyTheStatusCard) {
    auto host = std::make_shared<UIView>(UIScreen::mainScreen().bounds());
    // Built without a picture address, the view has no card or sheet, which is why composing gives
    // null below while the status card still works.
    auto bare = ShareCustomizeView::initWithFrame(host->bounds());
    host->addSubview(bare);
    EXPECT_TRUE(bare->subviews().empty());
    EXPECT_FALSE(bare->executeCombineShareImg());
    bare->createShareStatusWithIsSave(true);
    EXPECT_EQ(textsIn(*bare), (std::vector<std::string>{"已保存到相册"}));
    advance(1.1);
    // The view only hides its cover; it neither removes itself nor dismisses anything.
    EXPECT_TRUE(bare->shareStatusCoverV->isHidden());
    EXPECT_EQ(bare->superviewPtr(), host.get());  // its user removes it
}

TEST_F(ShareScreenTest, ThumbnailFitsTheLimitAndKeepsTheAspect) {
    auto big = picture(/*noisy=*/true);
    ASSERT_GT(UIImagePNGRepresentation(big)->size(), 32u * 1024);
    auto thumb = ShareMgr::thumbnailFittingBytes(big, 32 * 1024);
    ASSERT_TRUE(thumb);
    EXPECT_LE(UIImagePNGRepresentation(thumb)->size(), 32u * 1024);
    // A small thumbnail has whole pixel sides and can only come close to 2:3; 100 by 151, for
    // example, is about 0.662 against 0.667.
    EXPECT_NEAR(thumb->size().width / thumb->size().height, 600.0 / 900.0, 0.02);
    // Without a picture the answer is null, the same as when no size fits the limit.
    EXPECT_FALSE(ShareMgr::thumbnailFittingBytes(nullptr, 32 * 1024));
    EXPECT_FALSE(ShareMgr::thumbnailFittingBytes(big, 10));  // not even one pixel fits
}

}  // namespace
