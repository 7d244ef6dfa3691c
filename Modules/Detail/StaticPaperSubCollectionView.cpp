/*
 * Shows pictures in one collection view that takes its form from staticpaperSubType: a full-page
 * wallpaper pager, an avatar pager or a three-column favourites grid. The grid makes and loads its
 * own list, while a pager needs its list and paging source set from outside. requestListData picks
 * the source of a page, and its answer ends in pageRequestEnded, which corrects page and then
 * reloads the cells or shows an empty state. scrollCurrentIndex, set when a scroll rests or a jump
 * is asked for, names the item that collect, share, preview and download act on. Network, video
 * and button callbacks hold the view weakly, so one that comes after the view is gone finds
 * nothing to update.
 */
#include "Detail/StaticPaperSubCollectionView.hpp"

#include <algorithm>

#include "Advertising/AdmobMgr.hpp"
#include "Advertising/QVAdmobVideo.hpp"
#include "Advertising/QVBuadMgr.hpp"
#include "Advertising/QVBuadVideo.hpp"
#include "Backend/NetworkManager.hpp"
#include "Backend/PublicUserInfo.hpp"
#include "Common/NullCustomizeView.hpp"
#include "Common/SafetyDic.hpp"
#include "Common/QVAnalysisMgr.hpp"
#include "Common/ScreenMetrics.hpp"
#include "Common/ToolMgr.hpp"
#include "Detail/CollectSuccessView.hpp"
#include "Detail/DetailOperateCustomizeView.hpp"
#include "Detail/PhotoDetailViewModel.hpp"
#include "Detail/StaticPaperDetailViewController.hpp"
#include "Foundation/DispatchQueue.hpp"
#include "Foundation/NSUserDefaults.hpp"
#include "Foundation/WeakSelf.hpp"
#include "MineShare/ShareViewController.hpp"
#include "UIKit/RefreshFooter.hpp"
#include "UIKit/SVProgressHUD.hpp"
#include "UIKit/UICollectionViewCell.hpp"
#include "UIKit/UIImageViewWebImage.hpp"
#include "UIKit/UINavigationController.hpp"
#include "UIKit/UIScreen.hpp"
#include "UIKit/UITapGestureRecognizer.hpp"

namespace {

// Shown when a collect report is not confirmed; the direction of the tap being turned back picks
// the text.
constexpr const char* kCollectFailedText = "收藏失败，请稍后重试";
constexpr const char* kUncollectFailedText = "取消收藏失败，请稍后重试";

// A page count from an answer: a number, or a text read by its leading number; nullopt for anything else.
std::optional<int> pageCountOf(const nlohmann::json& value) {
    // Testing the type first lets the caller tell "no usable count" from a real 0, so an odd
    // answer leaves the old total in place.
    if (!value.is_number() && !value.is_string()) return std::nullopt;
    return qvSafetyIntegerAs<int>(&value);
}

// Finds the bar by its type among the direct subviews. Avatar and grid cells carry no bar, so
// callers must expect null.
DetailOperateCustomizeViewPtr operateBarIn(const UIView& contentView) {
    for (const auto& subview : contentView.subviews())
        if (auto bar = std::dynamic_pointer_cast<DetailOperateCustomizeView>(subview)) return bar;
    return nullptr;
}

}  // namespace

// Only the favourites grid starts itself here; a pager stays empty until
// createUIInStaticPaperSubViewWithRefresh is called on it. The set-up runs after make_shared and
// not in the constructor, because the callbacks it registers need a weak pointer to an already
// owned view.
StaticPaperSubCollectionViewPtr StaticPaperSubCollectionView::initWithFrame(
    const CGRect& frame, NSInteger staticpaperSubType, const UIViewControllerPtr& superVC) {
    auto view = std::make_shared<StaticPaperSubCollectionView>(frame, staticpaperSubType);
    view->superVC = superVC;
    if (staticpaperSubType == kSubTypeCollectGrid) {
        view->listDataMuArr = std::make_shared<StaticPaperList>();
        view->createUIInStaticPaperSubViewWithRefresh();
        view->requestListData();
    }
    return view;
}

StaticPaperSubCollectionView::StaticPaperSubCollectionView(const CGRect& frame, NSInteger subType)
    : UIView(frame), staticpaperSubType(subType) {}

StaticPaperSubCollectionView::~StaticPaperSubCollectionView() = default;

void StaticPaperSubCollectionView::layoutSubviews() {
    UIView::layoutSubviews();
}

// The one bounds check that the actions rely on: no list, a negative index or one past the end
// gives null. With 3 items, index 2 is the last that answers and index 3 gives null.
StaticPapersSuperModelPtr StaticPaperSubCollectionView::itemAt(NSInteger index) const {
    if (!listDataMuArr || index < 0 || index >= static_cast<NSInteger>(listDataMuArr->size())) return nullptr;
    return (*listDataMuArr)[static_cast<std::size_t>(index)];
}

NSInteger StaticPaperSubCollectionView::itemCount() const {
    return listDataMuArr ? static_cast<NSInteger>(listDataMuArr->size()) : 0;
}

// --- Building ---

void StaticPaperSubCollectionView::createUIInStaticPaperSubViewWithRefresh() {
    // A reload means there is something to show, so the failure view goes first.
    if (nullView_) nullView_->setHidden(true);
    // A pager opened on its last item would have nothing to swipe to, so the next page is asked
    // for now. With 12 items and index 11, 11 + 1 equals 12 and the request goes out; at index 10
    // it does not.
    if (staticpaperSubType != kSubTypeCollectGrid && itemCount() == scrollCurrentIndex + 1)
        requestNextPageInStaticPaperSubV();
    // Tested after the paging call on purpose: a nextPageBlock that answers at once comes back
    // into this method through pageRequestEnded and may already have built the collection view.
    // Building without this test would then add a second one.
    if (mainCollectV) {
        if (resultNilIV) resultNilIV->setHidden(true);
        mainCollectV->setHidden(false);
        mainCollectV->reloadData();
        return;
    }
    buildCollectionView();
}

// Builds the collection view once from the bounds of that moment. The later path through
// createUIInStaticPaperSubViewWithRefresh only reloads it, so the choices made here for grid or
// pager hold for the life of the view.
void StaticPaperSubCollectionView::buildCollectionView() {
    const bool grid = staticpaperSubType == kSubTypeCollectGrid;
    const CGRect area = bounds();
    const CGFloat top = grid ? kGridTopOffset : 0;
    mainCollectV = std::make_shared<SuperCollectionView>(
        CGRectMake(0, top, area.size.width, std::max<CGFloat>(0, area.size.height - top)));
    // No background: the screen (or the favourite's picture) shows through.
    mainCollectV->initCVInQVUseCellClassWithBGColor(
        UIColor::clearColor(), false, CGSizeZero, CGSizeZero, "", "",
        SuperCollectionView::cellClass<UICollectionViewCell>(), kCellId);
    // Automatic insets would shift the resting offsets of the pager, and scrollEnded takes the
    // index straight from the offset.
    mainCollectV->contentInsetAdjustmentBehavior = UIScrollViewContentInsetAdjustmentBehavior::Never;
    if (!grid) mainCollectV->pagingEnabled = true;

    // The view owns the collection view, which keeps these blocks; a strong capture would close a
    // cycle and neither would be freed.
    auto weak = weakOf(this);
    mainCollectV->numberSectionsInCV = [](UICollectionView&) { return NSInteger{1}; };
    mainCollectV->numberItems = [weak](UICollectionView&, NSInteger) {
        auto self = weak.lock();
        return self ? self->itemCount() : NSInteger{0};
    };
    mainCollectV->sizeForItem = [weak](UICollectionView&, UICollectionViewLayout&, const NSIndexPath&) {
        auto self = weak.lock();
        if (!self) return CGSizeZero;
        // One item fills the whole view. The pager's collection view has the same height because
        // its top is 0, so one page of scrolling is exactly one item.
        if (self->staticpaperSubType != kSubTypeCollectGrid) return self->bounds().size;
        // Three columns in single precision, as the grid has always been measured.
        const float width = static_cast<float>(self->bounds().size.width - 24 - 12) / 3.0f - 2.0f;
        // The 24 stands for the two side insets of 12 and the 12 for the two gaps of 6 between
        // three columns. At a width of 375 this gives (375 - 36) / 3 - 2 = 111, and a height of
        // 111 * 185 / 113, about 181.7. The 2 taken off each column leaves slack, so rounding
        // cannot push the third cell to the next row.
        const float height = width * 185.0f / 113.0f;
        return CGSize{width, height};
    };
    // The pagers need zero spacing: a gap between items would make the step from item to item
    // longer than a page, and the error would grow with each swipe.
    const CGFloat spacing = grid ? 6 : 0;
    mainCollectV->horizontalDis = [spacing](UICollectionView&, UICollectionViewLayout&, NSInteger) {
        return spacing;
    };
    mainCollectV->verticalDis = [spacing](UICollectionView&, UICollectionViewLayout&, NSInteger) {
        return spacing;
    };
    const UIEdgeInsets insets = grid ? UIEdgeInsets{0, 12, 0, 12} : UIEdgeInsets{0, 0, 0, 0};
    mainCollectV->insetForSectionAtIndex = [insets](UICollectionView&, UICollectionViewLayout&, NSInteger) {
        return insets;
    };
    // A cell has to be returned even when the view is gone, hence the bare dequeued one.
    mainCollectV->cellForItem = [weak](UICollectionView& cv, const NSIndexPath& indexPath) {
        auto self = weak.lock();
        return self ? self->configureCell(cv, indexPath)
                    : cv.dequeueReusableCellWithReuseIdentifier(kCellId, indexPath);
    };
    // A tap opens the detail from the grid and the preview from the wallpaper pager. On an avatar
    // page it does nothing; only the download button reacts there.
    mainCollectV->didSelectItem = [weak](UICollectionView&, const NSIndexPath& indexPath) {
        auto self = weak.lock();
        if (!self) return;
        if (self->staticpaperSubType == kSubTypeCollectGrid) {
            if (auto item = self->itemAt(indexPath.item))
                self->tapNextDetailVCWithIndex(indexPath.item, item->sourceUrl);
        } else if (self->staticpaperSubType == kSubTypeStaticPager) {
            self->tapPreviewStaticPhotoAction();
        }
    };
    if (!grid) {
        // Only the pagers follow the resting page. The grid has no current page, so its taps pass
        // on the index they were given.
        mainCollectV->scrollViewDidEndDeceleratingBlock = [weak](UIScrollView& scrollView) {
            if (auto self = weak.lock()) self->scrollEnded(scrollView);
        };
        mainCollectV->scrollViewDidEndDragging = [](UIScrollView&) {};
    }
    addSubview(mainCollectV);

    if (grid) {
        // Only the grid gets a footer, which is why the shared paging code tests footer_ before
        // each use. The pagers ask for more when they rest on the last item.
        auto footer = RefreshFooter::footerWithRefreshingBlock([weak] {
            if (auto self = weak.lock()) self->requestNextPageInStaticPaperSubV();
        });
        footer->setTitle("上拉刷新", RefreshState::Idle);
        footer->setTitle("上拉刷新", RefreshState::Pulling);
        footer->setTitle("正在刷新", RefreshState::Refreshing);
        footer->setTitle("到底了~", RefreshState::NoMoreData);
        footer->attachTo(mainCollectV);
        footer_ = footer;
    }
}

// Fills a reused cell from nothing each time: the old subviews go, then the picture and the
// controls of the current kind are added. A plain reload is therefore enough to bring a new banner
// height or collect state on screen.
UICollectionViewCellPtr StaticPaperSubCollectionView::configureCell(UICollectionView& cv,
                                                                    const NSIndexPath& indexPath) {
    auto cell = cv.dequeueReusableCellWithReuseIdentifier(kCellId, indexPath);
    const UIViewPtr& content = cell->contentView();
    // A copy of the list, because removeFromSuperview changes the cell's own subviews while the
    // loop runs.
    const auto old = content->subviews();
    for (const auto& subview : old) subview->removeFromSuperview();

    const auto item = itemAt(indexPath.item);
    auto imageView = std::make_shared<UIImageView>();
    imageView->setContentMode(UIViewContentMode::ScaleAspectFill);
    imageView->setClipsToBounds(true);
    content->addSubview(imageView);
    if (item) WebImage::setImage(*imageView, item->sourceUrl, UIImage::imageNamed("placeholder_img"));

    auto weak = weakOf(this);
    const CGRect area = content->bounds();
    if (staticpaperSubType == kSubTypeAvatarPager) {
        auto downBtn = UIButton::buttonWithType(UIButtonType::Custom);
        const auto downImage = UIImage::imageNamed("avatar_down_img");
        downBtn->setBackgroundImage(downImage, UIControlStateNormal);
        // With the image missing the button gets zero size, and the picture is still placed.
        const CGSize size = downImage ? downImage->size() : CGSizeZero;
        imageView->setFrame(CGRectMake((area.size.width - kAvatarImageSide) / 2,
                                       avatarPictureTop(area.size.height, size.height), kAvatarImageSide,
                                       kAvatarImageSide));
        imageView->layer()->setCornerRadius(10);
        downBtn->setFrame(CGRectMake(CGRectGetMidX(imageView->frame()) - size.width / 2,
                                     CGRectGetMaxY(imageView->frame()) + kAvatarButtonGap, size.width, size.height));
        downBtn->addTarget(
            [weak](UIControl&) {
                // The button does not carry its item. The handler takes the one at
                // scrollCurrentIndex, so that index must match the page on screen; the same holds
                // for the bar's buttons below.
                if (auto self = weak.lock()) self->tapDownloadBtnActionInDetail();
            },
            UIControlEventTouchUpInside);
        content->addSubview(downBtn);
        return cell;
    }
    imageView->setFrame(area);
    // Grid cells are done here: they show the picture alone.
    if (staticpaperSubType != kSubTypeStaticPager) return cell;

    auto bar = DetailOperateCustomizeView::initWithFrame(
        area, false, indexPath.item, item ? item->authorAvatar : std::string(),
        item ? std::optional<std::string>(item->authorName) : std::nullopt);
    bar->setBackgroundColor(UIColor::clearColor());
    // The state comes from the model, so a rebuilt bar shows what tapCollectBtnAction last wrote
    // there.
    bar->collectBtn->setSelected(item && item->collect);
    // Bars are made anew with each cell, so a banner that has already arrived must be applied to
    // each of them again; 0 means there is no banner to make room for.
    if (bannerHeight != 0) bar->paperGetBannerSuccessReLayoutWithBannerMaxHeight(bannerHeight);
    bar->collectBtn->addTarget(
        [weak](UIControl& sender) {
            if (auto self = weak.lock()) self->tapCollectBtnAction(static_cast<UIButton&>(sender));
        },
        UIControlEventTouchUpInside);
    bar->previewBtn->addTarget(
        [weak](UIControl&) {
            if (auto self = weak.lock()) self->tapPreviewStaticPhotoAction();
        },
        UIControlEventTouchUpInside);
    bar->shareBtn->addTarget(
        [weak](UIControl&) {
            if (auto self = weak.lock()) self->tapShareBtnAction();
        },
        UIControlEventTouchUpInside);
    bar->downloadBtn->addTarget(
        [weak](UIControl&) {
            if (auto self = weak.lock()) self->tapDownloadBtnActionInDetail();
        },
        UIControlEventTouchUpInside);
    content->addSubview(bar);
    return cell;
}

CGFloat StaticPaperSubCollectionView::avatarPictureTop(CGFloat pageHeight, CGFloat buttonHeight) const {
    // The picture is centred and its button sits a fixed distance below it. Where the button would
    // reach under the bottom banner (a short screen), the two move up together just enough to clear
    // it, never above the page's top; otherwise nothing moves.
    const CGFloat centred = (pageHeight - kAvatarImageSide) / 2;
    // The lower edge of the button while the picture is centred: picture top, picture side, gap
    // and button height added up.
    const CGFloat buttonBottom = centred + kAvatarImageSide + kAvatarButtonGap + buttonHeight;
    // The height the button may use. Without a banner it is the whole page; with one, the banner
    // and, on tall screens, the strip below it are taken off.
    const CGFloat room =
        bannerHeight > 0 ? pageHeight - bannerHeight - (isTallScreen() ? kTallBannerBottom : 0) : pageHeight;
    // Only an overlap moves anything. If the button ends at 600 and the room is 560, the lift is
    // 40 and a centred top of 170 becomes 130; a top of 30 would become -10 and is held at 0. If
    // the button ends at 540, the lift is 0.
    const CGFloat lift = std::max<CGFloat>(0, buttonBottom - room);
    return std::max<CGFloat>(0, centred - lift);
}

// Turns the resting offset into the current item and asks for the next page on the last one.
// Resting there again after a failed page repeats the request.
void StaticPaperSubCollectionView::scrollEnded(UIScrollView& scrollView) {
    const CGFloat height = scrollView.bounds().size.height;
    // A view that has not been laid out has no height, and the division below needs one.
    if (height <= 0) return;
    // Pages are exactly one view height apart: at a height of 800, an offset of 2400 is item 3.
    scrollCurrentIndex = static_cast<NSInteger>(scrollView.contentOffset().y / height);
    if (itemCount() == scrollCurrentIndex + 1) requestNextPageInStaticPaperSubV();
}

// Can be called again: the button is made once, and later calls refresh its image and frame and
// bring it back to the front. No tap action is attached here.
void StaticPaperSubCollectionView::createOperateBackBtn() {
    if (!backBtn) {
        backBtn = UIButton::buttonWithType(UIButtonType::Custom);
        addSubview(backBtn);
    }
    // The avatar pages are white, so their back arrow is black.
    const auto image =
        UIImage::imageNamed(staticpaperSubType == kSubTypeAvatarPager ? "blackback_img" : "backBtnBg");
    backBtn->setImage(image, UIControlStateNormal);
    const CGSize size = image ? image->size() : CGSizeZero;
    // The button is 40 points larger than its image each way, which widens the touch area: a
    // 24-point image gets a 64-point button.
    backBtn->setFrame(CGRectMake(0, isTallScreen() ? 44 : 20, size.width + 40, size.height + 40));
    // A collection view added after the button would otherwise cover it.
    bringSubviewToFront(backBtn);
}

// Jumps to an item without showing the way there: the pages are hidden, moved after a short delay,
// then shown.
void StaticPaperSubCollectionView::scrollToSpecifyPositionWithCurrentIndex(NSInteger currentIndex) {
    // Set at once and not with the delayed scroll, so an action in the meantime already works on
    // the right item.
    scrollCurrentIndex = currentIndex;
    if (mainCollectV) mainCollectV->setHidden(true);
    auto weak = weakOf(this);
    // The grid has laid out its pages by then, so the scroll lands on the item.
    DispatchQueue::main()->after(0.5, [weak, currentIndex] {
        auto self = weak.lock();
        // Checked when the delay is over, since the view may have gone or its list changed by
        // then; the scroll needs an index that exists at that moment.
        if (!self || !self->mainCollectV || currentIndex < 0 || currentIndex >= self->itemCount()) return;
        // Forces any pending layout now, so the target item has its place before the scroll asks
        // for it.
        self->mainCollectV->layoutIfNeeded();
        self->mainCollectV->scrollToItemAtIndexPath(NSIndexPath::indexPathForItem(currentIndex, 0),
                                                    UICollectionViewScrollPosition::CenteredVertically,
                                                    false);
        // Shown only after the unanimated scroll, so the first page does not flash up.
        self->mainCollectV->setHidden(false);
    });
}

// Stores the height and rebuilds the cells, which read it in configureCell and avatarPictureTop.
// When the banner comes before the collection view or its items, storing is enough: the cells made
// later pick it up.
void StaticPaperSubCollectionView::paperGetBannerWithBannerMaxHeight(float height) {
    bannerHeight = height;
    if (mainCollectV && scrollCurrentIndex >= 0 && scrollCurrentIndex < itemCount())
        mainCollectV->reloadData();
}

// The pages stay hidden until createUIInStaticPaperSubViewWithRefresh or the delayed part of a
// position jump shows them again.
void StaticPaperSubCollectionView::setcollectionViewHidden() {
    if (mainCollectV) mainCollectV->setHidden(true);
}

// Gives an empty string when there is no current item.
std::string StaticPaperSubCollectionView::backStaticpaperVisitUrl() const {
    auto item = itemAt(scrollCurrentIndex);
    return item ? item->sourceUrl : std::string();
}

// --- Paging ---

bool StaticPaperSubCollectionView::canPageOwnSource() const {
    if (staticpaperSubType == kSubTypeCollectGrid) return true;
    return nextPageBlock != nullptr || !listCategoryId.empty();
}

void StaticPaperSubCollectionView::requestNextPageInStaticPaperSubV() {
    // One page at a time: a pull while a page is on its way asks nothing more.
    if (!requestingPage_) {
        // With no page left or no source to ask, the footer is put in its final state and page
        // stays as it is, so repeated pulls do not run the number past the total.
        if (page >= totalPageCount || !canPageOwnSource()) {
            if (footer_) footer_->endRefreshingWithNoMoreData();
            return;
        }
        // Raised before the request, which sends page as it stands. From page 2 of 5 this asks for
        // 3; if 3 fails or is empty, pageRequestEnded takes it back to 2 and the next try asks for
        // 3 again.
        page += 1;
        requestListData();
    }
    // The footer ends at once; the answer fills the grid when it comes.
    if (footer_) footer_->endRefreshing();
}

// The retry behind the failure view. At page 0 it must go straight to requestListData: no total is
// known yet, and with both at 0 requestNextPageInStaticPaperSubV would take the list as finished.
void StaticPaperSubCollectionView::requestNetworkWithNextPage() {
    // A failed page was stepped back, so asking again means the page after the last one loaded (the
    // first one while nothing has been loaded).
    if (page == 0)
        requestListData();
    else
        requestNextPageInStaticPaperSubV();
}

// Runs a search through the same in-flight flag and answer handling as the lists, so a search and
// a list page cannot be under way together. A page of 0 becomes 1; a page already set is sent as
// it is.
void StaticPaperSubCollectionView::requestNetworkWithNextPageWithSearchStr(const std::string& searchStr) {
    if (requestingPage_ || searchStr.empty()) return;
    if (page == 0) page = 1;
    requestingPage_ = true;
    auto weak = weakOf(this);
    NetworkManager::requestStaticPaperSearchWithSearchKey(
        searchStr, page, kPageSize, [weak](const nlohmann::json* responseObject, bool success) {
            if (auto self = weak.lock()) self->handleResponseObject(responseObject, success);
        });
}

// Sends the request for page as it stands; moving on to the next page is left to
// requestNextPageInStaticPaperSubV. The grid always uses the favourites; otherwise a nextPageBlock
// goes before listCategoryId.
void StaticPaperSubCollectionView::requestListData() {
    // A refused request brings no answer, so a spinning footer has to be stopped here.
    if (requestingPage_ || !canPageOwnSource()) {
        if (footer_ && footer_->isRefreshing()) footer_->endRefreshing();
        return;
    }
    if (page == 0) page = 1;
    // Set before anything is sent: a nextPageBlock may answer inside the call, and setting the
    // flag afterwards would leave it on and stop all further paging.
    requestingPage_ = true;
    auto weak = weakOf(this);
    const auto answer = [weak](const nlohmann::json* responseObject, bool success) {
        if (auto self = weak.lock()) self->handleResponseObject(responseObject, success);
    };
    if (staticpaperSubType == kSubTypeCollectGrid) {
        NetworkManager::requestStaticPaperCollectListWithPage(page, kPageSize, answer);
    } else if (nextPageBlock) {
        // The block reports success but not how much it added. The growth of the shared list from
        // this count tells whether the page brought anything.
        const NSInteger before = itemCount();
        // Each request gets its own number. If request 4 answers after request 5 has started, the
        // 4 no longer matches and the answer is dropped, so it cannot end request 5.
        const unsigned token = ++pageRequestToken_;
        // The presenter appends to the shared list itself; the answer may come at once. A block that
        // answers twice, or late for an earlier request, is heard once.
        nextPageBlock(page, [weak, before, token](bool success, int total) {
            auto self = weak.lock();
            // The flag catches a second answer to a finished request, the number a late answer to
            // an older one; neither test covers both cases.
            if (!self || !self->requestingPage_ || self->pageRequestToken_ != token) return;
            self->requestingPage_ = false;
            if (success) self->totalPageCount = total;
            self->pageRequestEnded(success, self->itemCount() > before);
        });
    } else {
        NetworkManager::requestStaticPaperListWithCategoryId(
            listCategoryId, page, listPageSize > 0 ? listPageSize : kPageSize, answer);
    }
}

// The common end of list, search and favourites requests. It appends the items to the shared list
// and leaves the page number and the display to pageRequestEnded.
void StaticPaperSubCollectionView::handleResponseObject(const nlohmann::json* responseObject,
                                                        bool isRequestSuccess) {
    // Cleared first, because showing the new items can ask for the following page at once and
    // would be refused while the flag is on.
    requestingPage_ = false;
    // A delivered answer is not enough: it must be an object with a zero code. Anything else
    // counts as a failed page and leaves list and total untouched.
    const bool answered = isRequestSuccess && responseObject && responseObject->is_object() &&
                          NetworkManager::isZeroCodeAnswer(responseObject);
    if (!answered) {
        pageRequestEnded(false, false);
        return;
    }
    const NSInteger before = itemCount();
    // A named object, so that data below can refer to it when the answer has no usable "data".
    // Such an answer then counts as a success that brought no items.
    const nlohmann::json empty = nlohmann::json::object();
    const auto& data = responseObject->contains("data") && (*responseObject)["data"].is_object()
                           ? (*responseObject)["data"]
                           : empty;
    // A missing or unreadable count keeps the earlier total. The contains test comes first because
    // reading an absent key from a const json object is not allowed.
    if (auto total = data.contains("totalPageCount") ? pageCountOf(data["totalPageCount"]) : std::nullopt)
        totalPageCount = *total;
    if (!listDataMuArr) listDataMuArr = std::make_shared<StaticPaperList>();
    if (data.contains("list") && data["list"].is_array())
        for (const auto& entry : data["list"])
            if (entry.is_object())
                listDataMuArr->push_back(StaticPapersSuperModel::initStaticPaperSuperModel(entry));
    // Success is judged apart from growth: a zero-code answer with an empty list passes true and
    // false.
    pageRequestEnded(true, itemCount() > before);
}

// Settles a finished page from two facts: whether the request succeeded and whether the list grew.
// requestingPage_ must already be cleared, since the redraw below may start another request.
void StaticPaperSubCollectionView::pageRequestEnded(bool success, bool gotItems) {
    // A page that failed or brought nothing is asked again next time.
    if (!gotItems) page = std::max(0, page - 1);
    // Runs after the step back. Page 3 of 3 with items ends the footer; the same page empty has
    // become 2, so the footer stays open for another pull.
    if (footer_ && success && page >= totalPageCount) footer_->endRefreshingWithNoMoreData();
    if (gotItems) {
        createUIInStaticPaperSubViewWithRefresh();
        return;
    }
    // With items on screen a failed page changes nothing there; it is asked again on the next rest.
    if (itemCount() == 0) {
        if (success)
            showResultNil();
        else
            createNullViewWithIsShow(true);
    }
}

// The empty state for a request that succeeded with nothing to show; a failed one goes to
// createNullViewWithIsShow instead. createUIInStaticPaperSubViewWithRefresh hides the picture
// again once items come.
void StaticPaperSubCollectionView::showResultNil() {
    if (!resultNilIV) {
        resultNilIV = std::make_shared<UIImageView>(UIImage::imageNamed("searchResultNil"));
        const CGSize size = resultNilIV->frame().size;
        resultNilIV->setFrame(CGRectMake((bounds().size.width - size.width) / 2,
                                         (bounds().size.height - size.height) / 2, size.width, size.height));
        addSubview(resultNilIV);
    }
    resultNilIV->setHidden(false);
    if (mainCollectV) mainCollectV->setHidden(true);
    // The way back stays reachable over the empty state.
    if (backBtn) bringSubviewToFront(backBtn);
}

// The empty state for a failed request. It is made at first use and kept, even when that first
// call only asks to hide it.
void StaticPaperSubCollectionView::createNullViewWithIsShow(bool show) {
    if (!nullView_) {
        nullView_ =
            NullCustomizeView::initWithFrame(CGRectMake(0, -60, bounds().size.width, bounds().size.height));
        auto weak = weakOf(this);
        // By now the failed first page has been stepped back to 0, so the retry asks for page 1
        // again.
        nullView_->setTapRefreshBtnBlock([weak](bool) {
            if (auto self = weak.lock()) self->requestNetworkWithNextPage();
        });
        if (staticpaperSubType == kSubTypeCollectGrid && nullView_->refreshBtn)
            nullView_->refreshBtn->setHidden(true);
        addSubview(nullView_);
    }
    nullView_->setHidden(!show);
    if (show && mainCollectV) mainCollectV->setHidden(true);
    if (backBtn) bringSubviewToFront(backBtn);
}

// --- Actions ---

void StaticPaperSubCollectionView::tapCollectBtnAction(UIButton& sender) {
    QVAnalysisMgr::qvUmengClickEvent(kDetailEvent, "点击收藏次数");
    // Taken at the tap and kept by the callback, so swiping on before the answer does not move the
    // result to another item.
    auto item = itemAt(scrollCurrentIndex);
    if (!item) return;
    // Every tap turns the state and reports it at once; the answer to the item's latest report decides.
    const bool wasCollected = item->collect;
    const bool nowCollected = !sender.isSelected();
    sender.setSelected(nowCollected);
    item->collect = nowCollected;
    item->collectNumInt += nowCollected ? 1 : -1;
    // Two quick taps get serials 1 and 2, and the map keeps 2 for the item. The answer to 1 then
    // finds 2 and is ignored, while the answer to 2 decides. Other items have their own entries
    // and are not disturbed.
    const unsigned serial = ++collectSerial_;
    (*latestCollect_)[item] = serial;

    auto weak = weakOf(this);
    // A reload throws the cell's button away, so the callback must manage without it.
    std::weak_ptr<UIView> weakButton = sender.weak_from_this();
    // The report carries the state before the tap, not the new one. The callback holds the map and
    // the model themselves, so a refused change is turned back in the model even after this view
    // has gone.
    NetworkManager::requestStaticPaperUseActionWithActionType(
        "1", item->typeId, item->imgId, wasCollected, item->relationId, item->inTime, item->type,
        [weak, weakButton, latest = latestCollect_, model = item, serial, wasCollected, nowCollected](
            const nlohmann::json* answer, bool success) {
            const auto found = latest->find(model);
            // A later tap on the item is under way or answered: its own answer decides.
            if (found == latest->end() || found->second != serial) return;
            // The entry has done its work; dropping it keeps the map down to the reports still
            // under way.
            latest->erase(found);
            auto self = weak.lock();
            const bool confirmed = success && answer && answer->is_object() && NetworkManager::isZeroCodeAnswer(answer);
            if (confirmed) {
                if (nowCollected && self) ToolMgr::SVPRectBoundShowWithMsg("收藏成功", self);
                return;
            }
            // Undoes the early change: a count of 10 that went to 11 on the tap returns to 10, and
            // the flag and the button go back with it.
            model->collect = wasCollected;
            model->collectNumInt += nowCollected ? -1 : 1;
            if (auto button = std::static_pointer_cast<UIButton>(weakButton.lock()))
                button->setSelected(wasCollected);
            SVProgressHUD::showErrorWithStatus(nowCollected ? kCollectFailedText : kUncollectFailedText);
        });
}

// Hides or shows what lies over the picture for the preview. Only the bar of the current page is
// touched, and cellForItemAtIndexPath may give no cell when that page is not on screen.
void StaticPaperSubCollectionView::operateBarsHidden(bool hidden) {
    if (backBtn) backBtn->setHidden(hidden);
    if (bannerContentV) bannerContentV->setHidden(hidden);
    if (!mainCollectV) return;
    if (auto cell =
            mainCollectV->cellForItemAtIndexPath(NSIndexPath::indexPathForItem(scrollCurrentIndex, 0)))
        if (auto bar = operateBarIn(*cell->contentView())) bar->setHidden(hidden);
}

void StaticPaperSubCollectionView::tapPreviewStaticPhotoAction() {
    QVAnalysisMgr::qvUmengClickEvent(kDetailEvent, "点击预览次数");
    operateBarsHidden(true);
    // Made at the first preview and then hidden and shown again, so the tap recognizer is attached
    // once.
    if (!previewIV) {
        previewIV = std::make_shared<UIImageView>(
            UIImage::imageNamed(isTallScreen() ? "livePhotoPreviewBgX" : "livePhotoPreviewBg"));
        // A UIImageView ignores touches by default, and without this the tap that ends the preview
        // would never arrive.
        previewIV->setUserInteractionEnabled(true);
        previewIV->setContentMode(UIViewContentMode::ScaleAspectFill);
        previewIV->setClipsToBounds(true);
        auto weak = weakOf(this);
        previewIV->addGestureRecognizer(
            std::make_shared<UITapGestureRecognizer>([weak](UIGestureRecognizer&) {
                if (auto self = weak.lock()) self->tapPreviewGR();
            }));
        addSubview(previewIV);
    }
    // Set at each preview, as the bounds may have changed since the image view was made.
    previewIV->setFrame(bounds());
    previewIV->setHidden(false);
    bringSubviewToFront(previewIV);
}

// Undoes tapPreviewStaticPhotoAction: the controls come back and the preview image stays for next
// time.
void StaticPaperSubCollectionView::tapPreviewGR() {
    operateBarsHidden(false);
    if (previewIV) previewIV->setHidden(true);
}

void StaticPaperSubCollectionView::tapShareBtnAction() {
    QVAnalysisMgr::qvUmengClickEvent(kDetailEvent, "点击分享次数");
    auto host = superVC.lock();
    auto item = itemAt(scrollCurrentIndex);
    // The tap is counted above in any case, but sharing needs both a live controller to present
    // from and a current item.
    if (!host || !item) return;
    auto share = std::make_shared<ShareViewController>();
    share->setShareImgStr(item->sourceUrl);
    host->presentViewController(share, true);
}

// Counts one download tap in two independent steps, first by umengComingType and then by the kind
// of pager or comingType, so one tap can report from both. An unknown code adds nothing in the
// first step.
void StaticPaperSubCollectionView::logDownloadEvents() {
    QVAnalysisMgr::qvUmengClickEvent(kDetailEvent, "点击下载按钮次数");
    switch (umengComingType) {
        case 0:
            QVAnalysisMgr::qvUmengClickEvent("HomepageDownNumEvent", "下载静态壁纸的次数");
            QVAnalysisMgr::qvUmengClickEvent("HomepageDownEvent", "下载banner内容的次数");
            break;
        case 1:
            QVAnalysisMgr::qvUmengClickEvent("HomepageDownNumEvent", "下载静态壁纸的次数");
            break;
        case 2:
        case 3:
            QVAnalysisMgr::qvUmengClickEvent("FindPageEvent", "下载静态壁纸次数");
            break;
        case 4:
        case 5:
            QVAnalysisMgr::qvUmengClickEvent("FindPageEvent", "下载头像次数");
            QVAnalysisMgr::qvUmengClickEvent("HomepageDownNumEvent", "下载头像次数");
            break;
        case 6:
            QVAnalysisMgr::qvUmengClickEvent("UmengSynPageEvent", "下载静态壁纸合辑内容的次数");
            break;
        case 7:
            QVAnalysisMgr::qvUmengClickEvent("UmengSynPageEvent", "下载头像合辑内容的次数");
            break;
        default:
            break;
    }
    // The avatar test goes first, so an avatar pager with comingType 2 reports as avatar and not
    // as a wallpaper collection.
    if (staticpaperSubType == kSubTypeAvatarPager) {
        QVAnalysisMgr::qvUmengClickEvent("HomepageDownNumEvent", "下载静态壁纸的次数");
        QVAnalysisMgr::qvUmengClickEvent("HomepageDownEvent", "下载头像的次数");
    } else if (comingType == 2) {
        QVAnalysisMgr::qvUmengClickEvent("HomepageDownNumEvent", "下载静态壁纸的次数");
        QVAnalysisMgr::qvUmengClickEvent("HomepageDownEvent", "下载静态壁纸合辑内容的次数");
    }
}

void StaticPaperSubCollectionView::ensureDownloadModel() {
    // One model serves the whole life of the view. The download actions ask it whether a save is
    // running, and a fresh one would know nothing of the earlier save.
    if (photoDetailVM) return;
    photoDetailVM = PhotoDetailViewModel::create();
    auto weak = weakOf(this);
    photoDetailVM->setVideoFlagBlock = [weak](bool requested) {
        auto self = weak.lock();
        if (!self || !requested) return;
        QVAnalysisMgr::qvUmengClickEvent(kDetailEvent, "请求成功的次数");
        // Counts towards the quota only once isStartWatchVideoFlag is set; runFreeDownloadQuota
        // passes both values on with the next tap.
        if (self->isStartWatchVideoFlag) self->watchVideoNum += 1;
    };
    photoDetailVM->downloadSuccessBlock = [weak] {
        if (auto self = weak.lock()) self->showFeedAdWithIsCollect(false);
    };
}

void StaticPaperSubCollectionView::showFeedAdWithIsCollect(bool isCollect) {
    auto card = CollectSuccessView::initWithFrame(UIScreen::mainScreen().bounds());
    addSubview(card);
    card->successViewWidth = kSuccessCardWidth;
    card->isCollectSuccess = isCollect;
    card->createCollectOrDownSuccessView();
}

void StaticPaperSubCollectionView::tapDownloadBtnActionInDetail() {
    auto item = itemAt(scrollCurrentIndex);
    // One download of a page at a time: a tap while it runs (or while its video is up) counts nothing
    // and says nothing; the loader already shows the download under way.
    if (photoDetailVM && (photoDetailVM->isDownloadRunning() ||
                          (item && photoDetailVM->isStaticSaveRunning(item->sourceUrl))))
        return;
    // Placed after the check for a running download and before the check for an item: repeated
    // taps are not counted, while a tap without an item is.
    logDownloadEvents();
    if (!item) return;
    // Both routes below use photoDetailVM without testing it, so it has to exist by now.
    ensureDownloadModel();
    if (!lottieLoadingView) lottieLoadingView = std::make_shared<UIView>(bounds());
    if (staticpaperSubType == kSubTypeAvatarPager)
        runAvatarGate(item);
    else
        runFreeDownloadQuota(item);
}

// Chooses between a direct save and the unlock route for avatars. From a count of 0, the first tap
// saves directly and makes it 1; the second, with the stored flag still unset, goes to unlock and
// sets the flag; from then on each tap saves directly. The flag lives in the user defaults, so it
// outlasts this view.
void StaticPaperSubCollectionView::runAvatarGate(const StaticPapersSuperModelPtr& item) {
    auto& defaults = NSUserDefaults::standardUserDefaults();
    if (avatarDownNum != 1 || defaults.boolForKey(kAvatarDownUserDefault)) {
        avatarDownNum += 1;
        directDownload(item);
        return;
    }
    unlockDownload(item);
    defaults.setBool(true, kAvatarDownUserDefault);
}

// Lets the shared quota rule decide on a wallpaper download. The rule works on a copy of this
// view's four counters.
void StaticPaperSubCollectionView::runFreeDownloadQuota(const StaticPapersSuperModelPtr& item) {
    DownloadQuotaCounters counters;
    counters.freeNum = freeNum;
    counters.isStartWatchVideoFlag = isStartWatchVideoFlag;
    counters.watchVideoNum = watchVideoNum;
    counters.intervalNum = intervalNum;
    const DownloadRoute route = PhotoDetailViewModel::passDownloadQuota(counters);
    // Written back before the route is followed; without this the next tap would start from the
    // old numbers and the quota would not move on.
    freeNum = counters.freeNum;
    isStartWatchVideoFlag = counters.isStartWatchVideoFlag;
    watchVideoNum = counters.watchVideoNum;
    intervalNum = counters.intervalNum;
    if (route == DownloadRoute::Free)
        directDownload(item);
    else
        unlockDownload(item);
}

// Saves without the unlock step. photoDetailVM must exist, so ensureDownloadModel comes first.
void StaticPaperSubCollectionView::directDownload(const StaticPapersSuperModelPtr& item) {
    if (!item) return;
    auto& vm = *photoDetailVM;
    // The start call below takes no item, so all that describes it is put on the model beforehand.
    // The model is reused, and a field left out would still hold the previous download's value.
    vm.isStaticPaperFlag = true;
    vm.lottieLoadingView = lottieLoadingView;
    vm.superView = shared_from_this();
    vm.setImgId(item->imgId);
    vm.imgUrl = item->sourceUrl;
    vm.sourceUrlStr = item->sourceUrl;
    vm.rootVC = superVC;
    vm.isAvatar = staticpaperSubType == kSubTypeAvatarPager;
    vm.executeDownloadLivePhotoWithIsDirectly(true);
}

void StaticPaperSubCollectionView::unlockDownload(const StaticPapersSuperModelPtr& item, bool isSetting) {
    if (!item) return;
    // Not among the arguments of the call below, so it has to be set on the model first.
    photoDetailVM->isAvatar = staticpaperSubType == kSubTypeAvatarPager;
    photoDetailVM->tapStaticPaperDownloadBtnActionWithIsSetting(
        isSetting, item->imgId, shared_from_this(), superVC.lock(), lottieLoadingView, item->sourceUrl);
}

// The setting action shares the running-download check with tapDownloadBtnActionInDetail but skips
// its counting, the avatar gate and the free quota: it goes straight to the unlock route.
void StaticPaperSubCollectionView::tapSettingBtnAction() {
    auto item = itemAt(scrollCurrentIndex);
    if (!item) return;
    if (photoDetailVM &&
        (photoDetailVM->isDownloadRunning() || photoDetailVM->isStaticSaveRunning(item->sourceUrl)))
        return;
    ensureDownloadModel();
    lottieLoadingView = std::make_shared<UIView>(bounds());
    unlockDownload(item, /*isSetting=*/true);
}

// --- Secret cover ---

void StaticPaperSubCollectionView::tapSecretViewBtnAction() {
    auto item = itemAt(scrollCurrentIndex);
    if (!item) return;
    // Remembered at the tap, so the item unlocked after the video is the one that was asked for,
    // even if the current page has changed.
    secretItem_ = item;
    auto weak = weakOf(this);
    // Observed before the video starts; a notice of an earlier tap's video is not waited for any more.
    secretVideoToken_ = NSNotificationCenter::defaultCenter().addObserverForName(
        QVBuadVideo::kNotification, nullptr, nullptr, [weak](const NSNotification& notification) {
            if (auto self = weak.lock()) self->secretVideoWatchVideoNotification(notification);
        });
    QVBuadMgr::qvShowVideoWithVideoId(PublicUserInfo::getInfo().staticpaper_secretpaper_buadvideoId,
                                      superVC.lock());
}

void StaticPaperSubCollectionView::secretVideoWatchVideoNotification(const NSNotification& notification) {
    // Removed first: one notice settles one tap, and the same token is used again below for the
    // second video.
    secretVideoToken_.remove();
    // The shared manager keeps the controller it showed from; a detail left later must not live on
    // through it.
    auto shared = QVBuadVideo::sharedInstance();
    if (shared->showRootVC && shared->showRootVC == superVC.lock()) shared->showRootVC.reset();

    const auto& info = notification.userInfo;
    // Only an explicit close value counts as watched here. Any other notice, including one without
    // user info, leads on to the AdMob video.
    const bool closed = info.is_object() && info.contains(QVBuadVideo::kKeyCloseOrFail) &&
                        info[QVBuadVideo::kKeyCloseOrFail] == QVBuadVideo::kValueClose;
    if (closed) {
        unlockSecretItem();
        return;
    }
    auto weak = weakOf(this);
    // Registered before the video is started, so a notice sent straight away is not missed.
    secretVideoToken_ = NSNotificationCenter::defaultCenter().addObserverForName(
        QVAdmobVideo::kNotificationCloseOrFail, nullptr, nullptr, [weak](const NSNotification&) {
            if (auto self = weak.lock()) self->secretVideoShowAdmobVideoFailOrClose();
        });
    AdmobMgr::admobShowAdmobRewardIdWithRewardId(PublicUserInfo::getInfo().aldmobVideoId);
}

// Does not look at how the second video ended: its notice, close or failure, unlocks the item.
void StaticPaperSubCollectionView::secretVideoShowAdmobVideoFailOrClose() {
    secretVideoToken_.remove();
    unlockSecretItem();
}

void StaticPaperSubCollectionView::unlockSecretItem() {
    // The item is held weakly; if its list has gone meanwhile nothing is marked, but the cover is
    // still taken away.
    auto item = secretItem_.lock();
    secretItem_.reset();
    if (item) item->secretFlag = true;
    if (secretV) secretV->removeFromSuperview();
}

void StaticPaperSubCollectionView::tapNextDetailVCWithIndex(NSInteger index,
                                                            const std::string& previewImgStr) {
    auto host = superVC.lock();
    // The detail is pushed, so without a navigation controller the tap does nothing.
    auto navigation = host ? host->navigationController() : nullptr;
    if (!navigation) return;
    auto detail = StaticPaperDetailViewController::init();
    detail->page = page;
    detail->totalPageCount = totalPageCount;
    // The same list object, not a copy: pages loaded by either screen appear in both, and an index
    // means the same item in each.
    detail->listDataMuArr = listDataMuArr;
    detail->tapCurrentIndex = index;
    detail->isCollect = staticpaperSubType == kSubTypeCollectGrid;
    detail->collectPreviewImgStr = previewImgStr;
    if (staticpaperSubType == kSubTypeCollectGrid) {
        // The detail pages the favourites through this grid, so both keep one list and one page count.
        auto weak = weakOf(this);
        detail->nextPageBlock = [weak](int nextPage, std::function<void(bool, int)> done) {
            auto self = weak.lock();
            // With the grid gone or already loading, the detail is told at once that the page
            // failed. It must get some answer, since its own pager waits with requestingPage_ set.
            if (!self || self->requestingPage_) {
                if (done) done(false, self ? self->totalPageCount : 0);
                return;
            }
            self->loadFavouritesPageForDetail(nextPage, std::move(done));
        };
    }
    navigation->pushViewController(detail, true);
}

// Loads a favourites page for the detail as if the grid had asked for it, so the items, the total
// and the grid's display are updated in one place. The detail learns the result through done.
void StaticPaperSubCollectionView::loadFavouritesPageForDetail(int nextPage,
                                                               std::function<void(bool, int)> done) {
    // Blocks the grid's own pulls meanwhile; handleResponseObject clears it.
    requestingPage_ = true;
    const int previous = page;
    // Set before the answer, because pageRequestEnded compares page with the total to close the
    // footer.
    page = nextPage;
    auto weak = weakOf(this);
    NetworkManager::requestStaticPaperCollectListWithPage(
        nextPage, kPageSize, [weak, done, previous](const nlohmann::json* answer, bool success) {
            auto self = weak.lock();
            // Even without the grid, done is called, or the detail would wait for this page for
            // good.
            if (!self) {
                if (done) done(false, 0);
                return;
            }
            const NSInteger before = self->itemCount();
            self->handleResponseObject(answer, success);
            const bool got = self->itemCount() > before;
            // pageRequestEnded steps back by one from the page asked for, which need not be where
            // the grid was. If the grid stood at 2 and page 5 came back empty, that would leave 4;
            // this restores 2.
            if (!got) self->page = std::max(previous, 0);
            // Called last, when the shared list and the total are up to date. An empty page is
            // reported as not got, even if the request itself succeeded.
            if (done) done(got, self->totalPageCount);
        });
}
