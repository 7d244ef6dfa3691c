#pragma once
// One live sort's wallpapers in the result grid under a back bar with the sort's name; a tapped item
// opens the live detail, which pages on through this screen.

#include <memory>
#include <string>

#include "Detail/PhotoDetailViewController.hpp"
#include "MineShare/SearchResultCustomView.hpp"
#include "UIKit/UIViewController.hpp"

class SortNextViewController;
using SortNextViewControllerPtr = std::shared_ptr<SortNextViewController>;

class SortNextViewController : public UIViewController {
public:
    static constexpr const char* kPageName = "分类组列表页";
    static constexpr const char* kModuleType = "0";

    SortNextViewController() = default;

    std::string typeId;
    std::string listName;
    // With isSpecifyBtn the type id comes from the button index: 0 "1", 1 "new", 2 "hot".
    bool isSpecifyBtn = false;
    NSInteger selectedSpecifyBtn = 0;
    bool isFromSort = false;
    // The last page asked for; 0 reads as 1.
    int page = 0;
    int totoalPageCount = 0;
    SearchResultCustomView::LiveItems dataArr;
    SearchResultCustomViewPtr listView;
    std::weak_ptr<PhotoDetailViewController> detailVC;
    UIViewPtr lottieLoadingView;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    void createUIInNextList();
    // Asks for page `page`; forDetail: the answer also goes to the open detail.
    void getListNetDataWithDetailVC(bool forDetail);
    void requestNextPageInTagList();
    void tapCollectionViewCellActionInTagAllPhoto(NSInteger index, const CGRect& seeCellFrame, bool isSecret,
                                                  NSInteger secretIndex);
    void tapBackBtnAction();

    // The type id the list is asked for.
    std::string requestTypeId() const;
    bool isRequesting() const { return requesting_; }

private:
    int currentPage();
    void pageAnswered(bool forDetail, SearchResultCustomView::LiveItems models, int total);

    bool requesting_ = false;
};
