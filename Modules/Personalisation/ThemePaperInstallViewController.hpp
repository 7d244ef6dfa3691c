#pragma once
// The icon installer: the picked icons of a theme become web clips of one configuration profile in
// Documents, served by the installer's own file server on 127.0.0.1 (the profile alone) and opened in
// a Safari sheet; closing the sheet hands over to the Settings page of downloaded profiles.

#include <memory>
#include <string>

#include "Backend/ThemePaperModel.hpp"
#include "Network/FileServer.hpp"
#include "Personalisation/ThemePaperInstallView.hpp"
#include "UIKit/SFSafariViewController.hpp"
#include "UIKit/UIViewController.hpp"

class ThemePaperInstallViewController;
using ThemePaperInstallViewControllerPtr = std::shared_ptr<ThemePaperInstallViewController>;

class ThemePaperInstallViewController : public UIViewController, public SFSafariViewControllerDelegate {
public:
    static constexpr const char* kEvent = "UmengThemeEvent";
    static constexpr const char* kGroupEvent = "UmengThemeGroupEvent";
    static constexpr const char* kNothingPicked = "请选择需要安装的图标";
    static constexpr const char* kInstallFailed = "安装失败，请稍后重试";
    static constexpr const char* kTutorialTitle = "主题图标安装教程";

    ThemePaperInstallViewController() = default;
    ~ThemePaperInstallViewController() override;

    // Set by the detail before the push.
    NSInteger listSelectedType = 0;
    std::string themeTitle;
    ThemePaperModelListPtr themeIconListMuArr = std::make_shared<ThemePaperModelList>();
    std::string themeDownStr;

    ThemePaperInstallViewPtr installV;
    std::unique_ptr<FileServer> webServer;

    // "<display name>.mobileconfig", and the profile's display name "<display name>的桌面图标描述文件".
    static std::string profileFileName();
    static std::string profileDisplayName();
    // Where the profile is written: Documents/<profileFileName()>.
    static std::string profilePath();
    // "http://localhost:<port>/" and the file name percent-encoded with the URL-query set.
    std::string profileAddress() const;
    // The profile text for the current selection, with new identifiers; icons from the web-image
    // memory cache only.
    std::string buildProfile() const;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    void tapBackBtnAction();
    void tapAllSelectedBtnAction(UIButton& button);
    void tapInstallBtnAction();
    void tapWatchTutorialBtn();
    void tapNowInstallBtnAction();
    // Creates the server the first time, starts it when it is not running; true when it runs.
    bool startConsructServer();

    void safariViewControllerDidFinish(SFSafariViewController& controller) override;
};
