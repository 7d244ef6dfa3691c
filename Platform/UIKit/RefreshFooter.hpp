#pragma once
// RefreshFooter: the pull-up footer of a scrolling list ("load more"). It sits just below the content
// and shows only when the content is pulled past its end; pulled a footer's height past the end it
// says so (Pulling), and released there it starts refreshing: it makes room for itself under the
// content and calls its action. The owner ends the refresh, or says there is no more data, after which
// the footer only shows that title and never triggers until reset.

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "UIKit/UIActivityIndicatorView.hpp"
#include "UIKit/UILabel.hpp"
#include "UIKit/UIScrollView.hpp"

class RefreshFooter;
using RefreshFooterPtr = std::shared_ptr<RefreshFooter>;

enum class RefreshState {
    Idle = 1,
    Pulling,  // pulled far enough: releasing starts a refresh
    Refreshing,
    WillRefresh,  // asked to refresh before being on screen; refreshes once it is
    NoMoreData,
};

class RefreshFooter : public UIView, public UIScrollViewObserver {
public:
    using RefreshingBlock = std::function<void()>;

    static RefreshFooterPtr footerWithRefreshingBlock(RefreshingBlock block);
    // Target and action: the action is called on the target while the target lives.
    template <class T>
    static RefreshFooterPtr footerWithRefreshingTarget(const std::shared_ptr<T>& target,
                                                       void (T::*action)()) {
        std::weak_ptr<T> weak = target;
        return footerWithRefreshingBlock([weak, action] {
            if (auto t = weak.lock()) (t.get()->*action)();
        });
    }

    RefreshFooter();

    // Puts the footer under the scroll view's content and starts following the scroll view (adding
    // the footer as a subview does the same).
    void attachTo(const UIScrollViewPtr& scrollView);
    UIScrollView* scrollView() const;

    RefreshingBlock refreshingBlock;
    // Called when the footer has given back the room it took for refreshing.
    std::function<void()> endRefreshingCompletionBlock;

    RefreshState state() const { return state_; }
    void setState(RefreshState state);
    bool isRefreshing() const {
        return state_ == RefreshState::Refreshing || state_ == RefreshState::WillRefresh;
    }

    // Starts refreshing from code: the footer makes its room and calls the action.
    void beginRefreshing();
    // These take effect on the next turn of the main run loop, so they may be called from the action.
    void endRefreshing();
    void endRefreshingWithNoMoreData();
    void resetNoMoreData();

    void setTitle(const std::string& title, RefreshState state);
    std::string titleForState(RefreshState state) const;
    bool refreshingTitleHidden = false;
    // Hides the footer while the scroll view has no content.
    bool automaticallyHidden = false;
    // Bottom inset of the scroll view that the footer should not sit below.
    CGFloat ignoredScrollViewContentInsetBottom = 0;

    const UILabelPtr& stateLabel() const { return stateLabel_; }
    const UIActivityIndicatorViewPtr& loadingView() const { return loadingView_; }

    static constexpr CGFloat kHeight = 44;
    static constexpr double kFastAnimationDuration = 0.25;
    static constexpr double kSlowAnimationDuration = 0.4;

    // UIScrollViewObserver.
    void scrollViewContentOffsetDidChange(UIScrollView& scrollView, CGPoint oldOffset) override;
    void scrollViewContentSizeDidChange(UIScrollView& scrollView) override;
    void scrollViewContentInsetDidChange(UIScrollView& scrollView) override;
    void scrollViewPanStateDidChange(UIScrollView& scrollView) override;

    // UIView.
    void willMoveToSuperview(UIView* newSuperview) override;
    void didMoveToSuperview() override;
    void didMoveToWindow() override;
    void layoutSubviews() override;
    std::string displayedText() const override { return stateLabel_->text(); }

protected:
    // Whether a finger is dragging the scroll view: its dragging flag, or its pan gesture under way.
    virtual bool isUserDragging(const UIScrollView& scrollView) const;

private:
    void placeBelowContent();
    // Content height beyond what the scroll view shows (negative when the content is shorter).
    CGFloat heightForContentBreakView() const;
    // The offset at which the footer starts to come into view.
    CGFloat happenOffsetY() const;
    void setBottomInset(CGFloat bottom);
    void updateLabel();
    void executeRefreshingCallback();
    void postState(RefreshState state);

    RefreshState state_ = RefreshState::Idle;
    std::map<RefreshState, std::string> titles_;
    UILabelPtr stateLabel_;
    UIActivityIndicatorViewPtr loadingView_;
    UIEdgeInsets originalInset_{};  // the scroll view's adjusted inset before the footer took room
    CGFloat lastBottomDelta_ = 0;
    unsigned refreshGeneration_ = 0;
};
