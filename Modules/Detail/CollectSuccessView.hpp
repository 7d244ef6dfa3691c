#pragma once
// The result pop-ups of the detail screens: the download (or favourite) result card with "我知道了"
// and the smaller "收藏成功" card. Both close themselves after 2 seconds and keep an empty container at
// their bottom for a feed ad.

#include <memory>
#include <vector>

#include "Foundation/NSTimer.hpp"
#include "UIKit/UIButton.hpp"
#include "UIKit/UIImageView.hpp"
#include "UIKit/UILabel.hpp"
#include "UIKit/UIView.hpp"

class CollectSuccessView;
using CollectSuccessViewPtr = std::shared_ptr<CollectSuccessView>;

class CollectSuccessView : public UIView {
public:
    static constexpr double kCloseDelay = 2;
    static constexpr CGFloat kDefaultWidth = 295;
    static constexpr CGFloat kResultCardHeight = 239.5;
    static constexpr CGFloat kCollectCardHeight = 145;

    static CollectSuccessViewPtr initWithFrame(const CGRect& frame) {
        return std::make_shared<CollectSuccessView>(frame);
    }
    using UIView::UIView;
    ~CollectSuccessView() override;

    float successViewWidth = 0;  // of the result card; 0 means 295
    bool isCollectSuccess = false;
    UIViewPtr successCoverView;
    UIViewPtr contentView;
    UIImageViewPtr topIV;
    UILabelPtr collectLab;
    UILabelPtr alertLab;
    UIButtonPtr closeBtn;
    UIButtonPtr successBtn;
    UIViewPtr adFeedContainView;

    // The result card, closed after 2 seconds.
    void createCollectOrDownSuccessView();
    // The favourite card, closed after 2 seconds.
    void createCollectViewUI() { createCollectViewUIWithNeedDelay(true); }
    void createCollectViewUIWithNeedDelay(bool needDelay);
    // The favourite card with another text, no close button, closed after hiddenTime seconds.
    void createCollectViewUIWithCollectLabText(const std::string& text, int hiddenTime);
    // Card sizes for a feed ad of the given height (kept x, centred vertically in the cover).
    void getCollectSuccessFeedAdUpdateContentFrameWithAdHeight(float adHeight);
    void getFeedAdUpdateContentFrameWithAdHeight(float adHeight);

    void tapCloseBtnAction();
    void tapSuccessBtnAction() { tapCloseBtnAction(); }

private:
    CGFloat cardWidth() const { return successViewWidth == 0 ? kDefaultWidth : successViewWidth; }
    void makeCover();
    void closeAfter(double seconds);
    void updateContentHeight(CGFloat height);
    // Scales the card just built down where the screen is too small for it and its picture.
    void fitToScreen();

    // Every card starts its own close; the first to fire closes the whole pop-up.
    std::vector<NSTimerPtr> closeTimers_;
};
