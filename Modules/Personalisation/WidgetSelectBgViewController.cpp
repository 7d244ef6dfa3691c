/*
 * Runs the background picker's screen: it shows the stored picture, lets the user replace it and
 * saves the result for the widget extension. Built-in pictures are handled inside the view, while
 * album photos arrive through the picker's delegate methods; both end up in the preview, which is
 * the only place the choice lives until the save. The save button leads to packageTapSaveBtnAction
 * directly or through the video's close or failure. widgettype has to be set before the view
 * loads, since it selects the preview, the storage key and the widget kind.
 */
#include "Personalisation/WidgetSelectBgViewController.hpp"

#include "Backend/PublicUserInfo.hpp"
#include "Common/SVProgressHUDCategory.hpp"
#include "Common/UILabelCustomLabInit.hpp"
#include "Foundation/DispatchQueue.hpp"
#include "Foundation/WeakSelf.hpp"
#include "Media/ImgMgr.hpp"
#include "Personalisation/MireluneSwiftWidget.hpp"
#include "UIKit/LayoutConstraints.hpp"
#include "UIKit/UINavigationController.hpp"

namespace {

// The position in the table is the widget type, so the order of the rows matters. The three clocks
// share one kind and the three photo widgets another: saving any clock reloads the clock widgets
// of that kind.
struct WidgetEntry {
    const char* key;
    const char* kind;
};

// The six app-group entries the widget extension reads, by widget type. The keys are spelled as the
// extension spells them: only the small clock's ends in "WidgetKey".
constexpr WidgetEntry kEntries[] = {
    {"ProjectAppGroupSmallTimeWidgetKey", MireluneSwiftWidget::kDateWidgetKind},
    {"ProjectAppGroupMiddleTimeKeyWidget", MireluneSwiftWidget::kDateWidgetKind},
    {"ProjectAppGroupBigTimeKeyWidget", MireluneSwiftWidget::kDateWidgetKind},
    {"ProjectAppGroupSmallImgKeyWidget", MireluneSwiftWidget::kImgWidgetKind},
    {"ProjectAppGroupMiddleImgKeyWidget", MireluneSwiftWidget::kImgWidgetKind},
    {"ProjectAppGroupBigImgKeyWidget", MireluneSwiftWidget::kImgWidgetKind},
};

// Types 0 to 5 give a row; -1 and 6 give null, which the callers turn into an empty string. The
// pointer leads into a constant table and stays valid.
const WidgetEntry* entryOf(NSInteger widgetType) {
    if (widgetType < 0 || widgetType >= NSInteger(std::size(kEntries))) return nullptr;
    return &kEntries[widgetType];
}

}  // namespace

std::string WidgetSelectBgViewController::appGroupKeyForWidgetType(NSInteger widgetType) {
    const auto* entry = entryOf(widgetType);
    return entry ? entry->key : "";
}

std::string WidgetSelectBgViewController::widgetKindForWidgetType(NSInteger widgetType) {
    const auto* entry = entryOf(widgetType);
    return entry ? entry->kind : "";
}

void WidgetSelectBgViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    view()->setBackgroundColor(UIColor::whiteColor());
    createWidgetSelectBgVC();
}

void WidgetSelectBgViewController::didMoveToParentViewController(UIViewController* parent) {
    UIViewController::didMoveToParentViewController(parent);
    // Popped: the screen has left its navigation stack. (Covered by the video or the album picker, it
    // stays in it.)
    if (!parent) releaseAdManagers();
}

void WidgetSelectBgViewController::releaseAdManagers() {
    if (!fullScreenVideo) return;
    // Clears the root explicitly, since dropping the pointer alone would not break the cycle: this
    // controller owns the manager, and the manager holds the controller.
    fullScreenVideo->showRootVC.reset();
    fullScreenVideo.reset();
}

void WidgetSelectBgViewController::createWidgetSelectBgVC() {
    const CGRect frame{CGPointZero, view()->bounds().size};
    widgetSelectBgV = WidgetSelectBgView::initWithFrame(frame, widgettype);
    view()->addSubview(widgetSelectBgV);
    // Comes after the view exists, so that a stored picture replaces the built-in one.
    updateWidgetBtnBg();

    // The controller owns the view, the view its buttons and the buttons these actions, so a
    // strong pointer would form a cycle. The inner lambda copies weak and action, because the
    // locals are gone by the time of a tap.
    auto weak = weakOf(this);
    auto bind = [&weak](const UIButtonPtr& button, void (WidgetSelectBgViewController::*action)()) {
        button->addTarget(
            [weak, action](UIControl&) {
                if (auto self = weak.lock()) ((*self).*action)();
            },
            UIControlEventTouchUpInside);
    };
    bind(widgetSelectBgV->backBtn, &WidgetSelectBgViewController::tapBackBtnAction);
    bind(widgetSelectBgV->rightSaveBtn, &WidgetSelectBgViewController::tapRightSaveBtnAction);
    bind(widgetSelectBgV->selectAddBtn, &WidgetSelectBgViewController::tapSelectAddBtnAction);
}

// Without a stored picture the preview keeps the one it was built with.
void WidgetSelectBgViewController::updateWidgetBtnBg() {
    auto image = ImgMgr::getAppGroupDatasWithKey(appGroupKeyForWidgetType(widgettype));
    if (image && widgetSelectBgV) widgetSelectBgV->changeWidgetBg(image);
}

// Leaves without saving; a picture chosen but not saved is lost with the view.
void WidgetSelectBgViewController::tapBackBtnAction() {
    if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

void WidgetSelectBgViewController::tapRightSaveBtnAction() {
    if (PublicUserInfo::getInfo().widgetbgsaveshowfullscreenvideo)
        showFullScreenVideo();
    else
        packageTapSaveBtnAction();
}

// The manager is created at the first use and kept for further taps, for instance after a failed
// save. The ad id is read anew at each call.
void WidgetSelectBgViewController::showFullScreenVideo() {
    if (!fullScreenVideo) {
        fullScreenVideo = std::make_shared<QVBuadFullScreenVideo>();
        fullScreenVideo->delegate = sharedOf(this);
    }
    fullScreenVideo->showFullScreenVideoWithId(PublicUserInfo::getInfo().bualdwidgetbgsavefullscreenvideo,
                                               sharedOf(this));
}

// Load and render failures are treated alike: the user still gets the save when the video cannot
// be shown.
void WidgetSelectBgViewController::fullVideoDelegateDidFailOrRenderFail(bool) {
    packageTapSaveBtnAction();
}

void WidgetSelectBgViewController::fullVideoDelegateAdDidClose() {
    packageTapSaveBtnAction();
}

// The picture is stored before the reload is requested, because the reloaded widget reads it from
// the app group. The tests run from left to right, so saveAppGroupImg is called only with a key
// and a picture.
void WidgetSelectBgViewController::packageTapSaveBtnAction() {
    const std::string key = appGroupKeyForWidgetType(widgettype);
    const UIImagePtr image = widgetSelectBgV ? widgetSelectBgV->currentWidgetBg() : nullptr;
    // Storing no picture would remove the widget's entry, and an entry the widget cannot read is no
    // save: either way the screen says so and stays, and no widget is reloaded.
    if (key.empty() || !image || !ImgMgr::saveAppGroupImg(image, key)) {
        SVProgressHUDCategory::SVProgressHUDShowRoundRectMsg(kSaveFailureText, nullptr);
        return;
    }
    MireluneSwiftWidget().changeNewBackgroundImgToRefreshWidgetWithKindstr(
        widgetKindForWidgetType(widgettype));
    if (tapSaveToUpdateWidgetImgBlock) tapSaveToUpdateWidgetImgBlock(true);
    createSaveSuccessView();
    // The pending pop keeps the screen alive until it runs.
    DispatchQueue::main()->after(kPopDelay, [self = sharedOf(this)] {
        // If the screen has already left its stack by then, there is no navigation controller and
        // nothing is popped.
        if (auto navigation = self->navigationController()) navigation->popViewControllerAnimated(true);
    });
}

// The clear cover fills the whole screen and lies on top, so it takes the touches until the pop:
// neither save nor back can be tapped a second time during the 1.5 seconds.
void WidgetSelectBgViewController::createSaveSuccessView() {
    const UIViewPtr& root = view();
    saveSuccessCoverV = std::make_shared<UIView>();
    saveSuccessCoverV->setBackgroundColor(UIColor::clearColor());
    root->addSubview(saveSuccessCoverV);
    makeConstraints(saveSuccessCoverV, [&](ConstraintMaker& make) { make.edges().equalTo(root); });

    auto box = std::make_shared<UIView>();
    box->setBackgroundColor(UIColor::colorWithWhite(0, 0.5));
    box->layer()->setCornerRadius(15.5);
    box->layer()->setMasksToBounds(true);
    saveSuccessCoverV->addSubview(box);
    makeConstraints(box, [&](ConstraintMaker& make) {
        make.size().equalTo(CGSizeMake(114, 89));
        make.center().equalTo(saveSuccessCoverV);
    });

    auto picture = UIImage::imageNamed("widget_savesuccess_img");
    auto pictureIV = std::make_shared<UIImageView>(picture);
    box->addSubview(pictureIV);
    // A missing picture counts as zero size, and the label then sits at 12.5 + 5 = 17.5 below the
    // box's top.
    const CGSize pictureSize = picture ? picture->size() : CGSizeZero;
    makeConstraints(pictureIV, [&](ConstraintMaker& make) {
        make.top().equalTo(box).offset(12.5);
        make.centerX().equalTo(box);
        make.size().equalTo(pictureSize);
    });

    auto label = UILabelCustomLabInit::InitLabWithBGColor("", UIColor::whiteColor(), "", 14, kSaveSuccessText,
                                                          NSTextAlignment::Center);
    box->addSubview(label);
    makeConstraints(label, [&](ConstraintMaker& make) {
        make.top().equalTo(pictureIV, LayoutAttribute::Bottom).offset(5);
        make.left().right().equalTo(box);
    });
}

// The answer about album access may come after the screen is gone, hence the weak pointer. On
// refusal nothing happens here.
void WidgetSelectBgViewController::tapSelectAddBtnAction() {
    auto weak = weakOf(this);
    ImgMgr::getAuthorizationStatusAlbumWithAuthorized([weak](bool authorized) {
        if (!authorized) return;
        if (auto self = weak.lock()) self->selectPhotoFromAlbumWithVC(self, self);
    });
}

void WidgetSelectBgViewController::selectPhotoFromAlbumWithVC(
    const UIViewControllerPtr& vc, const std::shared_ptr<UIImagePickerControllerDelegate>& delegate) {
    auto picker = std::make_shared<UIImagePickerController>();
    picker->setDelegate(delegate);
    // Turns on the crop step, which is why the delegate method looks for an edited image first.
    picker->allowsEditing = true;
    picker->sourceType = UIImagePickerControllerSourceType::PhotoLibrary;
    vc->presentViewController(picker, true);
}

void WidgetSelectBgViewController::imagePickerControllerDidFinishPickingMediaWithInfo(
    UIImagePickerController& picker, const UIImagePickerMediaInfo& info) {
    picker.dismissViewControllerAnimated(true);
    // A result without an edited image (the crop step skipped) brings the original.
    UIImagePtr image = info.imageForKey(UIImagePickerControllerEditedImage);
    if (!image) image = info.imageForKey(UIImagePickerControllerOriginalImage);
    // Goes to the preview only; the app group keeps the old picture until the save button is used.
    if (widgetSelectBgV) widgetSelectBgV->changeWidgetBg(image);
}

// UIKit leaves closing the picker to a delegate that implements this method. The preview stays as
// it was.
void WidgetSelectBgViewController::imagePickerControllerDidCancel(UIImagePickerController& picker) {
    picker.dismissViewControllerAnimated(true);
}
