#pragma once
// Tiny movie files made with the FFmpeg libraries for the media tests, and helpers that run the
// independent checkers (ffprobe, exiftool). The picture is a known pattern in upright coordinates:
// three horizontal bands (red, green, blue from the top) and a grey square in the top-left corner
// whose level tells the frame number.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace media_fixtures {

struct ClipSettings {
    int width = 64;  // upright size
    int height = 112;
    double seconds = 1;
    int fps = 30;
    bool video = true;
    bool audio = false;
    // Store the picture a quarter turn from upright with a display matrix that turns it back, as a
    // phone's portrait recording is.
    bool rotate90 = false;
    const char* audioEncoder = "aac";
    int audioRate = 44100;
    // The movie box before the media data, as servers keep files for streaming.
    bool faststart = false;
    // Second streams that are not sound: a copy of the picture's packets, and a text (subtitle)
    // stream with one cue over the whole clip (QuickTime and MP4 files only).
    bool secondVideo = false;
    bool text = false;
};

// The grey level of the corner square in frame i.
inline int frameLevel(int frame) {
    return 30 + (frame * 6) % 200;
}

inline std::array<std::uint8_t, 3> patternRGB(int x, int y, int w, int h, int frame) {
    if (x < w / 4 && y < h / 4) {
        const auto g = static_cast<std::uint8_t>(frameLevel(frame));
        return {g, g, g};
    }
    if (y < h / 3) return {220, 30, 30};
    if (y < 2 * h / 3) return {30, 200, 40};
    return {30, 40, 220};
}

// Writes the clip; returns an empty text on success, else what failed.
inline std::string makeClip(const std::string& path, const ClipSettings& clip) {
    AVFormatContext* oc = nullptr;
    if (avformat_alloc_output_context2(&oc, nullptr, nullptr, path.c_str()) < 0 || !oc) return "no muxer";
    std::string failure;
    AVCodecContext* venc = nullptr;
    AVCodecContext* aenc = nullptr;
    AVStream* vs = nullptr;
    AVStream* vs2 = nullptr;
    AVStream* as = nullptr;
    AVStream* ts = nullptr;
    const int storedW = clip.rotate90 ? clip.height : clip.width;
    const int storedH = clip.rotate90 ? clip.width : clip.height;
    auto cleanup = [&] {
        avcodec_free_context(&venc);
        avcodec_free_context(&aenc);
        if (oc->pb) avio_closep(&oc->pb);
        avformat_free_context(oc);
    };
    if (clip.video) {
        const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
        venc = avcodec_alloc_context3(codec);
        venc->width = storedW;
        venc->height = storedH;
        // 4:2:0 needs even sizes; an odd-sized source is stored 4:4:4.
        const bool odd = (storedW | storedH) & 1;
        venc->pix_fmt = odd ? AV_PIX_FMT_YUV444P : AV_PIX_FMT_YUV420P;
        venc->time_base = {1, clip.fps};
        venc->framerate = {clip.fps, 1};
        venc->gop_size = 10;
        if (oc->oformat->flags & AVFMT_GLOBALHEADER) venc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        av_opt_set(venc->priv_data, "preset", "ultrafast", 0);
        av_opt_set(venc->priv_data, "x264-params", "bframes=2", 0);
        av_opt_set(venc->priv_data, "crf", "12", 0);
        if (avcodec_open2(venc, codec, nullptr) < 0) return cleanup(), "video encoder";
        vs = avformat_new_stream(oc, nullptr);
        avcodec_parameters_from_context(vs->codecpar, venc);
        vs->time_base = venc->time_base;
        if (clip.rotate90) {
            // The track matrix of a phone's portrait recording: a quarter turn clockwise, moved back
            // into view by the stored height.
            auto* m = reinterpret_cast<std::int32_t*>(
                av_stream_new_side_data(vs, AV_PKT_DATA_DISPLAYMATRIX, 9 * sizeof(std::int32_t)));
            const std::int32_t matrix[9] = {0, 1 << 16, 0, -(1 << 16), 0, 0, storedH << 16, 0, 1 << 30};
            for (int i = 0; i < 9; ++i) m[i] = matrix[i];
        }
        if (clip.secondVideo) {
            vs2 = avformat_new_stream(oc, nullptr);
            avcodec_parameters_from_context(vs2->codecpar, venc);
            vs2->time_base = venc->time_base;
        }
    }
    if (clip.text) {
        ts = avformat_new_stream(oc, nullptr);
        ts->codecpar->codec_type = AVMEDIA_TYPE_SUBTITLE;
        ts->codecpar->codec_id = AV_CODEC_ID_MOV_TEXT;
        ts->time_base = {1, 1000};
    }
    if (clip.audio) {
        const AVCodec* codec = avcodec_find_encoder_by_name(clip.audioEncoder);
        if (!codec) return cleanup(), "audio encoder";
        aenc = avcodec_alloc_context3(codec);
        aenc->sample_rate = clip.audioRate;
        av_channel_layout_default(&aenc->ch_layout, 2);
        aenc->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_FLTP;
        aenc->bit_rate = 96000;
        aenc->time_base = {1, aenc->sample_rate};
        if (oc->oformat->flags & AVFMT_GLOBALHEADER) aenc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (avcodec_open2(aenc, codec, nullptr) < 0) return cleanup(), "audio encoder open";
        as = avformat_new_stream(oc, nullptr);
        avcodec_parameters_from_context(as->codecpar, aenc);
        as->time_base = aenc->time_base;
    }
    if (avio_open(&oc->pb, path.c_str(), AVIO_FLAG_WRITE) < 0) return cleanup(), "open output";
    AVDictionary* muxerOptions = nullptr;
    if (clip.faststart) av_dict_set(&muxerOptions, "movflags", "+faststart", 0);
    const int headerStatus = avformat_write_header(oc, &muxerOptions);
    av_dict_free(&muxerOptions);
    if (headerStatus < 0) return cleanup(), "header";

    AVPacket* pkt = av_packet_alloc();
    if (ts) {
        // A text sample: the text's length (16 bits, big-endian), then the text.
        const char cue[] = "\0\3cue";
        av_new_packet(pkt, sizeof cue - 1);
        std::copy(cue, cue + sizeof cue - 1, pkt->data);
        pkt->pts = pkt->dts = 0;
        pkt->duration = static_cast<std::int64_t>(clip.seconds * 1000);
        pkt->flags |= AV_PKT_FLAG_KEY;
        av_packet_rescale_ts(pkt, AVRational{1, 1000}, ts->time_base);
        pkt->stream_index = ts->index;
        av_interleaved_write_frame(oc, pkt);
    }
    auto drain = [&](AVCodecContext* enc, AVStream* st) {
        while (avcodec_receive_packet(enc, pkt) == 0) {
            if (enc->codec_type == AVMEDIA_TYPE_VIDEO) pkt->duration = 1;  // each frame lasts one step
            if (vs2 && st == vs) {
                AVPacket* copy = av_packet_clone(pkt);
                av_packet_rescale_ts(copy, enc->time_base, vs2->time_base);
                copy->stream_index = vs2->index;
                av_interleaved_write_frame(oc, copy);
                av_packet_free(&copy);
            }
            av_packet_rescale_ts(pkt, enc->time_base, st->time_base);
            pkt->stream_index = st->index;
            av_interleaved_write_frame(oc, pkt);
        }
    };
    const int frames = static_cast<int>(std::lround(clip.seconds * clip.fps));
    const long totalSamples = static_cast<long>(clip.seconds * clip.audioRate);
    long samplesDone = 0;
    SwsContext* sws = nullptr;
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(storedW) * storedH * 3);
    for (int i = 0; i <= frames; ++i) {
        // Audio up to this frame's time, so the streams interleave.
        while (aenc && samplesDone < std::min<long>(totalSamples, static_cast<long>((i + 1.0) / clip.fps *
                                                                                    clip.audioRate))) {
            AVFrame* af = av_frame_alloc();
            af->nb_samples = aenc->frame_size > 0 ? aenc->frame_size : 1024;
            af->format = aenc->sample_fmt;
            av_channel_layout_copy(&af->ch_layout, &aenc->ch_layout);
            af->sample_rate = aenc->sample_rate;
            av_frame_get_buffer(af, 0);
            for (int s = 0; s < af->nb_samples; ++s) {
                const double v = 0.3 * std::sin(2 * M_PI * 440 * (samplesDone + s) / aenc->sample_rate);
                for (int c = 0; c < 2; ++c) {
                    if (aenc->sample_fmt == AV_SAMPLE_FMT_FLTP)
                        reinterpret_cast<float*>(af->data[c])[s] = static_cast<float>(v);
                    else if (aenc->sample_fmt == AV_SAMPLE_FMT_S16)
                        reinterpret_cast<std::int16_t*>(af->data[0])[2 * s + c] =
                            static_cast<std::int16_t>(v * 32767);
                    else if (aenc->sample_fmt == AV_SAMPLE_FMT_FLT)
                        reinterpret_cast<float*>(af->data[0])[2 * s + c] = static_cast<float>(v);
                }
            }
            af->pts = samplesDone;
            samplesDone += af->nb_samples;
            avcodec_send_frame(aenc, af);
            av_frame_free(&af);
            drain(aenc, as);
        }
        if (!venc || i == frames) continue;
        for (int y = 0; y < storedH; ++y)
            for (int x = 0; x < storedW; ++x) {
                // stored (x, y) shows upright (storedH - 1 - y, x) when turned
                const int ux = clip.rotate90 ? storedH - 1 - y : x;
                const int uy = clip.rotate90 ? x : y;
                const auto c = patternRGB(ux, uy, clip.width, clip.height, i);
                std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * storedW + x) * 3];
                p[0] = c[0], p[1] = c[1], p[2] = c[2];
            }
        AVFrame* vf = av_frame_alloc();
        vf->format = venc->pix_fmt;
        vf->width = storedW;
        vf->height = storedH;
        av_frame_get_buffer(vf, 0);
        sws = sws_getCachedContext(sws, storedW, storedH, AV_PIX_FMT_RGB24, storedW, storedH, venc->pix_fmt,
                                   SWS_POINT, nullptr, nullptr, nullptr);
        const std::uint8_t* src[1] = {rgb.data()};
        const int lines[1] = {storedW * 3};
        sws_scale(sws, src, lines, 0, storedH, vf->data, vf->linesize);
        vf->pts = i;
        avcodec_send_frame(venc, vf);
        av_frame_free(&vf);
        drain(venc, vs);
    }
    sws_freeContext(sws);
    if (venc) {
        avcodec_send_frame(venc, nullptr);
        drain(venc, vs);
    }
    if (aenc) {
        avcodec_send_frame(aenc, nullptr);
        drain(aenc, as);
    }
    av_packet_free(&pkt);
    if (av_write_trailer(oc) < 0) failure = "trailer";
    cleanup();
    return failure;
}

// Writes an H.264 clip (no B-frames) whose video samples start at the given times (in timeBase units)
// and last until the next one starts, the last one lastDuration. The stream declares declaredRate as
// its frame rate (where the container keeps one). Frame i shows patternRGB(..., i). Returns an empty
// text on success, else what failed.
inline std::string makeTimedClip(const std::string& path, const std::vector<std::int64_t>& starts,
                                 std::int64_t lastDuration, AVRational timeBase, AVRational declaredRate,
                                 int width = 64, int height = 112) {
    AVFormatContext* oc = nullptr;
    if (starts.empty() || avformat_alloc_output_context2(&oc, nullptr, nullptr, path.c_str()) < 0 || !oc)
        return "no muxer";
    AVCodecContext* enc = nullptr;
    SwsContext* sws = nullptr;
    AVPacket* pkt = av_packet_alloc();
    auto cleanup = [&] {
        av_packet_free(&pkt);
        sws_freeContext(sws);
        avcodec_free_context(&enc);
        if (oc->pb) avio_closep(&oc->pb);
        avformat_free_context(oc);
    };
    const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
    enc = avcodec_alloc_context3(codec);
    enc->width = width;
    enc->height = height;
    enc->pix_fmt = AV_PIX_FMT_YUV420P;
    enc->time_base = timeBase;
    enc->framerate = declaredRate;
    enc->max_b_frames = 0;
    if (oc->oformat->flags & AVFMT_GLOBALHEADER) enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    av_opt_set(enc->priv_data, "preset", "ultrafast", 0);
    av_opt_set(enc->priv_data, "crf", "12", 0);
    if (avcodec_open2(enc, codec, nullptr) < 0) return cleanup(), "video encoder";
    AVStream* st = avformat_new_stream(oc, nullptr);
    avcodec_parameters_from_context(st->codecpar, enc);
    st->time_base = timeBase;
    st->avg_frame_rate = declaredRate;
    if (avio_open(&oc->pb, path.c_str(), AVIO_FLAG_WRITE) < 0) return cleanup(), "open output";
    if (avformat_write_header(oc, nullptr) < 0) return cleanup(), "header";
    std::vector<std::int64_t> durations;
    for (std::size_t i = 0; i < starts.size(); ++i)
        durations.push_back(i + 1 < starts.size() ? starts[i + 1] - starts[i] : lastDuration);
    std::size_t written = 0;
    auto drain = [&] {
        while (avcodec_receive_packet(enc, pkt) == 0) {
            // No B-frames: packets come out in order.
            pkt->duration = durations[written++];
            av_packet_rescale_ts(pkt, enc->time_base, st->time_base);
            pkt->stream_index = st->index;
            av_interleaved_write_frame(oc, pkt);
        }
    };
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * 3);
    for (std::size_t i = 0; i < starts.size(); ++i) {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const auto c = patternRGB(x, y, width, height, static_cast<int>(i));
                std::copy(c.begin(), c.end(), &rgb[(static_cast<std::size_t>(y) * width + x) * 3]);
            }
        AVFrame* vf = av_frame_alloc();
        vf->format = enc->pix_fmt;
        vf->width = width;
        vf->height = height;
        av_frame_get_buffer(vf, 0);
        sws = sws_getCachedContext(sws, width, height, AV_PIX_FMT_RGB24, width, height, enc->pix_fmt, SWS_POINT,
                                   nullptr, nullptr, nullptr);
        const std::uint8_t* src[1] = {rgb.data()};
        const int lines[1] = {width * 3};
        sws_scale(sws, src, lines, 0, height, vf->data, vf->linesize);
        vf->pts = starts[i];
        avcodec_send_frame(enc, vf);
        av_frame_free(&vf);
        drain();
    }
    avcodec_send_frame(enc, nullptr);
    drain();
    const std::string failure = av_write_trailer(oc) < 0 ? "trailer" : "";
    cleanup();
    return failure;
}

inline std::string shellQuote(const std::string& s) {
    std::string out = "'";
    for (char c : s) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

// Runs a command line and gives what it printed on standard output.
inline std::string run(const std::string& command) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    return out;
}

// A grey movie of one flat colour made by the FFmpeg command line: quick to make at any size (a
// picture of 4096 x 4096 costs a fraction of a second). "" on success, else what it printed.
inline std::string makeFlatClip(const std::string& path, int width, int height, double seconds = 0.2,
                                int fps = 10) {
    char source[96];
    std::snprintf(source, sizeof source, "color=c=gray:s=%dx%d:r=%d:d=%g", width, height, fps, seconds);
    return run("ffmpeg -nostdin -v error -y -f lavfi -i " + std::string(source) +
               " -c:v libx264 -preset ultrafast -pix_fmt yuv420p " + shellQuote(path) + " 2>&1");
}

// One value printed by exiftool for a tag (-s3), "" when absent.
inline std::string exiftool(const std::string& path, const std::string& tag, bool extractEmbedded = false) {
    std::string out = run("exiftool -s3 " + std::string(extractEmbedded ? "-ee " : "") + "-" + tag + " " +
                          shellQuote(path) + " 2>/dev/null");
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

// exiftool's values for the named tags as JSON (numbers as numbers, -n), {} when it reads nothing.
inline nlohmann::json exiftoolJSON(const std::string& path, const std::vector<std::string>& tags,
                                   bool extractEmbedded = false) {
    std::string command = "exiftool -j -n ";
    if (extractEmbedded) command += "-ee ";
    for (const auto& t : tags) command += "-" + t + " ";
    const std::string out = run(command + shellQuote(path) + " 2>/dev/null");
    auto parsed = nlohmann::json::parse(out, nullptr, false);
    if (parsed.is_array() && !parsed.empty()) return parsed[0];
    return nlohmann::json::object();
}

// ffprobe's streams as JSON objects (codec_type, codec_tag_string, width, height, side data, ...).
inline nlohmann::json ffprobeJSON(const std::string& path) {
    const std::string out =
        run("ffprobe -v error -show_streams -show_format -of json " + shellQuote(path) + " 2>/dev/null");
    auto parsed = nlohmann::json::parse(out, nullptr, false);
    return parsed.is_object() ? parsed : nlohmann::json::object();
}

// The presentation times (seconds) of a file's video packets, as ffprobe reads them.
inline std::vector<double> ffprobeVideoFrameTimes(const std::string& path) {
    const std::string out =
        run("ffprobe -v error -select_streams v:0 -show_entries packet=pts_time -of csv=p=0 " +
            shellQuote(path) + " 2>/dev/null");
    std::vector<double> times;
    std::size_t at = 0;
    while (at < out.size()) {
        const auto nl = out.find('\n', at);
        const std::string line = out.substr(at, nl == std::string::npos ? std::string::npos : nl - at);
        if (!line.empty()) times.push_back(std::stod(line));
        if (nl == std::string::npos) break;
        at = nl + 1;
    }
    std::sort(times.begin(), times.end());
    return times;
}

// The first video stream's packets as ffprobe reads them: start and duration in seconds, in
// presentation order.
struct ProbedPacket {
    double start;
    double duration;
};
inline std::vector<ProbedPacket> ffprobeVideoPackets(const std::string& path) {
    const std::string out =
        run("ffprobe -v error -select_streams v:0 -show_entries packet=pts_time,duration_time -of csv=p=0 " +
            shellQuote(path) + " 2>/dev/null");
    std::vector<ProbedPacket> packets;
    std::size_t at = 0;
    while (at < out.size()) {
        const auto nl = out.find('\n', at);
        const std::string line = out.substr(at, nl == std::string::npos ? std::string::npos : nl - at);
        const auto comma = line.find(',');
        if (comma != std::string::npos)
            packets.push_back({std::stod(line.substr(0, comma)), std::stod(line.substr(comma + 1))});
        if (nl == std::string::npos) break;
        at = nl + 1;
    }
    std::sort(packets.begin(), packets.end(),
              [](const ProbedPacket& a, const ProbedPacket& b) { return a.start < b.start; });
    return packets;
}

// ffprobe's stream entries as "key=value" lines for every stream.
inline std::string ffprobeStreams(const std::string& path, const std::string& entries) {
    return run("ffprobe -v error -show_entries stream=" + entries + " -of default=noprint_wrappers=1 " +
               shellQuote(path) + " 2>/dev/null");
}

}  // namespace media_fixtures
