#pragma once
// Decoding a picture to no more pixels than its use needs. decodeImageData (UIImage.hpp) decodes a JPEG
// beyond the pixel budget reduced by the least of libjpeg's reductions (1/2, 1/4, 1/8) that fits it, and
// refuses other formats beyond it (UIImage::imageWithData then keeps the picture's size in points, at a
// lower scale); these let a caller that needs fewer pixels ask for fewer.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "Foundation/CGGeometry.hpp"
#include "Graphics/CGImage.hpp"
#include "Graphics/UIImage.hpp"

// As decodeImageData, with minScale (0..1]: a JPEG is decoded at the largest reduction that still keeps
// at least that fraction of each side (and always within the budget). Other formats decode at full size.
CGImageRef decodeImageData(const std::string& bytes, double minScale);
// The bytes of bitmap that decoding the picture at minScale takes at most while it runs (DecodingMemory).
std::int64_t decodingBytes(const std::string& bytes, double minScale);
// The picture's size in pixels from its header, upright (Exif orientation applied), without decoding
// it; nullopt for what decodeImageData cannot read.
std::optional<CGSize> imageDataPixelSize(const std::string& bytes);

// The pixel size one use of a picture needs, from the picture's own pixel size: a view drawing it
// smaller needs no more pixels than it draws. May be called off the main thread, so it holds only values.
using ImageDisplaySize = std::function<CGSize(CGSize picturePixels)>;

// The picture in bytes as one use needs it (displaySize null: the whole picture, within the pixel
// budget): a picture drawn smaller is decoded straight to a smaller size where its format allows (a
// JPEG's reductions), else decoded and shrunk at once, so only the copy stays. The copy is the smallest
// of the picture's shape that covers what the use needs, and keeps the picture's size in points (its
// pixels a point at scale 1). nullptr for what cannot be decoded.
UIImagePtr imageForDisplay(const std::string& bytes, const ImageDisplaySize& displaySize);
// Whether a picture from imageForDisplay (possibly a smaller copy) has the pixels that use needs.
bool imageCoversDisplaySize(const UIImagePtr& image, const ImageDisplaySize& displaySize);
