#pragma once
// The "动态壁纸" screen that the home tab's live row and its more control push: a title bar, then a
// pager with one title per live sort ("热门" first) over one LiveGroupSubPageView per sort. A tap
// presents the live detail over the list; the detail zooms back into the cell it closed on.

#include <memory>
#include <string>
#include <vector>

#include "Backend/SortModel.hpp"
#include "Categories/LiveGroupSubPageView.hpp"
#include "Categories/SortSuperView.hpp"
#include "Common/PageControlSuperView.hpp"
#include "UIKit/UIViewController.hpp"

class LiveGroupViewController;
using LiveGroupViewControllerPtr = std::shared_ptr<LiveGroupViewController>;

class LiveGroupViewController : public UIViewController, public PageControlSuperViewDelegate {
public:
    static constexpr const char* kTitle = "动态壁纸";
    // The sort made on the device that leads the titles.
    static constexpr const char* kHotSortId = "1";
    static constexpr const char* kHotSortName = "热门";
    // What the live detail is told of where it was opened.
    static constexpr const char* kDetailTagId = "hot";
    static constexpr NSInteger kDetailComingType = 2;
    static constexpr const char* kDetailModuleType = "1";

    LiveGroupViewController() = default;

    SortSuperViewPtr topNavV;
    PageControlSuperViewPtr pageView;
    std::vector<SortModelPtr> liveDataMuArr;
    std::vector<LiveGroupSubPageViewPtr> liveViewMuArr;
    std::vector<std::string> liveTitleMuArr;
    LiveGroupSubPageViewPtr currentSubpageView;

    void viewDidLoad() override;

    void createUIInLiveGroupVC();
    void createTopView();
    void requestNetData();
    void createPageView();
    void tapBackBtnAction();
    void selectedAtIndexDelegatePageView(NSInteger index, PageControlSuperView& pager) override;
    // Presents the live detail on a copy of the page's items (it pages only within them).
    void tapLiveSelectedIndex(NSInteger index, const LiveGroupSubPageView::LiveList& dataMuArr, int page,
                              int totalPageCount, const std::string& imgUrl, const CGRect& seeCellFrame,
                              bool isSecret, NSInteger secretIndex, const std::string& listId,
                              const std::string& listTxt);
    // The detail's way back: the frame of the cell of index in this screen's view, or the not-visible
    // frame.
    CGRect backFrameForDetailIndex(NSInteger index);

    bool isRequestingSorts() const { return requestingSorts_; }

    // The title bar's height: under the status bar of the screen class.
    static CGFloat topBarHeight();
    // The pager of the sort screens: pill titles with a gradient underline over pages 40 pt down.
    static PageControlSuperViewPtr makeSortPager(const CGRect& frame, const std::vector<std::string>& titles,
                                                 const std::vector<UIViewPtr>& pages);

private:
    bool requestingSorts_ = false;
};
