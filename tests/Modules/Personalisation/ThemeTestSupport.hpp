#pragma once
// Icon-theme fixtures: a loopback server with a theme list (its answer, a failing status or a
// truncated body chosen by the test) and pictures (PNG under /img/, a text that is no picture under
// /bad/, a failing status under /fail/), the settings pointed at it, and a fetch of the theme list
// that tells "no callback" apart from "not yet"; ThemeScreenTest adds a navigation controller in the
// key window, a finger and the photo library.

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Backend/NetDataMgr.hpp"
#include "Backend/SecondTabBarViewModel.hpp"
#include "Common/FileToolMgr.hpp"
#include "Common/UIBaseNavigationController.hpp"
#include "Detail/DownStatusView.hpp"
#include "Foundation/NSFileManager.hpp"
#include "Foundation/Scenario.hpp"
#include "Graphics/UIGraphics.hpp"
#include "Network/WebImageManager.hpp"
#include "Personalisation/ThemePaperDownViewController.hpp"
#include "Photos/PHAsset.hpp"
#include "Photos/PHPhotoLibrary.hpp"
#include "Platform/Network/LoopbackServer.hpp"
#include "Support/ShellTestSupport.hpp"
#include "UIKit/UICollectionView.hpp"
#include "UIKit/UITouch.hpp"

class ThemeTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        UIGraphicsBeginImageContextWithOptions({8, 8}, true, 1);
        png = *UIImagePNGRepresentation(UIGraphicsGetImageFromCurrentImageContext());
        UIGraphicsEndImageContext();
        backend.server.Get(R"(.*)", [this](const httplib::Request& request, httplib::Response& response) {
            answer(request, response);
        });
        backend.start();
        BuildSettings::setOverride("themeListUrl", backend.url("/themes/ThemeList.json"));
        BuildSettings::setOverride("themeInstallServerPort", "0");
        WebImageManager::shared().imageCache().clearMemory();
    }
    void TearDown() override {
        RunLoop::main().drain();
        backend.stop();
        WebImageManager::shared().imageCache().clearMemory();
        ShellTest::TearDown();
    }

    // A picture address of the server: /img/ gives a PNG.
    std::string picture(const std::string& name) const { return backend.url("/img/" + name); }

    // A theme object with two of each picture list and count app entries.
    nlohmann::json theme(const std::string& title, int count = 8) const {
        nlohmann::json icons = nlohmann::json::array();
        for (int i = 0; i < count; ++i)
            icons.push_back({{"appid", std::to_string(1000 + i)},
                             {"name", "应用" + std::to_string(i)},
                             {"icon", picture(title + "-icon-" + std::to_string(i) + ".png")},
                             {"bundleid", "org.example.app" + std::to_string(i)},
                             {"url", "app" + std::to_string(i) + "://"}});
        return {{"mainListName", title},
                {"headImg", picture(title + "-head.png")},
                {"mainListImg", {picture(title + "-main-1.png"), picture(title + "-main-2.png")}},
                {"insideListImg", {picture(title + "-inside-1.png"), picture(title + "-inside-2.png")}},
                {"downloadListImg", {picture(title + "-down-1.png"), picture(title + "-down-2.png")}},
                {"iconList", icons}};
    }
    void serveThemes(const nlohmann::json& themes) { setList(200, nlohmann::json{{"data", themes}}.dump()); }
    void setList(int status, std::string body, bool truncate = false) {
        std::lock_guard lock(mutex);
        listStatus = status;
        listBody = std::move(body);
        listTruncated = truncate;
    }
    std::vector<std::string> requested() {
        std::lock_guard lock(mutex);
        return paths;
    }
    std::string themeListCachePath() const { return FileToolMgr::getCacheFilePath() + "/ThemeList.json"; }

    // The themes one fetch hands over; nullopt when it ends without calling back. The block's one call
    // at most is checked after the fetch has completed and a later download has come back.
    std::optional<ThemePaperModelList> fetch() {
        int calls = 0;
        ThemePaperModelListPtr got;
        auto task =
            SecondTabBarViewModel::getThemeJsonDataWithCompleteBlock([&](ThemePaperModelListPtr themes) {
                ++calls;
                got = std::move(themes);
            });
        EXPECT_TRUE(task);
        if (!task) return std::nullopt;
        waitUntil([&] { return task->state() == HTTPTask::State::Completed; });
        bool sentinel = false;
        NetDataMgr::downloadToPath(picture("sentinel.png"), FileToolMgr::getCacheFilePath() + "/sentinel.png",
                                   nullptr, [&](const std::string&, const NSError*) { sentinel = true; });
        waitUntil([&] { return sentinel; });
        EXPECT_LE(calls, 1);
        if (calls == 0) return std::nullopt;
        EXPECT_TRUE(got);
        return got ? *got : ThemePaperModelList{};
    }

    LoopbackServer backend;
    std::string png;
    std::mutex mutex;
    int listStatus = 200;
    std::string listBody = R"({"data": []})";
    bool listTruncated = false;
    std::vector<std::string> paths;

private:
    void answer(const httplib::Request& request, httplib::Response& response) {
        std::lock_guard lock(mutex);
        paths.push_back(request.path);
        if (request.path == "/themes/ThemeList.json") {
            response.status = listStatus;
            if (listTruncated) {
                const std::string body = listBody;
                response.set_content_provider(body.size() + 100, "application/json",
                                              [body](size_t offset, size_t, httplib::DataSink& sink) {
                                                  if (offset >= body.size()) return false;
                                                  sink.write(body.data(), body.size());
                                                  return true;
                                              });
            } else {
                response.set_content(listBody, "application/json");
            }
        } else if (request.path.rfind("/img/", 0) == 0) {
            response.set_content(png, "image/png");
        } else if (request.path.rfind("/bad/", 0) == 0) {
            response.set_content("no picture", "image/png");
        } else {
            response.status = request.path.rfind("/fail/", 0) == 0 ? 500 : 404;
        }
    }
};

inline bool contains(const CGRect& outer, const CGRect& inner) {
    return inner.origin.x >= outer.origin.x && inner.origin.y >= outer.origin.y &&
           CGRectGetMaxX(inner) <= CGRectGetMaxX(outer) && CGRectGetMaxY(inner) <= CGRectGetMaxY(outer);
}

class ThemeScreenTest : public ThemeTest {
protected:
    void SetUp() override {
        ThemeTest::SetUp();
        Scenario::clear();
        PHPhotoLibrary::resetSharedPhotoLibrary();
    }
    void TearDown() override {
        if (navigation) navigation->popToRootViewControllerAnimated(false);
        advance(1);
        navigation.reset();
        RunLoop::main().drain();
        Scenario::clear();
        PHPhotoLibrary::resetSharedPhotoLibrary();
        ThemeTest::TearDown();
    }

    // A navigation controller in the key window with a plain root, then the screen pushed.
    void pushOnRoot(const UIViewControllerPtr& screen) {
        navigation =
            UIBaseNavigationController::initWithRootViewController(std::make_shared<UIViewController>());
        // The home tab under which these screens open keeps the system bar hidden.
        navigation->setNavigationBarHidden(true, false);
        show(navigation);
        navigation->pushViewController(screen, false);
        advance(1);
    }
    UIViewControllerPtr top() {
        advance(1);
        return navigation->topViewController();
    }
    // A finger on the middle of the item, as a user taps it.
    void tapItem(UICollectionView& collection, const NSIndexPath& indexPath) {
        window->layoutIfNeeded();
        auto attributes = collection.layoutAttributesForItemAtIndexPath(indexPath);
        ASSERT_TRUE(attributes);
        collection.scrollRectToVisible(attributes->frame, false);
        window->layoutIfNeeded();
        const CGPoint inWindow = collection.convertPointToView(
            {CGRectGetMidX(attributes->frame), CGRectGetMidY(attributes->frame)}, nullptr);
        window->handleTouch(UITouchPhase::Began, inWindow, now());
        window->handleTouch(UITouchPhase::Ended, inWindow, now());
        advance(0.5);
    }
    static void press(const UIButtonPtr& button) {
        ASSERT_TRUE(button);
        button->sendActionsForControlEvents(UIControlEventTouchUpInside);
    }
    static std::string toast() {
        return SVProgressHUD::isVisible() ? SVProgressHUD::sharedView()->statusLabel()->text() : "";
    }
    static std::vector<std::pair<std::string, std::string>> events() {
        std::vector<std::pair<std::string, std::string>> out;
        for (const auto& record : UmengAnalytics::recordedEvents())
            if (!record.eventId.empty()) out.emplace_back(record.eventId, record.label);
        return out;
    }
    static std::size_t photoCount() { return PHAsset::fetchAssetsWithOptions(std::nullopt).count(); }
    // The status toasts the screen shows, by text.
    static std::vector<std::string> statusToasts(const UIView& view) {
        std::vector<std::string> out;
        for (const auto& subview : view.subviews())
            if (auto status = std::dynamic_pointer_cast<DownStatusView>(subview))
                out.push_back(status->statusLab->text());
        return out;
    }

    // The first view under the window showing exactly this text, or with this identifier.
    UIViewPtr byText(const std::string& text) const {
        return find(window, [&](UIView& v) { return !v.isHidden() && v.displayedText() == text; });
    }
    UIViewPtr byId(const std::string& identifier) const {
        return find(window, [&](UIView& v) { return v.accessibilityIdentifier == identifier; });
    }
    // A finger lifted at once in the middle of the view.
    void tapView(const UIViewPtr& view) {
        ASSERT_TRUE(view);
        window->layoutIfNeeded();
        const CGRect b = view->bounds();
        const CGPoint p = view->convertPointToView({CGRectGetMidX(b), CGRectGetMidY(b)}, nullptr);
        window->handleTouch(UITouchPhase::Began, p, now());
        window->handleTouch(UITouchPhase::Ended, p, now());
        advance(0.5);
    }
    static UIViewPtr find(const UIViewPtr& root, const std::function<bool(UIView&)>& match) {
        if (!root) return nullptr;
        if (match(*root)) return root;
        for (const auto& subview : root->subviews())
            if (auto found = find(subview, match)) return found;
        return nullptr;
    }

    std::shared_ptr<ThemePaperDownViewController> detailFor(const nlohmann::json& theme, NSInteger index) {
        auto model = ThemePaperModel::initThemeWithObj(theme);
        auto detail = std::make_shared<ThemePaperDownViewController>();
        detail->listSelectType = index;
        detail->themeTitle = model->themeTitle;
        detail->themeIcon = model->themeIcon;
        detail->themeAuthor = model->themeAuthor;
        detail->themeUserNum = model->themeUserNum;
        detail->themeInsidePreviewArr = model->themeInsidePreviewArr;
        detail->themeDownloadArr = model->themeDownloadArr;
        detail->themeIconListMuArr = model->themeIconListMuArr;
        return detail;
    }

    UIBaseNavigationControllerPtr navigation;
};
