#pragma once
// The download object of a detail screen: the free-download quota rule, the rewarded-video gate, the
// photo-library permission, the static image save and the live road (download address, video fetch,
// Live Photo pair, library save), ending with a result pop-up or toast. Also the class operations for
// the live favourite request, the watched marker and the per-launch download flags.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Advertising/ABUVideoMgr.hpp"
#include "Advertising/QVAdmobVideo.hpp"
#include "Advertising/QVBuadVideo.hpp"
#include "Backend/DodoRadaduSuperModel.hpp"
#include "Backend/NetDataMgr.hpp"
#include "Foundation/NSStringUtils.hpp"
#include "Graphics/UIImage.hpp"
#include "UIKit/UIView.hpp"
#include "UIKit/UIViewController.hpp"

class PhotoDetailViewModel;
using PhotoDetailViewModelPtr = std::shared_ptr<PhotoDetailViewModel>;

// The free-download counters a host screen keeps (all start at 0 / NO with the screen).
struct DownloadQuotaCounters {
    int freeNum = 0;                     // download taps so far on this screen
    bool isStartWatchVideoFlag = false;  // the quota is active; never cleared
    int watchVideoNum = 0;               // rewarded videos requested in the current cycle
    int intervalNum = 0;                 // free downloads made in the current cycle after its videos
};

// The configuration numbers the quota rule reads.
struct DownloadQuotaConfig {
    int originNum = 0;      // paper_down_originnnum: free downloads before the quota starts
    int watchVideoNum = 0;  // paper_down_watchvideomnum: videos per cycle
    int intervalNum = 0;    // paper_down_intervalznum: free downloads per cycle after its videos
    // The server configuration's values now.
    static DownloadQuotaConfig current();
};

enum class DownloadRoute {
    Gate,  // through the download gate (a rewarded video unless the gate's switch is off)
    Free,  // a direct download at once
};

class PhotoDetailViewModel : public QVBuadVideoDelegate,
                             public QVAdmobVideoDelegate,
                             public ABUVideoMgrDelegate,
                             public std::enable_shared_from_this<PhotoDetailViewModel> {
public:
    // Folders under Documents/SearchWallpapersPath.
    static constexpr const char* kLiveDownloadFolder = "PhotoDetailDownload";
    static constexpr const char* kStaticDownloadFolder = "StaticPhotoDetailDownload";
    // Per-launch flags of gated downloads (reset by the start-up sequence).
    static constexpr const char* kDownloadLivepaperKey = "DownloadLivepaperUserDefault";
    static constexpr const char* kSettingLivepaperKey = "SettingLivepaperUserDefault";
    static constexpr const char* kDownloadStaticpaperKey = "DownloadStaticpaperUserDefault";
    static constexpr const char* kSettingStaticpaperKey = "SettingStaticpaperUserDefault";
    // Prefix of the watched marker of an item: "watched-<id>".
    static constexpr const char* kWatchedKeyPrefix = "watched-";
    static constexpr const char* kSettingTutorialNoRemindKey = "settingTutorialNoRemindUserDefault";
    static constexpr const char* kLiveDownFailEvent = "UmengLivepaperDownFailEvent";
    static constexpr const char* kDownloadFailedText = "下载失败";
    static constexpr const char* kDownloadSucceededText = "下载成功";
    static constexpr const char* kSavedToAlbumText = "已保存到相册";
    // Seconds the fallback still may take to arrive before the movie's own frame is used alone.
    static constexpr double kStillWaitSeconds = 10;
    // Seconds the avatar's "已保存到相册" card stays.
    static constexpr double kAvatarCardSeconds = 1.0;

    static PhotoDetailViewModelPtr create() { return std::make_shared<PhotoDetailViewModel>(); }
    PhotoDetailViewModel() = default;
    ~PhotoDetailViewModel() override;

    // --- Class operations ---------------------------------------------------------------------------------
    // The live favourite request (type "1" when collected, "0" when not). The completion (optional) gets
    // YES only for an answer whose "code" is 0, on the main queue, so the caller can revert on NO.
    static void tapCollectWithCollected(bool collected, const DodoRadaduSuperModelPtr& model,
                                        const std::string& moduleType, const std::string& moduleCode,
                                        std::function<void(bool success)> completion = nullptr);
    // The watched marker of an item, stored under "watched-<id>"; an empty id stores nothing.
    static void setCurrentImgIsWatchWithImgId(const std::string& imgId);
    static bool getCurrentImgIsWatchedWithImgId(const std::string& imgId);
    static std::string watchedKeyForImgId(const std::string& imgId);
    // The per-launch flag of a gated download of that kind.
    static void setSingleLaunchWithIsStaticpaper(bool isStaticpaper, bool isSetting);
    static bool getSingleLaunchWithIsStaticpaper(bool isStaticpaper, bool isSetting);
    static const char* singleLaunchKey(bool isStaticpaper, bool isSetting);

    // The free-download quota rule, run by the host on every tap of its download button (after its
    // analytics and action report): counts the tap and says whether it goes through the gate.
    static DownloadRoute passDownloadQuota(DownloadQuotaCounters& counters,
                                           const DownloadQuotaConfig& config);
    static DownloadRoute passDownloadQuota(DownloadQuotaCounters& counters) {
        return passDownloadQuota(counters, DownloadQuotaConfig::current());
    }
    // What the host's setVideoFlagBlock does with YES: one more video of the cycle while the quota is on.
    static void countRequestedVideo(DownloadQuotaCounters& counters);

    // --- Properties ---------------------------------------------------------------------------------------
    // YES right after a rewarded video was requested; NO right before the download a video unlocked.
    std::function<void(bool)> setVideoFlagBlock;
    // Kept for the hosts; never called.
    std::function<void()> downloadSuccessBlock;
    bool isStaticPaperFlag = false;
    std::string sourceUrlStr;
    bool isAvatar = false;
    bool isSetting = false;
    std::string imgUrl;
    std::string downloadUrlStr;
    // Held weakly: leaving the host releases it, and a download that ends afterwards shows nothing.
    std::weak_ptr<UIViewController> rootVC;
    std::weak_ptr<UIView> superView;
    UIViewPtr lottieLoadingView;
    bool isStopExecuteDownFlag = false;
    std::shared_ptr<QVBuadVideo> buadVideo;
    std::shared_ptr<QVAdmobVideo> admobVideo;
    std::shared_ptr<ABUVideoMgr> abuVideoMgr;

    // The item's id; setting another id forgets the downloaded video (isDownloadFinish NO).
    const std::string& imgId() const { return imgId_; }
    void setImgId(const std::string& imgId);
    // The video of imgId lies complete at videoPathURL.
    bool isDownloadFinish() const { return isDownloadFinish_; }
    const std::optional<NSURL>& videoPathURL() const { return videoPathURL_; }

    // A live download is running or a rewarded video was requested and has not ended: a further gate
    // or live download is refused until it ends.
    bool isDownloadRunning() const { return live_ != nullptr || videoPending_; }
    // A static save of that address is running.
    bool isStaticSaveRunning(const std::string& sourceUrl) const;

    // --- Entries ------------------------------------------------------------------------------------------
    // Live download through the gate. Refused (NO) while a download of this object runs.
    bool tapDownloadBtnActionWithIsSetting(bool isSetting, const std::string& imgId,
                                           const std::string& imgUrl, const UIViewPtr& superView,
                                           const UIViewControllerPtr& rootVC, const UIViewPtr& lottieView);
    // Static download through the gate.
    bool tapStaticPaperDownloadBtnActionWithIsSetting(bool isSetting, const std::string& imgId,
                                                      const UIViewPtr& superView,
                                                      const UIViewControllerPtr& rootVC,
                                                      const UIViewPtr& lottieView,
                                                      const std::string& sourecUrlStr);
    // The download gate itself.
    bool tapCombineDownloadBtnActionWithIsSetting(bool isSetting, const std::string& imgId,
                                                  const std::string& imgUrl, const UIViewPtr& superView,
                                                  const UIViewControllerPtr& rootVC,
                                                  const UIViewPtr& lottieView, bool isStaticpaper);
    // One download with the properties set now (YES: a free download, no watched bookkeeping). A static
    // save keeps the address, views and controller of this call, so two may run at once; a live
    // download while one runs, or a static save of an address being saved, is refused (NO).
    bool executeDownloadLivePhotoWithIsDirectly(bool isDirectly);
    // The direct static save with its own address, host view (may be null: nothing shown) and
    // controller, as the couple-set screen makes two at once. completion (optional) gets whether the
    // image reached the photo library, on the main queue, once the save has ended; it is not called
    // when the save is refused (NO).
    bool saveStaticImageWithSourceUrl(const std::string& sourceUrl, const UIViewPtr& superView,
                                      const UIViewControllerPtr& rootVC,
                                      std::function<void(bool saved)> completion = nullptr);
    // YES: the host is left; a live download under way builds and shows nothing. YES also hides the loader.
    void stopExecuteDownloadLivePhoto(bool stop);

    // --- Rewarded-video outcomes
    // ----------------------------------------------------------------------------
    void buadVideoDelegateFailOrClose(bool isClose) override;
    void ABUVideoMgrDelegateRewardVideoIsFail(bool isFail, bool isCloseGetReward) override;
    void admobVideoDelegateRewardVideoIsFail(bool isFail, bool isCloseGetReward) override;

    // --- Steps (public for the hosts' tests)
    // ------------------------------------------------------------------ Requests the rewarded video of the
    // type (0/1 Pangle, 2/3 mediation, 4/5 and any other AdMob).
    void downShowVideoWithVideoType(long type);
    void getAuthorizedToExecuteDownloadLivePhoto();
    void executeWallpapersRequest();
    void executeWallpapersDownloadAndSave(const std::string& videoUrl);
    void createLivePhoto(const std::optional<NSURL>& videoFile);
    void exportLivePhotoToAlbumWithIsHasAudio(bool isHasAudio);

private:
    // One static save: what it was started with, kept whatever the properties become afterwards.
    struct StaticSave;
    // The live download under way: its item, views and files, fixed at its start.
    struct LiveJob;

    void startStaticSave(const std::shared_ptr<StaticSave>& save);
    void staticSaveEnded(const std::shared_ptr<StaticSave>& save, bool saved);
    void unlockDownload();
    void fallBackToAdmob();
    void buildWithStill(const std::shared_ptr<LiveJob>& job, const UIImagePtr& still);
    void liveResult(const std::shared_ptr<LiveJob>& job, bool saved, bool isHasAudio);
    void liveSuccessDisplay(const LiveJob& job);
    void failureRecord(const LiveJob& job);
    void liveFailed(const std::shared_ptr<LiveJob>& job);
    void deleteVideoFile(const LiveJob& job);
    void endLive();

    std::string imgId_;
    bool isDownloadFinish_ = false;
    std::optional<NSURL> videoPathURL_;
    std::shared_ptr<LiveJob> live_;
    bool videoPending_ = false;       // a video was requested and no unlocking outcome came yet
    bool fallbackRequested_ = false;  // the pending video is the AdMob fallback
    std::vector<std::string> staticSavesRunning_;
    // The completion of the save saveStaticImageWithSourceUrl is starting.
    std::function<void(bool saved)> pendingCompletion_;
};
