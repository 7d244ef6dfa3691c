/*
 * Builds a full-size placeholder in the constructor, places its parts by hand in layoutSubviews,
 * and runs the refresh button's retry. A tap first needs a network, then either goes straight to
 * the host's block or waits for the shared configurationRequest, depending on a flag in the user
 * defaults. The view hides itself for the attempt and comes back if the configuration fails. Each
 * attempt that passes the network check ends in enableRefreshLater, which gives the button back
 * after a pause.
 */
#include "Common/NullCustomizeView.hpp"

#include "Backend/NetworkManager.hpp"
#include "Common/SVProgressHUDCategory.hpp"
#include "Common/ScreenMetrics.hpp"
#include "Common/UIButtonCustomBtn.hpp"
#include "Common/UIColorHex.hpp"
#include "Common/UILabelCustomLabInit.hpp"
#include "Foundation/DispatchQueue.hpp"
#include "Foundation/NSUserDefaults.hpp"
#include "Foundation/WeakSelf.hpp"
#include "UIKit/UIScreen.hpp"

namespace {

UIColorPtr rgb(double r, double g, double b) {
    return UIColor::colorWithRed(r / 255.0, g / 255.0, b / 255.0, 1);
}

constexpr CGFloat kButtonWidth = 120;
constexpr CGFloat kButtonHeight = 40;


}  // namespace

std::function<void(std::function<void(bool)>)> NullCustomizeView::configurationRequest;

NullCustomizeViewPtr NullCustomizeView::initWithFrame(const CGRect& frame) {
    return std::make_shared<NullCustomizeView>(frame);
}

NullCustomizeView::NullCustomizeView(const CGRect& frame) : UIView(frame) {
    createUIInNullView();
}

void NullCustomizeView::createUIInNullView() {
    bgView = std::make_shared<UIView>();
    bgView->setBackgroundColor(UIColor::whiteColor());
    addSubview(bgView);

    topIV = std::make_shared<UIImageView>(UIImage::imageNamed("nullview_null_img"));
    addSubview(topIV);

    lab1 = UILabelCustomLabInit::InitLabWithBGColor("", rgb(193, 200, 227), "", 16, "网络走丢啦",
                                                    NSTextAlignment::Center);
    addSubview(lab1);
    lab2 = UILabelCustomLabInit::InitLabWithBGColor("", rgb(83, 89, 116), "", 14, "请检查网络连接后重试一下",
                                                    NSTextAlignment::Center);
    addSubview(lab2);

    refreshBtn = UIButtonCustomBtn::BtnInitWithBGName("", "点击刷新", rgb(254, 46, 141), "", 14, nullptr);
    // The gradient needs the size now. layoutSubviews later moves the button but keeps 120 by 40,
    // so the layer still fits.
    refreshBtn->setFrame(CGRectMake(0, 0, kButtonWidth, kButtonHeight));
    auto gradient = UIColorHex::setGradualChangingColor(CGRectMake(0, 0, kButtonWidth, kButtonHeight),
                                                        rgb(254, 245, 212), rgb(255, 225, 240),
                                                        CGPointMake(0.74, 0.5), CGPointMake(0.22, 0.5));
    refreshBtn->layer()->insertSublayerAtIndex(gradient, 0);
    refreshBtn->layer()->setCornerRadius(20);
    // Clipping cuts the square gradient to the rounded corners; radius 20 is half the height of
    // 40, which gives round ends.
    refreshBtn->setClipsToBounds(true);
    refreshBtn->layer()->setBorderWidth(0.5);
    refreshBtn->layer()->setBorderColor(rgb(254, 46, 141));
    // The button lives inside this view, so its action never outlives it.
    refreshBtn->addTarget(
        this, [this](UIControl& sender) { tapRefreshBtnAction(static_cast<UIButton&>(sender)); },
        UIControlEventTouchUpInside);
    addSubview(refreshBtn);
    setNeedsLayout();
    layoutIfNeeded();
}

// Stacks the parts from top to bottom, each placed from the frame of the one above, so the order
// of these steps matters. With an image 100 high at 250, the first line starts at 373.5.
void NullCustomizeView::layoutSubviews() {
    UIView::layoutSubviews();
    const CGSize size = bounds().size;
    bgView->setFrame(CGRectMake(0, 0, size.width, size.height));

    // With no image the size is zero and the text moves up to the image's top position.
    const CGSize imageSize = topIV->image() ? topIV->image()->size() : CGSizeZero;
    topIV->setFrame(CGRectMake((size.width - imageSize.width) / 2, isTallScreen() ? 250 : 133,
                               imageSize.width, imageSize.height));

    // The huge height leaves the label's height unbounded, so the text decides it at this width.
    const CGFloat line1 = lab1->sizeThatFits({size.width, 1e6}).height;
    lab1->setFrame(CGRectMake(0, CGRectGetMaxY(topIV->frame()) + 23.5, size.width, line1));
    const CGFloat line2 = lab2->sizeThatFits({size.width, 1e6}).height;
    lab2->setFrame(CGRectMake(0, CGRectGetMaxY(lab1->frame()) + 8, size.width, line2));

    refreshBtn->setFrame(CGRectMake((size.width - kButtonWidth) / 2, CGRectGetMaxY(lab2->frame()) + 40,
                                    kButtonWidth, kButtonHeight));
}

void NullCustomizeView::tapRefreshBtnAction(UIButton& button) {
    if (!NetworkManager::judgeHaveNetwork()) {
        SVProgressHUDCategory::SVProgressHUDShowRoundRectMsg("网络丢失啦~", sharedOf(this));
        return;
    }
    // Disabled before anything is requested, so a second tap cannot start a parallel request.
    button.setEnabled(false);
    // Hidden before the host hears of it or the request answers, so either may show it again.
    setHidden(true);
    // The request may answer after the view is gone; a weak reference lets the answer be dropped
    // then.
    auto weak = weakOf(this);
    if (NSUserDefaults::standardUserDefaults().boolForKey("adConfigIsRequestUserDefault")) {
        if (tapRefreshBtnBlock) tapRefreshBtnBlock(true);
        enableRefreshLater();
    } else {
        auto finished = [weak](bool success) {
            auto self = weak.lock();
            if (!self) return;
            if (success) {
                if (self->tapRefreshBtnBlock) self->tapRefreshBtnBlock(true);
            } else {
                // Without the configuration the host has nothing to rebuild: offer the refresh again
                // rather than leave it showing neither content nor placeholder.
                self->setHidden(false);
            }
            self->enableRefreshLater();
        };
        if (configurationRequest) {
            configurationRequest(finished);
        } else {
            // Failure is reported on a later turn of the main queue, after this tap has finished,
            // much as a real request would answer.
            DispatchQueue::main()->async([finished] { finished(false); });
        }
    }
}

void NullCustomizeView::enableRefreshLater() {
    // Holds the button weakly, so the pending timer keeps neither it nor this view alive.
    std::weak_ptr<UIButton> button = refreshBtn;
    DispatchQueue::main()->after(kRefreshPause, [button] {
        if (auto b = button.lock()) b->setEnabled(true);
    });
}
