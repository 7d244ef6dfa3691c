#pragma once
// The wallpaper group screen that the home banners and the category browser push: the static
// wallpapers of one group under the group's name (PaperGroupView), or, for an avatar category, a bare
// list header over one avatar page. Wallpapers open the static detail presented with the zoom; avatars
// push its avatar form.

#include <memory>
#include <string>

#include "Categories/FineAvatarSubPageView.hpp"
#include "Categories/PaperGroupView.hpp"
#include "Categories/SortSuperView.hpp"
#include "UIKit/UIViewController.hpp"

class PaperGroupViewController;
using PaperGroupViewControllerPtr = std::shared_ptr<PaperGroupViewController>;

class PaperGroupViewController : public UIViewController {
public:
    PaperGroupViewController() = default;

    // Set by the opener before the view loads.
    std::string groupTitleStr;
    std::string groupId;
    bool isFromHomeBanner = false;
    bool isFromHomeSort = false;
    bool isAvtar = false;

    // The plain variant's view; the avatar variant's header and page.
    PaperGroupViewPtr paperGroupV;
    SortSuperViewPtr navView;
    FineAvatarSubPageViewPtr avatarView;

    void viewDidLoad() override;
    void createPaperGroupUI();
    void tapBackBtnAction();
    // Opens the static detail on the list (page 1 of 1: the detail pages nothing itself).
    void tapPaperDetailWithIsLivePaper(bool isLivePaper, NSInteger currentIndex, const std::string& imgUrl,
                                       const CGRect& seeCellFrame, bool isSecret, NSInteger secretIndex,
                                       const PaperGroupView::PaperList& dataMuArr);
};
