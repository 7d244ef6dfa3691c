/*
 * Shows a dark screen without a navigation bar, reports its page view as it comes and goes, and
 * pops itself on cancel.
 */
#include "Search/StaticPaperSearchViewController.hpp"

#include "Common/QVAnalysisMgr.hpp"
#include "Common/UIColorHex.hpp"
#include "UIKit/UINavigationController.hpp"

void StaticPaperSearchViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    view()->setBackgroundColor(UIColorHex::colorWithHexString("161922"));
    creatUIInSerachListVC();
}

void StaticPaperSearchViewController::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    // Repeated at each appearance, because another screen of the same navigation stack may have
    // shown the bar in the meantime.
    if (auto navigation = navigationController()) navigation->setNavigationBarHidden(true, animated);
    QVAnalysisMgr::logBeginViewName(kPageName);
}

void StaticPaperSearchViewController::viewWillDisappear(bool animated) {
    UIViewController::viewWillDisappear(animated);
    // Must use the same name as the begin call, so that the two form one page view.
    QVAnalysisMgr::logEndViewName(kPageName);
}

void StaticPaperSearchViewController::tapCancelBtnAction() {
    if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}
