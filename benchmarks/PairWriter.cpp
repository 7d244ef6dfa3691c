/*
 * Makes a still and a movie that share one freshly generated identifier. The movie writer gets the
 * time of the middle frame and a callback; the callback passes the image to two background tasks,
 * whose results come back through shared flags. The function waits for both tasks, deletes the
 * cover file and returns true only if every step succeeded.
 */
#include "PairWriter.hpp"

#include <atomic>
#include <filesystem>
#include <memory>

#include "AVFoundation/AVAsset.hpp"
#include "Foundation/DispatchQueue.hpp"
#include "Foundation/NSFileManager.hpp"
#include "Foundation/NSUUID.hpp"
#include "Graphics/UIImage.hpp"
#include "Media/JPEG.hpp"
#include "Media/QuickTimeMov.hpp"

bool writeLivePhotoPair(const std::string& source, const std::string& stillPath,
                        const std::string& moviePath) {
    std::error_code ec;
    std::filesystem::remove(stillPath, ec);
    std::filesystem::remove(moviePath, ec);
    const CMTime duration = AVURLAsset::URLAssetWithURL(source)->duration();
    const std::string identifier = NSUUID::UUIDString();
    const std::string coverPath = stillPath + ".cover.png";
    // As the application: the movie's own decode keeps the cover, and the still and the cover file
    // are written while the rest of the movie is encoded.
    auto stillWritten = std::make_shared<std::atomic<bool>>(false);
    auto coverWritten = std::make_shared<std::atomic<bool>>(false);
    auto group = std::make_shared<DispatchGroup>();
    QuickTimeMov writer(source);
    // Keeps the source's timescale: 3 seconds at timescale 600 give 1.5 seconds, value 900.
    writer.coverTime = CMTimeMakeWithSeconds(CMTimeGetSeconds(duration) / 2, duration.timescale);
    writer.coverReady = [=](const CGImageRef& image) {
        group->async(DispatchQueue::global(),
                     [=] { *stillWritten = JPEG::writeImage(image, stillPath, identifier); });
        group->async(DispatchQueue::global(), [=] {
            const auto png = encodePNG(image);
            *coverWritten = png && writeFileAtomically(coverPath, *png);
        });
    };
    const auto movie = writer.quickTimeWrite(moviePath, identifier);
    // Either task may outlast the encoder, so the flags are read after this wait.
    group->wait();
    std::filesystem::remove(coverPath, ec);
    return *stillWritten && *coverWritten && movie != QuickTimeMovResult::Failed;
}
