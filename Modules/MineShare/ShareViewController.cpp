/*
 * Connects the share sheet's buttons to the senders and the photo album. Loading the view builds
 * the sheet from shareImgStr and binds its buttons; each send or save then asks the sheet for the
 * rendered card. Saving, disliking and reporting end in a status card, and the hiding of that card
 * closes the screen, whereas a send leaves it open.
 */
#include "MineShare/ShareViewController.hpp"

#include "Foundation/BuildSettings.hpp"
#include "Foundation/DispatchQueue.hpp"
#include "Foundation/NSUserDefaults.hpp"
#include "Foundation/WeakSelf.hpp"
#include "Media/ImgMgr.hpp"
#include "MineShare/ShareMgr.hpp"

void ShareViewController::viewDidLoad() {
    view()->setBackgroundColor(UIColor::whiteColor());
    createUIInShareVC();
}

void ShareViewController::createUIInShareVC() {
    shareView = ShareCustomizeView::initWithFrameShareImgStr(view()->bounds(), shareImgStr);
    view()->addSubview(shareView);

    auto weak = weakOf(this);
    // The flag is ignored, so a failed save closes the screen as well. The capture is weak because
    // this screen owns the sheet that owns the block; a strong one would keep both alive forever.
    shareView->shareStatusViewHiddenBlock = [weak](bool) {
        if (auto self = weak.lock()) self->dismissViewControllerAnimated(true);
    };
    auto bind = [weak](const UIButtonPtr& button, void (ShareViewController::*action)()) {
        // The handler outlives this call, so it copies the weak pointer and the member pointer
        // instead of referring to bind's own variables.
        button->addTarget(
            [weak, action](UIControl&) {
                if (auto self = weak.lock()) ((*self).*action)();
            },
            UIControlEventTouchUpInside);
    };
    // The buttons exist at this point because the sheet was built in full by its factory.
    bind(shareView->wechatBtn, &ShareViewController::tapWechatBtnAction);
    bind(shareView->wechatCircleFriendBtn, &ShareViewController::tapWechatCircleFriendBtnAction);
    bind(shareView->qqBtn, &ShareViewController::tapQqBtnAction);
    bind(shareView->qqCircleFriendBtn, &ShareViewController::tapQqCircleFriendBtnAction);
    bind(shareView->saveBtn, &ShareViewController::tapSaveBtnAction);
    bind(shareView->dislikeBtn, &ShareViewController::tapDislikeBtnAction);
    bind(shareView->illegalBtn, &ShareViewController::tapIllegalBtnAction);
}

void ShareViewController::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    NSUserDefaults::standardUserDefaults().setBool(true, kComingShareVCUserDefault);
}

// Undoes what viewWillAppear() set; without this the stored flag would stay true after the screen
// has gone.
void ShareViewController::viewWillDisappear(bool animated) {
    UIViewController::viewWillDisappear(animated);
    NSUserDefaults::standardUserDefaults().setBool(false, kComingShareVCUserDefault);
}

void ShareViewController::tapWechatBtnAction() {
    tapWechatShareWithType(true);
}
void ShareViewController::tapWechatCircleFriendBtnAction() {
    tapWechatShareWithType(false);
}

void ShareViewController::tapWechatShareWithType(bool isSession) {
    ShareMgr::tapWechatShareWithType(isSession, shareView->executeCombineShareImg());
}

void ShareViewController::tapQqBtnAction() {
    ShareMgr::shareToQQWithImg(shareView->executeCombineShareImg());
}

void ShareViewController::tapQqCircleFriendBtnAction() {
    ShareMgr::shareToQZoneWithImg(shareView->executeCombineShareImg());
}

void ShareViewController::tapSaveBtnAction() {
    auto weak = weakOf(this);
    ImgMgr::saveImgToAlbumWithImg(shareView->executeCombineShareImg(),
                                  [weak](const UIImagePtr& image, const std::optional<NSError>& error) {
                                      // The completion may not arrive on the main thread, and the
                                      // status card touches views, so the work is queued there.
                                      // Image and error are copied because the queued block runs
                                      // after this callback has returned.
                                      DispatchQueue::main()->async([weak, image, error] {
                                          if (auto self = weak.lock())
                                              self->imageDidFinishSavingWithError(image, error);
                                      });
                                  });
}

void ShareViewController::imageDidFinishSavingWithError(const UIImagePtr&,
                                                        const std::optional<NSError>& error) {
    shareView->createShareStatus(error ? ShareStatusKind::SaveFailed : ShareStatusKind::Saved);
}

void ShareViewController::tapDislikeBtnAction() {
    shareView->createShareStatusWithIsSave(false);
}
void ShareViewController::tapIllegalBtnAction() {
    shareView->createShareStatusWithIsSave(false);
}

// Needs a screen already owned by a shared_ptr, since shared_from_this() throws otherwise. The
// cast turns the base pointer back into this class, which is the one that implements the login
// delegate.
void ShareViewController::initQQApp() {
    auto self = std::dynamic_pointer_cast<ShareViewController>(shared_from_this());
    loginOAuth = TencentOAuth::initWithAppId(BuildSettings::string("qqAppId"), "", self);
    if (loginOAuth) loginOAuth->redirectURI = "";
}
