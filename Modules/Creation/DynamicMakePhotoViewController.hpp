#pragma once
// The photo-frame maker: the picked photo in a rounded square frame that pans and zooms, over a
// blurred copy of it that fills the screen, with a lock-screen time picture above. "生成LivePhoto"
// turns the composition into a three-frame movie (composition, plain photo, composition), builds a
// Live Photo of it and saves it.

#include <memory>
#include <vector>

#include "Creation/Makers/LivePhotoMakerViewController.hpp"
#include "UIKit/UIButton.hpp"
#include "UIKit/UIImageView.hpp"
#include "UIKit/UIScrollView.hpp"

class DynamicMakePhotoViewController;
using DynamicMakePhotoViewControllerPtr = std::shared_ptr<DynamicMakePhotoViewController>;

class DynamicMakePhotoViewController : public LivePhotoMakerViewController, public UIScrollViewDelegate {
public:
    static constexpr const char* kTimeImageName = "dynamicTime";
    static constexpr const char* kTallTimeImageName = "dynamicTimeX";
    static constexpr double kBlurRadius = 30;

    // Set by the picker before the push.
    UIImagePtr selectImg;

    UIImageViewPtr blurIV;
    std::shared_ptr<UIScrollView> showSV;
    UIImageViewPtr showIV;
    UIImageViewPtr timeIV;
    UIButtonPtr backBtn;
    UIButtonPtr saveAlbumBtn;
    // The frames of the last movie; once they have made a Live Photo, later builds of this screen
    // reuse them.
    std::vector<UIImagePtr> madeFrames;

    void viewDidLoad() override;
    void handleImgInDynamic();
    void createTimeAndCameraWithSuperView(const UIViewPtr& superView);
    // The blurred photo, on a global queue; the block gets it on the main queue.
    static void generateBlurImgWithImg(const UIImagePtr& image,
                                       std::function<void(const UIImagePtr&)> handleFinish);
    void createBtnInDynamic();
    void tapBackBtnAction();
    void tapSaveAlbumBtnInToLivePhotoAction();
    void generateLivePhotoAndExprotWithImgArr(const std::vector<UIImagePtr>& images);
    void livePhotoWithURL(const std::string& moviePath);

    // The frame's side (screen width × 280 / 375) and its top on this screen.
    static CGFloat frameSide();
    static CGFloat frameTop();

    UIView* viewForZoomingInScrollView(UIScrollView& scrollView) override;
    void scrollViewDidZoom(UIScrollView& scrollView) override;
    void scrollViewDidEndZooming(UIScrollView& scrollView, UIView* view, CGFloat scale) override;

protected:
    void buildLivePhotoPair() override;
};
