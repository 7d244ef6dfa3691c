/*
 * Builds the placeholder ad view and arranges it for whatever size it has. The factory creates the
 * labels and close button, then runs a first layout; later layouts choose between a centred stack
 * and a single row from the view's mode and height. The close handler decides whether the close
 * button is visible, and that visibility in turn decides how much width the row's text gets. The
 * view controller at the end wraps the same view as a full-screen page and passes taps on to its
 * own handler.
 */
#include "SDKs/Ads/AdPlaceholderView.hpp"

#include <algorithm>
#include <cmath>

#include "Graphics/UIFont.hpp"
#include "UIKit/CALayer.hpp"
#include "UIKit/UIColor.hpp"
#include "UIKit/UILabel.hpp"
#include "UIKit/UIScreen.hpp"

namespace {
UILabelPtr makeLabel(const std::string& text, CGFloat size, bool bold, UIColorPtr color) {
    auto label = std::make_shared<UILabel>(CGRectZero);
    label->setText(text);
    label->setFont(bold ? UIFont::boldSystemFontOfSize(size) : UIFont::systemFontOfSize(size));
    label->setTextColor(std::move(color));
    label->setTextAlignment(NSTextAlignment::Center);
    return label;
}

// Sets a regular font of size, smaller (down to 6 points) when the label's text is wider than width.
void setFittingFont(UILabel& label, CGFloat size, CGFloat width) {
    // Measuring against a huge box gives the width of the text on a single line. The size drops in
    // half-point steps, so 12 tries 12, 11.5 and so on to 6.5; if none fits, 6 is set below
    // without measuring.
    for (; size > 6; size -= 0.5) {
        label.setFont(UIFont::systemFontOfSize(size));
        if (label.sizeThatFits({1e6, 1e6}).width <= width) return;
    }
    label.setFont(UIFont::systemFontOfSize(6));
}

// The height a card needs to stack its marks in the middle: badge and close row, title, network, slot.
constexpr CGFloat kStackedCardHeight = 120;
}  // namespace

// Subviews are made here and not in the constructor, so a view must come from this factory to show
// anything. The page has square corners and no border; only the card gets the rounded, clipped
// outline.
AdPlaceholderViewPtr AdPlaceholderView::make(const CGRect& frame, const std::string& network,
                                             const std::string& slot, bool fullScreen,
                                             std::function<void()> onClose) {
    auto view = std::make_shared<AdPlaceholderView>(frame);
    view->network_ = network;
    view->slot_ = slot;
    view->fullScreen_ = fullScreen;
    view->accessibilityIdentifier = kAccessibilityId;
    const auto ink = fullScreen ? UIColor::whiteColor() : UIColor::darkGrayColor();
    view->setBackgroundColor(fullScreen ? UIColor::colorWithRed(0.13, 0.15, 0.22, 1)
                                        : UIColor::colorWithRed(0.96, 0.96, 0.93, 1));
    if (!fullScreen) {
        view->layer()->setCornerRadius(8);
        view->layer()->setBorderWidth(1);
        view->layer()->setBorderColor(UIColor::lightGrayColor());
        view->setClipsToBounds(true);
    }

    view->badge_ = makeLabel("广告 AD", 12, true, UIColor::whiteColor());
    view->badge_->setBackgroundColor(UIColor::colorWithRed(0.9, 0.45, 0.1, 1));
    view->badge_->layer()->setCornerRadius(4);
    view->badge_->setClipsToBounds(true);
    view->addSubview(view->badge_);
    view->title_ = makeLabel("广告", fullScreen ? 30 : 18, true, ink);
    view->addSubview(view->title_);
    view->networkLabel_ = makeLabel(network, 15, false, ink);
    view->addSubview(view->networkLabel_);
    view->slotLabel_ = makeLabel(slot, 12, false, ink);
    view->addSubview(view->slotLabel_);

    auto close = UIButton::buttonWithType(UIButtonType::Custom);
    close->setTitle("关闭 ×", UIControlStateNormal);
    close->setTitleColor(ink, UIControlStateNormal);
    close->titleLabel()->setFont(UIFont::systemFontOfSize(13));
    close->layer()->setCornerRadius(13);
    close->layer()->setBorderWidth(1);
    close->layer()->setBorderColor(ink);
    close->accessibilityIdentifier = kCloseButtonId;
    // The view owns the button and the button owns this closure, so a strong capture would make a
    // cycle that keeps the view alive.
    std::weak_ptr<AdPlaceholderView> weak = view;
    close->addTarget(
        [weak](UIControl&) {
            auto self = weak.lock();
            if (!self || !self->onClose_) return;
            auto onClose = self->onClose_;  // may replace or drop the view
            onClose();
        },
        UIControlEventTouchUpInside);
    view->closeButton_ = close;
    view->addSubview(close);
    // Needs closeButton_ to be assigned already, since this call sets its hidden state, and must
    // come before the layout below, which reads that state.
    view->setOnClose(std::move(onClose));
    view->layoutSubviews();
    return view;
}

void AdPlaceholderView::layoutSubviews() {
    UIView::layoutSubviews();
    // The labels stay null until make fills them, so layout of a view built by the constructor
    // alone stops here.
    if (!badge_) return;
    const CGFloat w = bounds().size.width, h = bounds().size.height;
    const bool closes = !closeButton_->isHidden();
    // Rounds up so that a fractional text height doesn't cut off the bottom of the line.
    auto lineHeight = [](const UILabel& label) { return std::ceil(label.sizeThatFits({1e6, 1e6}).height); };
    if (fullScreen_ || h >= kStackedCardHeight) {
        const CGFloat top = fullScreen_ ? 54 : 6;
        badge_->setFrame(CGRectMake(8, top, 72, 22));
        closeButton_->setFrame(CGRectMake(w - 72, top - 2, 64, 26));
        // Title, network and slot stacked in the middle, below the badge's row.
        title_->setHidden(false);
        slotLabel_->setHidden(false);
        setFittingFont(*slotLabel_, 12, w - 16);
        const CGFloat titleHeight = lineHeight(*title_), networkHeight = lineHeight(*networkLabel_),
                      slotHeight = lineHeight(*slotLabel_);
        // Centres the three lines but keeps them below the top row, whose close button ends at top
        // + 24. In a 120-point card with top 6 the floor is 32: lines totalling 50 start at 35,
        // while lines totalling 60 would centre at 30 and are moved down to 32.
        const CGFloat y = std::max(top + 26, (h - titleHeight - networkHeight - slotHeight) / 2);
        title_->setFrame(CGRectMake(8, y, w - 16, titleHeight));
        networkLabel_->setFrame(CGRectMake(8, y + titleHeight, w - 16, networkHeight));
        slotLabel_->setFrame(CGRectMake(8, y + titleHeight + networkHeight, w - 16, slotHeight));
        return;
    }
    // One row: the badge says it is an ad, so the title goes; the slot goes too where only one line fits.
    badge_->setFrame(CGRectMake(8, (h - 22) / 2, 72, 22));
    closeButton_->setFrame(CGRectMake(w - 72, (h - 26) / 2, 64, 26));
    title_->setHidden(true);
    // The text starts 8 points after the badge, which ends at 80, and stops 8 points before the
    // close button, or before the edge when that is hidden. With w at 320 this gives 152 points
    // beside the button and 224 without it; a very narrow view gives 0, not a negative width.
    const CGFloat left = 88, right = closes ? w - 80 : w - 8, width = std::max<CGFloat>(0, right - left);
    // Fitting restarts from 11 on each layout, so the slot text grows back when the view widens.
    setFittingFont(*slotLabel_, 11, width);
    const CGFloat networkHeight = lineHeight(*networkLabel_), slotHeight = lineHeight(*slotLabel_);
    // Leaves at least 4 points of height spare. At h = 50, lines of 18 and 14 total 32, within 46,
    // so both show and start at 9; at h = 30 the limit is 26 and only the network stays, centred
    // alone.
    const bool twoLines = networkHeight + slotHeight <= h - 4;
    slotLabel_->setHidden(!twoLines);
    const CGFloat top = (h - (twoLines ? networkHeight + slotHeight : networkHeight)) / 2;
    networkLabel_->setFrame(CGRectMake(left, top, width, networkHeight));
    slotLabel_->setFrame(CGRectMake(left, top + networkHeight, width, slotHeight));
}

void AdPlaceholderView::setOnClose(std::function<void()> onClose) {
    onClose_ = std::move(onClose);
    if (closeButton_) closeButton_->setHidden(!onClose_);
    setNeedsLayout();  // the row's text takes the close button's room when it goes
}

void AdPlaceholderViewController::loadView() {
    // onClose is read when the tap happens, so it may be assigned after the view has loaded. The
    // closure itself is never empty, which keeps the page's close button visible.
    placeholder_ = AdPlaceholderView::make(UIScreen::mainScreen().bounds(), network_, slot_, true, [this] {
        if (onClose) onClose();
    });
    setView(placeholder_);
}
