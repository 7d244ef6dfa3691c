/*
 * Fills the screen with a FontView once the page loads, counts the visit as an analytics event and
 * pops the page when the back button is tapped.
 */
#include "Personalisation/FontViewController.hpp"

#include "Common/QVAnalysisMgr.hpp"
#include "Foundation/WeakSelf.hpp"
#include "UIKit/UINavigationController.hpp"
#include "UIKit/UIScreen.hpp"

void FontViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    view()->setBackgroundColor(UIColor::whiteColor());
    createFontView();
    QVAnalysisMgr::qvUmengClickEvent("UmengFontEvent", "点击字体功能入口次数");
}

void FontViewController::createFontView() {
    fontV = FontView::initWithFrame(UIScreen::mainScreen().bounds());
    view()->addSubview(fontV);
    // The button is reached from this controller through fontV, so a strong capture would form a
    // cycle.
    fontV->backBtn->addTarget(
        [weak = weakOf(this)](UIControl&) {
            if (auto self = weak.lock()) self->tapBackBtnAction();
        },
        UIControlEventTouchUpInside);
}

void FontViewController::tapBackBtnAction() {
    if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}
