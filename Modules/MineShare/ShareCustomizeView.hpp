#pragma once
// The share sheet: the wallpaper blurred behind a card (the wallpaper framed, a caption and the
// application's QR code) and a bottom sheet of share targets and actions. The card rendered is the
// image that goes out; a view made without an address only shows status cards.

#include <functional>
#include <memory>
#include <string>

#include "Graphics/UIImage.hpp"
#include "UIKit/UIButton.hpp"
#include "UIKit/UIImageView.hpp"
#include "UIKit/UILabel.hpp"
#include "UIKit/UIView.hpp"

class ShareCustomizeView;
using ShareCustomizeViewPtr = std::shared_ptr<ShareCustomizeView>;

// What a status card acknowledges.
enum class ShareStatusKind { Saved, SaveFailed, Feedback };

class ShareCustomizeView : public UIView {
public:
    static constexpr const char* kShareLine = "我发现一款好软件,长按扫码下载吧~";
    static constexpr const char* kQRCodeImageName = "shareapp_qrcode_img";
    static constexpr const char* kSavedText = "已保存到相册";
    static constexpr const char* kSaveFailedText = "保存失败";
    static constexpr const char* kFeedbackText = "已收到您的反馈";
    // Height over width of the card.
    static constexpr CGFloat kCardAspect = 1.4208695652173913;
    // Seconds a status card shows before it hides.
    static constexpr double kStatusSeconds = 1.0;
    // The narrowest width the card and the sheet are laid out at: on a narrower frame the whole view
    // is laid out at this width and scaled down onto the frame (the caption would wrap under the QR
    // box and the card reach under the sheet).
    static constexpr CGFloat kLayoutMinimumWidth = 375;

    // initWithFrame:shareImgStr: builds the whole sheet and starts loading the picture; the share
    // targets are enabled once it has arrived, or once its load has failed (the card then goes out
    // without it). The view covers frame on screen; bounds() is its layout.
    static ShareCustomizeViewPtr initWithFrameShareImgStr(const CGRect& frame,
                                                          const std::string& shareImgStr);
    // initWithFrame: builds nothing; such a view only shows status cards.
    static ShareCustomizeViewPtr initWithFrame(const CGRect& frame);
    explicit ShareCustomizeView(const CGRect& frame);

    // The card rendered at its size and the screen's scale. Kept once the picture has loaded or failed
    // to load, so every later send uses the same image; a card composed while it loads is returned but
    // not kept.
    UIImagePtr executeCombineShareImg();
    bool isPictureLoaded() const { return pictureLoaded_; }
    bool isPictureLoadFailed() const { return pictureFailed_; }

    // YES: the save acknowledgement, NO: the feedback one.
    void createShareStatusWithIsSave(bool isSave);
    void createShareStatus(ShareStatusKind kind);

    // Called with the card's save flag when a status card hides.
    std::function<void(bool isSave)> shareStatusViewHiddenBlock;

    std::string shareImgStr;
    UIImagePtr combineImg;

    UIImageViewPtr bgIV;
    UIViewPtr blurV;
    UIImageViewPtr shareIV;
    UIViewPtr shareIVCoerV;
    UILabelPtr shareLab;
    UIViewPtr shareAppQRCodeContentV;
    UIImageViewPtr shareAppQRCodeIV;

    UIViewPtr bottomContentV;
    UILabelPtr bottomTopLab;
    UIButtonPtr wechatBtn, wechatCircleFriendBtn, qqBtn, qqCircleFriendBtn;
    UIViewPtr lineV;
    UIButtonPtr saveBtn, dislikeBtn, illegalBtn;
    UILabelPtr saveLab, dislikeLab, illegalLab;

    UIViewPtr shareStatusCoverV;
    UIViewPtr shareContentV;
    UIImageViewPtr shareStatusTopIV;
    UILabelPtr shareStatusLab;

private:
    void createUIInShareView();
    void createShareImgView();
    void createBottomView();
    void pictureDidLoad();
    void pictureDidFail();
    void setShareTargetsEnabled(bool enabled);

    bool pictureLoaded_ = false;
    bool pictureFailed_ = false;
};
