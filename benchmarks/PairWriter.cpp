#include "PairWriter.hpp"

#include <filesystem>

#include "AVFoundation/AVAsset.hpp"
#include "AVFoundation/AVAssetImageGenerator.hpp"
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
    auto asset = AVURLAsset::URLAssetWithURL(source);
    auto generator = AVAssetImageGenerator::assetImageGeneratorWithAsset(asset);
    generator->appliesPreferredTrackTransform = true;
    generator->requestedTimeToleranceBefore = kCMTimeZero;
    generator->requestedTimeToleranceAfter = kCMTimeZero;
    const CMTime duration = asset->duration();
    CGImageRef cover = generator->copyCGImageAtTime(
        CMTimeMakeWithSeconds(CMTimeGetSeconds(duration) / 2, duration.timescale));
    if (!cover) return false;
    auto png = encodePNG(cover);
    const std::string coverPath = stillPath + ".cover.png";
    if (!png || !writeFileAtomically(coverPath, *png)) return false;
    const std::string identifier = NSUUID::UUIDString();
    const bool still = JPEG(coverPath).write(stillPath, identifier);
    std::filesystem::remove(coverPath, ec);
    const auto movie = QuickTimeMov(source).quickTimeWrite(moviePath, identifier);
    return still && movie != QuickTimeMovResult::Failed;
}
