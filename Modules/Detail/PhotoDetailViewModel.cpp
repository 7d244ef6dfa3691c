/*
 * Takes a tap on a wallpaper through an optional reward video to a picture saved in the photo
 * album or a Live Photo built from a downloaded movie. Entry calls write the request into shared
 * fields, and the execute step copies those into a job of its own, so later taps can change the
 * fields while callbacks still work from the copy. Several still saves may run at once if their
 * URLs differ, but one live job at a time is held in live_. Live callbacks compare their job with
 * live_ before going on, so clearing that pointer is how a download is abandoned. Both paths ask
 * for album access first and finish in one closing method that removes the loader and reports the
 * result.
 */
#include "Detail/PhotoDetailViewModel.hpp"

#include <algorithm>

#include "AVFoundation/AVAsset.hpp"
#include "AVFoundation/AVAssetReader.hpp"
#include "Backend/NetDataMgr.hpp"
#include "Backend/NetworkManager.hpp"
#include "Backend/PublicUserInfo.hpp"
#include "Common/FileToolMgr.hpp"
#include "Common/QVAnalysisMgr.hpp"
#include "Common/QVLottieMgr.hpp"
#include "Common/SVProgressHUDCategory.hpp"
#include "Common/ToolMgr.hpp"
#include "Detail/DownStatusView.hpp"
#include "Detail/DownVideoView.hpp"
#include "Foundation/DispatchQueue.hpp"
#include "Foundation/NSFileManager.hpp"
#include "Foundation/NSUserDefaults.hpp"
#include "Media/ImgMgr.hpp"
#include "MineShare/SettingTutorialView.hpp"
#include "MineShare/ShareCustomizeView.hpp"
#include "Photos/UIImageWriteToSavedPhotosAlbum.hpp"
#include "UIKit/UIImageViewWebImage.hpp"
#include "UIKit/UIScreen.hpp"
#include "UIKit/UIWindow.hpp"

// Copy of the request fields for one still save, shared by all its callbacks. The host view and
// controller are held weakly, so a slow download does not keep a closed screen alive; every use
// has to lock them and cope with null.
struct PhotoDetailViewModel::StaticSave {
    std::string sourceUrl;
    std::weak_ptr<UIView> superView;
    std::weak_ptr<UIViewController> rootVC;
    UIViewPtr lottieView;
    bool isAvatar = false;
    // Moved out when the save ends, so it runs at most once. It is dropped uncalled if the view
    // model dies first.
    std::function<void(bool saved)> completion;
};

// State of one live download. Its address doubles as its identity: a callback holding a job that
// is no longer live_ must not touch the screen or start the next step.
struct PhotoDetailViewModel::LiveJob {
    std::string imgId;
    std::string imgUrl;
    bool isSetting = false;
    std::weak_ptr<UIView> superView;
    std::weak_ptr<UIViewController> rootVC;
    UIViewPtr lottieView;
    std::string downloadUrl;
    std::string videoFile;  // the file the build used, "" before the fetch
    UIImageViewPtr stillView;
    // Set by whichever comes first, the still picture or the wait timer; the later one then finds
    // it true and does nothing.
    bool stillTaken = false;
    // Set by the first success answer of the build, so a build that answers more than once is
    // exported once.
    bool saveStarted = false;
};

namespace {

std::string folderUnderSearchPath(const char* name) {
    return stringByAppendingPathComponent(FileToolMgr::getSearchWallpapersPathInDocument(), name);
}

// A complete download: a regular, non-empty file.
bool isCompleteFile(const std::string& path) {
    // Missing attributes mean that nothing is at the path, so an absent file, a folder and a
    // zero-byte file all give false. Cut-off content is not noticed here; isUsableVideoFile looks
    // for that.
    const auto attributes = NSFileManager::defaultManager().attributesOfItemAtPath(path);
    return attributes && attributes->fileType == NSFileType::Regular && attributes->fileSize > 0;
}

// Only a regular file directly inside folder is ever removed, whatever path is handed in.
void removeFileInFolder(const std::string& path, const std::string& folder) {
    // A path without a last component could otherwise resolve to the folder itself.
    if (path.empty() || lastPathComponent(path).empty()) return;
    // Rebuilds the path from the folder and the last component and demands an exact match. With
    // folder "/a/b", "/a/b/c.mp4" passes, while "/a/x/c.mp4" and "/a/b/d/c.mp4" rebuild to
    // "/a/b/c.mp4", differ from the input and are left alone.
    if (stringByAppendingPathComponent(folder, lastPathComponent(path)) != path) return;
    const auto attributes = NSFileManager::defaultManager().attributesOfItemAtPath(path);
    if (attributes && attributes->fileType == NSFileType::Regular)
        NSFileManager::defaultManager().removeItemAtPath(path);
}

// A movie the Live Photo can be built from: readable, with a picture, and with every sample of its
// picture and sound inside the file. A file cut short keeps a movie box at its front whose samples run
// past its end, or loses the movie box at its end; the asset reader refuses both.
bool isUsableVideoFile(const std::string& path) {
    if (!isCompleteFile(path)) return false;
    const auto asset = AVURLAsset::URLAssetWithURL(path);
    if (!asset->isReadable() || asset->tracksWithMediaType(AVMediaTypeVideo).empty()) return false;
    const auto reader = AVAssetReader::assetReaderWithAsset(asset);
    if (!reader) return false;
    // Other track kinds, such as timed metadata, are skipped, so a defect in one of them does not
    // condemn a movie whose picture and sound are whole.
    for (const auto& track : asset->tracks()) {
        if (track->mediaType != AVMediaTypeVideo && track->mediaType != AVMediaTypeAudio) continue;
        // Samples passed through as they are: only where they lie is looked at, nothing is decoded.
        const auto output = AVAssetReaderTrackOutput::assetReaderTrackOutputWithTrack(track, std::nullopt);
        if (reader->canAddOutput(output)) reader->addOutput(output);
    }
    // Starting the reader is the actual test. It is cancelled right after, because the samples
    // themselves are not wanted, and the answer is kept in a local so that cancelling cannot alter
    // it.
    const bool readable = reader->startReading();
    reader->cancelReading();
    return readable;
}

// A null host is accepted and shows nothing, so callers can pass the result of locking a weak view
// directly.
void showStatusToast(const UIViewPtr& host, const std::string& text, bool success) {
    if (!host) return;
    host->addSubview(DownStatusView::initDownStatusInSuccessWithFrame(host->bounds(), success, 1, text));
}

}  // namespace

// --- Quota ------------------------------------------------------------------------------------------------

DownloadQuotaConfig DownloadQuotaConfig::current() {
    const auto& info = PublicUserInfo::getInfo();
    // The values are filled in by position, so their order here has to follow the field order of
    // the struct.
    return {info.paper_down_originnnum, info.paper_down_watchvideomnum, info.paper_down_intervalznum};
}

// Decides whether one download is free or must pass the gate. With originNum 2, watchVideoNum 1
// and intervalNum 3, calls 1 and 2 are free and call 3 is gated. Once countRequestedVideo has
// raised watchVideoNum to 1, calls 4 to 6 are free and raise intervalNum to 3; call 7 resets both
// counters and is gated again.
DownloadRoute PhotoDetailViewModel::passDownloadQuota(DownloadQuotaCounters& counters,
                                                      const DownloadQuotaConfig& config) {
    // Compared before the increment, so exactly originNum downloads pass before the flag goes up;
    // with originNum 0 the very first call raises it. Nothing here lowers the flag again.
    if (counters.freeNum == config.originNum) counters.isStartWatchVideoFlag = true;
    ++counters.freeNum;
    if (counters.isStartWatchVideoFlag) {
        // An interval of zero clears the counters on each call, so each download is gated as long
        // as watchVideoNum in the config is above zero.
        if (config.intervalNum == 0) counters.watchVideoNum = counters.intervalNum = 0;
        if (counters.intervalNum >= config.intervalNum) counters.watchVideoNum = counters.intervalNum = 0;
    }
    // Gate leaves watchVideoNum as it is. Until countRequestedVideo is called, the next download
    // is gated too.
    if (counters.isStartWatchVideoFlag && counters.watchVideoNum < config.watchVideoNum)
        return DownloadRoute::Gate;
    if (counters.isStartWatchVideoFlag) ++counters.intervalNum;
    return DownloadRoute::Free;
}

// To be called once per requested video, after passDownloadQuota has answered Gate. Before the
// free allowance is used up it changes nothing.
void PhotoDetailViewModel::countRequestedVideo(DownloadQuotaCounters& counters) {
    if (counters.isStartWatchVideoFlag) ++counters.watchVideoNum;
}

// --- Class operations
// ---------------------------------------------------------------------------------------

void PhotoDetailViewModel::tapCollectWithCollected(bool collected, const DodoRadaduSuperModelPtr& model,
                                                   const std::string& moduleType,
                                                   const std::string& moduleCode,
                                                   std::function<void(bool success)> completion) {
    if (!model || model->imgId.empty()) {
        // Answered through the main queue rather than in place, so the caller's completion does
        // not run before this call has returned.
        if (completion) DispatchQueue::main()->async([completion] { completion(false); });
        return;
    }
    NetworkManager::collectDisV3LivepaersWithObjectId(model->imgId, collected ? "1" : "0",
                                                      model->statDataTypeKey, model->comType, moduleType,
                                                      moduleCode, [completion](bool success) {
                                                          if (completion) completion(success);
                                                      });
}

// One key per item: the prefix keeps these entries apart from other settings. The setter and the
// getter both build the key here and so cannot drift apart.
std::string PhotoDetailViewModel::watchedKeyForImgId(const std::string& imgId) {
    return std::string(kWatchedKeyPrefix) + imgId;
}

void PhotoDetailViewModel::setCurrentImgIsWatchWithImgId(const std::string& imgId) {
    if (imgId.empty()) return;
    auto& defaults = NSUserDefaults::standardUserDefaults();
    defaults.setBool(true, watchedKeyForImgId(imgId));
    defaults.synchronize();
}

bool PhotoDetailViewModel::getCurrentImgIsWatchedWithImgId(const std::string& imgId) {
    // Mirrors the setter, which stores nothing for an empty id. For an item that was never marked,
    // boolForKey gives false.
    if (imgId.empty()) return false;
    return NSUserDefaults::standardUserDefaults().boolForKey(watchedKeyForImgId(imgId));
}

// Picks one of four keys, so the first use is remembered separately for still and live wallpapers,
// and for downloading and setting.
const char* PhotoDetailViewModel::singleLaunchKey(bool isStaticpaper, bool isSetting) {
    if (isStaticpaper) return isSetting ? kSettingStaticpaperKey : kDownloadStaticpaperKey;
    return isSetting ? kSettingLivepaperKey : kDownloadLivepaperKey;
}

void PhotoDetailViewModel::setSingleLaunchWithIsStaticpaper(bool isStaticpaper, bool isSetting) {
    NSUserDefaults::standardUserDefaults().setBool(true, singleLaunchKey(isStaticpaper, isSetting));
}

bool PhotoDetailViewModel::getSingleLaunchWithIsStaticpaper(bool isStaticpaper, bool isSetting) {
    return NSUserDefaults::standardUserDefaults().boolForKey(singleLaunchKey(isStaticpaper, isSetting));
}

// --- Properties -------------------------------------------------------------------------------------------

PhotoDetailViewModel::~PhotoDetailViewModel() = default;

// The finished video belongs to the item it was fetched for. Switching to another id forgets it,
// or the next tap would build the new item from the old movie; setting the same id again keeps it
// for reuse.
void PhotoDetailViewModel::setImgId(const std::string& imgId) {
    if (imgId != imgId_) {
        isDownloadFinish_ = false;
        videoPathURL_.reset();
    }
    imgId_ = imgId;
}

// Saves are told apart by source URL alone, so the same picture cannot be saved twice at the same
// time even when asked for by different hosts.
bool PhotoDetailViewModel::isStaticSaveRunning(const std::string& sourceUrl) const {
    return std::find(staticSavesRunning_.begin(), staticSavesRunning_.end(), sourceUrl) !=
           staticSavesRunning_.end();
}

// --- Gate -------------------------------------------------------------------------------------------------

bool PhotoDetailViewModel::tapDownloadBtnActionWithIsSetting(bool setting, const std::string& imgId,
                                                             const std::string& url, const UIViewPtr& host,
                                                             const UIViewControllerPtr& controller,
                                                             const UIViewPtr& lottieView) {
    return tapCombineDownloadBtnActionWithIsSetting(setting, imgId, url, host, controller, lottieView, false);
}

bool PhotoDetailViewModel::tapStaticPaperDownloadBtnActionWithIsSetting(
    bool setting, const std::string& imgId, const UIViewPtr& host, const UIViewControllerPtr& controller,
    const UIViewPtr& lottieView, const std::string& sourecUrlStr) {
    // Checked before any field is written, so a refused tap leaves the fields of the request under
    // way untouched.
    if (isDownloadRunning() || isStaticSaveRunning(sourecUrlStr)) return false;
    isStaticPaperFlag = true;
    sourceUrlStr = sourecUrlStr;
    return tapCombineDownloadBtnActionWithIsSetting(setting, imgId, "", host, controller, lottieView, true);
}

// Common entry for both kinds. True means that the tap was accepted, not that a download has
// begun: with the gate on, the download starts later from unlockDownload.
bool PhotoDetailViewModel::tapCombineDownloadBtnActionWithIsSetting(
    bool setting, const std::string& imgId, const std::string& url, const UIViewPtr& host,
    const UIViewControllerPtr& controller, const UIViewPtr& lottieView, bool isStaticpaper) {
    if (isDownloadRunning() || (isStaticpaper && isStaticSaveRunning(sourceUrlStr))) return false;
    isStaticPaperFlag = isStaticpaper;
    isSetting = setting;
    rootVC = controller;
    setImgId(imgId);
    imgUrl = url;
    superView = host;
    lottieLoadingView = lottieView;

    const auto& info = PublicUserInfo::getInfo();
    const bool gateOn = isStaticPaperFlag ? info.staticpaperdolwnpear : info.livepapersdolwnloawdpear;
    const long type =
        long(isStaticPaperFlag ? info.staticpapersdolwnvideotype : info.livepapersdolwnvideotype);
    // With the gate switched off for this kind the download starts at once, and the caller gets
    // its answer.
    if (!gateOn) return executeDownloadLivePhotoWithIsDirectly(false);

    // Types 0, 2 and 4 put a prompt in front of the video when there is a host to show it on; 1, 3
    // and 5 go straight to the video. The pairs 0 and 1, 2 and 3, 4 and 5 lead to the same network
    // in downShowVideoWithVideoType.
    if ((type == 0 || type == 2 || type == 4) && host) {
        auto prompt = DownVideoView::initWithFrame(UIScreen::mainScreen().bounds(), isSetting);
        host->addSubview(prompt);
        // The prompt's block holds the view model weakly, so a prompt left on screen does not keep
        // it alive; a tap after it is gone does nothing.
        std::weak_ptr<PhotoDetailViewModel> weak = weak_from_this();
        prompt->setTapSeeVideoBtnActionBlock([weak, type](bool) {
            if (auto self = weak.lock()) self->downShowVideoWithVideoType(type);
        });
        return true;
    }
    downShowVideoWithVideoType(type);
    return true;
}

void PhotoDetailViewModel::downShowVideoWithVideoType(long type) {
    // Checked again because the prompt may be tapped long after it was shown, when another
    // download has started.
    if (isDownloadRunning()) return;
    const auto controller = rootVC.lock();
    const auto& info = PublicUserInfo::getInfo();
    // The view model must be owned by a shared_ptr, since shared_from_this throws otherwise. The
    // ad objects receive that pointer as their delegate.
    auto self = shared_from_this();
    if (type == 0 || type == 1) {
        // The Pangle video is shown from the host controller; without one there is nothing to show it on.
        if (!controller) return;
        QVAnalysisMgr::qvUmengClickEvent(
            isStaticPaperFlag ? "TotalStaticpaperDetailEvent" : "TotalLivepaperDetailEvent",
            "请求激励广告的次数");
        if (!buadVideo) {
            buadVideo = std::make_shared<QVBuadVideo>();
            buadVideo->delegate = std::static_pointer_cast<QVBuadVideoDelegate>(self);
        }
        // Live wallpapers use one slot for both actions, while still wallpapers have separate
        // slots for setting and downloading.
        const std::string slot = !isStaticPaperFlag ? info.buadLivePaperDownVideoId
                                 : isSetting        ? info.staticpaper_selt_bualdvideoId
                                                    : info.staticpaper_dolwnlolad_bualdvideoId;
        // Raised before the video is requested, because the delegate methods discard an answer
        // that arrives while nothing is pending, even one given from inside the show call.
        videoPending_ = true;
        fallbackRequested_ = false;
        buadVideo->showQVBuadVideoWithId(slot, controller);
    } else if (type == 2 || type == 3) {
        if (!controller) return;
        if (!abuVideoMgr) {
            abuVideoMgr = std::make_shared<ABUVideoMgr>();
            abuVideoMgr->delegate = std::static_pointer_cast<ABUVideoMgrDelegate>(self);
        }
        videoPending_ = true;
        fallbackRequested_ = false;
        abuVideoMgr->abuVideoMgrShowWithId(info.abualdpaperdownvideoid, controller);
    } else {
        // 4, 5 and every type no network is known for: the AdMob video, which always answers.
        if (!admobVideo) {
            admobVideo = std::make_shared<QVAdmobVideo>();
            admobVideo->delegate = std::static_pointer_cast<QVAdmobVideoDelegate>(self);
        }
        videoPending_ = true;
        fallbackRequested_ = false;
        admobVideo->showAdmobRewardAdWithAdId(info.aldmobpaperdownvideoid);
    }
    if (setVideoFlagBlock) setVideoFlagBlock(true);
}

// Closing the video counts as having watched it, and a failure hands over to AdMob. Once that
// fallback has been requested, late answers from this network are ignored, so they can neither
// unlock the download nor request a second fallback.
void PhotoDetailViewModel::buadVideoDelegateFailOrClose(bool isClose) {
    if (!videoPending_ || fallbackRequested_) return;
    if (isClose)
        unlockDownload();
    else
        fallBackToAdmob();
}

void PhotoDetailViewModel::ABUVideoMgrDelegateRewardVideoIsFail(bool isFail, bool isCloseGetReward) {
    if (!videoPending_ || fallbackRequested_) return;
    // The reward is tested first, so an answer that carries both a reward and a failure still
    // unlocks the download.
    if (isCloseGetReward)
        unlockDownload();
    else if (isFail)
        fallBackToAdmob();
    else
        videoPending_ = false;  // closed before the reward: the user chose not to download
}

// Both flags are ignored: while a video is pending, the first answer unlocks the download, failure
// included. It serves as the last resort after the other networks, so fallbackRequested_ is not
// tested here.
void PhotoDetailViewModel::admobVideoDelegateRewardVideoIsFail(bool, bool) {
    if (!videoPending_) return;
    unlockDownload();
}

// Keeps videoPending_ raised, since the request is still open and AdMob's answer is now the one
// that settles it. The ad id differs from the one used when AdMob is the chosen network.
void PhotoDetailViewModel::fallBackToAdmob() {
    fallbackRequested_ = true;
    if (!admobVideo) {
        admobVideo = std::make_shared<QVAdmobVideo>();
        admobVideo->delegate = std::static_pointer_cast<QVAdmobVideoDelegate>(shared_from_this());
    }
    admobVideo->showAdmobRewardAdWithAdId(PublicUserInfo::getInfo().aldmobVideoId);
}

// The flags are cleared before the download starts, so a second answer to the same video finds
// nothing pending and cannot start another.
void PhotoDetailViewModel::unlockDownload() {
    videoPending_ = false;
    fallbackRequested_ = false;
    if (setVideoFlagBlock) setVideoFlagBlock(false);
    executeDownloadLivePhotoWithIsDirectly(false);
}

// --- One download
// -------------------------------------------------------------------------------------------

bool PhotoDetailViewModel::saveStaticImageWithSourceUrl(const std::string& sourceUrl, const UIViewPtr& host,
                                                        const UIViewControllerPtr& controller,
                                                        std::function<void(bool saved)> completion) {
    isStaticPaperFlag = true;
    sourceUrlStr = sourceUrl;
    superView = host;
    rootVC = controller;
    // Handed over through a member because the execute step takes no completion. That step moves
    // it into the save it creates; if the save is refused, the line after the call drops it
    // uncalled, so it cannot attach itself to a later save. A caller that gets false must not wait
    // for the completion.
    pendingCompletion_ = std::move(completion);
    // Started directly, so the item is neither marked as watched nor counted as a first use.
    const bool started = executeDownloadLivePhotoWithIsDirectly(true);
    pendingCompletion_ = nullptr;
    return started;
}

// Turns the shared fields into a job and asks for album access. A still save is refused while the
// same URL is being saved, a live one while any live job exists; a save of one kind does not block
// the other here.
bool PhotoDetailViewModel::executeDownloadLivePhotoWithIsDirectly(bool isDirectly) {
    if (isStaticPaperFlag ? isStaticSaveRunning(sourceUrlStr) : live_ != nullptr) return false;
    // Passing false only lowers the stop flag left by an earlier stop. Without this,
    // createLivePhoto would end the new job silently.
    stopExecuteDownloadLivePhoto(false);
    if (!isDirectly) {
        setCurrentImgIsWatchWithImgId(imgId_);
        setSingleLaunchWithIsStaticpaper(isStaticPaperFlag, isSetting);
    }
    std::weak_ptr<PhotoDetailViewModel> weak = weak_from_this();

    if (isStaticPaperFlag) {
        auto save = std::make_shared<StaticSave>();
        save->sourceUrl = sourceUrlStr;
        save->superView = superView;
        save->rootVC = rootVC;
        save->lottieView = lottieLoadingView;
        save->isAvatar = isAvatar;
        save->completion = std::move(pendingCompletion_);
        // Recorded before album access is asked for, so a second tap during the system prompt is
        // refused. staticSaveEnded takes the entry out again.
        staticSavesRunning_.push_back(save->sourceUrl);
        ImgMgr::getAuthorizationStatusAlbumWithAuthorized([weak, save](bool granted) {
            auto self = weak.lock();
            if (!self) return;
            if (!granted) {
                self->staticSaveEnded(save, false);
                return;
            }
            self->startStaticSave(save);
        });
        return true;
    }

    auto job = std::make_shared<LiveJob>();
    job->imgId = imgId_;
    job->imgUrl = imgUrl;
    job->isSetting = isSetting;
    job->superView = superView;
    job->rootVC = rootVC;
    job->lottieView = lottieLoadingView;
    // A build from the kept video sends no request, so this copy is the address that failureRecord
    // reports in that case.
    job->downloadUrl = downloadUrlStr;
    // Must be set before the authorization call, whose callback gives up when live_ is not this
    // job.
    live_ = job;
    ImgMgr::getAuthorizationStatusAlbumWithAuthorized([weak, job](bool granted) {
        auto self = weak.lock();
        if (!self || self->live_ != job) return;
        if (!granted) {
            self->liveFailed(job);
            return;
        }
        self->getAuthorizedToExecuteDownloadLivePhoto();
    });
    return true;
}

// True abandons the live download and leaves the flag raised until the next execute; false merely
// lowers it. Still saves under way are not affected.
void PhotoDetailViewModel::stopExecuteDownloadLivePhoto(bool stop) {
    isStopExecuteDownFlag = stop;
    if (!stop) return;
    if (lottieLoadingView) QVLottieMgr::hiddenLottieLoadingViewWithLottieView(lottieLoadingView);
    // The download under way is let go: what is already fetching still lands on disk, but nothing
    // more is built, saved or shown for it.
    endLive();
}

// --- Static path
// --------------------------------------------------------------------------------------------

void PhotoDetailViewModel::startStaticSave(const std::shared_ptr<StaticSave>& save) {
    if (auto host = save->superView.lock(); host && save->lottieView) {
        std::weak_ptr<UIView> weakHost = host;
        DispatchQueue::main()->async([weakHost, loader = save->lottieView] {
            if (auto view = weakHost.lock())
                QVLottieMgr::addPaperDetailLoadingLottieLoadingWithLottieView(loader, view->bounds(), view);
        });
    }
    // Refused through staticSaveEnded rather than by a plain return, so that the URL leaves the
    // running list, the loader goes and the completion is told.
    if (!WebImageManager::isLoadableURL(save->sourceUrl)) {
        staticSaveEnded(save, false);
        return;
    }
    const std::string folder = folderUnderSearchPath(kStaticDownloadFolder);
    if (!FileToolMgr::judgePathFile(folder))
        NSFileManager::defaultManager().createDirectoryAtPath(folder, true);

    std::weak_ptr<PhotoDetailViewModel> weak = weak_from_this();
    NetworkManager::downloadSRC(
        save->sourceUrl, folder, nullptr,
        [weak, save, folder](const std::string& filePath, const NSError* error) {
            auto self = weak.lock();
            if (!self) return;
            if (error || filePath.empty()) {
                self->staticSaveEnded(save, false);
                return;
            }
            const auto image = UIImage::imageWithContentsOfFile(filePath);
            if (!image) {
                // A file that is no picture would be found again by every later tap: it goes.
                removeFileInFolder(filePath, folder);
                self->staticSaveEnded(save, false);
                return;
            }
            // The album write reports back later, so the result is moved to the main queue before
            // staticSaveEnded touches any view.
            UIImageWriteToSavedPhotosAlbum(
                image, [weak, save](const UIImagePtr&, const std::optional<NSError>& err) {
                    const bool saved = !err.has_value();
                    DispatchQueue::main()->async([weak, save, saved] {
                        if (auto self = weak.lock()) self->staticSaveEnded(save, saved);
                    });
                });
        },
        NetDataMgr::DownloadKind::Picture);
}

// The one way a still save ends while the view model lives. The URL is released before the
// completion runs, so the completion may start the same save again, and the completion is called
// even if the host view is gone.
void PhotoDetailViewModel::staticSaveEnded(const std::shared_ptr<StaticSave>& save, bool saved) {
    if (auto it = std::find(staticSavesRunning_.begin(), staticSavesRunning_.end(), save->sourceUrl);
        it != staticSavesRunning_.end())
        staticSavesRunning_.erase(it);
    if (save->lottieView) QVLottieMgr::removeLottieLoadingViewWithLottieView(save->lottieView);
    if (save->completion) {
        // Moved to a local and cleared first, so the completion cannot be reached a second time
        // through the save.
        auto completion = std::move(save->completion);
        save->completion = nullptr;
        completion(saved);
    }
    const auto host = save->superView.lock();
    if (!host) return;
    if (!saved) {
        showStatusToast(host, kDownloadFailedText, false);
        return;
    }
    if (!save->isAvatar) {
        host->addSubview(DownStatusView::initDownStatusCombainWithFrame(host->bounds(), save->rootVC.lock(),
                                                                        save->sourceUrl));
        return;
    }
    auto card = ShareCustomizeView::initWithFrame(UIScreen::mainScreen().bounds());
    host->addSubview(card);
    card->createShareStatusWithIsSave(true);
    // Held weakly, because the card may be removed with its host before the delay is over.
    std::weak_ptr<ShareCustomizeView> weakCard = card;
    DispatchQueue::main()->after(kAvatarCardSeconds, [weakCard] {
        if (auto view = weakCard.lock()) {
            view->setHidden(true);
            view->removeFromSuperview();
        }
    });
}

// --- Live path
// ----------------------------------------------------------------------------------------------

void PhotoDetailViewModel::getAuthorizedToExecuteDownloadLivePhoto() {
    const auto job = live_;
    if (!job) return;
    if (auto host = job->superView.lock(); host && job->lottieView) {
        std::weak_ptr<UIView> weakHost = host;
        DispatchQueue::main()->async([weakHost, loader = job->lottieView, setting = job->isSetting] {
            auto view = weakHost.lock();
            if (!view) return;
            if (setting)
                QVLottieMgr::addSettinglLottieLoadingWithLottieView(loader, view->bounds(), view);
            else
                QVLottieMgr::addLivePaperDownLoadingWithLottieView(loader, view);
        });
    }
    // Reuses the movie already fetched for this item and skips both the request and the download.
    // The id is compared because the view model may have moved to another item while album access
    // was being asked for.
    if (imgId_ == job->imgId && isDownloadFinish_ && videoPathURL_) {
        if (isUsableVideoFile(videoPathURL_->path())) {
            job->videoFile = videoPathURL_->path();
            createLivePhoto(videoPathURL_);
            return;
        }
        // The item's video was cut short or damaged on disk since: it goes and is fetched again now.
        job->videoFile = videoPathURL_->path();
        // deleteVideoFile reads the path from the job and also resets videoPathURL_, which is why
        // the path is copied into the job first. It is cleared afterwards because the job has no
        // file until the new fetch ends.
        deleteVideoFile(*job);
        job->videoFile.clear();
    }
    executeWallpapersRequest();
}

void PhotoDetailViewModel::executeWallpapersRequest() {
    const auto job = live_;
    if (!job) return;
    if (job->imgId.empty()) {
        liveFailed(job);
        return;
    }
    std::weak_ptr<PhotoDetailViewModel> weak = weak_from_this();
    NetworkManager::getWallpapersDownloadWithWithImgId(
        job->imgId,
        [weak, job](const nlohmann::json& answer) {
            auto self = weak.lock();
            if (!self || self->live_ != job) return;
            // For an answer that is not an object, the end iterator stands in for "not found", so
            // one check below covers a wrong type and a missing key. The expected shape is
            // {"data": {"videoUrl": "..."}}; anything else fails the job.
            const auto data = answer.is_object() ? answer.find("data") : answer.end();
            const nlohmann::json* videoUrl = nullptr;
            if (data != answer.end() && data->is_object() && !data->empty()) {
                if (auto it = data->find("videoUrl"); it != data->end()) videoUrl = &*it;
            }
            if (!videoUrl || !videoUrl->is_string() || !ToolMgr::qvIsHaveString(videoUrl)) {
                self->liveFailed(job);
                return;
            }
            // Copied out here because videoUrl points into the answer, which is only borrowed for
            // the length of this callback.
            job->downloadUrl = videoUrl->get<std::string>();
            self->downloadUrlStr = job->downloadUrl;
            DispatchQueue::main()->async([weak, job] {
                // Tested again after the hop to the main queue, as the job may have been stopped
                // in between.
                auto self = weak.lock();
                if (self && self->live_ == job) self->executeWallpapersDownloadAndSave(job->downloadUrl);
            });
        },
        [weak, job](const NSError&) {
            auto self = weak.lock();
            if (self && self->live_ == job) self->liveFailed(job);
        });
}

void PhotoDetailViewModel::executeWallpapersDownloadAndSave(const std::string& videoUrl) {
    const auto job = live_;
    if (!job) return;
    // The kept video is forgotten before a new fetch, so a failed fetch does not leave the item
    // marked as finished. If the screen has moved on, the state belongs to another item and is
    // left alone.
    if (imgId_ == job->imgId) {
        isDownloadFinish_ = false;
        videoPathURL_.reset();
    }
    job->downloadUrl = videoUrl;
    if (!WebImageManager::isLoadableURL(videoUrl)) {
        liveFailed(job);
        return;
    }
    const std::string folder = folderUnderSearchPath(kLiveDownloadFolder);
    if (!FileToolMgr::judgePathFile(folder))
        NSFileManager::defaultManager().createDirectoryAtPath(folder, true);

    // A file of an earlier fetch would be handed back as it is: one that was cut short goes first, so
    // that this tap fetches it afresh and builds from the whole file.
    const std::string cached =
        stringByAppendingPathComponent(folder, NetDataMgr::localFileNameForURL(videoUrl));
    if (NSFileManager::defaultManager().fileExistsAtPath(cached) && !isUsableVideoFile(cached))
        removeFileInFolder(cached, folder);

    std::weak_ptr<PhotoDetailViewModel> weak = weak_from_this();
    NetworkManager::downloadSRC(
        videoUrl, folder, nullptr,
        [weak, job](const std::string& filePath, const NSError* error) {
            auto self = weak.lock();
            if (!self) return;
            const bool ok = !error && !filePath.empty();
            // A finished fetch is kept for the item even when the host has let the download go.
            if (ok && self->imgId_ == job->imgId) {
                self->isDownloadFinish_ = true;
                self->videoPathURL_ = NSURL::fileURLWithPath(filePath);
            }
            // Placed after the file has been recorded for the item: a stopped job builds nothing,
            // but the next tap on the item can use the movie without fetching it.
            if (self->live_ != job) return;
            if (!ok) {
                self->liveFailed(job);
                return;
            }
            job->videoFile = filePath;
            DispatchQueue::main()->async([weak, job, filePath] {
                auto self = weak.lock();
                if (self && self->live_ == job) self->createLivePhoto(NSURL::fileURLWithPath(filePath));
            });
        },
        NetDataMgr::DownloadKind::Video);
}

// Checks the movie, then obtains a still picture for it. After a stop it ends without a message,
// whereas a missing or empty file is reported as a failure.
void PhotoDetailViewModel::createLivePhoto(const std::optional<NSURL>& videoFile) {
    const auto job = live_;
    if (!job) return;
    if (isStopExecuteDownFlag) {
        endLive();
        return;
    }
    if (!videoFile || !isCompleteFile(videoFile->path())) {
        if (imgId_ == job->imgId) {
            isDownloadFinish_ = false;
            videoPathURL_.reset();
        }
        liveFailed(job);
        return;
    }
    job->videoFile = videoFile->path();
    // The pair files are shared by every host; a build already running elsewhere refuses this one.
    if (ImgMgr::isBuildingLivePhoto()) {
        liveFailed(job);
        return;
    }
    // Without a usable picture address the build starts at once with no still, the same as when
    // the picture fails to load or comes too late.
    if (!WebImageManager::isLoadableURL(job->imgUrl)) {
        buildWithStill(job, nullptr);
        return;
    }
    std::weak_ptr<PhotoDetailViewModel> weak = weak_from_this();
    job->stillView = std::make_shared<UIImageView>();
    WebImage::setImage(
        *job->stillView, job->imgUrl, nullptr,
        [weak, job](const UIImagePtr& image, const NSError*, WebImageCacheType, const std::string&) {
            if (auto self = weak.lock()) self->buildWithStill(job, image);
        });
    // A picture that does not come in time is not waited for: the movie's own frame serves.
    DispatchQueue::main()->after(kStillWaitSeconds, [weak, job] {
        if (auto self = weak.lock()) self->buildWithStill(job, nullptr);
    });
}

void PhotoDetailViewModel::buildWithStill(const std::shared_ptr<LiveJob>& job, const UIImagePtr& still) {
    if (job->stillTaken || live_ != job) return;
    // Set before the load is cancelled, so a callback set off by the cancelling itself is turned
    // away at the top.
    job->stillTaken = true;
    if (job->stillView) WebImage::cancelCurrentImageLoad(*job->stillView);
    if (isStopExecuteDownFlag) {
        endLive();
        return;
    }
    std::weak_ptr<PhotoDetailViewModel> weak = weak_from_this();
    ImgMgr::loadVideoInFlashingPhotoWithVideoURLVideoThumbnail(
        NSURL::fileURLWithPath(job->videoFile), still,
        [weak, job](const PHLivePhotoPtr&, const nlohmann::json&, bool isHasAudio) {
            // Only the first answer of a build saves.
            if (job->saveStarted) return;
            job->saveStarted = true;
            DispatchQueue::main()->async([weak, job, isHasAudio] {
                auto self = weak.lock();
                if (self && self->live_ == job) self->exportLivePhotoToAlbumWithIsHasAudio(isHasAudio);
            });
        },
        [weak, job](bool) {
            DispatchQueue::main()->async([weak, job] {
                auto self = weak.lock();
                if (!self || self->live_ != job) return;
                // A file the pair cannot be built from would fail the same way next time: fetch it anew.
                self->deleteVideoFile(*job);
                self->liveFailed(job);
            });
        });
}

void PhotoDetailViewModel::exportLivePhotoToAlbumWithIsHasAudio(bool isHasAudio) {
    const auto job = live_;
    if (!job) return;
    std::weak_ptr<PhotoDetailViewModel> weak = weak_from_this();
    // The job travels with the callback instead of being read from live_ on return, so the result
    // of an abandoned export cannot be taken for that of a newer job.
    ImgMgr::exportLivePhotoInFlashingPhotoWithSuccessBlock([weak, job, isHasAudio](bool saved) {
        DispatchQueue::main()->async([weak, job, saved, isHasAudio] {
            if (auto self = weak.lock()) self->liveResult(job, saved, isHasAudio);
        });
    });
}

// Closes a job whose export has answered. The job is ended last, after the outcome is shown, which
// keeps a new live download from starting in the middle.
void PhotoDetailViewModel::liveResult(const std::shared_ptr<LiveJob>& job, bool saved, bool isHasAudio) {
    if (live_ != job) return;
    if (job->lottieView) QVLottieMgr::hiddenLottieLoadingViewWithLottieView(job->lottieView);
    if (!saved) {
        SVProgressHUDCategory::SVProgressHUDShowRoundRectMsg(kDownloadFailedText, nullptr);
        failureRecord(*job);
        endLive();
        return;
    }
    // A Live Photo saved without sound still counts as a success for the user, but it is reported
    // like a failure and its movie is deleted, so the next tap fetches the file again.
    if (!isHasAudio) failureRecord(*job);
    liveSuccessDisplay(*job);
    endLive();
}

void PhotoDetailViewModel::liveSuccessDisplay(const LiveJob& job) {
    const auto host = job.superView.lock();
    if (!host) return;
    if (!job.isSetting) {
        host->addSubview(
            DownStatusView::initDownStatusCombainWithFrame(host->bounds(), job.rootVC.lock(), job.imgUrl));
        return;
    }
    // The tutorial gives way to a short toast once the reminder has been turned off.
    if (NSUserDefaults::standardUserDefaults().boolForKey(kSettingTutorialNoRemindKey)) {
        showStatusToast(host, kDownloadSucceededText, true);
        return;
    }
    // The tutorial goes on the key window's root view rather than on the host, so with no window
    // or root controller nothing is shown, although the save has succeeded.
    UIWindow* window = UIWindow::keyWindow();
    const auto root = window ? window->rootViewController() : nullptr;
    if (!root) return;
    auto tutorial = SettingTutorialView::initWithFrame(UIScreen::mainScreen().bounds());
    root->view()->addSubview(tutorial);
    tutorial->createSettingTutorialUIWithRootVC(job.rootVC.lock());
}

// Removes the file and forgets the kept path together, so that isDownloadFinish_ does not point to
// a deleted movie. An empty path, as in a job that has fetched nothing, removes no file.
void PhotoDetailViewModel::deleteVideoFile(const LiveJob& job) {
    removeFileInFolder(job.videoFile, folderUnderSearchPath(kLiveDownloadFolder));
    if (imgId_ == job.imgId) {
        isDownloadFinish_ = false;
        videoPathURL_.reset();
    }
}

void PhotoDetailViewModel::failureRecord(const LiveJob& job) {
    deleteVideoFile(job);
    NetworkManager::recordDownloadFailWithPaperId(job.imgId, job.downloadUrl, job.imgUrl);
    // The parts are joined into one string: id "7", picture "p" and video "v" give "7:p&&&v".
    QVAnalysisMgr::qvUmengClickEvent(kLiveDownFailEvent,
                                     job.imgId + ":" + job.imgUrl + "&&&" + job.downloadUrl);
}

// Ends a job that failed before its export. A stale job is ignored, so it cannot hide the loader
// or end the download of a newer one.
void PhotoDetailViewModel::liveFailed(const std::shared_ptr<LiveJob>& job) {
    if (live_ != job) return;
    if (job->lottieView) QVLottieMgr::hiddenLottieLoadingViewWithLottieView(job->lottieView);
    if (!isStopExecuteDownFlag) showStatusToast(job->superView.lock(), kDownloadFailedText, false);
    endLive();
}

// Cancels no transfer. Callbacks still on their way find that live_ is no longer their job and
// stop there, and a new live download may start at once.
void PhotoDetailViewModel::endLive() {
    live_.reset();
}
