#include "Common/SVProgressHUDCategory.hpp"

#include "UIKit/SVProgressHUD.hpp"

void SVProgressHUDCategory::SVProgressHUDShowRoundRectMsg(const std::string& text, const UIViewPtr&) {
    // A light toast may have left a screen's own view as the container; this toast belongs in the
    // default one.
    SVProgressHUD::setContainerView(nullptr);
    SVProgressHUD::setMinimumDismissTimeInterval(1);
    SVProgressHUD::setMaximumDismissTimeInterval(1.5);
    SVProgressHUD::setDefaultStyle(SVProgressHUDStyle::Dark);
    SVProgressHUD::showImage(nullptr, text);
}
