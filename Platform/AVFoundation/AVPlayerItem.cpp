/*
 * Loads a media file or remote address on a worker queue and keeps the playback position of the
 * item made from it. The factories start the load; openMedia fills the PlayerMedia that worker,
 * item and player share, and finishLoading, on the main run loop, publishes duration, size and
 * then status. The position is not counted up but computed from the last anchor, set by the player
 * or by a seek. Cancelling sets a flag in the shared media, which both the worker and
 * finishLoading check.
 */
#include "AVFoundation/AVPlayerItem.hpp"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

#include "AVFoundation/AVError.hpp"
#include "AVFoundation/AVPlayer.hpp"
#include "AVFoundation/PlayerMedia.hpp"
#include "Foundation/DispatchQueue.hpp"
#include "Foundation/NSFileManager.hpp"
#include "Foundation/RunLoop.hpp"

namespace {

constexpr CMTimeScale kDefaultTimescale = 600;

bool hasPrefixNoCase(const std::string& text, const std::string& prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    return true;
}

bool isRemote(const std::string& url) {
    return hasPrefixNoCase(url, "http://") || hasPrefixNoCase(url, "https://");
}

// Opens the media and fills media; an error when it cannot be played.
std::optional<NSError> openMedia(PlayerMedia& media, const std::string& url) {
    if (!isRemote(url) && url.find("://") != std::string::npos && !hasPrefixNoCase(url, "file://"))
        return avf::makeError(AVErrorFileFormatNotRecognized, "unsupported URL scheme");
    media.url = url;
    int r = media.open();
    if (r < 0) {
        NSError error = avf::makeError(AVErrorFileFormatNotRecognized, "cannot open media");
        return error.withUnderlying(NSError("FFmpeg", r, avf::errorText(r)));
    }
    AVFormatContext* context = media.format.get();
    r = avf::findStreamInfo(context);  // the pixel budget applies to what is played too
    if (r < 0) {
        NSError error = avf::makeError(AVErrorFileFailedToParse, "cannot read the media's streams");
        return error.withUnderlying(NSError("FFmpeg", r, avf::errorText(r)));
    }
    auto decodable = [&](int index) {
        // The index is tested first because av_find_best_stream returns a negative error code when
        // there is no such stream.
        return index >= 0 && avcodec_find_decoder(context->streams[index]->codecpar->codec_id) != nullptr;
    };
    const int video = av_find_best_stream(context, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    const int audio = av_find_best_stream(context, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    // A track without a decoder is dropped rather than failing the item, so a file whose video
    // cannot be decoded can still play its sound.
    media.videoStream = decodable(video) ? video : -1;
    media.audioStream = decodable(audio) ? audio : -1;
    if (media.videoStream < 0 && media.audioStream < 0)
        return avf::makeError(AVErrorMediaDataNotFound, "no playable track");
    if (media.videoStream >= 0) {
        const AVStream* st = context->streams[media.videoStream];
        const int w = st->codecpar->width;
        const int h = st->codecpar->height;
        if (w <= 0 || h <= 0) return avf::makeError(AVErrorFileFailedToParse, "video track without size");
        CGAffineTransform t = CGAffineTransformIdentity;
        if (const std::uint8_t* m = av_stream_get_side_data(st, AV_PKT_DATA_DISPLAYMATRIX, nullptr))
            t = avf::transformFromDisplayMatrix(reinterpret_cast<const std::int32_t*>(m));
        // Moves the turned picture back to the origin. A 1920x1080 picture under a quarter turn
        // that maps (x, y) to (-y, x) covers x from -1080 to 0; subtracting that origin adds 1080
        // to tx, and the upright size is 1080x1920.
        const CGRect upright = CGRectApplyAffineTransform(CGRectMake(0, 0, w, h), t);
        t.tx -= upright.origin.x;
        t.ty -= upright.origin.y;
        media.transform = t;
        media.uprightWidth = static_cast<int>(std::lround(upright.size.width));
        media.uprightHeight = static_cast<int>(std::lround(upright.size.height));
    }
    // FFmpeg counts start_time in units of AV_TIME_BASE, a million to the second, so 1400000
    // becomes 1.4 s.
    media.startOffset =
        context->start_time != AV_NOPTS_VALUE ? context->start_time / double(AV_TIME_BASE) : 0;
    return std::nullopt;
}

}  // namespace

// Closes an earlier input first, so it can be called again to reopen the same url. Returns a
// negative FFmpeg error on failure, with format left empty. Choosing the streams is left to
// openMedia.
int PlayerMedia::open() {
    format.reset();
    std::string target;
    AVDictionary* options = nullptr;
    // The address decides only which file or server is read, never which protocol handler runs:
    // a remote address may use the web protocols, anything else is read as a local file.
    if (isRemote(url)) {
        av_dict_set(&options, "protocol_whitelist", "http,https,tcp,tls", 0);
        // FFmpeg takes this in microseconds: a network read or write that stalls for 20 seconds
        // fails instead of blocking the thread for good.
        av_dict_set(&options, "rw_timeout", "20000000", 0);
        target = url;
    } else {
        // A FIFO would hold the decoder thread in open() and a device would be read without end.
        const std::string path = AVFilePathFromURL(url);
        if (const int fd = openRegularFileForReading(path); fd >= 0) {
            ::close(fd);
        } else {
            const int r = AVERROR(errno);
            readSinceOpen = false;
            needsReopen = true;
            return r;
        }
        av_dict_set(&options, "protocol_whitelist", "file", 0);
        // The explicit prefix keeps a colon in a file name, as in "a:b.mp4", from being read as a
        // protocol name.
        target = "file:" + path;
    }
    AVFormatContext* context = avformat_alloc_context();
    context->interrupt_callback.callback = &PlayerMedia::interruptCallback;
    // The context keeps this raw pointer, so the PlayerMedia must stay at its address for as long
    // as the context is open.
    context->interrupt_callback.opaque = this;
    const int r = avformat_open_input(&context, target.c_str(), nullptr, &options);  // frees it on failure
    av_dict_free(&options);
    if (r >= 0) format.reset(context);
    readSinceOpen = false;
    // A failed open (an interrupted one included) leaves no input: the next decoder run tries again.
    needsReopen = r < 0;
    return r;
}

// Does not start the load: startLoading needs weak_from_this, which works only once a shared_ptr
// owns the item, so the factories call it after make_shared.
AVPlayerItem::AVPlayerItem(std::string url, AVAssetPtr asset)
    : url_(std::move(url)), asset_(std::move(asset)), media_(std::make_shared<PlayerMedia>()) {}

AVPlayerItemPtr AVPlayerItem::playerItemWithURL(const std::string& url) {
    auto item = std::make_shared<AVPlayerItem>(isRemote(url) ? url : AVFilePathFromURL(url), nullptr);
    item->startLoading();
    return item;
}

AVPlayerItemPtr AVPlayerItem::playerItemWithAsset(const AVAssetPtr& asset) {
    // An asset of another kind, or a null one, gives a null file; the item is still returned and
    // turns Failed later.
    auto file = std::dynamic_pointer_cast<AVURLAsset>(asset);
    auto item = std::make_shared<AVPlayerItem>(file ? file->URL() : std::string(), asset);
    if (file) {
        item->startLoading();
    } else {
        // Reported on a later turn, as a load would be.
        DispatchQueue::main()->async([weak = std::weak_ptr<AVPlayerItem>(item)] {
            if (auto self = weak.lock())
                self->finishLoading(
                    avf::makeError(AVErrorInvalidSourceMedia, "the asset has no file to play"));
        });
    }
    return item;
}

AVPlayerItem::~AVPlayerItem() {
    cancelLoading();
}

void AVPlayerItem::startLoading() {
    std::weak_ptr<AVPlayerItem> weak = weak_from_this();
    // The worker holds the media and a copy of the address but only a weak pointer to the item, so
    // the item can be released during a load without the media vanishing under the worker.
    DispatchQueue::global()->async([weak, media = media_, url = url_] {
        auto error = media->cancelled ? std::nullopt : openMedia(*media, url);
        // Straight to the main run loop (the main queue's loop), which outlives every worker: a load
        // may still end while the process exits.
        RunLoop::main().post([weak, error] {
            if (auto self = weak.lock()) self->finishLoading(error);
        });
    });
}

void AVPlayerItem::finishLoading(std::optional<NSError> error) {
    // Must come first: a load cancelled before it began also arrives without an error, and its
    // format may be empty.
    if (media_->cancelled) return;
    if (!error) {
        const AVFormatContext* context = media_->format.get();
        const int index = media_->videoStream >= 0 ? media_->videoStream : media_->audioStream;
        const AVStream* st = context->streams[index];
        double seconds = std::numeric_limits<double>::infinity();
        // A time base of 1/n allows an exact CMTime: 90000 units of 1/30000 are 3 s. With another
        // numerator, such as 300 units of 1001/30000, the 10.01 s are expressed at the default
        // timescale. Next comes the container's duration, and failing that the item is indefinite,
        // with an infinite length in seconds.
        if (st->duration != AV_NOPTS_VALUE && st->duration > 0 && st->time_base.num == 1) {
            duration_ = CMTimeMake(st->duration, st->time_base.den);
            seconds = CMTimeGetSeconds(duration_);
        } else if (st->duration != AV_NOPTS_VALUE && st->duration > 0) {
            seconds = st->duration * av_q2d(st->time_base);
            duration_ = CMTimeMakeWithSeconds(seconds, kDefaultTimescale);
        } else if (context->duration != AV_NOPTS_VALUE && context->duration > 0) {
            seconds = context->duration / double(AV_TIME_BASE);
            duration_ = CMTimeMakeWithSeconds(seconds, kDefaultTimescale);
        } else {
            duration_ = CMTime{0, 0, kCMTimeFlags_Valid | kCMTimeFlags_Indefinite, 0};
        }
        media_->duration = seconds;
        hasVideo_ = media_->videoStream >= 0;
        hasAudio_ = media_->audioStream >= 0;
        if (hasVideo_) presentationSize_ = CGSizeMake(media_->uprightWidth, media_->uprightHeight);
        // Set last, because its observers run on this change and read the duration and track flags
        // filled in above.
        status.set(AVPlayerItemStatus::ReadyToPlay);
    } else {
        error_ = std::move(error);
        status.set(AVPlayerItemStatus::Failed);
    }
}

double AVPlayerItem::durationSeconds() const {
    return status.get() == AVPlayerItemStatus::ReadyToPlay ? media_->duration : 0;
}

// With position 2, anchor 10 and rate 2, a clock at 10.5 gives 2 + 0.5 × 2 = 3 s. The upper limit
// applies only once the item is ready, as the duration is unknown before that.
double AVPlayerItem::currentSeconds() const {
    double t = position_;
    if (rate_ != 0) t += (RunLoop::main().now() - anchor_) * rate_;
    if (status.get() == AVPlayerItemStatus::ReadyToPlay) t = std::min(t, media_->duration);
    return std::max(t, 0.0);
}

CMTime AVPlayerItem::currentTime() const {
    const CMTimeScale scale = CMTIME_IS_NUMERIC(duration_) ? duration_.timescale : kDefaultTimescale;
    return CMTimeMakeWithSeconds(currentSeconds(), scale);
}

void AVPlayerItem::setPlayback(double position, double anchor, double rate) {
    position_ = position;
    anchor_ = anchor;
    rate_ = rate;
}

void AVPlayerItem::seekToTime(CMTime time, std::function<void(bool finished)> completion) {
    // An earlier seek still waiting hears false before the position changes.
    cancelPendingSeeks();
    double seconds = CMTIME_IS_NUMERIC(time) ? CMTimeGetSeconds(time) : 0;
    seconds = std::max(seconds, 0.0);
    // Before the item is ready the target is limited only from below; currentSeconds applies the
    // duration later.
    if (status.get() == AVPlayerItemStatus::ReadyToPlay) seconds = std::min(seconds, media_->duration);
    position_ = seconds;
    anchor_ = RunLoop::main().now();
    // The player must hear of it after the new position is stored, since it restarts its decoder
    // from there.
    if (auto player = owner.lock(); player && player->currentItem().get() == this) player->itemDidSeek();
    if (!completion) return;
    pendingSeek_ = std::move(completion);
    const std::uint64_t generation = ++seekGeneration_;
    DispatchQueue::main()->async([weak = weak_from_this(), generation] {
        auto self = weak.lock();
        // A later seek or a cancel raises the generation, so this queued call then does nothing.
        if (!self || self->seekGeneration_ != generation || !self->pendingSeek_) return;
        // Moved out before the call, so that the completion can itself start another seek.
        auto done = std::move(self->pendingSeek_);
        self->pendingSeek_ = nullptr;
        done(true);
    });
}

void AVPlayerItem::cancelPendingSeeks() {
    ++seekGeneration_;
    if (pendingSeek_) {
        auto done = std::move(pendingSeek_);
        pendingSeek_ = nullptr;
        done(false);
    }
}

void AVPlayerItem::cancelLoading() {
    // Does not wait for the worker: a load not yet begun is skipped, and the result of one under
    // way is dropped in finishLoading.
    media_->cancelled = true;
}
