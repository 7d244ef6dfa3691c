/*
 * Gets a finished movie, plays it, and builds and saves a Live Photo from it. The movie either
 * exists already (isAleradyMaked) or is composed by exportVideoMgr, which reports through a
 * notification; both ways meet in getQorvAnimationHandleFinish. A Live Photo build starts there
 * without waiting for a tap. Four flags then link building and saving: isProcessingLivePhoto
 * allows one build at a time, isGenerateLivePhoto marks a finished one, saveWhenBuilt_ remembers a
 * tap made during a build, and rebuildingForSave_ limits a save to one rebuild.
 */
#include "Creation/ExportVideoAndPlayViewController.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>

#include <nlohmann/json.hpp>

#include "Common/FileToolMgr.hpp"
#include "Common/QVAnalysisMgr.hpp"
#include "Common/QVLottieMgr.hpp"
#include "Common/SafetyDic.hpp"
#include "Common/SVProgressHUDCategory.hpp"
#include "Detail/DownStatusView.hpp"
#include "Foundation/AppContainer.hpp"
#include "Foundation/DispatchQueue.hpp"
#include "Foundation/JSONParse.hpp"
#include "Foundation/NSFileManager.hpp"
#include "Foundation/NSUUID.hpp"
#include "Foundation/WeakSelf.hpp"
#include "Foundation/WorkFiles.hpp"
#include "Media/ImgMgr.hpp"
#include "Photos/LivePhotoPairReader.hpp"
#include "UIKit/UIColor.hpp"
#include "UIKit/UINavigationController.hpp"
#include "UIKit/UIScreen.hpp"

namespace {

// A missing or non-numeric value counts as 0. The clamp comes before the cast because converting a
// double outside float's range is undefined; 1e300, for example, becomes the largest float.
float placementValue(const nlohmann::json& data, const char* key) {
    const auto value = qvSafetyNumberValue(qvSafetyObjectForKey(data, key));
    if (!value) return 0;
    constexpr double kLargest = std::numeric_limits<float>::max();
    return static_cast<float>(std::clamp(*value, -kLargest, kLargest));
}

// A file that cannot be read gives empty text instead of an error.
std::string readText(const std::string& path) {
    return NSFileManager::defaultManager().contentsAtPath(path).value_or("");
}

}  // namespace

// composing_ is true from the start of a composition until its result is handled, so a finished
// one is not cancelled.
ExportVideoAndPlayViewController::~ExportVideoAndPlayViewController() {
    if (composing_ && exportVideoMgr) exportVideoMgr->cancel();
}

// Falls back to a default Placement when the file, the top-level object or its "data" object is
// missing. Inside "data" each value stands alone: a missing width becomes 0 and the others are
// kept. Only x is scaled, so x = 200 gives 139 while y = 200 stays 200.
ExportVideoAndPlayViewController::Placement ExportVideoAndPlayViewController::placementFromJSONFile(
    const std::string& path) {
    Placement placement;
    if (!FileToolMgr::judgePathFile(path)) return placement;
    // The file comes inside a downloaded template package: read it with the nesting limit.
    const auto json = parseJSON(readText(path));
    if (!json.is_object()) return placement;
    const auto data = json.find("data");
    if (data == json.end() || !data->is_object()) return placement;
    placement.point = CGPointMake(placementValue(*data, "x") * 0.695f, placementValue(*data, "y"));
    placement.size = CGSizeMake(placementValue(*data, "width"), placementValue(*data, "height"));
    return placement;
}

// Returns the path of the kept copy, or nothing if the copy fails, linking fails for a reason
// other than a taken name, or all 9999 names are taken. The first name has no number: if it and
// "-2" exist, the movie gets "-3".
std::optional<std::string> ExportVideoAndPlayViewController::keepMovieInFolder(const std::string& moviePath,
                                                                               const std::string& folder) {
    namespace fs = std::filesystem;
    std::error_code error;
    // The copy is whole before it gets a name in the folder; a hard link never replaces a taken name.
    fs::path temporary = fs::path(NSTemporaryDirectory()) / ("keep-" + NSUUID::UUIDString() + ".mp4");
    WorkFiles::Hold copying = WorkFiles::hold(temporary.string());
    fs::create_directories(temporary.parent_path(), error);
    fs::copy_file(moviePath, temporary, fs::copy_options::overwrite_existing, error);
    // A failed copy may leave part of a file behind, so it is removed before giving up.
    if (error) {
        fs::remove(temporary, error);
        return std::nullopt;
    }
    std::optional<std::string> kept;
    for (int n = 1; n < 10000 && !kept; ++n) {
        const std::string name = std::string(kKeptName) + (n == 1 ? "" : "-" + std::to_string(n)) + ".mp4";
        const fs::path target = fs::path(folder) / name;
        fs::create_hard_link(temporary, target, error);
        if (error == std::errc::cross_device_link) {
            // The temporary folder is on another file system: the whole copy moves beside the target
            // first (a hidden name), from where the link is made.
            const fs::path beside = fs::path(folder) / ("." + temporary.filename().string());
            fs::copy_file(temporary, beside, fs::copy_options::overwrite_existing, error);
            fs::remove(temporary, error);
            // From here the hidden copy is the source for the link, and it is also what the final
            // removal deletes.
            temporary = beside;
            copying = WorkFiles::hold(temporary.string());
            // Cancels the loop's own step, so the same name is tried again: n = 1 goes to 0 and
            // back to 1. Otherwise the move would use up a name.
            --n;
            continue;
        }
        if (error == std::errc::file_exists) continue;
        if (error) break;
        kept = target.string();
    }
    // Removes only the working name. After a successful link the data stays reachable under the
    // kept name.
    fs::remove(temporary, error);
    return kept;
}

void ExportVideoAndPlayViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    view()->setBackgroundColor(UIColor::blackColor());
    // The compositor has to exist before viewWillAppear, which registers for its notification only
    // if there is one.
    if (!isAleradyMaked) loadVideoData();
    createUIInExportVideoAndPlayVC();
    lottieLoadingView =
        QVLottieMgr::addLottieLoadingWithLottieView(lottieLoadingView, view()->bounds(), view());
    // Comes last because it removes the loading overlay and uses mainView, both of which are set
    // up above.
    if (isAleradyMaked) getQorvAnimationHandleFinish(true);
}

void ExportVideoAndPlayViewController::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    if (auto navigation = navigationController()) navigation->setNavigationBarHidden(true, animated);
    // Only this screen's own compositor reports its composition.
    if (exportVideoMgr) {
        auto weak = weakOf(this);
        finishToken_ = NSNotificationCenter::defaultCenter().addObserverForName(
            AlphaVideoCombineImgFinishNotification, exportVideoMgr.get(), nullptr,
            [weak](const NSNotification& notification) {
                auto self = weak.lock();
                if (!self) return;
                // A notification without the success key counts as a failure, because the default
                // is 0.
                self->getQorvAnimationHandleFinish(
                    notification.userInfo.value(AlphaVideoCombineImgFinishSuccessKey, 0) == 1);
            });
    }
    QVAnalysisMgr::logBeginViewName(kPageName);
}

void ExportVideoAndPlayViewController::viewWillDisappear(bool animated) {
    UIViewController::viewWillDisappear(animated);
    // The observer is tied to the screen being shown; viewWillAppear registers a new one on each
    // return.
    finishToken_.remove();
    QVAnalysisMgr::logEndViewName(kPageName);
}

void ExportVideoAndPlayViewController::createUIInExportVideoAndPlayVC() {
    mainView = ExportVideoAndPlayView::initWithFrame(view()->bounds(), bgImg);
    view()->addSubview(mainView);
    mainView->backBtn->addTarget([this](UIControl&) { tapBackBtnAction(); }, UIControlEventTouchUpInside);
    mainView->saveAlbumBtn->addTarget([this](UIControl&) { tapSaveBtnAction(); },
                                      UIControlEventTouchUpInside);
    // Both buttons wait for the movie's result. Back is then enabled either way, save only on
    // success.
    mainView->backBtn->setEnabled(false);
    mainView->saveAlbumBtn->setEnabled(false);
}

void ExportVideoAndPlayViewController::loadVideoData() {
    const Placement placement = placementFromJSONFile(mvJsonPath);
    exportVideoMgr = QorvAssetAlphaJoinBgImgExportVideo::qorvAssetAlphaJoinBgImgExportVideo();
    composing_ = true;
    exportVideoMgr->loadAVAnimationResourcesWithMovieRGBFilePath(mvColorPath, mvMaskPath, exportPlayPath,
                                                                 bgImg, placement.point, placement.size);
}

// Both paths end here, so it must work without a compositor. It relies on mainView already being
// there.
void ExportVideoAndPlayViewController::getQorvAnimationHandleFinish(bool success) {
    composing_ = false;
    QVLottieMgr::removeLottieLoadingViewWithLottieView(lottieLoadingView);
    mainView->backBtn->setEnabled(true);
    if (!success) {
        // Nothing was made: no movie to play, save or keep.
        SVProgressHUDCategory::SVProgressHUDShowRoundRectMsg(kFailedToast, nullptr);
        return;
    }
    mainView->saveAlbumBtn->setEnabled(true);
    mainView->loadPlaySrcToPlayWithVideoUrl(exportPlayPath);
    // Builds ahead without an overlay, so a later tap on save may find the Live Photo ready.
    generateLivePhoto(exportPlayPath, false);
    // A movie that was already made is not kept a second time.
    if (isAleradyMaked || !FileToolMgr::judgePathFile(exportPlayPath)) return;
    keepMovieInFolder(exportPlayPath, FileToolMgr::getMyMakeSavePathInDoc());
}

// isNeedLoading means that the user is waiting to save: it shows the overlay and makes success
// lead to a save. If the early build is still running when save is tapped, no second build starts.
// The tap sets saveWhenBuilt_, and the running build saves when it succeeds.
void ExportVideoAndPlayViewController::generateLivePhoto(const std::string& videoPath, bool isNeedLoading) {
    if (isNeedLoading)
        lottieLoadingView =
            QVLottieMgr::addLottieLoadingWithLottieView(lottieLoadingView, view()->bounds(), view());
    if (isProcessingLivePhoto) {
        if (isNeedLoading) saveWhenBuilt_ = true;
        return;
    }
    isProcessingLivePhoto = true;
    auto weak = weakOf(this);
    ImgMgr::loadVideoInFlashingPhotoWithVideoURL(
        NSURL::fileURLWithPath(videoPath),
        [weak, isNeedLoading](const PHLivePhotoPtr& livePhoto, const nlohmann::json&, bool) {
            auto self = weak.lock();
            if (!self) return;
            QVLottieMgr::removeLottieLoadingViewWithLottieView(self->lottieLoadingView);
            self->isGenerateLivePhoto = true;
            // Records which pair belongs to this screen. Without a Live Photo the identifier is
            // empty, which exportSaveLivePhoto treats as no match.
            self->livePhotoIdentifier_ = livePhoto ? livePhoto->contentIdentifier() : "";
            self->mainView->saveAlbumBtn->setEnabled(true);
            self->isProcessingLivePhoto = false;
            // Read before it is cleared, so a tap made during the build leads to one save and does
            // not carry over to the next build.
            const bool save = isNeedLoading || self->saveWhenBuilt_;
            self->saveWhenBuilt_ = false;
            if (!save) return;
            DispatchQueue::main()->async([weak] {
                if (auto self = weak.lock()) self->exportSaveLivePhoto();
            });
        },
        [weak](bool) {
            auto self = weak.lock();
            if (!self) return;
            // Every flag is cleared on failure, so the next tap starts a new build instead of
            // waiting for this one.
            self->isGenerateLivePhoto = false;
            self->saveWhenBuilt_ = false;
            self->rebuildingForSave_ = false;
            self->mainView->saveAlbumBtn->setEnabled(true);
            self->isProcessingLivePhoto = false;
            QVLottieMgr::removeLottieLoadingViewWithLottieView(self->lottieLoadingView);
        });
}

// Saves directly when the still on disk carries this screen's identifier. Otherwise it rebuilds,
// and the successful build calls this method again: a match then saves, and a second mismatch
// shows the failure message.
void ExportVideoAndPlayViewController::exportSaveLivePhoto() {
    // Another maker may have built its own pair in the shared Caches files since: this screen saves
    // only its own, built again from its movie when needed.
    const auto still = LivePhotoPairReader::inspectStillAtPath(ImgMgr::filePath() + "/IMG.JPG");
    // The check for an empty identifier is needed because a still without one is read as "" too,
    // and the two would compare equal.
    if (!still || still->contentIdentifier.value_or("") != livePhotoIdentifier_ ||
        livePhotoIdentifier_.empty()) {
        // The stored pair is no longer this screen's, so a later tap must build again rather than
        // save.
        isGenerateLivePhoto = false;
        if (rebuildingForSave_) {
            // Built again for this very tap and still not this screen's pair: give up rather than loop.
            rebuildingForSave_ = false;
            mainView->saveAlbumBtn->setEnabled(true);
            SVProgressHUDCategory::SVProgressHUDShowRoundRectMsg(kFailedToast, nullptr);
            return;
        }
        // Set before the build starts, so the next pass through this method knows that the rebuild
        // has been used.
        rebuildingForSave_ = true;
        generateLivePhoto(exportPlayPath, true);
        return;
    }
    // Cleared on a match, which gives a later save its own rebuild.
    rebuildingForSave_ = false;
    auto weak = weakOf(this);
    ImgMgr::exportLivePhotoInFlashingPhotoWithSuccessBlock([weak](bool saved) {
        DispatchQueue::main()->async([weak, saved] {
            auto self = weak.lock();
            if (!self) return;
            self->mainView->saveAlbumBtn->setEnabled(true);
            if (saved) {
                self->view()->addSubview(DownStatusView::initDownStatusInSuccessWithFrame(
                    UIScreen::mainScreen().bounds(), true, 1, kSavedText));
            } else {
                SVProgressHUDCategory::SVProgressHUDShowRoundRectMsg(kFailedToast, nullptr);
            }
        });
    });
}

// The button is disabled so that a second tap cannot start while this one is being handled. The
// build callbacks, the save result and the give-up branch each enable it again, so a new way out
// of this flow must do so as well.
void ExportVideoAndPlayViewController::tapSaveBtnAction() {
    mainView->saveAlbumBtn->setEnabled(false);
    if (isGenerateLivePhoto) {
        exportSaveLivePhoto();
    } else {
        generateLivePhoto(exportPlayPath, true);
    }
}

void ExportVideoAndPlayViewController::tapBackBtnAction() {
    if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}
