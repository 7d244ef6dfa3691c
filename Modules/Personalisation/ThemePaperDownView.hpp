#pragma once
// The theme detail's screen: the title bar with "安装教程", the two detail previews side by side in a
// horizontal strip, the theme's icon, author and user count, and the download and install buttons.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Common/NavSuperView.hpp"
#include "UIKit/UIButton.hpp"
#include "UIKit/UIImageView.hpp"
#include "UIKit/UILabel.hpp"
#include "UIKit/UIScrollView.hpp"

class ThemePaperDownView;
using ThemePaperDownViewPtr = std::shared_ptr<ThemePaperDownView>;

class ThemePaperDownView : public UIView {
public:
    static constexpr const char* kTutorialTitle = "安装教程";
    static constexpr const char* kDownImageName = "theme_down_img";
    static constexpr const char* kInstallImageName = "theme_install_img";
    // The gap between the two previews.
    static constexpr CGFloat kPreviewGap = 4.5;
    static constexpr CGFloat kPreviewInset = 12.5;

    // initWithFrame:listSelectedType:previewType:themeTitle:themeIcon:themeAuthor:themeUserNum:themeInsideArr:
    static ThemePaperDownViewPtr initWithFrame(const CGRect& frame, NSInteger listSelectedType,
                                               NSInteger previewType, const std::string& themeTitle,
                                               const std::string& themeIcon, const std::string& themeAuthor,
                                               std::int32_t themeUserNum,
                                               const std::vector<std::string>& themeInsideArr);
    using UIView::UIView;

    // The preview size for a screen width: width × 223.5 / 375 by width × 444 / 375, single precision.
    static CGSize previewSizeForWidth(CGFloat width);

    NSInteger listSelectedType = 0;
    NSInteger previewType = 0;
    std::string themeTitle, themeIcon, themeAuthor;
    std::int32_t themeUserNum = 0;
    std::vector<std::string> themeInsideArr;

    NavSuperViewPtr navView;
    UIButtonPtr installTutorialBtn;
    UIScrollViewPtr previewScrollV;
    std::vector<UIImageViewPtr> previewIVs;
    UIImageViewPtr themeIconIV;
    UILabelPtr authorLab;
    UILabelPtr userNumLab;
    UIButtonPtr themeDownBtn;
    UIButtonPtr themeInstallBtn;

private:
    void createNavView();
    void createContent();
};
