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

// Memory for decoding, shared by every thread: the bitmaps that pictures are decoded into while they
// are being decoded (before any smaller copy is made) together stay within twice the bytes of the
// largest picture, so many big pictures decoded at once on the global queue wait their turn instead of
// each taking its own full-size bitmap at the same time. Held for the life of the object; a request
// above the whole budget takes the whole budget. Small requests (a few megabytes) do not wait, nor does
// one made on a thread that already holds some (the outer hold covers the work inside it).
class DecodingMemory {
public:
    explicit DecodingMemory(std::int64_t bytes);
    ~DecodingMemory();
    DecodingMemory(const DecodingMemory&) = delete;
    DecodingMemory& operator=(const DecodingMemory&) = delete;

    // The whole budget in bytes, and what is held now (tests).
    static std::int64_t budget();
    static std::int64_t held();

private:
    std::int64_t bytes_;
};
