#pragma once
// Exporting an asset or a composition to a new file with a preset: video re-encoded as H.264 (laid out
// by the video composition when there is one, else the first video track with its transform kept),
// audio mixed and encoded as AAC, or samples copied with the passthrough preset (file assets only).
// Output frames fall on the grid of the video composition's frame duration, or of the track's
// nominal frame rate. Runs on a thread of its own; the completion handler is called there.
//
// Every preset but passthrough re-encodes, whatever the source: a movie that already fits a sized
// preset's box is encoded again at its own size (never enlarged), and its sound mixed and encoded
// again, exactly as a larger one would be apart from the scaling. Nothing is ever stream-copied under
// a sized preset, so what an export gives does not depend on what the source happens to be.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "AVFoundation/AVComposition.hpp"
#include "AVFoundation/AVMediaFormat.hpp"
#include "Foundation/NSError.hpp"

enum class AVAssetExportSessionStatus { Unknown, Waiting, Exporting, Completed, Failed, Cancelled };

class AVAssetExportSession;
using AVAssetExportSessionPtr = std::shared_ptr<AVAssetExportSession>;

class AVAssetExportSession : public std::enable_shared_from_this<AVAssetExportSession> {
public:
    // nullptr for an unknown preset.
    static AVAssetExportSessionPtr exportSessionWithAsset(const AVAssetPtr& asset,
                                                          const std::string& presetName);
    static std::vector<std::string> allExportPresets();
    ~AVAssetExportSession();

    const AVAssetPtr& asset() const { return asset_; }
    const std::string& presetName() const { return preset_; }
    // The file types this preset can write for this asset.
    std::vector<AVFileType> supportedFileTypes() const;

    std::string outputURL;  // a file path or "file://" URL
    AVFileType outputFileType;
    bool shouldOptimizeForNetworkUse = false;
    // Zero: no limit.
    long long fileLengthLimit = 0;
    // Invalid duration: the whole asset.
    CMTimeRange timeRange{kCMTimeZero, kCMTimeInvalid};
    AVMutableVideoCompositionPtr videoComposition;
    AVMutableAudioMixPtr audioMix;

    // Starts the export. The handler runs once, on the export's own thread, after the status became
    // Completed, Failed or Cancelled. A file already at outputURL makes the export fail, as on the
    // platform; callers delete it first.
    void exportAsynchronouslyWithCompletionHandler(std::function<void()> handler);
    void cancelExport();

    AVAssetExportSessionStatus status() const;
    std::optional<NSError> error() const;
    // 0..1.
    float progress() const;

    AVAssetExportSession(AVAssetPtr asset, std::string preset);

private:
    void run();
    void finish(AVAssetExportSessionStatus status, std::optional<NSError> error);

    AVAssetPtr asset_;
    std::string preset_;
    mutable std::mutex mutex_;
    AVAssetExportSessionStatus status_ = AVAssetExportSessionStatus::Unknown;
    std::optional<NSError> error_;
    std::atomic<float> progress_{0};
    std::atomic<bool> cancelled_{false};
    std::function<void()> handler_;
};
