#include "Graphics/PixelBudget.hpp"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <limits>
#include <mutex>

#include "Foundation/BuildSettings.hpp"

namespace {

// Used when the setting is missing or not a positive number: 4000 × 4000.
constexpr std::int64_t kFallbackPixels = 16'000'000;

// Requests up to this many bytes pass without waiting (and count for nothing).
constexpr std::int64_t kSmallRequest = 4 << 20;

struct Gate {
    std::mutex mutex;
    std::condition_variable released;
    std::int64_t held = 0;
};

Gate& gate() {
    static Gate instance;
    return instance;
}

thread_local bool holdingHere = false;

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

std::int64_t DecodingMemory::budget() {
    // Two bitmaps of 4 bytes a pixel of the largest picture: one being decoded and its conversion.
    const std::int64_t pixels = maxDecodedPixels();
    return pixels > std::numeric_limits<std::int64_t>::max() / 8 ? std::numeric_limits<std::int64_t>::max()
                                                                  : pixels * 8;
}

std::int64_t DecodingMemory::held() {
    std::lock_guard lock(gate().mutex);
    return gate().held;
}

DecodingMemory::DecodingMemory(std::int64_t bytes)
    : bytes_(bytes <= kSmallRequest || holdingHere ? 0 : std::min(bytes, budget())) {
    if (!bytes_) return;
    holdingHere = true;
    auto& g = gate();
    std::unique_lock lock(g.mutex);
    g.released.wait(lock, [&] { return g.held + bytes_ <= budget(); });
    g.held += bytes_;
}

DecodingMemory::~DecodingMemory() {
    if (!bytes_) return;
    holdingHere = false;
    auto& g = gate();
    {
        std::lock_guard lock(g.mutex);
        g.held -= bytes_;
    }
    g.released.notify_all();
}
