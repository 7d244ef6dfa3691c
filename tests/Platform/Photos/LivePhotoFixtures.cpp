/*
 * Assembles still and movie files as byte strings, working from the innermost structure outwards,
 * because each length prefix needs the finished payload. A still starts as a really encoded JPEG,
 * into which an Exif segment holding a maker note is spliced when an identifier is given. A movie
 * is ftyp, mdat and moov in that order, so the position of its one sample is known before the
 * tracks that point to it are built. The helpers keep no state, and offsets written as plain
 * numbers hold only while the fields before them keep their sizes.
 */
#include "LivePhotoFixtures.hpp"

#include <cstdint>
#include <stdexcept>

#include "Graphics/CGImage.hpp"
#include "Graphics/UIImage.hpp"

namespace fixtures {
namespace {

// The braces choose the initializer-list constructor, so the result is exactly two bytes, zeros
// included. Each cast keeps the low eight bits, so a value above 65535 loses its upper half
// without notice.
std::string u16be(std::uint32_t v) {
    return {char(v >> 8), char(v)};
}
std::string u32be(std::uint32_t v) {
    return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}
std::string u16le(std::uint32_t v) {
    return {char(v), char(v >> 8)};
}
std::string u32le(std::uint32_t v) {
    return {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
}

constexpr const char* kContentIdentifierKey = "com.apple.quicktime.content.identifier";

// The size counts its own four bytes and the four of the type, so an empty payload gives 8. The
// type must be exactly four bytes; it may be binary, as the numbered metadata items use.
std::string box(const std::string& type, const std::string& payload) {
    return u32be(std::uint32_t(8 + payload.size())) + type + payload;
}
std::string fullBox(const std::string& type, const std::string& payload) {
    return box(type, std::string(4, '\0') + payload);
}

// --- Exif -------------------------------------------------------------------------------------------

std::string makerNote(const std::string& header, const std::string& identifier) {
    // Header (10 bytes with its NUL), version 1, "MM", then a one-entry IFD whose value offset counts
    // from the maker note's start: 14 + 2 + 12 + 4 = 32.
    std::string note = header;
    // Pads or cuts to ten bytes, which keeps the value offset 32 right for any header: "Apple iOS"
    // gains one NUL, "Nikon" five.
    note.resize(10, '\0');
    note += u16be(1) + "MM";
    note += u16be(1);
    // The count includes the closing NUL: a 36-character identifier gives 37, and an empty one
    // still gives 1.
    note += u16be(0x0011) + u16be(2) + u32be(std::uint32_t(identifier.size() + 1)) + u32be(32);
    note += u32be(0);
    note += identifier + '\0';
    return note;
}

// The identifier must be set, since it is dereferenced unchecked. The chosen byte order covers the
// TIFF header and both outer IFDs; the note is copied in as finished bytes.
std::string exifSegment(const StillOptions& options) {
    const bool be = options.bigEndianTiff;
    auto u16 = [be](std::uint32_t v) { return be ? u16be(v) : u16le(v); };
    auto u32 = [be](std::uint32_t v) { return be ? u32be(v) : u32le(v); };
    const std::string note = makerNote(options.makerNoteHeader, *options.identifier);
    // IFD0 at 8 with the Exif pointer; the Exif IFD at 26 with the maker note, whose bytes start at 44.
    std::string tiff = (be ? "MM" : "II") + u16(42) + u32(8);
    tiff += u16(1) + u16(0x8769) + u16(4) + u32(1) + u32(26) + u32(0);
    tiff += u16(1) + u16(0x927C) + u16(7) + u32(std::uint32_t(note.size())) + u32(44) + u32(0);
    tiff += note;
    // The explicit length 6 keeps both NULs; without it the string would end after "Exif" and the
    // TIFF header would sit two bytes early.
    const std::string payload = std::string("Exif\0\0", 6) + tiff;
    // The segment length counts its own two bytes but not the marker. A 36-character identifier
    // makes a 69-byte note and a 119-byte payload, so 121 is written.
    return "\xFF\xE1" + u16be(std::uint32_t(payload.size() + 2)) + payload;
}

// --- Movie boxes ------------------------------------------------------------------------------------

std::string matrix(bool quarterTurn) {
    // 16.16 a, b, 2.30 u; c, d, v; x, y, 2.30 w.
    const std::uint32_t one = 0x00010000, minusOne = 0xFFFF0000;
    // Maps (x, y) to (-y, x), so a stored 112 by 64 picture is presented as 64 by 112. There is no
    // translation, which leaves x at or below zero; a reader has to take the size from the extent.
    if (quarterTurn)
        return u32be(0) + u32be(one) + u32be(0) + u32be(minusOne) + u32be(0) + u32be(0) + u32be(0) +
               u32be(0) + u32be(0x40000000);
    return u32be(one) + u32be(0) + u32be(0) + u32be(0) + u32be(one) + u32be(0) + u32be(0) + u32be(0) +
           u32be(0x40000000);
}

std::string tkhd(std::uint32_t trackId, int width, int height, bool quarterTurn, std::uint32_t duration) {
    std::string p = u32be(0) + u32be(0) + u32be(trackId) + u32be(0) + u32be(duration);
    p += std::string(8, '\0') + u16be(0) + u16be(0) + u16be(0) + u16be(0);
    p += matrix(quarterTurn);
    // Sizes are 16.16 fixed point, so 64 becomes 0x00400000. They are the stored sizes, before the
    // matrix is applied.
    p += u32be(std::uint32_t(width) << 16) + u32be(std::uint32_t(height) << 16);
    return box("tkhd", std::string("\0\0\0\x0F", 4) + p);
}

std::string mdhd(std::uint32_t duration) {
    return fullBox("mdhd", u32be(0) + u32be(0) + u32be(600) + u32be(duration) + u16be(0x55C4) + u16be(0));
}

std::string hdlr(const std::string& component, const std::string& subtype) {
    return fullBox("hdlr", component + subtype + std::string(12, '\0') + std::string(1, '\0'));
}

// Describes one chunk with one sample of 9 bytes lasting 40 units. The 9 must equal the mdat
// payload length in movie(), and chunkOffset counts from the start of the file.
std::string sampleTables(const std::string& sampleEntry, std::uint32_t chunkOffset) {
    std::string stbl = fullBox("stsd", u32be(1) + sampleEntry);
    stbl += fullBox("stts", u32be(1) + u32be(1) + u32be(40));
    stbl += fullBox("stsc", u32be(1) + u32be(1) + u32be(1) + u32be(1));
    stbl += fullBox("stsz", u32be(9) + u32be(1));
    stbl += fullBox("stco", u32be(1) + u32be(chunkOffset));
    return box("stbl", stbl);
}

std::string dinf() {
    return box("dinf", fullBox("dref", u32be(1) + box("alis", std::string("\0\0\0\x01", 4))));
}

// Width and height go into both the track header and the sample entry, unrotated; a quarter turn
// changes the matrix alone.
std::string videoTrack(const MovieOptions& o, std::uint32_t duration, std::uint32_t chunkOffset) {
    std::string entry = std::string(6, '\0') + u16be(1) + std::string(16, '\0') +
                        u16be(std::uint32_t(o.width)) + u16be(std::uint32_t(o.height)) + u32be(0x00480000) +
                        u32be(0x00480000) + u32be(0) + u16be(1) + std::string(32, '\0') + u16be(24) +
                        u16be(0xFFFF);
    std::string minf =
        fullBox("vmhd", std::string(8, '\0')) + dinf() + sampleTables(box("avc1", entry), chunkOffset);
    std::string mdia = mdhd(duration) + hdlr("mhlr", "vide") + box("minf", minf);
    return box("trak", tkhd(1, o.width, o.height, o.quarterTurn, duration) + box("mdia", mdia));
}

std::string metadataTrack(const MovieOptions& o, std::uint32_t chunkOffset) {
    const std::string keyd = box("keyd", "mdta" + o.stillImageTimeKey);
    const std::string dtyp = box("dtyp", u32be(0) + u32be(65));
    // The inner box's type is the number 1, the local key id. The sample in mdat carries the same
    // id, which is how its value is matched to the key named here.
    const std::string keys = box("keys", box(u32be(1), keyd + dtyp));
    const std::string entry = box("mebx", std::string(6, '\0') + u16be(1) + keys);
    std::string minf = box("nmhd", std::string(4, '\0')) + dinf() + sampleTables(entry, chunkOffset);
    std::string mdia = mdhd(40) + hdlr("mhlr", "meta") + box("minf", minf);
    return box("trak", tkhd(2, 0, 0, false, 40) + box("mdia", mdia));
}

std::string movieMeta(const MovieOptions& o) {
    const std::string key = kContentIdentifierKey;
    std::string keys = fullBox("keys", u32be(1) + u32be(std::uint32_t(8 + key.size())) + "mdta" + key);
    // The item's type is the 1-based index into the keys box, so 1 selects its only key. The
    // caller must have checked that the identifier is set.
    std::string item = box(u32be(1), box("data", u32be(1) + u32be(0) + *o.identifier));
    std::string content = hdlr(std::string(4, '\0'), "mdta") + keys + box("ilst", item);
    return box("meta", o.isoMeta ? std::string(4, '\0') + content : content);
}

}  // namespace

std::string jpeg(const StillOptions& options) {
    auto image = CGImage::create(options.width, options.height);
    for (int y = 0; y < options.height; ++y)
        for (int x = 0; x < options.width; ++x) {
            std::uint8_t* p = image->data() + y * image->stride() + 4 * x;
            p[0] = 40, p[1] = 120, p[2] = 200, p[3] = 255;
        }
    image->markDirty();
    auto bytes = encodeJPEG(image, 90);
    if (!bytes) throw std::runtime_error("cannot encode the fixture JPEG");
    if (!options.identifier) return *bytes;
    // The first two bytes are the SOI marker, and Exif has to follow it directly. An empty
    // identifier still gets here and yields a note with an empty value; only an absent one returns
    // the plain JPEG.
    return bytes->substr(0, 2) + exifSegment(options) + bytes->substr(2);
}

std::string jpeg(const std::optional<std::string>& identifier) {
    StillOptions options;
    options.identifier = identifier;
    return jpeg(options);
}

std::string movie(const MovieOptions& o) {
    const std::string ftyp = box("ftyp", "qt  " + u32be(0) + "qt  ");
    // Nine bytes in metadata sample form: size 9, key id 1, then the one-byte value 0. Both tracks
    // point at this same sample.
    const std::string mdat = box("mdat", std::string("\0\0\0\x09\0\0\0\x01\0", 9));
    // ftyp takes 20 bytes and the mdat header 8, so the sample starts at 28. Placing anything
    // before mdat means changing this sum.
    const std::uint32_t sampleOffset = std::uint32_t(ftyp.size() + 8);
    const std::uint32_t duration = std::uint32_t(o.durationIn600ths);
    std::string moov = fullBox("mvhd", u32be(0) + u32be(0) + u32be(600) + u32be(duration) +
                                           u32be(0x00010000) + u16be(0x0100) + std::string(10, '\0') +
                                           matrix(false) + std::string(24, '\0') + u32be(3));
    if (o.videoTrack) moov += videoTrack(o, duration, sampleOffset);
    if (o.stillImageTimeTrack) moov += metadataTrack(o, sampleOffset);
    if (o.identifier) moov += movieMeta(o);
    return ftyp + mdat + box("moov", moov);
}

std::string movie(const std::optional<std::string>& identifier) {
    MovieOptions options;
    options.identifier = identifier;
    return movie(options);
}

}  // namespace fixtures
