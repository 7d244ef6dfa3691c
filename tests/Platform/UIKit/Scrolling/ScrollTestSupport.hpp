#pragma once
// A recording scroll-view delegate and a window fixture for the scrolling tests.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Foundation/RunLoop.hpp"
#include "Support/TouchTestSupport.hpp"
#include "UIKit/UIScrollView.hpp"

// Records the delegate's calls by name; consecutive didScroll calls count as one entry in `events`,
// while every offset they report lands in `scrolled`.
struct ScrollRecorder : UIScrollViewDelegate {
    std::vector<std::string> events;
    std::vector<CGPoint> scrolled;
    std::vector<CGFloat> zooms;
    CGPoint releaseVelocity;
    CGPoint proposedTarget;
    std::function<void(CGPoint& target)> retarget;
    UIView* zoomingView = nullptr;

    void add(const std::string& e) { events.push_back(e); }
    void scrollViewDidScroll(UIScrollView& s) override {
        scrolled.push_back(s.contentOffset());
        if (events.empty() || events.back() != "didScroll") add("didScroll");
    }
    void scrollViewWillBeginDragging(UIScrollView&) override { add("willBeginDragging"); }
    void scrollViewWillEndDragging(UIScrollView&, CGPoint velocity, CGPoint& target) override {
        releaseVelocity = velocity;
        proposedTarget = target;
        if (retarget) retarget(target);
        add("willEndDragging");
    }
    void scrollViewDidEndDragging(UIScrollView&, bool decelerate) override {
        add(std::string("didEndDragging(") + (decelerate ? "decelerate" : "stop") + ")");
    }
    void scrollViewWillBeginDecelerating(UIScrollView&) override { add("willBeginDecelerating"); }
    void scrollViewDidEndDecelerating(UIScrollView&) override { add("didEndDecelerating"); }
    void scrollViewDidEndScrollingAnimation(UIScrollView&) override { add("didEndScrollingAnimation"); }
    void scrollViewDidScrollToTop(UIScrollView&) override { add("didScrollToTop"); }
    UIView* viewForZoomingInScrollView(UIScrollView&) override { return zoomingView; }
    void scrollViewWillBeginZooming(UIScrollView&, UIView*) override { add("willBeginZooming"); }
    void scrollViewDidZoom(UIScrollView& s) override {
        zooms.push_back(s.zoomScale());
        if (events.empty() || events.back() != "didZoom") add("didZoom");
    }
    void scrollViewDidEndZooming(UIScrollView&, UIView*, CGFloat scale) override {
        add("didEndZooming(" + std::to_string(int(std::lround(scale * 100))) + "%)");
    }
    long count(const std::string& e) const { return long(std::count(events.begin(), events.end(), e)); }
    void clear() {
        events.clear();
        scrolled.clear();
        zooms.clear();
    }
};

class ScrollTest : public TouchTest {
protected:
    // A scroll view in the window, without the safe-area adjustment unless a test asks for it.
    std::shared_ptr<UIScrollView> makeScrollView(CGRect frame, CGSize content, UIView* parent = nullptr) {
        auto s = std::make_shared<UIScrollView>(frame);
        s->contentInsetAdjustmentBehavior = UIScrollViewContentInsetAdjustmentBehavior::Never;
        s->setContentSize(content);
        (parent ? parent : window.get())->addSubview(s);
        return s;
    }
    std::shared_ptr<ScrollRecorder> record(UIScrollView& s) {
        auto r = std::make_shared<ScrollRecorder>();
        s.delegate = r;
        return r;
    }
    // Lets every movement run out.
    void settle() { advance(8); }
    // A drag that stops and holds still before lifting, so that nothing is left to decelerate.
    void dragAndHold(CGPoint from, CGPoint to, double seconds) {
        drag(from, to, seconds, false);
        advance(0.2);
        up(to.x, to.y);
    }
};
