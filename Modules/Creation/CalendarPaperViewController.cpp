/*
 * Hosts CalendarPaperView and supplies the actions for its back, album and save buttons.
 * calendarPaperIndex has to be set before the view loads, because viewDidLoad passes it to the
 * editor. A save renders the capture area, hands the image to the album writer and returns to the
 * main queue, where the result is shown and an interstitial may be loaded.
 */
#include "Creation/CalendarPaperViewController.hpp"

#include "Backend/PublicUserInfo.hpp"
#include "Common/QVAnalysisMgr.hpp"
#include "Detail/DownStatusView.hpp"
#include "Foundation/DispatchQueue.hpp"
#include "Foundation/WeakSelf.hpp"
#include "Media/ImgMgr.hpp"
#include "UIKit/UINavigationController.hpp"

void CalendarPaperViewController::viewDidLoad() {
    view()->setBackgroundColor(UIColor::whiteColor());
    createCalendarPaperView();
}

void CalendarPaperViewController::createCalendarPaperView() {
    calendarPaperV = CalendarPaperView::initWithFrame(view()->bounds(), calendarPaperIndex);
    view()->addSubview(calendarPaperV);
    auto weak = weakOf(this);
    // The handlers live in buttons that this controller keeps alive through calendarPaperV, so
    // they hold it weakly to avoid a cycle.
    auto bind = [weak](const UIButtonPtr& button, void (CalendarPaperViewController::*action)()) {
        button->addTarget(
            [weak, action](UIControl&) {
                if (auto self = weak.lock()) ((*self).*action)();
            },
            UIControlEventTouchUpInside);
    };
    bind(calendarPaperV->navSuperV->navSuperBackBtn, &CalendarPaperViewController::tapBackBtnAction);
    bind(calendarPaperV->selectedImgBtn, &CalendarPaperViewController::tapSelectedLocalBtnAction);
    bind(calendarPaperV->saveBtn, &CalendarPaperViewController::tapSaveBtnAction);
}

void CalendarPaperViewController::tapBackBtnAction() {
    if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

void CalendarPaperViewController::tapSelectedLocalBtnAction() {
    auto picker = std::make_shared<UIImagePickerController>();
    picker->sourceType = UIImagePickerControllerSourceType::PhotoLibrary;
    // shared_from_this returns a base-class pointer, hence the cast; it also requires the
    // controller to be owned by a shared_ptr.
    picker->setDelegate(std::static_pointer_cast<CalendarPaperViewController>(shared_from_this()));
    presentViewController(picker, true);
}

// Setting the photo makes the editor's hasBackground true, so a thumbnail that finishes later does
// not replace it.
void CalendarPaperViewController::imagePickerControllerDidFinishPickingMediaWithInfo(
    UIImagePickerController& picker, const UIImagePickerMediaInfo& info) {
    picker.dismissViewControllerAnimated(true);
    // A pick without an image changes nothing.
    if (auto image = info.imageForKey(UIImagePickerControllerOriginalImage))
        calendarPaperV->calendarBgIV->setImage(image);
}

void CalendarPaperViewController::imagePickerControllerDidCancel(UIImagePickerController& picker) {
    picker.dismissViewControllerAnimated(true);
}

void CalendarPaperViewController::tapSaveBtnAction() {
    // Counted at the tap, before the outcome is known, so failed saves are included.
    QVAnalysisMgr::qvUmengClickEvent(kEventId,
                                     "日历壁纸-" + std::to_string(calendarPaperIndex) + "-保存次数");
    // Rendered before the asynchronous save starts, so a later month change does not affect this
    // picture. Bars and arrows lie outside the view being captured.
    auto snapshot = ImgMgr::backImgFromView(*calendarPaperV->calendarCaptureView);
    auto weak = weakOf(this);
    ImgMgr::saveImgToAlbumWithImg(snapshot, [weak](const UIImagePtr&, const std::optional<NSError>& error) {
        // The completion may run off the main queue, while its handler touches views. The error is
        // copied because the reference need not outlast the callback.
        DispatchQueue::main()->async([weak, error] {
            if (auto self = weak.lock()) self->imageDidFinishSavingWithError(error);
        });
    });
}

void CalendarPaperViewController::imageDidFinishSavingWithError(const std::optional<NSError>& error) {
    view()->addSubview(DownStatusView::initDownStatusInSuccessWithFrame(
        view()->bounds(), true, 1, error ? kSaveFailedText : kSavedText));
    const auto& info = PublicUserInfo::getInfo();
    // Depends on the configuration alone, so it applies after a failed save as well.
    if (!info.calendarsaveinterstialpear) return;
    // Created on first need and reused, with the ad id set again before each load.
    if (!admobInterstiVC) admobInterstiVC = std::make_shared<AdmobInterstitialViewController>();
    admobInterstiVC->setAdmobInterstitialAdIdStr(info.aldmob_calendarsave_interstiId);
    admobInterstiVC->loadAdmobAd();
}
