/*
 * Shows one shared overlay with a spinner, a progress ring or an image and an optional text,
 * fading it in and out. Every show goes through present(), which swaps the content, applies the
 * style, attaches the view to a container, lays it out and starts the fade. Dismissals end in
 * startDismiss(), at once or from a timer. A counter raised by both shows and dismissals tells the
 * end of a fade-out whether the HUD has been shown again meanwhile. Appearance is kept apart from
 * the view and read at each show, so a changed colour or font appears with the next one.
 */
#include "UIKit/SVProgressHUD.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "Foundation/NSStringUtils.hpp"
#include "Foundation/WeakSelf.hpp"
#include "Graphics/CGContext.hpp"
#include "Graphics/UIGraphics.hpp"
#include "UIKit/UIWindow.hpp"

namespace {

constexpr CGFloat kSpacing = 12;      // between the bezel's edge and its content
constexpr CGFloat kLabelSpacing = 8;  // between the picture and the text
constexpr CGFloat kMaxLabelWidth = 200;
constexpr CGFloat kMaxLabelHeight = 300;
// Both the canvas size of the default marks and the image view's side, so a mark is shown
// unscaled.
constexpr CGFloat kImageSide = 28;
constexpr CGFloat kRingRadius = 18;
constexpr CGFloat kRingThickness = 2;
constexpr CGFloat kCornerRadius = 14;

// Choices that outlast a single show. The container and extension are weak, so naming a view here
// does not keep it alive. A null font means the default font, and a null image means the built-in
// mark.
struct Settings {
    SVProgressHUDStyle style = SVProgressHUDStyle::Light;
    SVProgressHUDMaskType maskType = SVProgressHUDMaskType::None;
    double minimumDismiss = 5.0;
    // The largest double means no upper limit until one is set.
    double maximumDismiss = std::numeric_limits<double>::max();
    std::weak_ptr<UIView> container;
    std::weak_ptr<UIView> extension;
    UIFontPtr font;
    UIColorPtr foreground = UIColor::blackColor();
    UIColorPtr background = UIColor::whiteColor();
    UIImagePtr successImage, errorImage, infoImage;
};

// Built on first use, so a setter called early in the program finds the defaults already in place.
Settings& settings() {
    static Settings s;
    return s;
}

SVProgressHUDPtr& sharedSlot() {
    // Never destroyed: at exit the run loop may be gone before a view that would cancel its timer.
    static auto* view = new SVProgressHUDPtr();
    return *view;
}

UIFontPtr statusFont() {
    return settings().font ? settings().font : UIFont::systemFontOfSize(15);
}

// The custom colour is read for the Custom style alone; Light and Dark use fixed pairs, here the
// content half and in hudColor() the bezel half.
UIColorPtr foregroundColor() {
    switch (settings().style) {
        case SVProgressHUDStyle::Light:
            return UIColor::blackColor();
        case SVProgressHUDStyle::Dark:
            return UIColor::whiteColor();
        default:
            return settings().foreground;
    }
}

UIColorPtr hudColor() {
    switch (settings().style) {
        case SVProgressHUDStyle::Light:
            return UIColor::whiteColor();
        case SVProgressHUDStyle::Dark:
            return UIColor::blackColor();
        default:
            return settings().background;
    }
}

// The ring of a progress fraction: a faint full circle and the done part drawn clockwise from the top.
class SVRingView : public UIView {
public:
    // The side is 2 * (18 + 2) = 40. A 2-point line centred on radius 18 reaches out to 19, so 1
    // point stays free around the ring.
    SVRingView()
        : UIView(CGRectMake(0, 0, 2 * (kRingRadius + kRingThickness), 2 * (kRingRadius + kRingThickness))) {
        setBackgroundColor(UIColor::clearColor());
        setUserInteractionEnabled(false);
    }
    float progress = 0;
    UIColorPtr color = UIColor::blackColor();
    bool hasCustomDrawing() const override { return true; }
    void drawRect(const CGRect&) override {
        CGContext* context = UIGraphicsGetCurrentContext();
        if (!context) return;
        const CGRect b = bounds();
        const CGFloat cx = CGRectGetMidX(b), cy = CGRectGetMidY(b);
        context->setLineWidth(kRingThickness);
        context->setLineCap(CGLineCap::Round);
        CGColor faint = color->cgColor();
        // Scales the colour's own alpha instead of replacing it, so a half-transparent colour
        // gives a track of 0.05.
        faint.alpha *= 0.1;
        context->setStrokeColor(faint);
        context->beginPath();
        context->addArc(cx, cy, kRingRadius, 0, 2 * std::numbers::pi, true);
        context->strokePath();
        // Values outside the range are drawn as empty or full: 1.2 gives a closed circle.
        const double fraction = std::clamp(double(progress), 0.0, 1.0);
        // With nothing done the faint circle is enough; a round cap on an arc of no length could
        // show as a dot.
        if (fraction <= 0) return;
        context->setStrokeColor(color->cgColor());
        context->beginPath();
        // Minus a quarter turn is the top of the circle. A fraction of 0.25 ends at angle 0, the
        // rightmost point.
        const double start = -std::numbers::pi / 2;
        context->addArc(cx, cy, kRingRadius, start, start + fraction * 2 * std::numbers::pi, true);
        context->strokePath();
    }
};

// The default marks, drawn once as template images that take the HUD's content colour.
enum class Mark { Success, Error, Info };

// Coordinates are fractions of the side, so the strokes keep their proportions if kImageSide
// changes. The line width and the info dot are fixed in points and do not scale.
UIImagePtr drawMark(Mark mark) {
    const CGFloat s = kImageSide;
    UIGraphicsBeginImageContextWithOptions({s, s}, false, UIImage::preferredScale());
    if (CGContext* c = UIGraphicsGetCurrentContext()) {
        // The colour hardly matters: a template image uses the drawing's alpha and takes its
        // colour from the image view's tint.
        c->setStrokeColor({0, 0, 0, 1});
        c->setFillColor({0, 0, 0, 1});
        c->setLineWidth(2.5);
        c->setLineCap(CGLineCap::Round);
        c->setLineJoin(CGLineJoin::Round);
        c->beginPath();
        switch (mark) {
            case Mark::Success:
                c->moveToPoint(s * 0.15, s * 0.52);
                c->addLineToPoint(s * 0.40, s * 0.76);
                c->addLineToPoint(s * 0.86, s * 0.24);
                c->strokePath();
                break;
            case Mark::Error:
                c->moveToPoint(s * 0.22, s * 0.22);
                c->addLineToPoint(s * 0.78, s * 0.78);
                c->moveToPoint(s * 0.78, s * 0.22);
                c->addLineToPoint(s * 0.22, s * 0.78);
                c->strokePath();
                break;
            case Mark::Info:
                // The radius is 14 - 1.5 = 12.5 and half the line adds 1.25, so the circle ends at
                // 13.75, just inside the image's edge.
                c->addArc(s / 2, s / 2, s / 2 - 1.5, 0, 2 * std::numbers::pi, true);
                c->strokePath();
                // The dot spans 7 to 10.5 from the top; the stem's round cap starts near 11.35,
                // which keeps the two apart.
                c->fillEllipseInRect(CGRectMake(s / 2 - 1.75, s * 0.25, 3.5, 3.5));
                c->beginPath();
                c->moveToPoint(s / 2, s * 0.45);
                c->addLineToPoint(s / 2, s * 0.75);
                c->strokePath();
                break;
        }
    }
    // The image has to be taken before the context is ended on the next line.
    UIImagePtr image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return image ? image->imageWithRenderingMode(UIImageRenderingMode::AlwaysTemplate) : nullptr;
}

UIImagePtr markImage(Mark mark) {
    // Indexed by the enum's value, so the array must grow with Mark. A drawing that gave null is
    // tried again at the next call.
    static UIImagePtr cache[3];
    UIImagePtr& slot = cache[int(mark)];
    if (!slot) slot = drawMark(mark);
    return slot;
}

}  // namespace

// --- Settings --------------------------------------------------------------------------------------

void SVProgressHUD::setDefaultStyle(SVProgressHUDStyle style) {
    settings().style = style;
}
SVProgressHUDStyle SVProgressHUD::defaultStyle() {
    return settings().style;
}
void SVProgressHUD::setDefaultMaskType(SVProgressHUDMaskType maskType) {
    settings().maskType = maskType;
}
SVProgressHUDMaskType SVProgressHUD::defaultMaskType() {
    return settings().maskType;
}
void SVProgressHUD::setMinimumDismissTimeInterval(double seconds) {
    settings().minimumDismiss = seconds;
}
double SVProgressHUD::minimumDismissTimeInterval() {
    return settings().minimumDismiss;
}
void SVProgressHUD::setMaximumDismissTimeInterval(double seconds) {
    settings().maximumDismiss = seconds;
}
double SVProgressHUD::maximumDismissTimeInterval() {
    return settings().maximumDismiss;
}
void SVProgressHUD::setContainerView(const UIViewPtr& view) {
    settings().container = view;
}
UIViewPtr SVProgressHUD::containerView() {
    return settings().container.lock();
}
void SVProgressHUD::setExtensionView(const UIViewPtr& view) {
    settings().extension = view;
}
UIViewPtr SVProgressHUD::extensionView() {
    return settings().extension.lock();
}
void SVProgressHUD::setFont(UIFontPtr font) {
    settings().font = std::move(font);
}

void SVProgressHUD::setForegroundColor(UIColorPtr color) {
    settings().foreground = std::move(color);
    // Without the switch to Custom the colour would be stored but not used. The bezel colour then
    // comes from the settings too, white unless it was set.
    settings().style = SVProgressHUDStyle::Custom;
}

void SVProgressHUD::setHUDBackgroundColor(UIColorPtr color) {
    settings().background = std::move(color);
    settings().style = SVProgressHUDStyle::Custom;
}

void SVProgressHUD::setSuccessImage(UIImagePtr image) {
    settings().successImage = std::move(image);
}
void SVProgressHUD::setErrorImage(UIImagePtr image) {
    settings().errorImage = std::move(image);
}
void SVProgressHUD::setInfoImage(UIImagePtr image) {
    settings().infoImage = std::move(image);
}

// Time grows with the text: 100 UTF-16 units give 100 * 0.06 + 0.5 = 6.5 seconds, while 10 give
// 1.1 and are raised to the default minimum of 5. The maximum is applied last, so it wins if it is
// set below the minimum.
double SVProgressHUD::displayDurationForString(const std::string& text) {
    const double byLength = double(utf16Length(text)) * 0.06 + 0.5;
    return std::min(std::max(byLength, settings().minimumDismiss), settings().maximumDismiss);
}

// Creates the HUD on demand. Dismissing and isVisible() read the slot directly instead, so they do
// not build a view just to find it hidden.
SVProgressHUDPtr SVProgressHUD::sharedView() {
    auto& slot = sharedSlot();
    if (!slot) slot = std::make_shared<SVProgressHUD>();
    return slot;
}

// Takes the HUD down at once, without a fade, and restores the default settings. A delayed
// dismissal still waiting is dropped together with its completion.
void SVProgressHUD::reset() {
    if (auto& slot = sharedSlot()) {
        slot->cancelDismissTimer();
        slot->layer()->removeAllAnimations();
        slot->spinner_->stopAnimating();
        slot->removeFromSuperview();
        slot.reset();
    }
    settings() = Settings{};
}

// --- Showing ---------------------------------------------------------------------------------------

void SVProgressHUD::show() {
    showWithStatus("");
}

void SVProgressHUD::showWithStatus(const std::string& status) {
    // A duration of 0 sets no timer: the spinner stays until it is dismissed or replaced.
    sharedView()->present(Content::Spinner, -1, nullptr, status, 0);
}

void SVProgressHUD::showProgress(float progress) {
    showProgress(progress, "");
}

void SVProgressHUD::showProgress(float progress, const std::string& status) {
    sharedView()->present(Content::Progress, progress, nullptr, status, 0);
}

void SVProgressHUD::showSuccessWithStatus(const std::string& status) {
    const auto& custom = settings().successImage;
    showImage(custom ? custom : markImage(Mark::Success), status);
}

void SVProgressHUD::showErrorWithStatus(const std::string& status) {
    const auto& custom = settings().errorImage;
    showImage(custom ? custom : markImage(Mark::Error), status);
}

void SVProgressHUD::showInfoWithStatus(const std::string& status) {
    const auto& custom = settings().infoImage;
    showImage(custom ? custom : markImage(Mark::Info), status);
}

void SVProgressHUD::showImage(const UIImagePtr& image, const std::string& status) {
    // Images are the one kind of content that dismisses itself. An empty status still gets the
    // minimum time.
    sharedView()->present(Content::Image, -1, image, status, displayDurationForString(status));
}

void SVProgressHUD::dismiss() {
    dismissWithDelay(0, nullptr);
}

void SVProgressHUD::dismissWithCompletion(std::function<void()> completion) {
    dismissWithDelay(0, std::move(completion));
}

void SVProgressHUD::dismissWithDelay(double delay) {
    dismissWithDelay(delay, nullptr);
}

void SVProgressHUD::dismissWithDelay(double delay, std::function<void()> completion) {
    // A copy of the pointer, not a reference to the slot, so the view outlives this call even if
    // the slot is emptied.
    auto view = sharedSlot();
    if (!view) {
        // With no HUD to fade the completion still runs, but from the run loop, so callers never
        // see it run before this call returns.
        if (completion) RunLoop::main().post(std::move(completion));
        return;
    }
    if (delay > 0)
        view->scheduleDismiss(delay, std::move(completion));
    else
        view->startDismiss(std::move(completion));
}

bool SVProgressHUD::isVisible() {
    const auto& view = sharedSlot();
    // Turns false when a fade-out begins, so a HUD still fading on screen already counts as
    // hidden.
    return view && view->visible_;
}

// --- The view --------------------------------------------------------------------------------------

SVProgressHUD::SVProgressHUD() : UIView(CGRectZero) {
    setBackgroundColor(UIColor::clearColor());
    // Starts transparent so that the first show has something to fade from.
    setAlpha(0);
    accessibilityIdentifier = "SVProgressHUD";

    // Added before the bezel so that the dimming lies behind it.
    backgroundView_ = std::make_shared<UIView>();
    backgroundView_->setUserInteractionEnabled(false);
    addSubview(backgroundView_);

    hudView_ = std::make_shared<UIView>();
    hudView_->layer()->setCornerRadius(kCornerRadius);
    hudView_->setClipsToBounds(true);
    addSubview(hudView_);

    spinner_ = std::make_shared<UIActivityIndicatorView>(UIActivityIndicatorViewStyle::WhiteLarge);
    hudView_->addSubview(spinner_);

    ringView_ = std::make_shared<SVRingView>();
    ringView_->setHidden(true);
    hudView_->addSubview(ringView_);

    imageView_ = std::make_shared<UIImageView>(CGRectMake(0, 0, kImageSide, kImageSide));
    imageView_->setContentMode(UIViewContentMode::ScaleAspectFit);
    imageView_->setHidden(true);
    hudView_->addSubview(imageView_);

    statusLabel_ = std::make_shared<UILabel>();
    statusLabel_->setBackgroundColor(UIColor::clearColor());
    statusLabel_->setTextAlignment(NSTextAlignment::Center);
    // Zero means no limit on lines, so long text wraps; layoutSubviews() caps its height.
    statusLabel_->setNumberOfLines(0);
    statusLabel_->setHidden(true);
    hudView_->addSubview(statusLabel_);
}

SVProgressHUD::~SVProgressHUD() {
    cancelDismissTimer();
}

// Zero stands for no timer, which makes repeated calls harmless. A completion held by the
// cancelled timer goes with it and does not run.
void SVProgressHUD::cancelDismissTimer() {
    if (dismissTimer_) RunLoop::main().cancel(dismissTimer_);
    dismissTimer_ = 0;
}

void SVProgressHUD::present(Content content, float progress, const UIImagePtr& image,
                            const std::string& status, double duration) {
    // A new show replaces what is shown and whatever dismissal was pending.
    cancelDismissTimer();
    // Makes a fade-out already under way find a different number at its end, so it leaves the view
    // attached.
    ++generation_;
    content_ = content;
    progress_ = content == Content::Progress ? progress : -1;

    statusLabel_->setText(status);
    statusLabel_->setHidden(status.empty());
    if (content == Content::Spinner)
        spinner_->startAnimating();
    else
        spinner_->stopAnimating();
    ringView_->setHidden(content != Content::Progress);
    if (auto ring = std::dynamic_pointer_cast<SVRingView>(ringView_)) {
        // Content without progress carries -1, which becomes an empty ring here.
        ring->progress = std::max(0.0f, progress_);
        ring->setNeedsDisplay();
    }
    imageView_->setImage(content == Content::Image ? image : nullptr);
    // An image show with a null image hides the view, and the layout then makes room for the text
    // alone.
    imageView_->setHidden(content != Content::Image || !image);

    // The order matters: the font has to be set before the text is measured, and the container's
    // bounds taken before the bezel is centred in them. Laying out at once also keeps the new
    // positions out of the fade's animation.
    applyStyle();
    updateViewHierarchy();
    setNeedsLayout();
    layoutIfNeeded();
    fadeIn();
    // Counted from the show itself, so the fade-in is part of the duration.
    if (duration > 0) scheduleDismiss(duration, nullptr);
}

void SVProgressHUD::applyStyle() {
    const UIColorPtr fg = foregroundColor();
    hudView_->setBackgroundColor(hudColor());
    statusLabel_->setTextColor(fg);
    statusLabel_->setFont(statusFont());
    spinner_->setColor(fg);
    imageView_->setTintColor(fg);
    if (auto ring = std::dynamic_pointer_cast<SVRingView>(ringView_)) {
        ring->color = fg;
        ring->setNeedsDisplay();
    }
    // Dimming is for the Black mask alone. Other masks draw nothing here, though hitTest() lets
    // any mask but None block touches.
    backgroundView_->setBackgroundColor(settings().maskType == SVProgressHUDMaskType::Black
                                            ? UIColor::colorWithWhite(0, 0.5)
                                            : UIColor::clearColor());
}

// Picks the chosen container if it is still alive, then the frontmost visible window at the normal
// level, then the key window. Windows at other levels are passed over in the search. The pointer
// does not own its view and is meant for immediate use; it may be null.
UIView* SVProgressHUD::targetContainer() const {
    if (auto container = settings().container.lock()) return container.get();
    for (UIWindow* w : UIWindow::visibleWindowsFrontToBack())
        if (w->windowLevel() == UIWindowLevelNormal) return w;
    return UIWindow::keyWindow();
}

void SVProgressHUD::updateViewHierarchy() {
    UIView* target = targetContainer();
    if (!target) return;
    // Holds the view while it moves, since leaving the old superview gives up that superview's
    // reference.
    auto self = shared_from_this();
    if (superviewPtr() != target) {
        removeFromSuperview();
        target->addSubview(self);
    } else {
        // Views added to the same container since the last show would otherwise cover the HUD.
        target->bringSubviewToFront(self);
    }
    setFrame(target->bounds());
}

void SVProgressHUD::fadeIn() {
    visible_ = true;
    // A HUD fully shown and at rest needs no fade, so a run of progress updates does not start an
    // animation each time. In other cases the animation begins from the current state, which turns
    // a half-finished fade-out around without a jump.
    if (alpha() >= 1 && !layer()->hasAnimations()) return;
    auto weak = weakOf(this);
    UIView::animateWithDuration(kFadeInAnimationDuration, 0, UIViewAnimationOptionBeginFromCurrentState,
                                [weak] {
                                    if (auto self = weak.lock()) self->setAlpha(1);
                                });
}

// There is one timer at most. Scheduling again replaces it, and the completion of the replaced
// dismissal is lost.
void SVProgressHUD::scheduleDismiss(double delay, std::function<void()> completion) {
    cancelDismissTimer();
    auto weak = weakOf(this);
    dismissTimer_ =
        RunLoop::main().scheduleAfter(delay, [weak, completion = std::move(completion)]() mutable {
            auto self = weak.lock();
            if (!self) return;
            // This timer has fired, so its number is cleared before startDismiss() would try to
            // cancel it.
            self->dismissTimer_ = 0;
            self->startDismiss(std::move(completion));
        });
}

void SVProgressHUD::startDismiss(std::function<void()> completion) {
    cancelDismissTimer();
    // Already hidden or fading out: the running fade is left alone and the completion is posted
    // without waiting for it to end.
    if (!visible_) {
        if (completion) RunLoop::main().post(std::move(completion));
        return;
    }
    visible_ = false;
    // The number this fade owns. If a show made it 5, the fade takes 6; another show during the
    // fade makes it 7, and the comparison at the end fails.
    const unsigned generation = ++generation_;
    auto weak = weakOf(this);
    UIView::animateWithDuration(
        kFadeOutAnimationDuration, 0, UIViewAnimationOptionBeginFromCurrentState,
        [weak] {
            if (auto self = weak.lock()) self->setAlpha(0);
        },
        [weak, generation, completion = std::move(completion)](bool) {
            auto self = weak.lock();
            // A show during the fade took the HUD over: it stays.
            if (self && self->generation_ == generation) {
                self->spinner_->stopAnimating();
                self->removeFromSuperview();
            }
            // Runs even when a new show took the HUD over or the view is gone, so a caller waiting
            // for the dismissal is still told.
            if (completion) completion();
        });
}

UIView* SVProgressHUD::hitTest(const CGPoint& point, UIEvent* event) {
    // Without a mask the HUD is a picture only: touches reach what lies under it.
    if (settings().maskType == SVProgressHUDMaskType::None) return nullptr;
    // The base test just decides whether the touch lands here. Returning the HUD itself, not the
    // subview found, makes it swallow every such touch.
    return UIView::hitTest(point, event) ? this : nullptr;
}

void SVProgressHUD::layoutSubviews() {
    const CGRect b = bounds();
    backgroundView_->setFrame(b);

    CGSize labelSize{0, 0};
    if (!statusLabel_->text().empty()) {
        const CGSize fit = statusLabel_->sizeThatFits({kMaxLabelWidth, kMaxLabelHeight});
        // Rounded up, because a fraction cut from the measured size could wrap or clip the text.
        labelSize = {std::ceil(std::min(fit.width, kMaxLabelWidth)),
                     std::ceil(std::min(fit.height, kMaxLabelHeight))};
    }
    UIView* picture = nullptr;
    switch (content_) {
        case Content::Spinner:
            picture = spinner_.get();
            break;
        case Content::Progress:
            picture = ringView_.get();
            break;
        case Content::Image:
            // Without an image picture stays null, and neither its height nor the gap above the
            // text is counted.
            if (imageView_->image()) picture = imageView_.get();
            break;
    }
    const CGSize pictureSize = picture ? picture->bounds().size : CGSize{0, 0};
    // The wider of text and picture sets the width. A 40 by 40 ring over a 100 by 18 label gives
    // 12 + 100 + 12 = 124 wide and 12 + 40 + 8 + 18 + 12 = 90 high.
    const CGFloat width = kSpacing + std::max(labelSize.width, pictureSize.width) + kSpacing;
    CGFloat height = kSpacing + pictureSize.height + labelSize.height + kSpacing;
    if (picture && labelSize.height > 0) height += kLabelSpacing;
    // The origin is rounded to whole points so that the bezel and its text do not fall between
    // pixels.
    hudView_->setFrame(CGRectMake(std::round(CGRectGetMidX(b) - width / 2),
                                  std::round(CGRectGetMidY(b) - height / 2), width, height));

    // Runs down the bezel in its own coordinates. In the same example the ring sits at x 42, y 12
    // and the label starts at 12 + 40 + 8 = 60, leaving 12 below it.
    CGFloat y = kSpacing;
    if (picture) {
        picture->setFrame(CGRectMake(std::round((width - pictureSize.width) / 2), y, pictureSize.width,
                                     pictureSize.height));
        y += pictureSize.height + (labelSize.height > 0 ? kLabelSpacing : 0);
    }
    statusLabel_->setFrame(
        CGRectMake(std::round((width - labelSize.width) / 2), y, labelSize.width, labelSize.height));
}
