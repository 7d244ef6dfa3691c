/*
 * Makes timed sample buffers from decoded pictures or sound, and reads the compressed kind from a
 * libav packet held in Impl. Without a packet, data, dataSize and isSync give null, zero and
 * false.
 */
#include "AVFoundation/CMSampleBuffer.hpp"

#include "AVFoundation/FFmpegSupport.hpp"

CMSampleBuffer::CMSampleBuffer() : impl_(std::make_unique<Impl>()) {}
// Defined here because unique_ptr needs the complete Impl to delete it.
CMSampleBuffer::~CMSampleBuffer() = default;

CMSampleBufferRef CMSampleBuffer::withImageBuffer(CVPixelBufferRef image, CMTime presentationTime,
                                                  CMTime duration) {
    auto s = std::make_shared<CMSampleBuffer>();
    s->imageBuffer = std::move(image);
    s->presentationTimeStamp = presentationTime;
    // Decoded frames are already in display order, so both stamps are the same.
    s->decodeTimeStamp = presentationTime;
    s->duration = duration;
    return s;
}

CMSampleBufferRef CMSampleBuffer::withAudio(std::vector<float> interleaved, int sampleRate, int channels,
                                            CMTime presentationTime) {
    auto s = std::make_shared<CMSampleBuffer>();
    s->audioSamples = std::move(interleaved);
    s->audioSampleRate = sampleRate;
    s->audioChannels = channels;
    s->presentationTimeStamp = presentationTime;
    s->decodeTimeStamp = presentationTime;
    // 2048 floats in 2 channels at 44100 last 1024/44100 s. Without a positive rate and channel
    // count the duration stays invalid, which also avoids dividing by zero.
    if (sampleRate > 0 && channels > 0)
        s->duration = CMTimeMake(static_cast<CMTimeValue>(s->audioSamples.size() / channels), sampleRate);
    return s;
}

const std::uint8_t* CMSampleBuffer::data() const {
    return impl_->packet ? impl_->packet->data : nullptr;
}
std::size_t CMSampleBuffer::dataSize() const {
    return impl_->packet ? static_cast<std::size_t>(impl_->packet->size) : 0;
}
bool CMSampleBuffer::isSync() const {
    return impl_->packet && (impl_->packet->flags & AV_PKT_FLAG_KEY);
}

long CMSampleBuffer::numSamples() const {
    if (audioChannels > 0) return static_cast<long>(audioSamples.size() / audioChannels);
    return 1;
}
