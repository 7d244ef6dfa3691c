#pragma once
// A page-aligned pixel buffer of 16, 24 or 32 bits per pixel that frames and images are drawn into,
// and that the movie writer wraps as a BGRA pixel buffer without copying.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "AVFoundation/CVPixelBuffer.hpp"
#include "Graphics/CGImage.hpp"

class QorvCGFrameBuffer;
using QorvCGFrameBufferPtr = std::shared_ptr<QorvCGFrameBuffer>;

class QorvCGFrameBuffer {
public:
    // nullptr for a depth other than 16, 24 or 32, an empty or absurd size, or when the memory cannot
    // be had. The pixels start zero-filled on a page boundary.
    static QorvCGFrameBufferPtr qorvCGFrameBufferWithBppDimensions(std::size_t bitsPerPixel,
                                                                   std::size_t width, std::size_t height);
    ~QorvCGFrameBuffer();
    QorvCGFrameBuffer(const QorvCGFrameBuffer&) = delete;
    QorvCGFrameBuffer& operator=(const QorvCGFrameBuffer&) = delete;

    std::size_t bitsPerPixel() const { return bitsPerPixel_; }
    // 2 for 16 bits, 4 for 24 and 32 bits.
    std::size_t bytesPerPixel() const { return bytesPerPixel_; }
    std::size_t bytesPerRow() const { return width_ * bytesPerPixel_; }
    std::uint8_t* pixels() const { return pixels_; }
    // (width × height, rounded up to even) × bytesPerPixel.
    std::size_t numBytes() const { return numBytes_; }
    // numBytes rounded up to whole pages.
    std::size_t numBytesAllocated() const { return numBytesAllocated_; }
    std::size_t width() const { return width_; }
    std::size_t height() const { return height_; }
    // The pixels as 32-bit words 0xAARRGGBB (24-bit buffers: the top byte is not meaningful).
    std::uint32_t* words() const { return reinterpret_cast<std::uint32_t*>(pixels_); }

    // Draws the image over the whole buffer, scaled to it. An image whose size is the buffer's size
    // transposed (and not square) is turned a quarter turn counter-clockwise about the centre, so it
    // fills the buffer exactly. False for a 16-bit buffer or when there is no image.
    bool renderCGImage(const CGImageRef& image);
    void clear();
    // A BGRA pixel buffer of the buffer's own size over the same memory (no copy); nullptr for a
    // 16-bit buffer or a size other than the buffer's. The memory stays valid while the pixel buffer
    // lives, even after this buffer is gone.
    CVPixelBufferRef getCVPixelBufferRefFromBytesWithWidth(std::size_t width, std::size_t pixelHeight);
    // The pixels as an image (no copy), for drawing and tests; nullptr for a 16-bit buffer.
    CGImageRef createCGImageRef();

    struct Memory;
    QorvCGFrameBuffer(std::size_t bitsPerPixel, std::size_t width, std::size_t height,
                      std::shared_ptr<Memory> memory, std::size_t numBytes);

private:
    std::size_t bitsPerPixel_;
    std::size_t bytesPerPixel_;
    std::size_t width_, height_;
    std::shared_ptr<Memory> memory_;
    std::uint8_t* pixels_;
    std::size_t numBytes_;
    std::size_t numBytesAllocated_;
};
