/*
 * Lays out the theme detail once, from values handed over at creation. initWithFrame stores those
 * values first and then builds the title bar and the content, because both builders read the
 * stored fields. Positions come from the view's bounds, while the preview size follows the
 * screen's width. No tap handlers are attached here: the buttons are public fields, and
 * ThemePaperDownViewController binds its actions to them afterwards.
 */
#include "Personalisation/ThemePaperDownView.hpp"

#include "Common/NSStringCategoryNSString.hpp"
#include "Common/SafetyArr.hpp"
#include "Common/ScreenMetrics.hpp"
#include "Common/UILabelCustomLabInit.hpp"
#include "UIKit/UIImageViewWebImage.hpp"
#include "UIKit/UIScreen.hpp"

namespace {

UIColorPtr rgb(int r, int g, int b) {
    // Dividing by 255.0 keeps the fraction: 101 becomes about 0.396, where an integer division
    // would give 0.
    return UIColor::colorWithRed(r / 255.0, g / 255.0, b / 255.0, 1);
}


// A picture missing from the bundle gives a zero size, so the button using it gets an empty frame
// and the layout still completes.
CGSize imageSize(const char* name) {
    auto image = UIImage::imageNamed(name);
    return image ? image->size() : CGSizeZero;
}

}  // namespace

ThemePaperDownViewPtr ThemePaperDownView::initWithFrame(const CGRect& frame, NSInteger listSelectedType,
                                                        NSInteger previewType, const std::string& themeTitle,
                                                        const std::string& themeIcon,
                                                        const std::string& themeAuthor,
                                                        std::int32_t themeUserNum,
                                                        const std::vector<std::string>& themeInsideArr) {
    auto view = std::make_shared<ThemePaperDownView>(frame);
    view->listSelectedType = listSelectedType;
    view->previewType = previewType;
    view->themeTitle = themeTitle;
    view->themeIcon = themeIcon;
    view->themeAuthor = themeAuthor;
    view->themeUserNum = themeUserNum;
    view->themeInsideArr = themeInsideArr;
    view->createNavView();
    view->createContent();
    return view;
}

// The ratios are those of a 375-point layout: 375 gives 223.5 by 444, and 414 gives about 246.7 by
// 490.2.
CGSize ThemePaperDownView::previewSizeForWidth(CGFloat width) {
    const float w = static_cast<float>(width) * 223.5f / 375.0f;
    const float h = static_cast<float>(width) * 444.0f / 375.0f;
    return CGSize{w, h};
}

void ThemePaperDownView::createNavView() {
    const CGFloat width = bounds().size.width;
    const bool tall = isTallScreen();
    navView = std::make_shared<NavSuperView>(CGRectMake(0, 0, width, tall ? 88 : 64));
    addSubview(navView);
    navView->createSuperNavView();
    navView->navSuperNavLab->setText(themeTitle);

    installTutorialBtn = UIButton::buttonWithType(UIButtonType::Custom);
    installTutorialBtn->setTitle(kTutorialTitle, UIControlStateNormal);
    installTutorialBtn->setTitleColor(rgb(101, 100, 105), UIControlStateNormal);
    installTutorialBtn->titleLabel()->setFont(UIFont::systemFontOfSize(14));
    installTutorialBtn->sizeToFit();
    const CGSize fitted = installTutorialBtn->frame().size;
    // The title row is 44 points high below a top strip of 44 or 20 points, so its centre lies at
    // 66 or 42.
    const CGFloat titleCentre = (tall ? 44 : 20) + 22;
    // The extra 35 points of width enlarge the tap area, and the frame ends exactly at the right
    // edge. A fitted width of 57 in a 375-point view gives x 283 and width 92.
    installTutorialBtn->setFrame(CGRectMake(width - fitted.width - 35, titleCentre - fitted.height / 2,
                                            fitted.width + 35, fitted.height));
    navView->addSubview(installTutorialBtn);
}

void ThemePaperDownView::createContent() {
    const CGSize size = bounds().size;
    const CGSize preview = previewSizeForWidth(UIScreen::mainScreen().bounds().size.width);
    // The strip is centred 40 points above the view's middle. In a 375 by 812 view its top is 406
    // - 40 - 222 = 144 and its bottom 588.
    previewScrollV = std::make_shared<UIScrollView>(
        CGRectMake(0, size.height / 2 - 40 - preview.height / 2, size.width, preview.height));
    previewScrollV->showsHorizontalScrollIndicator = false;
    previewScrollV->showsVerticalScrollIndicator = false;
    previewScrollV->contentInsetAdjustmentBehavior = UIScrollViewContentInsetAdjustmentBehavior::Never;
    addSubview(previewScrollV);
    // Two picture views are made even when the theme has fewer addresses; a missing one stays
    // blank, so previewIVs and the content width keep their shape.
    for (std::size_t i = 0; i < 2; ++i) {
        auto picture = std::make_shared<UIImageView>(CGRectMake(
            kPreviewInset + CGFloat(i) * (preview.width + kPreviewGap), 0, preview.width, preview.height));
        picture->setContentMode(UIViewContentMode::ScaleAspectFill);
        picture->setClipsToBounds(true);
        if (const std::string* url = qvSafetyArrayObjectAtIndexVerify(themeInsideArr, i))
            WebImage::setImage(*picture, NSStringCategoryNSString::judgeChineseHandleWithStr(*url));
        previewScrollV->addSubview(picture);
        previewIVs.push_back(picture);
    }
    // At a width of 375 this is 25 + 447 + 4.5 = 476.5, wider than the screen, so the strip
    // scrolls sideways. The height equals the strip's own, which leaves nothing to scroll
    // vertically.
    previewScrollV->setContentSize({2 * kPreviewInset + 2 * preview.width + kPreviewGap, preview.height});

    const CGFloat infoTop = CGRectGetMaxY(previewScrollV->frame()) + 14;
    themeIconIV = std::make_shared<UIImageView>(CGRectMake(12.5, infoTop, 22, 22));
    // Half of the 22-point side, which makes the icon a circle.
    themeIconIV->layer()->setCornerRadius(11);
    themeIconIV->setClipsToBounds(true);
    themeIconIV->setContentMode(UIViewContentMode::ScaleAspectFill);
    WebImage::setImage(*themeIconIV, NSStringCategoryNSString::judgeChineseHandleWithStr(themeIcon));
    addSubview(themeIconIV);
    const CGFloat authorLeft = 12.5 + 22 + 10;
    authorLab = UILabelCustomLabInit::InitLabWithBGColor("", rgb(107, 107, 114), "", 11, themeAuthor,
                                                         NSTextAlignment::Left);
    authorLab->setFrame(CGRectMake(authorLeft, infoTop, size.width - authorLeft, 22));
    addSubview(authorLab);
    userNumLab = UILabelCustomLabInit::InitLabWithBGColor(
        "", rgb(107, 107, 114), "", 11, std::to_string(themeUserNum) + "人使用", NSTextAlignment::Right);
    // This label shares the row with authorLab; the opposite text alignments keep the author at
    // the left and the count at the right.
    userNumLab->setFrame(CGRectMake(0, infoTop, size.width - 12, 22));
    addSubview(userNumLab);

    const CGFloat bottomInset = isTallScreen() ? 71.5 : 37.5;
    const CGSize down = imageSize(kDownImageName);
    themeDownBtn = UIButton::buttonWithType(UIButtonType::Custom);
    themeDownBtn->setBackgroundImage(UIImage::imageNamed(kDownImageName), UIControlStateNormal);
    // The right edge stops 14.5 points left of the centre and the install button starts 14.5
    // points right of it, a gap of 29.
    themeDownBtn->setFrame(CGRectMake(size.width / 2 - 14.5 - down.width,
                                      size.height - bottomInset - down.height, down.width, down.height));
    themeDownBtn->accessibilityIdentifier = "theme.download";
    addSubview(themeDownBtn);
    const CGSize install = imageSize(kInstallImageName);
    themeInstallBtn = UIButton::buttonWithType(UIButtonType::Custom);
    themeInstallBtn->setBackgroundImage(UIImage::imageNamed(kInstallImageName), UIControlStateNormal);
    // The vertical position is taken from themeDownBtn's frame, so that frame has to be set before
    // this line. Pictures of different heights still share one centre line.
    themeInstallBtn->setFrame(CGRectMake(size.width / 2 + 14.5,
                                         CGRectGetMidY(themeDownBtn->frame()) - install.height / 2,
                                         install.width, install.height));
    themeInstallBtn->accessibilityIdentifier = "theme.install";
    addSubview(themeInstallBtn);
}
