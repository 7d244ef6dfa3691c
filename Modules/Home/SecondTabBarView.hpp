#pragma once
// The home tab's whole page: search button, banner carousel, entry buttons, the live row, the image
// buttons, the hot-tag strip and the hot live feed with its feed ads. It opens no screen itself: its
// controller wires the buttons and sets the blocks.
// Sources: SecondTabBarView.cpp builds and lays out the sections; SecondTabBarViewCarousel.cpp turns the
// banners; SecondTabBarViewData.cpp asks for the data, pages the feed and places the feed ads;
// SecondTabBarViewSections.cpp holds the static and avatar sections and the live/static switch, which
// the page does not show (nothing builds them but their own calls).

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Advertising/ABUFeedMgr.hpp"
#include "Advertising/BuadFeedMgr.hpp"
#include "Backend/DodoRadaduSuperModel.hpp"
#include "Backend/StaticPapersSuperModel.hpp"
#include "Common/CarouselBtn.hpp"
#include "Common/NullCustomizeView.hpp"
#include "Common/SuperCollectionView.hpp"
#include "Common/UpDownCarouselView.hpp"
#include "Common/VersionUpdateView.hpp"
#include "Foundation/NSTimer.hpp"
#include "UIKit/CAGradientLayer.hpp"
#include "UIKit/UIButton.hpp"
#include "UIKit/UICollectionViewCell.hpp"
#include "UIKit/UIImageView.hpp"
#include "UIKit/UILabel.hpp"
#include "UIKit/UIScrollView.hpp"
#include "UIKit/UIViewController.hpp"

class SecondTabBarView;
using SecondTabBarViewPtr = std::shared_ptr<SecondTabBarView>;

class SecondTabBarView : public UIView,
                         public UIScrollViewDelegate,
                         public BuadFeedMgrDelegate,
                         public ABUFeedMgrDelegate {
public:
    using LiveItems = std::vector<DodoRadaduSuperModelPtr>;
    using StaticItems = std::shared_ptr<std::vector<StaticPapersSuperModelPtr>>;

    static constexpr double kCarouselInterval = 4.0;
    static constexpr double kCarouselSlideDuration = 1.0;
    static constexpr const char* kLiveRowPageSize = "12";
    static constexpr const char* kLiveHotPageSize = "24";
    static constexpr const char* kHotListId = "hot";
    static constexpr NSInteger kPlaceholderCellCount = 9;
    static constexpr const char* kCheckNewVersionKey = "CheckNewVersionUserDefault";

    // initWithFrame:rootVC: builds the page when the network is there (then checks the store version
    // once per launch and loads the feed ads), else the network-lost placeholder whose refresh builds
    // the page. Every control the controller wires exists from here on, built or not.
    static SecondTabBarViewPtr initWithFrame(const CGRect& frame, const UIViewControllerPtr& rootVC);
    SecondTabBarView(const CGRect& frame, const UIViewControllerPtr& rootVC);
    ~SecondTabBarView() override;

    // ---- Set by the controller -------------------------------------------------------------------
    // (page banner index, banner name, banner category id)
    std::function<void(NSInteger index, const std::string& name, const std::string& bannerId)>
        tapTopBannerBtnBlock;
    std::function<void(bool)> tapLiveCellLookMoreBlock;
    std::function<void(bool hide)> tapHiddenGoTopBtnBlock;
    // (index, the item's visit URL, secret flag, secret index, a copy of the feed's items taken now,
    //  page, total page count, the cell's frame at (0, 0), isLiveHot, the cell)
    std::function<void(NSInteger index, const std::string& imgUrl, bool isSecret, NSInteger secretIndex,
                       LiveItems items, int page, int totalPageCount, CGRect cellFrame, bool isLiveHot,
                       const UICollectionViewCellPtr& cell)>
        tapLiveCellSelectedBlock;
    // The home page builds no section that calls these two; they are kept for the controller's
    // static and avatar openers.
    std::function<void(NSInteger index, const std::string& imgUrl, bool isSecret, NSInteger secretIndex,
                       StaticItems items, int page, int totalPageCount, CGRect cellFrame,
                       const UICollectionViewCellPtr& cell)>
        tapStaticCellSelectedBlock;
    std::function<void(NSInteger index, const std::string& imgUrl, bool isSecret, NSInteger secretIndex,
                       StaticItems items, int page, int totalPageCount, CGRect cellFrame,
                       const UICollectionViewCellPtr& cell)>
        tapAvatarCellSelectedBlock;

    // ---- Operations the controller calls ------------------------------------------------------------
    // The detail's return: reloads item i, centres it vertically without animation and answers its
    // cell; null when i is beyond the items, the cell shows a feed ad, or it is not on screen.
    UICollectionViewCellPtr manualRefreshLiveHotCollectionViewWithCurrentItemIndex(NSInteger index);
    // The page and the hot feed back to the top.
    void tapGoTopBtnAction();
    void setContentSVOffsetY(CGFloat offsetY);

    // ---- Controls the controller wires (created with the view) -------------------------------------
    UIButtonPtr searchBarBtn;
    UIButtonPtr paperSortBtn, themePaperBtn, widgetBtn, fontBtn, couplesGroupBtn;
    UIButtonPtr staticPaperBtn, avatarBtn;

    // ---- State the controller reads -----------------------------------------------------------------
    std::string moduleCode;  // the selected tag's id; empty until a tag is selected
    std::string moduleTxt;   // the selected tag's title
    std::weak_ptr<UIViewController> rootVC;

    // ---- The page ------------------------------------------------------------------------------------
    NullCustomizeViewPtr nullView;
    VersionUpdateViewPtr versionUpdateV;
    UIScrollViewPtr contentSV;
    UIViewPtr contentSVContentV;
    UpDownCarouselViewPtr updownCarouselV;
    UIImageViewPtr searchIV;

    // Carousel.
    UIScrollViewPtr carouselSV;
    std::vector<CarouselBtnPtr> carouselBtnMuArr;
    std::vector<StaticPapersSuperModelPtr> carouselDataMuArr;
    NSTimerPtr carouselTimer;
    bool isStartTimer = false;

    // Entry buttons' icons and captions.
    UIImageViewPtr paperSortIV, themePaperIV, widgetIV, fontIV, couplesGroupIV;
    UILabelPtr paperSortLab, themePaperLab, widgetLab, fontLab, couplesGroupLab;

    // Hot header and live row.
    UILabelPtr topLab, liveDesLab;
    UIButtonPtr liveChangeBtn, liveChangeIconBtn;
    SuperCollectionViewPtr liveCollectionView;
    LiveItems liveDataMuArr;
    int livePage = 0;
    int liveTotalPageCount = 0;

    // Hot-tag strip.
    UIScrollViewPtr livepaperListTopSV;
    LiveItems livepaperListDataMuArr;
    std::vector<std::string> livepaperListTitleMuArr;
    std::vector<UIButtonPtr> livepaperListBtnMuArr;
    CAGradientLayerPtr btnBgLayer;
    std::string livepaperListId;

    // Hot live feed.
    SuperCollectionViewPtr liveHotCollectView;
    LiveItems liveHotDataMuArr;
    int liveHotPage = 0;
    int liveHotTotalPageCount = 0;
    bool isRequestNextPageFlag = false;

    // Feed ads.
    bool isAbuFeedFlag = false;
    bool isHaveBuadFeed = false;
    std::shared_ptr<ABUFeedMgr> abuFeedMgr;
    std::shared_ptr<BuadFeedMgr> buadFeedMgr;
    NSInteger lastFeedIndex = 0;
    std::vector<NSInteger> saveFeedIndexpathMuArr;

    // Static and avatar sections and the live/static switch over the hot feed. The page never builds
    // them; their anchors (liveLookMoreBtn, staticLookMoreBtn, hotInstructBtn) stay unset unless a
    // caller sets them, and an unset anchor lays out from the superview's top.
    static constexpr const char* kStaticCaption = "静态全面屏壁纸尽在这里~";
    static constexpr const char* kAvatarCaption = "精选头像，再也不会头像荒了~";
    static constexpr const char* kChangeTitle = "换一换";
    static constexpr const char* kLookMoreTitle = "查看更多";
    static constexpr const char* kNoPaperToast = "当前没有壁纸哦~";
    static constexpr const char* kSectionCellId = "CollectionViewCellId";
    static constexpr long kStaticListType = 0;
    static constexpr long kStaticPageSize = 12;
    static constexpr long kAvatarCategoryType = 3;
    static constexpr long kAvatarPageSize = 18;
    static constexpr long kLiveHotBtnTag = 200;
    UIButtonPtr liveLookMoreBtn;
    UILabelPtr staticDesLab;
    UIButtonPtr staticChangeBtn, staticChangeIconBtn, staticLookMoreBtn;
    SuperCollectionViewPtr staticCollectionView;
    StaticItems staticDataMuArr = std::make_shared<std::vector<StaticPapersSuperModelPtr>>();
    int staticPage = 0;
    int staticTotalPageCount = 0;
    UILabelPtr avatarDesLab;
    UIButtonPtr avatarChangeBtn, avatarChangeIconBtn, avatarLookMoreBtn;
    SuperCollectionViewPtr avatarCollectionView;
    StaticItems avatarDataMuArr = std::make_shared<std::vector<StaticPapersSuperModelPtr>>();
    int avatarPage = 0;
    int avatarTotalPageCount = 0;
    std::string avatarListId;
    UIButtonPtr livepaperHotBtn, staticpaperHotBtn, hotInstructBtn;

    void createStaticViewWithSuperview(const UIViewPtr& superview);
    void createAvatarViewWithSuperview(const UIViewPtr& superview);
    void createStaticCollectionViewAndRefreshWithSuperview(const UIViewPtr& superview);
    void createAvatarCollectionViewAndRefreshWithSuperview(const UIViewPtr& superview);
    // "查看更多" with its arrow inside the button.
    void packageLookMoreBtnWithSuperbtn(const UIButtonPtr& superBtn);
    void requestStaticPaperData();
    void requestAvatarData();
    void requestAvatarListData();
    void tapStaticChangeBtnAction();
    void tapAvatarChangeBtnAction();
    // Tag 200 selects the live side, any other tag the static side.
    void tapHotBtnAction(UIButton& button);
    // As the hot feed's return, for the static grid.
    UICollectionViewCellPtr manualRefreshStaticCollectionViewWithCurrentItemIndex(NSInteger index);
    CGSize staticItemSizeAtIndex(NSInteger item);
    CGFloat sectionItemWidth() const;

    // ---- Builders and actions -------------------------------------------------------------------------
    void constructInitFrameView();
    void createUIInSecondTabBarView();
    void createContentSVUI();
    void createSearchBtnUIWithSuperview(const UIViewPtr& superview);
    void createCarouselViewWithSuperview(const UIViewPtr& superview, NSInteger carouselCount,
                                         bool isFromNetwork);
    void createCarouselTimer();
    void createOtherBtnUIWithSuperview(const UIViewPtr& superview);
    void createHotCommondUIWtihWithSuperView(const UIViewPtr& superview);
    void createLiveViewWithSuperview(const UIViewPtr& superview);
    CGFloat createLiveCollectionViewAndRefreshWithSuperview(const UIViewPtr& superview);
    CGFloat createStaticPaperBtnAndAvatarBtnUIWithSuperView(const UIViewPtr& superview);
    CGFloat createLivePaperHotViewWithSuperView(const UIViewPtr& superview);
    CGFloat createLiveHotCollectViewAndRefreshWithSuperView(const UIViewPtr& superview);

    void requestTopBannerNetData();
    void requestLivePaperData();
    void requestLivePaperListData();
    void requestLiveHotListDataWithListId(const std::string& listId);
    void requestBuadFeedAd();

    void tapTopBannerBtnAction(CarouselBtn& button);
    void timerExecuteAction();
    void setTimerContinuse();
    void stopOrInvidateTimer();
    void tapLiveChangeBtnAction();
    void tapLivepaperListBtnAction(UIButton& button);

    // The grid's item size (also the ad-slot test) and the live row's and feed's item height.
    CGSize liveHotItemSizeAtIndex(NSInteger item);
    CGFloat liveItemHeight() const;
    // True when item is an ad slot already chosen (without choosing new ones).
    bool isChosenFeedSlot(NSInteger item) const;

    // UIScrollViewDelegate (the page).
    void scrollViewDidScroll(UIScrollView& scrollView) override;
    // BuadFeedMgrDelegate / ABUFeedMgrDelegate.
    void buadFeedMgrDelegateAdViewRenderSuccessIsReloadSectionItem(
        bool isReload, const std::vector<NSIndexPath>& reloadIndexpaths) override;
    void buadFeedMgrDelegateDislikeCurrentIndexpath(const NSIndexPath& indexPath) override;
    void ABUFeedMgrDelegateAdViewRenderSuccessIsReloadSectionItem(
        bool isReload, const std::vector<NSIndexPath>* reloadIndexpaths) override;

private:
    void createControls();
    void checkNewVersion();
    void rotateCarouselPages();
    void setCarouselPageImage(CarouselBtn& page);
    void configureLiveRowCell(UICollectionViewCell& cell, NSInteger item);
    void configureLiveHotCell(UICollectionViewCell& cell, NSInteger item);
    void liveHotPageArrived(unsigned long generation, int page, LiveItems models, int total);

    // A section's grid: three a row 6 pt apart inside 12 pt margins, not scrolling by itself; its cells
    // and taps go to the static (isStatic) or the avatar section.
    SuperCollectionViewPtr makeSectionGrid(const CGRect& frame, bool isStatic);
    // Counts the next page of a section's list as asked and returns it; none once the last page was
    // asked, with the latch shared with the hot feed opened again.
    std::optional<int> askNextSectionPage(int& page, int totalPageCount);
    UICollectionViewCellPtr configureStaticCell(UICollectionView& view, const NSIndexPath& indexPath);
    UICollectionViewCellPtr configureAvatarCell(UICollectionView& view, const NSIndexPath& indexPath);
    void didSelectSectionItem(UICollectionView& view, const NSIndexPath& indexPath, bool isStatic);
    void createSectionHeader(const UIViewPtr& superview, const UIViewPtr& anchor, bool isStatic);
    // The superview the sections were last built into; the answers build their grids there.
    UIViewPtr sectionsSuperview() const;

    std::weak_ptr<UIView> sectionsSuperview_;
    bool built_ = false;
    bool carouselFromNetwork_ = false;
    bool liveHotRequestInFlight_ = false;
    // Bumped on every tag selection: an answer made for an earlier selection is dropped.
    unsigned long selectionGeneration_ = 0;
};
