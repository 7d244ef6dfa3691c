#include "Graphics/PixelBudget.hpp"

#include <cmath>
#include <limits>

#include "Foundation/BuildSettings.hpp"

namespace {

// Used when the setting is missing or not a positive number: 4000 × 4000.
constexpr std::int64_t kFallbackPixels = 16'000'000;

}  // namespace

std::int64_t maxDecodedPixels() {
    const double value = BuildSettings::number("maxDecodedPixels", double(kFallbackPixels));
    if (!std::isfinite(value) || value < 1) return kFallbackPixels;
    return value >= 9e18 ? std::numeric_limits<std::int64_t>::max() : std::int64_t(value);
}

bool fitsPixelBudget(std::int64_t width, std::int64_t height) {
    if (width <= 0 || height <= 0) return false;
    // width × height ≤ budget, without forming a product that could overflow.
    return width <= maxDecodedPixels() / height;
}
