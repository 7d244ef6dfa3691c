/*
 * Lays out a modal update dialog, a dimming cover with a centred card on it, and handles its two
 * buttons. The constructor builds everything once from the frame's size, placing the parts from
 * top to bottom because each button is positioned from the part above it. The update button opens
 * the store page and hides the dialog only when that succeeds; the cancel button hides it
 * directly.
 */
#include "Common/VersionUpdateView.hpp"

#include "Common/UIButtonCustomBtn.hpp"
#include "Common/UIColorHex.hpp"
#include "Common/UILabelCustomLabInit.hpp"
#include "Foundation/BuildSettings.hpp"
#include "Graphics/UIFont.hpp"
#include "UIKit/UIApplication.hpp"

namespace {

// Takes channels from 0 to 255: rgb(255, 178, 57) becomes about 1, 0.698 and 0.224, fully opaque.
UIColorPtr rgb(double r, double g, double b) {
    return UIColor::colorWithRed(r / 255.0, g / 255.0, b / 255.0, 1);
}

constexpr const char* kReleaseNotes =
    "1. 更新了太多人吐槽的界面。\n2. 优化了更加流畅的壁纸体验。\n3. 增加了最新的壁纸内容，快来升级体验吧。";

}  // namespace

VersionUpdateViewPtr VersionUpdateView::initWithFrame(const CGRect& frame) {
    return std::make_shared<VersionUpdateView>(frame);
}

VersionUpdateView::VersionUpdateView(const CGRect& frame) : UIView(frame) {
    // Can run during construction because the button actions capture a plain this; a weak pointer
    // to the view would still be empty here.
    createUpdateVersionUI();
}

std::string VersionUpdateView::storePageURL() {
    // A setting that is present but empty counts as missing and falls through to the address built
    // from the id.
    if (auto url = BuildSettings::find("appStorePageUrl"); url && !url->empty()) return *url;
    return "https://apps.apple.com/cn/app/id" + BuildSettings::string("appStoreId");
}

void VersionUpdateView::createUpdateVersionUI() {
    const CGSize size = frame().size;
    coverV = std::make_shared<UIView>(CGRectMake(0, 0, size.width, size.height));
    coverV->setBackgroundColor(UIColor::colorWithWhite(0, 0.4));
    addSubview(coverV);

    // Centres a card of fixed size: a frame 375 wide gives x = (375 - 323.3) / 2 = 25.85. The card
    // is not scaled, so a frame narrower than 323.3 gives a negative x.
    contentV = std::make_shared<UIView>(CGRectMake(
        (size.width - kContentWidth) / 2, (size.height - kContentHeight) / 2, kContentWidth, kContentHeight));
    contentV->setBackgroundColor(UIColor::whiteColor());
    contentV->layer()->setCornerRadius(10);
    contentV->setClipsToBounds(true);
    coverV->addSubview(contentV);

    topIV = std::make_shared<UIImageView>(UIImage::imageNamed("updateversion_top_img"));
    // Without the image the height is 0 and the other parts stay where they are, since none is
    // placed relative to it.
    const CGFloat topHeight = topIV->image() ? topIV->image()->size().height : 0;
    topIV->setFrame(CGRectMake(0, 0, kContentWidth, topHeight));
    contentV->addSubview(topIV);

    topLab = UILabelCustomLabInit::InitLabWithBGColor("", UIColor::whiteColor(), "", 25, "发现新版本",
                                                      NSTextAlignment::Left);
    // Has to come before the measurement below, so that the height is that of the bold text.
    topLab->setFont(UIFont::boldSystemFontOfSize(25));
    const CGFloat titleWidth = kContentWidth - 24.5;
    topLab->setFrame(CGRectMake(24.5, 31, titleWidth, topLab->sizeThatFits({titleWidth, 1e6}).height));
    contentV->addSubview(topLab);

    centerLab = UILabelCustomLabInit::InitLabWithBGColor("", rgb(90, 90, 90), "", 18, kReleaseNotes,
                                                         NSTextAlignment::Left);
    centerLab->setNumberOfLines(0);
    const CGFloat notesWidth = kContentWidth - 26 - 34.5;
    // The height of 1e6 stands for unlimited, so the notes wrap at 262.8 points and report the
    // height they need.
    const CGFloat notesHeight = centerLab->sizeThatFits({notesWidth, 1e6}).height;
    // The notes are centred in the card and the buttons hang from their lower edge, so 10 more
    // points of notes move both buttons down by 5.
    centerLab->setFrame(CGRectMake(26, (kContentHeight - notesHeight) / 2, notesWidth, notesHeight));
    contentV->addSubview(centerLab);

    const CGFloat buttonX = (kContentWidth - kButtonWidth) / 2;
    updateBtn = UIButtonCustomBtn::BtnInitWithBGName("", "立即更新", UIColor::whiteColor(), "", 18, nullptr);
    updateBtn->setFrame(
        CGRectMake(buttonX, CGRectGetMaxY(centerLab->frame()) + 27, kButtonWidth, kButtonHeight));
    auto gradient = UIColorHex::setGradualThreeChangingColor(
        CGRectMake(0, 0, kButtonWidth, kButtonHeight), rgb(254, 46, 141), rgb(254, 46, 141),
        rgb(255, 178, 57), CGPointMake(0, 0), CGPointMake(1, 1), {0, 0, 1});
    // Index 0 puts the gradient beneath the button's other sublayers, so it does not cover the
    // title.
    updateBtn->layer()->insertSublayerAtIndex(gradient, 0);
    // Half of kButtonHeight, which makes the ends full semicircles; change the two together.
    updateBtn->layer()->setCornerRadius(28);
    updateBtn->setClipsToBounds(true);
    // The buttons live inside this view, so their actions never outlive it.
    updateBtn->addTarget(
        this, [this](UIControl&) { tapUpdateBtnAction(); }, UIControlEventTouchUpInside);
    contentV->addSubview(updateBtn);

    cancelBtn = UIButtonCustomBtn::BtnInitWithBGName("", "取消", rgb(96, 96, 96), "", 18, nullptr);
    cancelBtn->setFrame(
        CGRectMake(buttonX, CGRectGetMaxY(updateBtn->frame()) + 5, kButtonWidth, kButtonHeight));
    cancelBtn->addTarget(
        this, [this](UIControl&) { tapCancelBtnAction(); }, UIControlEventTouchUpInside);
    contentV->addSubview(cancelBtn);
}

void VersionUpdateView::tapUpdateBtnAction() {
    auto& application = UIApplication::sharedApplication();
    const std::string url = storePageURL();
    // When the address cannot be opened, the tap does nothing and the dialog stays up.
    if (!application.canOpenURL(url)) return;
    std::weak_ptr<UIView> weak = weak_from_this();
    // Held weakly because the result may come after the view is gone. A failed hand-off leaves the
    // dialog visible for another try.
    application.openURL(url, {}, [weak](bool success) {
        if (auto self = weak.lock(); self && success) self->setHidden(true);
    });
}

void VersionUpdateView::tapCancelBtnAction() {
    setHidden(true);
}
