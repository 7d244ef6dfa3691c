#pragma once
// SVProgressHUD: the one shared, process-wide HUD: a spinner or a progress ring that stays until
// dismissed, and toasts (success, error, info, an image, or text alone) that dismiss themselves after
// a time that grows with their text between a minimum and a maximum. Style, display times, mask and
// container view are process-wide settings that stay until changed. Main thread only.

#include <functional>
#include <memory>
#include <string>

#include "Foundation/RunLoop.hpp"
#include "Graphics/UIFont.hpp"
#include "Graphics/UIImage.hpp"
#include "UIKit/UIActivityIndicatorView.hpp"
#include "UIKit/UIImageView.hpp"
#include "UIKit/UILabel.hpp"
#include "UIKit/UIView.hpp"

class SVProgressHUD;
using SVProgressHUDPtr = std::shared_ptr<SVProgressHUD>;

// Light: white bezel, black content. Dark: black bezel, white content. Custom: the colours set.
enum class SVProgressHUDStyle { Light, Dark, Custom };
// None lets touches through to what lies under the HUD; the others take every touch of the container
// (Black also dims it).
enum class SVProgressHUDMaskType { None, Clear, Black };

class SVProgressHUD : public UIView {
public:
    // Settings (persist until changed).
    static void setDefaultStyle(SVProgressHUDStyle style);
    static SVProgressHUDStyle defaultStyle();
    static void setDefaultMaskType(SVProgressHUDMaskType maskType);
    static SVProgressHUDMaskType defaultMaskType();
    static void setMinimumDismissTimeInterval(double seconds);
    static double minimumDismissTimeInterval();
    static void setMaximumDismissTimeInterval(double seconds);
    static double maximumDismissTimeInterval();
    // The view the HUD shows in; null means the front-most window of normal level (else the key
    // window). Held weakly.
    static void setContainerView(const UIViewPtr& view);
    static UIViewPtr containerView();
    // Stored for callers that keep a view with the HUD; it plays no part in showing.
    static void setExtensionView(const UIViewPtr& view);
    static UIViewPtr extensionView();
    static void setFont(UIFontPtr font);
    static void setForegroundColor(UIColorPtr color);  // with setBackgroundColor: the Custom style
    static void setHUDBackgroundColor(UIColorPtr color);
    static void setSuccessImage(UIImagePtr image);
    static void setErrorImage(UIImagePtr image);
    static void setInfoImage(UIImagePtr image);

    // A spinner (with a status text) until dismissed.
    static void show();
    static void showWithStatus(const std::string& status);
    // A progress ring, fraction 0...1, until dismissed.
    static void showProgress(float progress);
    static void showProgress(float progress, const std::string& status);
    // Toasts: shown for displayDurationForString(status), then dismissed.
    static void showSuccessWithStatus(const std::string& status);
    static void showErrorWithStatus(const std::string& status);
    static void showInfoWithStatus(const std::string& status);
    // A null image shows the text alone.
    static void showImage(const UIImagePtr& image, const std::string& status);

    static void dismiss();
    static void dismissWithCompletion(std::function<void()> completion);
    static void dismissWithDelay(double delay);
    static void dismissWithDelay(double delay, std::function<void()> completion);
    // Shown and not being dismissed.
    static bool isVisible();

    // How long a toast with this text stays: 0.06 s per UTF-16 unit plus 0.5 s, kept within the
    // minimum and maximum dismiss times.
    static double displayDurationForString(const std::string& text);

    static constexpr double kFadeInAnimationDuration = 0.15;
    static constexpr double kFadeOutAnimationDuration = 0.15;

    // The shared view (made on first use), for drawing and inspection.
    static SVProgressHUDPtr sharedView();
    // Back to the default settings with nothing shown (between tests).
    static void reset();

    // Parts of the HUD.
    const UIViewPtr& hudView() const { return hudView_; }
    const UILabelPtr& statusLabel() const { return statusLabel_; }
    const UIImageViewPtr& imageView() const { return imageView_; }
    const UIActivityIndicatorViewPtr& indefiniteAnimatedView() const { return spinner_; }
    const UIViewPtr& ringView() const { return ringView_; }
    // -1 when no progress is shown.
    float progress() const { return progress_; }

    SVProgressHUD();
    ~SVProgressHUD() override;
    UIView* hitTest(const CGPoint& point, UIEvent* event) override;
    void layoutSubviews() override;
    std::string displayedText() const override { return statusLabel_->text(); }

private:
    enum class Content { Spinner, Progress, Image };
    void present(Content content, float progress, const UIImagePtr& image, const std::string& status,
                 double duration);
    void fadeIn();
    void startDismiss(std::function<void()> completion);
    void scheduleDismiss(double delay, std::function<void()> completion);
    void applyStyle();
    void updateViewHierarchy();
    UIView* targetContainer() const;
    void cancelDismissTimer();

    UIViewPtr backgroundView_;
    UIViewPtr hudView_;
    UILabelPtr statusLabel_;
    UIImageViewPtr imageView_;
    UIActivityIndicatorViewPtr spinner_;
    UIViewPtr ringView_;
    Content content_ = Content::Spinner;
    float progress_ = -1;
    bool visible_ = false;     // shown and not being dismissed
    unsigned generation_ = 0;  // each show and dismiss bumps it; stale fade completions do nothing
    RunLoop::TimerId dismissTimer_ = 0;
};
