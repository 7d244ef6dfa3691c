/*
 * Builds the title bar when the view loads and wires its back button to a pop on the navigation
 * controller, if there is one.
 */
#include "Common/TitledScreenViewController.hpp"

#include "Foundation/WeakSelf.hpp"
#include "UIKit/UIColor.hpp"
#include "UIKit/UINavigationController.hpp"
#include "UIKit/UIScreen.hpp"

void TitledScreenViewController::viewDidLoad() {
    view()->setBackgroundColor(UIColor::whiteColor());
    const CGSize screen = UIScreen::mainScreen().bounds().size;
    // Both sides must reach the limit: 375 x 812 gives 88, 414 x 736 gives 64.
    const bool tall = screen.width >= 375 && screen.height >= 812;
    navView = std::make_shared<NavSuperView>(CGRectMake(0, 0, view()->bounds().size.width, tall ? 88 : 64));
    view()->addSubview(navView);
    navView->createSuperNavView();
    navView->navSuperNavLab->setText(screenTitle());
    // Held weakly, since the controller owns the bar whose button keeps this closure.
    auto weak = weakOf(this);
    navView->navSuperBackBtn->addTarget(
        navView.get(),
        [weak](UIControl&) {
            if (auto self = weak.lock()) self->tapBackBtnAction();
        },
        UIControlEventTouchUpInside);
}

void TitledScreenViewController::tapBackBtnAction() {
    if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}
