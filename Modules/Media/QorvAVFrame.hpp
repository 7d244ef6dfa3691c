#pragma once
// One frame handed out by the template frame decoder: the buffer that holds its pixels and whether it
// repeats the frame before it. Valid until the decoder's next advance.

#include <cstdint>
#include <memory>
#include <string>

#include "AVFoundation/CVPixelBuffer.hpp"
#include "Graphics/UIImage.hpp"
#include "Media/QorvCGFrameBuffer.hpp"

class QorvAVFrame;
using QorvAVFramePtr = std::shared_ptr<QorvAVFrame>;

class QorvAVFrame {
public:
    static QorvAVFramePtr qorvAVFrame() { return std::make_shared<QorvAVFrame>(); }

    UIImagePtr image;
    QorvCGFrameBufferPtr cgFrameBuffer;
    // From a decoder that reads luma only: the frame's full-range luma, one byte a pixel.
    const std::uint8_t* lumaPlane = nullptr;
    CVPixelBufferRef cvBufferRef;
    bool isDuplicate = false;

    // Fills image with a picture over the frame buffer's pixels (no copy).
    void makeImageFromFramebuffer();
    std::string description() const;
};
