// The home page's data: the store version check, the banner, live-row, hot-tag and feed requests with
// their paging and answers, and the feed ads with their slots.

#include "Home/SecondTabBarView.hpp"

#include "Advertising/FeedAdSlotRule.hpp"
#include "Backend/FirstTabBarViewModel.hpp"
#include "Backend/PublicServiceNetMgr.hpp"
#include "Backend/PublicUserInfo.hpp"
#include "Backend/SecondTabBarViewModel.hpp"
#include "Common/SVProgressHUDCategory.hpp"
#include "Foundation/NSUserDefaults.hpp"
#include "Foundation/WeakSelf.hpp"

namespace {

// The toast for an empty live-row answer. The hot feed and hot-tag requests in these functions
// handle an empty answer without a message.
constexpr const char* kLiveRowFailedToast = "动态壁纸请求失败~";

}  // namespace

// ---- Store version ----------------------------------------------------------------------------------

void SecondTabBarView::checkNewVersion() {
    if (!PublicUserInfo::getInfo().versionupdatepear) return;
    // The flag lives in the user defaults, so the check is made once and not again on later
    // launches while the key stays set. It is written before the request goes out, so an answer
    // that never comes is not retried here either.
    auto& defaults = NSUserDefaults::standardUserDefaults();
    if (defaults.boolForKey(kCheckNewVersionKey)) return;
    defaults.setBool(true, kCheckNewVersionKey);
    auto weak = weakOf(this);
    PublicServiceNetMgr::getTZOCheckVersionWithUpdateBlock([weak](bool hasUpdate) {
        auto self = weak.lock();
        if (!self || !hasUpdate) return;
        // The update view takes the page's bounds at the time of the answer, not at the time of
        // the request, so it fits a page laid out in between.
        self->versionUpdateV = VersionUpdateView::initWithFrame(self->bounds());
        self->addSubview(self->versionUpdateV);
    });
}

// ---- Banners ----------------------------------------------------------------------------------------

void SecondTabBarView::requestTopBannerNetData() {
    auto weak = weakOf(this);
    SecondTabBarViewModel::getStaticPaperSynNetDataWithCategoryType(
        0,
        [weak](SecondTabBarViewModel::StaticModels models, SecondTabBarViewModel::Titles) {
            auto self = weak.lock();
            if (!self) return;
            for (auto& model : models)
                if (model) self->carouselDataMuArr.push_back(model);
            self->createCarouselViewWithSuperview(nullptr, NSInteger(models.size()), true);
        },
        // A failed request leaves the local pages as they are; their taps find no banner.
        [] {});
}

// ---- Live row ---------------------------------------------------------------------------------------

void SecondTabBarView::requestLivePaperData() {
    // livePage is the last page asked for, so the test lets one request go past the known total:
    // with a total of 3 and livePage 3, page 4 is still asked, and the call after that returns
    // because 3 < 4.
    if (liveTotalPageCount < livePage) return;
    livePage += 1;
    auto weak = weakOf(this);
    FirstTabBarViewModel::getLivePaperDataListWithTypeId(
        "1", livePage, kLiveRowPageSize, [weak](FirstTabBarViewModel::LiveModels models, int total) {
            auto self = weak.lock();
            if (!self) return;
            // The row is asked for once: a failure only says so.
            if (models.empty()) {
                SVProgressHUDCategory::SVProgressHUDShowRoundRectMsg(kLiveRowFailedToast, nullptr);
                return;
            }
            // The answer replaces the row's items instead of adding to them, unlike the hot feed
            // below, which appends page after page.
            self->liveDataMuArr = std::move(models);
            if (total > 0) self->liveTotalPageCount = total;
            if (self->liveCollectionView) self->liveCollectionView->reloadData();
            self->isRequestNextPageFlag = false;
        });
}

// ---- Hot tags ---------------------------------------------------------------------------------------

void SecondTabBarView::requestLivePaperListData() {
    auto weak = weakOf(this);
    SecondTabBarViewModel::getHotSynNetDataWithCompleteBlock(
        [weak](SecondTabBarViewModel::LiveModels models, SecondTabBarViewModel::Titles titles) {
            auto self = weak.lock();
            // Existing tag buttons mean an earlier answer has already built the row. A second
            // answer is dropped whole, so the titles and models kept here go on matching the
            // buttons on screen.
            if (!self || models.empty() || !self->livepaperListBtnMuArr.empty()) return;
            self->livepaperListDataMuArr = std::move(models);
            self->livepaperListTitleMuArr = std::move(titles);
            self->createLivePaperHotViewWithSuperView(nullptr);
        });
}

// ---- Hot live feed pages ----------------------------------------------------------------------------

void SecondTabBarView::requestLiveHotListDataWithListId(const std::string& listId) {
    if (listId.empty()) return;
    if (liveHotTotalPageCount < liveHotPage) return;
    liveHotPage += 1;
    // The page and the selection generation are copied now and travel with the request. By the
    // time the answer comes, both members may have moved on, and liveHotPageArrived compares the
    // copies with them.
    const int page = liveHotPage;
    const unsigned long generation = selectionGeneration_;
    liveHotRequestInFlight_ = true;
    auto weak = weakOf(this);
    auto answer = [weak, generation, page](LiveItems models, int total) {
        if (auto self = weak.lock()) self->liveHotPageArrived(generation, page, std::move(models), total);
    };
    // The hot list has its own backend call; every other list id is treated as a tag, whose call
    // takes the page as text. Both answer through the same lambda, so paging and failure handling
    // do not depend on the source.
    if (listId == kHotListId)
        FirstTabBarViewModel::getLivePaperDataListWithTypeId(kHotListId, page, kLiveHotPageSize, answer);
    else
        SecondTabBarViewModel::getSynImgsWithTagId(listId, std::to_string(page), kLiveHotPageSize, answer);
}

void SecondTabBarView::liveHotPageArrived(unsigned long generation, int page, LiveItems models, int total) {
    // An answer to an earlier selection is dropped before any state is touched. Clearing the
    // in-flight flag or the load-more latch here would release them while the current selection's
    // own request is still running.
    if (generation != selectionGeneration_) return;
    liveHotRequestInFlight_ = false;
    const bool gotItems = !models.empty();
    if (gotItems) {
        for (auto& model : models)
            if (model) liveHotDataMuArr.push_back(std::move(model));
        // A total of 0 is taken as not reported, so the last known page count stays in force.
        if (total > 0) liveHotTotalPageCount = total;
    } else {
        // An empty answer past the known total is the end of the list; any other one is a failure, and
        // the same page is asked again by the next load-more.
        const bool pastEnd = liveHotTotalPageCount > 0 && page > liveHotTotalPageCount;
        // Stepping back makes the next request ask the same page: if page 3 fails, liveHotPage
        // returns to 2 and the next call asks 3. With a known total of 3, an empty page 4 is kept,
        // and the guard 3 < 4 then ends the paging.
        if (!pastEnd && liveHotPage == page) liveHotPage = page - 1;
    }
    if (liveHotCollectView) liveHotCollectView->reloadData();
    isRequestNextPageFlag = false;
}

// ---- Feed-ad slots ----------------------------------------------------------------------------------

CGSize SecondTabBarView::liveHotItemSizeAtIndex(NSInteger item) {
    // Asking for a size also chooses the ad slots: a chosen item is remembered here, and
    // isChosenFeedSlot later reads that list. A cell therefore shows an ad after its size has been
    // asked for, and the two must keep using the same list.
    const CGFloat W = bounds().size.width;
    if (isHaveBuadFeed && FeedAdSlotRule::isAdSlot(PublicUserInfo::getInfo().livepapermore_sholwintwerval,
                                                   saveFeedIndexpathMuArr, item)) {
        lastFeedIndex = item;
        FeedAdSlotRule::remember(saveFeedIndexpathMuArr, item);
        const CGFloat adHeight =
            isAbuFeedFlag
                ? (abuFeedMgr ? abuFeedMgr->getABUFeedAdViewHeight() : 0)
                : (buadFeedMgr ? buadFeedMgr->getBuadNativeExpressViewsFirstObjectAdViewHeight() : 0);
        return FeedAdSlotRule::adCellSize(W, adHeight);
    }
    // Three tiles to a row: at a width of 375 each is (375 - 36) / 3 - 1 = 112 wide. The point
    // taken off keeps rounding from pushing the third tile onto the next row.
    return CGSizeMake((W - 36) / 3 - 1, liveItemHeight());
}

bool SecondTabBarView::isChosenFeedSlot(NSInteger item) const {
    return isHaveBuadFeed && FeedAdSlotRule::isRemembered(saveFeedIndexpathMuArr, item);
}

// ---- Feed ads ---------------------------------------------------------------------------------------

void SecondTabBarView::requestBuadFeedAd() {
    const auto& info = PublicUserInfo::getInfo();
    if (!info.livepapermorefeedpear) return;
    // One manager of either kind blocks both, so the page never holds two ad sources and
    // isAbuFeedFlag names the one that exists. The size and cell code picks its manager by that
    // flag.
    if (buadFeedMgr || abuFeedMgr) return;  // loaded at most once
    auto root = rootVC.lock();
    const float width = float(FeedAdSlotRule::adViewWidth(bounds().size.width));
    auto self = sharedOf(this);
    if (info.livepapermorefeedtype != 0) {
        isAbuFeedFlag = false;
        buadFeedMgr = std::make_shared<BuadFeedMgr>();
        buadFeedMgr->loadQVBuadFeedAdWithFeedId(info.buald_livepapermore_feedid, root, width, self);
    } else {
        isAbuFeedFlag = true;
        abuFeedMgr = std::make_shared<ABUFeedMgr>();
        abuFeedMgr->loadABUFeedMgrWithFeedId(info.abualdfeedid, root, width, self);
    }
}

void SecondTabBarView::buadFeedMgrDelegateAdViewRenderSuccessIsReloadSectionItem(
    bool, const std::vector<NSIndexPath>&) {
    // Until this flag is set, no item passes as an ad slot. The reloads make both grids ask their
    // sizes again, which is what picks the slots, and then draw the cells that hold them.
    isHaveBuadFeed = true;
    if (liveHotCollectView) liveHotCollectView->reloadData();
    if (staticCollectionView) staticCollectionView->reloadData();
}

void SecondTabBarView::buadFeedMgrDelegateDislikeCurrentIndexpath(const NSIndexPath&) {}

void SecondTabBarView::ABUFeedMgrDelegateAdViewRenderSuccessIsReloadSectionItem(
    bool, const std::vector<NSIndexPath>*) {
    // Same steps as for the other ad source: from here on the slot rule applies, and
    // isAbuFeedFlag, set when the load began, sends the height and view requests to abuFeedMgr.
    isHaveBuadFeed = true;
    if (liveHotCollectView) liveHotCollectView->reloadData();
    if (staticCollectionView) staticCollectionView->reloadData();
}
