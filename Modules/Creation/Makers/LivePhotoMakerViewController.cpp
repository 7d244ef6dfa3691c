/*
 * Carries a tap through build, ownership check and export. tapMakeAndSaveAction records a pending
 * save, then either exports or starts the subclass's buildLivePhotoPair, which reports back
 * through buildDidFinish or buildDidFail. savePending_ carries the tap across the build, so a
 * build that finishes with no save waiting is only remembered. exportBuiltPair can lead back into
 * another build before it exports or gives up.
 */
#include "Creation/Makers/LivePhotoMakerViewController.hpp"

#include "Common/QVLottieMgr.hpp"
#include "Common/SVProgressHUDCategory.hpp"
#include "Common/ToolMgr.hpp"
#include "Detail/DownStatusView.hpp"
#include "Foundation/DispatchQueue.hpp"
#include "Foundation/WeakSelf.hpp"
#include "Media/ImgMgr.hpp"

void LivePhotoMakerViewController::tapMakeAndSaveAction() {
    lottieLoadingView =
        QVLottieMgr::addLottieLoadingWithLottieView(lottieLoadingView, view()->bounds(), view());
    isTapSaveAlbumBtn = true;
    // A second tap while a save is on its way adds nothing more.
    savePending_ = true;
    // Each tap gets its own rebuild allowance; left set from an earlier tap, it would make the
    // next replaced pair fail at once.
    rebuiltForSave_ = false;
    if (isLivePhotoBuilt())
        exportBuiltPair();
    else
        startBuildOnce();
}

void LivePhotoMakerViewController::startBuildOnce() {
    if (isBuildingLivePhoto) return;
    isBuildingLivePhoto = true;
    buildLivePhotoPair();
}

void LivePhotoMakerViewController::buildDidFinish(const PHLivePhotoPtr& livePhoto) {
    // Must be cleared before the export below, which may call startBuildOnce again and would be
    // turned away by a flag still set.
    isBuildingLivePhoto = false;
    // A null photo or an empty identifier leaves the pair unbuilt, so a waiting save takes the
    // rebuild branch.
    livePhotoPair.remember(livePhoto);
    if (savePending_) exportBuiltPair();
}

void LivePhotoMakerViewController::buildDidFail() {
    isBuildingLivePhoto = false;
    savePending_ = false;
    endLoading();
    ToolMgr::showHint(MakerSupport::kBuildFailedText);
}

void LivePhotoMakerViewController::endLoading() {
    ToolMgr::hiddenLoadingUseSVProgress();
    ToolMgr::hiddenHUDForView(view(), true);
    QVLottieMgr::removeLottieLoadingViewWithLottieView(lottieLoadingView);
    lottieLoadingView = nullptr;
}

void LivePhotoMakerViewController::exportBuiltPair() {
    if (!savePending_) return;
    if (!livePhotoPair.isStillInCaches()) {
        if (rebuiltForSave_) {
            // Our own build did not leave our pair: nothing of ours to save.
            savePending_ = false;
            endLoading();
            SVProgressHUDCategory::SVProgressHUDShowRoundRectMsg(MakerSupport::kExportFailedText, nullptr);
            return;
        }
        rebuiltForSave_ = true;
        // With the identifier gone, a tap during the rebuild goes to startBuildOnce, which ignores
        // it, and the running build then serves that tap.
        livePhotoPair.forget();
        startBuildOnce();
        return;
    }
    // The tap is used up before the export starts, so another call without a new tap returns at
    // the top.
    savePending_ = false;
    auto weak = weakOf(this);
    ImgMgr::exportLivePhotoInFlashingPhotoWithSuccessBlock([weak](bool saved) {
        // The answer touches views, so it moves to the main queue; a screen gone by then is left
        // alone.
        DispatchQueue::main()->async([weak, saved] {
            auto self = weak.lock();
            if (!self) return;
            self->endLoading();
            if (saved)
                self->view()->addSubview(DownStatusView::initDownStatusInSuccessWithFrame(
                    self->view()->bounds(), true, 1, MakerSupport::kSavedText));
            else
                SVProgressHUDCategory::SVProgressHUDShowRoundRectMsg(MakerSupport::kExportFailedText,
                                                                     nullptr);
        });
    });
}

std::pair<UIButtonPtr, UIButtonPtr> LivePhotoMakerViewController::addBackAndMakeButtons(
    std::function<void()> back, std::function<void()> make) {
    const CGSize size = view()->bounds().size;
    auto backButton = MakerSupport::backButton(MakerSupport::backButtonCentreY());
    view()->addSubview(backButton);
    backButton->addTarget(
        this, [back = std::move(back)](UIControl&) { back(); }, UIControlEventTouchUpInside);
    auto makeButton = MakerSupport::mainButton(MakerSupport::kMakeTitle, size.width, size.height);
    view()->addSubview(makeButton);
    makeButton->addTarget(
        this, [make = std::move(make)](UIControl&) { make(); }, UIControlEventTouchUpInside);
    return {backButton, makeButton};
}
