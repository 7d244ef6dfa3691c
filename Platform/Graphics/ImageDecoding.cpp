#include "Graphics/ImageDecoding.hpp"

#include <algorithm>
#include <cmath>

#include "Graphics/PixelBudget.hpp"

namespace {

// The fraction of the picture's size (≤ 1, the same on both sides) that covers what a use needs.
double displayFraction(CGSize picture, const ImageDisplaySize& displaySize) {
    if (!displaySize || picture.width <= 0 || picture.height <= 0) return 1;
    const CGSize needed = displaySize(picture);
    if (!(needed.width > 0) || !(needed.height > 0)) return 1;
    return std::min(1.0, std::max(needed.width / picture.width, needed.height / picture.height));
}

}  // namespace

UIImagePtr imageForDisplay(const std::string& bytes, const ImageDisplaySize& displaySize) {
    const auto picture = imageDataPixelSize(bytes);
    if (!picture) return nullptr;
    const double fraction = displayFraction(*picture, displaySize);
    // The whole bitmap lives until its copy is made: the hold covers both.
    const DecodingMemory hold(decodingBytes(bytes, fraction));
    CGImageRef bitmap = decodeImageData(bytes, fraction);
    if (!bitmap) return nullptr;
    const int width = std::max(1, int(std::ceil(picture->width * fraction - 1e-6)));
    const int height = std::max(1, int(std::ceil(picture->height * fraction - 1e-6)));
    if (width < bitmap->width() || height < bitmap->height())
        if (auto copy = CGImageCreateScaledCopy(bitmap, width, height)) bitmap = std::move(copy);
    // The same size in points as the whole picture: only the pixels are fewer.
    return UIImage::imageWithCGImage(bitmap, bitmap->width() / picture->width);
}

bool imageCoversDisplaySize(const UIImagePtr& image, const ImageDisplaySize& displaySize) {
    if (!image || !image->CGImage()) return false;
    const CGSize picture = image->size();  // the whole picture's pixels, a pixel a point
    const double fraction = displayFraction(picture, displaySize);
    // A picture the budget kept smaller is as whole as it can be.
    if (fraction >= 1 && !fitsPixelBudget(std::llround(picture.width), std::llround(picture.height)))
        return true;
    return image->CGImage()->width() + 1 >= picture.width * fraction &&
           image->CGImage()->height() + 1 >= picture.height * fraction;
}
