/*
 * Runs a vertical pager of full-screen movies, one cell per entry of tagPhotoArr, with
 * currentItemIndex naming the page on screen. configureCell builds a page and starts its download;
 * settleCurrentPage then decides whether that page plays, waits under the HUD, reports a failure
 * or gets a secret cover. A finished drag picks the next index, animates to it and settles there,
 * and asks for more items near the end of the list. Reloads hand cells out anew, so collectCell
 * and the player callbacks are checked against the current index before a page plays. Closures
 * hold the controller weakly.
 */
#include "Detail/PhotoDetailViewController.hpp"

#include <algorithm>

#include "Backend/FirstTabBarViewModel.hpp"
#include "Backend/NetworkManager.hpp"
#include "Common/FileToolMgr.hpp"
#include "Common/QVAnalysisMgr.hpp"
#include "Common/QVLottieMgr.hpp"
#include "Common/ScreenMetrics.hpp"
#include "Common/ToolMgr.hpp"
#include "Common/UIColorHex.hpp"
#include "Common/UILabelCustomLabInit.hpp"
#include "Detail/PhotoDetailViewControllerSupport.hpp"
#include "Detail/PhotoDetailViewModel.hpp"
#include "Foundation/DispatchQueue.hpp"
#include "Foundation/NSUserDefaults.hpp"
#include "Foundation/WeakSelf.hpp"
#include "Graphics/UIImage.hpp"
#include "Media/AVPlayerManager.hpp"
#include "UIKit/SVProgressHUD.hpp"
#include "UIKit/UIApplication.hpp"
#include "UIKit/UIImageViewWebImage.hpp"
#include "UIKit/UINavigationController.hpp"
#include "UIKit/UIPanGestureRecognizer.hpp"
#include "UIKit/UIScreen.hpp"
#include "UIKit/UITapGestureRecognizer.hpp"
#include "UIKit/UIViewAnimationOptions.hpp"
#include "UIKit/UIWindow.hpp"

namespace {

// Gives the key window as a shared pointer, or null when there is none; both HUD helpers then do
// nothing.
UIViewPtr keyWindowView() {
    if (UIWindow* key = UIApplication::sharedApplication().keyWindow())
        return std::static_pointer_cast<UIView>(key->shared_from_this());
    return nullptr;
}

}  // namespace

namespace photo_detail_support {

// The HUD sits on the window and not on this screen's view, so it would outlive the screen;
// viewWillDisappear therefore hides it explicitly.
void showBlackHUD() {
    if (auto window = keyWindowView()) ToolMgr::showHUDBlackStyleForView(window, true);
}

void hideBlackHUD() {
    if (auto window = keyWindowView()) ToolMgr::hiddenHUDForView(window, true);
}

NSIndexPath itemPath(NSInteger index) {
    return NSIndexPath::indexPathForItem(index, 0);
}

}  // namespace photo_detail_support

using photo_detail_support::hideBlackHUD;
using photo_detail_support::itemPath;
using photo_detail_support::showBlackHUD;

PhotoDetailViewController::PhotoDetailViewController() = default;

PhotoDetailViewController::~PhotoDetailViewController() {
    notificationTokens_.clear();
    // Every live detail downloads into the same folder; what it holds is only needed while one is open.
    FileToolMgr::removeItemWithPath(FileToolMgr::getSearchWallpapersPathInDocument() + "/" +
                                    FileToolMgr::kLiveDownloadFolder);
}

// Null for an empty list or an index out of range, so callers must test the result before they
// read the item.
DodoRadaduSuperModelPtr PhotoDetailViewController::currentItem() const {
    if (currentItemIndex < 0 || static_cast<std::size_t>(currentItemIndex) >= tagPhotoArr.size())
        return nullptr;
    return tagPhotoArr[static_cast<std::size_t>(currentItemIndex)];
}

const std::vector<std::string>& PhotoDetailViewController::photoDetailSelectTypeArr() {
    if (photoDetailSelectTypeArr_.empty())
        photoDetailSelectTypeArr_ = {
            "首页最新", "首页最热", "发现直接点击", "搜索点击进入", "发现 ==> 分组==>分组详情",
            "分类二级", "收藏"};
    return photoDetailSelectTypeArr_;
}

// An upward drag has a negative translation and leads to the next item, a downward one to the
// previous. Each drag moves by one page at most, and a translation of exactly kSnapDistance does
// not move. At the ends the index stays: with 5 items, index 4 dragged upwards remains 4.
NSInteger PhotoDetailViewController::snapIndex(NSInteger current, NSInteger count, CGFloat translationY) {
    if (translationY < -kSnapDistance && current < count - 1) return current + 1;
    if (translationY > kSnapDistance && current >= 1) return current - 1;
    return current;
}

// MARK: - Lifecycle

void PhotoDetailViewController::viewDidLoad() {
    view()->setBackgroundColor(UIColorHex::colorWithHexString("161922"));
    isShowSercretOrDrawFeedAdFlag = false;
    isFirstInitFlag = false;
    firstComing_ = NSUserDefaults::standardUserDefaults().boolForKey(kFirstComingKey);
    // The pager is added to the view before the back button, which therefore lies above it. It
    // also exists before the next page is requested, since the answer to that request reloads it.
    setUpView();
    createOperateBtn();
    requestNextPage();
    requestBannerAd();
}

void PhotoDetailViewController::viewWillAppear(bool animated) {
    InteractionTranslationViewController::viewWillAppear(animated);
    // Appearing can happen many times, for instance after a full-screen ad. Dropping the old
    // tokens first keeps each notification at one observer; otherwise one pause or continue would
    // be handled several times.
    stopObservingNotifications();
    auto weak = weakOf(this);
    auto& center = NSNotificationCenter::defaultCenter();
    notificationTokens_.push_back(
        center.addObserverForName(kPausePlayNotification, nullptr, nullptr, [weak](const NSNotification&) {
            if (auto self = weak.lock()) self->addStopPlayNotificationInDetail();
        }));
    notificationTokens_.push_back(
        center.addObserverForName(kContinuePlayNotification, nullptr, nullptr, [weak](const NSNotification&) {
            if (auto self = weak.lock()) self->contiuePlayNotificationInDetail();
        }));
    AVPlayerManager::shareManager().avplayerAppearOrDis(true);
}

void PhotoDetailViewController::viewDidAppear(bool animated) {
    InteractionTranslationViewController::viewDidAppear(animated);
    QVAnalysisMgr::logBeginViewName(kPageName);
    resumeCollectCell();
}

void PhotoDetailViewController::viewWillDisappear(bool animated) {
    InteractionTranslationViewController::viewWillDisappear(animated);
    ToolMgr::hiddenLoadingUseSVProgress();
    hideBlackHUD();
    if (lottieLoadingView) QVLottieMgr::hiddenLottieLoadingViewWithLottieView(lottieLoadingView);
    AVPlayerManager::shareManager().pauseAll();
    stopObservingNotifications();
    AVPlayerManager::shareManager().avplayerAppearOrDis(false);
}

void PhotoDetailViewController::viewDidDisappear(bool animated) {
    InteractionTranslationViewController::viewDidDisappear(animated);
    QVAnalysisMgr::logEndViewName(kPageName);
    auto& players = AVPlayerManager::shareManager();
    // addStopPlayNotificationInDetail sets this flag, and it is used up here. A disappearance
    // without it counts as leaving the screen and tears the players down below.
    if (isShowAd) {
        // Only covered by a full-screen ad: the players stay for the return.
        isShowAd = false;
        players.pauseAll();
        return;
    }
    if (mainCollectionView) {
        mainCollectionView->layer()->removeAllAnimations();
        for (const auto& visible : mainCollectionView->visibleCells()) {
            auto cell = std::dynamic_pointer_cast<VideoPlayCollectionViewCell>(visible);
            if (cell && cell->playerView) cell->playerView->cancelLoading();
        }
    }
    players.removeAllPlayers();
    players.pauseAll();
    releaseAdRootControllers();
}

void PhotoDetailViewController::releaseAdRootControllers() {
    // The rewarded-video managers keep the controller they showed from; a screen that is left must
    // not be kept alive through them (they live as long as the screen or its download object).
    if (buadVideo) buadVideo->showRootVC.reset();
    if (abuvideoMgr) abuvideoMgr->rootVC.reset();
    if (photoDetailVM) {
        if (photoDetailVM->buadVideo) photoDetailVM->buadVideo->showRootVC.reset();
        if (photoDetailVM->abuVideoMgr) photoDetailVM->abuVideoMgr->rootVC.reset();
    }
}

void PhotoDetailViewController::stopObservingNotifications() {
    notificationTokens_.clear();
}

// MARK: - Pager

void PhotoDetailViewController::setUpView() {
    // A second call keeps the existing collection view with its callbacks and only rebuilds the
    // pages.
    if (mainCollectionView) {
        reloadPager();
        return;
    }
    const CGRect screen = UIScreen::mainScreen().bounds();
    const CGFloat W = screen.size.width;
    const CGFloat H = screen.size.height;
    // Three screens tall and shifted up by one, so the page on screen is the middle third and both
    // neighbours have cells that are already loading. With H = 812 the frame starts at -812 and is
    // 2436 tall. Item i is centred at offset (i - 1) * H, which is -812 for item 0.
    mainCollectionView = std::make_shared<SuperCollectionView>(CGRect{{0, -H}, {W, 3 * H}});
    mainCollectionView->initCVInQVUseCellClassWithBGColor(
        UIColor::clearColor(), false, CGSizeZero, CGSizeZero, "", "",
        SuperCollectionView::cellClass<VideoPlayCollectionViewCell>(),
        VideoPlayCollectionViewCell::kReuseIdentifier);
    // Automatic adjustment would add the safe area to the insets and shift the centred pages. The
    // insets of one screen at top and bottom are what let the first and the last item reach the
    // middle third.
    mainCollectionView->contentInsetAdjustmentBehavior = UIScrollViewContentInsetAdjustmentBehavior::Never;
    mainCollectionView->setContentInset({H, 0, H, 0});

    // This controller owns the collection view, and the collection view keeps these closures; a
    // strong capture would form a cycle and neither would be freed.
    auto weak = weakOf(this);
    mainCollectionView->numberSectionsInCV = [](UICollectionView&) -> NSInteger { return 1; };
    mainCollectionView->numberItems = [weak](UICollectionView&, NSInteger) -> NSInteger {
        auto self = weak.lock();
        return self ? static_cast<NSInteger>(self->tagPhotoArr.size()) : 0;
    };
    mainCollectionView->sizeForItem = [](UICollectionView&, UICollectionViewLayout&, const NSIndexPath&) {
        return UIScreen::mainScreen().bounds().size;
    };
    mainCollectionView->horizontalDis = [](UICollectionView&, UICollectionViewLayout&, NSInteger) -> CGFloat {
        return 0;
    };
    mainCollectionView->verticalDis = [](UICollectionView&, UICollectionViewLayout&, NSInteger) -> CGFloat {
        return 0;
    };
    mainCollectionView->insetForSectionAtIndex = [](UICollectionView&, UICollectionViewLayout&, NSInteger) {
        return UIEdgeInsets{0, 0, 0, 0};
    };
    mainCollectionView->cellForItem = [weak](UICollectionView& collectionView,
                                             const NSIndexPath& indexPath) -> UICollectionViewCellPtr {
        if (auto self = weak.lock()) return self->configureCell(collectionView, indexPath);
        return collectionView.dequeueReusableCellWithReuseIdentifier(
            VideoPlayCollectionViewCell::kReuseIdentifier, indexPath);
    };
    mainCollectionView->scrollViewDidEndDragging = [weak](UIScrollView& scrollView) {
        // The translation is read now: the recogniser forgets it once the gesture is over.
        const CGFloat translationY = scrollView.panGestureRecognizer()
                                         ? scrollView.panGestureRecognizer()->translationInView(&scrollView).y
                                         : 0;
        DispatchQueue::main()->async([weak, translationY] {
            if (auto self = weak.lock()) self->scrollViewDidEndDraggingWithTranslation(translationY);
        });
    };
    mainCollectionView->didSelectItem = [weak](UICollectionView&, const NSIndexPath&) {
        if (auto self = weak.lock()) self->tapPreviewLivePhotoBtn();
    };

    // Hidden until the queued step below has scrolled to the start item, so the list is not seen
    // at its first item beforehand.
    mainCollectionView->setHidden(true);
    view()->addSubview(mainCollectionView);

    DispatchQueue::main()->async([weak] {
        auto self = weak.lock();
        if (!self || !self->mainCollectionView) return;
        self->scrollToCurrentItem();
        self->mainCollectionView->setHidden(false);
    });
    DispatchQueue::main()->after(kObserveDelay, [weak] {
        auto self = weak.lock();
        if (!self) return;
        // Observation with the initial value: the screen settles on its start item once at once.
        self->observingIndex_ = true;
        self->settleCurrentPage();
    });
}

void PhotoDetailViewController::scrollToCurrentItem() {
    if (!mainCollectionView || tagPhotoArr.empty()) return;  // an empty list is never scrolled
    if (currentItemIndex < 0 || static_cast<std::size_t>(currentItemIndex) >= tagPhotoArr.size()) return;
    // The layout has to be current before scrolling, or the target position would be taken from an
    // outdated content size after the list has changed.
    mainCollectionView->layoutIfNeeded();
    mainCollectionView->scrollToItemAtIndexPath(itemPath(currentItemIndex),
                                                UICollectionViewScrollPosition::CenteredVertically, false);
}

void PhotoDetailViewController::reloadPager() {
    if (!mainCollectionView) return;
    mainCollectionView->reloadData();
    // Forces the cells to be built before this returns, instead of in a later layout pass.
    // configureCell therefore runs inside this call and may replace collectCell.
    mainCollectionView->layoutIfNeeded();
}

void PhotoDetailViewController::setCurrentItemIndex(NSInteger index) {
    currentItemIndex = index;
    // Until the delayed step in setUpView turns observation on, a new index is only stored;
    // afterwards every call settles the page, even when the index is unchanged.
    if (observingIndex_) settleCurrentPage();
}

void PhotoDetailViewController::createOperateBtn() {
    backBtn = UIButton::buttonWithType(UIButtonType::Custom);
    auto image = UIImage::imageNamed("backBtnBg");
    backBtn->setImage(image, UIControlStateNormal);
    const CGSize imageSize = image ? image->size() : CGSizeZero;
    // The button is 40 larger than its picture in both directions, which widens the tap area;
    // without a picture it is still 40 by 40.
    backBtn->setFrame({{0, isTallScreen() ? 44.0 : 20.0}, {imageSize.width + 40, imageSize.height + 40}});
    auto weak = weakOf(this);
    backBtn->addTarget(
        [weak](UIControl&) {
            if (auto self = weak.lock()) self->tapBackBtnActionInDetail();
        },
        UIControlEventTouchUpInside);
    view()->addSubview(backBtn);
    DispatchQueue::main()->after(0.2, [weak] {
        auto self = weak.lock();
        if (self && self->backBtn) self->view()->bringSubviewToFront(self->backBtn);
    });
}

// Builds a whole page into a reused cell: clears what the former item left, starts the new
// download, lays the controls over it and wires the callbacks. For the current index it also
// decides how playback begins, since the cell handed out here need not be the one that was
// playing.
UICollectionViewCellPtr PhotoDetailViewController::configureCell(UICollectionView& collectionView,
                                                                 const NSIndexPath& indexPath) {
    auto reused = collectionView.dequeueReusableCellWithReuseIdentifier(
        VideoPlayCollectionViewCell::kReuseIdentifier, indexPath);
    auto cell = std::dynamic_pointer_cast<VideoPlayCollectionViewCell>(reused);
    if (!cell || indexPath.item < 0 || static_cast<std::size_t>(indexPath.item) >= tagPhotoArr.size())
        return reused;
    const auto& item = tagPhotoArr[static_cast<std::size_t>(indexPath.item)];

    // The page is built anew: the previous player stops loading and its views go.
    if (cell->playerView) cell->playerView->cancelLoading();
    auto content = cell->contentView();
    // A copy of the list, because removing a subview changes the list it would otherwise be
    // walking over.
    const auto old = content->subviews();
    for (const auto& subview : old) subview->removeFromSuperview();
    content->layoutHooks.clear();
    cell->onPlayerReady = nullptr;
    cell->onPlayerFailed = nullptr;
    // This flag and the two callbacks belong to the previous player. Left at true, it would make
    // settleCurrentPage replay a page whose new movie has not loaded.
    cell->isPlayerReady = false;

    cell->createBgIV();
    cell->initSubViews();
    cell->startDownloadBackgroundTask(item->movUrl);
    // visitUrl is a still picture: the page shows it until the movie plays.
    WebImage::setImage(*cell->bgIV, item->visitUrl);

    auto operateView = DetailOperateCustomizeView::initWithFrame(cell->bounds(), false, indexPath.item,
                                                                 item->authorAvatar, item->authorName);
    operateView->setBackgroundColor(UIColor::clearColor());
    // Added after the cell's own subviews, so the controls lie above the movie; their clear
    // background lets it show through.
    content->addSubview(operateView);
    cell->operateView = operateView;
    if (operateView->collectBtn) operateView->collectBtn->setSelected(item->collectFlag);
    // Each page gets a new controls view, so a banner height that is already known has to be
    // applied again; zero means there is none to make room for.
    if (bannerHeight != 0) operateView->paperGetBannerSuccessReLayoutWithBannerMaxHeight(bannerHeight);
    wireOperateView(operateView);

    auto weak = weakOf(this);
    std::weak_ptr<VideoPlayCollectionViewCell> weakCell = cell;
    cell->onPlayerFailed = [weak, weakCell] {
        if (auto self = weak.lock()) self->playerFailed(weakCell);
    };

    if (indexPath.item == currentItemIndex) {
        // The first build of the start page plays as soon as its player is ready, without waiting
        // for the delayed settling. From then on a build of the current page is a rebuild and goes
        // through adoptRebuiltPage.
        if (!isFirstInitFlag) {
            isFirstInitFlag = true;
            if (!item->slideAdType) {
                collectCell = cell;
                cell->onPlayerReady = [weakCell] {
                    if (auto readyCell = weakCell.lock()) readyCell->play();
                };
            }
        } else {
            adoptRebuiltPage(cell, item);
        }
    }
    return cell;
}

void PhotoDetailViewController::adoptRebuiltPage(const VideoPlayCollectionViewCellPtr& cell,
                                                 const DodoRadaduSuperModelPtr& item) {
    // A reload (the banner placed, a further page) builds every visible page anew, each with a fresh
    // player, and hands the cells out again in any order: the cell that was playing may now show a
    // neighbour. The page on screen lives on in this cell, with what it showed or waited for.
    if (item->slideAdType) {
        // The cover moves only if it was made for this very item; adding it to the new cell takes
        // it out of the old one.
        if (isShowSercretOrDrawFeedAdFlag && secretV && secretCoverItem_.lock() == item) {
            secretV->setFrame(cell->bounds());
            cell->contentView()->addSubview(secretV);
        }
        return;
    }
    if (isShowSercretOrDrawFeedAdFlag) return;
    collectCell = cell;
    auto weak = weakOf(this);
    std::weak_ptr<VideoPlayCollectionViewCell> weakCell = cell;
    cell->onPlayerReady = [weak, weakCell] {
        auto self = weak.lock();
        if (!self) return;
        // Still waiting under the loading HUD: the ready step plays it, hides the HUD and reports.
        if (self->awaitingPageReady_) {
            self->playerReady(weakCell);
            return;
        }
        auto readyCell = weakCell.lock();
        // Time passes before the player is ready. By then another cell may have been adopted, an
        // ad may cover the screen or the user may have moved on, and in each case this page must
        // stay silent.
        if (readyCell && readyCell == self->collectCell && !self->isShowAd &&
            self->isCellAtCurrentIndex(readyCell))
            readyCell->play();
    };
}

// Asks the collection view for the cell's present place instead of remembering one, because reuse
// can give the same cell another index. A cell that is no longer shown has no path and counts as
// not current.
bool PhotoDetailViewController::isCellAtCurrentIndex(const VideoPlayCollectionViewCellPtr& cell) const {
    if (!cell || !mainCollectionView) return false;
    auto path = mainCollectionView->indexPathForCell(*cell);
    return path && path->item == currentItemIndex;
}

void PhotoDetailViewController::wireOperateView(const DetailOperateCustomizeViewPtr& operateView) {
    auto weak = weakOf(this);
    // configureCell makes a new controls view for each page, so these targets are added once per
    // view and do not pile up on reuse. Buttons that a view lacks are skipped.
    if (operateView->collectBtn) {
        operateView->collectBtn->addTarget(
            [weak](UIControl& sender) {
                auto self = weak.lock();
                if (auto button = dynamic_cast<UIButton*>(&sender); self && button)
                    self->tapCollectBtnAction(*button);
            },
            UIControlEventTouchUpInside);
    }
    if (operateView->previewBtn) {
        operateView->previewBtn->addTarget(
            [weak](UIControl&) {
                if (auto self = weak.lock()) self->tapPreviewLivePhotoBtn();
            },
            UIControlEventTouchUpInside);
    }
    if (operateView->shareBtn) {
        operateView->shareBtn->addTarget(
            [weak](UIControl&) {
                if (auto self = weak.lock()) self->tapShareBtnAction();
            },
            UIControlEventTouchUpInside);
    }
    if (operateView->downloadBtn) {
        operateView->downloadBtn->addTarget(
            [weak](UIControl&) {
                if (auto self = weak.lock()) self->tapDownloadBtnActionInDetail();
            },
            UIControlEventTouchUpInside);
    }
}

// Brings playback in line with currentItemIndex. It runs after the start delay, on an index
// change, at the end of a snap, when the hint is dismissed and on the continue notification, so it
// can run twice for one page and has to start from reset flags.
void PhotoDetailViewController::settleCurrentPage() {
    if (!mainCollectionView) return;
    auto cell = std::dynamic_pointer_cast<VideoPlayCollectionViewCell>(
        mainCollectionView->cellForItemAtIndexPath(itemPath(currentItemIndex)));
    // With no cell at the index there is nothing to play; the pages are rebuilt, and configureCell
    // takes up the current one if it is among them.
    if (!cell) {
        reloadPager();
        return;
    }
    auto item = currentItem();
    collectCell = cell;
    isShowSercretOrDrawFeedAdFlag = false;
    awaitingPageReady_ = false;
    if (item && item->slideAdType) {
        showSecretCover(cell);
        return;
    }
    // A cover left from an earlier secret page would otherwise stay over its cell. Forgetting its
    // item also keeps adoptRebuiltPage from moving it again.
    if (secretV && secretV->superview()) secretV->removeFromSuperview();
    secretCoverItem_.reset();

    translationVCIsSecret = false;
    updateSecretFlag();
    hideBlackHUD();
    if (cell->isPlayerReady) {
        cell->replay();
    } else if (cell->isPlayerFailed) {
        // Its reload failed already: nothing will ever report ready.
        VideoPlayCollectionViewCell::showPlayFailure();
    } else {
        // Set before waiting, so a rebuild in the meantime knows that the HUD is up and sends its
        // ready event to playerReady. The pause stops the page just left from playing on under the
        // HUD.
        awaitingPageReady_ = true;
        showBlackHUD();
        AVPlayerManager::shareManager().pauseAll();
        auto weak = weakOf(this);
        std::weak_ptr<VideoPlayCollectionViewCell> weakCell = cell;
        // Replaces the callback that configureCell may have set, so this page goes through
        // playerReady, which also hides the HUD and reports the view.
        cell->onPlayerReady = [weak, weakCell] {
            if (auto self = weak.lock()) self->playerReady(weakCell);
        };
    }
}

void PhotoDetailViewController::playerReady(const std::weak_ptr<VideoPlayCollectionViewCell>& readyCell) {
    // Everything is paused before one cell is chosen, so two movies do not play together.
    AVPlayerManager::shareManager().pauseAll();
    if (isShowSercretOrDrawFeedAdFlag) return;
    awaitingPageReady_ = false;
    DispatchQueue::main()->after(kReadyHUDDelay, [] { hideBlackHUD(); });
    // collectCell comes first because a rebuild may have given the current page a different cell
    // from the one that was waited for. The cell that reported is used only if collectCell is no
    // longer at the current index.
    if (isCellAtCurrentIndex(collectCell)) {
        collectCell->play();
        browseImgWitIndex(static_cast<int>(currentItemIndex));
    } else if (auto cell = readyCell.lock(); isCellAtCurrentIndex(cell)) {
        cell->play();
    }
}

void PhotoDetailViewController::playerFailed(const std::weak_ptr<VideoPlayCollectionViewCell>& failedCell) {
    auto cell = failedCell.lock();
    if (!cell || !mainCollectionView || isShowSercretOrDrawFeedAdFlag) return;
    auto path = mainCollectionView->indexPathForCell(*cell);
    // A neighbour's failure is shown when the user settles on it.
    if (path && path->item == currentItemIndex) VideoPlayCollectionViewCell::showPlayFailure();
}

void PhotoDetailViewController::scrollViewDidEndDraggingWithTranslation(CGFloat translationY) {
    if (!mainCollectionView) return;
    auto pan = mainCollectionView->panGestureRecognizer();
    // No new drag can begin while the snap is running; the completion below turns the recogniser
    // on again.
    if (pan) pan->setEnabled(false);
    const auto count = static_cast<NSInteger>(tagPhotoArr.size());
    const NSInteger target = snapIndex(currentItemIndex, count, translationY);
    // While observation is on, this settles the page before the snap starts, and the completion
    // settles it again. If the index is unchanged, only the completion does. The target normally
    // has a cell already, as the neighbours are kept loaded.
    if (target != currentItemIndex) setCurrentItemIndex(target);

    auto weak = weakOf(this);
    UIView::animateWithDuration(
        kSnapDuration, 0, UIViewAnimationOptionCurveEaseOut,
        [weak] {
            // The scroll itself is not animated; running inside the animation block gives it the
            // snap's duration and curve.
            if (auto self = weak.lock()) self->scrollToCurrentItem();
        },
        [weak](bool) {
            auto self = weak.lock();
            if (!self || !self->mainCollectionView) return;
            if (auto p = self->mainCollectionView->panGestureRecognizer()) p->setEnabled(true);
            self->settleCurrentPage();
        });

    // True on the last item but one, with the index already moved: with 20 items, arriving at 18
    // asks for more. A drag that ends there again repeats the test, so a failed page gets another
    // try.
    if (count == currentItemIndex + 2 && !isRequestNextPageFlag) {
        // A total of 0 sets no limit. Otherwise nothing is asked once the last page is reached,
        // such as page 3 of 3.
        if (!(totalPageCount != 0 && page >= totalPageCount)) {
            page += 1;
            getBackToRequestNextPageData();
        }
    }
}

// MARK: - First-use hint

void PhotoDetailViewController::firstCreateScroll() {
    // A hint that is still showing is removed first, so two dark layers never lie on top of each
    // other.
    if (CoverView) CoverView->removeFromSuperview();
    const CGRect bounds = view()->bounds();
    CoverView = std::make_shared<UIView>(bounds);
    CoverView->setBackgroundColor(UIColor::colorWithWhite(0, 0.6));

    auto image = UIImage::imageNamed(kScrollHintImageName);
    const CGSize imageSize = image ? image->size() : CGSizeZero;
    IV = std::make_shared<UIImageView>(image);
    IV->setFrame({{(bounds.size.width - imageSize.width) / 2, (bounds.size.height - imageSize.height) / 2},
                  imageSize});
    CoverView->addSubview(IV);

    alertLab = UILabelCustomLabInit::InitLabWithBGColor("", UIColor::whiteColor(), "", 18, kScrollHintText,
                                                        NSTextAlignment::Center);
    // The height of 1e6 is in effect unlimited, so the text is measured in full at the width of
    // the screen.
    const CGFloat textHeight = alertLab->sizeThatFits({bounds.size.width, 1e6}).height;
    alertLab->setFrame(
        {{0, CGRectGetMaxY(IV->frame()) + kScrollHintTextGap}, {bounds.size.width, textHeight}});
    CoverView->addSubview(alertLab);

    auto weak = weakOf(this);
    CoverView->addGestureRecognizer(std::make_shared<UITapGestureRecognizer>([weak](UIGestureRecognizer&) {
        if (auto self = weak.lock()) self->tapGestureHidden();
    }));
    view()->addSubview(CoverView);
    // Above the back button, which comes to the front 0.2 second after it is made.
    DispatchQueue::main()->after(0.2, [weak] {
        auto self = weak.lock();
        // The hint may have been tapped away during the 0.2 second, so it is raised only while it
        // is still in this view.
        if (self && self->CoverView && self->CoverView->superviewPtr() == self->view().get())
            self->view()->bringSubviewToFront(self->CoverView);
    });
}

void PhotoDetailViewController::tapGestureHidden() {
    // Stored when the hint is tapped, not when it is shown, so leaving the screen with the hint up
    // does not mark it as seen.
    NSUserDefaults::standardUserDefaults().setBool(true, kFirstComingKey);
    if (CoverView) CoverView->removeFromSuperview();
    CoverView.reset();
    IV.reset();
    alertLab.reset();
    settleCurrentPage();
}

// MARK: - Next pages

void PhotoDetailViewController::requestNextPage() {
    const auto count = static_cast<NSInteger>(tagPhotoArr.size());
    // Covers a start close to the end: with 20 items, opening at 18 or 19 asks for more, and 17
    // does not. The test after a drag matches only 18, so a start on the very last item depends on
    // this one.
    if (count < 2 || currentItemIndex < count - 2 || isRequestNextPageFlag) return;
    page += 1;
    if (totalPageCount != 0 && page > totalPageCount) return;
    getBackToRequestNextPageData();
}

void PhotoDetailViewController::getBackToRequestNextPageData() {
    if (isRequestNextPageFlag) return;
    // Items come from one of two sources. With comingType 3 this screen loads and appends them
    // itself; otherwise it asks its presenter through the block, and the answer arrives in
    // getNextPageToRefreshSuccess. isRequestNextPageFlag allows one request at a time on both
    // ways.
    if (comingType == 3) {
        isRequestNextPageFlag = true;
        const int requested = page;
        auto weak = weakOf(this);
        FirstTabBarViewModel::getLivePaperDataListWithTypeId(
            tagId, requested, kSelfPageSize, [weak, requested](FirstTabBarViewModel::LiveModels models, int) {
                auto self = weak.lock();
                if (!self) return;
                self->isRequestNextPageFlag = false;
                if (models.empty()) {
                    // Failed or empty: the same page is asked again next time.
                    if (self->page == requested) self->page -= 1;
                    return;
                }
                auto grown = self->tagPhotoArr;
                grown.insert(grown.end(), models.begin(), models.end());
                self->tagPhotoArr = std::move(grown);
                self->reloadPager();
            });
        return;
    }
    if (!getNextDataArrBlock) return;
    isRequestNextPageFlag = true;
    awaitingPresenterPage_ = true;
    // The state is recorded before the block is called, so an answer given within that call
    // already finds it. The count later shows whether the presenter really added items.
    countBeforePresenterPage_ = tagPhotoArr.size();
    getNextDataArrBlock(true, currentItemIndex);
}

void PhotoDetailViewController::getNextPageToRefreshSuccess(bool success) {
    const bool grew = tagPhotoArr.size() > countBeforePresenterPage_;
    const bool awaited = awaitingPresenterPage_;
    awaitingPresenterPage_ = false;
    isRequestNextPageFlag = false;
    // Success alone is not enough for a request made here: 20 items before and 20 after mean an
    // empty page, and page 3 goes back to 2. Without a pending request there is no count to
    // compare with, so success is taken as it is.
    if (success && (grew || !awaited)) {
        if (mainCollectionView) reloadPager();
        return;
    }
    // A failed or empty page is asked again next time.
    page -= 1;
    if (success && mainCollectionView) reloadPager();
}

// MARK: - Reports

void PhotoDetailViewController::browseImgWitIndex(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= tagPhotoArr.size()) return;
    NetworkManager::livepaperActionWithModuleType(moduleType, "1", moduleCode, moduleTxt,
                                                  tagPhotoArr[static_cast<std::size_t>(index)]->imgId);
}

// MARK: - Back

void PhotoDetailViewController::tapBackBtnActionInDetail() {
    if (photoDetailVM) photoDetailVM->stopExecuteDownloadLivePhoto(true);
    auto self = sharedOf(this);
    if (auto navigation = navigationController()) {
        const auto& stack = navigation->viewControllers();
        // In a navigation stack above its root, the screen is popped. Otherwise it goes back
        // through the base class, which gets the current picture and a frame for it.
        if (std::find(stack.begin(), stack.end(), self) != stack.end() && stack.size() > 1) {
            navigation->popViewControllerAnimated(true);
            return;
        }
    }
    ToolMgr::hiddenLoadingUseSVProgress();
    // The frame is asked for with the present index, because paging may have moved far from the
    // item that was tapped to open the screen.
    const CGRect frame = backFrameFromBlock(tapBackToScrollCurrentIndex, currentItemIndex);
    auto item = currentItem();
    superVCTapBackActionWithImgUrl(item ? item->visitUrl : std::string(), frame);
    if (mainCollectionView) mainCollectionView->setHidden(true);
}

// MARK: - Pause and continue

void PhotoDetailViewController::addStopPlayNotificationInDetail() {
    // Tells viewDidDisappear to keep the players for the return, and keeps a rebuilt page from
    // starting to play when it becomes ready in the meantime.
    isShowAd = true;
    AVPlayerManager::shareManager().avplayerAppearOrDis(false);
    AVPlayerManager::shareManager().pauseAll();
}

void PhotoDetailViewController::contiuePlayNotificationInDetail() {
    // Cleared before playback resumes, since the ready callback of a rebuilt page stays silent
    // while this is set.
    isShowAd = false;
    AVPlayerManager::shareManager().avplayerAppearOrDis(true);
    resumeCollectCell();
    if (mainCollectionView) settleCurrentPage();
}

void PhotoDetailViewController::resumeCollectCell() {
    // Empty until configureCell or settleCurrentPage has chosen a cell, as on a first appearance
    // that comes before either.
    if (!collectCell) return;
    if (collectCell->isPlayerReady)
        collectCell->replay();
    else
        collectCell->play();
}
