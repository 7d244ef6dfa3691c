#pragma once
// The month-calendar wallpaper maker ("日历壁纸"): a background (one of the backend's calendar
// backgrounds or a photo from the album) with a month of the current year in one of three styles over
// it; "保存" adds the composition to the photo library as a still image.

#include <memory>
#include <string>

#include "Advertising/AdmobInterstitialViewController.hpp"
#include "Creation/CalendarPaperView.hpp"
#include "UIKit/UIImagePickerController.hpp"
#include "UIKit/UIViewController.hpp"

class CalendarPaperViewController;
using CalendarPaperViewControllerPtr = std::shared_ptr<CalendarPaperViewController>;

class CalendarPaperViewController : public UIViewController, public UIImagePickerControllerDelegate {
public:
    static constexpr const char* kTitle = "日历壁纸";
    static constexpr const char* kEventId = "UmengCalendarPaperEvent";
    static constexpr const char* kSavedText = "保存成功";
    static constexpr const char* kSaveFailedText = "保存失败";

    CalendarPaperViewController() = default;
    // Which of the three calendar styles (1 to 3) the screen makes.
    NSInteger calendarPaperIndex = 0;
    CalendarPaperViewPtr calendarPaperV;
    std::shared_ptr<AdmobInterstitialViewController> admobInterstiVC;

    void viewDidLoad() override;
    void createCalendarPaperView();
    void tapBackBtnAction();
    void tapSelectedLocalBtnAction();
    void tapSaveBtnAction();
    // The album save's answer, on the main queue.
    void imageDidFinishSavingWithError(const std::optional<NSError>& error);

    void imagePickerControllerDidFinishPickingMediaWithInfo(UIImagePickerController& picker,
                                                            const UIImagePickerMediaInfo& info) override;
    void imagePickerControllerDidCancel(UIImagePickerController& picker) override;
};
