#pragma once
// Writes the movie half of a Live Photo pair: the source's picture re-encoded as H.264, its audio
// copied, a timed-metadata track marking the still-image time and the content identifier in the
// movie's metadata, in the QuickTime layout that photo libraries read. Also reads both back.
// When the sound cannot be copied (or a source of several tracks has none), the movie is written
// again with no second track at all, never with an unconverted copy of the picture in its place:
// two video tracks, one of them without the rotation, are not one Live Photo.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <vector>

#include "AVFoundation/AVMediaFormat.hpp"
#include "AVFoundation/AVMetadataItem.hpp"
#include "AVFoundation/CMTime.hpp"
#include "Foundation/CGGeometry.hpp"
#include "Graphics/CGImage.hpp"

class AVURLAsset;
using AVURLAssetPtr = std::shared_ptr<AVURLAsset>;

// The three ways a movie write can end.
enum class QuickTimeMovResult {
    // The first attempt succeeded; the source's first audio track was copied when it has one.
    Written,
    // The first attempt failed (sound that cannot be copied, or several tracks and none of them
    // sound); the movie was written again with the picture and the still-image time only.
    WrittenWithoutSecondTrack,
    // Neither attempt wrote a movie; nothing is left at the destination.
    Failed,
};

class QuickTimeMov;
using QuickTimeMovPtr = std::shared_ptr<QuickTimeMov>;

class QuickTimeMov {
public:
    explicit QuickTimeMov(std::string path);
    static QuickTimeMovPtr initWithPath(const std::string& path) {
        return std::make_shared<QuickTimeMov>(path);
    }

    // The source movie file.
    std::string path;
    // The still-image-time sample's range: 0/1000 s lasting 200/3000 s.
    const CMTimeRange dummyTimeRange;

    // The source, opened on first use and kept; nullptr when the file cannot be opened.
    AVURLAssetPtr asset();

    // Set before writing to have the write's own decode keep the cover: the frame shown at this time,
    // upright, the picture AVAssetImageGenerator gives for it with zero tolerances, without decoding
    // the source a second time. coverReady, when set, receives it once on the writing queue as soon
    // as it is known, so that it can be encoded while the rest of the movie is written.
    std::optional<CMTime> coverTime;
    std::function<void(CGImageRef)> coverReady;
    // The cover after a write (nullptr when no frame could be kept).
    CGImageRef coverImage() const;

    // Writes the movie at destination, blocking the caller until the file is complete (on the main
    // thread it keeps serving the run loop in half-second steps). Runs an attempt with the audio track
    // and, when that fails, a second one without any second track.
    QuickTimeMovResult quickTimeWrite(const std::string& destination, const std::string& assetIdentifier);
    // One attempt; true when a complete movie was written. A failed attempt leaves no file.
    bool packageWrite(const std::string& destination, const std::string& assetIdentifier,
                      bool isHasAudioTrack);

    // The movie-level item that carries the identifier, and the timed item that marks the still.
    static AVMetadataItem metadataFor(const std::string& assetIdentifier);
    static AVMetadataItem metadataForStillImageTime();
    // H.264 at the given size.
    static AVOutputSettings videoSettings(CGSize size);

    // Read from the movie at `path` (our own reader over the QuickTime atoms):
    // the movie-level QuickTime metadata items;
    std::vector<AVMetadataItem> metadata();
    // the value of "com.apple.quicktime.content.identifier" in moov/meta, when present;
    std::optional<std::string> readAssetIdentifier();
    // the presentation time of the "com.apple.quicktime.still-image-time" sample of a 'mebx' track.
    std::optional<CMTime> readStillImageTime();

    struct CoverCapture;

private:
    AVURLAssetPtr asset_;
    std::shared_ptr<CoverCapture> cover_;
    bool assetTried_ = false;
};

// The has-audio flag the Live Photo callers pass on: true only for a first-attempt write.
inline bool QuickTimeMovWroteFirstAttempt(QuickTimeMovResult result) {
    return result == QuickTimeMovResult::Written;
}
