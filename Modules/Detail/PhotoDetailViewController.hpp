#pragma once
// The full-screen live-wallpaper detail: a vertical pager over a copy of the presenting list, one
// looping video per page with the operation bar, secret items under a cover until a rewarded video
// unlocks them, downloads through PhotoDetailViewModel, and the zoom back into the list.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Advertising/ABUVideoMgr.hpp"
#include "Advertising/QVAdmobVideo.hpp"
#include "Advertising/QVBuadBanner.hpp"
#include "Advertising/QVBuadVideo.hpp"
#include "Backend/DodoRadaduSuperModel.hpp"
#include "Common/SuperCollectionView.hpp"
#include "Detail/InteractionTranslationViewController.hpp"
#include "Detail/PhotoDetailCustomView.hpp"
#include "Detail/VideoPlayCollectionViewCell.hpp"
#include "Foundation/NSNotificationCenter.hpp"
#include "UIKit/UIButton.hpp"
#include "UIKit/UIImageView.hpp"
#include "UIKit/UILabel.hpp"

class PhotoDetailViewModel;
class PhotoDetailViewController;
using PhotoDetailViewControllerPtr = std::shared_ptr<PhotoDetailViewController>;

class PhotoDetailViewController : public InteractionTranslationViewController,
                                  public QVBuadBannerDelegate,
                                  public QVBuadVideoDelegate,
                                  public QVAdmobVideoDelegate,
                                  public ABUVideoMgrDelegate {
public:
    static constexpr const char* kPageName = "动态壁纸详情页";
    static constexpr const char* kPausePlayNotification = "notificationNamePausePlay";
    static constexpr const char* kContinuePlayNotification = "notificationNameContinusePlay";
    static constexpr const char* kFirstCollectRateKey = "IsFirstCollectShowRateAppUserDefault";
    static constexpr const char* kDetailEvent = "TotalLivepaperDetailEvent";
    static constexpr const char* kSecretEvent = "SecretRelativeEvent";
    static constexpr const char* kCollectSuccessText = "收藏成功";
    static constexpr const char* kCollectFailureText = "收藏失败，请稍后重试";
    static constexpr const char* kPendingVideoText = "正在加载中~";
    // A drag longer than this (in points) turns the page.
    static constexpr CGFloat kSnapDistance = 50;
    static constexpr double kSnapDuration = 0.15;
    static constexpr double kObserveDelay = 0.1;
    static constexpr double kReadyHUDDelay = 1.3;
    static constexpr const char* kSelfPageSize = "12";
    // The first-use hint: its picture, its text, the text's distance below the picture, and the key a
    // tap on it stores.
    static constexpr const char* kScrollHintImageName = "photoDetailScroll";
    static constexpr const char* kScrollHintText = "滑动查看更多动态壁纸";
    static constexpr CGFloat kScrollHintTextGap = 43;
    static constexpr const char* kFirstComingKey = "firstComing";
    // Width of the favourite or download success card.
    static constexpr float kSuccessCardWidth = 295;

    PhotoDetailViewController();
    ~PhotoDetailViewController() override;

    // Set by the presenter before the screen shows.
    std::vector<DodoRadaduSuperModelPtr> tagPhotoArr;  // the screen's own copy of the list's items
    NSInteger currentItemIndex = 0;
    NSInteger comingType = 0;
    int page = 0;
    int totalPageCount = 0;  // 0: unknown
    std::string tagId;       // used only when the screen pages by itself (comingType 3)
    std::string moduleType;
    std::string moduleCode;
    std::string moduleTxt;
    // Asks the presenter for its next page with (YES, currentItemIndex); the presenter answers through
    // getNextPageToRefreshSuccess after replacing tagPhotoArr.
    std::function<void(bool, NSInteger)> getNextDataArrBlock;
    // The presenter's frame of the list cell of an index; {0, 0, 0.1, 0.1}: not visible yet.
    BackFrameBlock tapBackToScrollCurrentIndex;

    // The presenter's answer to getNextDataArrBlock: YES reloads the pager from tagPhotoArr, NO steps
    // the page counter back so that the page is asked again.
    void getNextPageToRefreshSuccess(bool success);

    // The index the pager settles on after a drag of translationY points (negative: upwards).
    static NSInteger snapIndex(NSInteger current, NSInteger count, CGFloat translationY);

    // Own state.
    SuperCollectionViewPtr mainCollectionView;
    VideoPlayCollectionViewCellPtr collectCell;  // the page playing; null while a cover shows
    bool isFirstInitFlag = false;
    bool isShowSercretOrDrawFeedAdFlag = false;
    bool isShowAd = false;
    bool isRequestNextPageFlag = false;  // a next-page request (own or presenter's) is under way
    UIButtonPtr backBtn;
    UIImageViewPtr tapViewPreLivePhotoIV;
    UIViewPtr lottieLoadingView;
    std::shared_ptr<PhotoDetailViewModel> photoDetailVM;

    PhotoDetailCustomViewPtr secretV;
    int secretIndex = 0;
    std::shared_ptr<QVBuadVideo> buadVideo;
    std::shared_ptr<QVAdmobVideo> admobVideo;
    std::shared_ptr<ABUVideoMgr> abuvideoMgr;

    std::shared_ptr<QVBuadBanner> buadBanner;
    UIViewPtr bannerContentV;
    bool isRequestBannerSuccess = false;
    float bannerHeight = 0;

    // Free-download quota counters of this screen.
    int freeNum = 0;
    int watchVideoNum = 0;
    int intervalNum = 0;
    bool isStartWatchVideoFlag = false;

    // The first-use hint (firstCreateScroll); nothing in the application shows it.
    UIViewPtr CoverView;
    UIImageViewPtr IV;
    UILabelPtr alertLab;

    // The names of the lists that open the screen, filled on first use; nothing reads them.
    const std::vector<std::string>& photoDetailSelectTypeArr();
    // A page size for callers that page by one: kDefaultPageSize while none is set. Nothing reads it.
    static constexpr NSInteger kDefaultPageSize = 20;
    NSInteger pageSize() const { return pageSize_ == 0 ? kDefaultPageSize : pageSize_; }
    void setPageSize(NSInteger size) { pageSize_ = size; }
    // What "firstComing" held when the screen loaded; the screen does not act on it.
    bool firstComing() const { return firstComing_; }

    // Lifecycle.
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    // Steps of the screen.
    void setUpView();
    void createOperateBtn();
    // The page on screen: its cover when secret, else its playback (replay when ready, else wait).
    void settleCurrentPage();
    // The pager's drag end with the pan's vertical translation.
    void scrollViewDidEndDraggingWithTranslation(CGFloat translationY);
    void requestNextPage();
    void getBackToRequestNextPageData();
    void browseImgWitIndex(int index);
    void requestBannerAd();
    // Kept empty: the pager loads no ads between its pages.
    void loadAdInScrollNum();

    // The first-use hint over the whole screen: a swipe picture with its text. A tap on it stores
    // "firstComing", removes it and settles the page on screen again.
    void firstCreateScroll();
    void tapGestureHidden();
    // The favourite (YES) or download (NO) success card over the whole screen; the download object
    // keeps this as its download-success block.
    void showFeedAdWithIsCollect(bool isCollect);

    // Actions.
    void tapBackBtnActionInDetail();
    void tapCollectBtnAction(UIButton& sender);
    void tapPreviewLivePhotoBtn();
    void tapPreviewLivePhotoIVInGR();
    void tapShareBtnAction();
    void tapDownloadBtnActionInDetail();
    void tapSettingBtnAction();
    void tapSecretViewBtnAction();

    // Pause and continue around full-screen ads and the setting tutorial.
    void addStopPlayNotificationInDetail();
    void contiuePlayNotificationInDetail();

    // Ad delegates.
    void QVBuadBannerDelegateRenderSuccessOrFail(bool success, float height) override;
    void buadVideoDelegateFailOrClose(bool isClose) override;
    void ABUVideoMgrDelegateRewardVideoIsFail(bool isFail, bool isCloseGetReward) override;
    void admobVideoDelegateRewardVideoIsFail(bool isFail, bool isCloseGetReward) override;

    // The item on screen, or null.
    DodoRadaduSuperModelPtr currentItem() const;

private:
    UICollectionViewCellPtr configureCell(UICollectionView& collectionView, const NSIndexPath& indexPath);
    void wireOperateView(const DetailOperateCustomizeViewPtr& operateView);
    void playerReady(const std::weak_ptr<VideoPlayCollectionViewCell>& readyCell);
    // The page on screen configured again after its first time: it keeps playing, waiting or covered.
    void adoptRebuiltPage(const VideoPlayCollectionViewCellPtr& cell, const DodoRadaduSuperModelPtr& item);
    bool isCellAtCurrentIndex(const VideoPlayCollectionViewCellPtr& cell) const;
    void playerFailed(const std::weak_ptr<VideoPlayCollectionViewCell>& failedCell);
    void showSecretCover(const VideoPlayCollectionViewCellPtr& cell);
    void scrollToCurrentItem();
    void reloadPager();
    void setCurrentItemIndex(NSInteger index);
    void collectAnswered(const DodoRadaduSuperModelPtr& item, bool selected, bool succeeded, unsigned serial);
    void videoFlagChanged(bool requested);
    void resumeCollectCell();
    void startDownloadWithQuota(const DodoRadaduSuperModelPtr& item);
    void makeViewModelIfNeeded();
    // The download loader under the back button, made once and hidden until a download shows it.
    void makeLoadingViewIfNeeded();
    // The rewarded-video answers of an unlock: the tapped item is unlocked, or the AdMob video tried.
    void unlockPendingSecret();
    void secretFallbackToAdmob();
    void ensureAdmobVideo();
    void stopObservingNotifications();
    void releaseAdRootControllers();

    bool observingIndex_ = false;  // the settle step follows currentItemIndex
    // The page on screen was settled while its player was loading: the black HUD is up and the ready
    // step (play, browse report) is still due.
    bool awaitingPageReady_ = false;
    // The secret item whose unlock video is under way; the answer unlocks this one only.
    DodoRadaduSuperModelPtr pendingSecretItem_;
    // The AdMob fallback of the pending unlock has been asked for (it is asked once).
    bool secretFallbackTried_ = false;
    // The presenter's answer to a next-page request is awaited.
    bool awaitingPresenterPage_ = false;
    std::size_t countBeforePresenterPage_ = 0;
    // The item whose cover is on the page, so a page settled again is not counted as a new showing.
    std::weak_ptr<DodoRadaduSuperModel> secretCoverItem_;
    std::vector<NSNotificationCenter::Token> notificationTokens_;
    // Favourite requests under way per item, so an answer of an earlier tap does not undo a later one.
    std::vector<std::pair<std::weak_ptr<DodoRadaduSuperModel>, unsigned>> collectRequests_;
    unsigned collectSerial_ = 0;
    std::vector<std::string> photoDetailSelectTypeArr_;
    NSInteger pageSize_ = 0;
    bool firstComing_ = false;
};
