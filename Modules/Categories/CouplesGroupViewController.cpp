/*
 * Puts the pair list on screen and routes its taps: a header tap passes a gate that either saves
 * both images or runs a video first, and an image tap opens the detail over the same list. The
 * gated path is a chain of one-shot notifications, where the first video's notice leads to the
 * save or to the AdMob fallback, whose own notices save or end the wait. The chosen pair rests in
 * firstImgUrl and secondImgUrl during that chain and is copied when the save begins. Late
 * callbacks reach the controller through weak references, so they do nothing once it is gone.
 */
#include "Categories/CouplesGroupViewController.hpp"

#include <memory>

#include "Advertising/AdmobMgr.hpp"
#include "Advertising/QVAdmobVideo.hpp"
#include "Advertising/QVBuadMgr.hpp"
#include "Advertising/QVBuadVideo.hpp"
#include "Backend/PublicUserInfo.hpp"
#include "Common/QVAnalysisMgr.hpp"
#include "Detail/CollectSuccessView.hpp"
#include "Detail/DownStatusView.hpp"
#include "Detail/DownVideoView.hpp"
#include "Detail/StaticPaperDetailViewController.hpp"
#include "Foundation/NSUserDefaults.hpp"
#include "Foundation/WeakSelf.hpp"
#include "Media/ImgMgr.hpp"
#include "UIKit/UIColor.hpp"
#include "UIKit/UINavigationController.hpp"
#include "UIKit/UIScreen.hpp"

void CouplesGroupViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    view()->setBackgroundColor(UIColor::whiteColor());
    createCouplesGroupVC();
}

void CouplesGroupViewController::createCouplesGroupVC() {
    couplesGroupView = CouplesGroupView::initWithFrame(view()->bounds());
    view()->addSubview(couplesGroupView);
    // The controller owns the view and the view keeps these blocks, so a strong capture would form
    // a cycle that frees neither.
    auto weak = weakOf(this);
    couplesGroupView->backBtn->addTarget(
        [weak](UIControl&) {
            if (auto self = weak.lock()) self->tapBackBtnAction();
        },
        UIControlEventTouchUpInside);
    couplesGroupView->tapSectionHeaderDownBlock = [weak](const std::string& first, const std::string& second) {
        if (auto self = weak.lock()) self->tapSectionHeaderDownWithFirstImgUrl(first, second);
    };
    couplesGroupView->tapCellSelectedBlock = [weak](NSInteger index, const std::string& url, bool, NSInteger,
                                                    CGRect frame) {
        auto self = weak.lock();
        if (!self || !self->couplesGroupView) return;
        // Page, total and list are read at the moment of the tap, so the detail starts from
        // whatever has been loaded by then.
        const auto& list = self->couplesGroupView;
        self->tapCellPaperDetailWithPage(list->page, list->totalPageCount, list->dataMuArr, index, url, frame);
    };
}

void CouplesGroupViewController::tapBackBtnAction() {
    if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

// --- Download gate ----------------------------------------------------------------------------------------

void CouplesGroupViewController::tapSectionHeaderDownWithFirstImgUrl(const std::string& first,
                                                                     const std::string& second) {
    // A pair still saving: the tap counts for nothing.
    if (isSavingPair(first, second)) return;
    // Kept in members because the video path comes back through executeDownTwoImg, which takes no
    // arguments.
    firstImgUrl = first;
    secondImgUrl = second;
    const PublicUserInfo& info = PublicUserInfo::getInfo();
    NSUserDefaults& defaults = NSUserDefaults::standardUserDefaults();
    // On a fresh screen the count is 0, so the first pair passes and makes it 1. The second tap
    // meets the 1 and, with the server flag set and the key unset, is held for the video. It
    // returns before the increment, so the count stays 1, and it is the key that lets the next tap
    // through to make it 2.
    if (couplesDownNum == 1 && info.couplesgroupdolwnpear && !defaults.boolForKey(kUnlockedKey)) {
        // A non-zero type starts the video at once. Zero shows a prompt first, and the key is then
        // set only when its button is tapped, so a prompt left unanswered keeps the gate in force.
        if (info.couplesgroupvideotype != 0) {
            showDownVideo();
            // The key records that a video was asked for, not how it ended, so a failed video does
            // not bring the gate back.
            defaults.setBool(true, kUnlockedKey);
            return;
        }
        auto prompt = DownVideoView::initWithFrame(UIScreen::mainScreen().bounds(), true);
        auto weak = weakOf(this);
        prompt->setTapSeeVideoBtnActionBlock([weak](bool) {
            auto self = weak.lock();
            if (!self) return;
            self->showDownVideo();
            NSUserDefaults::standardUserDefaults().setBool(true, kUnlockedKey);
        });
        view()->addSubview(prompt);
        return;
    }
    ++couplesDownNum;
    executeDownTwoImg();
}

void CouplesGroupViewController::showDownVideo() {
    auto weak = weakOf(this);
    // Observed from just before the video; a notice for an earlier video is not waited for any more.
    stopWatchingVideo();
    // The shared instance is passed as the sender, which leaves out notices of the same name from
    // other objects.
    videoToken_ = NSNotificationCenter::defaultCenter().addObserverForName(
        QVBuadVideo::kNotification, QVBuadVideo::sharedInstance().get(), nullptr,
        [weak](const NSNotification& notification) {
            if (auto self = weak.lock()) self->watchVideoNotification(notification);
        });
    QVBuadMgr::qvShowVideoWithVideoId(PublicUserInfo::getInfo().buadLivePaperDownVideoId, shared_from_this());
}

void CouplesGroupViewController::watchVideoNotification(const NSNotification& notification) {
    // Dropping the tokens first makes the notice count once, so a repeat cannot start a second
    // save. It also frees videoToken_ for the AdMob observer below.
    stopWatchingVideo();
    // The shared manager keeps the controller it showed from; this screen must not live on through it.
    auto shared = QVBuadVideo::sharedInstance();
    // The reference is cleared only if it is this controller, since another screen may have shown
    // a video in the meantime.
    if (shared->showRootVC && shared->showRootVC.get() == this) shared->showRootVC.reset();

    const auto& info = notification.userInfo;
    // The key is looked up before it is indexed, because a const JSON object must not be indexed
    // by a key it lacks. Absent info, an absent key or another value all count as a failure and go
    // on to the fallback.
    const bool closed = info.is_object() && info.contains(QVBuadVideo::kKeyCloseOrFail) &&
                        info[QVBuadVideo::kKeyCloseOrFail] == QVBuadVideo::kValueClose;
    if (closed) {
        executeDownTwoImg();
        return;
    }
    // The AdMob fallback: its dismissal (with or without the reward) downloads; its failure ends the
    // wait with nothing downloaded.
    auto weak = weakOf(this);
    const void* admob = QVAdmobVideo::sharedInstance().get();
    // videoToken_ now holds the reward observer and admobFailToken_ the failure one. Whichever
    // notice comes first removes both, so one video has one outcome.
    videoToken_ = NSNotificationCenter::defaultCenter().addObserverForName(
        QVAdmobVideo::kNotificationGetReward, admob, nullptr, [weak](const NSNotification&) {
            if (auto self = weak.lock()) self->showAdmobVideoFailOrClose();
        });
    admobFailToken_ = NSNotificationCenter::defaultCenter().addObserverForName(
        QVAdmobVideo::kNotificationCloseOrFail, admob, nullptr, [weak](const NSNotification&) {
            if (auto self = weak.lock()) self->stopWatchingVideo();
        });
    // Both observers are in place before this call, so a notice posted while it runs is still
    // heard.
    AdmobMgr::admobShowAdmobRewardIdWithRewardId(PublicUserInfo::getInfo().aldmobVideoId);
}

// Reached from the kNotificationGetReward observer. A kNotificationCloseOrFail notice only stops
// the wait and does not come here.
void CouplesGroupViewController::showAdmobVideoFailOrClose() {
    stopWatchingVideo();
    executeDownTwoImg();
}

// Both tokens go together because isWaitingForVideo() is true while either is held. The first
// showDownVideo calls this with nothing observed yet, so empty tokens are a normal case.
void CouplesGroupViewController::stopWatchingVideo() {
    videoToken_.remove();
    admobFailToken_.remove();
}

// --- Saving the pair --------------------------------------------------------------------------------------

void CouplesGroupViewController::executeDownTwoImg() {
    // Both events are sent once for a pair and before the permission is known, so they count
    // attempts, not saved images.
    QVAnalysisMgr::qvUmengClickEvent("HomepageDownNumEvent", "下载静态壁纸次数");
    QVAnalysisMgr::qvUmengClickEvent("HomepageDownEvent", "下载情侣壁纸的次数");
    // One model serves all pairs of this screen, so an address still being saved for an earlier
    // pair can be recognised.
    if (!photoDetailVM) photoDetailVM = PhotoDetailViewModel::create();
    photoDetailVM->isStaticPaperFlag = true;
    photoDetailVM->rootVC = std::static_pointer_cast<UIViewController>(shared_from_this());

    // Copied because another header tap may change the two members while this save is still
    // running. The copy is also the key that is erased at the end.
    const auto pair = std::make_pair(firstImgUrl, secondImgUrl);
    // Entered before the permission is asked, so a repeated tap on the same pair is ignored while
    // the system prompt is up. The refusal branch and the last ended() call take it out again.
    savingPairs_.insert(pair);
    auto weak = weakOf(this);
    // The failure card over the whole host.
    const auto addFailureCard = [](const UIViewPtr& host) {
        host->addSubview(DownStatusView::initDownStatusInSuccessWithFrame(
            host->bounds(), false, 1, PhotoDetailViewModel::kDownloadFailedText));
    };
    // The permission is asked once for the pair. Refused (the system prompt, or the alert about an
    // earlier refusal cancelled): nothing is saved and the pair fails as one, like any refused download.
    ImgMgr::getAuthorizationStatusAlbumWithAuthorized([weak, pair, addFailureCard](bool granted) {
        auto self = weak.lock();
        if (!self) return;
        if (!granted || !self->photoDetailVM) {
            self->savingPairs_.erase(pair);
            addFailureCard(self->view());
            return;
        }
        // Shared by the two save callbacks, which outlive this block. If the first image fails,
        // ended is 1 and allSaved false, and nothing is shown. When the second succeeds, ended is
        // 2 but allSaved stays false, so the failure card appears.
        struct Outcome {
            int ended = 0;
            bool allSaved = true;
        };
        auto outcome = std::make_shared<Outcome>();
        auto ended = [weak, pair, outcome, addFailureCard](bool saved) {
            // The result is merged before the count is tested, otherwise the second image's
            // failure would be lost.
            outcome->allSaved = outcome->allSaved && saved;
            if (++outcome->ended < 2) return;
            auto self = weak.lock();
            if (!self) return;
            self->savingPairs_.erase(pair);
            const UIViewPtr host = self->view();
            // One card stands for the whole pair, so a single failed image gives the failure card
            // even though the other one was saved.
            if (outcome->allSaved)
                host->addSubview(
                    DownStatusView::initDownStatusCombainWithFrame(host->bounds(), self, pair.second));
            else
                addFailureCard(host);
        };
        // A refused save does not call ended by itself. Without the explicit ended(false) the
        // count would stop short of 2 and the pair would stay in savingPairs_, with its later taps
        // ignored.
        for (const std::string& url : {pair.first, pair.second}) {
            // A save the model refuses (the same address already saving) counts as a failed one.
            if (!self->photoDetailVM->saveStaticImageWithSourceUrl(url, nullptr, self, ended)) ended(false);
        }
    });
}

void CouplesGroupViewController::showFeedAdWithIsCollect(bool isCollect) {
    auto card = CollectSuccessView::initWithFrame(UIScreen::mainScreen().bounds());
    view()->addSubview(card);
    // The width and the result flag are set before the create call, which builds the card's
    // content.
    card->successViewWidth = CollectSuccessView::kDefaultWidth;
    card->isCollectSuccess = isCollect;
    card->createCollectOrDownSuccessView();
}

// --- Detail -----------------------------------------------------------------------------------------------

void CouplesGroupViewController::tapCellPaperDetailWithPage(int page, int totalPageCount,
                                                            const CouplesGroupView::PaperList& listDataMuArr,
                                                            NSInteger currentIndex, const std::string& imgUrl,
                                                            const CGRect& seeCellFrame) {
    // The view is checked as well as the list, because the paging and closing blocks below work
    // through it.
    if (!listDataMuArr || !couplesGroupView) return;
    // The last two arguments are the secret flag and the secret index, both passed as off for
    // pairs.
    auto detail = InteractionTranslationViewController::initWithImgUrl<StaticPaperDetailViewController>(
        imgUrl, seeCellFrame, false, 0);
    detail->page = page;
    detail->totalPageCount = totalPageCount;
    detail->listDataMuArr = listDataMuArr;
    detail->tapCurrentIndex = currentIndex;
    // The detail pages the same list through the same shuffled request, so pairs stay whole.
    detail->listPageSize = int(CouplesGroupView::kPageSize);
    // The detail must not keep the grid alive, so its blocks hold it weakly. With the grid gone, a
    // page request still gets an answer, false and 0, and does not leave the detail waiting.
    std::weak_ptr<CouplesGroupView> weakList = couplesGroupView;
    detail->nextPageBlock = [weakList](int wanted, std::function<void(bool, int)> done) {
        if (auto list = weakList.lock())
            list->loadPageForDetail(wanted, std::move(done));
        else if (done)
            done(false, 0);
    };
    detail->tapBackToScrollCurrentIndex = [weakList](NSInteger index) {
        auto list = weakList.lock();
        // Without the grid there is no cell to return to, and the not-visible frame tells the
        // detail so.
        return list ? list->manualRefreshCollectionViewWithCurrentItemIndex(index)
                    : InteractionTranslationViewController::kCellNotVisibleFrame;
    };
    presentViewController(detail, true);
}
