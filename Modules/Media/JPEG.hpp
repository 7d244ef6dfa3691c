#pragma once
// Writes the still half of a Live Photo pair: image 0 of a source still (JPEG or PNG) re-encoded as
// JPEG with an Exif block whose Apple maker note holds the content identifier under key 17. A JPEG
// source's Exif, TIFF and GPS entries are carried over; the writer's own entries (orientation, pixel
// size, Exif version, maker note) take the place of the source's, and the source's thumbnail is
// left behind.

#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "Graphics/CGImage.hpp"

class JPEG;
using JPEGPtr = std::shared_ptr<JPEG>;

class JPEG {
public:
    // Quality of the re-encoded still (libjpeg scale 0-100), fixed for every pair.
    static constexpr int kQuality = 92;

    explicit JPEG(std::string path);
    static JPEGPtr initWithPath(const std::string& path) { return std::make_shared<JPEG>(path); }

    // The source still file.
    std::string path;

    // The source file's bytes; nullopt when it cannot be read.
    std::optional<std::string> data() const;
    // Properties of image 0 of the source, keyed as the platform's image properties:
    // "PixelWidth", "PixelHeight", "Orientation", "DPIWidth", "DPIHeight" when known, and
    // "{MakerApple}" {"17": identifier} when the source carries an Apple maker note.
    // nullopt when the source is no readable image.
    std::optional<nlohmann::json> metadata() const;

    // Writes the still at destination (atomically). False, with nothing written, when the source
    // cannot be read or decoded or the destination cannot be written. Source Exif that cannot be
    // read, or that would not fit in one Exif segment, is left out and the still written without it.
    bool write(const std::string& destination, const std::string& assetIdentifier) const;
    // Writes a still from a picture already decoded (as from a PNG source: no source entries), encoded
    // straight to JPEG. False, with nothing written, for no picture or a destination that cannot be
    // written.
    static bool writeImage(const CGImageRef& image, const std::string& destination,
                           const std::string& assetIdentifier);
    // The text under key 17 of the source's Apple maker note, when there is one.
    std::optional<std::string> read() const;
};
