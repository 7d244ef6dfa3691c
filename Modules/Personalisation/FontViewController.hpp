#pragma once
// The font page that the home tab's "字体" entry pushes: eight fonts to try on the page itself.

#include <memory>

#include "Personalisation/FontView.hpp"
#include "UIKit/UIViewController.hpp"

class FontViewController;
using FontViewControllerPtr = std::shared_ptr<FontViewController>;

class FontViewController : public UIViewController {
public:
    FontViewController() = default;

    FontViewPtr fontV;

    void viewDidLoad() override;
    void createFontView();
    void tapBackBtnAction();
};
