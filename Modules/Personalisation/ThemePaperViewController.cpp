/*
 * Hosts the theme list and turns a tap on a preview into a pushed detail screen. viewDidLoad()
 * builds the view, then hooks its back button and its selection block. Both routes end at the
 * navigation controller and move nowhere when there is none.
 */
#include "Personalisation/ThemePaperViewController.hpp"

#include "Common/QVAnalysisMgr.hpp"
#include "Foundation/WeakSelf.hpp"
#include "Personalisation/ThemePaperDownViewController.hpp"
#include "UIKit/UIColor.hpp"
#include "UIKit/UINavigationController.hpp"

void ThemePaperViewController::viewDidLoad() {
    view()->setBackgroundColor(UIColor::whiteColor());
    themePaperV = ThemePaperView::initWithFrame(view()->bounds());
    view()->addSubview(themePaperV);
    // Both closures are stored inside the view that this controller owns, so a strong capture
    // would keep the two alive together.
    auto weak = weakOf(this);
    themePaperV->navView->navSuperBackBtn->addTarget(
        [weak](UIControl&) {
            if (auto self = weak.lock()) self->tapBackBtnAction();
        },
        UIControlEventTouchUpInside);
    themePaperV->tapThemePaperCellDidSelectedBlock =
        [weak](const NSIndexPath& indexPath, const std::string& title, const std::string& icon,
               const std::string& author, std::int32_t users, const std::vector<std::string>& inside,
               const std::vector<std::string>& downloads, const ThemePaperModelListPtr& icons) {
            if (auto self = weak.lock())
                self->tapThemePaperCellDidSelectedWithIndexPath(indexPath, title, icon, author, users, inside,
                                                                downloads, icons);
        };
}

// The tap is counted under the theme's title, then the detail is filled before the push, since the
// push may load its view. A tap on the second preview of the third theme arrives as section 2,
// item 1, and so sets listSelectType to 2 and previewType to 1.
void ThemePaperViewController::tapThemePaperCellDidSelectedWithIndexPath(
    const NSIndexPath& indexPath, const std::string& themeTitle, const std::string& themeIcon,
    const std::string& themeAuthor, std::int32_t themeUserNum,
    const std::vector<std::string>& themeInsidePreviewArr, const std::vector<std::string>& themeDownloadArr,
    const ThemePaperModelListPtr& themeIconListMuArr) {
    QVAnalysisMgr::qvUmengClickEvent("UmengThemeGroupEvent", themeTitle);
    auto detail = std::make_shared<ThemePaperDownViewController>();
    detail->listSelectType = indexPath.section;
    detail->previewType = indexPath.item;
    detail->themeTitle = themeTitle;
    detail->themeIcon = themeIcon;
    detail->themeAuthor = themeAuthor;
    detail->themeUserNum = themeUserNum;
    detail->themeInsidePreviewArr = themeInsidePreviewArr;
    detail->themeDownloadArr = themeDownloadArr;
    detail->themeIconListMuArr = themeIconListMuArr;
    if (auto navigation = navigationController()) navigation->pushViewController(detail, true);
}

void ThemePaperViewController::tapBackBtnAction() {
    if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}
