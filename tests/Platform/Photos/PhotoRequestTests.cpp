/*
 * Exercises requests that hand out media: images, video assets and Live Photos, together with
 * saving an image to the album. A test adds an asset through a change block, issues a request and
 * records each answer along with the thread and queue it came on. Answers due on the main queue
 * need the main run loop to be turned while waiting, whereas those from a background queue can be
 * awaited through a promise. Sizes are checked against the target, the content mode and the resize
 * mode.
 */
#include <cstdlib>
#include <filesystem>
#include <mutex>

#include <gtest/gtest.h>

#include "LivePhotoFixtures.hpp"
#include "Photos/PHAsset.hpp"
#include "Photos/PHImageManager.hpp"
#include "Photos/PHLivePhoto.hpp"
#include "Photos/UIImageWriteToSavedPhotosAlbum.hpp"
#include "PhotosTestSupport.hpp"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

const std::string kIdentifier = "1F2E3D4C-5B6A-4978-8A9B-0C1D2E3F4A5B";

// One call of an image callback. The image is null when the request failed, and the reason is then
// in the info.
struct ImageAnswer {
    UIImagePtr image;
    json info;
    AnswerPlace place;
};

class PhotoRequestTest : public PhotosTest {
protected:
    // Returns the newest image, since a fetch without options lists the oldest first. The change
    // is checked with EXPECT because the ASSERT macros cannot be used in a function that returns a
    // value.
    PHAssetPtr addImage(int width, int height) {
        fixtures::StillOptions options;
        options.width = width;
        options.height = height;
        const auto path = write("photo.jpg", fixtures::jpeg(options));
        EXPECT_TRUE(change([path] {
                        PHAssetChangeRequest::creationRequestForAssetFromImageAtFileURL(
                            NSURL::fileURLWithPath(path));
                    }).success);
        return PHAsset::fetchAssetsWithMediaType(PHAssetMediaTypeImage, std::nullopt).lastObject();
    }

    // Collects every answer of an image request; waits until `expected` have come.
    std::vector<ImageAnswer> requestImage(const PHAssetPtr& asset, CGSize target, PHImageContentMode mode,
                                          const std::optional<PHImageRequestOptions>& options,
                                          std::size_t expected) {
        // The callback shares ownership of the list and the mutex. An answer that comes after this
        // function has returned still writes to live memory.
        auto answers = std::make_shared<std::vector<ImageAnswer>>();
        auto mutex = std::make_shared<std::mutex>();
        PHImageManager::defaultManager().requestImageForAsset(
            asset, target, mode, options, [answers, mutex](UIImagePtr image, const json& info) {
                // Answers may come from a background queue while the main thread reads the list,
                // so both sides take the lock.
                std::lock_guard lock(*mutex);
                answers->push_back({image, info, AnswerPlace::here()});
            });
        // Turns the main run loop while waiting. Blocking here instead would keep answers meant
        // for the main queue from ever being delivered.
        RunLoop::main().waitFor([&] {
            std::lock_guard lock(*mutex);
            return answers->size() >= expected;
        });
        // Runs what is still queued on the main loop, so that one answer too many shows up in the
        // caller's count.
        RunLoop::main().drain();
        std::lock_guard lock(*mutex);
        return *answers;
    }
};

TEST_F(PhotoRequestTest, OpportunisticRequestsAnswerTwiceOnTheMainQueueDegradedFirst) {
    const auto asset = addImage(400, 200);
    PHImageRequestOptions options;
    options.deliveryMode = PHImageRequestOptionsDeliveryModeOpportunistic;
    options.resizeMode = PHImageRequestOptionsResizeModeFast;
    const auto answers = requestImage(asset, {200, 200}, PHImageContentModeAspectFit, options, 2);
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_TRUE(answers[0].info[PHImageResultIsDegradedKey].get<bool>());
    EXPECT_FALSE(answers[1].info[PHImageResultIsDegradedKey].get<bool>());
    // Both answers carry the same request ID, which is how a caller can tell that they belong
    // together.
    EXPECT_EQ(answers[0].info[PHImageResultRequestIDKey], answers[1].info[PHImageResultRequestIDKey]);
    for (const auto& answer : answers) EXPECT_TRUE(answer.place.mainThread);
    // Stops here when an image is missing, because the next lines read through both pointers.
    ASSERT_TRUE(answers[0].image && answers[1].image);
    EXPECT_LT(answers[0].image->size().width, answers[1].image->size().width);
    // Fitting 400 by 200 into 200 by 200 takes the smaller of the scales 0.5 and 1, which gives
    // 200 by 100.
    EXPECT_EQ(answers[1].image->size(), (CGSize{200, 100}));
}

TEST_F(PhotoRequestTest, HighQualityRequestsAnswerOnceOffTheMainQueueAtTheFittedSize) {
    const auto asset = addImage(400, 200);
    // For a target of 100 by 100 the scales are 0.25 and 0.5. Fit takes the smaller and gives 100
    // by 50, while fill takes the larger and gives 200 by 100 without cropping. A target larger
    // than the image does not enlarge it, and resize mode None ignores the target.
    const struct {
        CGSize target;
        PHImageContentMode mode;
        PHImageRequestOptionsResizeMode resize;
        CGSize expected;
    } cases[] = {
        {{100, 100}, PHImageContentModeAspectFit, PHImageRequestOptionsResizeModeExact, {100, 50}},
        {{100, 100}, PHImageContentModeAspectFill, PHImageRequestOptionsResizeModeExact, {200, 100}},
        {{1000, 1000}, PHImageContentModeAspectFit, PHImageRequestOptionsResizeModeExact, {400, 200}},
        {PHImageManagerMaximumSize,
         PHImageContentModeAspectFit,
         PHImageRequestOptionsResizeModeExact,
         {400, 200}},
        {{100, 100}, PHImageContentModeAspectFit, PHImageRequestOptionsResizeModeNone, {400, 200}},
    };
    for (const auto& c : cases) {
        PHImageRequestOptions options;
        options.deliveryMode = PHImageRequestOptionsDeliveryModeHighQualityFormat;
        options.resizeMode = c.resize;
        options.networkAccessAllowed = true;
        const auto answers = requestImage(asset, c.target, c.mode, options, 1);
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_FALSE(answers[0].place.mainThread);
        EXPECT_EQ(answers[0].place.queueLabel, PHImageManager::kQueueLabel);
        ASSERT_TRUE(answers[0].image);
        EXPECT_EQ(answers[0].image->size(), c.expected) << c.target.width << " mode " << c.mode;
    }
}

TEST_F(PhotoRequestTest, SynchronousRequestsAnswerOnceBeforeReturning) {
    const auto asset = addImage(40, 40);
    PHImageRequestOptions options;
    options.synchronous = true;
    int calls = 0;
    // The counter is captured by reference and read without any waiting. This holds only because a
    // synchronous request finishes its callback before it returns.
    PHImageManager::defaultManager().requestImageForAsset(
        asset, {20, 20}, PHImageContentModeAspectFit, options, [&](UIImagePtr image, const json& info) {
            ++calls;
            EXPECT_TRUE(image);
            EXPECT_FALSE(info[PHImageResultIsDegradedKey].get<bool>());
        });
    EXPECT_EQ(calls, 1);
}

TEST_F(PhotoRequestTest, ARequestForAnAssetWhoseFileIsGoneAnswersOnceWithAnError) {
    const auto asset = addImage(40, 40);
    // The file is removed behind the library's back, so the asset is still known but cannot be
    // read.
    fs::remove(asset->photoFilePath());
    const auto answers = requestImage(asset, {20, 20}, PHImageContentModeAspectFit, std::nullopt, 1);
    // Default options can bring two answers, a degraded one and a final one. A failure brings only
    // one, so a caller must not wait for a second.
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_FALSE(answers[0].image);
    EXPECT_TRUE(answers[0].info.contains(PHImageErrorKey));
}

TEST_F(PhotoRequestTest, ALivePhotoFromTwoFilesAnswersOnceOnTheMainQueueWithTheInfoKeys) {
    const auto still = write("IMG.JPG", fixtures::jpeg(kIdentifier));
    const auto movie = write("IMG.MOV", fixtures::movie(kIdentifier));
    const auto other = write("OTHER.MOV", fixtures::movie(std::string("OTHER")));
    // Either order of the two files works here, unlike in a creation request, where the paired
    // video has to come first.
    const struct {
        const char* name;
        std::vector<std::string> files;
        bool assembled;
    } cases[] = {
        {"movie first", {movie, still}, true}, {"still first", {still, movie}, true},
        {"mismatched", {other, still}, false}, {"one file", {still}, false},
        {"two stills", {still, still}, false},
    };
    for (const auto& c : cases) {
        std::vector<NSURL> urls;
        for (const auto& f : c.files) urls.push_back(NSURL::fileURLWithPath(f));
        std::vector<std::pair<PHLivePhotoPtr, json>> answers;
        std::vector<AnswerPlace> places;
        // The lists need no lock, as the callback runs on the main thread, the same one that waits
        // below.
        PHLivePhoto::requestLivePhotoWithResourceFileURLs(urls, nullptr, {375, 812},
                                                          PHImageContentModeAspectFit,
                                                          [&](PHLivePhotoPtr livePhoto, const json& info) {
                                                              answers.emplace_back(livePhoto, info);
                                                              places.push_back(AnswerPlace::here());
                                                          });
        EXPECT_TRUE(answers.empty()) << "never answers before returning";
        ASSERT_TRUE(RunLoop::main().waitFor([&] { return !answers.empty(); })) << c.name;
        RunLoop::main().drain();
        ASSERT_EQ(answers.size(), 1u) << c.name;
        EXPECT_TRUE(places[0].mainThread);
        const auto& [livePhoto, info] = answers[0];
        EXPECT_TRUE(info.contains(PHLivePhotoInfoCancelledKey)) << c.name;
        // The fallback of 1 makes a missing key fail the check, so the key has to be present and
        // 0.
        EXPECT_EQ(info.value(PHLivePhotoInfoIsDegradedKey, 1), 0) << c.name;
        EXPECT_EQ(livePhoto != nullptr, c.assembled) << c.name;
        // There is either a Live Photo or an error, never both and never neither.
        EXPECT_EQ(info.contains(PHLivePhotoInfoErrorKey), !c.assembled) << c.name;
        if (livePhoto) {
            EXPECT_EQ(livePhoto->contentIdentifier(), kIdentifier);
            // The paths lead to the files that were passed in, each in its proper role whichever
            // came first in the list.
            EXPECT_EQ(livePhoto->photoPath(), still);
            EXPECT_EQ(livePhoto->videoPath(), movie);
            // The size is that of the still, 8 by 6, and not the requested 375 by 812.
            EXPECT_EQ(livePhoto->size(), (CGSize{8, 6}));
        }
    }
}

TEST_F(PhotoRequestTest, SaveToAlbumAddsAPhotoAndAnswersOnTheLibraryQueue) {
    auto bitmap = CGImage::create(30, 20);
    const auto image = UIImage::imageWithCGImage(bitmap);
    for (const char* access : {"granted", "denied"}) {
        TempDir freshHome;
        // Each access word needs its own home, or the granted answer of the first round would be
        // remembered in the second.
        ASSERT_TRUE(AppContainer::setup(freshHome.path().string()));
        Scenario::set({{"photos", {{"access", access}}}});
        std::promise<std::pair<std::optional<NSError>, AnswerPlace>> done;
        UIImageWriteToSavedPhotosAlbum(image,
                                       [&](const UIImagePtr& saved, const std::optional<NSError>& error) {
                                           // The callback gets back the very image object that was
                                           // passed in, also when saving failed.
                                           EXPECT_EQ(saved, image);
                                           done.set_value({error, AnswerPlace::here()});
                                       });
        // Blocking the main thread is possible only because the answer comes on the library's own
        // queue. An answer sent to the main queue would never arrive here.
        const auto [error, place] = done.get_future().get();
        EXPECT_EQ(place.queueLabel, PHPhotoLibrary::kQueueLabel);
        EXPECT_FALSE(place.mainThread);
        const bool granted = std::string(access) == "granted";
        EXPECT_EQ(error.has_value(), !granted) << access;
        const auto assets = PHPhotoLibrary::sharedPhotoLibrary()->store().fetch({});
        ASSERT_EQ(assets.size(), granted ? 1u : 0u);
        if (granted) {
            EXPECT_EQ(assets[0].pixelWidth, 30);
            EXPECT_EQ(assets[0].pixelHeight, 20);
            // The bitmap has no file of its own, so the library chooses the format and stores a
            // JPEG.
            EXPECT_EQ(fs::path(assets[0].photoFile).extension(), ".JPG");
        }
    }
    UIImageWriteToSavedPhotosAlbum(image, nullptr);  // no completion: nothing to call
}

// A real clip from the ffmpeg command line, for what needs decoding.
std::string makeClip(const fs::path& folder, const std::string& filter = "") {
    // Makes one second of plain red at 64 by 112 and 15 frames per second, and returns its path,
    // or an empty string when the command fails. It needs ffmpeg with libx264 on the search path.
    // The filter text goes in before the output options, and the quotes keep a path with spaces in
    // one piece.
    const auto path = (folder / "clip.mp4").string();
    const std::string command =
        "ffmpeg -nostdin -loglevel error -y -f lavfi -i color=c=red:s=64x112:r=15:d=1 " + filter +
        " -pix_fmt yuv420p -c:v libx264 '" + path + "'";
    return std::system(command.c_str()) == 0 ? path : "";
}

TEST_F(PhotoRequestTest, VideoAssetsGiveAFileAssetWhosePathEndsTheSandboxToken) {
    const auto clip = makeClip(files.path());
    ASSERT_FALSE(clip.empty());
    ASSERT_TRUE(change([clip] {
                    PHAssetChangeRequest::creationRequestForAssetFromVideoAtFileURL(
                        NSURL::fileURLWithPath(clip));
                }).success);
    const auto video = PHAsset::fetchAssetsWithMediaType(PHAssetMediaTypeVideo, std::nullopt).firstObject();
    ASSERT_TRUE(video);
    EXPECT_EQ(video->pixelWidth(), 64u);
    EXPECT_EQ(video->pixelHeight(), 112u);
    EXPECT_NEAR(video->duration(), 1.0, 0.1);
    // The stored file takes its extension from the source, in capitals: clip.mp4 becomes a file
    // ending in .MP4.
    EXPECT_EQ(fs::path(video->videoFilePath()).extension(), ".MP4");

    std::promise<std::tuple<AVAssetPtr, json, AnswerPlace>> done;
    PHVideoRequestOptions options;
    options.version = PHVideoRequestOptionsVersionOriginal;
    options.deliveryMode = PHVideoRequestOptionsDeliveryModeMediumQualityFormat;
    PHImageManager::defaultManager().requestAVAssetForVideo(
        video, options, [&](AVAssetPtr asset, const json& info) {
            done.set_value({asset, info, AnswerPlace::here()});
        });
    const auto [asset, info, place] = done.get_future().get();
    EXPECT_FALSE(place.mainThread);
    ASSERT_TRUE(asset);
    const auto token = info.value(PHImageFileSandboxExtensionTokenKey, std::string());
    // The path is the last field of the token, after the final semicolon. A missing token is read
    // as an empty string and fails the comparison.
    EXPECT_EQ(token.substr(token.rfind(';') + 1), video->videoFilePath());
    // The answer is typed as a general asset, so the cast has to succeed before its URL can be
    // compared with the stored file.
    auto urlAsset = std::dynamic_pointer_cast<AVURLAsset>(asset);
    ASSERT_TRUE(urlAsset);
    EXPECT_EQ(urlAsset->URL(), video->videoFilePath());

    // The frame of a video asset is grabbed off the main thread, answered on the main queue.
    const auto answers = requestImage(video, {32, 32}, PHImageContentModeAspectFit, std::nullopt, 2);
    ASSERT_EQ(answers.size(), 2u);
    ASSERT_TRUE(answers[1].image);
    // Fitting 64 by 112 into 32 by 32 takes the smaller scale, 32 / 112 or about 0.286. The width
    // becomes 18.3, which ends as 18, and the height 32.
    EXPECT_EQ(answers[1].image->size(), (CGSize{18, 32}));
    EXPECT_TRUE(answers[1].place.mainThread);
}

// Asking for the video of a photo still brings an answer, so a caller that waits is not left
// hanging. It carries an error and no sandbox token, as there is no file to open.
TEST_F(PhotoRequestTest, VideoRequestsForPhotosAnswerWithoutAnAsset) {
    const auto photo = addImage(10, 10);
    std::promise<std::pair<AVAssetPtr, json>> done;
    PHImageManager::defaultManager().requestAVAssetForVideo(photo, std::nullopt,
                                                            [&](AVAssetPtr asset, const json& info) {
                                                                done.set_value({asset, info});
                                                            });
    const auto [asset, info] = done.get_future().get();
    EXPECT_FALSE(asset);
    EXPECT_TRUE(info.contains(PHImageErrorKey));
    EXPECT_FALSE(info.contains(PHImageFileSandboxExtensionTokenKey));
}

}  // namespace
