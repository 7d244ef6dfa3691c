// The home page's banner carousel: its pages, the three-banner ring and the timer that turns it.

#include "Home/SecondTabBarView.hpp"

#include <algorithm>

#include "Common/SafetyMuArr.hpp"
#include "Foundation/RunLoop.hpp"
#include "Foundation/WeakSelf.hpp"
#include "Graphics/UIImage.hpp"
#include "UIKit/UIImageViewWebImage.hpp"

namespace {

// The banner index a carousel page starts with: the page shown first (1) holds banner 0, the one
// before it banner 2, every later one banner 1.
NSInteger initialBannerIndex(NSInteger page) {
    if (page == 0) return 2;
    if (page == 1) return 0;
    return 1;
}

std::string localBannerName(NSInteger bannerIndex) {
    return "carousel_banner_img" + std::to_string(bannerIndex + 1);
}

}  // namespace

// Builds the strip on the first call and refills it on later ones: once carouselSV exists the
// superview is ignored and only the pages are replaced. The search button needs its frame before
// the first call, as the strip starts 15 pt below it. A 375 pt wide view gives a height of 375 *
// 160 / 351, about 171 pt.
void SecondTabBarView::createCarouselViewWithSuperview(const UIViewPtr& superview, NSInteger carouselCount,
                                                       bool isFromNetwork) {
    const CGFloat W = bounds().size.width;
    if (superview && !carouselSV) {
        carouselSV = std::make_shared<UIScrollView>(
            CGRectMake(0, CGRectGetMaxY(searchBarBtn->frame()) + 15, W, W * 160 / 351));
        carouselSV->pagingEnabled = true;
        carouselSV->showsHorizontalScrollIndicator = false;
        carouselSV->contentInsetAdjustmentBehavior = UIScrollViewContentInsetAdjustmentBehavior::Never;
        superview->addSubview(carouselSV);
    } else if (carouselSV) {
        // Old pages leave the scroll view before the array is cleared below; cleared first, they
        // would stay under the new ones with nothing left to reach them.
        for (const auto& page : carouselBtnMuArr) page->removeFromSuperview();
    }
    if (!carouselSV) return;
    const CGFloat w = carouselSV->bounds().size.width;
    const CGFloat h = carouselSV->bounds().size.height;
    const NSInteger count = std::max<NSInteger>(carouselCount, 0);
    carouselSV->setContentSize(CGSizeMake(CGFloat(count) * w, 0));
    carouselFromNetwork_ = isFromNetwork;

    carouselBtnMuArr.clear();
    for (NSInteger i = 0; i < count; ++i) {
        auto page = CarouselBtn::buttonWithType();
        page->btnIndex = initialBannerIndex(i);
        setCarouselPageImage(*page);
        page->setContentMode(UIViewContentMode::ScaleAspectFill);
        page->setClipsToBounds(true);
        page->setFrame(CGRectMake(CGFloat(i) * w + 12, 0, w - 24, h));
        page->tag = 100 + i;
        auto weak = weakOf(this);
        page->addTarget(
            [weak](UIControl& sender) {
                if (auto self = weak.lock()) self->tapTopBannerBtnAction(static_cast<CarouselBtn&>(sender));
            },
            UIControlEventTouchUpInside);
        carouselSV->addSubview(page);
        carouselBtnMuArr.push_back(page);
    }
    // Page 1 first; with a single page there is no page 1, so that page itself.
    carouselSV->setContentOffset(CGPointMake(std::min(w, std::max<CGFloat>(0, CGFloat(count - 1) * w)), 0));
    createCarouselTimer();
}

// Banner pages show their banner's picture; before the banners arrive, and for a page whose banner
// the answer does not hold, the page shows the local picture of its index.
void SecondTabBarView::setCarouselPageImage(CarouselBtn& page) {
    const auto* banner = carouselFromNetwork_
                             ? qvSafetyMutableArrObjectAtIndex(carouselDataMuArr, std::size_t(page.btnIndex))
                             : nullptr;
    if (banner && *banner) {
        page.setBackgroundImage(nullptr, UIControlStateNormal);
        WebImage::setImage(page, (*banner)->smallUrl, UIControlStateNormal);
    } else {
        if (carouselFromNetwork_) {
            // A load begun for the page's earlier banner could finish after the page has turned to
            // an index without one, so it is cancelled before the picture is emptied.
            WebImage::cancelImageLoad(page, UIControlStateNormal);
            page.setImage(nullptr, UIControlStateNormal);
        }
        page.setBackgroundImage(UIImage::imageNamed(localBannerName(page.btnIndex)), UIControlStateNormal);
    }
}

// A refill keeps the timer it finds, so two timers do not turn the same strip. The block holds the
// view weakly, or the repeating timer would keep it alive.
void SecondTabBarView::createCarouselTimer() {
    if (carouselTimer) return;
    auto weak = weakOf(this);
    carouselTimer = NSTimer::scheduledTimer(kCarouselInterval, true, [weak](NSTimer&) {
        if (auto self = weak.lock()) self->timerExecuteAction();
    });
    isStartTimer = true;
}

// With three network banners at 375 pt the strip rests at 375 on banner 0 and slides to 750, where
// page 2 holds banner 1. The completion then advances the indexes and jumps back to 375, where
// page 1 now holds banner 1 as well, so the jump is not seen.
void SecondTabBarView::timerExecuteAction() {
    if (!carouselSV) return;
    const CGFloat x = carouselSV->contentOffset().x;
    const CGFloat w = carouselSV->bounds().size.width;
    const CGFloat c = carouselSV->contentSize().width;
    CGFloat target = x + w;
    bool rotate = true;
    if (x + w >= c) {
        target = x;
    } else if (x == 0) {
        // Page 0 is showing, as after a swipe back. Page 1 already holds the banner that follows,
        // so the slide is enough; rotating too would skip one.
        target = w;
        rotate = false;
    }
    auto weak = weakOf(this);
    auto carousel = carouselSV;
    UIView::animateWithDuration(
        kCarouselSlideDuration, [carousel, target] { carousel->setContentOffset(CGPointMake(target, 0)); },
        [weak, rotate](bool) {
            auto self = weak.lock();
            if (!self || !rotate) return;
            self->rotateCarouselPages();
        });
}

void SecondTabBarView::rotateCarouselPages() {
    for (const auto& page : carouselBtnMuArr) {
        page->btnIndex = page->btnIndex < 2 ? page->btnIndex + 1 : 0;
        if (carouselFromNetwork_) setCarouselPageImage(*page);
    }
    const CGFloat w = carouselSV->bounds().size.width;
    const CGFloat c = carouselSV->contentSize().width;
    carouselSV->setContentOffset(CGPointMake(std::min(w, std::max<CGFloat>(0, c - w)), 0));
}

void SecondTabBarView::setTimerContinuse() {
    if (isStartTimer || !carouselTimer) return;
    isStartTimer = true;
    carouselTimer->setFireDate(RunLoop::main().now());
}

// Parks the timer instead of invalidating it: an invalidated timer cannot run again, and
// createCarouselTimer makes no new one while carouselTimer is set.
void SecondTabBarView::stopOrInvidateTimer() {
    if (!isStartTimer || !carouselTimer) return;
    isStartTimer = false;
    carouselTimer->setFireDate(NSTimer::distantFuture());
}

// The banner is found by the page's current index, which rotation changes, not by the page's place
// in the strip. With no banner at that index the tap does nothing.
void SecondTabBarView::tapTopBannerBtnAction(CarouselBtn& button) {
    const auto* banner = qvSafetyMutableArrObjectAtIndex(carouselDataMuArr, std::size_t(button.btnIndex));
    if (!banner || !*banner || !tapTopBannerBtnBlock) return;
    tapTopBannerBtnBlock(button.btnIndex, (*banner)->name, (*banner)->imgId);
}
