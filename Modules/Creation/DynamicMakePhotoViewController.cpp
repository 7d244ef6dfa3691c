/*
 * Lays out a composition from selectImg and turns it into a Live Photo on request. selectImg must
 * be set before the view loads, since viewDidLoad reads it for both the blur and the framed photo.
 * A build runs in steps that each start the next: snapshot of blurIV into madeFrames, movie file,
 * Live Photo, then the inherited buildDidFinish or buildDidFail. The blur, movie and Live Photo
 * callbacks hold the controller weakly, so results that arrive after the screen is gone are
 * dropped.
 */
#include "Creation/DynamicMakePhotoViewController.hpp"

#include <tuple>

#include "Common/FileToolMgr.hpp"
#include "Common/ScreenMetrics.hpp"
#include "Common/ToolMgr.hpp"
#include "Foundation/DispatchQueue.hpp"
#include "Foundation/WeakSelf.hpp"
#include "Graphics/CoreImage.hpp"
#include "Media/ImgMgr.hpp"
#include "UIKit/UINavigationController.hpp"
#include "UIKit/UIScreen.hpp"

// Scales with the screen width: 280 points on a 375-point screen, about 309 on a 414-point one.
CGFloat DynamicMakePhotoViewController::frameSide() {
    return UIScreen::mainScreen().bounds().size.width * 280 / 375;
}

// A 375 × 667 screen is matched exactly, before the tall test, and gets 241. Other screens get 315
// when tall and 291 otherwise.
CGFloat DynamicMakePhotoViewController::frameTop() {
    const CGSize screen = UIScreen::mainScreen().bounds().size;
    if (screen.width == 375 && screen.height == 667) return 241;
    return isTallScreen() ? 315 : 291;
}

void DynamicMakePhotoViewController::viewDidLoad() {
    view()->setBackgroundColor(UIColor::whiteColor());
    handleImgInDynamic();
    createBtnInDynamic();
}

void DynamicMakePhotoViewController::handleImgInDynamic() {
    const CGSize size = view()->bounds().size;
    blurIV = std::make_shared<UIImageView>(view()->bounds());
    // An image view ignores touches by default and its subviews then get none either, so without
    // this the frame inside blurIV could not be panned or zoomed.
    blurIV->setUserInteractionEnabled(true);
    blurIV->multipleTouchEnabled = true;
    blurIV->setContentMode(UIViewContentMode::ScaleToFill);
    view()->addSubview(blurIV);
    // The time picture becomes a sibling of blurIV, not a child, which keeps it out of a snapshot
    // of blurIV. Adding it after blurIV puts it in front.
    createTimeAndCameraWithSuperView(view());

    const CGFloat s = frameSide();
    showSV = std::make_shared<UIScrollView>(CGRectMake((size.width - s) / 2, frameTop(), s, s));
    showSV->setBackgroundColor(UIColor::blackColor());
    // shared_from_this works only once a shared_ptr owns the controller, so this setup cannot move
    // into a constructor.
    showSV->delegate = std::static_pointer_cast<DynamicMakePhotoViewController>(shared_from_this());
    showSV->minimumZoomScale = 1;
    showSV->maximumZoomScale = 3;
    showSV->layer()->setCornerRadius(11);
    showSV->setClipsToBounds(true);
    showSV->showsHorizontalScrollIndicator = false;
    showSV->showsVerticalScrollIndicator = false;
    showSV->setContentSize(CGSizeMake(s, s));
    // The frame must stay inside blurIV: buildLivePhotoPair snapshots blurIV alone and needs the
    // framed photo in it.
    blurIV->addSubview(showSV);

    showIV = std::make_shared<UIImageView>(selectImg);
    const CGSize imageSize = selectImg ? selectImg->size() : CGSizeZero;
    // A photo larger than the frame both ways starts with its centre in the frame.
    const CGPoint origin = imageSize.width > s && imageSize.height > s
                               ? CGPointMake((s - imageSize.width) / 2, (s - imageSize.height) / 2)
                               : CGPointMake(0, 0);
    // With a 280-point frame, a 1000 × 800 photo starts at (-360, -260). A 1000 × 200 photo is
    // larger in one direction only, so it starts at (0, 0).
    showIV->setFrame({origin, imageSize});
    showSV->addSubview(showIV);

    auto weak = weakOf(this);
    generateBlurImgWithImg(selectImg, [weak](const UIImagePtr& blurred) {
        if (auto self = weak.lock()) self->blurIV->setImage(blurred);
    });
}

void DynamicMakePhotoViewController::createTimeAndCameraWithSuperView(const UIViewPtr& superView) {
    const bool tall = isTallScreen();
    timeIV = std::make_shared<UIImageView>(UIImage::imageNamed(tall ? kTallTimeImageName : kTimeImageName));
    const CGSize size = timeIV->image() ? timeIV->image()->size() : CGSizeZero;
    timeIV->setFrame(CGRectMake((superView->bounds().size.width - size.width) / 2, tall ? 98 : 74, size.width,
                                size.height));
    superView->addSubview(timeIV);
}

// Without an image it returns at once and handleFinish is not called. Otherwise the block takes
// its own references to the image and the handler, so the work does not depend on the controller.
void DynamicMakePhotoViewController::generateBlurImgWithImg(
    const UIImagePtr& image, std::function<void(const UIImagePtr&)> handleFinish) {
    if (!image) return;
    DispatchQueue::global()->async([image, handleFinish = std::move(handleFinish)] {
        auto context = CIContext::contextWithOptions();
        auto input = CIImage::imageWithCGImage(image->CGImage());
        auto filter = CIFilter::filterWithName("CIGaussianBlur");
        UIImagePtr blurred;
        if (filter && input) {
            filter->setValue(input, kCIInputImageKey);
            filter->setValue(kBlurRadius, kCIInputRadiusKey);
            // A Gaussian blur spreads the picture past its edges. Cutting the output to the
            // input's extent keeps the result the same size as the photo.
            if (auto output = filter->outputImage())
                if (auto bitmap = context->createCGImage(output, input->extent()))
                    blurred = UIImage::imageWithCGImage(bitmap);
        }
        // The handler also runs when a step above failed, and then receives null.
        DispatchQueue::main()->async([blurred, handleFinish] {
            if (handleFinish) handleFinish(blurred);
        });
    });
}

void DynamicMakePhotoViewController::createBtnInDynamic() {
    std::tie(backBtn, saveAlbumBtn) = addBackAndMakeButtons([this] { tapBackBtnAction(); },
                                                            [this] { tapSaveAlbumBtnInToLivePhotoAction(); });
}

void DynamicMakePhotoViewController::tapBackBtnAction() {
    if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

void DynamicMakePhotoViewController::tapSaveAlbumBtnInToLivePhotoAction() {
    tapMakeAndSaveAction();
}

// If a first build fails and the user then moves the photo, the next build takes a fresh snapshot.
// After a success the stored frames are used again, so later panning or zooming does not change
// the result.
void DynamicMakePhotoViewController::buildLivePhotoPair() {
    // Until a build has succeeded, each build takes the composition as it stands now.
    if (madeFrames.empty() || !livePhotoPair.wasEverBuilt()) {
        // The composition as it stands: the blurred photo with the framed photo, without the time
        // picture and the buttons.
        auto snapshot = FileToolMgr::backImgFromView(*blurIV);
        if (!snapshot || !selectImg) {
            buildDidFail();
            return;
        }
        madeFrames = {snapshot, selectImg, snapshot};
    }
    generateLivePhotoAndExprotWithImgArr(madeFrames);
}

// The movie has the size of the view, which is also the size of the snapshot. A missing path means
// that no movie was made and ends the build as failed.
void DynamicMakePhotoViewController::generateLivePhotoAndExprotWithImgArr(
    const std::vector<UIImagePtr>& images) {
    auto weak = weakOf(this);
    FileToolMgr::imagesToGenerateMOVWith(images, view()->bounds().size,
                                         [weak](const std::optional<std::string>& path) {
                                             auto self = weak.lock();
                                             if (!self) return;
                                             if (!path)
                                                 self->buildDidFail();
                                             else
                                                 self->livePhotoWithURL(*path);
                                         });
}

// Both outcomes are passed to the main queue before they reach the controller, so the build's end
// is handled there whichever queue the callbacks arrive on.
void DynamicMakePhotoViewController::livePhotoWithURL(const std::string& moviePath) {
    auto weak = weakOf(this);
    ImgMgr::loadVideoInFlashingPhotoWithVideoURL(
        NSURL::fileURLWithPath(moviePath),
        [weak](const PHLivePhotoPtr& livePhoto, const nlohmann::json&, bool) {
            DispatchQueue::main()->async([weak, livePhoto] {
                if (auto self = weak.lock()) self->buildDidFinish(livePhoto);
            });
        },
        [weak](bool) {
            DispatchQueue::main()->async([weak] {
                if (auto self = weak.lock()) self->buildDidFail();
            });
        });
}

UIView* DynamicMakePhotoViewController::viewForZoomingInScrollView(UIScrollView&) {
    return showIV.get();
}

// Centres the photo along a direction in which it is smaller than the frame. With a 280-point
// frame, content 200 wide gives dx = 40 and a centre at 140, the middle of the frame. Content 600
// wide gives dx = 0 and a centre at 300, the middle of the content.
void DynamicMakePhotoViewController::scrollViewDidZoom(UIScrollView& scrollView) {
    const CGSize bounds = scrollView.bounds().size;
    const CGSize content = scrollView.contentSize();
    const CGFloat dx = bounds.width > content.width ? (bounds.width - content.width) / 2 : 0;
    const CGFloat dy = bounds.height > content.height ? (bounds.height - content.height) / 2 : 0;
    showIV->setCenter(CGPointMake(content.width / 2 + dx, content.height / 2 + dy));
}

// Resizes from selectImg rather than from the picture on show, so repeated zooms do not build on
// an already resized copy.
void DynamicMakePhotoViewController::scrollViewDidEndZooming(UIScrollView&, UIView*, CGFloat) {
    showIV->setImage(ToolMgr::changeImgSize(selectImg, showIV->frame().size));
}
