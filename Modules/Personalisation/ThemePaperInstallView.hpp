#pragma once
// The icon installer's screen: the theme's wallpaper behind a grid of its app icons, the select-all
// button, the install button and the confirmation pop-up. The view keeps the selection: grid indexes
// as decimal texts, each once, in the order picked (the order of the web clips in the profile).

#include <memory>
#include <string>
#include <vector>

#include "Backend/ThemePaperModel.hpp"
#include "Common/NavSuperView.hpp"
#include "Common/SuperCollectionView.hpp"
#include "UIKit/UIButton.hpp"
#include "UIKit/UIImageView.hpp"

class ThemePaperInstallView;
using ThemePaperInstallViewPtr = std::shared_ptr<ThemePaperInstallView>;

class ThemePaperInstallView : public UIView {
public:
    static constexpr const char* kCellId = "ThemePaperInstallCell";
    static constexpr const char* kSelectAllTitle = "全选";
    static constexpr const char* kSelectNoneTitle = "全不选";
    static constexpr const char* kPopTitle = "安装图标到桌面";
    static constexpr const char* kTutorialTitle = "先看教程";
    static constexpr const char* kSelectedImageName = "themepaper_installapp_selected";
    static constexpr const char* kUnselectedImageName = "themepaper_installapp_dis";
    static constexpr const char* kInstallImageName = "themepaper_installapp_btnimg";
    static constexpr const char* kCloseImageName = "diziru_close_img";
    static constexpr const char* kNowInstallImageName = "themepop_nowinstall_img";
    static constexpr CGFloat kItemWidth = 58;
    static constexpr CGFloat kItemHeight = 76.5;
    static constexpr CGFloat kCardWidth = 250;
    static constexpr CGFloat kCardHeight = 233;

    // initWithFrame:listSelectedType:themeTitle:themeListMuArr:themeDownStr:
    static ThemePaperInstallViewPtr initWithFrame(const CGRect& frame, NSInteger listSelectedType,
                                                  const std::string& themeTitle,
                                                  const ThemePaperModelListPtr& themeListMuArr,
                                                  const std::string& themeDownStr);
    using UIView::UIView;

    void createUIInThemePaperInstallView();
    void createListViewWithRefresh();
    void creatShowInstallPopView();
    void tapCloseBtnAction();

    // The spacing of the grid for a view width: (width − 232) / 5 − 1 in single precision.
    static CGFloat gridSpacingForWidth(CGFloat width);

    // A tapped icon: removed from the selection when there, else appended; the grid reloads.
    void toggleSelectionAtIndex(NSInteger index);
    // The select-all button's new state: selected appends every index not yet picked, in grid order;
    // unselected empties the selection. The grid reloads.
    void selectAll(bool selected);
    // The selected entries in selection order (indexes that name no entry are skipped).
    ThemePaperModelList selectedEntries() const;

    NSInteger listSelectedType = 0;
    std::string themeTitle;
    std::string themeDownStr;
    ThemePaperModelListPtr listMuArr = std::make_shared<ThemePaperModelList>();
    std::vector<std::string> selectedMuArr;

    UIImageViewPtr bgIV;
    NavSuperViewPtr navView;
    UIButtonPtr allSelectedBtn;
    SuperCollectionViewPtr collectionV;
    UIButtonPtr installBtn;
    UIViewPtr installPopV;
    UIViewPtr installCardV;
    UIButtonPtr closeBtn;
    UIButtonPtr watchTutorialBtn;
    UIButtonPtr nowInstallBtn;

private:
    UICollectionViewCellPtr configureCell(UICollectionView& cv, const NSIndexPath& indexPath);
    bool isSelected(NSInteger index) const;
};
