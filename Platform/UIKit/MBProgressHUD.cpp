/*
 * Puts the HUD on screen, times it, fades it and lays out its bezel. A show goes through
 * showAnimated, an optional grace timer and showUsingAnimation; a hide goes through hideAnimated,
 * an optional minimum-time timer, hideUsingAnimation and done. Both paths share finished_, the
 * last wish of the caller, showStarted_, which tells whether and since when the HUD is up, and
 * generation_, which tells a fade completion that it has been overtaken. Setters store a value and
 * ask for layout or a new indicator, and layoutHUD sizes the bezel from its visible parts. Timer
 * and fade callbacks hold the HUD weakly, so a pending one does not keep it alive.
 */
#include "UIKit/MBProgressHUD.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "Foundation/WeakSelf.hpp"
#include "Graphics/CGContext.hpp"
#include "Graphics/UIGraphics.hpp"

namespace {

constexpr CGFloat kPadding = 4;  // between the stacked parts of the bezel
constexpr CGFloat kLabelFontSize = 16;
constexpr CGFloat kDetailsLabelFontSize = 12;

// The pie of Determinate mode: a ring with the progress filled clockwise from the top.
class MBPieView : public UIView {
public:
    MBPieView() : UIView(CGRectMake(0, 0, 37, 37)) { setBackgroundColor(UIColor::clearColor()); }
    float progress = 0;
    UIColorPtr color = UIColor::whiteColor();
    CGSize intrinsicContentSize() const override { return {37, 37}; }
    bool hasCustomDrawing() const override { return true; }
    void drawRect(const CGRect&) override {
        CGContext* context = UIGraphicsGetCurrentContext();
        if (!context) return;
        const CGRect b = bounds();
        const CGFloat line = 2, r = std::min(b.size.width, b.size.height) / 2;
        const CGFloat cx = CGRectGetMidX(b), cy = CGRectGetMidY(b);
        context->setStrokeColor(color->cgColor());
        context->setFillColor(color->cgColor());
        context->setLineWidth(line);
        // A stroke is centred on its path, so the ring is inset by half the line width, here 1
        // point, to stay within the bounds.
        context->strokeEllipseInRect(CGRectInset(b, line / 2, line / 2));
        // Angle 0 points right, so the pie starts a quarter turn earlier. A progress of 0.25 ends
        // at angle 0, three o'clock; 1.5 is clamped to a full turn.
        const double start = -std::numbers::pi / 2;
        const double end = start + std::clamp(double(progress), 0.0, 1.0) * 2 * std::numbers::pi;
        context->beginPath();
        context->moveToPoint(cx, cy);
        // With 37-point bounds r is 18.5 and the pie's radius 14.5, while the ring's inner edge
        // lies at 16.5, which leaves a 2-point gap. Starting the path at the centre makes the arc
        // a wedge.
        context->addArc(cx, cy, r - line * 2, start, end, true);
        context->closePath();
        context->fillPath();
    }
};

bool hasText(const UILabelPtr& label) {
    return !label->text().empty();
}

}  // namespace

MBBackgroundView::MBBackgroundView(const CGRect& frame) : UIView(frame) {}

// contentColor_ is set before the parts that copy it, and the background is added before the bezel
// so that it lies behind it.
MBProgressHUD::MBProgressHUD(const CGRect& frame) : UIView(frame) {
    setBackgroundColor(UIColor::clearColor());
    // Invisible until shown.
    setAlpha(0);
    contentColor_ = UIColor::colorWithWhite(0, 0.7);

    background_ = std::make_shared<MBBackgroundView>(bounds());
    background_->setStyle(MBProgressHUDBackgroundStyle::SolidColor);
    background_->setColor(UIColor::clearColor());
    addSubview(background_);

    bezel_ = std::make_shared<MBBackgroundView>();
    bezel_->setColor(UIColor::colorWithWhite(0.8, 0.6));
    bezel_->layer()->setCornerRadius(5);
    bezel_->setClipsToBounds(true);
    addSubview(bezel_);
    // A label of the bezel that changes its text marks the bezel for layout; the HUD answers it.
    bezel_->layoutHooks.push_back([this](UIView&) { layoutHUD(); });

    label_ = std::make_shared<UILabel>();
    label_->setFont(UIFont::boldSystemFontOfSize(kLabelFontSize));
    label_->setTextAlignment(NSTextAlignment::Center);
    label_->setTextColor(contentColor_);
    label_->setBackgroundColor(UIColor::clearColor());
    bezel_->addSubview(label_);

    detailsLabel_ = std::make_shared<UILabel>();
    detailsLabel_->setFont(UIFont::boldSystemFontOfSize(kDetailsLabelFontSize));
    detailsLabel_->setTextAlignment(NSTextAlignment::Center);
    detailsLabel_->setTextColor(contentColor_);
    detailsLabel_->setNumberOfLines(0);
    detailsLabel_->setBackgroundColor(UIColor::clearColor());
    bezel_->addSubview(detailsLabel_);

    button_ = std::make_shared<UIButton>();
    button_->titleLabel()->setFont(UIFont::boldSystemFontOfSize(kDetailsLabelFontSize));
    button_->setTitleColor(contentColor_, UIControlStateNormal);
    bezel_->addSubview(button_);

    // Comes last because it inserts into bezel_ and reads contentColor_.
    updateIndicator();
}

MBProgressHUD::~MBProgressHUD() {
    // The bezel may outlive the HUD in a caller's hands; its hook must not reach back.
    bezel_->layoutHooks.clear();
}

// A null view gives a HUD of zero size, which takes its real frame in didMoveToSuperview once it
// is added somewhere.
MBProgressHUDPtr MBProgressHUD::initWithView(const UIViewPtr& view) {
    return std::make_shared<MBProgressHUD>(view ? view->bounds() : CGRectZero);
}

MBProgressHUDPtr MBProgressHUD::showHUDAddedTo(const UIViewPtr& view, bool animated) {
    auto hud = initWithView(view);
    hud->removeFromSuperViewOnHide = true;
    // Added before the show, so the layout done there already works with the parent's bounds.
    if (view) view->addSubview(hud);
    hud->showAnimated(animated);
    return hud;
}

bool MBProgressHUD::hideHUDForView(const UIViewPtr& view, bool animated) {
    auto hud = HUDForView(view);
    if (!hud) return false;
    // Overrides the HUD's own setting, so a HUD the caller added by hand is removed from its view
    // too.
    hud->removeFromSuperViewOnHide = true;
    hud->hideAnimated(animated);
    return true;
}

MBProgressHUDPtr MBProgressHUD::HUDForView(const UIViewPtr& view) {
    if (!view) return nullptr;
    const auto& subs = view->subviews();
    // Later subviews lie on top, hence the backward walk. Skipping finished HUDs lets two hides in
    // a row reach two stacked HUDs, even while the first is still fading.
    for (auto it = subs.rbegin(); it != subs.rend(); ++it)
        if (auto hud = std::dynamic_pointer_cast<MBProgressHUD>(*it); hud && !hud->finished_) return hud;
    return nullptr;
}

// An id of 0 means no timer is pending. The id is taken by reference so that the member is reset
// and a second cancel does nothing.
void MBProgressHUD::cancelTimer(RunLoop::TimerId& id) {
    if (id) RunLoop::main().cancel(id);
    id = 0;
}

// Drops all pending timers first, or a hide asked for earlier would end the new show. With a grace
// time nothing becomes visible yet, but finished_ is already false, so HUDForView finds the HUD
// during the wait.
void MBProgressHUD::showAnimated(bool animated) {
    cancelTimer(minShowTimer_);
    cancelTimer(hideDelayTimer_);
    cancelTimer(graceTimer_);
    useAnimation_ = animated;
    finished_ = false;
    if (graceTime > 0) {
        auto weak = weakOf(this);
        graceTimer_ = RunLoop::main().scheduleAfter(graceTime, [weak] {
            auto self = weak.lock();
            if (!self) return;
            // The timer has fired, so its id is forgotten before anything can try to cancel it.
            self->graceTimer_ = 0;
            // Only when the work is still going on.
            if (!self->finished_) self->showUsingAnimation(self->useAnimation_);
        });
        return;
    }
    showUsingAnimation(animated);
}

void MBProgressHUD::showUsingAnimation(bool animated) {
    // Makes the completion of a fade-out still under way stale, so it cannot remove the HUD that
    // is being shown again.
    ++generation_;
    showStarted_ = RunLoop::main().now();
    // Layout is forced here, outside the animation block, so the fade changes the alpha and does
    // not also move the parts into place.
    setNeedsLayout();
    layoutIfNeeded();
    if (animated && alpha() < 1) {
        // The fade starts from what is on screen, so a show during a fade-out turns it round.
        auto weak = weakOf(this);
        UIView::animateWithDuration(kAnimationDuration, 0, UIViewAnimationOptionBeginFromCurrentState,
                                    [weak] {
                                        if (auto self = weak.lock()) self->setAlpha(1);
                                    });
    } else {
        // A running fade would keep drawing its own values over the alpha set next.
        layer()->removeAllAnimations();
        setAlpha(1);
    }
}

// finished_ turns true at once, even when the minimum time keeps the HUD up for longer. Cancelling
// the grace timer means a HUD still waiting to appear never does; the hide then goes straight to
// done, which still runs the callbacks.
void MBProgressHUD::hideAnimated(bool animated) {
    cancelTimer(graceTimer_);
    useAnimation_ = animated;
    finished_ = true;
    if (minShowTime > 0 && showStarted_ >= 0) {
        // With minShowTime 1 and a hide 0.4 seconds after the show, the timer waits the remaining
        // 0.6. A negative showStarted_ means the HUD is not up, and then no minimum applies.
        const double shown = RunLoop::main().now() - showStarted_;
        if (shown < minShowTime) {
            // A repeated hide replaces the waiting timer; since the rest is computed anew, the HUD
            // still goes at the same moment.
            cancelTimer(minShowTimer_);
            auto weak = weakOf(this);
            minShowTimer_ = RunLoop::main().scheduleAfter(minShowTime - shown, [weak] {
                auto self = weak.lock();
                if (!self) return;
                self->minShowTimer_ = 0;
                self->hideUsingAnimation(self->useAnimation_);
            });
            return;
        }
    }
    hideUsingAnimation(animated);
}

// Keeps at most one delayed hide, the newest. finished_ stays false until the timer fires, and the
// hide then passes through hideAnimated, so minShowTime still holds.
void MBProgressHUD::hideAnimated(bool animated, double afterDelay) {
    cancelTimer(hideDelayTimer_);
    auto weak = weakOf(this);
    hideDelayTimer_ = RunLoop::main().scheduleAfter(afterDelay, [weak, animated] {
        auto self = weak.lock();
        if (!self) return;
        self->hideDelayTimer_ = 0;
        self->hideAnimated(animated);
    });
}

void MBProgressHUD::hideUsingAnimation(bool animated) {
    // A delayed hide left pending would fire after this one and run the callbacks a second time.
    cancelTimer(hideDelayTimer_);
    const unsigned generation = ++generation_;
    // showStarted_ is negative when the HUD never came up or is already fading out. A second hide
    // during a fade therefore goes straight to done and cuts the fade short, while the bumped
    // generation_ silences the first fade's completion.
    if (animated && showStarted_ >= 0) {
        showStarted_ = -1;
        auto weak = weakOf(this);
        UIView::animateWithDuration(
            kAnimationDuration, 0, UIViewAnimationOptionBeginFromCurrentState,
            [weak] {
                if (auto self = weak.lock()) self->setAlpha(0);
            },
            [weak, generation](bool) {
                auto self = weak.lock();
                // If this hide took generation 2 and a show during the fade made it 3, the numbers
                // differ and done is not run.
                if (self && self->generation_ == generation) self->done();
            });
    } else {
        showStarted_ = -1;
        done();
    }
}

void MBProgressHUD::done() {
    // Keep the HUD alive through the removal and the callbacks.
    auto self = sharedOf(this);
    // A new show with a grace time clears finished_ without touching generation_, so a fade-out
    // can end here while the HUD is wanted again. It then stays in its parent and just the
    // callbacks run.
    if (finished_) {
        layer()->removeAllAnimations();
        setAlpha(0);
        if (indicator_) indicator_->stopAnimating();
        if (removeFromSuperViewOnHide) removeFromSuperview();
    }
    // Works on a copy, so the block may clear or replace completionBlock while it runs. Both
    // callbacks come after the removal and see the HUD's final state.
    if (auto block = completionBlock) block();
    if (auto d = delegate.lock()) d->hudWasHidden(*this);
}

void MBProgressHUD::setMode(MBProgressHUDMode mode) {
    if (mode == mode_) return;
    mode_ = mode;
    updateIndicator();
}

// The view is stored in any mode but installed in CustomView mode alone; a later setMode picks it
// up.
void MBProgressHUD::setCustomView(UIViewPtr view) {
    if (view == customView_) return;
    customView_ = std::move(view);
    if (mode_ == MBProgressHUDMode::CustomView) updateIndicator();
}

// The value is kept unclamped in every mode, so a pie created later starts from it; drawing does
// the clamping.
void MBProgressHUD::setProgress(float progress) {
    progress_ = progress;
    if (auto pie = std::dynamic_pointer_cast<MBPieView>(indicatorView_)) {
        pie->progress = progress;
        pie->setNeedsDisplay();
    }
}

// The colour must not be null, because a pie dereferences it when drawing. A custom view keeps its
// own colours.
void MBProgressHUD::setContentColor(UIColorPtr color) {
    contentColor_ = std::move(color);
    label_->setTextColor(contentColor_);
    detailsLabel_->setTextColor(contentColor_);
    button_->setTitleColor(contentColor_, UIControlStateNormal);
    if (indicator_) indicator_->setColor(contentColor_);
    if (auto pie = std::dynamic_pointer_cast<MBPieView>(indicatorView_)) {
        pie->color = contentColor_;
        pie->setNeedsDisplay();
    }
}

void MBProgressHUD::setMargin(CGFloat margin) {
    margin_ = margin;
    setNeedsLayout();
}

void MBProgressHUD::setOffset(CGPoint offset) {
    offset_ = offset;
    setNeedsLayout();
}

void MBProgressHUD::setMinSize(CGSize size) {
    minSize_ = size;
    setNeedsLayout();
}

void MBProgressHUD::setSquare(bool square) {
    square_ = square;
    setNeedsLayout();
}

// Tears down the old indicator and builds the one for mode_. indicator_ is set for the spinner
// alone, while indicatorView_ holds whatever stands in the bezel, and both are reset first so that
// Text mode leaves neither.
void MBProgressHUD::updateIndicator() {
    if (indicator_) indicator_->stopAnimating();
    // The caller may have moved a custom view to another parent meanwhile; it is taken out only if
    // it still sits in this bezel.
    if (indicatorView_ && indicatorView_->superviewPtr() == bezel_.get())
        indicatorView_->removeFromSuperview();
    indicatorView_ = nullptr;
    indicator_ = nullptr;
    switch (mode_) {
        case MBProgressHUDMode::Indeterminate:
            indicator_ = std::make_shared<UIActivityIndicatorView>(UIActivityIndicatorViewStyle::WhiteLarge);
            indicator_->setColor(contentColor_);
            indicator_->startAnimating();
            indicatorView_ = indicator_;
            break;
        case MBProgressHUDMode::Determinate: {
            auto pie = std::make_shared<MBPieView>();
            pie->progress = progress_;
            pie->color = contentColor_;
            indicatorView_ = pie;
            break;
        }
        case MBProgressHUDMode::CustomView:
            // May be null, in which case the bezel shows just the labels and button.
            indicatorView_ = customView_;
            break;
        case MBProgressHUDMode::Text:
            break;
    }
    // Index 0 puts it behind the labels; its place at the top of the stack comes from layoutHUD,
    // not from the subview order.
    if (indicatorView_) bezel_->insertSubviewAtIndex(indicatorView_, 0);
    setNeedsLayout();
    bezel_->setNeedsLayout();
}

void MBProgressHUD::didMoveToSuperview() {
    // The HUD covers the view it is added to.
    if (UIView* parent = superviewPtr()) setFrame(parent->bounds());
}

void MBProgressHUD::layoutSubviews() {
    layoutHUD();
}

// Runs from the HUD's own layout and from the bezel's hook, so it reads the current state afresh
// and may run repeatedly.
void MBProgressHUD::layoutHUD() {
    const CGRect b = bounds();
    background_->setFrame(b);

    // Parts stacked from the top: indicator, label, details, button; each centred.
    const CGFloat maxWidth = std::max<CGFloat>(0, b.size.width - 4 * margin_);
    struct Part {
        UIView* view;
        CGSize size;
    };
    std::vector<Part> parts;
    // A negative intrinsic size means the view has none, so it is asked to fit the width; a view
    // that still reports nothing keeps its present size. Rounding up avoids cutting text by a
    // fraction of a point.
    auto sizeOf = [&](UIView& v) {
        CGSize s = v.intrinsicContentSize();
        if (s.width < 0 || s.height < 0) s = v.sizeThatFits({maxWidth, std::numeric_limits<CGFloat>::max()});
        if (s.width <= 0 && s.height <= 0) s = v.bounds().size;
        s.width = std::min(std::ceil(s.width), maxWidth);
        s.height = std::ceil(s.height);
        return s;
    };
    if (indicatorView_) parts.push_back({indicatorView_.get(), sizeOf(*indicatorView_)});
    // Empty parts are hidden and left out of the stack, so they add neither height nor padding.
    label_->setHidden(!hasText(label_));
    if (hasText(label_)) parts.push_back({label_.get(), sizeOf(*label_)});
    detailsLabel_->setHidden(!hasText(detailsLabel_));
    if (hasText(detailsLabel_)) parts.push_back({detailsLabel_.get(), sizeOf(*detailsLabel_)});
    const bool hasButton = !button_->currentTitle().empty();
    button_->setHidden(!hasButton);
    if (hasButton) parts.push_back({button_.get(), sizeOf(*button_)});

    CGSize content{0, 0};
    // Padding goes between parts only: heights 37, 20 and 15 give 37 + 24 + 19 = 80.
    for (std::size_t i = 0; i < parts.size(); ++i) {
        content.width = std::max(content.width, parts[i].size.width);
        content.height += parts[i].size.height + (i ? kPadding : 0);
    }
    // Content of 100 by 80 with margin 20 gives 140 by 120, and square_ raises that to 140 by 140.
    // Without parts the margins are dropped too, so no empty box appears unless minSize_ asks for
    // one.
    CGSize bezelSize{content.width + 2 * margin_, content.height + 2 * margin_};
    if (parts.empty()) bezelSize = {0, 0};
    bezelSize.width = std::max(bezelSize.width, minSize_.width);
    bezelSize.height = std::max(bezelSize.height, minSize_.height);
    if (square_) bezelSize.width = bezelSize.height = std::max(bezelSize.width, bezelSize.height);
    const CGFloat cx = CGRectGetMidX(b) + offset_.x, cy = CGRectGetMidY(b) + offset_.y;
    // Whole-point origins keep edges and text sharp: a bezel 141 wide centred on 160 starts at 90
    // instead of 89.5.
    bezel_->setFrame(CGRectMake(std::round(cx - bezelSize.width / 2), std::round(cy - bezelSize.height / 2),
                                bezelSize.width, bezelSize.height));

    // Extra height from minSize_ or square_ is split evenly: content of 80 in a bezel of 140
    // starts at 30, not at the margin of 20.
    CGFloat y = std::round((bezelSize.height - content.height) / 2);
    for (const Part& p : parts) {
        p.view->setFrame(
            CGRectMake(std::round((bezelSize.width - p.size.width) / 2), y, p.size.width, p.size.height));
        y += p.size.height + kPadding;
    }
}

// The line break appears only when both labels have text; the button's title is not included.
std::string MBProgressHUD::displayedText() const {
    std::string text = label_->text();
    if (!detailsLabel_->text().empty()) text += (text.empty() ? "" : "\n") + detailsLabel_->text();
    return text;
}
