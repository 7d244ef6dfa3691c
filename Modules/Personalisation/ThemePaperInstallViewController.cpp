/*
 * Turns the picked icons into a configuration profile and lets a Safari sheet fetch it over HTTP
 * from the app itself. The install view holds the selection; the controller binds the view's
 * buttons, owns the file server and reads the selection only when a tap needs it. The install
 * button opens the pop-up, and the pop-up's own install button closes it, writes the profile,
 * checks the server and presents the sheet, in that order. The written path, the single served
 * name and the address all come from profileFileName(), so they have to change together.
 */
#include "Personalisation/ThemePaperInstallViewController.hpp"

#include "Common/Html5ViewController.hpp"
#include "Common/NSStringCategoryNSString.hpp"
#include "Common/QVAnalysisMgr.hpp"
#include "Common/SVProgressHUDCategory.hpp"
#include "Common/ToolMgr.hpp"
#include "Foundation/AppContainer.hpp"
#include "Foundation/BuildSettings.hpp"
#include "Foundation/NSStringUtils.hpp"
#include "Foundation/NSUUID.hpp"
#include "Foundation/SystemLog.hpp"
#include "Foundation/WeakSelf.hpp"
#include "Network/WebImageManager.hpp"
#include "Personalisation/ChangeAppIconMgr.hpp"
#include "UIKit/UIApplication.hpp"
#include "UIKit/UIColor.hpp"
#include "UIKit/UINavigationController.hpp"

namespace {

// The range is tested on the double before the cast, because converting a value that int cannot
// hold is undefined. A setting of 70000 or -1 gives 8090, and so does NaN, which fails both
// comparisons.
int serverPort() {
    const double port = BuildSettings::number("themeInstallServerPort", 8090);
    return port >= 0 && port <= 65535 ? int(port) : 8090;
}

}  // namespace

// The server lives as long as the screen. The pointer is still null when the view was never
// loaded.
ThemePaperInstallViewController::~ThemePaperInstallViewController() {
    if (webServer) webServer->stop();
}

std::string ThemePaperInstallViewController::profileFileName() {
    return ToolMgr::getAppDisplayName() + ".mobileconfig";
}

std::string ThemePaperInstallViewController::profileDisplayName() {
    return ToolMgr::getAppDisplayName() + "的桌面图标描述文件";
}

// This folder is also the root handed to the file server, so a file written here is found at "/"
// plus its name.
std::string ThemePaperInstallViewController::profilePath() {
    return stringByAppendingPathComponent(AppContainer::documentsPath(), profileFileName());
}

// Takes the port from the server once there is one and from the settings before that. The display
// name may hold spaces or Chinese characters that a URL cannot carry as they are: "My App" ends
// the address with "My%20App.mobileconfig".
std::string ThemePaperInstallViewController::profileAddress() const {
    const int port = webServer ? webServer->port() : serverPort();
    return "http://localhost:" + std::to_string(port) + "/" +
           stringByAddingPercentEncodingWithAllowedCharacters(profileFileName(),
                                                              NSCharacterSet::URLQueryAllowedCharacterSet());
}

// The theme properties are read here to build the view, so they must be set before the view loads.
// The view comes first because the bindings below reach into its buttons.
void ThemePaperInstallViewController::viewDidLoad() {
    view()->setBackgroundColor(UIColor::whiteColor());
    installV = ThemePaperInstallView::initWithFrame(view()->bounds(), listSelectedType, themeTitle,
                                                    themeIconListMuArr, themeDownStr);
    view()->addSubview(installV);
    // The controller owns the view, and the view owns its buttons with their actions. A strong
    // capture would close that circle, and the destructor that stops the server would never run.
    auto weak = weakOf(this);
    auto bind = [weak](const UIButtonPtr& button, void (ThemePaperInstallViewController::*action)()) {
        button->addTarget(
            [weak, action](UIControl&) {
                if (auto self = weak.lock()) ((*self).*action)();
            },
            UIControlEventTouchUpInside);
    };
    bind(installV->navView->navSuperBackBtn, &ThemePaperInstallViewController::tapBackBtnAction);
    bind(installV->installBtn, &ThemePaperInstallViewController::tapInstallBtnAction);
    bind(installV->watchTutorialBtn, &ThemePaperInstallViewController::tapWatchTutorialBtn);
    bind(installV->nowInstallBtn, &ThemePaperInstallViewController::tapNowInstallBtnAction);
    // Bound apart from the others because its action needs the button itself to flip its state.
    // The cast holds since this target is added to a UIButton alone.
    installV->allSelectedBtn->addTarget(
        [weak](UIControl& control) {
            if (auto self = weak.lock()) self->tapAllSelectedBtnAction(static_cast<UIButton&>(control));
        },
        UIControlEventTouchUpInside);
    // The result is ignored here: a failed start is tried again when the screen appears and once
    // more before the Safari sheet opens.
    startConsructServer();
}

// Covers the return from a pushed page such as the tutorial; a server that still runs is left as
// it is.
void ThemePaperInstallViewController::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    startConsructServer();
}

// May be called at any time and as often as needed. The object is created once, so the port
// setting is read only then, while a later call can still start a server that has stopped or
// failed.
bool ThemePaperInstallViewController::startConsructServer() {
    if (!webServer) {
        webServer = std::make_unique<FileServer>(AppContainer::documentsPath(), serverPort());
        // The profile alone, never cached: a newer profile is never masked by an older one.
        webServer->serveNamedFilesOnly({profileFileName()});
        webServer->setCacheMaxAge(0);
    }
    if (webServer->isRunning()) return true;
    std::string error;
    if (webServer->start(&error)) return true;
    SystemLog::write("The theme installer's server did not start: " + error);
    return false;
}

void ThemePaperInstallViewController::tapBackBtnAction() {
    if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

// The flip comes first, so selectAll() receives the new state: a tap on the unselected button
// passes true and picks everything.
void ThemePaperInstallViewController::tapAllSelectedBtnAction(UIButton& button) {
    button.setSelected(!button.isSelected());
    installV->selectAll(button.isSelected());
}

// An empty selection ends here with a message, before the click is counted and before the pop-up
// is built.
void ThemePaperInstallViewController::tapInstallBtnAction() {
    if (installV->selectedMuArr.empty()) {
        SVProgressHUDCategory::SVProgressHUDShowRoundRectMsg(kNothingPicked, view());
        return;
    }
    QVAnalysisMgr::qvUmengClickEvent(kEvent, "点击安装次数");
    installV->creatShowInstallPopView();
}

void ThemePaperInstallViewController::tapWatchTutorialBtn() {
    QVAnalysisMgr::qvUmengClickEvent(kGroupEvent, "点击先看教程次数");
    installV->tapCloseBtnAction();
    auto page = std::make_shared<Html5ViewController>();
    page->setTitle(kTutorialTitle);
    page->requestUrl = BuildSettings::string("themeTutorialUrl");
    if (auto navigation = navigationController()) navigation->pushViewController(page, true);
}

// Adds one payload per selected entry, in selection order, and wraps them in a group. The cache
// key is the address after judgeChineseHandleWithStr, so it has to match the form under which the
// picture was loaded. Nothing is downloaded here, and an entry whose picture is not in memory
// still gets its payload. Three icons use four new UUIDs: one each and one for the group.
std::string ThemePaperInstallViewController::buildProfile() const {
    std::vector<std::string> payloads;
    auto& cache = WebImageManager::shared().imageCache();
    for (const auto& entry : installV->selectedEntries()) {
        const std::string iconURL = NSStringCategoryNSString::judgeChineseHandleWithStr(entry->appIcon);
        const std::string icon =
            ChangeAppIconMgr::iconTextForImage(cache.imageFromMemoryCacheForKey(iconURL));
        payloads.push_back(ChangeAppIconMgr::createOneAppConfigWithIcon(
            icon, true, entry->appName, NSUUID::UUIDString(), entry->appBundleId, entry->appUrl));
    }
    return ChangeAppIconMgr::addConfigIntoGroupWithConfigs(payloads, profileDisplayName(),
                                                           NSUUID::UUIDString());
}

void ThemePaperInstallViewController::tapNowInstallBtnAction() {
    QVAnalysisMgr::qvUmengClickEvent(kGroupEvent, "点击马上安装次数");
    installV->tapCloseBtnAction();
    // Checked again on the entries, because selectedEntries() skips indexes that name none: with
    // "7" picked in a list of four, selectedMuArr is not empty but this is.
    if (installV->selectedEntries().empty()) return;
    const bool written = ChangeAppIconMgr::writeProfile(buildProfile(), profilePath());
    // Only our own server may be handed to Safari: a foreign one on the port would answer otherwise.
    if (!written || !startConsructServer()) {
        SVProgressHUDCategory::SVProgressHUDShowRoundRectMsg(kInstallFailed, view());
        return;
    }
    auto safari = SFSafariViewController::initWithURL(profileAddress());
    // Set before the sheet is presented, so that its closing reaches
    // safariViewControllerDidFinish().
    safari->delegate = std::static_pointer_cast<SFSafariViewControllerDelegate>(sharedOf(this));
    presentViewController(safari, true);
}

// Runs when the user closes the sheet, whether or not the profile was downloaded in it.
void ThemePaperInstallViewController::safariViewControllerDidFinish(SFSafariViewController&) {
    UIApplication::sharedApplication().openURL(BuildSettings::string("profilesPageUrl"), {}, nullptr);
}
