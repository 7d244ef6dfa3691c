/*
 * Runs the photo import from album permission to the export screen. A tap on the photo area checks
 * the library permission and opens the picker; the picked image is stored in selectImgFromAlbum,
 * shown in the view and makes the make button appear. That button then hands the stored image and
 * the paths built from unzipVideoPath to a new export controller. Whoever creates this controller
 * has to set unzipVideoPath before that tap.
 */
#include "Creation/TempleDesMakeViewController.hpp"

#include "Common/FileToolMgr.hpp"
#include "Common/QVAnalysisMgr.hpp"
#include "Common/ToolMgr.hpp"
#include "Creation/ExportVideoAndPlayViewController.hpp"
#include "Foundation/DispatchQueue.hpp"
#include "Foundation/WeakSelf.hpp"
#include "Photos/PHPhotoLibrary.hpp"
#include "UIKit/UIColor.hpp"
#include "UIKit/UINavigationController.hpp"

void TempleDesMakeViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    view()->setBackgroundColor(UIColor::whiteColor());
    configUIInTempleDesMakeVC();
}

void TempleDesMakeViewController::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    if (auto navigation = navigationController()) navigation->setNavigationBarHidden(true, animated);
    QVAnalysisMgr::logBeginViewName(kPageName);
}

void TempleDesMakeViewController::viewWillDisappear(bool animated) {
    UIViewController::viewWillDisappear(animated);
    QVAnalysisMgr::logEndViewName(kPageName);
}

void TempleDesMakeViewController::configUIInTempleDesMakeVC() {
    templeDesMCV = std::make_shared<TempleDesMakeCView>(view()->bounds());
    // Creates the buttons, so it has to run before the lines below hide one and attach the
    // actions.
    templeDesMCV->configUIInTempleDesMakeV();
    view()->addSubview(templeDesMCV);
    // Stays hidden until a picked image arrives in the picker's callback.
    templeDesMCV->nowMakeBtn->setHidden(true);
    templeDesMCV->backBtn->addTarget([this](UIControl&) { tapBackBtnAction(); }, UIControlEventTouchUpInside);
    templeDesMCV->selectAlbumBtn->addTarget([this](UIControl&) { tapSelectAlbumBtnAction(); },
                                            UIControlEventTouchUpInside);
    templeDesMCV->nowMakeBtn->addTarget([this](UIControl&) { tapNowMakeBtnAction(); },
                                        UIControlEventTouchUpInside);
}

void TempleDesMakeViewController::tapBackBtnAction() {
    if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

// Asks for permission on the first use only. If the user refuses in the system prompt, nothing
// more happens on that tap; the next one finds a decided status and reaches the alert in the
// default case.
void TempleDesMakeViewController::tapSelectAlbumBtnAction() {
    switch (PHPhotoLibrary::authorizationStatus()) {
        case PHAuthorizationStatusNotDetermined: {
            auto weak = weakOf(this);
            PHPhotoLibrary::requestAuthorization([weak](PHAuthorizationStatus status) {
                // Photos may call the handler on a background queue, while presenting the picker
                // is main-thread work. The weak reference lets the screen go away while the prompt
                // is open.
                DispatchQueue::main()->async([weak, status] {
                    auto self = weak.lock();
                    if (self && status == PHAuthorizationStatusAuthorized) self->selectAlbum();
                });
            });
            break;
        }
        case PHAuthorizationStatusAuthorized:
            selectAlbum();
            break;
        default:
            ToolMgr::showAlertViewWithoutVCTitle("请授权相册权限",
                                                 "请在iPhone的设置选项中,允许App访问你的相册", "好的", "");
            break;
    }
}

void TempleDesMakeViewController::selectAlbum() {
    auto picker = std::make_shared<UIImagePickerController>();
    picker->sourceType = UIImagePickerControllerSourceType::PhotoLibrary;
    // The callback reads the edited image, which the picker supplies only when editing is allowed.
    // Without this line a pick would change nothing.
    picker->allowsEditing = true;
    picker->setDelegate(sharedOf(this));
    picker->modalPresentationStyle = UIModalPresentationStyle::FullScreen;
    presentViewController(picker, true);
}

void TempleDesMakeViewController::imagePickerControllerDidFinishPickingMediaWithInfo(
    UIImagePickerController& picker, const UIImagePickerMediaInfo& info) {
    const UIImagePtr image = info.imageForKey(UIImagePickerControllerEditedImage);
    auto weak = weakOf(this);
    // The image is applied only after the picker has gone. The closure holds the image itself but
    // this controller just weakly, so a closed screen is not kept alive.
    picker.dismissViewControllerAnimated(true, [weak, image] {
        auto self = weak.lock();
        // A pick without an image changes nothing.
        if (!self || !image) return;
        // Kept at its full size for the export; the view only scales its display.
        self->selectImgFromAlbum = image;
        self->setTempleDesSelectAlbumImg(image);
        self->templeDesMCV->nowMakeBtn->setHidden(false);
    });
}

void TempleDesMakeViewController::setTempleDesSelectAlbumImg(const UIImagePtr& image) {
    if (templeDesMCV) templeDesMCV->setTempleDesSelectAlbumImg(image);
}

void TempleDesMakeViewController::tapNowMakeBtnAction() {
    // Covers a call without a photo, although the button is normally hidden in that state.
    if (!selectImgFromAlbum) {
        ToolMgr::showAlertViewWithoutVCTitle("提示", "请导入照片开始制作", "好的", "");
        return;
    }
    auto exportVC = std::make_shared<ExportVideoAndPlayViewController>();
    exportVC->bgImg = selectImgFromAlbum;
    // The folder is joined with a slash, so it should come without one at its end: "/t/a1" gives
    // "/t/a1/mvRGB.mp4". Nothing here checks that the three package files exist.
    exportVC->mvColorPath = unzipVideoPath + "/" + "mvRGB.mp4";
    exportVC->mvMaskPath = unzipVideoPath + "/" + "mvAlpha.mp4";
    exportVC->mvJsonPath = unzipVideoPath + "/" + "mvJson.json";
    // The name is fixed, so every export from this screen is given the same target path, whichever
    // template was used.
    exportVC->exportPlayPath = FileToolMgr::getTempleDesSavePathInDocument() + "/" + kExportFileName;
    if (auto navigation = navigationController()) navigation->pushViewController(exportVC, true);
}
