#pragma once
// Pixel buffers: 32-bit BGRA (the CGImage layout, so a buffer can be drawn into and wrapped as an
// image without copying) or 32-bit ARGB. A buffer made by a decoder keeps the decoded planar frame
// and converts it only when its bytes are asked for, so frames passed from a reader straight to a
// writer are never converted twice.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "AVFoundation/AVMediaFormat.hpp"
#include "Graphics/CGImage.hpp"

class CVPixelBuffer;
using CVPixelBufferRef = std::shared_ptr<CVPixelBuffer>;

class CVPixelBuffer {
public:
    // A cleared buffer (all bytes zero); nullptr for an empty or absurd size or an unknown format.
    static CVPixelBufferRef create(int width, int height, OSType pixelFormatType);
    // A BGRA buffer sharing the image's pixels.
    static CVPixelBufferRef wrap(const CGImageRef& image);
    ~CVPixelBuffer();
    CVPixelBuffer(const CVPixelBuffer&) = delete;
    CVPixelBuffer& operator=(const CVPixelBuffer&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    OSType pixelFormatType() const { return format_; }
    std::size_t bytesPerRow();
    // Lock/unlock exist for the platform's calling pattern; the memory stays valid while the buffer
    // lives.
    void lockBaseAddress() {}
    void unlockBaseAddress() {}
    std::uint8_t* baseAddress();

    // The pixels as an image. For BGRA buffers the image shares the memory; ARGB buffers are copied.
    CGImageRef asCGImage();

    struct Impl;
    Impl& impl() { return *impl_; }
    explicit CVPixelBuffer(std::unique_ptr<Impl> impl, int width, int height, OSType format);

private:
    void materialize();
    std::unique_ptr<Impl> impl_;
    int width_;
    int height_;
    OSType format_;
};

inline CVPixelBufferRef CVPixelBufferCreate(int width, int height, OSType pixelFormatType) {
    return CVPixelBuffer::create(width, height, pixelFormatType);
}
