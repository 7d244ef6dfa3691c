/*
 * Shows a template's cover, makes sure its package is unpacked on disk, then lays a preview
 * player, a make button and a credit label over the cover. The pusher fills the public strings
 * before the view loads, because viewDidLoad runs the whole setup through createPreviewUI. If
 * unzipVideoPath exists, the player page is built at once; otherwise download, unpacking and page
 * building follow one another through callbacks that hold the page weakly. Both outcomes take down
 * the same loading overlay, and playVideoView stays null until the page is built, which is why its
 * users test it first.
 */
#include "Creation/TemplePlayVideoViewController.hpp"

#include "Backend/NetworkManager.hpp"
#include "Common/FileToolMgr.hpp"
#include "Common/QVAnalysisMgr.hpp"
#include "Common/QVLottieMgr.hpp"
#include "Common/SVProgressHUDCategory.hpp"
#include "Common/ScreenMetrics.hpp"
#include "Common/UIColorHex.hpp"
#include "Creation/TempleDesMakeViewController.hpp"
#include "Creation/TemplePackageInstaller.hpp"
#include "Foundation/BuildSettings.hpp"
#include "Foundation/DispatchQueue.hpp"
#include "Foundation/NSNotificationCenter.hpp"
#include "Foundation/WeakSelf.hpp"
#include "Graphics/UIFont.hpp"
#include "Graphics/UIImage.hpp"
#include "UIKit/UIColor.hpp"
#include "UIKit/UIImageViewWebImage.hpp"
#include "UIKit/UINavigationController.hpp"
#include "UIKit/UIScreen.hpp"

namespace {


// Channels run from 0 to 255; dividing by 255.0 rather than 255 keeps the fraction, so 184 becomes
// about 0.72 instead of 0.
UIColorPtr rgb(int r, int g, int b, CGFloat alpha = 1) {
    return UIColor::colorWithRed(r / 255.0, g / 255.0, b / 255.0, alpha);
}

}  // namespace

TemplePlayVideoViewController::~TemplePlayVideoViewController() {
    NSNotificationCenter::defaultCenter().removeObserver(this);
}

std::string TemplePlayVideoViewController::makerLabelText() {
    return BuildSettings::string("templeMakerLabel");
}

void TemplePlayVideoViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    view()->setBackgroundColor(UIColor::whiteColor());
    createPreviewUI();
}

void TemplePlayVideoViewController::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    if (auto navigation = navigationController()) navigation->setNavigationBarHidden(true, animated);
    // The player is still null on the first appearance when the package has to be installed;
    // coming back from the make screen resumes it here.
    if (playVideoView) playVideoView->avPlayContinuePlay();
    QVAnalysisMgr::logBeginViewName(kPageName);
}

void TemplePlayVideoViewController::viewWillDisappear(bool animated) {
    UIViewController::viewWillDisappear(animated);
    if (playVideoView) playVideoView->avPlayPause();
    QVAnalysisMgr::logEndViewName(kPageName);
}

void TemplePlayVideoViewController::createPreviewUI() {
    bgIv = std::make_shared<UIImageView>(view()->bounds());
    bgIv->setContentMode(UIViewContentMode::ScaleAspectFill);
    bgIv->setClipsToBounds(true);
    WebImage::setImage(*bgIv, videoCoverBg, nullptr);
    view()->addSubview(bgIv);
    // The way back exists from the start, so a failed install never strands the user.
    createBackBtn();

    // An installed package skips both network and overlay, and the player then exists before
    // viewDidLoad returns.
    if (FileToolMgr::judgePathFile(unzipVideoPath)) {
        configUIInPlayVideo();
        return;
    }
    // The returned view is kept in the member because the success path and installFailed both need
    // it to take the overlay down.
    lottieLoadingView =
        QVLottieMgr::addLottieLoadingWithLottieView(lottieLoadingView, view()->bounds(), view());
    // The overlay takes every touch but the way back's.
    view()->bringSubviewToFront(backBtn);
    // The download can outlast the page, so the callbacks hold it weakly and lock it again at each
    // step; once the page is gone, the chain just stops.
    auto weak = weakOf(this);
    executeDownload(downloadVideoSrc, [weak](const std::string& filePath, const NSError* error) {
        auto self = weak.lock();
        if (!self) return;
        if (error || filePath.empty()) {
            self->installFailed();
            return;
        }
        // Unpacking runs inside this main-queue block and calls its completion before returning.
        // fileName serves as the template id, while the folder handed back is ignored, so
        // unzipVideoPath must already name that same folder.
        DispatchQueue::main()->async([weak, filePath] {
            auto self = weak.lock();
            if (!self) return;
            self->unzipDownloadFileWithZipFilePath(
                filePath, self->fileName, [weak](bool success, const std::string&) {
                    auto self = weak.lock();
                    if (!self) return;
                    if (!success) {
                        self->installFailed();
                        return;
                    }
                    DispatchQueue::main()->async([weak] {
                        auto self = weak.lock();
                        if (!self) return;
                        QVLottieMgr::removeLottieLoadingViewWithLottieView(self->lottieLoadingView);
                        self->configUIInPlayVideo();
                    });
                });
        });
    });
}

// The cover and the back button stay in place. Nothing here starts another download, so a new try
// means opening the page again.
void TemplePlayVideoViewController::installFailed() {
    QVLottieMgr::removeLottieLoadingViewWithLottieView(lottieLoadingView);
    SVProgressHUDCategory::SVProgressHUDShowRoundRectMsg(kInstallFailedToast, nullptr);
}

void TemplePlayVideoViewController::executeDownload(const std::string& url,
                                                    DownloadCompletion completionBlock) {
    // An empty address is reported through the main queue, so the completion does not run inside
    // this call. The error is captured by value because the completion receives just a pointer to
    // it.
    if (url.empty()) {
        const NSError error(NSURLErrorDomain, NSURLErrorBadURL, "no package address");
        DispatchQueue::main()->async([completionBlock, error] {
            if (completionBlock) completionBlock("", &error);
        });
        return;
    }
    NetworkManager::downloadSRC(url, FileToolMgr::getTempleDesSavePathInDocument(), nullptr,
                                std::move(completionBlock), NetDataMgr::DownloadKind::Video);
}

// Despite its name, unzipFilePath is passed on as the plain template id, not as a path. The work
// is synchronous: completionBlock runs on the calling thread before this returns, with false and
// an empty folder on failure.
void TemplePlayVideoViewController::unzipDownloadFileWithZipFilePath(const std::string& zipFilePath,
                                                                     const std::string& unzipFilePath,
                                                                     UnzipCompletion completionBlock) {
    const auto folder = TemplePackageInstaller::installArchive(zipFilePath, unzipFilePath);
    if (completionBlock) completionBlock(folder.has_value(), folder.value_or(""));
}

void TemplePlayVideoViewController::createBackBtn() {
    backBtn = UIButton::buttonWithType(UIButtonType::Custom);
    auto image = UIImage::imageNamed("backBtnBg");
    backBtn->setImage(image, UIControlStateNormal);
    const CGSize size = image ? image->size() : CGSizeZero;
    // The frame is 10 pt larger than the image each way, to widen the touch area around a fixed
    // centre line. An image 24 pt high gives a height of 34 and a top of 66 - 17 = 49 on a tall
    // screen, or 25 otherwise.
    const CGFloat centerY = isTallScreen() ? 66 : 42;
    backBtn->setFrame(CGRectMake(12, centerY - (size.height + 10) / 2, size.width + 10, size.height + 10));
    backBtn->addTarget([this](UIControl&) { tapBackBtnAction(); }, UIControlEventTouchUpInside);
    view()->addSubview(backBtn);
}

void TemplePlayVideoViewController::configUIInPlayVideo() {
    // A second call would stack another player and button over the first.
    if (playVideoView) return;
    const CGRect bounds = view()->bounds();
    playVideoView = std::make_shared<VideoPlayView>(bounds);
    playVideoView->setBackgroundColor(UIColor::whiteColor());
    playVideoView->playVideoStr = videoPreviewURL;
    // Directly above the cover, the player stays beneath the back button, which was added earlier.
    view()->insertSubviewAbove(playVideoView, bgIv);
    playVideoView->configUI();

    // The height scales with the screen, 45 at a width of 375 and 49.68 at 414, while the width
    // stays 300. Half of B as corner radius gives round ends.
    const CGFloat B = UIScreen::mainScreen().bounds().size.width * 45 / 375;
    nowMakeBtn = UIButton::buttonWithType(UIButtonType::Custom);
    nowMakeBtn->setFrame(CGRectMake((bounds.size.width - 300) / 2,
                                    bounds.size.height - (isTallScreen() ? 70 : 36) - B, 300, B));
    nowMakeBtn->layer()->setCornerRadius(B / 2);
    nowMakeBtn->setClipsToBounds(true);
    // The first two stops share one colour and position 0, so what shows is a diagonal blend of
    // two colours. Clipping trims it to the rounded corners.
    auto gradient = UIColorHex::setGradualThreeChangingColor(CGRectMake(0, 0, 300, B), rgb(254, 46, 141),
                                                             rgb(254, 46, 141), rgb(255, 178, 57),
                                                             CGPointMake(0, 0), CGPointMake(1, 1), {0, 0, 1});
    nowMakeBtn->layer()->insertSublayerAtIndex(gradient, 0);
    auto title = std::make_shared<UILabel>(CGRectZero);
    title->setText("制作同款");
    title->setTextColor(UIColor::whiteColor());
    title->setFont(UIFont::systemFontOfSize(18));
    title->setTextAlignment(NSTextAlignment::Center);
    title->sizeToFit();
    auto icon = std::make_shared<UIImageView>(UIImage::imageNamed("temple_makeLeft_icon"));
    const CGSize iconSize = icon->image() ? icon->image()->size() : CGSizeZero;
    const CGSize titleSize = title->frame().size;
    // Icon, 8 pt gap and title are centred as one group in the 300 pt button. With an icon 20 wide
    // and a title 72 wide, the title's centre is 164 and its left edge 128, so the icon starts at
    // 100 and the group ends at 200.
    const CGFloat titleCenterX = 150 + (iconSize.width + 8) / 2;
    title->setFrame(CGRectMake(titleCenterX - titleSize.width / 2, (B - titleSize.height) / 2,
                               titleSize.width, titleSize.height));
    icon->setFrame(CGRectMake(CGRectGetMinX(title->frame()) - 8 - iconSize.width, (B - iconSize.height) / 2,
                              iconSize.width, iconSize.height));
    // Touches must fall through to the button beneath.
    title->setUserInteractionEnabled(false);
    icon->setUserInteractionEnabled(false);
    nowMakeBtn->addSubview(title);
    nowMakeBtn->addSubview(icon);
    nowMakeBtn->addTarget([this](UIControl&) { tapNowMakeBtnAction(); }, UIControlEventTouchUpInside);
    view()->addSubview(nowMakeBtn);

    makerLab = std::make_shared<UILabel>(CGRectZero);
    makerLab->setText(makerLabelText());
    makerLab->setTextColor(rgb(184, 184, 184, 0.6));
    makerLab->setFont(UIFont::systemFontOfSize(17));
    makerLab->setTextAlignment(NSTextAlignment::Left);
    const CGFloat labelHeight = makerLab->intrinsicContentSize().height;
    makerLab->setFrame(
        CGRectMake(20, CGRectGetMaxY(nowMakeBtn->frame()) + 9, bounds.size.width - 20, labelHeight));
    view()->addSubview(makerLab);
    // The make button and the label went in above the back button, so it is raised again.
    view()->bringSubviewToFront(backBtn);
}

void TemplePlayVideoViewController::tapBackBtnAction() {
    if (playVideoView) playVideoView->clearAVPlayerView();
    if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

void TemplePlayVideoViewController::tapNowMakeBtnAction() {
    pushTempleDesMakeVC();
}

// The make button exists only after configUIInPlayVideo, so the package check or the install has
// succeeded by now.
void TemplePlayVideoViewController::pushTempleDesMakeVC() {
    auto make = std::make_shared<TempleDesMakeViewController>();
    make->unzipVideoPath = unzipVideoPath;
    if (auto navigation = navigationController()) navigation->pushViewController(make, true);
}
