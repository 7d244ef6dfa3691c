#pragma once
// Assets: a movie file (AVURLAsset) or an edit of other assets' tracks (AVMutableComposition, in
// AVComposition.hpp), with their tracks: media type, natural size, preferred transform (from the
// display matrix), nominal frame rate, time range and format. A file asset is read once when made.

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "AVFoundation/AVMediaFormat.hpp"
#include "AVFoundation/AVMetadataItem.hpp"
#include "AVFoundation/CMTime.hpp"
#include "Foundation/CGGeometry.hpp"

using CMPersistentTrackID = std::int32_t;
inline constexpr CMPersistentTrackID kCMPersistentTrackID_Invalid = 0;

class AVAsset;
class AVAssetTrack;
using AVAssetPtr = std::shared_ptr<AVAsset>;
using AVAssetTrackPtr = std::shared_ptr<AVAssetTrack>;

class AVAssetTrack {
public:
    virtual ~AVAssetTrack() = default;

    CMPersistentTrackID trackID = kCMPersistentTrackID_Invalid;
    std::string mediaType;
    // For video: the picture size before the transform (the track header's size for QuickTime and
    // MPEG-4 files, so a movie encoded at an even size still reports its exact size).
    CGSize naturalSize{};
    CGAffineTransform preferredTransform = CGAffineTransformIdentity;
    float nominalFrameRate = 0;
    CMTimeScale naturalTimeScale = 0;
    CMTimeRange timeRange = kCMTimeRangeZero;
    // Bits per second, 0 when unknown.
    float estimatedDataRate = 0;
    bool enabled = true;
    std::vector<CMFormatDescriptionRef> formatDescriptions;
    std::weak_ptr<AVAsset> asset;

    // Where the samples are: the file and its stream index (file tracks only).
    std::string sourcePath;
    int streamIndex = -1;
};

class AVAsset : public std::enable_shared_from_this<AVAsset> {
public:
    virtual ~AVAsset() = default;

    virtual CMTime duration() const { return duration_; }
    const std::vector<AVAssetTrackPtr>& tracks() const { return tracks_; }
    std::vector<AVAssetTrackPtr> tracksWithMediaType(const std::string& mediaType) const;
    AVAssetTrackPtr trackWithTrackID(CMPersistentTrackID trackID) const;
    // Movie-level metadata items (QuickTime 'mdta' items of moov/meta).
    const std::vector<AVMetadataItem>& metadata() const { return metadata_; }
    // Whether the asset's media could be read at all.
    virtual bool isReadable() const { return readable_; }
    bool isPlayable() const { return isReadable(); }

    // The bounding size of the first video track after its transform; zero without video.
    CGSize uprightVideoSize() const;

protected:
    CMTime duration_ = kCMTimeZero;
    std::vector<AVAssetTrackPtr> tracks_;
    std::vector<AVMetadataItem> metadata_;
    bool readable_ = false;
};

class AVURLAsset;
using AVURLAssetPtr = std::shared_ptr<AVURLAsset>;

class AVURLAsset : public AVAsset {
public:
    // path: a file path or a "file://" URL. Never nullptr: a file that cannot be read gives an asset
    // with no tracks, zero duration and isReadable() false.
    static AVURLAssetPtr URLAssetWithURL(const std::string& path);
    static AVURLAssetPtr assetWithURL(const std::string& path) { return URLAssetWithURL(path); }

    // The file path.
    const std::string& URL() const { return path_; }
    // The container's format name ("mov,mp4,m4a,3gp,3g2,mj2", "matroska,webm", ...).
    const std::string& containerFormat() const { return format_; }
    // The items of every sample of the boxed-metadata ('mebx') tracks of a QuickTime file, each with
    // its sample's time and duration, in file order (read on each call).
    std::vector<AVMetadataItem> timedMetadataItems() const;

    // Gives up loading the asset's values. Ours are read when the asset is made, so this only marks
    // the asset (safe from any thread).
    void cancelLoading() { loadingCancelled_ = true; }
    bool isLoadingCancelled() const { return loadingCancelled_; }

    explicit AVURLAsset(std::string path);

private:
    void load();
    std::string path_;
    std::string format_;
    std::atomic<bool> loadingCancelled_{false};
};

// A file path from a "file://" URL (percent-decoded); other texts are returned as they are.
std::string AVFilePathFromURL(const std::string& url);
