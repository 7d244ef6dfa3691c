#pragma once
// Hand-assembled Live Photo files for the photo-library tests, built byte by byte so that the tests
// do not depend on the pair writers: a JPEG whose Exif block carries an Apple maker note, and the box
// structure of a QuickTime movie with a content identifier and a still-image-time track.

#include <optional>
#include <string>

namespace fixtures {

struct StillOptions {
    std::optional<std::string> identifier;
    int width = 8;
    int height = 6;
    // The TIFF header's byte order ("MM" or "II"); the maker note's own IFD is always "MM".
    bool bigEndianTiff = true;
    // The maker note's header text; anything but "Apple iOS" is a foreign maker note.
    std::string makerNoteHeader = "Apple iOS";
};

// A real, decodable JPEG of a flat colour with the Exif block inserted after SOI.
std::string jpeg(const StillOptions& options);
std::string jpeg(const std::optional<std::string>& identifier);

struct MovieOptions {
    std::optional<std::string> identifier;
    bool stillImageTimeTrack = true;
    // Writes moov/meta with version and flags (the ISO form), which photo libraries do not read.
    bool isoMeta = false;
    // The still-image-time key in the metadata track's 'mebx' entry.
    std::string stillImageTimeKey = "com.apple.quicktime.still-image-time";
    int width = 64;
    int height = 112;
    bool quarterTurn = false;
    // Movie header timescale units of 1/600 s.
    int durationIn600ths = 600;
    bool videoTrack = true;
};

// ftyp 'qt  ', a small mdat, and moov with the tracks and metadata asked for. The video track has the
// headers but no decodable picture: enough for the index and the pair check, not for decoding.
std::string movie(const MovieOptions& options);
std::string movie(const std::optional<std::string>& identifier);

}  // namespace fixtures
