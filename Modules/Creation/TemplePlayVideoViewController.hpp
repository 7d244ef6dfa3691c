#pragma once
// The template preview: the template's cover at once, the package installed when missing (download
// into Documents/"TempleDes" and unpacking into the template's folder), then the preview movie in a
// loop with the back button, "制作同款" (to the photo import) and the author credit.

#include <functional>
#include <memory>
#include <string>

#include "Media/VideoPlayView.hpp"
#include "UIKit/UIButton.hpp"
#include "UIKit/UIImageView.hpp"
#include "UIKit/UILabel.hpp"
#include "UIKit/UIViewController.hpp"

class TemplePlayVideoViewController;
using TemplePlayVideoViewControllerPtr = std::shared_ptr<TemplePlayVideoViewController>;

class TemplePlayVideoViewController : public UIViewController {
public:
    static constexpr const char* kPageName = "模板视频播放页";
    static constexpr const char* kInstallFailedToast = "下载失败";

    using DownloadCompletion = std::function<void(const std::string& filePath, const NSError* error)>;
    using UnzipCompletion = std::function<void(bool success, const std::string& folder)>;

    TemplePlayVideoViewController() = default;
    ~TemplePlayVideoViewController() override;

    std::string videoPreviewURL;
    std::string videoCoverBg;
    std::string unzipVideoPath;
    std::string fileName;
    // Empty when the pusher installed the package itself.
    std::string downloadVideoSrc;

    UIImageViewPtr bgIv;
    VideoPlayViewPtr playVideoView;
    UIButtonPtr backBtn;
    UIButtonPtr nowMakeBtn;
    UILabelPtr makerLab;
    UIViewPtr lottieLoadingView;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    void createPreviewUI();
    void executeDownload(const std::string& url, DownloadCompletion completionBlock);
    void unzipDownloadFileWithZipFilePath(const std::string& zipFilePath, const std::string& unzipFilePath,
                                          UnzipCompletion completionBlock);
    void configUIInPlayVideo();
    void tapBackBtnAction();
    void tapNowMakeBtnAction();
    void pushTempleDesMakeVC();

    // The author credit (the setting templeMakerLabel).
    static std::string makerLabelText();

private:
    void createBackBtn();
    void installFailed();
};
