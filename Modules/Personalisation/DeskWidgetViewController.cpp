/*
 * Connects the widget previews to their stored backgrounds and to the pages they open. Loading the
 * view builds the gallery, fills in the stored pictures and only then tags the buttons and
 * attaches the handlers. A tap turns the button's tag back into a widget type for the picker,
 * whose save callback runs the same refresh again.
 */
#include "Personalisation/DeskWidgetViewController.hpp"

#include "Common/Html5ViewController.hpp"
#include "Common/ScreenMetrics.hpp"
#include "Foundation/BuildSettings.hpp"
#include "Foundation/WeakSelf.hpp"
#include "Media/ImgMgr.hpp"
#include "UIKit/UINavigationController.hpp"
#include "UIKit/UIScreen.hpp"

void DeskWidgetViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    view()->setBackgroundColor(UIColor::whiteColor());
    createDeskWidgetVCUI();
}

void DeskWidgetViewController::createDeskWidgetVCUI() {
    const CGSize screen = UIScreen::mainScreen().bounds().size;
    const CGFloat statusInset = isTallScreen() ? 44 : 20;
    deskWidgetV = DeskWidgetView::initWithFrame(CGRectMake(0, 0, screen.width, screen.height - statusInset));
    view()->addSubview(deskWidgetV);
    updateWidgetBtnBg();

    const auto buttons = deskWidgetV->widgetBtns();
    // The tag carries the type to the tap handler: 1000 is the small clock, 1005 the big photo.
    for (std::size_t type = 0; type < buttons.size(); ++type)
        buttons[type]->tag = kWidgetTagBase + long(type);

    // The handlers hold the controller weakly, because it owns the view whose buttons keep them; a
    // strong capture would close a cycle.
    auto weak = weakOf(this);
    deskWidgetV->backBtn->addTarget(
        [weak](UIControl&) {
            if (auto self = weak.lock()) self->tapBackBtnAction();
        },
        UIControlEventTouchUpInside);
    deskWidgetV->tutorialBtn->addTarget(
        [weak](UIControl&) {
            if (auto self = weak.lock()) self->tapTutorialBtnAction();
        },
        UIControlEventTouchUpInside);
    for (const auto& button : buttons) {
        button->addTarget(
            [weak](UIControl& sender) {
                if (auto self = weak.lock()) self->tapWidgetBtnAction(static_cast<UIButton&>(sender));
            },
            UIControlEventTouchUpInside);
    }
}

void DeskWidgetViewController::updateWidgetBtnBg() {
    // Covers a call made before the view has loaded.
    if (!deskWidgetV) return;
    // Each preview keeps its stored picture only at the size it is drawn.
    deskWidgetV->layoutIfNeeded();
    // The clocks draw their background in an image view of their own, so types 0 to 2 go through
    // bgIV and types 3 to 5 through the button.
    const std::vector<UIImageViewPtr> clocks = {deskWidgetV->widgetSmallView->bgIV,
                                                deskWidgetV->widgetMiddleView->bgIV,
                                                deskWidgetV->widgetBigView->bgIV};
    const auto buttons = deskWidgetV->widgetBtns();
    for (NSInteger type = 0; type < 6; ++type) {
        const auto index = std::size_t(type);
        const bool clock = index < clocks.size();
        if (!clock && index >= buttons.size()) continue;
        // Needs the finished layout, since both branches measure current bounds. A clock follows
        // its layer's own gravity, while a photo is stretched over the button's background
        // rectangle.
        const ImageDisplaySize drawn =
            clock ? drawnPixelSize(clocks[index]->layer()->contentsGravity(), clocks[index]->bounds())
                  : drawnPixelSize(CAGravity::Resize,
                                   buttons[index]->backgroundRectForBounds(buttons[index]->bounds()));
        auto image =
            ImgMgr::getAppGroupDatasWithKey(WidgetSelectBgViewController::appGroupKeyForWidgetType(type), drawn);
        if (!image) continue;
        if (clock)
            clocks[index]->setImage(std::move(image));
        else
            buttons[index]->setBackgroundImage(std::move(image), UIControlStateNormal);
    }
}

void DeskWidgetViewController::tapWidgetBtnAction(UIButton& button) {
    selectBgVc = std::make_shared<WidgetSelectBgViewController>();
    // Set before the push so that the picker knows its widget when it appears: tag 1003 gives type
    // 3.
    selectBgVc->widgettype = button.tag - kWidgetTagBase;
    // Weak again, since selectBgVc is held by this controller. The flag is ignored: each call
    // refreshes all six previews.
    selectBgVc->tapSaveToUpdateWidgetImgBlock = [weak = weakOf(this)](bool) {
        if (auto self = weak.lock()) self->updateWidgetBtnBg();
    };
    if (auto navigation = navigationController()) navigation->pushViewController(selectBgVc, true);
}

void DeskWidgetViewController::tapTutorialBtnAction() {
    auto page = std::make_shared<Html5ViewController>();
    page->setTitle(kTutorialTitle);
    // Given to the page before it is pushed, so the address is there when the page loads.
    page->requestUrl = BuildSettings::string("widgetTutorialUrl");
    if (auto navigation = navigationController()) navigation->pushViewController(page, true);
}

void DeskWidgetViewController::tapBackBtnAction() {
    if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}
