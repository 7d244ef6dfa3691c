#pragma once
// The make tab's page: two decorations at the top, then one list whose header holds the entries
// "个性制作" (album video and photos to Live Photo) and "日历壁纸" (three calendar styles) with the title
// "最热模版", and whose grid holds the downloadable templates with the three-stack maker in place 1.

#include <functional>
#include <memory>
#include <vector>

#include "Common/SuperCollectionView.hpp"
#include "Creation/TemDesModel.hpp"
#include "UIKit/UIButton.hpp"
#include "UIKit/UIImageView.hpp"
#include "UIKit/UIView.hpp"

class FourTabBarView;
using FourTabBarViewPtr = std::shared_ptr<FourTabBarView>;

class FourTabBarView : public UIView {
public:
    static constexpr const char* kCellId = "CollectionViewCellId";
    static constexpr const char* kHeaderId = "CollectionViewHeaderId";
    static constexpr const char* kFooterId = "CollectionViewFooterId";
    static constexpr NSInteger kCalendarTagBase = 1000;
    static constexpr NSInteger kRotateItem = 1;

    static FourTabBarViewPtr initWithFrame(const CGRect& frame);
    explicit FourTabBarView(const CGRect& frame);

    UIImageViewPtr vcTopLeftIV;
    UIImageViewPtr vcTopRightIV;
    UIButtonPtr albumVideoLivephotoBtn;
    UIButtonPtr imgGenerateLivephotoBtn;
    UIButtonPtr calendarFirstBtn;
    UIButtonPtr calendarSecondBtn;
    UIButtonPtr calendarThirdBtn;
    SuperCollectionViewPtr listCollectionView;
    // Empty until a non-empty template list has arrived.
    std::vector<TemDesModelPtr> listDataArr;

    std::function<void(bool)> tapVideoMakeBtnBlock;
    std::function<void(bool)> tapImgGenerateBtnBlock;
    std::function<void(NSInteger item)> tapTempleDesCellSelectBlock;
    std::function<void(NSInteger index)> tapCalendarPaperBtnActionBlock;

    void createWallpapersMakeViewUI();
    void createTopNavView();
    // The first call builds the list, later calls reload it.
    void createListCollectionViewWithRefresh();
    void createHotViewSectionHeaderViewWithSuperView(const UIViewPtr& container);
    void createCalendarViewInSectionHeaderViewWithSuperView(const UIViewPtr& container);

    void tapAlbumVideoLivePhotoBtnAction();
    void tapImgGenerateLivePhotoBtnAction();
    void tapCalendarPaperBtnAction(const UIButton& button);

    // The grid's items: the templates plus the three-stack maker; one item before any template.
    NSInteger numberOfItems() const;
    // The template item i shows: listDataArr[i − 1] for i > 1, listDataArr[0] for i = 0; null for the
    // three-stack item and when there is none.
    TemDesModelPtr templateAtItem(NSInteger item) const;

    // Sizes of the page for a page width W and a main-screen width S, in single precision as drawn.
    struct Metrics {
        float entryWidth;      // b
        float entryHeight;     // a
        float calendarWidth;   // d
        float calendarHeight;  // c
        CGFloat headerHeight;  // H
        CGSize item;
    };
    static Metrics metricsFor(CGFloat pageWidth, CGFloat screenWidth);

private:
    UICollectionViewCellPtr configureCell(UICollectionView& view, const NSIndexPath& indexPath);
    UICollectionReusableViewPtr configureHeader(UICollectionView& view, const std::string& kind,
                                                const NSIndexPath& indexPath);
    // A section marker: the pink bar at (x, y) and its grey title; the title label is returned.
    UILabelPtr addSectionMarker(const UIViewPtr& container, CGFloat x, CGFloat y, const std::string& title);
};
