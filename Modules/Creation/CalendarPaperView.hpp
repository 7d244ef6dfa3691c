#pragma once
// The calendar wallpaper editor's view: the top bar with "保存", the capture area (the background
// with the calendar centred on it, the part that is saved), the month arrows, and the bottom bar with
// the album button and the list of the backend's calendar backgrounds.

#include <memory>
#include <vector>

#include "Backend/StaticPapersSuperModel.hpp"
#include "Common/NavSuperView.hpp"
#include "Common/SuperCollectionView.hpp"
#include "Creation/CalendarPaperDateView.hpp"
#include "UIKit/UIButton.hpp"
#include "UIKit/UIImageView.hpp"

class CalendarPaperView;
using CalendarPaperViewPtr = std::shared_ptr<CalendarPaperView>;

class CalendarPaperView : public UIView {
public:
    static constexpr const char* kTitle = "日历壁纸";
    static constexpr const char* kSaveTitle = "保存";
    static constexpr const char* kCellId = "CalendarPaperCollectionCellId";
    static constexpr const char* kAlbumImageName = "calendarpaper_selected_img";
    static constexpr const char* kLeftImageName = "calendarpaper_left_img";
    static constexpr const char* kRightImageName = "calendarpaper_right_img";
    // The backend's list of calendar backgrounds and how many are asked for.
    static constexpr long kListIndex = 2;
    static constexpr long kPageSize = 12;
    // Placeholder cells while there is no background.
    static constexpr NSInteger kPlaceholderCount = 5;

    static CalendarPaperViewPtr initWithFrame(const CGRect& frame, NSInteger calendarPaperIndex);
    CalendarPaperView(const CGRect& frame, NSInteger calendarPaperIndex);

    NSInteger calendarPaperIndex = 1;
    NavSuperViewPtr navSuperV;
    UIButtonPtr saveBtn;
    UIViewPtr bottomV;
    UIButtonPtr selectedImgBtn;
    SuperCollectionViewPtr selectCV;
    std::vector<StaticPapersSuperModelPtr> listMuArr;
    int page = 0;
    UIViewPtr calendarCaptureView;
    UIImageViewPtr calendarBgIV;
    CalendarPaperDateViewPtr dateView;
    UIButtonPtr leftBtn, rightBtn;

    void createUIInCalendarPaperView();
    void createNavView();
    void createBottomView();
    // Builds the background list the first time, reloads it afterwards.
    void creatBottomListV();
    void createCalendarView();
    void requestNetData();
    void tapLeftBtnAction();
    void tapRightBtnAction();

private:
    UICollectionViewCellPtr configureCell(UICollectionView& collectionView, const NSIndexPath& indexPath);
    void didSelect(UICollectionView& collectionView, const NSIndexPath& indexPath);
    // Whether the background has been chosen (from the list or the album) or set automatically.
    bool hasBackground() const;
};
