#pragma once
// The theme list: a title bar, then one section per icon theme (its title, two previews side by side,
// its round icon, author and user count). The themes are fetched anew each time the view is built; a
// list that cannot be fetched leaves the bar alone on the screen.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Backend/ThemePaperModel.hpp"
#include "Common/NavSuperView.hpp"
#include "Common/SuperCollectionView.hpp"

class ThemePaperView;
using ThemePaperViewPtr = std::shared_ptr<ThemePaperView>;

class ThemePaperView : public UIView {
public:
    static constexpr const char* kTitle = "主题桌面";
    static constexpr const char* kCellId = "ThemePaperCell";
    static constexpr const char* kHeaderId = "ThemePaperHeader";
    static constexpr const char* kFooterId = "ThemePaperFooter";
    static constexpr CGFloat kHeaderHeight = 30;
    static constexpr CGFloat kFooterHeight = 48;

    using SelectedBlock = std::function<void(
        const NSIndexPath& indexPath, const std::string& themeTitle, const std::string& themeIcon,
        const std::string& themeAuthor, std::int32_t themeUserNum,
        const std::vector<std::string>& themeInsidePreviewArr,
        const std::vector<std::string>& themeDownloadArr, const ThemePaperModelListPtr& themeIconListMuArr)>;

    // initWithFrame: builds the bar, then asks for the themes.
    static ThemePaperViewPtr initWithFrame(const CGRect& frame);
    using UIView::UIView;

    void createNavView();
    void getListData();
    // Builds the list the first time; reloads it afterwards.
    void createListView();

    // The size of one preview for a view of this width, in single precision.
    static CGSize itemSizeForWidth(CGFloat width);

    NavSuperViewPtr navView;
    SuperCollectionViewPtr collectionV;
    ThemePaperModelListPtr listMuArr;
    SelectedBlock tapThemePaperCellDidSelectedBlock;

private:
    UICollectionViewCellPtr configureCell(UICollectionView& cv, const NSIndexPath& indexPath);
    UICollectionReusableViewPtr configureSupplementary(UICollectionView& cv, const std::string& kind,
                                                       const NSIndexPath& indexPath);
    void didSelect(UICollectionView& cv, const NSIndexPath& indexPath);
    ThemePaperModelPtr themeAt(NSInteger section) const;
};
