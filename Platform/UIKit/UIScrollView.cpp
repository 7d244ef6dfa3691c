// Minimal first version: offsets and sizes set by code, delegate and observers told. Dragging,
// deceleration, paging, animation and zoom come next.
#include "UIKit/UIScrollView.hpp"

#include <algorithm>

#include "UIKit/UIPanGestureRecognizer.hpp"
#include "UIKit/UIPinchGestureRecognizer.hpp"

struct UIScrollView::Impl {
    std::vector<std::weak_ptr<UIScrollViewObserver>> observers;
};

UIScrollView::UIScrollView(const CGRect& frame) : UIView(frame), impl_(std::make_unique<Impl>()) {
    setClipsToBounds(true);
}

UIScrollView::~UIScrollView() = default;

UIScrollViewDelegate* UIScrollView::currentDelegate() const {
    if (auto d = delegate.lock()) return d.get();
    return ownDelegate;
}

void UIScrollView::setContentSize(const CGSize& size) {
    if (size == contentSize_) return;
    contentSize_ = size;
    for (auto& w : std::vector(impl_->observers))
        if (auto o = w.lock()) o->scrollViewContentSizeDidChange(*this);
}

void UIScrollView::setContentOffset(const CGPoint& offset) {
    CGRect b = bounds();
    b.origin = offset;
    setBounds(b);
}

void UIScrollView::setContentOffset(const CGPoint& offset, bool animated) { setContentOffset(offset); }

void UIScrollView::scrollRectToVisible(const CGRect& rect, bool animated) {
    CGPoint o = contentOffset();
    const CGSize s = bounds().size;
    if (rect.origin.x < o.x) o.x = rect.origin.x;
    else if (CGRectGetMaxX(rect) > o.x + s.width) o.x = CGRectGetMaxX(rect) - s.width;
    if (rect.origin.y < o.y) o.y = rect.origin.y;
    else if (CGRectGetMaxY(rect) > o.y + s.height) o.y = CGRectGetMaxY(rect) - s.height;
    const CGPoint lo = minimumContentOffset(), hi = maximumContentOffset();
    o.x = std::clamp(o.x, lo.x, std::max(lo.x, hi.x));
    o.y = std::clamp(o.y, lo.y, std::max(lo.y, hi.y));
    setContentOffset(o, animated);
}

void UIScrollView::setContentInset(const UIEdgeInsets& inset) {
    if (inset == contentInset_) return;
    contentInset_ = inset;
    for (auto& w : std::vector(impl_->observers))
        if (auto o = w.lock()) o->scrollViewContentInsetDidChange(*this);
}

UIEdgeInsets UIScrollView::adjustedContentInset() const { return contentInset_; }

CGPoint UIScrollView::minimumContentOffset() const {
    const UIEdgeInsets i = adjustedContentInset();
    return {-i.left, -i.top};
}

CGPoint UIScrollView::maximumContentOffset() const {
    const UIEdgeInsets i = adjustedContentInset();
    const CGSize s = bounds().size;
    return {std::max(-i.left, contentSize_.width + i.right - s.width),
            std::max(-i.top, contentSize_.height + i.bottom - s.height)};
}

void UIScrollView::setScrollEnabled(bool enabled) { scrollEnabled_ = enabled; }

void UIScrollView::setZoomScale(CGFloat scale, bool animated) {
    zoomScale_ = std::clamp(scale, minimumZoomScale, std::max(minimumZoomScale, maximumZoomScale));
}

void UIScrollView::zoomToRect(const CGRect& rect, bool animated) {}

void UIScrollView::addObserver(const std::shared_ptr<UIScrollViewObserver>& observer) {
    impl_->observers.push_back(observer);
}

void UIScrollView::removeObserver(const UIScrollViewObserver* observer) {
    std::erase_if(impl_->observers, [&](const auto& w) {
        auto o = w.lock();
        return !o || o.get() == observer;
    });
}

void UIScrollView::scrollToTop() {
    if (auto* d = currentDelegate(); d && !d->scrollViewShouldScrollToTop(*this)) return;
    setContentOffset({contentOffset().x, minimumContentOffset().y});
    if (auto* d = currentDelegate()) d->scrollViewDidScrollToTop(*this);
}

void UIScrollView::flashScrollIndicators() {}

void UIScrollView::setFrame(const CGRect& frame) { UIView::setFrame(frame); }

void UIScrollView::setBounds(const CGRect& b) {
    const CGPoint old = bounds().origin;
    UIView::setBounds(b);
    if (old == b.origin) return;
    contentOffsetDidChange(old);
    if (auto* d = currentDelegate()) d->scrollViewDidScroll(*this);
    for (auto& w : std::vector(impl_->observers))
        if (auto o = w.lock()) o->scrollViewContentOffsetDidChange(*this, old);
}

bool UIScrollView::scrollWheel(CGFloat dx, CGFloat dy) { return false; }

void UIScrollView::layoutSubviews() { UIView::layoutSubviews(); }

void UIScrollView::didMoveToWindow() { UIView::didMoveToWindow(); }

bool UIScrollView::gestureRecognizerShouldBegin(UIGestureRecognizer& recognizer) { return true; }
