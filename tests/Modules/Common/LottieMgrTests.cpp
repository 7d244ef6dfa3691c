// The animation overlays: their frames from the animations' natural sizes, reuse of a caller's
// loading view, the boxes' texts, and removal and hiding from the main queue.

#include <gtest/gtest.h>

#include "Common/QVLottieMgr.hpp"
#include "Support/ShellTestSupport.hpp"
#include "UIKit/UILabel.hpp"

namespace {

// The superview stays outside any window, since the frames and subview lists checked here need
// none. The natural sizes are read from the animations themselves, so the expected frames follow
// the resources when these change.
class LottieMgrTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        superView = std::make_shared<UIView>(CGRectMake(0, 0, 375, 812));
        loadingNatural = LottieAnimationView::animationNamed("loading")->naturalSize();
        roundNatural = LottieAnimationView::animationNamed("loadingRound")->naturalSize();
    }
    // The views of a class directly under the view.
    template <class T>
    static std::vector<T*> childrenOf(const UIView& view) {
        // The cast also lets derived classes through. The pointers are borrowed from the view's
        // subviews, so they must not be used after the subview has been removed and released.
        std::vector<T*> out;
        for (const auto& sub : view.subviews())
            if (auto* t = dynamic_cast<T*>(sub.get())) out.push_back(t);
        return out;
    }
    // Takes a size rather than a frame, because an animation's frame is in its container's
    // coordinates and the container's origin must not enter. A 300 × 300 animation in 375 × 724
    // becomes 100 × 100 at (137.5, 312).
    static CGRect centredThird(CGSize natural, CGSize in) {
        const CGSize size{natural.width / 3, natural.height / 3};
        return CGRectMake((in.width - size.width) / 2, (in.height - size.height) / 2, size.width,
                          size.height);
    }

    UIViewPtr superView;
    CGSize loadingNatural, roundNatural;
};

TEST_F(LottieMgrTest, TheAnimationsAreResourcesOfTheApplication) {
    for (const char* name : {"loading", "loadingRound", "idfaredict", "scrollgesture"}) {
        auto animation = LottieAnimationView::animationNamed(name);
        EXPECT_TRUE(animation->hasAnimation()) << name;
        // The frames elsewhere are fractions of the natural size, so a zero width would make those
        // comparisons pass with nothing to see.
        EXPECT_GT(animation->naturalSize().width, 0) << name;
    }
}

TEST_F(LottieMgrTest, TheGenericLoadingReplacesTheOldContainerAndLoopsAThirdSizeAnimation) {
    // The origin is not zero on purpose: adding 88 to the animation's position inside the
    // container by mistake would show up. With 88 + 724 = 812 the frame reaches the superview's
    // bottom.
    const CGRect frame = CGRectMake(0, 88, 375, 724);
    auto first = QVLottieMgr::addLottieLoadingWithLottieView(nullptr, frame, superView);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->superviewPtr(), superView.get());
    EXPECT_EQ(first->frame(), frame);
    auto animations = childrenOf<LottieAnimationView>(*first);
    ASSERT_EQ(animations.size(), 1u);
    EXPECT_EQ(animations[0]->frame(), centredThird(loadingNatural, frame.size));
    EXPECT_TRUE(animations[0]->loopAnimation);
    EXPECT_TRUE(animations[0]->isAnimationPlaying());

    // The first container is handed back as the old one. It has to be gone as soon as the call
    // returns, without the clock being moved, and the single remaining subview shows that
    // containers do not pile up.
    auto second = QVLottieMgr::addLottieLoadingWithLottieView(first, frame, superView);
    EXPECT_EQ(first->superviewPtr(), nullptr);
    EXPECT_EQ(second->superviewPtr(), superView.get());
    EXPECT_EQ(superView->subviews().size(), 1u);
}

TEST_F(LottieMgrTest, TheDetailLoadingViewIsReusedWithASingleAnimation) {
    auto loading = std::make_shared<UIView>(CGRectMake(10, 20, 300, 400));
    const CGRect frame = CGRectMake(0, 0, 375, 812);
    // Puts a making box into the view first, so that the detail loading below has foreign content
    // to clear out.
    QVLottieMgr::addSettinglLottieLoadingWithLottieView(loading, frame, superView);
    ASSERT_EQ(loading->subviews().size(), 1u);  // the making box

    // This sibling is added after the call above, so a loading view left at an earlier position
    // would not come last in the subview list. Hiding it as well shows that reuse makes the view
    // visible again.
    auto other = std::make_shared<UIView>();
    superView->addSubview(other);
    loading->setHidden(true);
    auto returned = QVLottieMgr::addPaperDetailLoadingLottieLoadingWithLottieView(loading, frame, superView);
    EXPECT_EQ(returned, loading);
    EXPECT_FALSE(loading->isHidden());
    EXPECT_EQ(superView->subviews().back(), loading);           // on top
    EXPECT_EQ(loading->frame(), CGRectMake(10, 20, 300, 400));  // the caller's frame stays
    auto animations = childrenOf<LottieAnimationView>(*loading);
    // One subview in total, and that one an animation: the making box must have been taken out,
    // not covered.
    ASSERT_EQ(loading->subviews().size(), 1u);
    ASSERT_EQ(animations.size(), 1u);
    // Centred by the frame passed in, 375 × 812, although the reused view itself measures 300 ×
    // 400.
    EXPECT_EQ(animations[0]->frame(), centredThird(loadingNatural, frame.size));
}

TEST_F(LottieMgrTest, TheMakingBoxHoldsTheRoundAnimationAboveItsText) {
    auto loading = std::make_shared<UIView>(CGRectMake(0, 0, 375, 812));
    const CGRect frame = CGRectMake(0, 0, 375, 812);
    QVLottieMgr::addSettinglLottieLoadingWithLottieView(loading, frame, superView);
    ASSERT_EQ(loading->subviews().size(), 1u);
    // A reference into the loading view's subview list, which keeps the box alive for the rest of
    // the test.
    UIView& box = *loading->subviews()[0];
    // The box sits in the middle of the frame: (375 - 162) / 2 = 106.5 and (812 - 117) / 2 =
    // 347.5.
    EXPECT_EQ(box.frame(), CGRectMake((375 - 162) / 2.0, (812 - 117) / 2.0, 162, 117));
    EXPECT_TRUE(box.clipsToBounds());
    EXPECT_EQ(box.layer()->cornerRadius(), 10);

    auto animations = childrenOf<LottieAnimationView>(box);
    auto labels = childrenOf<UILabel>(box);
    ASSERT_EQ(animations.size(), 1u);
    ASSERT_EQ(labels.size(), 1u);
    const CGSize third{roundNatural.width / 3, roundNatural.height / 3};
    // The animation starts 25 points above the box, so the clipping checked before cuts its upper
    // edge off.
    EXPECT_EQ(animations[0]->frame(), CGRectMake((162 - third.width) / 2, -25, third.width, third.height));
    EXPECT_EQ(labels[0]->text(), QVLottieMgr::kMakingText);
    // The text overlaps the animation's lowest 26 points and moves with its height: a third of 100
    // points ends at 75 and puts the label at 49.
    EXPECT_EQ(labels[0]->frame().origin.y, CGRectGetMaxY(animations[0]->frame()) - 26);
    EXPECT_EQ(labels[0]->frame().size.width, 162);
}

TEST_F(LottieMgrTest, TheDownloadLoadingAddsItsAnimationOnce) {
    auto loading = std::make_shared<UIView>(CGRectMake(0, 0, 200, 200));
    loading->setHidden(true);
    QVLottieMgr::addLivePaperDownLoadingWithLottieView(loading, superView);
    QVLottieMgr::hiddenLottieLoadingViewWithLottieView(loading);
    // Hiding is queued, so the queue has to run here. Otherwise the hide would still be pending
    // when the view is shown again below.
    advance(0);
    EXPECT_TRUE(loading->isHidden());
    // The second call meets a view that already holds its animation; it has to show it again
    // without adding another.
    QVLottieMgr::addLivePaperDownLoadingWithLottieView(loading, superView);
    EXPECT_FALSE(loading->isHidden());
    ASSERT_EQ(loading->subviews().size(), 1u);
    EXPECT_EQ(loading->subviews()[0]->frame(), centredThird(loadingNatural, {200, 200}));
}

TEST_F(LottieMgrTest, TheVideoBoxReadsTheUnlockOrTheDownloadText) {
    const std::pair<bool, const char*> cases[] = {{true, "正在加载视频完成解锁"},
                                                  {false, "看个视频完成下载"}};
    for (const auto& [secret, text] : cases) {
        // A fresh host for each text, so the box of the first case cannot be counted in the
        // second.
        auto host = std::make_shared<UIView>(CGRectMake(0, 0, 414, 896));
        QVLottieMgr::watchDodoradaduVideoLoadingLottieWithSuperView(host, secret);
        ASSERT_EQ(host->subviews().size(), 1u);
        UIView& box = *host->subviews()[0];
        EXPECT_EQ(box.frame(), CGRectMake((414 - 174) / 2.0, (896 - 117) / 2.0, 174, 117));
        auto labels = childrenOf<UILabel>(box);
        ASSERT_EQ(labels.size(), 1u);
        EXPECT_EQ(labels[0]->text(), text);
        // The label is placed by its bottom edge, which leaves 117 - 97.5 = 19.5 points below it
        // whatever its height.
        EXPECT_EQ(CGRectGetMaxY(labels[0]->frame()), 97.5);
        auto animations = childrenOf<LottieAnimationView>(box);
        ASSERT_EQ(animations.size(), 1u);
        // Both coordinates are negative: the animation is larger in effect than the box and starts
        // outside its top left corner.
        EXPECT_EQ(animations[0]->frame().origin, CGPointMake(-20, -60));
    }
}

TEST_F(LottieMgrTest, TheExplainerAndScrollHintAnimations) {
    QVLottieMgr::showIdfaRedictLottieWithSuperView(superView, 120);
    auto animations = childrenOf<LottieAnimationView>(*superView);
    ASSERT_EQ(animations.size(), 1u);
    // Here the size is a fixed 200 × 200 and not derived from the animation; the second argument
    // becomes the top edge, and x is (375 - 200) / 2 = 87.5.
    EXPECT_EQ(animations[0]->frame(), CGRectMake((375 - 200) / 2.0, 120, 200, 200));

    auto host = std::make_shared<UIView>(CGRectMake(0, 0, 320, 568));
    auto overlay = QVLottieMgr::addScrollGestureWithLottieSuperView(host);
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->frame(), host->frame());
    // Overlay and hint both refuse touches, so that the content lying under them can still be
    // scrolled while the hint plays.
    EXPECT_FALSE(overlay->isUserInteractionEnabled());
    auto hint = childrenOf<LottieAnimationView>(*overlay);
    ASSERT_EQ(hint.size(), 1u);
    EXPECT_FALSE(hint[0]->isUserInteractionEnabled());
    const CGSize natural = LottieAnimationView::animationNamed("scrollgesture")->naturalSize();
    // The hint takes half of its natural size, not the third used by the loading animations.
    EXPECT_EQ(hint[0]->frame().size, CGSizeMake(natural.width / 2, natural.height / 2));
}

TEST_F(LottieMgrTest, RemovalAndHidingHappenOnTheMainQueueAndIgnoreNull) {
    auto view = QVLottieMgr::addLottieLoadingWithLottieView(nullptr, superView->bounds(), superView);
    QVLottieMgr::removeLottieLoadingViewWithLottieView(view);
    QVLottieMgr::removeLottieLoadingViewWithLottieView(nullptr);
    QVLottieMgr::hiddenLottieLoadingViewWithLottieView(nullptr);
    // Still attached, because the removal has merely been queued. Taking this check after the
    // clock moves would no longer tell a queued removal from an immediate one.
    EXPECT_EQ(view->superviewPtr(), superView.get());
    advance(0);
    EXPECT_EQ(view->superviewPtr(), nullptr);
}

}  // namespace
