/*
 * Drives a pull-to-load footer as a state machine fed by scroll view callbacks. Offset and pan
 * changes move it between Idle and Pulling, and a release in Pulling calls beginRefreshing.
 * setState does the visible work: entering Refreshing enlarges the bottom inset and then runs the
 * action, and leaving it takes the same amount away again. originalInset_ is the common base of
 * the geometry and must not include the footer's own room, so it is not updated while refreshing.
 * Ending calls are posted to the main run loop.
 */
#include "UIKit/RefreshFooter.hpp"

#include <algorithm>
#include <cmath>

#include "Foundation/RunLoop.hpp"
#include "Foundation/WeakSelf.hpp"
#include "UIKit/UIPanGestureRecognizer.hpp"

RefreshFooterPtr RefreshFooter::footerWithRefreshingBlock(RefreshingBlock block) {
    auto footer = std::make_shared<RefreshFooter>();
    footer->refreshingBlock = std::move(block);
    return footer;
}

// The width starts at zero; placeBelowContent takes it from the scroll view once there is one.
RefreshFooter::RefreshFooter() : UIView(CGRectMake(0, 0, 0, kHeight)) {
    setBackgroundColor(UIColor::clearColor());
    titles_ = {
        {RefreshState::Idle, "上拉可以加载更多"},
        {RefreshState::Pulling, "松开立即加载更多"},
        {RefreshState::Refreshing, "正在加载更多的数据..."},
        {RefreshState::NoMoreData, "已经全部加载完毕"},
    };
    stateLabel_ = std::make_shared<UILabel>();
    stateLabel_->setFont(UIFont::boldSystemFontOfSize(14));
    stateLabel_->setTextColor(UIColor::colorWithRed(90 / 255.0, 90 / 255.0, 90 / 255.0, 1));
    stateLabel_->setTextAlignment(NSTextAlignment::Center);
    stateLabel_->setBackgroundColor(UIColor::clearColor());
    addSubview(stateLabel_);
    loadingView_ = std::make_shared<UIActivityIndicatorView>(UIActivityIndicatorViewStyle::Gray);
    addSubview(loadingView_);
    updateLabel();
}

void RefreshFooter::attachTo(const UIScrollViewPtr& scrollView) {
    if (scrollView) scrollView->addSubview(shared_from_this());
}

// Read from the superview each time, so there is no second pointer to keep in step; null when the
// footer is detached or sits in another kind of view.
UIScrollView* RefreshFooter::scrollView() const {
    return dynamic_cast<UIScrollView*>(superviewPtr());
}

void RefreshFooter::willMoveToSuperview(UIView* newSuperview) {
    // The superview is still the old one at this point, so scrollView() finds the view to stop
    // observing.
    if (UIScrollView* old = scrollView()) old->removeObserver(this);
    auto* next = dynamic_cast<UIScrollView*>(newSuperview);
    if (!next) return;
    next->alwaysBounceVertical = true;
    originalInset_ = next->adjustedContentInset();
    // shared_from_this needs the footer to be owned by a shared_ptr, as footerWithRefreshingBlock
    // arranges.
    next->addObserver(std::dynamic_pointer_cast<RefreshFooter>(shared_from_this()));
}

void RefreshFooter::didMoveToSuperview() {
    // Waits until the move is done, because placement finds the scroll view through the superview.
    placeBelowContent();
}

void RefreshFooter::didMoveToWindow() {
    // Completes a beginRefreshing that was called before the footer had a window.
    if (state_ == RefreshState::WillRefresh && window()) setState(RefreshState::Refreshing);
}

void RefreshFooter::placeBelowContent() {
    UIScrollView* sv = scrollView();
    if (!sv) return;
    const CGFloat contentHeight = sv->contentSize().height + ignoredScrollViewContentInsetBottom;
    // For a view 600 high with insets 64 and 34 this gives 502: content of 900 puts the footer at
    // 900, content of 300 puts it at 502, the bottom of the visible area.
    const CGFloat scrollHeight = sv->bounds().size.height - originalInset_.top - originalInset_.bottom +
                                 ignoredScrollViewContentInsetBottom;
    // The negative x cancels the left inset, so the footer spans the full width of the view.
    setFrame(CGRectMake(-originalInset_.left, std::max(contentHeight, scrollHeight), sv->bounds().size.width,
                        kHeight));
}

CGFloat RefreshFooter::heightForContentBreakView() const {
    UIScrollView* sv = scrollView();
    if (!sv) return 0;
    const CGFloat visible = sv->bounds().size.height - originalInset_.bottom - originalInset_.top;
    // With 502 visible, content of 900 gives 398 and content of 300 gives -202.
    return sv->contentSize().height - visible;
}

CGFloat RefreshFooter::happenOffsetY() const {
    const CGFloat deltaH = heightForContentBreakView();
    // An excess of 398 under a top inset of 64 gives 334. Short content gives -64, the resting
    // offset, so any upward pull from rest counts.
    return deltaH > 0 ? deltaH - originalInset_.top : -originalInset_.top;
}

bool RefreshFooter::isUserDragging(const UIScrollView& sv) const {
    if (sv.isDragging()) return true;
    const auto& pan = sv.panGestureRecognizer();
    return pan && (pan->state() == UIGestureRecognizerState::Began ||
                   pan->state() == UIGestureRecognizerState::Changed);
}

void RefreshFooter::scrollViewContentOffsetDidChange(UIScrollView& sv, CGPoint) {
    if (isHidden() || !isUserInteractionEnabled()) return;
    // Must come before the inset is read: during a refresh the adjusted inset contains the
    // footer's room, which would then be mistaken for the original.
    if (isRefreshing()) return;
    originalInset_ = sv.adjustedContentInset();
    const CGFloat offsetY = sv.contentOffset().y;
    const CGFloat happen = happenOffsetY();
    // Not yet past the end of the content.
    if (offsetY <= happen) return;
    if (state_ == RefreshState::NoMoreData) return;
    // With happen at 334 the threshold is 378: dragging to 379 turns Idle into Pulling, and going
    // back to 378 turns it into Idle again.
    const CGFloat pullingOffsetY = happen + kHeight;
    if (isUserDragging(sv)) {
        if (state_ == RefreshState::Idle && offsetY > pullingOffsetY)
            setState(RefreshState::Pulling);
        else if (state_ == RefreshState::Pulling && offsetY <= pullingOffsetY)
            setState(RefreshState::Idle);
    } else if (state_ == RefreshState::Pulling) {
        // Let go far enough down.
        beginRefreshing();
    }
}

void RefreshFooter::scrollViewPanStateDidChange(UIScrollView& sv) {
    // A release without any further movement still starts the refresh.
    if (isHidden() || !isUserInteractionEnabled()) return;
    if (state_ == RefreshState::Pulling && !isUserDragging(sv)) beginRefreshing();
}

void RefreshFooter::scrollViewContentSizeDidChange(UIScrollView& sv) {
    if (automaticallyHidden) setHidden(sv.contentSize().height <= 0);
    // New content moves the end of the list, so the footer follows it.
    placeBelowContent();
}

void RefreshFooter::scrollViewContentInsetDidChange(UIScrollView& sv) {
    // The footer's own inset changes also arrive here; those made while refreshing must not become
    // the new base.
    if (!isRefreshing()) originalInset_ = sv.adjustedContentInset();
}

void RefreshFooter::setBottomInset(CGFloat bottom) {
    UIScrollView* sv = scrollView();
    if (!sv) return;
    // bottom is an adjusted inset; the caller's part is what remains after the safe area's share.
    UIEdgeInsets inset = sv->contentInset();
    // Works by difference: with an own inset of 0 and a safe area share of 34, asking for 78 adds
    // 44 to the own inset.
    inset.bottom += bottom - sv->adjustedContentInset().bottom;
    sv->setContentInset(inset);
}

void RefreshFooter::setState(RefreshState state) {
    const RefreshState old = state_;
    // Setting the current state again is ignored, so the inset is not enlarged or reduced twice.
    if (state == old) return;
    state_ = state;
    updateLabel();
    UIScrollView* sv = scrollView();
    // Without a scroll view the state and title still change, but there is no room to make and no
    // action or completion block runs.
    if (!sv) return;
    auto weak = weakOf(this);
    if (state == RefreshState::Idle || state == RefreshState::NoMoreData) {
        // Only a running refresh has taken room. Pulling to Idle, or NoMoreData to Idle, ends here
        // without the completion block.
        if (old != RefreshState::Refreshing) return;
        // Handed to the animation by value and zeroed at once, so the same room cannot be given
        // back twice.
        const CGFloat delta = lastBottomDelta_;
        lastBottomDelta_ = 0;
        UIView::animateWithDuration(
            kSlowAnimationDuration,
            [weak, delta] {
                auto self = weak.lock();
                UIScrollView* s = self ? self->scrollView() : nullptr;
                if (!s) return;
                self->setBottomInset(s->adjustedContentInset().bottom - delta);
                // Give the room back: content pulled beyond the new end settles on it.
                if (!self->isUserDragging(*s) && !s->isDecelerating() &&
                    s->contentOffset().y > s->maximumContentOffset().y)
                    s->setContentOffset({s->contentOffset().x, s->maximumContentOffset().y});
            },
            [weak](bool) {
                auto self = weak.lock();
                if (self && self->endRefreshingCompletionBlock) self->endRefreshingCompletionBlock();
            });
    } else if (state == RefreshState::Refreshing) {
        // Identifies this refresh, so the completion of an earlier one's animation cannot run the
        // action on its behalf.
        const unsigned generation = ++refreshGeneration_;
        UIView::animateWithDuration(
            kFastAnimationDuration,
            [weak] {
                auto self = weak.lock();
                UIScrollView* s = self ? self->scrollView() : nullptr;
                if (!s) return;
                // With an original bottom of 34, long content needs 44 + 34 = 78. Content 202 too
                // short needs 78 + 202 = 280, because the inset must also fill the gap down to the
                // footer.
                CGFloat bottom = kHeight + self->originalInset_.bottom;
                const CGFloat deltaH = self->heightForContentBreakView();
                // Content shorter than the view: the footer sits at the view's bottom, not the content's.
                if (deltaH < 0) bottom -= deltaH;
                // Measured before the inset changes, since afterwards the difference would be zero
                // and the end of the refresh would give nothing back.
                self->lastBottomDelta_ = bottom - s->adjustedContentInset().bottom;
                self->setBottomInset(bottom);
                // A bounce under way settles on the new edge by itself; otherwise bring the footer in.
                if (!s->isDecelerating())
                    s->setContentOffset({s->contentOffset().x, self->happenOffsetY() + kHeight});
            },
            [weak, generation](bool) {
                auto self = weak.lock();
                // The refresh may have been ended, or ended and restarted, while the animation
                // ran; the action runs only if this one is still current.
                if (self && self->refreshGeneration_ == generation &&
                    self->state_ == RefreshState::Refreshing)
                    self->executeRefreshingCallback();
            });
    }
}

void RefreshFooter::executeRefreshingCallback() {
    // Runs a copy, so the action may replace or clear refreshingBlock while it is executing.
    if (auto block = refreshingBlock) block();
}

void RefreshFooter::beginRefreshing() {
    if (window())
        setState(RefreshState::Refreshing);
    else if (state_ != RefreshState::Refreshing)
        setState(RefreshState::WillRefresh);
}

void RefreshFooter::postState(RefreshState state) {
    auto weak = weakOf(this);
    // Holds the footer weakly, so a posted change does nothing once the footer is gone.
    RunLoop::main().post([weak, state] {
        if (auto self = weak.lock()) self->setState(state);
    });
}

void RefreshFooter::endRefreshing() {
    postState(RefreshState::Idle);
}

void RefreshFooter::endRefreshingWithNoMoreData() {
    postState(RefreshState::NoMoreData);
}

void RefreshFooter::resetNoMoreData() {
    // Posts the same state as endRefreshing, so calling it during a refresh ends that refresh.
    postState(RefreshState::Idle);
}

void RefreshFooter::setTitle(const std::string& title, RefreshState state) {
    titles_[state] = title;
    updateLabel();
}

std::string RefreshFooter::titleForState(RefreshState state) const {
    auto it = titles_.find(state);
    return it == titles_.end() ? std::string() : it->second;
}

void RefreshFooter::updateLabel() {
    // WillRefresh counts as refreshing here, so it shows the Refreshing title and the spinner; a
    // title set for WillRefresh itself is not displayed.
    const bool refreshing = isRefreshing();
    stateLabel_->setText(refreshing && refreshingTitleHidden
                             ? std::string()
                             : titleForState(refreshing ? RefreshState::Refreshing : state_));
    if (refreshing)
        loadingView_->startAnimating();
    else
        loadingView_->stopAnimating();
    // The spinner's place depends on the width of the title, so a new text needs a new layout.
    setNeedsLayout();
}

void RefreshFooter::layoutSubviews() {
    const CGRect b = bounds();
    stateLabel_->setFrame(b);
    // The spinner stands to the left of the centred title.
    CGFloat textWidth = 0;
    if (!stateLabel_->text().empty()) textWidth = std::ceil(stateLabel_->sizeThatFits(b.size).width);
    // In a width of 320 a title 100 wide puts the spinner's centre at 160 - 50 - 20 = 90; without
    // a title it is centred at 160.
    const CGFloat centerX = textWidth > 0 ? b.size.width / 2 - textWidth / 2 - 20 : b.size.width / 2;
    loadingView_->setCenter({centerX, b.size.height / 2});
}
