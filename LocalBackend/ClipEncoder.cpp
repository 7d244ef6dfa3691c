/*
 * Encodes drawn frames and optional sound samples into an MP4 clip through FFmpeg. write() opens
 * the encoders, then the file, then writes the header; its main loop asks the frame or sound
 * callback for whatever comes next in time and hands it to encode(), which passes finished packets
 * to the muxer. A Session owns the FFmpeg objects and releases them however write() ends. The clip
 * grows under a temporary name and gets its final one only after the trailer is written and the
 * file closed.
 */
#include "LocalBackend/ClipEncoder.hpp"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <cstdio>
#include <mutex>

namespace {

// Everything one write holds, released in any case.
struct Session {
    AVFormatContext* format = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* audio = nullptr;
    AVStream* videoStream = nullptr;
    AVStream* audioStream = nullptr;
    SwsContext* scaler = nullptr;
    AVFrame* videoFrame = nullptr;
    AVFrame* audioFrame = nullptr;
    AVPacket* packet = nullptr;
    // True while the output file is open, so the destructor knows whether it still has to close
    // it.
    bool opened = false;

    ~Session() {
        // These free functions accept null, so a session that was only partly set up can be
        // released too. The streams belong to the format context and go with it.
        av_packet_free(&packet);
        av_frame_free(&videoFrame);
        av_frame_free(&audioFrame);
        sws_freeContext(scaler);
        avcodec_free_context(&video);
        avcodec_free_context(&audio);
        // The file has to be closed first, because its handle is stored in the format context that
        // the next call frees.
        if (format && opened) avio_closep(&format->pb);
        avformat_free_context(format);
    }
};

std::string avError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {0};
    av_strerror(code, text, sizeof(text));
    return text;
}

// Sends a frame (nullptr flushes) and writes every packet the encoder gives back.
int encode(Session& s, AVCodecContext* codec, AVStream* stream, AVFrame* frame) {
    int status = avcodec_send_frame(codec, frame);
    if (status < 0) return status;
    for (;;) {
        status = avcodec_receive_packet(codec, s.packet);
        // EAGAIN means the encoder wants another frame, EOF that flushing is done. Both are the
        // normal end of this loop.
        if (status == AVERROR(EAGAIN) || status == AVERROR_EOF) return 0;
        if (status < 0) return status;
        // Packets count in the encoder's time base, but the muxer may have chosen another one for
        // the stream when the header was written. With 1/24 against 1/12288, timestamp 24 becomes
        // 12288, still one second.
        av_packet_rescale_ts(s.packet, codec->time_base, stream->time_base);
        s.packet->stream_index = stream->index;
        // The muxer takes over the packet's data and leaves the packet blank, so the same one can
        // be used again in the next round.
        status = av_interleaved_write_frame(s.format, s.packet);
        if (status < 0) return status;
    }
}

}  // namespace

bool ClipEncoder::write(const std::string& path, const Settings& settings, const FrameSource& frames,
                        const SoundSource& sound, std::string* error) {
    // The log level is global to the process, so it is set once even when several clips are
    // written at the same time.
    static std::once_flag quiet;
    std::call_once(quiet, [] { av_log_set_level(AV_LOG_ERROR); });
    const std::string partial = path + ".partial";
    auto fail = [&](const std::string& message, int code = 0) {
        if (error) *error = path + ": " + message + (code ? " (" + avError(code) + ")" : "");
        std::remove(partial.c_str());
        return false;
    };
    // YUV420P stores colour at half the width and height (360x640 has 180x320 colour planes),
    // hence the even sizes. The fps test also protects the division that computes totalSamples.
    if (settings.width <= 0 || settings.height <= 0 || settings.width % 2 || settings.height % 2 ||
        settings.fps <= 0 || settings.frameCount <= 0) {
        return fail("clip size must be even and positive");
    }
    Session s;
    // The format is named explicitly because the ".partial" ending tells FFmpeg nothing about it.
    int status = avformat_alloc_output_context2(&s.format, nullptr, "mp4", partial.c_str());
    if (status < 0 || !s.format) return fail("no MP4 muxer", status);
    s.format->flags |= AVFMT_FLAG_BITEXACT;

    const AVCodec* h264 = avcodec_find_encoder_by_name("libx264");
    if (!h264) h264 = avcodec_find_encoder(AV_CODEC_ID_H264);
    if (!h264) return fail("no H.264 encoder");
    s.video = avcodec_alloc_context3(h264);
    s.video->width = settings.width;
    s.video->height = settings.height;
    // One tick is one frame, so the frame index can serve directly as the timestamp.
    s.video->time_base = AVRational{1, settings.fps};
    s.video->framerate = AVRational{settings.fps, 1};
    s.video->pix_fmt = AV_PIX_FMT_YUV420P;
    // Keyframes are at most one second apart, which keeps seeking quick.
    s.video->gop_size = settings.fps;
    s.video->max_b_frames = 0;
    s.video->thread_count = 1;  // items are encoded side by side; one thread each keeps output stable
    s.video->flags |= AV_CODEC_FLAG_BITEXACT;
    // MP4 keeps the codec headers in the file header instead of the stream. The flag has to be set
    // before the encoder is opened.
    if (s.format->oformat->flags & AVFMT_GLOBALHEADER) s.video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    // These options belong to the encoder itself. Their results are ignored, so a fallback encoder
    // that lacks them can still be opened.
    av_opt_set(s.video->priv_data, "preset", "ultrafast", 0);
    av_opt_set(s.video->priv_data, "crf", std::to_string(settings.crf).c_str(), 0);
    if ((status = avcodec_open2(s.video, h264, nullptr)) < 0)
        return fail("cannot open the H.264 encoder", status);
    s.videoStream = avformat_new_stream(s.format, nullptr);
    // Copied only after opening, since that is when the encoder has produced the header data the
    // muxer needs.
    avcodec_parameters_from_context(s.videoStream->codecpar, s.video);
    s.videoStream->time_base = s.video->time_base;

    if (sound) {
        const AVCodec* aac = avcodec_find_encoder(AV_CODEC_ID_AAC);
        if (!aac) return fail("no AAC encoder");
        s.audio = avcodec_alloc_context3(aac);
        s.audio->sample_fmt = AV_SAMPLE_FMT_FLTP;
        s.audio->sample_rate = settings.sampleRate;
        av_channel_layout_default(&s.audio->ch_layout, 1);
        s.audio->bit_rate = 64000;
        s.audio->time_base = AVRational{1, settings.sampleRate};
        s.audio->flags |= AV_CODEC_FLAG_BITEXACT;
        if (s.format->oformat->flags & AVFMT_GLOBALHEADER) s.audio->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if ((status = avcodec_open2(s.audio, aac, nullptr)) < 0)
            return fail("cannot open the AAC encoder", status);
        s.audioStream = avformat_new_stream(s.format, nullptr);
        avcodec_parameters_from_context(s.audioStream->codecpar, s.audio);
        s.audioStream->time_base = s.audio->time_base;
    }

    if ((status = avio_open(&s.format->pb, partial.c_str(), AVIO_FLAG_WRITE)) < 0)
        return fail("cannot create", status);
    s.opened = true;
    AVDictionary* options = nullptr;
    // The index is moved to the front when the trailer is written, because its content is not
    // known earlier.
    av_dict_set(&options, "movflags", "+faststart", 0);
    status = avformat_write_header(s.format, &options);
    av_dict_free(&options);
    if (status < 0) return fail("cannot write the header", status);

    s.packet = av_packet_alloc();
    s.videoFrame = av_frame_alloc();
    s.videoFrame->format = AV_PIX_FMT_YUV420P;
    s.videoFrame->width = settings.width;
    s.videoFrame->height = settings.height;
    if (av_frame_get_buffer(s.videoFrame, 0) < 0) return fail("out of memory");
    // Source and target have the same size; only the pixel format changes, from the canvas's BGRA
    // to the encoder's YUV420P.
    s.scaler = sws_getContext(settings.width, settings.height, AV_PIX_FMT_BGRA, settings.width,
                              settings.height, AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!s.scaler) return fail("no pixel converter");
    if (s.audio) {
        s.audioFrame = av_frame_alloc();
        s.audioFrame->format = s.audio->sample_fmt;
        s.audioFrame->sample_rate = s.audio->sample_rate;
        av_channel_layout_copy(&s.audioFrame->ch_layout, &s.audio->ch_layout);
        // The encoder sets how many samples a frame holds; 1024 stands in when it reports no fixed
        // size.
        s.audioFrame->nb_samples = s.audio->frame_size > 0 ? s.audio->frame_size : 1024;
        if (av_frame_get_buffer(s.audioFrame, 0) < 0) return fail("out of memory");
    }

    CGImageRef canvas = CGImage::create(settings.width, settings.height);
    if (!canvas) return fail("out of memory");
    // Makes the sound as long as the video: 48 frames at 24 fps and 44100 Hz give 88200 samples.
    // Multiplying before dividing keeps the precision.
    const long totalSamples = static_cast<long>(settings.frameCount) * settings.sampleRate / settings.fps;
    const int frameSamples = s.audioFrame ? s.audioFrame->nb_samples : 0;
    int frameIndex = 0;
    long sampleIndex = 0;
    while (frameIndex < settings.frameCount || (s.audio && sampleIndex < totalSamples)) {
        const bool audioLeft = s.audio && sampleIndex < totalSamples;
        // The stream that is behind goes next, and a tie goes to video. At 24 fps and 44100 Hz
        // with 1024-sample blocks, frame 0 is followed by two audio blocks, which reach 0.046 s
        // and so pass frame 1 at 0.042 s.
        const bool videoNext = frameIndex < settings.frameCount &&
                               (!audioLeft || av_compare_ts(frameIndex, s.video->time_base, sampleIndex,
                                                            s.audio->time_base) <= 0);
        if (videoNext) {
            frames(frameIndex, *canvas);
            // The encoder may still refer to the previous frame's buffer. This gives the frame a
            // buffer of its own in that case, so drawing cannot alter a picture waiting to be
            // encoded.
            if (av_frame_make_writable(s.videoFrame) < 0) return fail("out of memory");
            const std::uint8_t* source[1] = {canvas->data()};
            const int stride[1] = {canvas->stride()};
            sws_scale(s.scaler, source, stride, 0, settings.height, s.videoFrame->data,
                      s.videoFrame->linesize);
            s.videoFrame->pts = frameIndex++;
            if ((status = encode(s, s.video, s.videoStream, s.videoFrame)) < 0)
                return fail("video encoding", status);
        } else {
            if (av_frame_make_writable(s.audioFrame) < 0) return fail("out of memory");
            // The last block may be short: 88200 samples are 86 blocks of 1024 and one of 136. A
            // fixed-size encoder accepts a smaller frame only at the end, which is where this one
            // falls.
            const int count = static_cast<int>(std::min<long>(frameSamples, totalSamples - sampleIndex));
            s.audioFrame->nb_samples = count;
            auto* samples = reinterpret_cast<float*>(s.audioFrame->data[0]);
            for (int i = 0; i < count; ++i) samples[i] = sound(sampleIndex + i, settings.sampleRate);
            s.audioFrame->pts = sampleIndex;
            sampleIndex += count;
            if ((status = encode(s, s.audio, s.audioStream, s.audioFrame)) < 0)
                return fail("audio encoding", status);
        }
    }
    // Encoders may hold back packets, so both are flushed before the trailer closes the index.
    // Without this the end of the clip would be missing.
    if ((status = encode(s, s.video, s.videoStream, nullptr)) < 0) return fail("video encoding", status);
    if (s.audio && (status = encode(s, s.audio, s.audioStream, nullptr)) < 0)
        return fail("audio encoding", status);
    if ((status = av_write_trailer(s.format)) < 0) return fail("cannot finish the file", status);
    // Closing writes out buffered data, so it comes before the rename. Clearing the flag tells the
    // destructor that nothing is left to close.
    avio_closep(&s.format->pb);
    s.opened = false;
    if (std::rename(partial.c_str(), path.c_str()) != 0) return fail("cannot rename into place");
    return true;
}
