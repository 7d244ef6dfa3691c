/*
 * Lays a cover over the whole view and plays the pointing animation in it, at a height chosen from
 * the main screen's size. The cover is kept in coverV and is in the view before the animation is
 * added. The text-and-arrow layout is a separate path that adds its pieces straight to the view
 * and picks its own offsets by screen size.
 */
#include "Common/IDFATrackViewController.hpp"

#include "Common/QVLottieMgr.hpp"
#include "Common/ScreenMetrics.hpp"
#include "Common/UILabelCustomLabInit.hpp"
#include "Graphics/UIImage.hpp"
#include "UIKit/UIColor.hpp"
#include "UIKit/UIImageView.hpp"
#include "UIKit/UIScreen.hpp"

void IDFATrackViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    createUIInIDFATrackingUI();
}

// Tall screens shift by half their height difference from 896: 896 gives 510, and 812 gives 510 -
// 84 / 2 = 468.
CGFloat IDFATrackViewController::lottieFrameY() {
    const CGSize size = UIScreen::mainScreen().bounds().size;
    if (isTallScreen()) return 510 - (896 - size.height) / 2;
    if (size.width == 414 && size.height == 736) return 434.5;
    return 400;
}

void IDFATrackViewController::createUIInIDFATrackingUI() {
    coverV = std::make_shared<UIView>(view()->bounds());
    view()->addSubview(coverV);
    QVLottieMgr::showIdfaRedictLottieWithSuperView(coverV, lottieFrameY());
}

void IDFATrackViewController::twoCreateUIInIDFATrackingUI() {
    view()->setBackgroundColor(UIColor::whiteColor());
    const CGSize size = UIScreen::mainScreen().bounds().size;
    // These defaults hold for a screen no branch matches. Exact sizes are tested before the
    // general tall case, which would otherwise take over the tall sizes listed here.
    CGFloat top = 70, side = 50;
    if (size.width == 375 && size.height == 667) {
        top = 120;
    } else if (size.width == 414 && size.height == 736) {
        top = 160, side = 70;
    } else if (size.width == 375 && size.height == 812) {
        top = 214;
    } else if (size.width == 414 && size.height == 896) {
        top = 244, side = 70;
    } else if (isTallScreen()) {
        top = 94;
    }
    auto label = UILabelCustomLabInit::InitLabContainBoldWithBGColor(
        UIColor::clearColor(), UIColor::blackColor(), "", 15, false,
        "为了向您提供更契合您兴趣的视频信息，减少无关广告对您的侵扰，请允许打开此权限。",
        NSTextAlignment::Center);
    label->setNumberOfLines(0);
    const CGFloat width = size.width - 2 * side;
    // The width is fixed first, 375 - 2 * 50 = 275 for example, and the text then wraps to the
    // height it needs, measured within 1000 points.
    const CGSize fit = label->sizeThatFits({width, 1000});
    label->setFrame({side, top, width, fit.height});
    view()->addSubview(label);
    if (auto image = UIImage::imageNamed("idfatrack_bottomdir_img")) {
        auto arrow = std::make_shared<UIImageView>(image);
        const CGSize s = image->size();
        // Reads the label's centre, so the label must have its frame by now. The image's bottom
        // edge ends 15 points above the text.
        arrow->setFrame({label->center().x - s.width / 2, top - 15 - s.height, s.width, s.height});
        view()->addSubview(arrow);
    }
}
