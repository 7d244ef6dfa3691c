#pragma once
// Sample buffers: one decoded video frame (a pixel buffer), a run of decoded audio (32-bit float,
// interleaved) or one compressed sample passed through unchanged, with its timing.

#include <cstdint>
#include <memory>
#include <vector>

#include "AVFoundation/CMTime.hpp"
#include "AVFoundation/CVPixelBuffer.hpp"

class CMFormatDescription;

class CMSampleBuffer;
using CMSampleBufferRef = std::shared_ptr<CMSampleBuffer>;

class CMSampleBuffer {
public:
    CMSampleBuffer();
    ~CMSampleBuffer();
    CMSampleBuffer(const CMSampleBuffer&) = delete;
    CMSampleBuffer& operator=(const CMSampleBuffer&) = delete;

    static CMSampleBufferRef withImageBuffer(CVPixelBufferRef image, CMTime presentationTime,
                                             CMTime duration);
    static CMSampleBufferRef withAudio(std::vector<float> interleaved, int sampleRate, int channels,
                                       CMTime presentationTime);

    CMTime presentationTimeStamp = kCMTimeInvalid;
    CMTime decodeTimeStamp = kCMTimeInvalid;
    CMTime duration = kCMTimeInvalid;

    // Decoded video, else nullptr.
    CVPixelBufferRef imageBuffer;
    // Decoded audio, else empty.
    std::vector<float> audioSamples;
    int audioSampleRate = 0;
    int audioChannels = 0;
    // Compressed sample data and whether it is a sync sample (passthrough only).
    const std::uint8_t* data() const;
    std::size_t dataSize() const;
    bool isSync() const;
    std::shared_ptr<const CMFormatDescription> formatDescription;

    // Frames of audio, or 1 for a video frame or a compressed sample.
    long numSamples() const;

    struct Impl;
    Impl& impl() { return *impl_; }
    const Impl& impl() const { return *impl_; }

private:
    std::unique_ptr<Impl> impl_;
};

inline CMTime CMSampleBufferGetPresentationTimeStamp(const CMSampleBufferRef& s) {
    return s->presentationTimeStamp;
}
inline CMTime CMSampleBufferGetDuration(const CMSampleBufferRef& s) {
    return s->duration;
}
inline CVPixelBufferRef CMSampleBufferGetImageBuffer(const CMSampleBufferRef& s) {
    return s->imageBuffer;
}
