#pragma once
// The base of both wallpaper detail screens: presented over the list with a zoom from the tapped
// cell, and dismissed with a zoom back into the cell of the item then on screen.

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "Detail/PaperTranslationMgr.hpp"
#include "UIKit/UIViewController.hpp"

class InteractionTranslationViewController;
using InteractionTranslationViewControllerPtr = std::shared_ptr<InteractionTranslationViewController>;

class InteractionTranslationViewController : public UIViewController,
                                             public UIViewControllerTransitioningDelegate {
public:
    // The list's answer for the zoom back: the frame of the cell showing an item, in the presenter's view.
    using BackFrameBlock = std::function<CGRect(NSInteger index)>;
    // What a list answers while the cell is not visible yet.
    static constexpr CGRect kCellNotVisibleFrame{{0, 0}, {0.1, 0.1}};

    // Makes the screen (T is the detail class) and sets it up for the zoom: the four values stored,
    // over-current-context presentation, the screen itself as its transitioning delegate.
    template <class T = InteractionTranslationViewController, class... Args>
    static std::shared_ptr<T> initWithImgUrl(const std::string& imgUrl, const CGRect& seeCellFrame,
                                             bool isSecret, int secretIndex, Args&&... args) {
        auto controller = std::make_shared<T>(std::forward<Args>(args)...);
        controller->setUpZoom(imgUrl, seeCellFrame, isSecret, secretIndex);
        return controller;
    }

    std::string showImgUrl;
    CGRect seeCellFrame = CGRectZero;  // the tapped cell's frame, kept as given at opening
    bool translationVCIsSecret = false;
    int translationVCSecretIndex = 0;

    // The animator, made on first use from the screen's values.
    const PaperTranslationMgrPtr& translationMgr();
    // Copies the secret flag and cover number to the animator.
    void updateSecretFlag();
    // A non-zero frame becomes the zoom's end; the URL reloads the moving picture.
    void updateBackImgUrl(const std::string& imgUrl, const CGRect& selectCellFrame);
    // updateBackImgUrl, then dismisses with the zoom back.
    void superVCTapBackActionWithImgUrl(const std::string& imgUrl, const CGRect& selectCellFrame);

    // Where the zoom back ends for the item at index: the list's answer; asked once more when the cell
    // is not visible yet; when it is still not visible, the frame of the cell tapped at opening. No
    // block: CGRectZero (the animator keeps its frame).
    CGRect backFrameFromBlock(const BackFrameBlock& block, NSInteger index) const;

    UIViewControllerAnimatedTransitioningPtr animationControllerForPresentedController(
        const UIViewControllerPtr& presented, const UIViewControllerPtr& presenting,
        const UIViewControllerPtr& source) override;
    UIViewControllerAnimatedTransitioningPtr animationControllerForDismissedController(
        const UIViewControllerPtr& dismissed) override;

    static bool isNotVisibleFrame(const CGRect& frame) {
        return frame.size.width == kCellNotVisibleFrame.size.width &&
               frame.size.height == kCellNotVisibleFrame.size.height;
    }

protected:
    void setUpZoom(const std::string& imgUrl, const CGRect& frame, bool isSecret, int secretIndex);

private:
    PaperTranslationMgrPtr translationMgr_;
};
