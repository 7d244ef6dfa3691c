/*
 * Puts a PaperSortView over the whole screen and turns its taps into navigation. viewDidLoad
 * builds the view first and then asks for the interstitial. The view's buttons and its
 * tapCellSelectedBlock call back into this controller, which pushes or pops on its navigation
 * controller. The kind selected in the view at the moment of the tap decides which screen opens.
 */
#include "Categories/PaperSortViewController.hpp"

#include "Backend/PublicUserInfo.hpp"
#include "Categories/PaperGroupViewController.hpp"
#include "Foundation/WeakSelf.hpp"
#include "Search/SearchResultViewController.hpp"
#include "Search/SearchViewController.hpp"
#include "UIKit/UIColor.hpp"
#include "UIKit/UINavigationController.hpp"
#include "UIKit/UIScreen.hpp"

void PaperSortViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    view()->setBackgroundColor(UIColor::whiteColor());
    createUIInpaperSortVC();
    requestBuadInterstitialAd();
}

void PaperSortViewController::createUIInpaperSortVC() {
    paperSortV = PaperSortView::initWithFrame(UIScreen::mainScreen().bounds());
    view()->addSubview(paperSortV);
    // The callbacks are stored in paperSortV and its buttons, and paperSortV is a member here, so
    // they hold the controller weakly; a strong capture would form a cycle that keeps both alive.
    auto weak = weakOf(this);
    paperSortV->backBtn->addTarget(
        [weak](UIControl&) {
            if (auto self = weak.lock()) self->tapBackBtnAction();
        },
        UIControlEventTouchUpInside);
    paperSortV->searchBarBtn->addTarget(
        [weak](UIControl&) {
            if (auto self = weak.lock()) self->tapSearchBtnAction();
        },
        UIControlEventTouchUpInside);
    paperSortV->tapCellSelectedBlock = [weak](const std::string& typeId, const std::string& sortName) {
        if (auto self = weak.lock()) self->tapCellSelectedIndexWithIsLivePaper(false, typeId, sortName);
    };
}

void PaperSortViewController::requestBuadInterstitialAd() {
    const PublicUserInfo& info = PublicUserInfo::getInfo();
    // With the switch off no ad object is created. Otherwise the ad is held as a member and reused
    // by a later call.
    if (!info.papersortinterstipear) return;
    if (!interstitialAd) interstitialAd = std::make_shared<QVBuadInterstitialAd>();
    interstitialAd->showBuadInterstitalAdWithId(info.buald_papersort_interstitialid, shared_from_this());
}

void PaperSortViewController::tapCellSelectedIndexWithIsLivePaper(bool, const std::string& typeId,
                                                                  const std::string& sortName) {
    auto navigation = navigationController();
    if (!navigation || !paperSortV) return;
    // Kinds 1 and 3 hand id and name to the group screen, with isAvtar true just for 1. For kinds
    // 0 and 2 typeId goes unused: the results screen gets the name as its search text.
    const NSInteger kind = paperSortV->btnIndex;
    if (kind == PaperSortView::kKindAvatar || kind == PaperSortView::kKindColor) {
        auto group = std::make_shared<PaperGroupViewController>();
        group->groupTitleStr = sortName;
        group->groupId = typeId;
        group->isFromHomeSort = true;
        group->isAvtar = kind == PaperSortView::kKindAvatar;
        navigation->pushViewController(group, true);
        return;
    }
    auto results = std::make_shared<SearchResultViewController>();
    results->isHotSearchWord = false;
    results->searchStr = sortName;
    results->isFromSort = true;
    navigation->pushViewController(results, true);
}

void PaperSortViewController::tapBackBtnAction() {
    if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

void PaperSortViewController::tapSearchBtnAction() {
    if (auto navigation = navigationController())
        navigation->pushViewController(std::make_shared<SearchViewController>(), true);
}
