#pragma once
// The QuickTime / ISO base media file structure, for what the FFmpeg muxer and demuxer do not cover:
// reading track headers, movie-level 'mdta' metadata and boxed-metadata tracks, and rewriting a
// muxer's movie atom with extra tracks, metadata and exact track sizes. Internal to AVFoundation.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "AVFoundation/AVMetadataItem.hpp"

namespace qtfile {

// An atom held in memory: containers keep their children, other atoms their body bytes.
struct Atom {
    std::string type;  // four characters
    std::string body;  // leaf atoms only (after the 8-byte header)
    std::vector<Atom> children;
    bool container = false;
    // QuickTime 'meta' has no version/flags; the ISO form keeps its 4 bytes here.
    std::string prefix;

    Atom* find(const std::string& t);
    const Atom* find(const std::string& t) const;
    std::vector<const Atom*> findAll(const std::string& t) const;
    // Walks a path of types, e.g. "mdia/minf/stbl".
    const Atom* path(const std::string& p) const;
    Atom* path(const std::string& p);
};

Atom leaf(const std::string& type, std::string body);
Atom container(const std::string& type, std::vector<Atom> children = {});
std::string serialize(const Atom& atom);
// Parses the atoms in bytes; nullopt when a size runs past the end or is malformed.
std::optional<std::vector<Atom>> parseAtoms(const std::string& bytes);

// Big-endian writers and readers.
void put8(std::string& s, std::uint8_t v);
void put16(std::string& s, std::uint16_t v);
void put32(std::string& s, std::uint32_t v);
void put64(std::string& s, std::uint64_t v);
std::uint32_t get32(const std::string& s, std::size_t at);
std::uint16_t get16(const std::string& s, std::size_t at);
std::uint64_t get64(const std::string& s, std::size_t at);

// A top-level atom of a file: where it starts and how long it is, header included.
struct TopLevelAtom {
    std::string type;
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
};
// The top-level atoms of a file; nullopt when the file cannot be read or is not an atom file.
std::optional<std::vector<TopLevelAtom>> listTopLevelAtoms(const std::string& path);
// The file's 'moov' atom parsed; nullopt when absent or damaged.
std::optional<Atom> readMovieAtom(const std::string& path);

struct TrackHeader {
    std::uint32_t trackID = 0;
    double width = 0, height = 0;  // 16.16 values of the track header
    std::string handler;           // 'vide', 'soun', 'meta', ...
    std::string sampleEntry;       // first sample description's format, e.g. "avc1", "mebx"
};
std::vector<TrackHeader> trackHeaders(const Atom& moov);

// Movie-level items of moov/meta (QuickTime 'mdta' key table and item list), also accepting the ISO
// form of 'meta' and one nested in 'udta'.
std::vector<AVMetadataItem> movieMetadata(const Atom& moov);

// The items of every sample of every boxed-metadata ('mebx') track, with each sample's time.
std::vector<AVMetadataItem> timedMetadata(const Atom& moov, const std::string& path);

// --- Writing ----------------------------------------------------------------------------------------

struct TimedMetadataTrack {
    std::vector<CMMetadataSpecification> specifications;
    std::vector<AVTimedMetadataGroup> groups;
};

struct MovieRewrite {
    std::vector<AVMetadataItem> movieMetadata;
    std::vector<TimedMetadataTrack> metadataTracks;
    // Track id → exact size to declare in its track header.
    std::vector<std::pair<std::uint32_t, std::pair<int, int>>> trackSizes;
    // Put the movie atom before the media data.
    bool fastStart = false;
};

// Rewrites a finished movie file in place: appends the timed-metadata samples in a media data atom of
// their own and writes a new movie atom (the muxer's tracks, the new ones, moov/meta). False with a
// message when the file is not what the muxer writes.
bool rewriteMovie(const std::string& path, const MovieRewrite& rewrite, std::string* message);

// Encodes one timed metadata group as a boxed-metadata sample; empty when an item matches no key of
// the track's key table or not its data type.
std::string encodeMetadataSample(const TimedMetadataTrack& track, const AVTimedMetadataGroup& group);

}  // namespace qtfile
