#pragma once
// The widget background picker, pushed by the widget gallery for one widget type: the user picks a
// built-in picture or an album photo for the preview, and "保存" stores what the preview shows in the
// app group the widget extension reads, asks WidgetKit to reload that widget kind, tells the gallery,
// shows "保存成功" and returns 1.5 s later. The server may ask for a full-screen video first; the save
// follows its close or failure.

#include <functional>
#include <memory>
#include <string>

#include "Advertising/QVBuadFullScreenVideo.hpp"
#include "Personalisation/WidgetSelectBgView.hpp"
#include "UIKit/UIImagePickerController.hpp"
#include "UIKit/UIViewController.hpp"

class WidgetSelectBgViewController;
using WidgetSelectBgViewControllerPtr = std::shared_ptr<WidgetSelectBgViewController>;

class WidgetSelectBgViewController : public UIViewController,
                                     public UIImagePickerControllerDelegate,
                                     public QVBuadFullScreenVideoDelegate {
public:
    static constexpr const char* kSaveSuccessText = "保存成功";
    // Shown instead when the preview has no picture to store.
    static constexpr const char* kSaveFailureText = "保存失败";
    static constexpr double kPopDelay = 1.5;

    // The app-group key and the widget kind of a widget type; "" outside 0 to 5.
    static std::string appGroupKeyForWidgetType(NSInteger widgetType);
    static std::string widgetKindForWidgetType(NSInteger widgetType);

    WidgetSelectBgViewController() = default;

    NSInteger widgettype = 0;
    WidgetSelectBgViewPtr widgetSelectBgV;
    UIViewPtr saveSuccessCoverV;
    std::shared_ptr<QVBuadFullScreenVideo> fullScreenVideo;
    // Called with YES after each save; the gallery refreshes its previews.
    std::function<void(bool)> tapSaveToUpdateWidgetImgBlock;

    void viewDidLoad() override;
    void didMoveToParentViewController(UIViewController* parent) override;
    void createWidgetSelectBgVC();
    void updateWidgetBtnBg();
    void tapBackBtnAction();
    void tapRightSaveBtnAction();
    void showFullScreenVideo();
    void packageTapSaveBtnAction();
    void createSaveSuccessView();
    void tapSelectAddBtnAction();
    void selectPhotoFromAlbumWithVC(const UIViewControllerPtr& vc,
                                    const std::shared_ptr<UIImagePickerControllerDelegate>& delegate);

    void imagePickerControllerDidFinishPickingMediaWithInfo(UIImagePickerController& picker,
                                                            const UIImagePickerMediaInfo& info) override;
    void imagePickerControllerDidCancel(UIImagePickerController& picker) override;

    void fullVideoDelegateDidFailOrRenderFail(bool isLoadFail) override;
    void fullVideoDelegateAdDidClose() override;

private:
    // The video manager holds this controller as the root it shows from; once the screen is left it
    // must not keep the screen alive.
    void releaseAdManagers();
};
