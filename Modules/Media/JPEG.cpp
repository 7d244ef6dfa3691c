#include "Media/JPEG.hpp"

#include <cstdint>

#include "Foundation/NSFileManager.hpp"
#include "Graphics/UIImage.hpp"

namespace {

// The Apple maker note's key that carries the Live Photo's content identifier.
constexpr std::uint16_t kMakerKeyContentIdentifier = 0x0011;
constexpr std::uint16_t kTagOrientation = 0x0112;
constexpr std::uint16_t kTagExifIFD = 0x8769;
constexpr std::uint16_t kTagExifVersion = 0x9000;
constexpr std::uint16_t kTagMakerNote = 0x927C;
constexpr std::uint16_t kTypeASCII = 2, kTypeShort = 3, kTypeLong = 4, kTypeUndefined = 7;
const std::string kAppleMakerPrefix("Apple iOS\0", 10);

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

// The APP1 payload: "Exif\0\0" and a big-endian TIFF structure: IFD0 (orientation, Exif pointer),
// the Exif IFD (version, maker note) and the maker note.
std::string exifPayload(const std::string& identifier) {
    std::string tiff = "MM";
    be16(tiff, 42);
    be32(tiff, 8);
    const std::uint32_t ifd0Size = 2 + 2 * 12 + 4;
    const std::uint32_t exifOffset = 8 + ifd0Size;
    be16(tiff, 2);
    entry(tiff, kTagOrientation, kTypeShort, 1, 1u << 16);  // upright: the pixels are stored upright
    entry(tiff, kTagExifIFD, kTypeLong, 1, exifOffset);
    be32(tiff, 0);
    const std::string note = appleMakerNote(identifier);
    const std::uint32_t exifSize = 2 + 2 * 12 + 4;
    const std::uint32_t noteOffset = exifOffset + exifSize;
    be16(tiff, 2);
    entry(tiff, kTagExifVersion, kTypeUndefined, 4, 0x30323331);  // "0231"
    entry(tiff, kTagMakerNote, kTypeUndefined, static_cast<std::uint32_t>(note.size()), noteOffset);
    be32(tiff, 0);
    tiff += note;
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
        std::uint16_t type = 0;
        std::uint32_t count = 0;
        std::size_t valueAt = 0;  // absolute position of the value
    };
    // Finds a tag in the IFD at absolute position ifd.
    std::optional<Entry> find(std::size_t ifd, std::uint16_t tag) const {
        if (ifd + 2 > b.size()) return std::nullopt;
        const std::uint16_t n = u16(ifd);
        for (std::uint16_t i = 0; i < n; ++i) {
            const std::size_t e = ifd + 2 + 12u * i;
            if (e + 12 > b.size()) return std::nullopt;
            if (u16(e) != tag) continue;
            Entry out{u16(e + 2), u32(e + 4), 0};
            const std::size_t unit = out.type == kTypeShort ? 2 : out.type == kTypeLong ? 4 : 1;
            const std::size_t size = unit * out.count;
            out.valueAt = size <= 4 ? e + 8 : base + u32(e + 8);
            if (out.valueAt + size > b.size() || size > b.size()) return std::nullopt;
            return out;
        }
        return std::nullopt;
    }
};

struct ExifInfo {
    int orientation = 0;
    std::optional<std::string> contentIdentifier;
};

// Reads the orientation and the Apple maker note's key 17 from a JPEG's Exif block.
ExifInfo readExif(const std::string& jpeg) {
    ExifInfo info;
    std::size_t at = 2;
    while (at + 4 <= jpeg.size()) {
        if (static_cast<unsigned char>(jpeg[at]) != 0xFF) break;
        const auto marker = static_cast<unsigned char>(jpeg[at + 1]);
        if (marker == 0xDA || marker == 0xD9) break;
        const std::size_t len =
            (static_cast<unsigned char>(jpeg[at + 2]) << 8) | static_cast<unsigned char>(jpeg[at + 3]);
        if (len < 2 || at + 2 + len > jpeg.size()) break;
        if (marker == 0xE1 && len >= 8 + 8 && jpeg.compare(at + 4, 6, std::string("Exif\0\0", 6)) == 0) {
            const std::string block = jpeg.substr(at + 10, len - 8);
            if (block.size() < 8 || (block.compare(0, 2, "MM") != 0 && block.compare(0, 2, "II") != 0))
                return info;
            Tiff tiff{block, 0, block[0] == 'M'};
            const std::size_t ifd0 = tiff.u32(4);
            if (auto o = tiff.find(ifd0, kTagOrientation); o && o->type == kTypeShort)
                info.orientation = tiff.u16(o->valueAt);
            auto exif = tiff.find(ifd0, kTagExifIFD);
            if (!exif) return info;
            auto note = tiff.find(tiff.u32(exif->valueAt), kTagMakerNote);
            if (!note || note->count < 16 || block.compare(note->valueAt, 10, kAppleMakerPrefix) != 0)
                return info;
            const std::string mk = block.substr(note->valueAt, note->count);
            if (mk.compare(12, 2, "MM") != 0 && mk.compare(12, 2, "II") != 0) return info;
            Tiff maker{mk, 0, mk[12] == 'M'};
            auto id = maker.find(14, kMakerKeyContentIdentifier);
            if (!id || id->type != kTypeASCII) return info;
            std::string text = mk.substr(id->valueAt, id->count);
            if (const auto nul = text.find('\0'); nul != std::string::npos) text.resize(nul);
            info.contentIdentifier = text;
            return info;
        }
        at += 2 + len;
    }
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
    auto out = withApp1(*encoded, exifPayload(assetIdentifier));
    if (!out) return false;
    return writeFileAtomically(destination, *out);
}

std::optional<std::string> JPEG::read() const {
    auto props = metadata();
    if (!props || !props->contains("{MakerApple}")) return std::nullopt;
    return (*props)["{MakerApple}"]["17"].get<std::string>();
}
