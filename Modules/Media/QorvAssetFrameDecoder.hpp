#pragma once
// Reads one movie's video track frame by frame, in order, into one reusable BGRA frame buffer: drops
// frames that come too early and repeats frames where the track has gaps or ends early, so frame i
// can always be had for i below the frame count. Decoding streams packet by packet (libavcodec, with
// its own threads), so memory stays flat whatever the movie's length.
//
// YUV to RGB: the matrix and range the stream declares are used (BT.709, BT.601, SMPTE 240M, FCC,
// BT.2020; limited or full range, full also for the JPEG pixel formats). A stream that declares no
// matrix is read as BT.601 and one that declares no range as limited, as the FFmpeg command line does.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "AVFoundation/CMTime.hpp"
#include "Foundation/CGGeometry.hpp"
#include "Media/QorvAVFrame.hpp"
#include "Media/QorvCGFrameBuffer.hpp"

struct AVFrame;
class QorvAssetFrameDecoder;
using QorvAssetFrameDecoderPtr = std::shared_ptr<QorvAssetFrameDecoder>;

class QorvAssetFrameDecoder {
public:
    // Results of one read step.
    enum ReadResult {
        kReadError = 0,
        kReadNewFrame = 1,
        kReadDuplicate = 2,
        kReadDropped = 3,
        kReadFinished = 4,
    };
    // The conversion applied to the frames: the matrix (an SWS_CS_* value) and the source range.
    struct ColorConversion {
        int matrix = 0;
        bool fullRange = false;
    };

    static QorvAssetFrameDecoderPtr qorvAssetFrameDecoder();
    QorvAssetFrameDecoder();
    ~QorvAssetFrameDecoder();
    QorvAssetFrameDecoder(const QorvAssetFrameDecoder&) = delete;
    QorvAssetFrameDecoder& operator=(const QorvAssetFrameDecoder&) = delete;

    // False when already open, or when the path is not a readable movie with a video track.
    bool openForReading(const std::string& path);
    bool allocateDecodeResources() { return true; }
    // The frame for index j (never nullptr): a new frame, or a duplicate whose buffer still holds the
    // previous pixels.
    QorvAVFramePtr advanceToFrame(long j);
    // One read step into frameBuffer (made with the first frame when null); with
    // produceCoreVideoPixelBuffers, a new frame is handed out in *cvBufferRefPtr instead (a missing
    // pointer is a programming error that stops the process).
    ReadResult blockingDecodeReadFrame(QorvCGFrameBufferPtr& frameBuffer,
                                       CVPixelBufferRef* cvBufferRefPtr = nullptr);
    bool restart();
    void close();
    void rewind();

    const std::string& assetURL() const { return assetURL_; }
    std::uint64_t numFrames() const { return numFrames_; }
    // Seconds, single precision.
    float frameDuration() const { return frameDuration_; }
    // The frame duration as the stream's exact frame rate gives it (e.g. 1001/30000 s).
    CMTime frameDurationTime() const { return frameDurationTime_; }
    long frameIndex() const { return frameIndex_; }
    unsigned width() const { return static_cast<unsigned>(detectedMovieSize_.width); }
    unsigned height() const { return static_cast<unsigned>(detectedMovieSize_.height); }
    // The track's duration.
    CMTime frameTime() const { return frameTime_; }
    bool isOpen() const { return isOpen_; }
    bool readingFinished() const { return readingFinished_; }
    ColorConversion colorConversion() const { return conversion_; }
    const QorvCGFrameBufferPtr& currentFrameBuffer() const { return currentFrameBuffer_; }

    // Set before opening. Drop samples that come more than 0.9 frame durations early; when off, the
    // frame duration is the track's shortest sample spacing (where the track is indexed) instead of
    // 1 ÷ its nominal rate.
    bool dropFrames = true;
    // Set before reading: frames are handed out as pixel buffers of their own (QorvAVFrame::cvBufferRef,
    // a new one per new frame; a duplicate holds none, the last new frame keeps its own) and no frame
    // buffer is drawn.
    bool produceCoreVideoPixelBuffers = false;
    // Set before reading: frames are taken as bi-planar 4:2:0 video-range pixels instead of BGRA. In
    // frame-buffer mode they are converted to BGRA when drawn; with produceCoreVideoPixelBuffers they
    // are handed out as they are.
    bool produceYUV420Buffers = false;
    // Set before opening (frame-buffer mode only): frames keep only their luma, full range, one byte a pixel (an alpha movie's
    // grey), in lumaPlane instead of a BGRA buffer; no colour conversion is made.
    bool lumaOnly = false;
    // The current luma frame (lumaOnly), width × height bytes, zero before the first frame.
    const std::uint8_t* lumaPlane() const { return luma_.empty() ? nullptr : luma_.data(); }
    // Limited-range luma (16..235) stretched to 0..255, rounded and clamped, as the RGB conversion
    // gives a grey pixel.
    static void stretchLimitedLuma(const std::uint8_t* in, std::uint8_t* out, std::size_t count);

private:
    struct Impl;
    bool setupAsset();
    bool drawFrame(QorvCGFrameBufferPtr& frameBuffer, const AVFrame* f);
    // The decoded frame as the pixel buffer the modes ask for.
    CVPixelBufferRef pixelBufferOfFrame() const;
    bool drawLuma();

    std::unique_ptr<Impl> impl_;
    std::string assetURL_;
    float frameDuration_ = 0;
    CMTime frameDurationTime_ = kCMTimeInvalid;
    std::uint64_t numFrames_ = 0;
    long frameIndex_ = -1;
    CGSize detectedMovieSize_{};
    float prevFrameDisplayTime_ = 0;
    long numTrailingNopFrames_ = 0;
    bool isOpen_ = false;
    bool isReading_ = false;
    bool readingFinished_ = false;
    QorvCGFrameBufferPtr currentFrameBuffer_;
    QorvAVFramePtr lastFrame_;
    CVPixelBufferRef lastPixelBuffer_;  // produceCoreVideoPixelBuffers: the last new frame's
    CMTime frameTime_ = kCMTimeInvalid;
    ColorConversion conversion_;
    std::vector<std::uint8_t> luma_;
};
