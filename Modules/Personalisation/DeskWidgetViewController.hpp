#pragma once
// The widget gallery that the home tab's "小组件" entry pushes: the six widget previews with the
// backgrounds saved for them in the app group; a tap opens the background picker of that widget, and
// "设置教程" the widget tutorial page.

#include <memory>

#include "Personalisation/DeskWidgetView.hpp"
#include "Personalisation/WidgetSelectBgViewController.hpp"
#include "UIKit/UIViewController.hpp"

class DeskWidgetViewController;
using DeskWidgetViewControllerPtr = std::shared_ptr<DeskWidgetViewController>;

class DeskWidgetViewController : public UIViewController {
public:
    static constexpr const char* kTutorialTitle = "组件教程";
    // Tags of the previews: kWidgetTagBase + the widget type.
    static constexpr long kWidgetTagBase = 1000;

    DeskWidgetViewController() = default;

    DeskWidgetViewPtr deskWidgetV;
    // The picker pushed last.
    WidgetSelectBgViewControllerPtr selectBgVc;

    void viewDidLoad() override;
    void createDeskWidgetVCUI();
    // Reads the six entries again; a preview whose entry gives no image keeps what it shows.
    void updateWidgetBtnBg();
    void tapWidgetBtnAction(UIButton& button);
    void tapTutorialBtnAction();
    void tapBackBtnAction();
};
