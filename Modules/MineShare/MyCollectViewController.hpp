#pragma once
// The user's favourites, as the backend keeps them: a back bar over a titled pager of two pages, the
// live favourites in the wallpaper result grid (paged here, opened in the live detail, which pages on
// through this screen) and the static favourites' own grid.

#include <memory>

#include <nlohmann/json.hpp>

#include "Common/PageControlSuperView.hpp"
#include "Detail/PhotoDetailViewController.hpp"
#include "Detail/StaticPaperSubCollectionView.hpp"
#include "MineShare/MyCollectView.hpp"
#include "MineShare/SearchResultCustomView.hpp"
#include "UIKit/UIViewController.hpp"

class MyCollectViewController;
using MyCollectViewControllerPtr = std::shared_ptr<MyCollectViewController>;

class MyCollectViewController : public UIViewController {
public:
    static constexpr const char* kPageName = "我的收藏页";
    static constexpr const char* kLiveTitle = "动态壁纸";
    static constexpr const char* kStaticTitle = "静态壁纸";
    // The live detail's list kind for this screen.
    static constexpr NSInteger kDetailComingType = 7;

    MyCollectViewController() = default;

    // The last page asked for; 0 reads as 1.
    int page = 0;
    int totoalPageCount = 0;
    // Every live favourite loaded so far, in answer order.
    SearchResultCustomView::LiveItems dataArr;
    SearchResultCustomViewPtr livepaperV;
    UIViewPtr firstV;  // the live page, as the pager holds it
    StaticPaperSubCollectionViewPtr secondV;
    MyCollectViewPtr collectV;
    PageControlSuperViewPtr pageView;
    UIViewPtr lottieLoadingView;
    // The live detail presented last, while it lives.
    std::weak_ptr<PhotoDetailViewController> detailVC;
    float titleHeight = 38;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    void cerateCollectView();
    void createPageView();
    SearchResultCustomViewPtr getLivePaperCollectView();
    StaticPaperSubCollectionViewPtr getStaticPaperCollectView();
    void tapBackBtnAction();
    // Asks for page `page`; forDetail: the answer also goes to the open detail.
    void requestNetDataIsDetailVC(bool forDetail);
    // The grid's footer.
    void requestNextPageInTagList();
    void tapCollectionViewCellActionInTagAllPhoto(NSInteger index, const CGRect& seeCellFrame, bool isSecret,
                                                  int secretIndex);

    // Whether a live-list request is under way (one at a time, so pages append in order).
    bool isRequesting() const { return requesting_; }
    // The frame of a page: below the pager's title row, as tall as the pager's pages.
    CGRect pageFrame();

private:
    int currentPage();
    void pageAnswered(bool forDetail, const nlohmann::json* answer);
    void answerDetail(bool success);
    CGRect backFrameForIndex(NSInteger index);

    bool requesting_ = false;
};
