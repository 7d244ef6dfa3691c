#pragma once
// Covers of secret live wallpapers: the small picture a list shows in the item's place, and the
// detail's full-size cover in three variants with its "观看视频解锁" button. The host wires the tap
// target and removes the cover once the item is unlocked.

#include <memory>

#include "UIKit/CAGradientLayer.hpp"
#include "UIKit/UIButton.hpp"
#include "UIKit/UIImageView.hpp"
#include "UIKit/UIView.hpp"

class PhotoDetailCustomView;
using PhotoDetailCustomViewPtr = std::shared_ptr<PhotoDetailCustomView>;

class PhotoDetailCustomView : public UIView {
public:
    static constexpr const char* kPulseKey = "changeBtnSize";
    static constexpr const char* kStreakKey = "changeShinneIVPosition";

    // The list cover: "secret_bg_img<index>" (lists pass index % 3 + 1), without a frame.
    static UIImageViewPtr showPrleviewSecretViewWithIndex(NSInteger index);

    static PhotoDetailCustomViewPtr initWithFrame(const CGRect& frame) {
        return std::make_shared<PhotoDetailCustomView>(frame);
    }
    explicit PhotoDetailCustomView(const CGRect& frame);

    UIViewPtr secretCovertV;
    UIImageViewPtr topIV;
    UIButtonPtr dodoRadaduBtn;     // the visible unlock button
    UIButtonPtr responseEventBtn;  // the tap target over it; the host adds its action
    UIImageViewPtr shinneIV;
    std::shared_ptr<CAGradientLayer> gradientLayer;
    int secretIndex = 0;

    // Builds the subviews once and styles them for variant 0, 1 or 2; other values only stop the
    // animations.
    void createSecretViewWithIsShow(bool isShow, NSInteger secretIndex);
    // Sweeps the streak along the top of a tap target of that size.
    void addPositionKeyFrameAnimationWithBtnSize(const CGSize& size);

    void layoutSubviews() override;

private:
    void buildSubviews();
    void addPulse();
    void layoutButtons();

    CGSize buttonSize_{263, 50};
    CGFloat bottomGap_ = 79;
    CGFloat tallBottomGap_ = 113;
};
