#pragma once
// One view for three static-image lists: the full-screen static pager (sub type 0) and avatar pager
// (sub type 3) of the static detail screen, and the three-column favourites grid (sub type 1). The
// pagers page their presenter's own list; each pager runs its own download quota or avatar gate.

#include <functional>
#include <memory>
#include <map>
#include <string>
#include <vector>

#include "Backend/StaticPapersSuperModel.hpp"
#include "Common/SuperCollectionView.hpp"
#include "Detail/PhotoDetailCustomView.hpp"
#include "Foundation/NSNotificationCenter.hpp"
#include "UIKit/UIButton.hpp"
#include "UIKit/UIImageView.hpp"
#include "UIKit/UIView.hpp"
#include "UIKit/UIViewController.hpp"

class NullCustomizeView;
class PhotoDetailViewModel;
class RefreshFooter;
class StaticPaperSubCollectionView;
using StaticPaperSubCollectionViewPtr = std::shared_ptr<StaticPaperSubCollectionView>;
using StaticPaperList = std::vector<StaticPapersSuperModelPtr>;
using StaticPaperListPtr = std::shared_ptr<StaticPaperList>;

class StaticPaperSubCollectionView : public UIView {
public:
    static constexpr NSInteger kSubTypeStaticPager = 0;
    static constexpr NSInteger kSubTypeCollectGrid = 1;
    static constexpr NSInteger kSubTypeAvatarPager = 3;
    static constexpr int kPageSize = 12;
    static constexpr const char* kCellId = "StaticPaperCollectCellId";
    static constexpr const char* kAvatarDownUserDefault = "AvatarDownUserDefault";
    static constexpr const char* kDetailEvent = "TotalStaticpaperDetailEvent";
    static constexpr CGFloat kAvatarImageSide = 300;
    // The avatar page's download button below its picture.
    static constexpr CGFloat kAvatarButtonGap = 65.5;
    // Where the detail places a bottom banner on a tall screen: this far above the screen's foot.
    static constexpr CGFloat kTallBannerBottom = 34;
    static constexpr CGFloat kGridTopOffset = 13;
    // Width of the favourite or download success card.
    static constexpr float kSuccessCardWidth = 295;

    // The next page of the presenter's own list: load `page`, append to the shared list and call
    // done(success, totalPageCount).
    using NextPageBlock =
        std::function<void(int page, std::function<void(bool success, int totalPageCount)> done)>;

    // The favourites grid builds itself and asks for its first page at once; the pagers wait for the
    // host's sequence (counters, list, createUIInStaticPaperSubViewWithRefresh...).
    static StaticPaperSubCollectionViewPtr initWithFrame(const CGRect& frame, NSInteger staticpaperSubType,
                                                         const UIViewControllerPtr& superVC);
    StaticPaperSubCollectionView(const CGRect& frame, NSInteger staticpaperSubType);
    ~StaticPaperSubCollectionView() override;

    // Shared with the presenter (pagers) or with the detail screens the grid opens.
    StaticPaperListPtr listDataMuArr;
    UIButtonPtr backBtn;
    NSInteger comingType = 0;
    NSInteger umengComingType = 0;
    int page = 0;
    int totalPageCount = 0;
    UIViewPtr bannerContentV;
    float bannerHeight = 0;
    NSInteger scrollCurrentIndex = 0;
    SuperCollectionViewPtr mainCollectV;
    UIImageViewPtr resultNilIV;
    // Held weakly: the host owns the pager.
    std::weak_ptr<UIViewController> superVC;
    NSInteger staticpaperSubType = 0;
    UIImageViewPtr previewIV;
    std::shared_ptr<PhotoDetailViewModel> photoDetailVM;
    UIViewPtr lottieLoadingView;
    int avatarDownNum = 0;
    bool isStartWatchVideoFlag = false;
    int freeNum = 0;
    int watchVideoNum = 0;
    int intervalNum = 0;

    // Where the pagers' further pages come from (see requestListData): the presenter's list id and page
    // size, or its own next-page block. Neither: the pager does not page.
    std::string listCategoryId;
    int listPageSize = 0;
    NextPageBlock nextPageBlock;

    // A secret cover over a page, whose unlock is tapSecretViewBtnAction; nothing in the application
    // places one on a pager.
    PhotoDetailCustomViewPtr secretV;

    // Host sequence.
    void createUIInStaticPaperSubViewWithRefresh();
    void createOperateBackBtn();
    void scrollToSpecifyPositionWithCurrentIndex(NSInteger currentIndex);
    void paperGetBannerWithBannerMaxHeight(float height);
    void setcollectionViewHidden();
    // The current item's sourceUrl, "" when the index is outside the list.
    std::string backStaticpaperVisitUrl() const;

    // Actions.
    void tapCollectBtnAction(UIButton& sender);
    void tapPreviewStaticPhotoAction();
    void tapPreviewGR();
    void tapShareBtnAction();
    void tapDownloadBtnActionInDetail();
    void tapNextDetailVCWithIndex(NSInteger index, const std::string& previewImgStr);
    // Set as wallpaper: the item on screen through the download gate with the setting flag, behind a
    // new loading view.
    void tapSettingBtnAction();
    // Unlocks the item on screen under the secret cover with a Pangle rewarded video shown through
    // the shared manager; its end comes only as "buadVideoCloseOrFailNotic" (observed from the tap to
    // the first one). A close unlocks; a failure tries the AdMob video, whose failure notice
    // ("AdmobVideoNoticCloseOrFail") unlocks as well.
    void tapSecretViewBtnAction();
    void secretVideoWatchVideoNotification(const NSNotification& notification);
    void secretVideoShowAdmobVideoFailOrClose();
    // The favourite (YES) or download (NO) success card over the whole screen, on the pager; the
    // download object keeps this as its download-success block.
    void showFeedAdWithIsCollect(bool isCollect);

    // Paging.
    void requestNextPageInStaticPaperSubV();
    void requestNetworkWithNextPage();
    // The static search for a word: page `page` (the first while it is 0), 12 a page, appended to the
    // list like any page. An empty word asks nothing.
    void requestNetworkWithNextPageWithSearchStr(const std::string& searchStr);
    // answer is null when the request failed.
    void handleResponseObject(const nlohmann::json* responseObject, bool isRequestSuccess);

    // Whether a next-page request is under way (only one at a time).
    bool isRequestingNextPage() const { return requestingPage_; }
    // Whether this pager can load further pages at all.
    bool canPageOwnSource() const;
    // The network placeholder, once made.
    const std::shared_ptr<NullCustomizeView>& nullView() const { return nullView_; }

    void layoutSubviews() override;

private:
    void buildCollectionView();
    // The top of an avatar page's picture on a page of that height, with its button of that height.
    CGFloat avatarPictureTop(CGFloat pageHeight, CGFloat buttonHeight) const;
    UICollectionViewCellPtr configureCell(UICollectionView& cv, const NSIndexPath& indexPath);
    void scrollEnded(UIScrollView& scrollView);
    void requestListData();
    void pageRequestEnded(bool success, bool gotItems);
    void showResultNil();
    void createNullViewWithIsShow(bool show);
    void operateBarsHidden(bool hidden);
    StaticPapersSuperModelPtr itemAt(NSInteger index) const;
    NSInteger itemCount() const;
    void logDownloadEvents();
    void ensureDownloadModel();
    void runAvatarGate(const StaticPapersSuperModelPtr& item);
    void runFreeDownloadQuota(const StaticPapersSuperModelPtr& item);
    void directDownload(const StaticPapersSuperModelPtr& item);
    void unlockDownload(const StaticPapersSuperModelPtr& item, bool isSetting = false);
    // The item the secret video was asked for gets its flag; the cover goes.
    void unlockSecretItem();
    // The favourites grid loading a page for a detail it opened (the detail's next-page block).
    void loadFavouritesPageForDetail(int nextPage, std::function<void(bool, int)> done);

    std::shared_ptr<NullCustomizeView> nullView_;
    std::shared_ptr<RefreshFooter> footer_;
    // The latest favourite report per item whose answer is awaited. Shared with the reports' answers,
    // which may come after the pager has gone.
    std::shared_ptr<std::map<StaticPapersSuperModelPtr, unsigned>> latestCollect_ =
        std::make_shared<std::map<StaticPapersSuperModelPtr, unsigned>>();
    unsigned collectSerial_ = 0;
    bool requestingPage_ = false;
    unsigned pageRequestToken_ = 0;
    // The item whose secret video is under way, and the one notification awaited for it.
    std::weak_ptr<StaticPapersSuperModel> secretItem_;
    NSNotificationCenter::Token secretVideoToken_;
};
