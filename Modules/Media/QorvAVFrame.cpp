/*
 * Puts a picture over a decoded frame's pixels and describes the frame's state in one line of
 * text.
 */
#include "Media/QorvAVFrame.hpp"

#include <cstdio>

void QorvAVFrame::makeImageFromFramebuffer() {
    // With no frame buffer, or when no picture can be made, image keeps its earlier value.
    if (!cgFrameBuffer) return;
    if (auto picture = cgFrameBuffer->createCGImageRef()) image = UIImage::imageWithCGImage(picture);
}

std::string QorvAVFrame::description() const {
    char text[200];
    std::snprintf(text, sizeof text,
                  "AVFrame %p (isDuplicate = %d), self.image %p, self.cgFrameBuffer %p, self.cvBufferRef %p",
                  static_cast<const void*>(this), isDuplicate ? 1 : 0, static_cast<const void*>(image.get()),
                  static_cast<const void*>(cgFrameBuffer.get()), static_cast<const void*>(cvBufferRef.get()));
    return text;
}
