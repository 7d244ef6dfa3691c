/*
 * Lists the kept makes from the save folder and opens a tapped one in the player screen.
 * viewDidLoad builds the view, then loadData fills listDataMuArr and shows either the grid or the
 * empty view. A tap comes back from the view as an item index, which is looked up in that same
 * list, so the order of the controller's list and the view's must stay the same. The folder is
 * read on load, not on each appearance.
 */
#include "Creation/MyMakeVideoViewController.hpp"

#include "Common/FileToolMgr.hpp"
#include "Common/QVAnalysisMgr.hpp"
#include "Common/ScreenMetrics.hpp"
#include "Creation/ExportVideoAndPlayViewController.hpp"
#include "Foundation/NSStringUtils.hpp"
#include "Foundation/WeakSelf.hpp"
#include "UIKit/UIColor.hpp"
#include "UIKit/UINavigationController.hpp"
#include "UIKit/UIScreen.hpp"

void MyMakeVideoViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    view()->setBackgroundColor(UIColor::whiteColor());
    // Must come before loadData, which uses myMakeV at once.
    createMyMakeUI();
    loadData();
}

void MyMakeVideoViewController::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    if (auto navigation = navigationController()) navigation->setNavigationBarHidden(true, animated);
    QVAnalysisMgr::logBeginViewName(kPageName);
}

void MyMakeVideoViewController::viewWillDisappear(bool animated) {
    UIViewController::viewWillDisappear(animated);
    QVAnalysisMgr::logEndViewName(kPageName);
}

void MyMakeVideoViewController::createMyMakeUI() {
    // The view starts 44 or 20 pt down and loses the same amount in height, so its bottom stays at
    // the screen view's bottom.
    const CGFloat top = isTallScreen() ? 44 : 20;
    const CGSize size = view()->bounds().size;
    myMakeV = MyMakeView::initWithFrame(CGRectMake(0, top, size.width, size.height - top));
    view()->addSubview(myMakeV);
    myMakeV->backBtn->addTarget([this](UIControl&) { tapBackBtnAction(); }, UIControlEventTouchUpInside);
    auto weak = weakOf(this);
    // The controller holds the view and the view holds this block, so a strong capture would keep
    // both alive in a cycle.
    myMakeV->tapMyMakeViewCellBlock = [weak](NSInteger item) {
        if (auto self = weak.lock()) self->comingToDetailVideoWithIndex(item);
    };
}

void MyMakeVideoViewController::loadData() {
    // Emptied first so that a repeated load does not list the makes twice.
    listDataMuArr.clear();
    const std::string folder = FileToolMgr::getMyMakeSavePathInDoc();
    for (const std::string& name : FileToolMgr::getCurrentPathAllSubStringPath(folder)) {
        // Names without an extension, such as plain subfolders, are not listed: "a.mp4" stays,
        // "clips" is skipped.
        if (pathExtension(name).empty()) continue;
        listDataMuArr.push_back(std::make_shared<MyMakeModel>(stringByAppendingPathComponent(folder, name)));
    }
    if (listDataMuArr.empty()) {
        myMakeV->createNullView();
        return;
    }
    myMakeV->listDataMuArr = listDataMuArr;
    myMakeV->createListCollectionViewWithRefresh();
}

void MyMakeVideoViewController::comingToDetailVideoWithIndex(NSInteger index) {
    // With three makes, 0 to 2 open a player; -1 or 3 does nothing.
    if (index < 0 || std::size_t(index) >= listDataMuArr.size()) return;
    auto detail = std::make_shared<ExportVideoAndPlayViewController>();
    detail->isAleradyMaked = true;
    detail->exportPlayPath = listDataMuArr[std::size_t(index)]->videoPath;
    if (auto navigation = navigationController()) navigation->pushViewController(detail, true);
}

void MyMakeVideoViewController::tapBackBtnAction() {
    if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}
