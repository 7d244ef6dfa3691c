#include "Media/JPEG.hpp"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <vector>

#include "Foundation/NSFileManager.hpp"
#include "Graphics/UIImage.hpp"

namespace {

// The Apple maker note's key that carries the Live Photo's content identifier.
constexpr std::uint16_t kMakerKeyContentIdentifier = 0x0011;
constexpr std::uint16_t kTagOrientation = 0x0112;
constexpr std::uint16_t kTagExifIFD = 0x8769;
constexpr std::uint16_t kTagGPSIFD = 0x8825;
constexpr std::uint16_t kTagExifVersion = 0x9000;
constexpr std::uint16_t kTagMakerNote = 0x927C;
constexpr std::uint16_t kTagPixelXDimension = 0xA002;
constexpr std::uint16_t kTagPixelYDimension = 0xA003;
constexpr std::uint16_t kTagInteropIFD = 0xA005;
constexpr std::uint16_t kTypeASCII = 2, kTypeShort = 3, kTypeLong = 4, kTypeUndefined = 7, kTypeIFD = 13;
const std::string kAppleMakerPrefix("Apple iOS\0", 10);

// Bytes per value of each TIFF type (byte, ASCII, short, long, rational, signed byte, undefined,
// signed short, signed long, signed rational, float, double, IFD), 0 for a type this writer does
// not know; and the units a change of byte order reverses (a rational is two longs).
std::size_t typeSize(std::uint16_t type) {
    static constexpr std::size_t sizes[] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8, 4};
    return type < std::size(sizes) ? sizes[type] : 0;
}
std::size_t swapUnit(std::uint16_t type) {
    return type == 5 || type == 10 ? 4 : typeSize(type);
}

void be16(std::string& s, std::uint16_t v) {
    s.push_back(static_cast<char>(v >> 8));
    s.push_back(static_cast<char>(v & 0xFF));
}
void be32(std::string& s, std::uint32_t v) {
    be16(s, static_cast<std::uint16_t>(v >> 16));
    be16(s, static_cast<std::uint16_t>(v & 0xFFFF));
}
void entry(std::string& s, std::uint16_t tag, std::uint16_t type, std::uint32_t count, std::uint32_t value) {
    be16(s, tag);
    be16(s, type);
    be32(s, count);
    be32(s, value);
}

// The Apple maker note: prefix, version 1, byte order, one IFD with key 17. Value offsets count from
// the maker note's own start.
std::string appleMakerNote(const std::string& identifier) {
    std::string note = kAppleMakerPrefix;
    be16(note, 0x0001);
    note += "MM";
    const std::uint32_t ifdEnd = static_cast<std::uint32_t>(note.size()) + 2 + 12 + 4;
    be16(note, 1);
    entry(note, kMakerKeyContentIdentifier, kTypeASCII, static_cast<std::uint32_t>(identifier.size() + 1),
          ifdEnd);
    be32(note, 0);
    note += identifier;
    note.push_back('\0');
    return note;
}

// One IFD to write, big-endian: its entries (values already in big-endian order) and the IFDs it
// points to, each under the tag of its pointer.
struct IfdEntry {
    std::uint16_t tag = 0;
    std::uint16_t type = 0;
    std::uint32_t count = 0;
    std::string value;
};
struct Ifd {
    std::vector<IfdEntry> entries;
    std::vector<std::pair<std::uint16_t, Ifd>> children;

    bool empty() const { return entries.empty() && children.empty(); }
    // Puts an entry in, replacing one with the same tag.
    void set(IfdEntry e) {
        for (auto& old : entries)
            if (old.tag == e.tag) {
                old = std::move(e);
                return;
            }
        entries.push_back(std::move(e));
    }
};

IfdEntry shortEntry(std::uint16_t tag, std::uint16_t v) {
    std::string value;
    be16(value, v);
    return {tag, kTypeShort, 1, value};
}
IfdEntry longEntry(std::uint16_t tag, std::uint32_t v) {
    std::string value;
    be32(value, v);
    return {tag, kTypeLong, 1, value};
}
IfdEntry undefinedEntry(std::uint16_t tag, const std::string& bytes) {
    return {tag, kTypeUndefined, static_cast<std::uint32_t>(bytes.size()), bytes};
}

// Lays out an IFD that starts at `offset` in the TIFF structure: the entry table in tag order, the
// values that do not fit in an entry, then the IFDs it points to. Offsets stay even.
std::string serializeIfd(const Ifd& ifd, std::uint32_t offset) {
    struct Row {
        std::uint16_t tag;
        const IfdEntry* entry;
        const Ifd* child;
    };
    std::vector<Row> rows;
    for (const auto& e : ifd.entries) rows.push_back({e.tag, &e, nullptr});
    for (const auto& [tag, child] : ifd.children) rows.push_back({tag, nullptr, &child});
    std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.tag < b.tag; });

    const std::uint32_t tableSize = 2 + 12 * static_cast<std::uint32_t>(rows.size()) + 4;
    std::string values;
    std::vector<std::uint32_t> valueOffsets(rows.size(), 0);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (!rows[i].entry || rows[i].entry->value.size() <= 4) continue;
        valueOffsets[i] = offset + tableSize + static_cast<std::uint32_t>(values.size());
        values += rows[i].entry->value;
        if (values.size() % 2) values.push_back('\0');
    }
    std::string children;
    std::vector<std::uint32_t> childOffsets(rows.size(), 0);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (!rows[i].child) continue;
        childOffsets[i] = offset + tableSize + static_cast<std::uint32_t>(values.size() + children.size());
        children += serializeIfd(*rows[i].child, childOffsets[i]);
        if (children.size() % 2) children.push_back('\0');
    }

    std::string out;
    be16(out, static_cast<std::uint16_t>(rows.size()));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].child) {
            entry(out, rows[i].tag, kTypeLong, 1, childOffsets[i]);
            continue;
        }
        const IfdEntry& e = *rows[i].entry;
        be16(out, e.tag);
        be16(out, e.type);
        be32(out, e.count);
        if (e.value.size() > 4) {
            be32(out, valueOffsets[i]);
        } else {
            std::string inline4 = e.value;
            inline4.resize(4, '\0');
            out += inline4;
        }
    }
    be32(out, 0);
    return out + values + children;
}

// The APP1 payload: "Exif\0\0" and a big-endian TIFF structure holding `source` (entries carried
// over from the source still) with this writer's own entries in place of any the source had: the
// orientation (the pixels are stored upright), the Exif version, the pixel size and the Apple maker
// note with the identifier.
std::string exifPayload(const std::string& identifier, Ifd ifd0, int width, int height) {
    ifd0.set(shortEntry(kTagOrientation, 1));
    Ifd* exif = nullptr;
    for (auto& [tag, child] : ifd0.children)
        if (tag == kTagExifIFD) exif = &child;
    if (!exif) exif = &ifd0.children.emplace_back(kTagExifIFD, Ifd{}).second;
    exif->set(undefinedEntry(kTagExifVersion, "0231"));
    exif->set(longEntry(kTagPixelXDimension, static_cast<std::uint32_t>(width)));
    exif->set(longEntry(kTagPixelYDimension, static_cast<std::uint32_t>(height)));
    exif->set(undefinedEntry(kTagMakerNote, appleMakerNote(identifier)));

    std::string tiff = "MM";
    be16(tiff, 42);
    be32(tiff, 8);
    tiff += serializeIfd(ifd0, 8);
    return std::string("Exif\0\0", 6) + tiff;
}

// Inserts an APP1 segment after SOI and any JFIF APP0.
std::optional<std::string> withApp1(const std::string& jpeg, const std::string& payload) {
    if (jpeg.size() < 4 || static_cast<unsigned char>(jpeg[0]) != 0xFF ||
        static_cast<unsigned char>(jpeg[1]) != 0xD8)
        return std::nullopt;
    if (payload.size() + 2 > 0xFFFF) return std::nullopt;
    std::size_t at = 2;
    if (jpeg.size() >= 6 && static_cast<unsigned char>(jpeg[2]) == 0xFF &&
        static_cast<unsigned char>(jpeg[3]) == 0xE0) {
        const std::size_t len =
            (static_cast<unsigned char>(jpeg[4]) << 8) | static_cast<unsigned char>(jpeg[5]);
        if (4 + len > jpeg.size()) return std::nullopt;
        at = 4 + len;
    }
    std::string segment("\xFF\xE1", 2);
    be16(segment, static_cast<std::uint16_t>(payload.size() + 2));
    return jpeg.substr(0, at) + segment + payload + jpeg.substr(at);
}

// A small reader of TIFF structures inside an Exif block, either byte order.
struct Tiff {
    const std::string& b;
    std::size_t base;  // where offsets count from
    bool big;
    std::uint16_t u16(std::size_t at) const {
        if (at + 2 > b.size()) return 0;
        const auto x = static_cast<unsigned char>(b[at]), y = static_cast<unsigned char>(b[at + 1]);
        return big ? static_cast<std::uint16_t>(x << 8 | y) : static_cast<std::uint16_t>(y << 8 | x);
    }
    std::uint32_t u32(std::size_t at) const {
        return big ? (std::uint32_t{u16(at)} << 16 | u16(at + 2))
                   : (std::uint32_t{u16(at + 2)} << 16 | u16(at));
    }
    struct Entry {
        std::uint16_t tag = 0;
        std::uint16_t type = 0;
        std::uint32_t count = 0;
        std::size_t valueAt = 0;  // absolute position of the value
        std::size_t size = 0;     // bytes of the value
    };
    // The entries of the IFD at absolute position ifd whose values lie inside the block; entries of
    // unknown types are left out.
    std::vector<Entry> entries(std::size_t ifd) const {
        std::vector<Entry> out;
        if (ifd + 2 > b.size()) return out;
        const std::uint16_t n = u16(ifd);
        for (std::uint16_t i = 0; i < n; ++i) {
            const std::size_t e = ifd + 2 + 12u * i;
            if (e + 12 > b.size()) break;
            Entry entry{u16(e), u16(e + 2), u32(e + 4), 0, 0};
            const std::size_t unit = typeSize(entry.type);
            if (unit == 0) continue;
            entry.size = unit * entry.count;
            entry.valueAt = entry.size <= 4 ? e + 8 : base + u32(e + 8);
            if (entry.size > b.size() || entry.valueAt > b.size() - entry.size) continue;
            out.push_back(entry);
        }
        return out;
    }
    // Finds a tag in the IFD at absolute position ifd.
    std::optional<Entry> find(std::size_t ifd, std::uint16_t tag) const {
        for (const auto& e : entries(ifd))
            if (e.tag == tag) return e;
        return std::nullopt;
    }
    // An entry's value in big-endian order.
    std::string valueBigEndian(const Entry& e) const {
        std::string value = b.substr(e.valueAt, e.size);
        const std::size_t unit = swapUnit(e.type);
        if (!big && unit > 1)
            for (std::size_t at = 0; at + unit <= value.size(); at += unit)
                std::reverse(value.begin() + static_cast<long>(at),
                             value.begin() + static_cast<long>(at + unit));
        return value;
    }
};

// The TIFF structure of a JPEG's first Exif APP1 segment, when it has one.
std::optional<std::string> exifBlock(const std::string& jpeg) {
    std::size_t at = 2;
    while (at + 4 <= jpeg.size()) {
        if (static_cast<unsigned char>(jpeg[at]) != 0xFF) break;
        const auto marker = static_cast<unsigned char>(jpeg[at + 1]);
        if (marker == 0xDA || marker == 0xD9) break;
        const std::size_t len =
            (static_cast<unsigned char>(jpeg[at + 2]) << 8) | static_cast<unsigned char>(jpeg[at + 3]);
        if (len < 2 || at + 2 + len > jpeg.size()) break;
        if (marker == 0xE1 && len >= 8 + 8 && jpeg.compare(at + 4, 6, std::string("Exif\0\0", 6)) == 0) {
            std::string block = jpeg.substr(at + 10, len - 8);
            if (block.compare(0, 2, "MM") != 0 && block.compare(0, 2, "II") != 0) return std::nullopt;
            return block;
        }
        at += 2 + len;
    }
    return std::nullopt;
}

// IFD0 tags that describe how the source stored its pixels or where its thumbnail lies (size, bits,
// compression, photometric interpretation, strips, samples, planar configuration, tiles, sub-IFDs,
// thumbnail offset and length): they do not hold for the re-encoded still.
bool describesSourcePixels(std::uint16_t tag) {
    static constexpr std::uint16_t tags[] = {0x0100, 0x0101, 0x0102, 0x0103, 0x0106, 0x0111,
                                             0x0115, 0x0116, 0x0117, 0x011C, 0x0142, 0x0143,
                                             0x0144, 0x0145, 0x014A, 0x0201, 0x0202};
    return std::find(std::begin(tags), std::end(tags), tag) != std::end(tags);
}

// The IFDs followed from each: IFD0 (kind 0) to the Exif and GPS IFDs, the Exif IFD to the
// interoperability IFD.
bool follows(std::uint16_t kind, std::uint16_t tag) {
    if (kind == 0) return tag == kTagExifIFD || tag == kTagGPSIFD;
    return kind == kTagExifIFD && tag == kTagInteropIFD;
}

// Copies the IFD at ifd, reached through the pointer tag `kind` (0 for IFD0): its entries, and the
// IFDs it points to as children. Entries that hold offsets into the source are left out.
Ifd copyIfd(const Tiff& tiff, std::size_t ifd, std::uint16_t kind) {
    Ifd out;
    for (const auto& e : tiff.entries(ifd)) {
        const bool pointer = e.tag == kTagExifIFD || e.tag == kTagGPSIFD || e.tag == kTagInteropIFD;
        if (pointer && follows(kind, e.tag) && e.count == 1 && (e.type == kTypeLong || e.type == kTypeIFD)) {
            Ifd child = copyIfd(tiff, tiff.u32(e.valueAt), e.tag);
            if (!child.empty()) out.children.emplace_back(e.tag, std::move(child));
            continue;
        }
        if (pointer || e.type == kTypeIFD || (kind == 0 && describesSourcePixels(e.tag))) continue;
        out.entries.push_back({e.tag, e.type, e.count, tiff.valueBigEndian(e)});
    }
    return out;
}

// The source's Exif, TIFF and GPS entries (IFD0 with its Exif, GPS and interoperability IFDs), as
// far as they can be read; the thumbnail IFD is not carried over.
Ifd sourceEntries(const std::string& block) {
    if (block.size() < 8) return {};
    Tiff tiff{block, 0, block[0] == 'M'};
    return copyIfd(tiff, tiff.u32(4), 0);
}

struct ExifInfo {
    int orientation = 0;
    std::optional<std::string> contentIdentifier;
};

// Reads the orientation and the Apple maker note's key 17 from a JPEG's Exif block.
ExifInfo readExif(const std::string& jpeg) {
    ExifInfo info;
    const auto block = exifBlock(jpeg);
    if (!block || block->size() < 8) return info;
    Tiff tiff{*block, 0, (*block)[0] == 'M'};
    const std::size_t ifd0 = tiff.u32(4);
    if (auto o = tiff.find(ifd0, kTagOrientation); o && o->type == kTypeShort)
        info.orientation = tiff.u16(o->valueAt);
    auto exif = tiff.find(ifd0, kTagExifIFD);
    if (!exif) return info;
    auto note = tiff.find(tiff.u32(exif->valueAt), kTagMakerNote);
    if (!note || note->count < 16 || block->compare(note->valueAt, 10, kAppleMakerPrefix) != 0) return info;
    const std::string mk = block->substr(note->valueAt, note->count);
    if (mk.compare(12, 2, "MM") != 0 && mk.compare(12, 2, "II") != 0) return info;
    Tiff maker{mk, 0, mk[12] == 'M'};
    auto id = maker.find(14, kMakerKeyContentIdentifier);
    if (!id || id->type != kTypeASCII) return info;
    std::string text = mk.substr(id->valueAt, id->count);
    if (const auto nul = text.find('\0'); nul != std::string::npos) text.resize(nul);
    info.contentIdentifier = text;
    return info;
}

// Pixel size from the JPEG frame header or the PNG header, without decoding.
std::optional<std::pair<int, int>> pixelSize(const std::string& b) {
    if (b.size() >= 24 && b.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0) {
        auto u32 = [&](std::size_t at) {
            return static_cast<int>(
                (static_cast<unsigned char>(b[at]) << 24) | (static_cast<unsigned char>(b[at + 1]) << 16) |
                (static_cast<unsigned char>(b[at + 2]) << 8) | static_cast<unsigned char>(b[at + 3]));
        };
        return std::make_pair(u32(16), u32(20));
    }
    std::size_t at = 2;
    while (at + 9 < b.size() && static_cast<unsigned char>(b[at]) == 0xFF) {
        const auto marker = static_cast<unsigned char>(b[at + 1]);
        const std::size_t len =
            (static_cast<unsigned char>(b[at + 2]) << 8) | static_cast<unsigned char>(b[at + 3]);
        const bool sof =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (sof && at + 9 < b.size()) {
            const int h =
                (static_cast<unsigned char>(b[at + 5]) << 8) | static_cast<unsigned char>(b[at + 6]);
            const int w =
                (static_cast<unsigned char>(b[at + 7]) << 8) | static_cast<unsigned char>(b[at + 8]);
            return std::make_pair(w, h);
        }
        if (len < 2) break;
        at += 2 + len;
    }
    return std::nullopt;
}

bool isJPEG(const std::string& b) {
    return b.size() > 3 && static_cast<unsigned char>(b[0]) == 0xFF &&
           static_cast<unsigned char>(b[1]) == 0xD8;
}

}  // namespace

JPEG::JPEG(std::string path) : path(std::move(path)) {}

std::optional<std::string> JPEG::data() const {
    return NSFileManager::defaultManager().contentsAtPath(path);
}

std::optional<nlohmann::json> JPEG::metadata() const {
    auto bytes = data();
    if (!bytes) return std::nullopt;
    auto size = pixelSize(*bytes);
    if (!size) return std::nullopt;
    nlohmann::json props = {{"PixelWidth", size->first}, {"PixelHeight", size->second}};
    if (isJPEG(*bytes)) {
        const ExifInfo exif = readExif(*bytes);
        if (exif.orientation >= 1 && exif.orientation <= 8) props["Orientation"] = exif.orientation;
        if (exif.contentIdentifier) props["{MakerApple}"] = {{"17", *exif.contentIdentifier}};
    }
    return props;
}

bool JPEG::write(const std::string& destination, const std::string& assetIdentifier) const {
    if (destination.empty()) return false;
    auto bytes = data();
    if (!bytes) return false;
    // Decoding applies the source's orientation, so the still is stored upright.
    CGImageRef image = decodeImageData(*bytes);
    if (!image) return false;
    auto encoded = encodeJPEG(image, kQuality);
    if (!encoded) return false;
    const int width = image->width(), height = image->height();
    Ifd carried;
    if (isJPEG(*bytes))
        if (auto block = exifBlock(*bytes)) carried = sourceEntries(*block);
    auto out = withApp1(*encoded, exifPayload(assetIdentifier, std::move(carried), width, height));
    // Source entries too large for one Exif segment are left behind rather than the still.
    if (!out) out = withApp1(*encoded, exifPayload(assetIdentifier, {}, width, height));
    if (!out) return false;
    return writeFileAtomically(destination, *out);
}

bool JPEG::writeImage(const CGImageRef& image, const std::string& destination,
                      const std::string& assetIdentifier) {
    if (destination.empty() || !image) return false;
    auto encoded = encodeJPEG(image, kQuality);
    if (!encoded) return false;
    auto out = withApp1(*encoded, exifPayload(assetIdentifier, {}, image->width(), image->height()));
    if (!out) return false;
    return writeFileAtomically(destination, *out);
}

std::optional<std::string> JPEG::read() const {
    auto props = metadata();
    if (!props || !props->contains("{MakerApple}")) return std::nullopt;
    return (*props)["{MakerApple}"]["17"].get<std::string>();
}
