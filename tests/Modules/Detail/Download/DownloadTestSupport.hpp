/*
 * Runs a test's backend inside the process and records what the code under test asks of it. POST
 * requests are answered from one map and GET requests from another, while a third counts both
 * kinds by path. The server's handlers and the test body share these maps, so one mutex guards
 * them. Setting up clears process-wide state first, then registers the routes, starts the server,
 * points the backend address at it and shows the host. Tearing down stops the server before that
 * state is cleared again, so no handler works on it halfway.
 */
#pragma once
// Fixtures of the download tests: the shell's fresh installation with a host screen in the key window,
// a loopback backend (download address, failure record, favourite) that also serves the media files,
// photo access granted unless a test says otherwise, and helpers to find what the host shows.

#include <atomic>
#include <map>
#include <mutex>
#include <string>

#include "Backend/PublicUserInfo.hpp"
#include "Common/FileToolMgr.hpp"
#include "Detail/DownStatusView.hpp"
#include "Detail/PhotoDetailViewModel.hpp"
#include "Foundation/BuildSettings.hpp"
#include "Foundation/Scenario.hpp"
#include "Graphics/CGImage.hpp"
#include "Graphics/UIImage.hpp"
#include "Media/ImgMgr.hpp"
#include "Support/ShellTestSupport.hpp"
#include "Network/WebImageManager.hpp"
#include "Photos/PHAsset.hpp"
#include "Photos/PHPhotoLibrary.hpp"
#include "Platform/Network/LoopbackServer.hpp"
#include "SDKs/Ads/ABUAdSDKManager.hpp"
#include "SDKs/Ads/AdScenario.hpp"
#include "Support/MediaFixtures.hpp"

class DownloadTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        Scenario::clear();
        PHPhotoLibrary::resetSharedPhotoLibrary();
        AdSDKLog::clear();
        ABUAdSDKManager::reset();
        WebImageManager::shared().imageCache().clearMemory();
        usePhotos("granted");
        // Matches any path. One without a prepared answer gets code 0 and no data, so calls a test
        // does not care about are not refused.
        server.server.Post(".*", [this](const httplib::Request& request, httplib::Response& response) {
            // Counted before the lock below is taken: count() locks the same mutex, which is not
            // recursive, so calling it under the lock would deadlock.
            count(request.path);
            std::string body;
            {
                std::lock_guard lock(mutex);
                body = answers.count(request.path) ? answers[request.path] : std::string(R"({"code":0})");
            }
            response.set_content(body, "application/json");
        });
        server.server.Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
            count(request.path);
            // The wait comes before the lock. Holding the mutex at the gate would block the test's
            // own calls to hitsOf() and serveFile().
            if (request.path == "/img/slow.png") server.holdAtGate();
            std::lock_guard lock(mutex);
            // An unserved path ends in a 404 but has already been counted, so hitsOf() includes
            // failed fetches too.
            if (!files.count(request.path)) {
                response.status = 404;
                return;
            }
            response.set_content(files[request.path], contentType(request.path));
        });
        server.start();
        BuildSettings::setBackendOverride(server.url(""));

        host = std::make_shared<UIViewController>();
        show(host);
        loader = std::make_shared<UIView>(host->view()->bounds());
        host->view()->addSubview(loader);
        loader->setHidden(true);
    }
    void TearDown() override {
        // Handlers capture this fixture, so they must be finished first. The drain further down
        // then runs what is still queued on the main loop.
        server.stop();
        ImgMgr::setAlbumPermissionAlertPresenter(nullptr);
        RunLoop::main().drain();
        WebImageManager::shared().imageCache().clearMemory();
        PHPhotoLibrary::resetSharedPhotoLibrary();
        Scenario::clear();
        BuildSettings::setBackendOverride("");
        ShellTest::TearDown();
    }

    // Photo access as an earlier launch left it; a refusal's alert is cancelled at once.
    void usePhotos(const char* access, nlohmann::json ads = nullptr) {
        nlohmann::json scenario = {{"photos", {{"access", access}, {"asked", true}}}};
        // With no ads given the key is left out altogether, rather than passed on as a null.
        if (!ads.is_null()) scenario["ads"] = ads;
        Scenario::set(scenario);
        ImgMgr::setAlbumPermissionAlertPresenter(
            [](const ImgMgr::AlbumPermissionAlert& alert) { alert.cancel(); });
    }

    static std::string contentType(const std::string& path) {
        if (path.ends_with(".png")) return "image/png";
        if (path.ends_with(".mp4")) return "video/mp4";
        return "application/octet-stream";
    }
    void count(const std::string& path) {
        std::lock_guard lock(mutex);
        ++hits[path];
    }
    int hitsOf(const std::string& path) {
        std::lock_guard lock(mutex);
        // Looks the path up before indexing, so asking about an unknown path gives 0 without
        // adding an entry.
        return hits.count(path) ? hits[path] : 0;
    }
    void serveFile(const std::string& path, const std::string& bytes) {
        std::lock_guard lock(mutex);
        files[path] = bytes;
    }
    void answer(const std::string& path, const nlohmann::json& body) {
        std::lock_guard lock(mutex);
        answers[path] = body.dump();
    }
    // The download endpoint answers with a video address on this server.
    void answerVideo(const std::string& mediaPath) {
        // This gives out the address alone. Unless serveFile() is called with the same path, the
        // movie request that follows gets a 404.
        answer(kDownloadPath, {{"code", 0}, {"data", {{"videoUrl", server.url(mediaPath)}}}});
    }

    // A small picture's PNG.
    static std::string pictureBytes() {
        auto bitmap = CGImage::create(40, 60);
        for (int y = 0; y < 60; ++y) {
            // The stride is in bytes and may exceed 40 pixels' worth, so the row is found on the
            // byte pointer before the cast.
            auto* row = reinterpret_cast<std::uint32_t*>(bitmap->data() + y * bitmap->stride());
            for (int x = 0; x < 40; ++x) row[x] = 0xff2040c0u;
        }
        bitmap->markDirty();
        return UIImagePNGRepresentation(UIImage::imageWithCGImage(bitmap)).value_or("");
    }
    // A one-second clip with sound, encoded once per run.
    static std::string clipBytes() {
        // The static is filled by the first call. The bytes are read before the temporary folder
        // goes, and a failed encoding is reported in that first test alone while later ones get
        // the same bytes.
        static const std::string bytes = [] {
            TempDir dir;
            const std::string path = (dir / "clip.mp4").string();
            EXPECT_EQ(media_fixtures::makeClip(path, {.seconds = 1, .audio = true}), "");
            return readFile(path);
        }();
        return bytes;
    }

    static std::vector<PHAssetPtr> assets() {
        std::vector<PHAssetPtr> out;
        const auto result = PHAsset::fetchAssetsWithOptions(std::nullopt);
        for (std::size_t i = 0; i < result.count(); ++i) out.push_back(result.objectAtIndex(i));
        return out;
    }

    // The views of a kind directly in the host view.
    template <class View>
    std::vector<std::shared_ptr<View>> shown() const {
        // Subclasses match too, hidden views are skipped, and views nested deeper are not
        // searched.
        std::vector<std::shared_ptr<View>> out;
        for (const auto& sub : host->view()->subviews())
            if (auto view = std::dynamic_pointer_cast<View>(sub); view && !view->isHidden())
                out.push_back(view);
        return out;
    }
    // The texts of the status toasts in the host view, each with its icon's success flag.
    std::vector<std::pair<std::string, bool>> toasts() const {
        std::vector<std::pair<std::string, bool>> out;
        // Toasts and pop-ups share one class; a status label marks the former, a content view the
        // latter.
        for (const auto& view : shown<DownStatusView>())
            if (view->statusLab) out.emplace_back(view->statusLab->text(), view->statusSuccess);
        return out;
    }
    std::vector<DownStatusViewPtr> popUps() const {
        std::vector<DownStatusViewPtr> out;
        for (const auto& view : shown<DownStatusView>())
            if (view->statusContentV) out.push_back(view);
        return out;
    }

    static std::string folder(const char* name) {
        return stringByAppendingPathComponent(FileToolMgr::getSearchWallpapersPathInDocument(), name);
    }

    static constexpr const char* kDownloadPath = "/liveWallpaper/download.do";
    static constexpr const char* kFailRecordPath = "/dynamic-wallpaper-api/downloadFail/record.do";

    // Declared before the maps, so destroyed after them; the stop in TearDown() is what keeps
    // handlers from outliving the maps.
    LoopbackServer server;
    std::mutex mutex;
    std::map<std::string, int> hits;
    std::map<std::string, std::string> files;
    std::map<std::string, std::string> answers;
    UIViewControllerPtr host;
    UIViewPtr loader;
};
