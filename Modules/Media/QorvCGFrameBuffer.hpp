#pragma once
// A page-aligned pixel buffer of 16, 24 or 32 bits per pixel that frames and images are drawn into,
// and that the movie writer wraps as a BGRA pixel buffer without copying.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "AVFoundation/CVPixelBuffer.hpp"
#include "Graphics/CGBitmapContext.hpp"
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

    // The layout of the pixels, used for every context and image over them: 16 bits, 5 per component
    // in 16-bit little-endian words with the top bit unused (0xRRRRRGGGGGBBBBB); 24 bits, 8 per
    // component in 32-bit little-endian words with the top byte unused (0xXXRRGGBB); 32 bits, the same
    // with alpha premultiplied in the top byte.
    CGBitmapInfo getBitmapInfo() const;

    // Draws the image over the whole buffer, scaled to it. An image whose size is the buffer's size
    // transposed (and not square) is turned a quarter turn counter-clockwise about the centre, so it
    // fills the buffer exactly. A 16-bit buffer takes each component's top five bits. Ends any
    // zero-copy borrowing first. False when there is no image or no drawing context can be made.
    bool renderCGImage(const CGImageRef& image);
    // Ends any zero-copy borrowing, then sets every pixel byte to zero.
    void clear();
    // A BGRA pixel buffer of the buffer's own size over the same memory (no copy), whatever size is
    // given; nullptr for a 16-bit buffer. The memory stays valid while the pixel buffer lives, even
    // after this buffer is gone.
    CVPixelBufferRef getCVPixelBufferRefFromBytesWithWidth(std::size_t width, std::size_t pixelHeight);
    // The pixels as an image (no copy), for drawing and tests; nullptr for a 16-bit buffer. A 24-bit
    // buffer's image is opaque (its skipped byte is not alpha). The buffer counts as locked by it
    // (isLockedByDataProvider) as long as the image lives.
    CGImageRef createCGImageRef();
    // The image createCGImageRef made last, while it lives; nullptr after it is gone.
    CGImageRef lockedByImageRef() const { return lockedBy_.lock(); }
    bool isLockedByDataProvider() const { return !lockedBy_.expired(); }

    // A 24-bit context (8 bits per component, first byte skipped, width × 4 bytes a row) over new
    // memory of width × 4 × height bytes that it owns, apart from this buffer's pixels. Logs "Bitmap
    // context not created" and gives nullptr when it cannot be made (an empty or absurd size). The
    // image is not drawn, and the buffer's own depth stays as it is: its memory was sized for it.
    CGContextRef newBitmapRGBA8ContextFromImage(const CGImageRef& image, std::size_t width,
                                                std::size_t height);

    // Pixels borrowed from elsewhere instead of the buffer's own, and the data that holds them. Nothing
    // here borrows: drawing and wrapping always use the buffer's own pixels, and doneZeroCopyPixels
    // (called by renderCGImage and clear) drops whatever was set.
    const std::uint8_t* zeroCopyPixels = nullptr;
    std::shared_ptr<const std::vector<std::uint8_t>> zeroCopyMappedData;
    void doneZeroCopyPixels();

    // The colour space of contexts over the pixels; device RGB when none is set (the only one there is).
    CGColorSpaceRef colorspace;
    // A keep-alive slot for whoever needs the buffer to outlive its other owners; nothing here sets
    // it. Whoever sets it to the buffer itself must clear it again, or the buffer is never freed.
    std::shared_ptr<const void> arcRefToSelf;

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
    std::weak_ptr<CGImage> lockedBy_;
};
