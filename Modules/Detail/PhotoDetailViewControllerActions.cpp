// The live detail's actions on the page on screen: favourite, preview, share, and the downloads
// (the free-download quota, set as wallpaper, the download object and its success card).

#include "Detail/PhotoDetailViewController.hpp"

#include <algorithm>

#include "Backend/NetworkManager.hpp"
#include "Common/QVAnalysisMgr.hpp"
#include "Common/ToolMgr.hpp"
#include "Detail/CollectSuccessView.hpp"
#include "Detail/PhotoDetailViewControllerSupport.hpp"
#include "Detail/PhotoDetailViewModel.hpp"
#include "Foundation/NSUserDefaults.hpp"
#include "Foundation/WeakSelf.hpp"
#include "Graphics/UIImage.hpp"
#include "Media/AVPlayerManager.hpp"
#include "MineShare/ShareViewController.hpp"
#include "UIKit/UIScreen.hpp"
#include "UIKit/UITapGestureRecognizer.hpp"

using photo_detail_support::itemPath;

// MARK: - Favourite, preview, share

void PhotoDetailViewController::tapCollectBtnAction(UIButton& sender) {
    QVAnalysisMgr::qvUmengClickEvent(kDetailEvent, "点击收藏的次数");
    auto item = currentItem();
    if (!item) return;
    // The toggle starts from the button's shown state, and button, flag and count all change at
    // once, before the backend answers. An item with 10 favourites shows 11 straight after a
    // selecting tap; collectAnswered takes that back if the request fails.
    const bool selected = !sender.isSelected();
    sender.setSelected(selected);
    item->collectFlag = selected;
    item->collectNumInt += selected ? 1 : -1;

    // Each tap gets a new serial that replaces the item's earlier entry, so the list holds at most
    // one entry per item. Two quick taps with serials 1 and 2 leave only 2, and the answer to 1 is
    // then ignored. Entries of items that no longer exist are dropped in the same pass.
    const unsigned serial = ++collectSerial_;
    std::erase_if(collectRequests_, [&](const auto& entry) {
        auto model = entry.first.lock();
        return !model || model == item;
    });
    collectRequests_.emplace_back(item, serial);

    auto weak = weakOf(this);
    // The request may outlive both the screen and the item, so neither is kept alive by it; if one
    // is gone the answer is dropped.
    std::weak_ptr<DodoRadaduSuperModel> weakItem = item;
    PhotoDetailViewModel::tapCollectWithCollected(
        selected, item, moduleType, moduleCode, [weak, weakItem, selected, serial](bool succeeded) {
            auto self = weak.lock();
            auto model = weakItem.lock();
            if (!self || !model) return;
            self->collectAnswered(model, selected, succeeded, serial);
        });
}

void PhotoDetailViewController::collectAnswered(const DodoRadaduSuperModelPtr& item, bool selected,
                                                bool succeeded, unsigned serial) {
    const auto latest = std::find_if(collectRequests_.begin(), collectRequests_.end(),
                                     [&](const auto& entry) { return entry.first.lock() == item; });
    // A later tap on the same item is under way; its own answer decides.
    if (latest == collectRequests_.end() || latest->second != serial) return;
    // An entry lives only while its request is open, so it goes before the result is handled.
    collectRequests_.erase(latest);

    if (succeeded) {
        // A removed favourite needs no message, since the button already changed on the tap.
        if (!selected) return;
        ToolMgr::SVPRectBoundShowWithMsg(kCollectSuccessText, view());
        auto& defaults = NSUserDefaults::standardUserDefaults();
        // The rating prompt comes with the first successful favourite only. A key never stored
        // reads as false, and storing true before the prompt keeps later favourites from asking
        // again.
        if (!defaults.boolForKey(kFirstCollectRateKey)) {
            defaults.setBool(true, kFirstCollectRateKey);
            ToolMgr::systemRateInAppWithIsManual(true);
        }
        return;
    }
    // The exact inverse of the tap: for a failed selection the flag returns to false and the count
    // from 11 to 10.
    item->collectFlag = !selected;
    item->collectNumInt += selected ? -1 : 1;
    if (mainCollectionView) {
        // The user may have paged on since the tap, so the button is found through the visible
        // cells and not through currentItemIndex. A cell may still carry an index from before
        // tagPhotoArr was replaced, hence the range check and the comparison with the item itself.
        for (const auto& visible : mainCollectionView->visibleCells()) {
            auto cell = std::dynamic_pointer_cast<VideoPlayCollectionViewCell>(visible);
            if (!cell || !cell->operateView || !cell->operateView->collectBtn) continue;
            const auto index = cell->operateView->cellIndex;
            if (index >= 0 && static_cast<std::size_t>(index) < tagPhotoArr.size() &&
                tagPhotoArr[static_cast<std::size_t>(index)] == item)
                cell->operateView->collectBtn->setSelected(item->collectFlag);
        }
    }
    ToolMgr::SVPRectBoundShowWithMsg(kCollectFailureText, view());
}

// Clears the controls off the playing page and lays a full-screen picture over it.
// tapPreviewLivePhotoIVInGR undoes each of these steps, so anything newly hidden here must be
// shown again there.
void PhotoDetailViewController::tapPreviewLivePhotoBtn() {
    QVAnalysisMgr::qvUmengClickEvent(kDetailEvent, "点击预览的次数");
    if (backBtn) backBtn->setHidden(true);
    if (bannerContentV) bannerContentV->setHidden(true);
    if (mainCollectionView) {
        auto cell = std::dynamic_pointer_cast<VideoPlayCollectionViewCell>(
            mainCollectionView->cellForItemAtIndexPath(itemPath(currentItemIndex)));
        if (cell && cell->operateView) cell->operateView->setHidden(true);
    }
    // Built on the first preview and afterwards only hidden and shown, so there is one picture
    // view with one tap recognizer.
    if (!tapViewPreLivePhotoIV) {
        const CGRect bounds = view()->bounds();
        tapViewPreLivePhotoIV = std::make_shared<UIImageView>(bounds);
        auto image =
            UIImage::imageNamed(isTallScreen() ? "livePhotoPreviewBgX.png" : "livePhotoPreviewBg.png");
        // Without the image the view stays empty but still takes the tap that ends the preview.
        if (image) tapViewPreLivePhotoIV->setImage(ToolMgr::changeImgSize(image, bounds.size));
        tapViewPreLivePhotoIV->setUserInteractionEnabled(true);
        // The screen owns the view and the view its recognizer, so a strong capture would form a
        // cycle.
        auto weak = weakOf(this);
        tapViewPreLivePhotoIV->addGestureRecognizer(
            std::make_shared<UITapGestureRecognizer>([weak](UIGestureRecognizer&) {
                if (auto self = weak.lock()) self->tapPreviewLivePhotoIVInGR();
            }));
        view()->addSubview(tapViewPreLivePhotoIV);
    }
    tapViewPreLivePhotoIV->setHidden(false);
    // The banner container or the download loader may have been added after the picture view and
    // would otherwise lie above it.
    view()->bringSubviewToFront(tapViewPreLivePhotoIV);
}

void PhotoDetailViewController::tapPreviewLivePhotoIVInGR() {
    if (tapViewPreLivePhotoIV) tapViewPreLivePhotoIV->setHidden(true);
    if (backBtn) backBtn->setHidden(false);
    if (bannerContentV) bannerContentV->setHidden(false);
    if (mainCollectionView) {
        auto cell = std::dynamic_pointer_cast<VideoPlayCollectionViewCell>(
            mainCollectionView->cellForItemAtIndexPath(itemPath(currentItemIndex)));
        if (cell && cell->operateView) cell->operateView->setHidden(false);
    }
}

void PhotoDetailViewController::tapShareBtnAction() {
    QVAnalysisMgr::qvUmengClickEvent(kDetailEvent, "点击分享的次数");
    auto share = std::make_shared<ShareViewController>();
    auto item = currentItem();
    // With no item on screen the share page still opens, with an empty image string.
    share->setShareImgStr(item ? item->visitUrl : std::string());
    presentViewController(share, true);
}

// MARK: - Download

void PhotoDetailViewController::makeViewModelIfNeeded() {
    // One view model serves the whole screen, so the blocks are set once and isDownloadRunning
    // reports on a download started by any earlier tap.
    if (photoDetailVM) return;
    photoDetailVM = std::make_shared<PhotoDetailViewModel>();
    auto weak = weakOf(this);
    photoDetailVM->setVideoFlagBlock = [weak](bool requested) {
        if (auto self = weak.lock()) self->videoFlagChanged(requested);
    };
    photoDetailVM->downloadSuccessBlock = [weak] {
        if (auto self = weak.lock()) self->showFeedAdWithIsCollect(false);
    };
}

void PhotoDetailViewController::makeLoadingViewIfNeeded() {
    if (lottieLoadingView) return;
    lottieLoadingView = std::make_shared<UIView>(view()->bounds());
    // The loader covers the whole view, so it goes beneath the back button to leave that visible
    // and tappable. Inserting below works only between siblings; otherwise the loader is simply
    // added on top.
    if (backBtn && backBtn->superviewPtr() == view().get())
        view()->insertSubviewBelow(lottieLoadingView, backBtn);
    else
        view()->addSubview(lottieLoadingView);
    lottieLoadingView->setHidden(true);
}

void PhotoDetailViewController::showFeedAdWithIsCollect(bool isCollect) {
    auto card = CollectSuccessView::initWithFrame(UIScreen::mainScreen().bounds());
    view()->addSubview(card);
    card->successViewWidth = kSuccessCardWidth;
    card->isCollectSuccess = isCollect;
    card->createCollectOrDownSuccessView();
}

void PhotoDetailViewController::tapDownloadBtnActionInDetail() {
    // One download at a time: the Live Photo pair files are shared by every build.
    if (photoDetailVM && photoDetailVM->isDownloadRunning()) return;
    // comingType picks only the statistics here, not how the download runs. Values 1, 2 and 3
    // report two events, 0 and 4 one, and others none beyond the general click event below.
    switch (comingType) {
        case 0:
            QVAnalysisMgr::qvUmengClickEvent("HomepageDownNumEvent", "下载动态壁纸的次数");
            break;
        case 1:
            QVAnalysisMgr::qvUmengClickEvent("FindPageEvent", "下载动态壁纸次数");
            QVAnalysisMgr::qvUmengClickEvent("UmengSynPageEvent", "下载动态壁纸合辑内容的次数");
            break;
        case 2:
            QVAnalysisMgr::qvUmengClickEvent("HomepageDownNumEvent", "下载动态壁纸的次数");
            QVAnalysisMgr::qvUmengClickEvent("FindPageEvent", "下载动态壁纸次数");
            break;
        case 3:
            QVAnalysisMgr::qvUmengClickEvent("HomepageDownNumEvent", "下载动态壁纸的次数");
            QVAnalysisMgr::qvUmengClickEvent("HomepageDownEvent", "下载动态壁纸合辑内容的次数");
            break;
        case 4:
            QVAnalysisMgr::qvUmengClickEvent("UmengLiveHotDownEvent", "首页壁纸广场下载次数");
            break;
        default:
            break;
    }
    QVAnalysisMgr::qvUmengClickEvent(kDetailEvent, "点击下载按钮的次数");
    auto item = currentItem();
    if (!item) return;
    // The view model and the loader must exist before startDownloadWithQuota, which uses
    // photoDetailVM without checking it.
    makeViewModelIfNeeded();
    // Sent once per tap before the quota is consulted, so it reports the attempt and not a
    // finished download.
    NetworkManager::livepaperActionWithModuleType(moduleType, "3", moduleCode, moduleTxt, item->imgId);
    makeLoadingViewIfNeeded();
    startDownloadWithQuota(item);
}

// Copies the screen's four counters into a struct, lets passDownloadQuota choose the route and
// change them, and stores them back. The Gate route goes through the same entry as the setting
// button, with false for isSetting; any other route starts the download directly.
void PhotoDetailViewController::startDownloadWithQuota(const DodoRadaduSuperModelPtr& item) {
    DownloadQuotaCounters counters{freeNum, isStartWatchVideoFlag, watchVideoNum, intervalNum};
    const DownloadRoute route = PhotoDetailViewModel::passDownloadQuota(counters);
    // Written back before the routes part, because both must leave the new counts for the next
    // tap.
    freeNum = counters.freeNum;
    isStartWatchVideoFlag = counters.isStartWatchVideoFlag;
    watchVideoNum = counters.watchVideoNum;
    intervalNum = counters.intervalNum;
    if (route == DownloadRoute::Gate) {
        photoDetailVM->tapDownloadBtnActionWithIsSetting(false, item->imgId, item->visitUrl, view(),
                                                         shared_from_this(), lottieLoadingView);
        return;
    }
    // The direct route bypasses the call that takes these values as arguments, so they are filled
    // in by hand, and all of them before the download starts.
    photoDetailVM->lottieLoadingView = lottieLoadingView;
    photoDetailVM->superView = view();
    photoDetailVM->setImgId(item->imgId);
    photoDetailVM->imgUrl = item->visitUrl;
    photoDetailVM->sourceUrlStr = item->visitUrl;
    photoDetailVM->rootVC = shared_from_this();
    photoDetailVM->executeDownloadLivePhotoWithIsDirectly(true);
}

// Shares the one-at-a-time guard with the download button, but passes true for isSetting and
// leaves the quota counters alone.
void PhotoDetailViewController::tapSettingBtnAction() {
    auto item = currentItem();
    if (!item) return;
    if (photoDetailVM && photoDetailVM->isDownloadRunning()) return;
    makeViewModelIfNeeded();
    makeLoadingViewIfNeeded();
    photoDetailVM->tapDownloadBtnActionWithIsSetting(true, item->imgId, item->visitUrl, view(),
                                                     shared_from_this(), lottieLoadingView);
}

// The view model reports here through setVideoFlagBlock. True marks an ad as showing and pauses
// the players; false clears the mark and resumes playback. While isShowAd is set,
// tapSecretViewBtnAction only shows its waiting hint.
void PhotoDetailViewController::videoFlagChanged(bool requested) {
    if (requested) {
        isShowAd = true;
        QVAnalysisMgr::qvUmengClickEvent(kDetailEvent, "请求成功的次数");
        AVPlayerManager::shareManager().pauseAll();
        // Of the copied counters only watchVideoNum is stored back; the other three keep the
        // screen's values.
        DownloadQuotaCounters counters{freeNum, isStartWatchVideoFlag, watchVideoNum, intervalNum};
        PhotoDetailViewModel::countRequestedVideo(counters);
        watchVideoNum = counters.watchVideoNum;
        return;
    }
    isShowAd = false;
    AVPlayerManager::shareManager().avplayerAppearOrDis(true);
    resumeCollectCell();
}
