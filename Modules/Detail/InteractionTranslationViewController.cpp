/*
 * Connects a detail screen to the animator that zooms it in from a list cell and back. The
 * screen's values are stored first, copied to the animator when it is first asked for, and after
 * that reach it through the two update methods. One animator serves both directions, told apart by
 * a flag set just before it is returned.
 */
#include "Detail/InteractionTranslationViewController.hpp"
#include "Foundation/WeakSelf.hpp"

void InteractionTranslationViewController::setUpZoom(const std::string& imgUrl, const CGRect& frame,
                                                     bool isSecret, int secretIndex) {
    translationVCIsSecret = isSecret;
    seeCellFrame = frame;
    translationVCSecretIndex = secretIndex;
    showImgUrl = imgUrl;
    modalPresentationStyle = UIModalPresentationStyle::OverCurrentContext;
    // The presentation holds its delegate weakly; the screen is its own delegate.
    transitioningDelegate = sharedOf(this);
}

const PaperTranslationMgrPtr& InteractionTranslationViewController::translationMgr() {
    if (!translationMgr_) {
        translationMgr_ = std::make_shared<PaperTranslationMgr>();
        // The frame and the secret values go in before setShowImgUrl, which reads them to choose
        // the picture and place its view.
        translationMgr_->seeCellFrame = seeCellFrame;
        translationMgr_->translationVCIsSecret = translationVCIsSecret;
        translationMgr_->translationVCSecretIndex = translationVCSecretIndex;
        translationMgr_->setShowImgUrl(showImgUrl);
    }
    return translationMgr_;
}

// Leaves the current picture as it is; the new values take effect at the next setShowImgUrl, so
// call this before updateBackImgUrl.
void InteractionTranslationViewController::updateSecretFlag() {
    const auto& mgr = translationMgr();
    mgr->translationVCIsSecret = translationVCIsSecret;
    mgr->translationVCSecretIndex = translationVCSecretIndex;
}

void InteractionTranslationViewController::updateBackImgUrl(const std::string& imgUrl,
                                                            const CGRect& selectCellFrame) {
    const auto& mgr = translationMgr();
    // The frame must be stored before the URL, because setShowImgUrl moves the picture's view to
    // it. CGRectZero keeps the earlier frame.
    if (!(selectCellFrame == CGRectZero)) mgr->seeCellFrame = selectCellFrame;
    mgr->setShowImgUrl(imgUrl);
}

void InteractionTranslationViewController::superVCTapBackActionWithImgUrl(const std::string& imgUrl,
                                                                          const CGRect& selectCellFrame) {
    // The update comes before the dismissal, since the zoom back reads the cell frame when it
    // starts.
    updateBackImgUrl(imgUrl, selectCellFrame);
    dismissViewControllerAnimated(true);
}

CGRect InteractionTranslationViewController::backFrameFromBlock(const BackFrameBlock& block,
                                                                NSInteger index) const {
    if (!block) return CGRectZero;
    CGRect frame = block(index);
    // A frame counts as out of sight by its size alone, 0.1 by 0.1, whatever its origin.
    if (isNotVisibleFrame(frame)) frame = block(index);
    // A cell that stays out of sight would leave the picture shrinking into a dot at the corner.
    if (isNotVisibleFrame(frame)) frame = seeCellFrame;
    return frame;
}

UIViewControllerAnimatedTransitioningPtr
InteractionTranslationViewController::animationControllerForPresentedController(const UIViewControllerPtr&,
                                                                                const UIViewControllerPtr&,
                                                                                const UIViewControllerPtr&) {
    translationMgr()->isViewShow = true;
    return translationMgr();
}

UIViewControllerAnimatedTransitioningPtr
InteractionTranslationViewController::animationControllerForDismissedController(const UIViewControllerPtr&) {
    translationMgr()->isViewShow = false;
    return translationMgr();
}
