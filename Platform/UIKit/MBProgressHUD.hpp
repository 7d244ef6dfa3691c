#pragma once
// MBProgressHUD: a progress HUD added to a given view: a bezel centred over it with a spinner, a text,
// or a custom view, and optional details; it fades in and out, can wait a grace time before showing,
// stays at least a minimum time, and hides itself after a delay when asked.

#include <functional>
#include <memory>
#include <string>

#include "Foundation/RunLoop.hpp"
#include "UIKit/UIActivityIndicatorView.hpp"
#include "UIKit/UIButton.hpp"
#include "UIKit/UILabel.hpp"
#include "UIKit/UIView.hpp"

class MBProgressHUD;
using MBProgressHUDPtr = std::shared_ptr<MBProgressHUD>;

enum class MBProgressHUDMode {
    Indeterminate,  // a spinner
    Determinate,    // a pie of the progress
    Text,           // the labels only
    CustomView,     // customView in place of the spinner
};

enum class MBProgressHUDBackgroundStyle { SolidColor, Blur };

// The bezel and the full-size background of the HUD. The blur style shows its colour as it is (the
// colour is what matters on screen); a clear colour shows no box at all.
class MBBackgroundView : public UIView {
public:
    explicit MBBackgroundView(const CGRect& frame = CGRectZero);
    MBProgressHUDBackgroundStyle style() const { return style_; }
    void setStyle(MBProgressHUDBackgroundStyle style) { style_ = style; }
    UIColorPtr color() const { return backgroundColor(); }
    void setColor(UIColorPtr color) { setBackgroundColor(std::move(color)); }

private:
    MBProgressHUDBackgroundStyle style_ = MBProgressHUDBackgroundStyle::Blur;
};

class MBProgressHUDDelegate {
public:
    virtual ~MBProgressHUDDelegate() = default;
    virtual void hudWasHidden(MBProgressHUD& hud) {}
};

class MBProgressHUD : public UIView {
public:
    // initWithView: a HUD with the view's bounds, not yet added.
    explicit MBProgressHUD(const CGRect& frame = CGRectZero);
    ~MBProgressHUD() override;
    static MBProgressHUDPtr initWithView(const UIViewPtr& view);

    // A new HUD added to the view and shown; it is removed from the view when hidden.
    static MBProgressHUDPtr showHUDAddedTo(const UIViewPtr& view, bool animated);
    // Hides the top-most HUD of the view that is not already hiding; false when there is none.
    static bool hideHUDForView(const UIViewPtr& view, bool animated);
    // The top-most HUD of the view that is not already hiding, or null.
    static MBProgressHUDPtr HUDForView(const UIViewPtr& view);

    void showAnimated(bool animated);
    void hideAnimated(bool animated);
    // Hides after a delay on the run loop's clock; a later show cancels it.
    void hideAnimated(bool animated, double afterDelay);

    MBProgressHUDMode mode() const { return mode_; }
    void setMode(MBProgressHUDMode mode);
    // Shown in CustomView mode, at its intrinsic size (else its frame's size).
    UIViewPtr customView() const { return customView_; }
    void setCustomView(UIViewPtr view);
    float progress() const { return progress_; }
    void setProgress(float progress);

    // Colour of the labels, the spinner and the progress (dark grey by default).
    UIColorPtr contentColor() const { return contentColor_; }
    void setContentColor(UIColorPtr color);

    // Space between the bezel's edge and its content, and between the bezel and the HUD's edge.
    CGFloat margin() const { return margin_; }
    void setMargin(CGFloat margin);
    // The bezel's offset from the centre.
    CGPoint offset() const { return offset_; }
    void setOffset(CGPoint offset);
    CGSize minSize() const { return minSize_; }
    void setMinSize(CGSize size);
    bool isSquare() const { return square_; }
    void setSquare(bool square);

    // Seconds to wait before showing; a hide within it means the HUD never shows.
    double graceTime = 0;
    // Seconds the HUD stays at least once shown; an earlier hide waits for it.
    double minShowTime = 0;
    bool removeFromSuperViewOnHide = false;
    std::function<void()> completionBlock;
    std::weak_ptr<MBProgressHUDDelegate> delegate;

    // Fade duration of show and hide.
    static constexpr double kAnimationDuration = 0.3;

    const std::shared_ptr<MBBackgroundView>& bezelView() const { return bezel_; }
    const std::shared_ptr<MBBackgroundView>& backgroundView() const { return background_; }
    const UILabelPtr& label() const { return label_; }
    const UILabelPtr& detailsLabel() const { return detailsLabel_; }
    const UIButtonPtr& button() const { return button_; }
    // The spinner of Indeterminate mode (null in the other modes).
    const UIActivityIndicatorViewPtr& indicator() const { return indicator_; }
    // True once a hide was asked for (the HUD may still be fading out).
    bool hasFinished() const { return finished_; }

    void didMoveToSuperview() override;
    void layoutSubviews() override;
    std::string displayedText() const override;

private:
    void showUsingAnimation(bool animated);
    void hideUsingAnimation(bool animated);
    void done();
    void updateIndicator();
    void layoutHUD();
    void cancelTimer(RunLoop::TimerId& id);

    MBProgressHUDMode mode_ = MBProgressHUDMode::Indeterminate;
    UIViewPtr customView_;
    UIViewPtr indicatorView_;  // what stands above the labels: spinner, pie or custom view
    UIActivityIndicatorViewPtr indicator_;
    float progress_ = 0;
    UIColorPtr contentColor_;
    CGFloat margin_ = 20;
    CGPoint offset_{0, 0};
    CGSize minSize_{0, 0};
    bool square_ = false;
    std::shared_ptr<MBBackgroundView> background_;
    std::shared_ptr<MBBackgroundView> bezel_;
    UILabelPtr label_;
    UILabelPtr detailsLabel_;
    UIButtonPtr button_;
    bool finished_ = false;
    bool useAnimation_ = true;
    double showStarted_ = -1;  // run-loop time of the last show; negative while not shown
    unsigned generation_ = 0;  // bumps with every show and hide so stale fade completions do nothing
    RunLoop::TimerId graceTimer_ = 0;
    RunLoop::TimerId minShowTimer_ = 0;
    RunLoop::TimerId hideDelayTimer_ = 0;
};
