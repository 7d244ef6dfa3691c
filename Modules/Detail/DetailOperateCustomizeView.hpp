#pragma once
// The overlay of every full-screen wallpaper page: a translucent strip with favourite, preview, share
// and download, and the author's avatar with the "By: %@" line below it at the right edge. Hosts
// attach their own actions to the four buttons.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "UIKit/UIButton.hpp"
#include "UIKit/UIImageView.hpp"
#include "UIKit/UILabel.hpp"
#include "UIKit/UIView.hpp"

class DetailOperateCustomizeView;
using DetailOperateCustomizeViewPtr = std::shared_ptr<DetailOperateCustomizeView>;

class DetailOperateCustomizeView : public UIView {
public:
    static constexpr CGFloat kStripWidth = 320;
    static constexpr CGFloat kCellWidth = 80;
    static constexpr CGFloat kCellHeight = 57;
    static constexpr CGFloat kAvatarSize = 20;
    // The older column layout: the download cell's bottom above the view's bottom (on a tall screen),
    // and the gap between two cells of the column.
    static constexpr CGFloat kColumnBottom = 142;
    static constexpr CGFloat kColumnBottomTall = 176;
    static constexpr CGFloat kColumnGap = 32;

    // A missing author name shows as "(null)", as the platform formats a nil object.
    static DetailOperateCustomizeViewPtr initWithFrame(const CGRect& frame, bool isLivePaper,
                                                       NSInteger cellIndex, const std::string& headerImgUrl,
                                                       const std::optional<std::string>& authorNameStr);
    DetailOperateCustomizeView(const CGRect& frame, bool isLivePaper, NSInteger cellIndex,
                               std::string headerImgUrl, std::optional<std::string> authorNameStr);

    // Lifts the author row, and the strip with it, above a bottom banner of that height.
    void paperGetBannerSuccessReLayoutWithBannerMaxHeight(float bannerHeight);

    // The older layout: builds the elements anew (what the view showed goes) as a column of cells at
    // the right edge, favourite at the top and download lowest, with light grey labels and no strip
    // behind them; the author row stays where the strip layout has it. With isLivePaper the view's own
    // handlers serve the buttons. The hosts build the strip; nothing in the application calls this.
    void deprectedCreateOperateBtnWithIsLivePaper(bool isLivePaper);
    bool isColumnLayout() const { return columnLayout_; }

    // The view's own handlers (wired only for a live paper).
    std::function<void(bool selected, NSInteger cellIndex)> tapCollectBtnBlock;
    std::function<void(bool previewing)> tapPreviewBtnBlock;
    std::function<void(NSInteger cellIndex)> tapShareBtnBlock;
    std::function<void(NSInteger cellIndex)> tapDownBtnBlock;

    bool isLivePaper = false;
    NSInteger cellIndex = 0;
    std::string headerImgUrl;
    std::optional<std::string> authorNameStr;

    UIViewPtr operateContentV;
    UIButtonPtr collectBtn;
    UIButtonPtr collectContentBtn;
    UILabelPtr collectLab;
    UIButtonPtr previewBtn;
    UIImageViewPtr previewIV;
    UILabelPtr previewLab;
    UIButtonPtr shareBtn;
    UIImageViewPtr shareIV;
    UILabelPtr shareLab;
    UIButtonPtr downloadBtn;
    UIImageViewPtr downloadIV;
    UILabelPtr downLab;
    UILabelPtr authorNameLab;
    UIImageViewPtr authorHeadIV;
    UIImageViewPtr tapPreviewLivePhotoIV;

    void layoutSubviews() override;

    void tapCollectBtnAction(UIButton& sender);
    void tapPreviewBtnAction();
    void tapShareBtnAction();
    void tapDownBtnAction();
    void tapPreviewLivePhotoIVInGR();

private:
    void createOperateBtnWithIsLivePaper(bool live);
    // Makes every element, with the cells' labels in labelColour, and attaches the own handlers for a
    // live paper.
    void buildElements(const UIColorPtr& labelColour, bool live);
    void layoutColumn();
    // Icons and labels inside their cells, the same in both layouts.
    void layoutCellContents();
    void viewUIHidden(bool hidden);
    void createPreviewView();
    void layoutOperateViews();

    CGFloat bannerHeight_ = 0;
    bool columnLayout_ = false;
};
