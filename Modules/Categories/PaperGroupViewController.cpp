/*
 * Puts one of two layouts into the controller's view when it loads, chosen by isAvtar, and routes
 * taps from either layout into one method that opens the detail. The opener's fields are read
 * during that load, so the title, id and isAvtar must be set beforehand. The plain layout is a
 * single view with its own back button; the avatar layout stacks a separate header over a page.
 * The list a tap hands over goes on to the detail together with the tapped index.
 */
#include "Categories/PaperGroupViewController.hpp"

#include "Categories/LiveGroupViewController.hpp"
#include "Detail/StaticPaperDetailViewController.hpp"
#include "Foundation/WeakSelf.hpp"
#include "UIKit/UIColor.hpp"
#include "UIKit/UINavigationController.hpp"

void PaperGroupViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    view()->setBackgroundColor(UIColor::whiteColor());
    createPaperGroupUI();
}

void PaperGroupViewController::createPaperGroupUI() {
    // The handlers below are stored in views this controller owns, so they hold it weakly; a
    // strong capture would keep controller and views alive in a ring.
    auto weak = weakOf(this);
    auto back = [weak](UIControl&) {
        if (auto self = weak.lock()) self->tapBackBtnAction();
    };
    const CGRect bounds = view()->bounds();
    if (!isAvtar) {
        paperGroupV = PaperGroupView::initWithFrame(bounds, groupTitleStr, groupId, shared_from_this());
        view()->addSubview(paperGroupV);
        paperGroupV->backBtn->addTarget(paperGroupV.get(), back, UIControlEventTouchUpInside);
        paperGroupV->tapCellSelectedBlock = [weak](bool isLive, NSInteger index, const std::string& url,
                                                   bool secret, NSInteger secretIndex,
                                                   const PaperGroupView::PaperList& list, CGRect frame) {
            if (auto self = weak.lock())
                self->tapPaperDetailWithIsLivePaper(isLive, index, url, frame, secret, secretIndex, list);
        };
        return;
    }

    const CGFloat top = LiveGroupViewController::topBarHeight();
    navView = std::make_shared<SortSuperView>(CGRectMake(0, 0, bounds.size.width, top));
    view()->addSubview(navView);
    navView->createTopView();
    navView->navLab->setText(groupTitleStr);
    navView->backBtn->addTarget(navView.get(), back, UIControlEventTouchUpInside);

    // The page starts where the header ends and takes the remaining height, so the two do not
    // overlap.
    avatarView = FineAvatarSubPageView::initWithFrame(
        CGRectMake(0, top, bounds.size.width, bounds.size.height - top), groupId, false, shared_from_this());
    avatarView->tapCellSelectedBlock = [weak](NSInteger index, int, int,
                                              const FineAvatarSubPageView::PaperList& list,
                                              const std::string& url,
                                              const StaticPaperCollectionViewCellPtr& cell, bool secret,
                                              CGFloat width, CGFloat height, NSInteger secretIndex) {
        auto self = weak.lock();
        if (!self) return;
        // Moves the cell's top left corner into this controller's coordinates; with no cell the
        // frame starts at (0, 0), and its size comes from the width and height passed in.
        const CGPoint origin = cell ? cell->convertPointToView(CGPointZero, self->view().get()) : CGPointZero;
        self->tapPaperDetailWithIsLivePaper(false, index, url, CGRectMake(origin.x, origin.y, width, height),
                                            secret, secretIndex, list);
    };
    avatarView->scrollToListEndBlock = [](bool) {};
    avatarView->extensionRequetNetData();
    view()->addSubview(avatarView);
}

void PaperGroupViewController::tapBackBtnAction() {
    if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

void PaperGroupViewController::tapPaperDetailWithIsLivePaper(bool, NSInteger currentIndex,
                                                             const std::string& imgUrl,
                                                             const CGRect& seeCellFrame, bool isSecret,
                                                             NSInteger secretIndex,
                                                             const PaperGroupView::PaperList& dataMuArr) {
    // Without a list there is nothing to page through, so the tap opens no screen.
    if (!dataMuArr) return;
    if (isAvtar) {
        auto detail = StaticPaperDetailViewController::init();
        detail->page = 1;
        detail->totalPageCount = 1;
        detail->listDataMuArr = dataMuArr;
        detail->tapCurrentIndex = currentIndex;
        detail->isAvatar = true;
        if (auto navigation = navigationController()) navigation->pushViewController(detail, true);
        return;
    }
    auto detail = InteractionTranslationViewController::initWithImgUrl<StaticPaperDetailViewController>(
        imgUrl, seeCellFrame, isSecret, int(secretIndex));
    detail->page = 1;
    detail->totalPageCount = 1;
    detail->listDataMuArr = dataMuArr;
    detail->tapCurrentIndex = currentIndex;
    // The banner flag wins if both flags are set; with neither, umengComingType keeps the value
    // the detail was created with.
    if (isFromHomeBanner)
        detail->umengComingType = 0;
    else if (isFromHomeSort)
        detail->umengComingType = 1;
    auto weak = weakOf(this);
    // The detail asks this for the frame to shrink into. If the controller or its plain view is
    // gone, the not-visible frame stands in for a real cell.
    detail->tapBackToScrollCurrentIndex = [weak](NSInteger index) {
        auto self = weak.lock();
        if (!self || !self->paperGroupV) return InteractionTranslationViewController::kCellNotVisibleFrame;
        return self->paperGroupV->backFrameWithCurrentItemIndex(index);
    };
    presentViewController(detail, true);
}
