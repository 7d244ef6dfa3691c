#pragma once
// SFSafariViewController: the in-app Safari sheet drawn by our own layer. It records the hand-off,
// fetches its address through the HTTP client and shows the page in a web view; a configuration
// profile in the answer is offered for download as the system does, and an allowed one is kept under
// the home folder's Profiles/ for the Settings stand-in.

#include <memory>
#include <string>
#include <vector>

#include "Network/HTTPTask.hpp"
#include "UIKit/UIViewController.hpp"

class SFSafariViewController;
using SFSafariViewControllerPtr = std::shared_ptr<SFSafariViewController>;
class UIButton;
class UILabel;
class WKWebView;
struct HTTPResponse;
struct NSError;

class SFSafariViewControllerDelegate {
public:
    virtual ~SFSafariViewControllerDelegate() = default;
    // After the sheet has been dismissed by its "完成" button.
    virtual void safariViewControllerDidFinish(SFSafariViewController& controller) {}
};

class SFSafariViewController : public UIViewController {
public:
    static constexpr const char* kDoneTitle = "完成";
    static constexpr const char* kProfilePrompt = "此网站正尝试下载一个配置描述文件。你要允许吗？";
    static constexpr const char* kIgnoreTitle = "忽略";
    static constexpr const char* kAllowTitle = "允许";
    static constexpr const char* kLoadFailedTitle = "Safari浏览器无法打开该网页。";
    static constexpr const char* kProfileMIMEType = "application/x-apple-aspen-config";
    // The hand-off recorded for a profile answer: "profile-download:<bytes>:<address>".
    static constexpr const char* kProfileDownloadScheme = "profile-download";
    static constexpr CGFloat kBarHeight = 44;

    // initWithURL:
    explicit SFSafariViewController(std::string url);
    static SFSafariViewControllerPtr initWithURL(std::string url);
    ~SFSafariViewController() override;

    const std::string& URL() const { return url_; }
    std::weak_ptr<SFSafariViewControllerDelegate> delegate;

    // Where allowed profiles are kept: <home>/Profiles.
    static std::string downloadedProfilesFolder();
    // The file names kept there, sorted.
    static std::vector<std::string> downloadedProfiles();

    // What the sheet shows: the page's text, or the failure text; the profile prompt while it asks.
    std::string pageText() const;
    bool isShowingProfilePrompt() const;
    bool isLoading() const { return task_ != nullptr; }

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

private:
    void startLoading();
    void didReceive(const HTTPResponse* response, const NSError* error);
    void offerProfile(const std::string& bytes, const std::string& name);
    void answerProfile(bool allow);
    void done();

    std::string url_;
    HTTPTaskPtr task_;
    std::shared_ptr<WKWebView> webView_;
    std::shared_ptr<UIView> bar_;
    std::shared_ptr<UIButton> doneButton_;
    std::shared_ptr<UILabel> hostLabel_;
    std::shared_ptr<UILabel> failureLabel_;
    std::shared_ptr<UIView> prompt_;
    std::string profileBytes_, profileName_;
    bool finished_ = false;
};
