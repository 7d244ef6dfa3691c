#pragma once
// The font page's content: the title bar "字体" and a list of eight fonts, each with its preview, its
// name and an "安装" button. Pressing one pretends to install the font: a spinner for 1.5 s, then
// "安装成功", and the page's title, every name and every button are drawn in that font. Nothing is
// installed, fetched or stored; the choice dies with the page.

#include <memory>
#include <string>
#include <vector>

#include "Categories/SortSuperView.hpp"
#include "Common/SuperCollectionView.hpp"
#include "Personalisation/FontModel.hpp"

class FontView;
using FontViewPtr = std::shared_ptr<FontView>;

class FontView : public SortSuperView {
public:
    static constexpr const char* kTitle = "字体";
    static constexpr const char* kCellId = "FontViewCellId";
    static constexpr const char* kInstallTitle = "安装";
    static constexpr const char* kInstalledTitle = "已安装";
    static constexpr const char* kInstalledToast = "安装成功";
    static constexpr double kInstallDuration = 1.5;
    // Tags of the install buttons: kInstallTagBase + the entry's index.
    static constexpr long kInstallTagBase = 100;

    static FontViewPtr initWithFrame(const CGRect& frame);
    using SortSuperView::SortSuperView;

    SuperCollectionViewPtr collectionV;
    std::vector<FontModelPtr> dataListMuArr;
    std::vector<std::string> fontNameArr;
    // The entry applied last; meaningful once isAleradyInstalled is set.
    NSInteger installBtnTag = 0;
    bool isAleradyInstalled = false;

    void createUIInFontView();
    void createFontTopView();
    // Reloads the list when it exists, else builds it.
    void createFontViewUIWithRefresh();
    void requestNetData();
    void tapDownBtnAction(UIButton& button);

private:
    CGFloat itemWidth() const;
    CGFloat previewHeight() const;
    UICollectionViewCellPtr fontCell(UICollectionView& collectionView, const NSIndexPath& indexPath);
};
