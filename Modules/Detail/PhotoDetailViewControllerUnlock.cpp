// The live detail's secret items: the one cover moved onto the secret page on screen, the unlock tap
// with the configured rewarded video, and the answers that unlock the tapped item or try AdMob.

#include "Detail/PhotoDetailViewController.hpp"

#include "Backend/PublicUserInfo.hpp"
#include "Common/QVAnalysisMgr.hpp"
#include "Common/ToolMgr.hpp"
#include "Detail/PhotoDetailViewControllerSupport.hpp"
#include "Foundation/WeakSelf.hpp"
#include "Media/AVPlayerManager.hpp"

namespace {

// Replaces the first "%d" only, so a text without one comes back unchanged.
std::string numbered(const char* format, int number) {
    std::string text = format;
    if (auto at = text.find("%d"); at != std::string::npos) text.replace(at, 2, std::to_string(number));
    return text;
}

}  // namespace

using photo_detail_support::hideBlackHUD;

// MARK: - Secret covers and their unlock

void PhotoDetailViewController::showSecretCover(const VideoPlayCollectionViewCellPtr& cell) {
    // The second modulo keeps the variant within 0 to 2 for a negative index as well: 7 gives 1,
    // and -1 gives 2 rather than -1. secretIndex is the same choice counted from 1, so index 7
    // reports as 2.
    const int variant = static_cast<int>(((currentItemIndex % 3) + 3) % 3);
    secretIndex = variant + 1;
    translationVCSecretIndex = secretIndex;
    translationVCIsSecret = true;
    updateSecretFlag();
    isShowSercretOrDrawFeedAdFlag = true;
    hideBlackHUD();
    AVPlayerManager::shareManager().pauseAll();

    auto item = currentItem();
    // The cell alone proves nothing, as a reused cell can hold another item; cover, cell and item
    // must all match before the showing counts as the same one.
    const bool alreadyShown =
        secretV && secretV->superviewPtr() == cell->contentView().get() && secretCoverItem_.lock() == item;
    if (!secretV) {
        secretV = PhotoDetailCustomView::initWithFrame(cell->bounds());
        secretV->createSecretViewWithIsShow(true, variant);
        auto weak = weakOf(this);
        // The single cover is moved from page to page, so its tap is wired only at creation;
        // wiring it on each move would run the action several times per tap.
        if (secretV->responseEventBtn) {
            secretV->responseEventBtn->addTarget(
                [weak](UIControl&) {
                    if (auto self = weak.lock()) self->tapSecretViewBtnAction();
                },
                UIControlEventTouchUpInside);
        }
    } else if (!alreadyShown) {
        secretV->createSecretViewWithIsShow(true, variant);
    }
    // Cleared even when the cover was already up, since a covered page must not count as the
    // playing one.
    collectCell = nullptr;
    if (alreadyShown) return;
    secretV->removeFromSuperview();
    secretV->setFrame(cell->bounds());
    cell->contentView()->addSubview(secretV);
    secretCoverItem_ = item;
    QVAnalysisMgr::qvUmengClickEvent(kSecretEvent, numbered("动态壁纸详情页-神秘壁纸展示-%d", secretIndex));
}

void PhotoDetailViewController::tapSecretViewBtnAction() {
    // An open ad must finish first, or a second tap would overwrite the pending item its answer
    // belongs to.
    if (isShowAd) {
        ToolMgr::showCompletionInSVProgresssWithHint(kPendingVideoText);
        return;
    }
    auto item = currentItem();
    if (!item || !item->slideAdType) return;
    isShowAd = true;
    // Kept by pointer and not by index, so paging or a replaced tagPhotoArr cannot make the answer
    // unlock a different item.
    pendingSecretItem_ = item;
    secretFallbackTried_ = false;
    const auto& info = PublicUserInfo::getInfo();
    auto self = sharedOf(this);
    switch (info.secretpaperaldtype) {
        case 3:
            if (!buadVideo) {
                buadVideo = std::make_shared<QVBuadVideo>();
                buadVideo->delegate = std::static_pointer_cast<QVBuadVideoDelegate>(self);
            }
            buadVideo->showQVBuadVideoIsSecret(true, info.buad_secret_videoId, self);
            break;
        case 0:
            if (!abuvideoMgr) {
                abuvideoMgr = std::make_shared<ABUVideoMgr>();
                abuvideoMgr->delegate = std::static_pointer_cast<ABUVideoMgrDelegate>(self);
            }
            abuvideoMgr->abuVideoMgrShowIsSecret(true, info.abualdpaperdownvideoid, self);
            break;
        default:
            // 1, and any value that names no network: AdMob always answers, so the cover never waits for
            // good.
            ensureAdmobVideo();
            admobVideo->showAdmobRewardAdIsSecret(true, info.aldmobpaperdownvideoid);
            break;
    }
    QVAnalysisMgr::qvUmengClickEvent(kSecretEvent, numbered("动态壁纸-点击解锁-%d", secretIndex));
}

void PhotoDetailViewController::ensureAdmobVideo() {
    if (admobVideo) return;
    admobVideo = std::make_shared<QVAdmobVideo>();
    admobVideo->delegate = std::static_pointer_cast<QVAdmobVideoDelegate>(sharedOf(this));
}

// For this network a closed video counts as watched and unlocks; a failure moves on to AdMob.
void PhotoDetailViewController::buadVideoDelegateFailOrClose(bool isClose) {
    if (isClose)
        unlockPendingSecret();
    else
        secretFallbackToAdmob();
}

// Only the reward flag decides, so a video closed early goes to the fallback just like one that
// failed to load.
void PhotoDetailViewController::ABUVideoMgrDelegateRewardVideoIsFail(bool, bool isCloseGetReward) {
    if (isCloseGetReward)
        unlockPendingSecret();
    else
        secretFallbackToAdmob();
}

// The last step of the chain: both flags are ignored and any AdMob answer unlocks, so the pending
// state ends here.
void PhotoDetailViewController::admobVideoDelegateRewardVideoIsFail(bool, bool) {
    unlockPendingSecret();
}

void PhotoDetailViewController::secretFallbackToAdmob() {
    // Without a pending item a late failure is ignored, and a repeated failure does not request
    // AdMob twice.
    if (!pendingSecretItem_ || secretFallbackTried_) return;
    secretFallbackTried_ = true;
    ensureAdmobVideo();
    admobVideo->showAdmobRewardAdWithAdId(PublicUserInfo::getInfo().aldmobVideoId);
}

void PhotoDetailViewController::unlockPendingSecret() {
    // The item is taken out first, so a second answer finds nothing to unlock. The steps below
    // still run without an item, which clears isShowAd and lets the cover be tapped again.
    auto item = std::move(pendingSecretItem_);
    pendingSecretItem_.reset();
    secretFallbackTried_ = false;
    isShowAd = false;
    // The video objects let go of the screen between showings; each unlock tap passes it in anew.
    if (buadVideo) buadVideo->showRootVC.reset();
    if (abuvideoMgr) abuvideoMgr->rootVC.reset();
    // Must precede settleCurrentPage, which covers the page again while its item is still marked
    // secret.
    if (item) item->slideAdType = false;
    // The page on screen is settled again whatever the answer: it plays when it is the unlocked one.
    if (mainCollectionView) settleCurrentPage();
}
