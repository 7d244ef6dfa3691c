/*
 * Turns a file path or file URL into an asset whose tracks describe the file's streams. The
 * factory builds the object and loads it at once: FFmpeg opens the container, the QuickTime reader
 * adds header sizes and movie metadata for mov and mp4, and the kept streams become tracks.
 * Lookups then scan that finished list, while timed metadata goes back to the file by its path. A
 * file that cannot be opened leaves the defaults in place, so the asset is simply not readable.
 */
#include "AVFoundation/AVAsset.hpp"

#include <cmath>

#include "AVFoundation/FFmpegSupport.hpp"
#include "AVFoundation/QuickTimeFile.hpp"
#include "Foundation/NSStringUtils.hpp"

std::string AVFilePathFromURL(const std::string& url) {
    if (url.rfind("file://", 0) != 0) return url;
    std::string rest = url.substr(7);
    // "file://localhost/path" and "file:///path"
    if (rest.rfind("localhost/", 0) == 0) rest = rest.substr(9);
    auto decoded = stringByRemovingPercentEncoding(rest);
    return decoded ? *decoded : rest;
}

std::vector<AVAssetTrackPtr> AVAsset::tracksWithMediaType(const std::string& mediaType) const {
    std::vector<AVAssetTrackPtr> out;
    for (const auto& t : tracks_)
        if (t->mediaType == mediaType) out.push_back(t);
    return out;
}

AVAssetTrackPtr AVAsset::trackWithTrackID(CMPersistentTrackID trackID) const {
    for (const auto& t : tracks_)
        if (t->trackID == trackID) return t;
    return nullptr;
}

// The bounding box swaps the sides for a quarter turn: 1920x1080 turned by 90 degrees gives
// 1080x1920. Rounding removes small floating-point leftovers of the rotation.
CGSize AVAsset::uprightVideoSize() const {
    auto videos = tracksWithMediaType(AVMediaTypeVideo);
    if (videos.empty()) return {};
    const auto& t = videos.front();
    const CGRect r = CGRectApplyAffineTransform({{0, 0}, t->naturalSize}, t->preferredTransform);
    return {std::round(r.size.width), std::round(r.size.height)};
}

AVURLAsset::AVURLAsset(std::string path) : path_(std::move(path)) {}

AVURLAssetPtr AVURLAsset::URLAssetWithURL(const std::string& path) {
    // Loading cannot move into the constructor: load() calls weak_from_this(), which is empty
    // until a shared_ptr owns the object.
    auto asset = std::make_shared<AVURLAsset>(AVFilePathFromURL(path));
    asset->load();
    return asset;
}

void AVURLAsset::load() {
    avf::InputFormatPtr fmt;
    if (path_.empty() || avf::openInput(path_, fmt) < 0) return;
    format_ = fmt->iformat->name ? fmt->iformat->name : "";
    std::vector<qtfile::TrackHeader> headers;
    if (format_.find("mov") != std::string::npos || format_.find("mp4") != std::string::npos) {
        if (auto moov = qtfile::readMovieAtom(path_)) {
            headers = qtfile::trackHeaders(*moov);
            metadata_ = qtfile::movieMetadata(*moov);
        }
    }
    CMTime longest = kCMTimeZero;
    for (unsigned i = 0; i < fmt->nb_streams; ++i) {
        AVStream* st = fmt->streams[i];
        const AVCodecParameters* par = st->codecpar;
        std::string type;
        if (par->codec_type == AVMEDIA_TYPE_VIDEO) {
            // Cover art arrives as a video stream and would make a song look like a movie.
            // Skipping it still advances i, so streamIndex keeps matching FFmpeg's numbering.
            if (st->disposition & AV_DISPOSITION_ATTACHED_PIC) continue;
            type = AVMediaTypeVideo;
        } else if (par->codec_type == AVMEDIA_TYPE_AUDIO) {
            type = AVMediaTypeAudio;
        } else if (par->codec_type == AVMEDIA_TYPE_SUBTITLE) {
            type = AVMediaTypeText;
        } else {
            type = AVMediaTypeMetadata;
        }
        auto track = std::make_shared<AVAssetTrack>();
        // The fallback counts from 1 because 0 is kCMPersistentTrackID_Invalid.
        track->trackID = st->id > 0 ? st->id : static_cast<CMPersistentTrackID>(i + 1);
        track->mediaType = type;
        track->sourcePath = path_;
        track->streamIndex = static_cast<int>(i);
        // The asset owns its tracks, so a strong pointer back would be a cycle that is never
        // freed.
        track->asset = weak_from_this();
        const qtfile::TrackHeader* header = nullptr;
        for (const auto& h : headers)
            if (static_cast<int>(h.trackID) == track->trackID) header = &h;
        if (type == AVMediaTypeVideo) {
            track->naturalSize = {static_cast<CGFloat>(par->width), static_cast<CGFloat>(par->height)};
            if (header && header->width > 0 && header->height > 0)
                track->naturalSize = {header->width, header->height};
            if (const std::uint8_t* m = av_stream_get_side_data(st, AV_PKT_DATA_DISPLAYMATRIX, nullptr))
                track->preferredTransform =
                    avf::transformFromDisplayMatrix(reinterpret_cast<const std::int32_t*>(m));
            const AVRational rate = avf::nominalFrameRate(st);
            if (rate.num > 0) track->nominalFrameRate = static_cast<float>(av_q2d(rate));
        }
        // A time base of 1/600 gives 600; one such as 1001/30000 has no whole scale and gets
        // 90000.
        track->naturalTimeScale = st->time_base.num == 1 ? st->time_base.den : 90000;
        const std::int64_t start =
            st->start_time != AV_NOPTS_VALUE ? std::max<std::int64_t>(0, st->start_time) : 0;
        CMTime duration = kCMTimeInvalid;
        // The container's duration, in AV_TIME_BASE units, stands in when the stream has none.
        if (st->duration != AV_NOPTS_VALUE && st->duration > 0) {
            duration = avf::timeFromAV(st->duration, st->time_base);
        } else if (fmt->duration != AV_NOPTS_VALUE && fmt->duration > 0) {
            duration = CMTimeMake(fmt->duration, AV_TIME_BASE);
        }
        if (!CMTIME_IS_NUMERIC(duration)) duration = kCMTimeZero;
        track->timeRange = CMTimeRangeMake(avf::timeFromAV(start, st->time_base), duration);
        if (!CMTIME_IS_NUMERIC(track->timeRange.start)) track->timeRange.start = kCMTimeZero;
        track->estimatedDataRate = static_cast<float>(par->bit_rate);
        track->formatDescriptions.push_back(avf::formatDescriptionFromParameters(par, st->time_base, type));
        // Metadata tracks do not lengthen the asset. Others count by their end: 10 s starting at
        // 0.5 s gives 10.5 s.
        if (type != AVMediaTypeMetadata)
            longest = CMTimeMaximum(longest, CMTimeRangeGetEnd(track->timeRange));
        tracks_.push_back(std::move(track));
    }
    if (CMTimeCompare(longest, kCMTimeZero) == 0 && fmt->duration != AV_NOPTS_VALUE && fmt->duration > 0)
        longest = CMTimeMake(fmt->duration, AV_TIME_BASE);
    duration_ = longest;
    readable_ = !tracks_.empty();
}

std::vector<AVMetadataItem> AVURLAsset::timedMetadataItems() const {
    if (!readable_) return {};
    auto moov = qtfile::readMovieAtom(path_);
    if (!moov) return {};
    return qtfile::timedMetadata(*moov, path_);
}
