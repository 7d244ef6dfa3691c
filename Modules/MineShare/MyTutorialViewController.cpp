/*
 * Hosts the tutorial content below the status bar and leaves the screen from its back button.
 * viewDidLoad builds the content, the appear and disappear calls bracket the visit in the
 * analytics under one page name, and the button's tap ends in tapBackBtnAction, which picks the
 * way out.
 */
#include "MineShare/MyTutorialViewController.hpp"

#include "Common/QVAnalysisMgr.hpp"
#include "Common/ScreenMetrics.hpp"
#include "Foundation/WeakSelf.hpp"
#include "UIKit/UINavigationController.hpp"
#include "UIKit/UIScreen.hpp"

void MyTutorialViewController::viewDidLoad() {
    view()->setBackgroundColor(UIColor::whiteColor());
    createMyMakeUI();
}

void MyTutorialViewController::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    QVAnalysisMgr::logBeginViewName(kPageName);
}

void MyTutorialViewController::viewWillDisappear(bool animated) {
    UIViewController::viewWillDisappear(animated);
    QVAnalysisMgr::logEndViewName(kPageName);
}

void MyTutorialViewController::createMyMakeUI() {
    const CGFloat statusInset = isTallScreen() ? 44 : 20;
    const CGRect bounds = view()->bounds();
    tutorialView = MyTutorialView::initWithFrame(
        CGRectMake(0, statusInset, bounds.size.width, bounds.size.height - statusInset));
    view()->addSubview(tutorialView);
    // The button belongs to this screen's own view tree, so a strong capture here would keep the
    // screen alive for good.
    auto weak = weakOf(this);
    tutorialView->backBtn->addTarget(
        [weak](UIControl&) {
            if (auto self = weak.lock()) self->tapBackBtnAction();
        },
        UIControlEventTouchUpInside);
}

void MyTutorialViewController::tapBackBtnAction() {
    if (auto navigation = navigationController()) {
        navigation->popViewControllerAnimated(true);
        return;
    }
    dismissViewControllerAnimated(true);
    if (tapBackBlock) tapBackBlock(true);
}
