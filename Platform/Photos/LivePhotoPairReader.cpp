/*
 * Reads sizes, durations and identifier marks out of JPEG, PNG and QuickTime bytes by walking
 * their structure, without decoding pixels or frames. A movie is a tree of boxes: boxesIn splits
 * one level, child picks a box by type, and inspectMoov gathers header, tracks and metadata into
 * one result. A JPEG is walked segment by segment, and its Exif block is followed through TIFF
 * directories to the maker note. The parsers pass string views into the caller's buffer, which
 * must outlive the parsing; the results own their strings.
 */
#include "Photos/LivePhotoPairReader.hpp"

#include <cstdint>
#include <fstream>
#include <vector>

namespace {

// Stills and movie boxes larger than this are not read: no real still or movie header comes near it.
constexpr std::uint64_t kMaxReadBytes = 64ull << 20;

// The bytes go through uint8_t because char may be signed: 0xFF would otherwise widen to
// 0xFFFFFFFF and spill into the higher bits. There is no range check here, so callers must know
// that four bytes exist from at.
std::uint32_t be32(std::string_view b, std::size_t at) {
    return (std::uint32_t(std::uint8_t(b[at])) << 24) | (std::uint32_t(std::uint8_t(b[at + 1])) << 16) |
           (std::uint32_t(std::uint8_t(b[at + 2])) << 8) | std::uint32_t(std::uint8_t(b[at + 3]));
}
std::uint16_t be16(std::string_view b, std::size_t at) {
    return std::uint16_t((std::uint8_t(b[at]) << 8) | std::uint8_t(b[at + 1]));
}
std::uint64_t be64(std::string_view b, std::size_t at) {
    return (std::uint64_t(be32(b, at)) << 32) | be32(b, at + 4);
}

// --- ISO/QuickTime boxes ----------------------------------------------------------------------------

struct Box {
    std::string_view type;
    std::string_view payload;
};

// The boxes laid end to end in data; stops at the first one that does not fit.
std::vector<Box> boxesIn(std::string_view data) {
    // Sizes count the header. In 24 bytes whose first size is 16, the first payload is the 8 bytes
    // at 8 and the next box starts at 16; a size of 0 there makes it run to the end, with an empty
    // payload.
    std::vector<Box> boxes;
    std::size_t at = 0;
    while (data.size() - at >= 8) {
        std::uint64_t size = be32(data, at);
        std::size_t header = 8;
        if (size == 1) {
            if (data.size() - at < 16) break;
            size = be64(data, at + 8);
            header = 16;
        } else if (size == 0) {
            size = data.size() - at;
        }
        // A size below the header's would make the payload length wrap. Since at grows only by a
        // size that fits, data.size() - at cannot wrap either.
        if (size < header || size > data.size() - at) break;
        boxes.push_back({data.substr(at + 4, 4), data.substr(at + header, size - header)});
        at += size;
    }
    return boxes;
}

std::optional<std::string_view> child(std::string_view data, std::string_view type) {
    for (const auto& box : boxesIn(data))
        if (box.type == type) return box.payload;
    return std::nullopt;
}

// The items of moov/meta in the QuickTime layout: hdlr 'mdta', keys, ilst.
std::optional<std::string> contentIdentifierIn(std::string_view meta) {
    const auto boxes = boxesIn(meta);
    // The QuickTime form starts with a box at once; the ISO form's version and flags read as a box of
    // size 0 or a box that does not fit, and then no hdlr is found first.
    if (boxes.empty() || boxes.front().type != "hdlr") return std::nullopt;
    const auto hdlr = boxes.front().payload;
    if (hdlr.size() < 12 || hdlr.substr(8, 4) != "mdta") return std::nullopt;

    std::optional<std::string_view> keys, ilst;
    for (const auto& box : boxes) {
        if (box.type == "keys" && !keys) keys = box.payload;
        if (box.type == "ilst" && !ilst) ilst = box.payload;
    }
    if (!keys || !ilst || keys->size() < 8) return std::nullopt;

    // keys: version and flags, entry count, then (size, namespace, name) entries numbered from 1.
    const std::uint32_t count = be32(*keys, 4);
    std::uint32_t wanted = 0;
    std::size_t at = 8;
    // The count from the file only caps the loop; the bytes left in keys end it too, since each
    // entry takes at least 8. The content identifier's entry has size 46: 4 for the size, 4 for
    // the namespace and 38 for the name.
    for (std::uint32_t index = 1; index <= count && keys->size() - at >= 8; ++index) {
        const std::uint32_t size = be32(*keys, at);
        if (size < 8 || size > keys->size() - at) break;
        if (keys->substr(at + 4, 4) == "mdta" &&
            keys->substr(at + 8, size - 8) == LivePhotoPairReader::kContentIdentifierKey) {
            wanted = index;
            break;
        }
        at += size;
    }
    if (wanted == 0) return std::nullopt;

    for (const auto& item : boxesIn(*ilst)) {
        // An ilst item has the key's index where other boxes have their type: if the identifier is
        // the second key, its item's type bytes are 00 00 00 02.
        if (be32(item.type, 0) != wanted) continue;
        for (const auto& data : boxesIn(item.payload)) {
            // data: type indicator (a zero byte and a 24-bit type; 1 = UTF-8), locale, value.
            if (data.type != "data" || data.payload.size() < 8) continue;
            if (be32(data.payload, 0) != 1) continue;
            return std::string(data.payload.substr(8));
        }
    }
    return std::nullopt;
}

// Whether an stsd holds a 'mebx' entry declaring the still-image-time key.
bool declaresStillImageTime(std::string_view stsd) {
    if (stsd.size() < 8) return false;
    for (const auto& entry : boxesIn(stsd.substr(8))) {
        // Sample entry: six reserved bytes and a data-reference index before the entry's atoms.
        if (entry.type != "mebx" || entry.payload.size() < 8) continue;
        const auto table = child(entry.payload.substr(8), "keys");
        if (!table) continue;
        for (const auto& key : boxesIn(*table)) {
            const auto keyd = child(key.payload, "keyd");
            if (keyd && keyd->size() >= 4 && keyd->substr(0, 4) == "mdta" &&
                keyd->substr(4) == LivePhotoPairReader::kStillImageTimeKey)
                return true;
        }
    }
    return false;
}

void inspectTrack(std::string_view trak, LivePhotoMovieInfo& info) {
    const auto mdia = child(trak, "mdia");
    if (!mdia) return;
    const auto hdlr = child(*mdia, "hdlr");
    if (!hdlr || hdlr->size() < 12) return;
    const auto handler = hdlr->substr(8, 4);

    if (handler == "vide" && !info.hasVideoTrack) {
        const auto tkhd = child(trak, "tkhd");
        if (!tkhd || tkhd->size() < 4) return;
        // Version 1 stores two times and the duration in 8 bytes each rather than 4, which moves
        // the matrix from 40 to 52. The matrix takes 36 bytes, width and height 4 each, so 44 must
        // follow.
        const std::size_t matrixAt = (*tkhd)[0] == 1 ? 52 : 40;
        if (tkhd->size() < matrixAt + 44) return;
        // Set only after the size checks, so a video track with a short header does not stop a
        // later one from being used.
        info.hasVideoTrack = true;
        // Width and height are 16.16 fixed-point: 0x07800000 shifted right by 16 is 1920, dropping
        // any fraction.
        long width = be32(*tkhd, matrixAt + 36) >> 16;
        long height = be32(*tkhd, matrixAt + 40) >> 16;
        // a and d of the matrix are zero for a quarter turn.
        if (be32(*tkhd, matrixAt) == 0 && be32(*tkhd, matrixAt + 16) == 0) std::swap(width, height);
        info.pixelWidth = width;
        info.pixelHeight = height;
    } else if (handler == "soun") {
        info.hasAudioTrack = true;
    } else if (handler == "meta") {
        const auto minf = child(*mdia, "minf");
        const auto stbl = minf ? child(*minf, "stbl") : std::nullopt;
        if (!stbl) return;
        const auto stsd = child(*stbl, "stsd");
        const auto stsz = child(*stbl, "stsz");
        const bool hasSample = stsz && stsz->size() >= 12 && be32(*stsz, 8) > 0;
        if (stsd && hasSample && declaresStillImageTime(*stsd)) info.hasStillImageTimeTrack = true;
    }
}

std::optional<LivePhotoMovieInfo> inspectMoov(std::string_view moov) {
    const auto mvhd = child(moov, "mvhd");
    if (!mvhd || mvhd->size() < 4) return std::nullopt;
    LivePhotoMovieInfo info;
    std::uint32_t timescale = 0;
    std::uint64_t duration = 0;
    if ((*mvhd)[0] == 1) {
        if (mvhd->size() < 32) return std::nullopt;
        timescale = be32(*mvhd, 20);
        duration = be64(*mvhd, 24);
    } else {
        if (mvhd->size() < 20) return std::nullopt;
        timescale = be32(*mvhd, 12);
        duration = be32(*mvhd, 16);
    }
    // The duration is in timescale units: 1800 at a timescale of 600 is 3 seconds. A timescale of
    // 0 leaves the duration at 0 rather than dividing by it.
    if (timescale > 0) info.duration = double(duration) / timescale;

    for (const auto& box : boxesIn(moov)) {
        if (box.type == "trak") inspectTrack(box.payload, info);
        if (box.type == "meta" && !info.contentIdentifier)
            info.contentIdentifier = contentIdentifierIn(box.payload);
    }
    return info;
}

// --- JPEG and Exif ----------------------------------------------------------------------------------

// Reads numbers of a TIFF structure in its own byte order, refusing anything out of bounds.
class TiffReader {
public:
    TiffReader(std::string_view data, bool bigEndian) : data_(data), big_(bigEndian) {}

    std::optional<std::uint16_t> u16(std::size_t at) const {
        // Compares by subtraction after checking at, so a huge offset from the file cannot wrap a
        // sum such as at + 2.
        if (at > data_.size() || data_.size() - at < 2) return std::nullopt;
        const auto a = std::uint8_t(data_[at]), b = std::uint8_t(data_[at + 1]);
        return std::uint16_t(big_ ? (a << 8) | b : (b << 8) | a);
    }
    std::optional<std::uint32_t> u32(std::size_t at) const {
        const auto hi = u16(at), lo = u16(at + 2);
        if (!hi || !lo) return std::nullopt;
        return big_ ? (std::uint32_t(*hi) << 16) | *lo : (std::uint32_t(*lo) << 16) | *hi;
    }

    struct Entry {
        std::uint16_t type;
        std::uint32_t count;
        std::size_t valueAt;  // where the value lies: inline in the entry or at its offset
    };
    // The entry with this tag in the IFD at ifdAt.
    std::optional<Entry> find(std::size_t ifdAt, std::uint16_t tag) const {
        const auto count = u16(ifdAt);
        if (!count) return std::nullopt;
        for (std::size_t i = 0; i < *count; ++i) {
            // An IFD is a two-byte count and then 12-byte entries: with ifdAt 8, the second entry
            // starts at 22 and its value field at 30.
            const std::size_t at = ifdAt + 2 + 12 * i;
            const auto entryTag = u16(at), type = u16(at + 2);
            const auto n = u32(at + 4), offset = u32(at + 8);
            if (!entryTag || !type || !n || !offset) return std::nullopt;
            if (*entryTag != tag) continue;
            // One 32-bit number fits the entry and is read at at + 8; a string of 37 bytes lies at
            // the offset. The 64-bit product keeps a large count from wrapping to a small size
            // that would pass for inline.
            const std::uint64_t bytes = std::uint64_t(*n) * unitSize(*type);
            return Entry{*type, *n, bytes <= 4 ? at + 8 : std::size_t(*offset)};
        }
        return std::nullopt;
    }

    std::optional<std::string_view> bytes(std::size_t at, std::size_t length) const {
        if (at > data_.size() || data_.size() - at < length) return std::nullopt;
        return data_.substr(at, length);
    }

private:
    static std::uint64_t unitSize(std::uint16_t type) {
        switch (type) {
            case 3:
            case 8:
                return 2;
            case 4:
            case 9:
            case 11:
                return 4;
            case 5:
            case 10:
            case 12:
                return 8;
            default:
                return 1;
        }
    }
    std::string_view data_;
    bool big_;
};

std::optional<TiffReader> tiffReader(std::string_view tiff, std::size_t at) {
    const auto order = tiff.substr(at, 2);
    if (order == "MM") return TiffReader(tiff, true);
    if (order == "II") return TiffReader(tiff, false);
    return std::nullopt;
}

// The Apple maker note: "Apple iOS\0", a two-byte version, a byte-order mark and an IFD whose value
// offsets count from the maker note's own start.
std::optional<std::string> identifierInMakerNote(std::string_view note) {
    if (note.size() < 16 || note.substr(0, 10) != std::string_view("Apple iOS\0", 10)) return std::nullopt;
    // Ten bytes of signature and two of version put the byte-order mark at 12 and the IFD at 14.
    // The note names its own byte order, which may differ from that of the enclosing Exif block.
    const auto reader = tiffReader(note, 12);
    if (!reader) return std::nullopt;
    const auto entry = reader->find(14, 0x0011);
    if (!entry || entry->type != 2) return std::nullopt;
    const auto text = reader->bytes(entry->valueAt, entry->count);
    if (!text) return std::nullopt;
    // The count normally includes the closing NUL, so the text is cut at the first one; without
    // one, find gives npos and the whole text stays.
    std::string value(text->substr(0, text->find('\0')));
    if (value.empty()) return std::nullopt;
    return value;
}

std::optional<std::string> identifierInExif(std::string_view tiff) {
    const auto reader = tiffReader(tiff, 0);
    if (!reader || reader->u16(2) != 42) return std::nullopt;
    const auto ifd0 = reader->u32(4);
    if (!ifd0) return std::nullopt;
    // IFD0 points to the Exif IFD (0x8769), which holds the maker note (0x927C). The pointer is
    // one 32-bit number, so it lies inline at valueAt, and u32 there gives the next IFD's offset.
    const auto exifPointer = reader->find(*ifd0, 0x8769);
    if (!exifPointer) return std::nullopt;
    const auto exifIfd = reader->u32(exifPointer->valueAt);
    if (!exifIfd) return std::nullopt;
    const auto makerNote = reader->find(*exifIfd, 0x927C);
    if (!makerNote) return std::nullopt;
    const auto note = reader->bytes(makerNote->valueAt, makerNote->count);
    if (!note) return std::nullopt;
    return identifierInMakerNote(*note);
}

std::optional<LivePhotoStillInfo> inspectJPEG(std::string_view b) {
    LivePhotoStillInfo info;
    info.format = LivePhotoStillInfo::Format::JPEG;
    bool sized = false;
    std::size_t at = 2;
    while (at + 4 <= b.size()) {
        if (std::uint8_t(b[at]) != 0xFF) return std::nullopt;
        const std::uint8_t marker = std::uint8_t(b[at + 1]);
        if (marker == 0xFF) {  // fill byte
            ++at;
            continue;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            at += 2;
            continue;
        }
        // Compressed data follows the start of scan and cannot be walked as segments; whatever is
        // wanted has to come before it.
        if (marker == 0xD9 || marker == 0xDA) break;  // end of image, start of scan
        const std::uint16_t length = be16(b, at + 2);
        if (length < 2 || b.size() - (at + 2) < length) return std::nullopt;
        // length counts its own two bytes but not the marker: a length of 16 leaves 14 bytes of
        // segment and puts the next marker 18 bytes on.
        const auto segment = b.substr(at + 4, length - 2);
        // APP1 also carries other data, such as XMP, so the Exif signature is checked; its six
        // bytes are cut off because TIFF offsets count from the byte after them.
        if (marker == 0xE1 && !info.contentIdentifier && segment.size() > 6 &&
            segment.substr(0, 6) == std::string_view("Exif\0\0", 6))
            info.contentIdentifier = identifierInExif(segment.substr(6));
        const bool frameHeader =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frameHeader && !sized && segment.size() >= 5) {
            info.pixelHeight = be16(segment, 1);
            info.pixelWidth = be16(segment, 3);
            sized = true;
        }
        at += 2 + length;
    }
    if (!sized || info.pixelWidth == 0 || info.pixelHeight == 0) return std::nullopt;
    return info;
}

// Reads exactly length bytes from offset, or gives nullopt. The whole buffer is allocated first,
// so the caller must bound length. clear drops failure flags, with which seekg would not move.
std::optional<std::string> readPrefix(std::ifstream& in, std::uint64_t offset, std::uint64_t length) {
    std::string bytes(length, '\0');
    in.clear();
    in.seekg(std::streamoff(offset));
    if (!in.read(bytes.data(), std::streamsize(length))) return std::nullopt;
    return bytes;
}

}  // namespace

std::optional<LivePhotoStillInfo> LivePhotoPairReader::inspectStill(std::string_view bytes) {
    if (bytes.size() >= 4 && std::uint8_t(bytes[0]) == 0xFF && std::uint8_t(bytes[1]) == 0xD8)
        return inspectJPEG(bytes);
    // IHDR must be a PNG's first chunk: 8 bytes of signature, 4 of chunk length and 4 of type put
    // the width at 16 and the height at 20, so 24 bytes are enough.
    if (bytes.size() >= 24 && bytes.substr(0, 8) == std::string_view("\x89PNG\r\n\x1a\n", 8) &&
        bytes.substr(12, 4) == "IHDR") {
        LivePhotoStillInfo info;
        info.format = LivePhotoStillInfo::Format::PNG;
        info.pixelWidth = be32(bytes, 16);
        info.pixelHeight = be32(bytes, 20);
        if (info.pixelWidth <= 0 || info.pixelHeight <= 0) return std::nullopt;
        return info;
    }
    return std::nullopt;
}

std::optional<LivePhotoStillInfo> LivePhotoPairReader::inspectStillAtPath(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return std::nullopt;
    const auto size = std::uint64_t(in.tellg());
    if (size == 0 || size > kMaxReadBytes) return std::nullopt;
    const auto bytes = readPrefix(in, 0, size);
    if (!bytes) return std::nullopt;
    return inspectStill(*bytes);
}

std::optional<LivePhotoMovieInfo> LivePhotoPairReader::inspectMovie(std::string_view bytes) {
    const auto moov = child(bytes, "moov");
    if (!moov) return std::nullopt;
    return inspectMoov(*moov);
}

std::optional<LivePhotoMovieInfo> LivePhotoPairReader::inspectMovieAtPath(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return std::nullopt;
    const auto fileSize = std::uint64_t(in.tellg());
    std::uint64_t at = 0;
    // Walks the top-level boxes as boxesIn does, but from disk: with 20 bytes of ftyp and
    // 500,000,000 of mdat before moov, only headers are read at 0, 20 and 500,000,020. A box that
    // does not fit ends the search with nullopt.
    while (fileSize - at >= 8) {
        const auto header = readPrefix(in, at, fileSize - at >= 16 ? 16 : 8);
        if (!header) return std::nullopt;
        std::uint64_t size = be32(*header, 0);
        std::uint64_t headerSize = 8;
        if (size == 1) {
            if (header->size() < 16) return std::nullopt;
            size = be64(*header, 8);
            headerSize = 16;
        } else if (size == 0) {
            size = fileSize - at;
        }
        if (size < headerSize || size > fileSize - at) return std::nullopt;
        if (std::string_view(*header).substr(4, 4) == "moov") {
            if (size - headerSize > kMaxReadBytes) return std::nullopt;
            const auto moov = readPrefix(in, at + headerSize, size - headerSize);
            if (!moov) return std::nullopt;
            return inspectMoov(*moov);
        }
        at += size;
    }
    return std::nullopt;
}

// The emptiness test matters because two empty identifiers would compare equal.
bool LivePhotoPairReader::isLivePhotoPair(const LivePhotoStillInfo& still, const LivePhotoMovieInfo& movie) {
    return still.contentIdentifier && !still.contentIdentifier->empty() && movie.contentIdentifier &&
           *still.contentIdentifier == *movie.contentIdentifier && movie.hasStillImageTimeTrack &&
           movie.hasVideoTrack;
}
