/*
 * Turns the images into a movie, the movie into a Live Photo, and plays it as soon as it is ready.
 * building_ spans both steps, from createLivePhotoMov until the Live Photo arrives or buildFailed
 * runs. A save exports at once while the pair is still in place; otherwise savePending_ is set,
 * the same build runs again and its completion does the export. Completions hold the screen
 * weakly, so one that arrives after the screen is gone does nothing.
 */
#include "Creation/FlashingPlayViewController.hpp"

#include "Common/FileToolMgr.hpp"
#include "Common/SVProgressHUDCategory.hpp"
#include "Common/ToolMgr.hpp"
#include "Detail/DownStatusView.hpp"
#include "Foundation/DispatchQueue.hpp"
#include "Foundation/WeakSelf.hpp"
#include "Media/ImgMgr.hpp"
#include "UIKit/UINavigationController.hpp"

// Created on first use with the bounds the screen's view has at that moment; later calls return
// the same view.
const PHLivePhotoViewPtr& FlashingPlayViewController::livePhotoView() {
    if (!livePhotoView_) {
        livePhotoView_ = std::make_shared<PHLivePhotoView>(view()->bounds());
        livePhotoView_->setContentMode(UIViewContentMode::ScaleAspectFit);
        livePhotoView_->setClipsToBounds(true);
    }
    return livePhotoView_;
}

// The Live Photo view fills the screen, so it is added first and the buttons after it stay on top.
// The build thus starts before saveAlbumBtn exists, which is why the completion checks that button
// for null.
void FlashingPlayViewController::viewDidLoad() {
    view()->setBackgroundColor(UIColor::whiteColor());
    createLivePhotoAndShowInFlashingPhoto();
    createBtnInFlashing();
}

// The loading indicator isn't part of this screen's view, so it would stay up over the next screen
// if a build were still running.
void FlashingPlayViewController::viewWillDisappear(bool animated) {
    UIViewController::viewWillDisappear(animated);
    ToolMgr::hiddenLoadingUseSVProgress();
}

void FlashingPlayViewController::createLivePhotoAndShowInFlashingPhoto() {
    view()->addSubview(livePhotoView());
    createLivePhotoMov();
}

void FlashingPlayViewController::createLivePhotoMov() {
    // One build at a time: a second call is ignored until the running one has succeeded or failed.
    if (building_) return;
    building_ = true;
    ToolMgr::showLoadingUseSVProgressWithStatus(kBuildingStatus);
    auto weak = weakOf(this);
    FileToolMgr::imagesToGenerateMOVWith(makeImgArr, view()->bounds().size,
                                         [weak](const std::optional<std::string>& path) {
                                             auto self = weak.lock();
                                             if (!self) return;
                                             if (!path) {
                                                 self->buildFailed();
                                                 return;
                                             }
                                             // building_ stays true here, because the Live Photo
                                             // step still has to finish.
                                             self->createLivePhotoInFlashing(*path);
                                         });
}

void FlashingPlayViewController::createLivePhotoInFlashing(const std::string& moviePath) {
    movieURL = moviePath;
    // On a rebuild this takes the previous Live Photo off the screen until the new one is ready.
    livePhotoView()->setLivePhoto(nullptr);
    auto weak = weakOf(this);
    ImgMgr::loadVideoInFlashingPhotoWithVideoURL(
        NSURL::fileURLWithPath(moviePath),
        [weak](const PHLivePhotoPtr& livePhoto, const nlohmann::json&, bool) {
            // Both completions move to the main queue, where views may be changed and the state
            // flags are read by button taps.
            DispatchQueue::main()->async([weak, livePhoto] {
                auto self = weak.lock();
                if (!self) return;
                self->building_ = false;
                // Must come before exportPair below, which checks that the remembered pair is
                // still in Caches.
                self->livePhotoPair.remember(livePhoto);
                self->view()->setBackgroundColor(UIColor::blackColor());
                self->livePhotoView()->setLivePhoto(livePhoto);
                self->livePhotoView()->startPlaybackWithStyle(PHLivePhotoViewPlaybackStyle::Full);
                ToolMgr::hiddenLoadingUseSVProgress();
                ToolMgr::showHint(kReadyHint);
                if (self->saveAlbumBtn) self->saveAlbumBtn->setEnabled(true);
                // A save that had to wait for this build is carried out now; a first build, with
                // no tap behind it, only plays.
                if (self->savePending_) self->exportPair();
            });
        },
        [weak](bool) {
            DispatchQueue::main()->async([weak] {
                if (auto self = weak.lock()) self->buildFailed();
            });
        });
}

void FlashingPlayViewController::buildFailed() {
    building_ = false;
    // A waiting save is dropped with the failed build. Left set, the flag would make every later
    // save tap return early.
    savePending_ = false;
    ToolMgr::hiddenLoadingUseSVProgress();
    ToolMgr::showHint(MakerSupport::kBuildFailedText);
}

void FlashingPlayViewController::createBtnInFlashing() {
    const CGSize size = view()->bounds().size;
    backBtn = MakerSupport::backButton(MakerSupport::backButtonCentreY());
    view()->addSubview(backBtn);
    backBtn->addTarget(
        this, [this](UIControl&) { tapBackBtnAction(); }, UIControlEventTouchUpInside);
    saveAlbumBtn = MakerSupport::mainButton(kSaveTitle, size.width, size.height);
    view()->addSubview(saveAlbumBtn);
    saveAlbumBtn->addTarget(
        this, [this](UIControl&) { tapSaveAlbumBtnInToLivePhotoAction(); }, UIControlEventTouchUpInside);
    // Live only once this screen's Live Photo is ready; it stays live, also after a failed attempt
    // to build the pair again.
    saveAlbumBtn->setEnabled(livePhotoPair.wasEverBuilt());
}

void FlashingPlayViewController::tapSaveAlbumBtnInToLivePhotoAction() {
    tapSaveAlbumBtnInToLivePhotoActionExecuteTwo();
}

// A tap takes one of two paths: pair still in Caches, export now; pair replaced, rebuild from
// makeImgArr and export on completion.
void FlashingPlayViewController::tapSaveAlbumBtnInToLivePhotoActionExecuteTwo() {
    // While a rebuild for a save is running, further taps are ignored, so one rebuild leads to one
    // export.
    if (!livePhotoPair.wasEverBuilt() || savePending_) return;
    savePending_ = true;
    if (livePhotoPair.isStillInCaches()) {
        exportPair();
        return;
    }
    // Another build has replaced the pair, or building it again failed last time: this screen's own
    // again, then the save.
    livePhotoPair.forget();
    createLivePhotoMov();
}

void FlashingPlayViewController::exportPair() {
    // Cleared before the check, so the next tap is accepted whichever way this one ends.
    savePending_ = false;
    // Checked again because this is also reached from the end of a rebuild. The export call takes
    // no pair as an argument, so this check is what ties it to this screen's own.
    if (!livePhotoPair.isStillInCaches()) {
        SVProgressHUDCategory::SVProgressHUDShowRoundRectMsg(MakerSupport::kExportFailedText, nullptr);
        return;
    }
    auto weak = weakOf(this);
    ImgMgr::exportLivePhotoInFlashingPhotoWithSuccessBlock([weak](bool saved) {
        DispatchQueue::main()->async([weak, saved] {
            auto self = weak.lock();
            if (!self) return;
            if (saved)
                self->view()->addSubview(DownStatusView::initDownStatusInSuccessWithFrame(
                    self->view()->bounds(), true, 1, MakerSupport::kSavedText));
            else
                SVProgressHUDCategory::SVProgressHUDShowRoundRectMsg(MakerSupport::kExportFailedText,
                                                                     nullptr);
        });
    });
}

void FlashingPlayViewController::tapBackBtnAction() {
    if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}
