#pragma once
// Decoding a picture to no more pixels than its use needs. decodeImageData (UIImage.hpp) decodes a JPEG
// beyond the pixel budget reduced by the least of libjpeg's reductions (1/2, 1/4, 1/8) that fits it, and
// refuses other formats beyond it (UIImage::imageWithData then keeps the picture's size in points, at a
// lower scale); these let a caller that needs fewer pixels ask for fewer.

#include <optional>
#include <string>

#include "Foundation/CGGeometry.hpp"
#include "Graphics/CGImage.hpp"

// As decodeImageData, with minScale (0..1]: a JPEG is decoded at the largest reduction that still keeps
// at least that fraction of each side (and always within the budget). Other formats decode at full size.
CGImageRef decodeImageData(const std::string& bytes, double minScale);
// The picture's size in pixels from its header, upright (Exif orientation applied), without decoding
// it; nullopt for what decodeImageData cannot read.
std::optional<CGSize> imageDataPixelSize(const std::string& bytes);
