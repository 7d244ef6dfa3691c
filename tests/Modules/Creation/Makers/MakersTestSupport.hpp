#pragma once
// Fixtures of the makers' screen tests: a fresh installation with photo access granted, a photo library
// seeded by the test (clips made with FFmpeg, flat-colour photos), and a navigation controller in the
// key window onto which a test pushes the screen it drives.

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "Foundation/NSDate.hpp"
#include "Foundation/NSUUID.hpp"
#include "Foundation/Scenario.hpp"
#include "Graphics/UIImage.hpp"
#include "Media/ImgMgr.hpp"
#include "Photos/LivePhotoPairReader.hpp"
#include "Photos/PHAsset.hpp"
#include "Photos/PHPhotoLibrary.hpp"
#include "Support/MediaFixtures.hpp"
#include "Support/ShellTestSupport.hpp"
#include "UIKit/UINavigationController.hpp"

class MakersTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        Scenario::set({{"photos", {{"access", "granted"}, {"asked", true}}}});
        PHPhotoLibrary::resetSharedPhotoLibrary();
    }
    void TearDown() override {
        // Let writers and library answers still under way end before the home goes.
        RunLoop::main().waitFor([] { return !ImgMgr::isBuildingLivePhoto(); }, 30);
        RunLoop::main().drain();
        navigation.reset();
        ShellTest::TearDown();
        PHPhotoLibrary::resetSharedPhotoLibrary();
        Scenario::clear();
    }

    // A clip of the pattern, made once per test folder and name.
    std::string clip(const std::string& name, media_fixtures::ClipSettings settings = {}) {
        const auto path = home.path() / ("fixture-" + name);
        if (!std::filesystem::exists(path)) {
            const std::string failure = media_fixtures::makeClip(path.string(), settings);
            EXPECT_EQ(failure, "") << name;
        }
        return path.string();
    }

    // A flat-colour image of that pixel size.
    static UIImagePtr solidImage(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        auto bitmap = CGImage::create(width, height);
        for (int y = 0; y < height; ++y) {
            auto* row = bitmap->data() + y * bitmap->stride();
            for (int x = 0; x < width; ++x) {
                row[4 * x + 0] = b;
                row[4 * x + 1] = g;
                row[4 * x + 2] = r;
                row[4 * x + 3] = 255;
            }
        }
        bitmap->markDirty();
        return UIImage::imageWithCGImage(bitmap);
    }

    // Adds a video of the recorded duration (seconds) dated `age` seconds before now; the file is a
    // real clip, so the video can be played and built from.
    void addVideo(double duration, double age, const std::string& file = {}) {
        NewPhotoAsset asset;
        asset.mediaType = PHAssetMediaTypeVideo;
        asset.creationDate = NSDate::date().timeIntervalSince1970() - age;
        asset.pixelWidth = 64;
        asset.pixelHeight = 112;
        asset.duration = duration;
        asset.video = PhotoAssetFileSource{file.empty() ? clip("video.mp4") : file, std::nullopt, false,
                                           "MP4", "clip.mp4"};
        add(asset);
    }
    void addPhoto(int width, int height, double age, std::uint8_t shade = 128) {
        addPhotoFile(width, height, age,
                     *UIImageJPEGRepresentation(solidImage(width, height, shade, 60, 200 - shade / 2), 0.9));
    }
    // A photo of these JPEG bytes, whose size is width × height.
    void addPhotoFile(int width, int height, double age, std::string jpeg) {
        NewPhotoAsset asset;
        asset.mediaType = PHAssetMediaTypeImage;
        asset.creationDate = NSDate::date().timeIntervalSince1970() - age;
        asset.pixelWidth = width;
        asset.pixelHeight = height;
        asset.photo = PhotoAssetFileSource{"", std::move(jpeg), false, "JPG", "photo.jpg"};
        add(asset);
    }
    static void add(NewPhotoAsset asset) {
        asset.localIdentifier = NSUUID::UUIDString() + "/L0/001";
        NSError error;
        ASSERT_TRUE(PHPhotoLibrary::sharedPhotoLibrary()->store().add({asset}, nullptr, &error))
            << error.localizedDescription;
    }
    static std::vector<PhotoAssetRecord> libraryAssets(std::optional<PHAssetMediaType> type = std::nullopt) {
        PhotoAssetQuery query;
        query.mediaType = type;
        return PHPhotoLibrary::sharedPhotoLibrary()->store().fetch(query);
    }
    static std::vector<PhotoAssetRecord> livePhotos() {
        PhotoAssetQuery query;
        query.requiredSubtypes = PHAssetMediaSubtypePhotoLive;
        return PHPhotoLibrary::sharedPhotoLibrary()->store().fetch(query);
    }
    static std::string cachedStillIdentifier() {
        const auto still = LivePhotoPairReader::inspectStillAtPath(
            stringByAppendingPathComponent(ImgMgr::filePath(), "IMG.JPG"));
        return still && still->contentIdentifier ? *still->contentIdentifier : std::string();
    }
    // Builds a pair of another build of the application in Caches from the clip "other.mp4" (made with
    // those settings), as a wallpaper download leaves it; true once the build has ended, with the
    // pair's content identifier (empty if the build failed) in `identifier` when one is given.
    bool buildOtherPair(std::string* identifier = nullptr, media_fixtures::ClipSettings settings = {}) {
        bool done = false;
        ImgMgr::loadVideoInFlashingPhotoWithVideoURL(
            NSURL::fileURLWithPath(clip("other.mp4", settings)),
            [&](const PHLivePhotoPtr& livePhoto, const nlohmann::json&, bool) {
                if (identifier) *identifier = livePhoto->contentIdentifier();
                done = true;
            },
            [&](bool) { done = true; });
        return settle([&] { return done; });
    }

    // A navigation controller in the key window with a plain root, and the screen pushed onto it.
    template <class Screen>
    std::shared_ptr<Screen> push(std::shared_ptr<Screen> screen) {
        if (!navigation) {
            navigation = std::make_shared<UINavigationController>(std::make_shared<UIViewController>());
            // As on the make tab, whose screens draw their own bars.
            navigation->setNavigationBarHidden(true);
            show(navigation);
        }
        navigation->pushViewController(screen, false);
        advance(0.5);
        return screen;
    }
    UIViewControllerPtr topScreen() const { return navigation ? navigation->topViewController() : nullptr; }

    // Runs the main loop until the condition holds: real time for the work on other threads, and the
    // manual clock moved on a tenth of a second at each turn for animations and delayed calls.
    bool settle(const std::function<bool()>& condition, double seconds = 60) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            if (RunLoop::main().waitFor(condition, 0.05)) break;
            advance(0.1);
        }
        RunLoop::main().drain();
        return condition();
    }

    std::shared_ptr<UINavigationController> navigation;
};
