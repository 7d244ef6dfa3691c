/*
 * Reads and rewrites QuickTime movie files as trees of atoms, big-endian records that each begin
 * with a size and a four-byte type. Only the movie atom is loaded as a tree: the top-level list is
 * built from headers, the movie atom is read and parsed, and the track and metadata readers walk
 * that tree, going back to the file only for timed metadata samples. Rewriting edits the tree,
 * adds metadata tracks with their sample bytes, then places it at the end or front of the file.
 * Chunk offsets are absolute file positions, so the layout must be settled before they are
 * written.
 */
#include "AVFoundation/QuickTimeFile.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

namespace qtfile {

namespace {

// Atoms whose body is a plain run of child atoms, apart from the four leading bytes a meta may
// have. The sample description (stsd) also holds atoms, but behind a version word and a count, so
// it stays a raw body and its readers step past those 8 bytes.
const std::set<std::string> kContainers = {"moov", "trak", "mdia", "minf", "stbl", "dinf",
                                           "edts", "udta", "mvex", "tref", "ilst", "meta"};

// Well-known data types of the QuickTime metadata format.
constexpr std::uint32_t kTypeUTF8 = 1;
constexpr std::uint32_t kTypeBESigned = 21;
constexpr std::uint32_t kTypeInt8 = 65;
constexpr std::uint32_t kTypeInt16 = 66;
constexpr std::uint32_t kTypeInt32 = 67;
constexpr std::uint32_t kTypeInt64 = 74;

// Gives 0 for a data type that cannot be written here. encodeMetadataSample relies on that 0 to
// reject an item, so a type added here also needs a case in encodeValue.
std::uint32_t wellKnownType(const std::string& dataType) {
    if (dataType == kCMMetadataBaseDataType_UTF8) return kTypeUTF8;
    if (dataType == kCMMetadataBaseDataType_SInt8) return kTypeInt8;
    if (dataType == kCMMetadataBaseDataType_SInt32) return kTypeInt32;
    return 0;
}

// Types without a case are named raw-data, and decodeValue returns monostate for the same types,
// so such an item keeps its key but carries no value.
std::string dataTypeName(std::uint32_t type) {
    switch (type) {
        case kTypeUTF8:
            return kCMMetadataBaseDataType_UTF8;
        case kTypeInt8:
            return kCMMetadataBaseDataType_SInt8;
        case kTypeInt16:
            return "com.apple.metadata.datatype.int16";
        case kTypeInt32:
            return kCMMetadataBaseDataType_SInt32;
        case kTypeInt64:
            return "com.apple.metadata.datatype.int64";
        case kTypeBESigned:
            return "com.apple.metadata.datatype.int32";
        default:
            return "com.apple.metadata.datatype.raw-data";
    }
}

// Decodes a value of a well-known type; monostate when it does not fit.
std::variant<std::monostate, std::string, long long> decodeValue(std::uint32_t type, const std::string& v) {
    // Reads exactly n big-endian bytes as a signed number; any other length gives monostate. The
    // bytes are gathered unsigned, then the sign is extended by hand.
    auto signedBE = [&](std::size_t n) -> std::variant<std::monostate, std::string, long long> {
        if (v.size() != n) return std::monostate{};
        std::uint64_t u = 0;
        for (unsigned char c : v) u = (u << 8) | c;
        // When the top bit of the n bytes is set, all higher bits are filled with ones. The two
        // bytes FF 38 gather to 65336, bit 15 is set, and the result is -200. Eight bytes are left
        // out because they already fill the word and a shift by 64 is undefined.
        if (n < 8 && (u >> (8 * n - 1)) & 1) u |= ~std::uint64_t{0} << (8 * n);
        return static_cast<long long>(u);
    };
    switch (type) {
        case kTypeUTF8:
            return v;
        case kTypeInt8:
            return signedBE(1);
        case kTypeInt16:
            return signedBE(2);
        case kTypeInt32:
            return signedBE(4);
        case kTypeInt64:
            return signedBE(8);
        case kTypeBESigned:
            // This type has no fixed width, so the value's own length from 1 to 8 bytes decides.
            // The empty case must be caught here, since signedBE(0) would compute a shift count of
            // 8 * 0 - 1.
            if (v.empty() || v.size() > 8) return std::monostate{};
            return signedBE(v.size());
        default:
            return std::monostate{};
    }
}

// An empty result means the item has no value of the wanted kind, or that the number is out of
// range. For UTF-8 it can also be a genuine empty string, which is why encodeMetadataSample treats
// that type differently.
std::string encodeValue(const AVMetadataItem& item, std::uint32_t type) {
    std::string out;
    if (type == kTypeUTF8) {
        if (auto s = item.stringValue()) return *s;
        return {};
    }
    auto n = item.numberValue();
    if (!n) return {};
    switch (type) {
        case kTypeInt8:
            // Range is checked before the narrowing cast, so 200 is refused instead of being
            // stored as -56.
            if (*n < -128 || *n > 127) return {};
            put8(out, static_cast<std::uint8_t>(static_cast<std::int8_t>(*n)));
            return out;
        case kTypeInt32:
            if (*n < INT32_MIN || *n > INT32_MAX) return {};
            put32(out, static_cast<std::uint32_t>(static_cast<std::int32_t>(*n)));
            return out;
        default:
            return {};
    }
}

// Parses the atoms that fill [begin, end) exactly and appends them to out. A false return may
// leave atoms already appended, so the caller must discard out. parentIsIlst marks the children of
// an ilst, whose types are binary key numbers and cannot be looked up by name.
bool parseInto(const std::string& bytes, std::size_t begin, std::size_t end, std::vector<Atom>& out,
               int depth, bool parentIsIlst) {
    // Bounds the recursion on nested containers. The caller one level up takes the false as "not
    // atoms" and keeps the bytes, so deeper nesting survives as a raw body and the parse as a
    // whole does not fail.
    if (depth > 16) return false;
    std::size_t at = begin;
    while (at < end) {
        if (end - at < 8) return false;
        std::uint64_t size = get32(bytes, at);
        std::string type = bytes.substr(at + 4, 4);
        std::size_t header = 8;
        // A size field of 1 means the real size follows the type as 64 bits, making the header 16
        // bytes; 0 means the atom runs to the end of its parent.
        if (size == 1) {
            if (end - at < 16) return false;
            size = get64(bytes, at + 8);
            header = 16;
        } else if (size == 0) {
            size = end - at;
        }
        // A size smaller than its own header would stop the loop from advancing properly, and one
        // past the end would read into the next atom. Comparing with end - at avoids an overflow
        // that at + size could have.
        if (size < header || size > end - at) return false;
        Atom atom;
        atom.type = type;
        const std::size_t bodyBegin = at + header, bodyEnd = at + size;
        if (kContainers.count(type) || parentIsIlst) {
            atom.container = true;
            std::size_t childBegin = bodyBegin;
            // The ISO form of meta puts a version and flags word before its children, the
            // QuickTime form does not. In the QuickTime form these four bytes are the first
            // child's size, which is not normally 0. The word is kept in prefix so that serialize
            // can write it back.
            if (type == "meta" && bodyEnd - bodyBegin >= 4 && get32(bytes, bodyBegin) == 0) {
                atom.prefix = bytes.substr(bodyBegin, 4);  // ISO full box
                childBegin += 4;
            }
            if (!parseInto(bytes, childBegin, bodyEnd, atom.children, depth + 1, type == "ilst")) {
                // Not atoms inside after all (e.g. a 'udta' with a legacy terminator): keep the bytes.
                atom.container = false;
                // Children parsed before the failure and the prefix must go, since body is taken
                // from bodyBegin and already contains all of those bytes.
                atom.children.clear();
                atom.prefix.clear();
                atom.body = bytes.substr(bodyBegin, bodyEnd - bodyBegin);
            }
        } else {
            atom.body = bytes.substr(bodyBegin, bodyEnd - bodyBegin);
        }
        out.push_back(std::move(atom));
        at += size;
    }
    return true;
}

// All or nothing: a file that cannot be opened or ends before size bytes gives nullopt. The whole
// buffer is allocated before reading, so callers check the size against a limit first.
std::optional<std::string> readRange(const std::string& path, std::uint64_t offset, std::uint64_t size) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    in.seekg(static_cast<std::streamoff>(offset));
    std::string s(size, '\0');
    if (!in.read(s.data(), static_cast<std::streamsize>(size))) return std::nullopt;
    return s;
}

// Sample table of one track: each sample's file offset, size and decode time.
struct SampleInfo {
    std::uint64_t offset = 0;
    std::uint32_t size = 0;
    // In units of the track's media timescale, as is duration.
    std::uint64_t time = 0;
    std::uint32_t duration = 0;
};

// Joins the separate tables of a track into one entry per sample: sizes from stsz, times from
// stts, and positions from stsc combined with stco or co64. A missing table or an unusable size
// table gives an empty list.
std::vector<SampleInfo> sampleTable(const Atom& stbl) {
    std::vector<SampleInfo> samples;
    const Atom* stsz = stbl.find("stsz");
    const Atom* stsc = stbl.find("stsc");
    const Atom* stts = stbl.find("stts");
    const Atom* stco = stbl.find("stco");
    const Atom* co64 = stbl.find("co64");
    if (!stsz || !stsc || !stts || (!stco && !co64)) return samples;
    const std::string& sz = stsz->body;
    if (sz.size() < 12) return samples;
    const std::uint32_t fixed = get32(sz, 4), count = get32(sz, 8);
    // The count comes from the file and sets the allocation below, so it is capped. With a fixed
    // size of 0 each sample has its own 4-byte entry, and the table must be long enough for all of
    // them.
    if (count > 10'000'000 || (fixed == 0 && sz.size() < 12 + 4ull * count)) return samples;
    samples.resize(count);
    for (std::uint32_t i = 0; i < count; ++i) samples[i].size = fixed ? fixed : get32(sz, 12 + 4 * i);

    const std::string& tt = stts->body;
    std::uint64_t t = 0;
    std::size_t idx = 0;
    if (tt.size() >= 8) {
        const std::uint32_t n = get32(tt, 4);
        // Each entry is a run of c samples with the same duration d. Runs (3, 100) and (2, 50)
        // give the start times 0, 100, 200, 300 and 350. Samples beyond the last run keep time and
        // duration 0.
        for (std::uint32_t e = 0; e < n && tt.size() >= 8 + 8ull * (e + 1); ++e) {
            const std::uint32_t c = get32(tt, 8 + 8 * e), d = get32(tt, 12 + 8 * e);
            for (std::uint32_t k = 0; k < c && idx < count; ++k, ++idx) {
                samples[idx].time = t;
                samples[idx].duration = d;
                t += d;
            }
        }
    }

    std::vector<std::uint64_t> chunks;
    if (co64) {
        const std::string& c = co64->body;
        const std::uint32_t n = c.size() >= 8 ? get32(c, 4) : 0;
        // The entry count is not trusted alone: reading also stops where the body ends. The 64-bit
        // product keeps the length check from wrapping.
        for (std::uint32_t i = 0; i < n && c.size() >= 8 + 8ull * (i + 1); ++i)
            chunks.push_back(get64(c, 8 + 8 * i));
    } else {
        const std::string& c = stco->body;
        const std::uint32_t n = c.size() >= 8 ? get32(c, 4) : 0;
        for (std::uint32_t i = 0; i < n && c.size() >= 8 + 4ull * (i + 1); ++i)
            chunks.push_back(get32(c, 8 + 4 * i));
    }
    const std::string& sc = stsc->body;
    const std::uint32_t entries = sc.size() >= 8 ? get32(sc, 4) : 0;
    std::size_t sample = 0;
    // An entry says that from chunk first on, each chunk holds perChunk samples, until the next
    // entry's first chunk. With four chunks, the entries (1, 3) and (3, 1) give 3, 3, 1 and 1
    // samples.
    for (std::uint32_t e = 0; e < entries && sc.size() >= 8 + 12ull * (e + 1); ++e) {
        const std::uint32_t first = get32(sc, 8 + 12 * e), perChunk = get32(sc, 12 + 12 * e);
        const std::uint32_t next = (e + 1 < entries && sc.size() >= 8 + 12ull * (e + 2))
                                       ? get32(sc, 8 + 12 * (e + 1))
                                       : chunks.size() + 1;
        // Chunk numbers count from 1, hence chunk - 1 below. A first chunk of 0 ends the run at
        // once, as it would otherwise index before the list.
        for (std::uint32_t chunk = first; chunk < next && chunk >= 1 && chunk <= chunks.size(); ++chunk) {
            std::uint64_t off = chunks[chunk - 1];
            for (std::uint32_t k = 0; k < perChunk && sample < count; ++k, ++sample) {
                // Samples lie back to back inside a chunk: a chunk at 1000 with sizes 20 and 30
                // puts them at 1000 and 1020.
                samples[sample].offset = off;
                off += samples[sample].size;
            }
        }
    }
    // Samples that no chunk covers have no file position and are dropped.
    samples.resize(sample);
    return samples;
}

// Used to turn a key number into an atom type: 1 becomes the bytes 00 00 00 01.
std::string fourcc(std::uint32_t v) {
    std::string s;
    put32(s, v);
    return s;
}

// The key table of a 'mebx' sample entry: local key id → (identifier, data type).
std::map<std::uint32_t, std::pair<std::string, std::uint32_t>> mebxKeys(const std::string& stsdBody) {
    // Positions in the stsd body: 4 bytes of version and flags, 4 of entry count, then the first
    // entry with its size at 8 and its type at 12. Only that first entry is looked at. An empty
    // map means the track is not timed metadata this code can read.
    std::map<std::uint32_t, std::pair<std::string, std::uint32_t>> keys;
    if (stsdBody.size() < 16) return keys;
    const std::uint32_t entrySize = get32(stsdBody, 8);
    if (stsdBody.substr(12, 4) != "mebx" || entrySize < 16 || 8 + entrySize > stsdBody.size()) return keys;
    const std::string entry = stsdBody.substr(8 + 16, entrySize - 16);  // after 6 reserved + 2 index
    auto atoms = parseAtoms(entry);
    if (!atoms) return keys;
    for (const Atom& a : *atoms) {
        if (a.type != "keys") continue;
        auto list = parseAtoms(a.body);
        if (!list) continue;
        // The type of each atom in the list is the local key id itself, stored as a binary number,
        // and its body holds the keyd and dtyp atoms.
        for (const Atom& key : *list) {
            auto parts = parseAtoms(key.body);
            if (!parts) continue;
            std::string identifier;
            std::uint32_t type = 0;
            for (const Atom& p : *parts) {
                if (p.type == "keyd" && p.body.size() >= 4)
                    identifier = p.body.substr(0, 4) + "/" + p.body.substr(4);
                // dtyp starts with a namespace word; only 0, the well-known types, is understood.
                // Anything else leaves the type at 0, which decodes to monostate.
                if (p.type == "dtyp" && p.body.size() >= 8 && get32(p.body, 0) == 0) type = get32(p.body, 4);
            }
            std::uint32_t id = 0;
            for (unsigned char c : key.type) id = (id << 8) | c;
            keys[id] = {identifier, type};
        }
    }
    return keys;
}

// The version takes one byte and the flags the low 24 bits, in big-endian order; bits of flags
// above those are lost.
std::string fullBoxHeader(std::uint8_t version = 0, std::uint32_t flags = 0) {
    std::string s;
    put8(s, version);
    put8(s, static_cast<std::uint8_t>(flags >> 16));
    put8(s, static_cast<std::uint8_t>(flags >> 8));
    put8(s, static_cast<std::uint8_t>(flags));
    return s;
}

// The identity matrix. The first two columns of each row are 16.16 fixed point, where 1.0 is
// 0x00010000, and the last column is 2.30, where 1.0 is 0x40000000.
void putMatrix(std::string& s) {
    const std::uint32_t m[9] = {0x00010000, 0, 0, 0, 0x00010000, 0, 0, 0, 0x40000000};
    for (auto v : m) put32(s, v);
}

// In version 1 the two dates ahead of the timescale take 8 bytes each instead of 4, so it moves
// from 4 + 4 + 4 = 12 to 4 + 8 + 8 = 20. Without a usable header 1000 is assumed.
std::uint32_t movieTimescale(const Atom& moov) {
    const Atom* mvhd = moov.find("mvhd");
    if (!mvhd || mvhd->body.size() < 20) return 1000;
    return mvhd->body[0] == 1 ? get32(mvhd->body, 20) : get32(mvhd->body, 12);
}

// The duration follows the timescale, at 16 as 32 bits in version 0 and at 24 as 64 bits in
// version 1. The length check of 32 covers the longer form.
std::uint64_t movieDuration(const Atom& moov) {
    const Atom* mvhd = moov.find("mvhd");
    if (!mvhd || mvhd->body.size() < 32) return 0;
    return mvhd->body[0] == 1 ? get64(mvhd->body, 24) : get32(mvhd->body, 16);
}

// Overwrites the field in its existing width, so the header keeps its length and version. The
// value must already be in the movie timescale.
void setMovieDuration(Atom& moov, std::uint64_t duration) {
    Atom* mvhd = moov.find("mvhd");
    if (!mvhd || mvhd->body.size() < 32) return;
    std::string d;
    if (mvhd->body[0] == 1) {
        put64(d, duration);
        mvhd->body.replace(24, 8, d);
    } else {
        put32(d, static_cast<std::uint32_t>(duration));
        mvhd->body.replace(16, 4, d);
    }
}

// A finished track atom together with its media bytes, kept apart because the track's single chunk
// offset can be set only once the place of those bytes is known.
struct BuiltTrack {
    Atom trak;
    std::string samples;  // bytes for the media data atom, in sample order
    std::uint64_t durationInMovieScale = 0;
};

// Builds a track with one sample per group, all of them in a single chunk. The groups are taken in
// the given order, which should be ascending by start time, as each duration is derived from the
// following start. The caller skips tracks without groups.
BuiltTrack buildMetadataTrack(const TimedMetadataTrack& track, std::uint32_t trackID,
                              std::uint32_t movieScale) {
    BuiltTrack built;
    // The media timescale: the finest timescale among the groups' times.
    CMTimeScale scale = 600;
    // 600 is the floor: times in 30 and 48000 give 48000, while times in 30 alone stay at 600.
    // Times that are not numeric have no meaningful timescale and are passed over.
    for (const auto& g : track.groups) {
        if (CMTIME_IS_NUMERIC(g.timeRange.start)) scale = std::max(scale, g.timeRange.start.timescale);
        if (CMTIME_IS_NUMERIC(g.timeRange.duration)) scale = std::max(scale, g.timeRange.duration.timescale);
    }
    std::vector<std::uint32_t> sizes, durations;
    std::uint64_t firstStart = 0, mediaDuration = 0;
    for (std::size_t i = 0; i < track.groups.size(); ++i) {
        const auto& g = track.groups[i];
        // A group that cannot be encoded yields an empty sample. It still gets a size and a
        // duration, so both lists keep one entry per group.
        std::string sample = encodeMetadataSample(track, g);
        sizes.push_back(static_cast<std::uint32_t>(sample.size()));
        built.samples += sample;
        const auto start = static_cast<std::uint64_t>(
            std::max<CMTimeValue>(0, CMTimeConvertScale(g.timeRange.start, scale).value));
        std::uint64_t dur = static_cast<std::uint64_t>(
            std::max<CMTimeValue>(1, CMTimeConvertScale(g.timeRange.duration, scale).value));
        // Samples have no start times of their own, only durations that add up, so each one lasts
        // until the next group starts. At scale 600, a group at 0 s lasting 1 s followed by one at
        // 2 s gets 1200, not 600. The group's own duration, at least 1, counts for the last group
        // or when the next start is not later.
        if (i + 1 < track.groups.size()) {
            const auto next = CMTimeConvertScale(track.groups[i + 1].timeRange.start, scale).value;
            if (next > static_cast<CMTimeValue>(start)) dur = static_cast<std::uint64_t>(next) - start;
        }
        if (i == 0) firstStart = start;
        durations.push_back(static_cast<std::uint32_t>(dur));
        mediaDuration += dur;
    }
    const std::uint64_t totalMedia = firstStart + mediaDuration;
    // Includes the time before the first group. A first start of 600 and 1200 of media at scale
    // 600 give 1800 * 1000 / 600 = 3000 in a movie timescale of 1000.
    built.durationInMovieScale = totalMedia * movieScale / static_cast<std::uint64_t>(scale);

    // Flag 1 marks the track as enabled. The fields below follow the version 0 layout of 84 bytes,
    // with the track id at 12 and the size in the last 8, which is where trackIDOf and
    // patchTrackSize expect them.
    std::string tkhd = fullBoxHeader(0, 0x1);
    put32(tkhd, 0);  // creation
    put32(tkhd, 0);  // modification
    put32(tkhd, trackID);
    put32(tkhd, 0);
    put32(tkhd, static_cast<std::uint32_t>(built.durationInMovieScale));
    put32(tkhd, 0), put32(tkhd, 0);  // reserved
    put16(tkhd, 0);                  // layer
    put16(tkhd, 0);                  // alternate group
    put16(tkhd, 0);                  // volume
    put16(tkhd, 0);
    putMatrix(tkhd);
    put32(tkhd, 0);  // width
    put32(tkhd, 0);  // height

    std::string mdhd = fullBoxHeader();
    put32(mdhd, 0), put32(mdhd, 0);
    put32(mdhd, static_cast<std::uint32_t>(scale));
    put32(mdhd, static_cast<std::uint32_t>(totalMedia));
    // Three letters of five bits each, counted from a = 1: u, n and d are 21, 14 and 4.
    put16(mdhd, 0x55C4);  // "und"
    put16(mdhd, 0);

    std::string hdlr = fullBoxHeader();
    hdlr += "mhlr";
    hdlr += "meta";
    put32(hdlr, 0), put32(hdlr, 0), put32(hdlr, 0);
    const std::string name = "Timed Metadata";
    // The handler name is a Pascal string, with its length in front and no terminator.
    put8(hdlr, static_cast<std::uint8_t>(name.size()));
    hdlr += name;

    std::string dref = fullBoxHeader();
    put32(dref, 1);
    // Flag 1 on the reference says the media data is in this same file, so no alias is stored.
    dref += serialize(leaf("alis", fullBoxHeader(0, 1)));

    // Sample description: 'mebx' with its key table.
    std::string keys;
    for (std::size_t i = 0; i < track.specifications.size(); ++i) {
        const auto& keyInfo = track.specifications[i];
        // Identifiers have the form keyspace/key and are split at the first slash only, so the key
        // may contain more. Without a slash the whole text is the key, in the mdta keyspace.
        const auto slash = keyInfo.identifier.find('/');
        const std::string ns = slash == std::string::npos ? "mdta" : keyInfo.identifier.substr(0, slash);
        const std::string key =
            slash == std::string::npos ? keyInfo.identifier : keyInfo.identifier.substr(slash + 1);
        std::string dtyp;
        put32(dtyp, 0);
        put32(dtyp, wellKnownType(keyInfo.dataType));
        // The key's position plus one becomes its atom type. encodeMetadataSample writes the same
        // number in front of each value, so the two must keep counting alike.
        Atom keyAtom = container(fourcc(static_cast<std::uint32_t>(i + 1)),
                                 {leaf("keyd", ns.substr(0, 4) + key), leaf("dtyp", dtyp)});
        keys += serialize(keyAtom);
    }
    // Six reserved bytes, then the index of the data reference: 1, the single entry in dref.
    std::string entry(6, '\0');
    put16(entry, 1);
    entry += serialize(leaf("keys", keys));
    std::string stsd = fullBoxHeader();
    put32(stsd, 1);
    stsd += serialize(leaf("mebx", entry));

    std::string stts = fullBoxHeader();
    put32(stts, static_cast<std::uint32_t>(durations.size()));
    // One run per sample; equal neighbours are not merged.
    for (auto d : durations) put32(stts, 1), put32(stts, d);
    std::string stsc = fullBoxHeader();
    put32(stsc, 1);
    // One entry: from chunk 1 on, each chunk holds all the samples and uses sample description 1.
    // It pairs with the single offset in stco.
    put32(stsc, 1), put32(stsc, static_cast<std::uint32_t>(sizes.size())), put32(stsc, 1);
    std::string stsz = fullBoxHeader();
    // A fixed size of 0 announces the per-sample sizes that follow.
    put32(stsz, 0);
    put32(stsz, static_cast<std::uint32_t>(sizes.size()));
    for (auto s : sizes) put32(stsz, s);
    std::string stco = fullBoxHeader();
    put32(stco, 1);
    // The placeholder has the full width of an offset, so filling it in later does not change the
    // size of the movie atom.
    put32(stco, 0);  // set when the media data's place is known

    std::vector<Atom> trakChildren;
    trakChildren.push_back(leaf("tkhd", tkhd));
    if (firstStart > 0) {
        std::string elst = fullBoxHeader();
        put32(elst, 2);
        put32(elst, static_cast<std::uint32_t>(firstStart * movieScale / scale)), put32(elst, 0xFFFFFFFFu),
            put32(elst, 0x00010000);
        put32(elst, static_cast<std::uint32_t>(mediaDuration * movieScale / scale)),
            put32(elst, static_cast<std::uint32_t>(firstStart)), put32(elst, 0x00010000);
        trakChildren.push_back(container("edts", {leaf("elst", elst)}));
    }
    trakChildren.push_back(container(
        "mdia",
        {leaf("mdhd", mdhd), leaf("hdlr", hdlr),
         container("minf", {leaf("nmhd", fullBoxHeader()), container("dinf", {leaf("dref", dref)}),
                            container("stbl", {leaf("stsd", stsd), leaf("stts", stts), leaf("stsc", stsc),
                                               leaf("stsz", stsz), leaf("stco", stco)})})}));
    built.trak = container("trak", std::move(trakChildren));
    return built;
}

// Writes keys as a numbered list and the values in ilst, where the type of each value atom is the
// 1-based position of its key. Both come from the same loop, so they stay in step, and
// movieMetadata reads the same layout back.
Atom buildMovieMeta(const std::vector<AVMetadataItem>& items) {
    std::string hdlr = fullBoxHeader();
    put32(hdlr, 0);
    hdlr += "mdta";
    put32(hdlr, 0), put32(hdlr, 0), put32(hdlr, 0);
    put8(hdlr, 0);
    std::string keys = fullBoxHeader();
    put32(keys, static_cast<std::uint32_t>(items.size()));
    std::vector<Atom> ilst;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const auto& item = items[i];
        const std::string ns = item.keySpace.empty() ? "mdta" : item.keySpace.substr(0, 4);
        // The size counts itself and the 4-byte keyspace: a key of 10 characters gives 18.
        put32(keys, static_cast<std::uint32_t>(8 + item.key.size()));
        keys += ns;
        keys += item.key;
        // An item without a data type is written as UTF-8 text.
        const std::uint32_t type =
            wellKnownType(item.dataType.empty() ? kCMMetadataBaseDataType_UTF8 : item.dataType);
        std::string data;
        put32(data, type);
        put32(data, 0);  // locale
        data += encodeValue(item, type);
        ilst.push_back(container(fourcc(static_cast<std::uint32_t>(i + 1)), {leaf("data", data)}));
    }
    Atom meta =
        container("meta", {leaf("hdlr", hdlr), leaf("keys", keys), container("ilst", std::move(ilst))});
    return meta;  // QuickTime form: no version and flags
}

// Width and height are the last 8 bytes of the track header in both versions, so the version need
// not be checked. They are 16.16 fixed point: 1920 is stored as 0x07800000.
void patchTrackSize(Atom& trak, int width, int height) {
    Atom* tkhd = trak.find("tkhd");
    if (!tkhd || tkhd->body.size() < 8) return;
    std::string wh;
    put32(wh, static_cast<std::uint32_t>(width) << 16);
    put32(wh, static_cast<std::uint32_t>(height) << 16);
    tkhd->body.replace(tkhd->body.size() - 8, 8, wh);
}

// Returns 0, which is not a valid track id, when the header is missing or short. The id sits
// behind the two dates, at 12 or, with 8-byte dates, at 20.
std::uint32_t trackIDOf(const Atom& trak) {
    const Atom* tkhd = trak.find("tkhd");
    if (!tkhd || tkhd->body.size() < 24) return 0;
    return tkhd->body[0] == 1 ? get32(tkhd->body, 20) : get32(tkhd->body, 12);
}

// Adds delta to every chunk offset of a track; false when an offset no longer fits 32 bits.
bool shiftChunkOffsets(Atom& trak, std::int64_t delta, std::uint64_t from) {
    // Only offsets at or beyond from are moved; smaller ones point to data that stays in place.
    // Values are replaced in their own width, so the atom keeps its size. After a false return
    // some offsets may already have moved, and the track must not be used.
    Atom* stbl = trak.path("mdia/minf/stbl");
    if (!stbl) return true;
    if (Atom* stco = stbl->find("stco")) {
        std::string& b = stco->body;
        const std::uint32_t n = b.size() >= 8 ? get32(b, 4) : 0;
        for (std::uint32_t i = 0; i < n && b.size() >= 8 + 4ull * (i + 1); ++i) {
            const std::uint64_t v = get32(b, 8 + 4 * i);
            if (v < from) continue;
            const std::int64_t nv = static_cast<std::int64_t>(v) + delta;
            // The offset is checked before it is narrowed, because a wrapped value would point at
            // unrelated bytes.
            if (nv < 0 || nv > 0xFFFFFFFFll) return false;
            std::string s;
            put32(s, static_cast<std::uint32_t>(nv));
            b.replace(8 + 4 * i, 4, s);
        }
    }
    if (Atom* co64 = stbl->find("co64")) {
        std::string& b = co64->body;
        const std::uint32_t n = b.size() >= 8 ? get32(b, 4) : 0;
        for (std::uint32_t i = 0; i < n && b.size() >= 8 + 8ull * (i + 1); ++i) {
            const std::uint64_t v = get64(b, 8 + 8 * i);
            if (v < from) continue;
            std::string s;
            put64(s, static_cast<std::uint64_t>(static_cast<std::int64_t>(v) + delta));
            b.replace(8 + 8 * i, 8, s);
        }
    }
    return true;
}

// Meant for tracks from buildMetadataTrack, whose table has exactly one entry, at 8 behind the
// version word and the count.
void setSingleChunkOffset(Atom& trak, std::uint64_t offset) {
    Atom* stco = trak.path("mdia/minf/stbl/stco");
    if (!stco || stco->body.size() < 12) return;
    std::string s;
    put32(s, static_cast<std::uint32_t>(offset));
    stco->body.replace(8, 4, s);
}

// Copies in pieces of at most 1 MiB, so large media data is never held in memory whole. Only the
// input is positioned; the bytes go to the output's current end of writing, so the order of calls
// decides the layout.
bool copyBytes(std::ifstream& in, std::ofstream& out, std::uint64_t offset, std::uint64_t size) {
    in.seekg(static_cast<std::streamoff>(offset));
    std::vector<char> buf(1 << 20);
    while (size > 0) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(size, buf.size()));
        if (!in.read(buf.data(), static_cast<std::streamsize>(n))) return false;
        if (!out.write(buf.data(), static_cast<std::streamsize>(n))) return false;
        size -= n;
    }
    return true;
}

}  // namespace

// --- Atoms -------------------------------------------------------------------------------------------

Atom* Atom::find(const std::string& t) {
    // Looks at direct children only and returns the first match. The pointer refers into children
    // and is invalid once that vector grows, shrinks or is moved into.
    for (auto& c : children)
        if (c.type == t) return &c;
    return nullptr;
}
const Atom* Atom::find(const std::string& t) const {
    for (const auto& c : children)
        if (c.type == t) return &c;
    return nullptr;
}
std::vector<const Atom*> Atom::findAll(const std::string& t) const {
    std::vector<const Atom*> out;
    for (const auto& c : children)
        if (c.type == t) out.push_back(&c);
    return out;
}
// Descends one level per name, taking the first match each time: "mdia/minf/stbl" looks for mdia
// here, minf in it and stbl in that. A missing step gives null.
const Atom* Atom::path(const std::string& p) const {
    const Atom* a = this;
    std::size_t at = 0;
    while (a && at <= p.size()) {
        const auto slash = p.find('/', at);
        a = a->find(p.substr(at, slash == std::string::npos ? std::string::npos : slash - at));
        if (slash == std::string::npos) break;
        at = slash + 1;
    }
    return a;
}
// Casting const away is valid here because this object is itself not const.
Atom* Atom::path(const std::string& p) {
    return const_cast<Atom*>(static_cast<const Atom*>(this)->path(p));
}

Atom leaf(const std::string& type, std::string body) {
    Atom a;
    a.type = type;
    a.body = std::move(body);
    return a;
}

Atom container(const std::string& type, std::vector<Atom> children) {
    Atom a;
    a.type = type;
    a.container = true;
    a.children = std::move(children);
    return a;
}

// Sizes are computed from the content, so edits to the tree need no bookkeeping. The compact
// header is used whenever it fits, which means an atom read with a 64-bit size may come out 8
// bytes shorter. Types must be four bytes long.
std::string serialize(const Atom& atom) {
    std::string body;
    if (atom.container) {
        body = atom.prefix;
        for (const auto& c : atom.children) body += serialize(c);
    } else {
        body = atom.body;
    }
    std::string out;
    // The compact size field counts its own 8 bytes too, hence the sum. Beyond 32 bits the field
    // holds 1 and the true size, now with a 16-byte header, follows the type.
    if (body.size() + 8 > 0xFFFFFFFFull) {
        put32(out, 1);
        out += atom.type;
        put64(out, body.size() + 16);
    } else {
        put32(out, static_cast<std::uint32_t>(body.size() + 8));
        out += atom.type;
    }
    return out + body;
}

// Trailing bytes that do not form an atom at this level make the whole result nullopt, whereas
// damage inside a known container only turns that container into raw bytes.
std::optional<std::vector<Atom>> parseAtoms(const std::string& bytes) {
    std::vector<Atom> out;
    if (!parseInto(bytes, 0, bytes.size(), out, 0, false)) return std::nullopt;
    return out;
}

void put8(std::string& s, std::uint8_t v) {
    s.push_back(static_cast<char>(v));
}
void put16(std::string& s, std::uint16_t v) {
    put8(s, static_cast<std::uint8_t>(v >> 8));
    put8(s, static_cast<std::uint8_t>(v));
}
// The wider writers build on the narrower ones, high half first, which gives big-endian order.
void put32(std::string& s, std::uint32_t v) {
    put16(s, static_cast<std::uint16_t>(v >> 16));
    put16(s, static_cast<std::uint16_t>(v));
}
void put64(std::string& s, std::uint64_t v) {
    put32(s, static_cast<std::uint32_t>(v >> 32));
    put32(s, static_cast<std::uint32_t>(v));
}
// Reading past the end gives 0 rather than failing, here and in the wider readers. Callers that
// must tell a missing field from a real 0 check the length themselves.
std::uint16_t get16(const std::string& s, std::size_t at) {
    if (at + 2 > s.size()) return 0;
    return static_cast<std::uint16_t>((static_cast<unsigned char>(s[at]) << 8) |
                                      static_cast<unsigned char>(s[at + 1]));
}
std::uint32_t get32(const std::string& s, std::size_t at) {
    if (at + 4 > s.size()) return 0;
    return (static_cast<std::uint32_t>(get16(s, at)) << 16) | get16(s, at + 2);
}
std::uint64_t get64(const std::string& s, std::size_t at) {
    if (at + 8 > s.size()) return 0;
    return (static_cast<std::uint64_t>(get32(s, at)) << 32) | get32(s, at + 4);
}

// Reads only the headers and seeks over the contents. The atoms must cover the file without a gap
// or remainder, otherwise the result is nullopt; an empty file gives an empty list.
std::optional<std::vector<TopLevelAtom>> listTopLevelAtoms(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    in.seekg(0, std::ios::end);
    const std::uint64_t fileSize = static_cast<std::uint64_t>(in.tellg());
    std::vector<TopLevelAtom> atoms;
    std::uint64_t at = 0;
    while (at < fileSize) {
        if (fileSize - at < 8) return std::nullopt;
        in.seekg(static_cast<std::streamoff>(at));
        std::string h(16, '\0');
        // Near the end fewer than 16 bytes may be left. Asking for no more than that keeps the
        // stream from entering a failed state, and the rest of h stays zero.
        in.read(h.data(), static_cast<std::streamsize>(std::min<std::uint64_t>(16, fileSize - at)));
        std::uint64_t size = get32(h, 0);
        const std::string type = h.substr(4, 4);
        if (size == 1) {
            if (fileSize - at < 16) return std::nullopt;
            size = get64(h, 8);
        } else if (size == 0) {
            size = fileSize - at;
        }
        if (size < 8 || size > fileSize - at) return std::nullopt;
        // Types made of anything but printable ASCII are taken as a sign that the file is not a
        // movie, since arbitrary data can still hold a plausible size.
        for (char c : type)
            if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E)
                return std::nullopt;
        atoms.push_back({type, at, size});
        at += size;
    }
    return atoms;
}

std::optional<Atom> readMovieAtom(const std::string& path) {
    auto atoms = listTopLevelAtoms(path);
    if (!atoms) return std::nullopt;
    for (const auto& a : *atoms) {
        if (a.type != "moov") continue;
        // The atom is read into memory whole, so one above 256 MiB is refused.
        if (a.size > (256u << 20)) return std::nullopt;
        auto bytes = readRange(path, a.offset, a.size);
        if (!bytes) return std::nullopt;
        auto parsed = parseAtoms(*bytes);
        // parseAtoms turns a movie atom whose children do not parse into a raw leaf, so the
        // container flag has to be checked as well.
        if (!parsed || parsed->size() != 1 || !parsed->front().container) return std::nullopt;
        return parsed->front();
    }
    return std::nullopt;
}

// One entry per track, in file order. A part that is missing or too short leaves its fields at
// their defaults and does not drop the track.
std::vector<TrackHeader> trackHeaders(const Atom& moov) {
    std::vector<TrackHeader> out;
    for (const Atom* trak : moov.findAll("trak")) {
        TrackHeader h;
        h.trackID = trackIDOf(*trak);
        if (const Atom* tkhd = trak->find("tkhd"); tkhd && tkhd->body.size() >= 84) {
            const auto& b = tkhd->body;
            h.width = get32(b, b.size() - 8) / 65536.0;
            h.height = get32(b, b.size() - 4) / 65536.0;
        }
        // The handler type follows the version word and the component type, at 8. In stsd the type
        // of the first entry is at 12, behind the version word, the count and the entry's size.
        if (const Atom* hdlr = trak->path("mdia/hdlr"); hdlr && hdlr->body.size() >= 12)
            h.handler = hdlr->body.substr(8, 4);
        if (const Atom* stsd = trak->path("mdia/minf/stbl/stsd"); stsd && stsd->body.size() >= 16)
            h.sampleEntry = stsd->body.substr(12, 4);
        out.push_back(h);
    }
    return out;
}

// Collects metadata from meta atoms directly in the movie and from those in its user data, in that
// order and without merging duplicates. Only the keyed mdta form is read.
std::vector<AVMetadataItem> movieMetadata(const Atom& moov) {
    std::vector<AVMetadataItem> out;
    std::vector<const Atom*> metas = moov.findAll("meta");
    if (const Atom* udta = moov.find("udta"))
        for (const Atom* m : udta->findAll("meta")) metas.push_back(m);
    for (const Atom* meta : metas) {
        const Atom* hdlr = meta->find("hdlr");
        const Atom* keys = meta->find("keys");
        const Atom* ilst = meta->find("ilst");
        if (!hdlr || hdlr->body.size() < 12 || hdlr->body.substr(8, 4) != "mdta" || !keys || !ilst) continue;
        std::vector<std::pair<std::string, std::string>> keyList;  // namespace, key
        const std::string& kb = keys->body;
        const std::uint32_t n = get32(kb, 4);
        std::size_t at = 8;
        for (std::uint32_t i = 0; i < n && at + 8 <= kb.size(); ++i) {
            const std::uint32_t size = get32(kb, at);
            // A key entry includes its 8 bytes of size and keyspace. At a damaged one the walk
            // stops, and the keys before it remain usable.
            if (size < 8 || at + size > kb.size()) break;
            keyList.push_back({kb.substr(at + 4, 4), kb.substr(at + 8, size - 8)});
            at += size;
        }
        for (const Atom& item : ilst->children) {
            std::uint32_t index = 0;
            for (unsigned char c : item.type) index = (index << 8) | c;
            // Key numbers start at 1. Items without a matching key are skipped.
            if (index == 0 || index > keyList.size()) continue;
            const Atom* data = item.find("data");
            if (!data || data->body.size() < 8) continue;
            AVMetadataItem m;
            m.keySpace = keyList[index - 1].first;
            m.key = keyList[index - 1].second;
            // The low 24 bits hold the type code. A locale word follows, so the value begins at 8.
            const std::uint32_t type = get32(data->body, 0) & 0xFFFFFF;
            m.dataType = dataTypeName(type);
            m.value = decodeValue(type, data->body.substr(8));
            out.push_back(std::move(m));
        }
    }
    return out;
}

// Reads the samples of the tracks whose sample description has a mebx key table. Unreadable parts
// are skipped at the smallest level possible (item, sample or track), so the result may be partial
// and there is no error return.
std::vector<AVMetadataItem> timedMetadata(const Atom& moov, const std::string& path) {
    std::vector<AVMetadataItem> out;
    for (const Atom* trak : moov.findAll("trak")) {
        const Atom* stsd = trak->path("mdia/minf/stbl/stsd");
        const Atom* stbl = trak->path("mdia/minf/stbl");
        const Atom* mdhd = trak->path("mdia/mdhd");
        if (!stsd || !stbl || !mdhd || mdhd->body.size() < 20) continue;
        auto keys = mebxKeys(stsd->body);
        if (keys.empty()) continue;
        const std::uint32_t scale = mdhd->body[0] == 1 ? get32(mdhd->body, 20) : get32(mdhd->body, 12);
        if (scale == 0) continue;
        for (const SampleInfo& s : sampleTable(*stbl)) {
            // A sample is loaded whole, so anything above 1 MiB is passed over.
            if (s.size > (1u << 20)) continue;
            auto bytes = readRange(path, s.offset, s.size);
            if (!bytes) continue;
            std::size_t at = 0;
            // A sample is a run of size, key id and value, the size counting its own 8 header
            // bytes: a 2-byte value has size 10. An id missing from the key table is stepped over.
            while (at + 8 <= bytes->size()) {
                const std::uint32_t size = get32(*bytes, at), id = get32(*bytes, at + 4);
                if (size < 8 || at + size > bytes->size()) break;
                auto k = keys.find(id);
                if (k != keys.end()) {
                    AVMetadataItem m;
                    const auto slash = k->second.first.find('/');
                    m.keySpace = k->second.first.substr(0, slash);
                    m.key = slash == std::string::npos ? k->second.first : k->second.first.substr(slash + 1);
                    m.dataType = dataTypeName(k->second.second);
                    m.value = decodeValue(k->second.second, bytes->substr(at + 8, size - 8));
                    // The time is the sample's start in the media timescale, shared by all items
                    // of that sample.
                    m.time = CMTimeMake(static_cast<CMTimeValue>(s.time), static_cast<CMTimeScale>(scale));
                    m.duration = CMTimeMake(s.duration, static_cast<CMTimeScale>(scale));
                    out.push_back(std::move(m));
                }
                at += size;
            }
        }
    }
    return out;
}

// Produces the bytes of one sample, or an empty string as soon as one item has no matching
// specification, a type that cannot be written or a value that does not fit. Items already written
// are discarded with it, so a sample is never partial.
std::string encodeMetadataSample(const TimedMetadataTrack& track, const AVTimedMetadataGroup& group) {
    std::string out;
    for (const auto& item : group.items) {
        std::size_t index = track.specifications.size();
        for (std::size_t i = 0; i < track.specifications.size(); ++i)
            if (track.specifications[i].identifier == item.identifier()) index = i;
        if (index == track.specifications.size()) return {};
        const std::uint32_t type = wellKnownType(track.specifications[index].dataType);
        if (type == 0 || (!item.dataType.empty() && item.dataType != track.specifications[index].dataType))
            return {};
        const std::string value = encodeValue(item, type);
        // Only text may be empty; for numbers an empty encoding means failure.
        if (value.empty() && type != kTypeUTF8) return {};
        put32(out, static_cast<std::uint32_t>(8 + value.size()));
        put32(out, static_cast<std::uint32_t>(index + 1));
        out += value;
    }
    return out;
}

// Applies track sizes, timed metadata tracks and movie metadata to a finished file. The movie atom
// is changed in memory first. Then it is either appended in place or, for fast start, written with
// the media to a new file that replaces the old one. On false, message (if given) holds the
// reason.
bool rewriteMovie(const std::string& path, const MovieRewrite& rewrite, std::string* message) {
    auto fail = [&](const std::string& m) {
        if (message) *message = m;
        return false;
    };
    auto atoms = listTopLevelAtoms(path);
    if (!atoms) return fail("not a movie file");
    const TopLevelAtom* moovAt = nullptr;
    for (const auto& a : *atoms)
        if (a.type == "moov") moovAt = &a;
    if (!moovAt) return fail("no movie atom");
    auto moovOpt = readMovieAtom(path);
    if (!moovOpt) return fail("damaged movie atom");
    Atom moov = std::move(*moovOpt);
    const TopLevelAtom oldMoov = *moovAt;
    // The list cannot be empty here, because a movie atom was found in it, and the atoms cover the
    // file, so the last one ends at its size.
    const std::uint64_t fileSize = atoms->back().offset + atoms->back().size;

    // Exact sizes in the track headers.
    for (auto& trak : moov.children) {
        if (trak.type != "trak") continue;
        const std::uint32_t id = trackIDOf(trak);
        for (const auto& [tid, wh] : rewrite.trackSizes)
            if (tid == id) patchTrackSize(trak, wh.first, wh.second);
    }

    // New tracks after the muxer's.
    Atom* mvhd = moov.find("mvhd");
    if (!mvhd || mvhd->body.size() < 4) return fail("no movie header");
    // The last 4 bytes of the movie header hold the next free track id in both versions. It is
    // raised above the ids in use, as a reused id would confuse the old and new tracks further
    // down.
    std::uint32_t nextID = get32(mvhd->body, mvhd->body.size() - 4);
    for (const auto& trak : moov.findAll("trak")) nextID = std::max(nextID, trackIDOf(*trak) + 1);
    const std::uint32_t scale = movieTimescale(moov);
    std::vector<BuiltTrack> built;
    for (const auto& t : rewrite.metadataTracks) {
        if (t.groups.empty()) continue;
        built.push_back(buildMetadataTrack(t, nextID++, scale));
    }
    {
        // mvhd points into moov.children, so this write must come before the erase below, which
        // shifts those elements.
        std::string id;
        put32(id, nextID);
        mvhd->body.replace(mvhd->body.size() - 4, 4, id);
    }
    // The movie lasts as long as its longest track. Both values are in the movie timescale, and
    // the old duration is never shortened.
    std::uint64_t duration = movieDuration(moov);
    for (const auto& b : built) duration = std::max(duration, b.durationInMovieScale);
    setMovieDuration(moov, duration);

    // Replace any movie-level metadata the muxer wrote with ours.
    if (!rewrite.movieMetadata.empty()) {
        moov.children.erase(std::remove_if(moov.children.begin(), moov.children.end(),
                                           [](const Atom& a) { return a.type == "meta"; }),
                            moov.children.end());
    }
    // Layout: [prefix atoms][moov?][old media][new mdat][moov?]
    std::string newSamples;
    // The same order as in assemble, which hands out offsets by adding up these lengths.
    for (const auto& b : built) newSamples += b.samples;
    const bool moovIsLast = oldMoov.offset + oldMoov.size == fileSize;

    // Returns a complete movie atom for new samples that start at samplesOffset. It works on a
    // copy, so it can be called again with another offset, and the size is the same each time
    // because offsets have a fixed width.
    auto assemble = [&](std::uint64_t samplesOffset) {
        Atom out = moov;
        // insert the new traks after the last old one
        std::size_t insertAt = 0;
        for (std::size_t i = 0; i < out.children.size(); ++i)
            if (out.children[i].type == "trak") insertAt = i + 1;
        // Each track's bytes follow those of the track before: from 1000, with 30 bytes in the
        // first track, the second one starts at 1030.
        std::uint64_t off = samplesOffset;
        std::vector<Atom> traks;
        for (const auto& b : built) {
            Atom t = b.trak;
            setSingleChunkOffset(t, off);
            off += b.samples.size();
            traks.push_back(std::move(t));
        }
        out.children.insert(out.children.begin() + static_cast<std::ptrdiff_t>(insertAt), traks.begin(),
                            traks.end());
        if (!rewrite.movieMetadata.empty()) out.children.push_back(buildMovieMeta(rewrite.movieMetadata));
        return out;
    };

    if (!rewrite.fastStart) {
        // Media data stays where it is: cut the old movie atom (or blank it when it is not last) and
        // append the new samples and the new movie atom.
        const std::uint64_t base = moovIsLast ? oldMoov.offset : fileSize;
        // The new samples sit behind the 8-byte header of their mdat. If the old movie atom was
        // last and began at 5000, the mdat starts there and the samples at 5008.
        const std::uint64_t samplesOffset = base + 8;
        const std::string moovBytes = serialize(assemble(samplesOffset));
        std::error_code ec;
        if (!moovIsLast) {
            std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
            if (!f) return fail("cannot open the movie");
            // Only the type is overwritten, at 4 behind the size field. The atom keeps its length,
            // so the chain of atoms stays intact and no media moves.
            f.seekp(static_cast<std::streamoff>(oldMoov.offset + 4));
            f.write("free", 4);
            if (!f) return fail("cannot write the movie");
        } else {
            std::filesystem::resize_file(path, oldMoov.offset, ec);
            if (ec) return fail("cannot truncate the movie");
        }
        std::ofstream out(path, std::ios::binary | std::ios::app);
        if (!out) return fail("cannot append to the movie");
        if (!newSamples.empty()) out << serialize(leaf("mdat", newSamples));
        out << moovBytes;
        out.flush();
        if (!out) return fail("cannot write the movie");
        return true;
    }

    // Fast start: the new movie atom goes right after the leading atoms (ftyp, wide, free), and every
    // chunk offset behind it moves by its size.
    std::uint64_t insertPoint = 0;
    // Stops at the first atom of another type, so a free atom further back does not move the
    // insertion point behind media data.
    for (const auto& a : *atoms) {
        if (a.type == "ftyp" || a.type == "wide" || a.type == "free" || a.type == "skip")
            insertPoint = a.offset + a.size;
        else
            break;
    }
    if (oldMoov.offset < insertPoint) return fail("unexpected movie layout");
    const std::uint64_t sizeWithoutMoov = fileSize - oldMoov.size;
    // The size is needed to compute the offsets, and the offsets are part of the atom. Assembling
    // once with offset 0 breaks the circle, as the value does not affect the length.
    const std::uint64_t moovSize = serialize(assemble(0)).size();
    // Say 10032 bytes remain without the old movie atom and the new one takes 600: the new mdat
    // then starts at 10632 and its samples at 10640.
    const std::uint64_t samplesOffset = sizeWithoutMoov + moovSize + 8;
    Atom finalMoov = assemble(samplesOffset);
    for (auto& trak : finalMoov.children) {
        if (trak.type != "trak") continue;
        bool isNew = false;
        for (const auto& b : built)
            if (trackIDOf(b.trak) == trackIDOf(trak)) isNew = true;
        // New tracks already carry final positions from assemble; shifting them would count the
        // movie atom twice.
        if (isNew) continue;
        // Offsets behind the old movie atom lose its size; all offsets gain the new one's.
        if (!shiftChunkOffsets(trak, -static_cast<std::int64_t>(oldMoov.size), oldMoov.offset + oldMoov.size))
            return fail("offsets out of range");
        // Must run second, as its limit applies to positions with the old atom already taken out.
        // With an old atom of 500 bytes at 32, a new one of 600 and a chunk at 1000, the first
        // step gives 500 and this one 1100.
        if (!shiftChunkOffsets(trak, static_cast<std::int64_t>(moovSize), insertPoint))
            return fail("offsets out of range");
    }
    const std::string moovBytes = serialize(finalMoov);
    // All offsets were computed from moovSize; with any other size they would miss the media data.
    if (moovBytes.size() != moovSize) return fail("movie atom changed size");
    const std::string tmp = path + ".faststart";
    {
        std::ifstream in(path, std::ios::binary);
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!in || !out) return fail("cannot write the movie");
        bool ok = copyBytes(in, out, 0, insertPoint);
        out << moovBytes;
        // Copies the remaining atoms in their old order without the old movie atom. The new mdat
        // comes last, as samplesOffset assumes.
        for (const auto& a : *atoms) {
            if (a.offset < insertPoint || a.offset == oldMoov.offset) continue;
            ok = ok && copyBytes(in, out, a.offset, a.size);
        }
        if (!newSamples.empty()) out << serialize(leaf("mdat", newSamples));
        // Flushing brings out write errors that buffering would hide, before the result is checked
        // and the old file is replaced.
        out.flush();
        if (!ok || !out) {
            std::filesystem::remove(tmp);
            return fail("cannot write the movie");
        }
    }
    std::error_code ec;
    // Both streams were closed by the end of the block above, so the new file is complete. Until
    // this rename the file at path has not been touched.
    std::filesystem::rename(tmp, path, ec);
    if (ec) {
        std::filesystem::remove(tmp);
        return fail("cannot replace the movie");
    }
    return true;
}

}  // namespace qtfile
