#pragma once
// The largest picture, in pixels (width × height), that is decoded from a file or from bytes that came
// from outside the application: downloaded and library pictures, and the frames of every movie that is
// opened. It is the build's setting "maxDecodedPixels"; a picture beyond it is refused from its header,
// before any of it is decoded, and fails as an undecodable one would (a JPEG is decoded reduced instead).

#include <cstdint>

// The budget in pixels (always positive).
std::int64_t maxDecodedPixels();
// False for a size beyond the budget, and for a size that is zero or negative.
bool fitsPixelBudget(std::int64_t width, std::int64_t height);
