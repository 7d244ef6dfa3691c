/*
 * Runs a feedback form from layout to answer. The controls are built once when the view loads; a
 * tap on the button reads the text view and either raises an alert for an empty text or sends the
 * text to the public service. The answer ends in an alert whose button pops the screen, or in a
 * toast that leaves the form open. Callbacks hold the controller weakly, so one that arrives after
 * it is gone does nothing.
 */
#include "Common/SuggestViewController.hpp"

#include "Backend/PublicServiceNetMgr.hpp"
#include "Common/QVAnalysisMgr.hpp"
#include "Common/SVProgressHUDCategory.hpp"
#include "Common/ScreenMetrics.hpp"
#include "Common/UIButtonCustomBtn.hpp"
#include "Common/UILabelCustomLabInit.hpp"
#include "Foundation/WeakSelf.hpp"
#include "Graphics/UIFont.hpp"
#include "UIKit/UIAlertController.hpp"
#include "UIKit/UINavigationController.hpp"
#include "UIKit/UIScreen.hpp"

void SuggestViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    view()->setBackgroundColor(UIColor::whiteColor());
    createSuggestUI();
}

void SuggestViewController::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    // The navigation bar is shown just for this screen and hidden again in viewWillDisappear. The
    // page's begin and end log calls are paired in the same two methods and must use the same
    // name.
    if (auto navigation = navigationController()) navigation->setNavigationBarHidden(false, animated);
    QVAnalysisMgr::logBeginViewName(kPageName);
}

void SuggestViewController::viewWillDisappear(bool animated) {
    UIViewController::viewWillDisappear(animated);
    if (auto navigation = navigationController()) navigation->setNavigationBarHidden(true, animated);
    QVAnalysisMgr::logEndViewName(kPageName);
}

// Lays out from top to bottom, each frame starting from the bottom of the one before, so the order
// of the three blocks matters. At a width of 375, inner is 351 and the button's left edge is (375
// - 169) / 2 = 103. The width is read once, here.
void SuggestViewController::createSuggestUI() {
    const CGFloat width = view()->bounds().size.width;
    const CGFloat inner = width - 24;

    alertLab = UILabelCustomLabInit::InitLabWithBGColor("", UIColor::blackColor(), "", 15, "请输入你的建议",
                                                        NSTextAlignment::Left);
    // The label is as high as its wrapped text needs at the inner width; 1e6 stands for no height
    // limit. The two tops differ by 24 points, the same as the status bar heights of 44 and 20 on
    // the two screen classes.
    alertLab->setFrame(
        CGRectMake(12, isTallScreen() ? 103 : 79, inner, alertLab->sizeThatFits({inner, 1e6}).height));
    view()->addSubview(alertLab);

    sugTV = std::make_shared<UITextView>(CGRectMake(12, CGRectGetMaxY(alertLab->frame()) + 11, inner, 157));
    sugTV->setTextColor(UIColor::blackColor());
    sugTV->setFont(UIFont::systemFontOfSize(14));
    sugTV->layer()->setBorderWidth(1);
    sugTV->layer()->setBorderColor(UIColor::colorWithWhite(0, 0.1));
    sugTV->layer()->setCornerRadius(3);
    sugTV->setClipsToBounds(true);
    // sharedOf needs the controller to be owned by a shared pointer already, so this cannot run
    // from a constructor.
    sugTV->delegate = sharedOf(this);
    view()->addSubview(sugTV);

    commitBtn =
        UIButtonCustomBtn::BtnInitWithBGName("", "提交反馈", UIColor::whiteColor(), "", 15,
                                             UIColor::colorWithRed(242 / 255.0, 194 / 255.0, 44 / 255.0, 1));
    commitBtn->setFrame(CGRectMake((width - 169) / 2, CGRectGetMaxY(sugTV->frame()) + 15, 169, 41));
    commitBtn->layer()->setCornerRadius(22);
    commitBtn->setClipsToBounds(true);
    // The controller owns the button and the button keeps this block; a strong capture would make
    // a cycle that keeps both alive.
    auto weak = weakOf(this);
    commitBtn->addTarget(
        this,
        [weak](UIControl&) {
            if (auto self = weak.lock()) self->tapCommitBtnAction();
        },
        UIControlEventTouchUpInside);
    view()->addSubview(commitBtn);
}

void SuggestViewController::tapCommitBtnAction() {
    // A text view not built yet counts as an empty text and gets the same alert.
    const std::string text = sugTV ? sugTV->text() : std::string();
    if (text.empty()) {
        showAlert(" ", "您输入为空", false);
        return;
    }
    // The button stays enabled while the request runs: each tap sends the text once more.
    auto weak = weakOf(this);
    PublicServiceNetMgr::publicServiceSuggestionWithContent(text, [weak](bool success) {
        // The answer can come after the user has left; the screen is then gone and there is
        // nothing to show it on.
        auto self = weak.lock();
        if (!self) return;
        if (success)
            self->showAlert("反馈成功", "感谢您的反馈", true);
        else
            SVProgressHUDCategory::SVProgressHUDShowRoundRectMsg(kSendFailedMessage, self->view());
    });
}

void SuggestViewController::showAlert(const std::string& title, const std::string& message, bool popOnOK) {
    auto alert = UIAlertController::alertControllerWithTitle(title, message, UIAlertControllerStyle::Alert);
    // The weak pointer is locked only when the button is tapped, since the alert can stay up for
    // any length of time. With popOnOK false the tap leaves the form and its text in place.
    std::weak_ptr<UIViewController> weak = weak_from_this();
    alert->addAction(UIAlertAction::actionWithTitle("好的", UIAlertActionStyle::Default,
                                                    [weak, popOnOK](const UIAlertActionPtr&) {
                                                        if (!popOnOK) return;
                                                        auto self = weak.lock();
                                                        if (!self) return;
                                                        if (auto navigation = self->navigationController())
                                                            navigation->popViewControllerAnimated(true);
                                                    }));
    presentViewController(alert, true);
}
