/*
 * Lays out the controls shared by the maker and picker screens, and tells whether the pair in
 * Caches is still the one a maker built. The layout functions work from the given sizes and
 * isTallScreen, and return or fill views without keeping them. MakerLivePhotoPair stores the
 * identifier of a finished build and compares it with the one read from the still on disk at the
 * time of asking, so its answer can change between two calls.
 */
#include "Creation/Makers/MakerSupport.hpp"

#include "Common/ScreenMetrics.hpp"
#include "Common/UIButtonCustomBtn.hpp"
#include "Common/UIColorHex.hpp"
#include "Common/UILabelCustomLabInit.hpp"
#include "Foundation/NSStringUtils.hpp"
#include "Media/ImgMgr.hpp"
#include "Photos/LivePhotoPairReader.hpp"
#include "UIKit/UIScreen.hpp"

UIButtonPtr MakerSupport::backButton(CGFloat centreY) {
    auto button = UIButton::buttonWithType(UIButtonType::Custom);
    auto image = UIImage::imageNamed(kBackImageName);
    button->setImage(image, UIControlStateNormal);
    // A missing image counts as zero size, which still gives a 10 x 10 button. A 30 x 30 image
    // gives 40 x 40, so a centre of 66 puts the top at 46.
    const CGSize imageSize = image ? image->size() : CGSizeZero;
    const CGSize size{imageSize.width + 10, imageSize.height + 10};
    button->setFrame({{12, centreY - size.height / 2}, size});
    return button;
}

CGFloat MakerSupport::backButtonCentreY() {
    return isTallScreen() ? 66 : 42;
}

// Scales with the screen, not the host view: 45 at a width of 375, 48 at 400.
CGFloat MakerSupport::mainButtonHeight() {
    return UIScreen::mainScreen().bounds().size.width * 45 / 375;
}

UIButtonPtr MakerSupport::mainButton(const std::string& title, CGFloat hostWidth, CGFloat hostHeight) {
    auto button = UIButtonCustomBtn::BtnInitWithBGName("", title, UIColor::whiteColor(), "", 18, nullptr);
    const CGFloat height = mainButtonHeight();
    // Index 0 keeps the gradient beneath the title. It is a sublayer, so the rounded corners cut
    // it only because masksToBounds is on.
    button->layer()->insertSublayerAtIndex(
        UIColorHex::setGradualChangingColor(CGRectMake(0, 0, 300, height), "ff976e", "ff4a49"), 0);
    button->layer()->setMasksToBounds(true);
    button->layer()->setCornerRadius(20);
    const CGFloat bottom = isTallScreen() ? 52 : 18;
    // In a 375 x 812 host on a tall screen 375 wide, the button is 45 tall, with x at 37.5 and y
    // at 812 - 52 - 45 = 715.
    button->setFrame(CGRectMake((hostWidth - 300) / 2, hostHeight - bottom - height, 300, height));
    return button;
}

void MakerLivePhotoPair::remember(const PHLivePhotoPtr& livePhoto) {
    contentIdentifier_ = livePhoto ? livePhoto->contentIdentifier() : std::string();
    wasEverBuilt_ = true;
}

bool MakerLivePhotoPair::isStillInCaches() const {
    // The isBuilt test matters: without it, an empty own identifier would match the empty answer
    // for a missing still.
    return isBuilt() && cachedStillIdentifier() == contentIdentifier_;
}

std::string MakerLivePhotoPair::cachedStillIdentifier() {
    const auto still = LivePhotoPairReader::inspectStillAtPath(
        stringByAppendingPathComponent(ImgMgr::filePath(), "IMG.JPG"));
    // An unreadable still and one without an identifier both give the empty string, which never
    // matches a built pair.
    if (!still || !still->contentIdentifier) return {};
    return *still->contentIdentifier;
}

UIViewPtr MakerSupport::pickerTopBar(CGFloat width, const std::string& title, UIButtonPtr* backBtn,
                                     UILabelPtr* titleLab) {
    auto bar = std::make_shared<UIView>(CGRectMake(0, isTallScreen() ? 44 : 20, width, 50));
    bar->setBackgroundColor(UIColor::clearColor());
    auto back = UIButton::buttonWithType(UIButtonType::Custom);
    auto image = UIImage::imageNamed(kBackImageName);
    back->setImage(image, UIControlStateNormal);
    const CGSize imageSize = image ? image->size() : CGSizeZero;
    // Centres the button in the 50 pt bar: an image 30 high makes it 40 high, with its top at 5.
    back->setFrame(
        CGRectMake(12, (50 - imageSize.height - 10) / 2, imageSize.width + 10, imageSize.height + 10));
    bar->addSubview(back);
    auto lab = UILabelCustomLabInit::InitLabWithBGColor("", UIColor::whiteColor(), "", 17, title,
                                                        NSTextAlignment::Center);
    lab->setFrame(CGRectMake(0, 0, width, 50));
    // Starts hidden; applyPickerTitleRule shows it once the scroll offset passes the threshold.
    lab->setHidden(true);
    bar->addSubview(lab);
    if (backBtn) *backBtn = back;
    if (titleLab) *titleLab = lab;
    return bar;
}

void MakerSupport::fillPickerHeader(const UIViewPtr& container, const std::string& title,
                                    const std::string& subtitle) {
    // Takes off the left margin only, so both labels run to the container's right edge.
    const CGFloat width = container->bounds().size.width - 12;
    auto titleLab = UILabelCustomLabInit::InitLabWithBGColor("", UIColor::whiteColor(), "", 33, title,
                                                             NSTextAlignment::Left);
    titleLab->setFrame(CGRectMake(12, 20, width, titleLab->sizeThatFits(CGSizeMake(width, 1000)).height));
    container->addSubview(titleLab);
    auto subtitleLab = UILabelCustomLabInit::InitLabWithBGColor("", UIColor::colorWithWhite(1, 0.7), "", 18,
                                                                subtitle, NSTextAlignment::Left);
    // Needs the title's frame set first, since it hangs 20 pt below it: a title 40 high ends at 60
    // and the subtitle starts at 80.
    subtitleLab->setFrame(CGRectMake(12, CGRectGetMaxY(titleLab->frame()) + 20, width,
                                     subtitleLab->sizeThatFits(CGSizeMake(width, 1000)).height));
    container->addSubview(subtitleLab);
}

void MakerSupport::applyPickerTitleRule(UILabel& titleLab, CGFloat offsetY, CGFloat threshold) {
    if (offsetY > threshold)
        titleLab.setHidden(false);
    else if (offsetY < threshold)
        titleLab.setHidden(true);
}
