#pragma once
// Pixel buffers: 32-bit BGRA (the CGImage layout, so a buffer can be drawn into and wrapped as an
// image without copying), 32-bit ARGB, or bi-planar 4:2:0 video range ('420v', read plane by plane).
// A BGRA or ARGB buffer made by a decoder keeps the decoded planar frame and converts it only when its
// bytes are asked for, so frames passed from a reader straight to a writer are never converted twice.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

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
    // 0 for a planar buffer (read it by plane).
    std::size_t bytesPerRow();
    // Lock/unlock exist for the platform's calling pattern; the memory stays valid while the buffer
    // lives.
    void lockBaseAddress() {}
    void unlockBaseAddress() {}
    // nullptr for a planar buffer.
    std::uint8_t* baseAddress();

    // Planes: 2 for '420v' (luma, then interleaved Cb and Cr at half width and height, rounded up),
    // 0 for the packed formats. Out of range: 0 and nullptr.
    bool isPlanar() const { return format_ == kCVPixelFormatType_420YpCbCr8BiPlanarVideoRange; }
    std::size_t planeCount() const { return isPlanar() ? 2 : 0; }
    std::size_t widthOfPlane(std::size_t plane) const;
    std::size_t heightOfPlane(std::size_t plane) const;
    std::size_t bytesPerRowOfPlane(std::size_t plane) const;
    std::uint8_t* baseAddressOfPlane(std::size_t plane);
    // The YCbCr matrix of a planar buffer's values (kCVImageBufferYCbCrMatrixKey): BT.601 unless the
    // source said otherwise.
    std::string yCbCrMatrix() const;

    // The pixels as an image. For BGRA buffers the image shares the memory; ARGB buffers are copied and
    // planar ones converted (by their matrix, video range) into a new image each time.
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

inline constexpr const char* kCVImageBufferYCbCrMatrix_ITU_R_601_4 = "ITU_R_601_4";
inline constexpr const char* kCVImageBufferYCbCrMatrix_ITU_R_709_2 = "ITU_R_709_2";

inline CVPixelBufferRef CVPixelBufferCreate(int width, int height, OSType pixelFormatType) {
    return CVPixelBuffer::create(width, height, pixelFormatType);
}
