/*
 * Keeps a picture in one of three stores, a CGImage, a packed byte array or an FFmpeg frame, and
 * moves it between them on demand. create picks the store from the pixel format, while wrap shares
 * an existing image. A packed buffer may also start out holding just a decoded frame; bytesPerRow,
 * baseAddress and asCGImage then call materialize first, which converts the frame and drops it.
 * Planar buffers skip that step and are read straight from their frame.
 */
#include "AVFoundation/CVPixelBuffer.hpp"

#include "AVFoundation/FFmpegSupport.hpp"

#include <cstring>

namespace {
// At this limit 16384 × 16384 × 4 bytes is 1 GiB, which still fits a signed 32-bit int.
constexpr int kMaxSide = 16384;
}

CVPixelBuffer::CVPixelBuffer(std::unique_ptr<Impl> impl, int width, int height, OSType format)
    : impl_(std::move(impl)), width_(width), height_(height), format_(format) {}

// Defined here because the header only declares Impl, and unique_ptr needs the complete type to
// delete it.
CVPixelBuffer::~CVPixelBuffer() = default;

CVPixelBufferRef CVPixelBuffer::create(int width, int height, OSType pixelFormatType) {
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return nullptr;
    auto impl = std::make_unique<Impl>();
    if (pixelFormatType == kCVPixelFormatType_32BGRA) {
        impl->image = CGImage::create(width, height);
        if (!impl->image) return nullptr;
    } else if (pixelFormatType == kCVPixelFormatType_32ARGB) {
        impl->bytes.assign(static_cast<std::size_t>(width) * height * 4, 0);
    } else if (pixelFormatType == kCVPixelFormatType_420YpCbCr8BiPlanarVideoRange) {
        impl->frame.reset(av_frame_alloc());
        if (!impl->frame) return nullptr;
        impl->frame->format = AV_PIX_FMT_NV12;
        impl->frame->width = width;
        impl->frame->height = height;
        // Format and dimensions must be set before av_frame_get_buffer, which sizes the planes
        // from them.
        impl->frame->color_range = AVCOL_RANGE_MPEG;
        if (av_frame_get_buffer(impl->frame.get(), 64) < 0) return nullptr;
        for (int plane = 0; plane < 2; ++plane) {
            // Chroma rows round up, so a height of 5 has 3 of them.
            const int rows = plane == 0 ? height : (height + 1) / 2;
            // FFmpeg does not promise cleared memory; using linesize clears the row padding too.
            std::memset(impl->frame->data[plane], 0, static_cast<std::size_t>(impl->frame->linesize[plane]) * rows);
        }
    } else {
        return nullptr;
    }
    return std::make_shared<CVPixelBuffer>(std::move(impl), width, height, pixelFormatType);
}

CVPixelBufferRef CVPixelBuffer::wrap(const CGImageRef& image) {
    if (!image) return nullptr;
    auto impl = std::make_unique<Impl>();
    impl->image = image;
    return std::make_shared<CVPixelBuffer>(std::move(impl), image->width(), image->height(),
                                           kCVPixelFormatType_32BGRA);
}

void CVPixelBuffer::materialize() {
    if (isPlanar()) return;  // planes are read as they are
    // Returns at once when packed pixels already exist, so repeated calls keep earlier pointers
    // and anything written through them.
    if (impl_->image || !impl_->bytes.empty() || !impl_->frame) return;
    CGImageRef image = avf::imageFromFrame(impl_->frame.get());
    // On failure the frame stays for a later attempt, and baseAddress returns nullptr meanwhile.
    if (!image) return;
    if (format_ == kCVPixelFormatType_32ARGB) {
        impl_->bytes.resize(static_cast<std::size_t>(width_) * height_ * 4);
        for (int y = 0; y < height_; ++y) {
            const std::uint8_t* s = image->data() + static_cast<std::size_t>(y) * image->stride();
            std::uint8_t* d = impl_->bytes.data() + static_cast<std::size_t>(y) * width_ * 4;
            for (int x = 0; x < width_; ++x) {
                // Reverses each pixel's bytes: BGRA {10, 20, 30, 255} becomes ARGB {255, 30, 20,
                // 10}.
                d[4 * x] = s[4 * x + 3];
                d[4 * x + 1] = s[4 * x + 2];
                d[4 * x + 2] = s[4 * x + 1];
                d[4 * x + 3] = s[4 * x];
            }
        }
    } else {
        impl_->image = image;
    }
    // Dropped only after a successful conversion. The packed pixels are now the sole copy, so a
    // caller's writes cannot disagree with a stale frame.
    impl_->frame.reset();
}

std::size_t CVPixelBuffer::bytesPerRow() {
    if (isPlanar()) return 0;
    materialize();
    // The image sets its own stride, so callers must step rows by this value rather than assume
    // width × 4.
    if (impl_->image) return static_cast<std::size_t>(impl_->image->stride());
    return static_cast<std::size_t>(width_) * 4;
}

std::uint8_t* CVPixelBuffer::baseAddress() {
    if (isPlanar()) return nullptr;
    materialize();
    if (impl_->image) {
        // The caller may write through the pointer.
        return impl_->image->data();
    }
    return impl_->bytes.empty() ? nullptr : impl_->bytes.data();
}

std::size_t CVPixelBuffer::widthOfPlane(std::size_t plane) const {
    if (!isPlanar() || plane > 1) return 0;
    // Counts samples, not bytes: a width of 5 gives 3 Cb/Cr pairs, which take 6 bytes.
    return static_cast<std::size_t>(plane == 0 ? width_ : (width_ + 1) / 2);
}

std::size_t CVPixelBuffer::heightOfPlane(std::size_t plane) const {
    if (!isPlanar() || plane > 1) return 0;
    return static_cast<std::size_t>(plane == 0 ? height_ : (height_ + 1) / 2);
}

std::size_t CVPixelBuffer::bytesPerRowOfPlane(std::size_t plane) const {
    if (!isPlanar() || plane > 1 || !impl_->frame) return 0;
    // May exceed the plane's visible bytes, since rows are padded for alignment.
    return static_cast<std::size_t>(impl_->frame->linesize[plane]);
}

std::uint8_t* CVPixelBuffer::baseAddressOfPlane(std::size_t plane) {
    if (!isPlanar() || plane > 1 || !impl_->frame) return nullptr;
    return impl_->frame->data[plane];
}

std::string CVPixelBuffer::yCbCrMatrix() const {
    if (impl_->frame && impl_->frame->colorspace == AVCOL_SPC_BT709) return kCVImageBufferYCbCrMatrix_ITU_R_709_2;
    return kCVImageBufferYCbCrMatrix_ITU_R_601_4;
}

CGImageRef CVPixelBuffer::asCGImage() {
    if (isPlanar()) {
        if (!impl_->frame) return nullptr;
        // Same rule as yCbCrMatrix: anything not marked BT.709 is converted as BT.601.
        const bool bt709 = impl_->frame->colorspace == AVCOL_SPC_BT709;
        return avf::imageFromFrame(impl_->frame.get(), sws_getCoefficients(bt709 ? SWS_CS_ITU709 : SWS_CS_ITU601));
    }
    materialize();
    if (impl_->image) {
        // Bytes may have been changed through baseAddress, so the image is marked before it is
        // handed out.
        impl_->image->markDirty();
        return impl_->image;
    }
    // Still empty here means materialize found no frame or could not convert it.
    if (impl_->bytes.empty()) return nullptr;
    CGImageRef image = CGImage::create(width_, height_);
    if (!image) return nullptr;
    for (int y = 0; y < height_; ++y) {
        // Source rows are tightly packed, while destination rows follow the image's stride.
        const std::uint8_t* s = impl_->bytes.data() + static_cast<std::size_t>(y) * width_ * 4;
        std::uint8_t* d = image->data() + static_cast<std::size_t>(y) * image->stride();
        for (int x = 0; x < width_; ++x) {
            // ARGB buffers carry no alpha here (the first byte is skipped).
            d[4 * x] = s[4 * x + 3];
            d[4 * x + 1] = s[4 * x + 2];
            d[4 * x + 2] = s[4 * x + 1];
            d[4 * x + 3] = 255;
        }
    }
    image->markDirty();
    return image;
}
