#pragma once
// The dialog that tells the user a newer version is in the App Store: fixed release notes, an update
// button that hands off to the store page and a cancel button. Its host adds it over itself; it only
// ever hides itself.

#include <memory>
#include <string>

#include "UIKit/UIButton.hpp"
#include "UIKit/UIImageView.hpp"
#include "UIKit/UILabel.hpp"
#include "UIKit/UIView.hpp"

class VersionUpdateView;
using VersionUpdateViewPtr = std::shared_ptr<VersionUpdateView>;

class VersionUpdateView : public UIView {
public:
    static constexpr CGFloat kContentWidth = 323.3;
    static constexpr CGFloat kContentHeight = 380.9;
    static constexpr CGFloat kButtonWidth = 294;
    static constexpr CGFloat kButtonHeight = 56;

    // initWithFrame: the whole dialog, visible.
    static VersionUpdateViewPtr initWithFrame(const CGRect& frame);
    explicit VersionUpdateView(const CGRect& frame);

    // The product's page in the China storefront (setting "appStorePageUrl", else built from appStoreId).
    static std::string storePageURL();

    void tapUpdateBtnAction();
    void tapCancelBtnAction();

    UIViewPtr coverV;
    UIViewPtr contentV;
    UIImageViewPtr topIV;
    UILabelPtr topLab;
    UILabelPtr centerLab;
    UIButtonPtr updateBtn;
    UIButtonPtr cancelBtn;

private:
    void createUpdateVersionUI();
};
