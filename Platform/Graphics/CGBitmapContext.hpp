#pragma once
// Colour spaces and bitmap contexts over plain memory, in the layouts Cairo draws: 8 bits per
// component in 32-bit little-endian words, alpha premultiplied first (B, G, R, A in memory) or the
// first byte skipped (B, G, R, ignored). Device RGB is the only colour space: drawing here has no
// colour management.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "Graphics/CGContext.hpp"

class CGColorSpace;
using CGColorSpaceRef = std::shared_ptr<const CGColorSpace>;

class CGColorSpace {
public:
    explicit CGColorSpace(std::string name) : name_(std::move(name)) {}
    const std::string& name() const { return name_; }
    // Red, green and blue.
    std::size_t numberOfComponents() const { return 3; }

private:
    std::string name_;
};

// The shared device RGB space.
CGColorSpaceRef CGColorSpaceCreateDeviceRGB();

using CGBitmapInfo = std::uint32_t;
inline constexpr CGBitmapInfo kCGImageAlphaNone = 0;
inline constexpr CGBitmapInfo kCGImageAlphaPremultipliedLast = 1;
inline constexpr CGBitmapInfo kCGImageAlphaPremultipliedFirst = 2;
inline constexpr CGBitmapInfo kCGImageAlphaLast = 3;
inline constexpr CGBitmapInfo kCGImageAlphaFirst = 4;
inline constexpr CGBitmapInfo kCGImageAlphaNoneSkipLast = 5;
inline constexpr CGBitmapInfo kCGImageAlphaNoneSkipFirst = 6;
inline constexpr CGBitmapInfo kCGBitmapAlphaInfoMask = 0x1F;
inline constexpr CGBitmapInfo kCGBitmapByteOrder16Little = 1u << 12;
inline constexpr CGBitmapInfo kCGBitmapByteOrder32Little = 2u << 12;
inline constexpr CGBitmapInfo kCGBitmapByteOrderMask = 0x7000;

using CGContextRef = std::shared_ptr<CGContext>;

// A context drawing into width × height pixels, bytesPerRow apart, at data; with no data, into
// zero-filled memory of its own (bytesPerRow × height bytes) that lives as long as the context.
// nullptr for anything but 8 bits per component, 32 bits per pixel, 32-bit little-endian with alpha
// premultiplied first or the first byte skipped, for rows shorter than width × 4 bytes (or not a
// multiple of 4), an empty or absurd size, or memory that cannot be had.
CGContextRef CGBitmapContextCreate(void* data, std::size_t width, std::size_t height,
                                   std::size_t bitsPerComponent, std::size_t bytesPerRow,
                                   const CGColorSpaceRef& space, CGBitmapInfo bitmapInfo);
// The memory the context draws into (nullptr for a context that is not a bitmap context).
std::uint8_t* CGBitmapContextGetData(const CGContextRef& context);
