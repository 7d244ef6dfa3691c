#pragma once
// The detail screens' zoom animator: the tapped list cell's picture springs from the cell's frame to
// the full screen while the detail fades in, and back into the cell when the detail is dismissed.

#include <memory>
#include <string>

#include "Foundation/CGGeometry.hpp"
#include "UIKit/UIImageView.hpp"
#include "UIKit/UIViewControllerTransitioning.hpp"

class PaperTranslationMgr;
using PaperTranslationMgrPtr = std::shared_ptr<PaperTranslationMgr>;

class PaperTranslationMgr : public UIViewControllerAnimatedTransitioning,
                            public std::enable_shared_from_this<PaperTranslationMgr> {
public:
    static constexpr const char* kShowKey = "animationShowImageViewKeyShow";
    static constexpr const char* kHiddenKey = "animationShowImageViewKeyHidden";
    // The spring of both zooms.
    static constexpr double kSpringBounciness = 4;
    static constexpr double kSpringSpeed = 10;

    bool isViewShow = false;  // presenting (true) or dismissing
    CGRect seeCellFrame = CGRectZero;
    bool translationVCIsSecret = false;
    int translationVCSecretIndex = 0;

    const std::string& showImgUrl() const { return showImgUrl_; }
    // Loads the picture (the cover picture for a secret item) and moves it to seeCellFrame.
    void setShowImgUrl(const std::string& url);
    // The moving picture, made on first use.
    const UIImageViewPtr& showImageView();

    double transitionDuration(const UIViewControllerContextTransitioningPtr& transitionContext) override;
    void animateTransition(const UIViewControllerContextTransitioningPtr& transitionContext) override;

private:
    void zoomIn(const UIViewControllerContextTransitioningPtr& context);
    void zoomOut(const UIViewControllerContextTransitioningPtr& context);

    std::string showImgUrl_;
    UIImageViewPtr showImageView_;
};
