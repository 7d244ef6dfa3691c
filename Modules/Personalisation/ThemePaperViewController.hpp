/*
 * Joins the list view to the navigation stack: a back tap pops this screen, and a preview tap
 * pushes the next one. The tapped theme's data arrives as arguments and goes straight into the
 * detail, so no theme state is kept here.
 */
#pragma once
// The icon-theme list that the home tab's theme entry pushes: the ThemePaperView, whose tapped preview
// opens the theme's detail.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Personalisation/ThemePaperView.hpp"
#include "UIKit/UIViewController.hpp"

class ThemePaperViewController;
using ThemePaperViewControllerPtr = std::shared_ptr<ThemePaperViewController>;

class ThemePaperViewController : public UIViewController {
public:
    static constexpr const char* kTitle = ThemePaperView::kTitle;

    ThemePaperViewController() = default;

    // Null until viewDidLoad() builds it.
    ThemePaperViewPtr themePaperV;

    void viewDidLoad() override;
    // Without a navigation controller the click is still counted, but the prepared detail is
    // dropped unseen.
    void tapThemePaperCellDidSelectedWithIndexPath(const NSIndexPath& indexPath,
                                                   const std::string& themeTitle,
                                                   const std::string& themeIcon,
                                                   const std::string& themeAuthor, std::int32_t themeUserNum,
                                                   const std::vector<std::string>& themeInsidePreviewArr,
                                                   const std::vector<std::string>& themeDownloadArr,
                                                   const ThemePaperModelListPtr& themeIconListMuArr);
    void tapBackBtnAction();
};
