#include "Foundation/PropertyListShape.hpp"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

constexpr std::string_view kBinaryMagic = "bplist00";
constexpr std::size_t kTrailerSize = 32;

std::uint64_t bigEndian(std::string_view bytes, std::uint64_t at, unsigned width) {
    std::uint64_t value = 0;
    for (unsigned i = 0; i < width; ++i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// The binary format: objects, then a table of their offsets, then a trailer that sizes both.
class BinaryList {
public:
    bool open(std::string_view bytes) {
        bytes_ = bytes;
        if (bytes.size() < kBinaryMagic.size() + kTrailerSize) return false;
        const std::uint64_t trailer = bytes.size() - kTrailerSize;
        offsetSize_ = static_cast<unsigned char>(bytes[trailer + 6]);
        refSize_ = static_cast<unsigned char>(bytes[trailer + 7]);
        count_ = bigEndian(bytes, trailer + 8, 8);
        top_ = bigEndian(bytes, trailer + 16, 8);
        table_ = bigEndian(bytes, trailer + 24, 8);
        if (offsetSize_ < 1 || offsetSize_ > 8 || refSize_ < 1 || refSize_ > 8) return false;
        if (count_ == 0 || top_ >= count_ || table_ < kBinaryMagic.size() || table_ > trailer) return false;
        return count_ <= (trailer - table_) / offsetSize_;
    }

    std::uint64_t count() const { return count_; }
    std::uint64_t top() const { return top_; }

    // The references an object holds (none for a scalar): where they start and how many.
    bool references(std::uint64_t index, std::uint64_t& first, std::uint64_t& n) const {
        const std::uint64_t offset = bigEndian(bytes_, table_ + index * offsetSize_, offsetSize_);
        if (offset < kBinaryMagic.size() || offset >= table_) return false;
        const unsigned marker = static_cast<unsigned char>(bytes_[offset]);
        const unsigned type = marker >> 4;
        const bool isDictionary = type == 0xD;
        n = 0;
        first = offset + 1;
        if (type != 0xA && type != 0xC && !isDictionary) return true;  // arrays, sets, dictionaries
        std::uint64_t entries = marker & 0xF;
        if (entries == 0xF) {
            // The count follows as an integer object of 1, 2, 4 or 8 bytes.
            if (first >= table_) return false;
            const unsigned countMarker = static_cast<unsigned char>(bytes_[first]);
            if ((countMarker >> 4) != 0x1 || (countMarker & 0xF) > 3) return false;
            const unsigned width = 1u << (countMarker & 0xF);
            if (first + 1 + width > table_) return false;
            entries = bigEndian(bytes_, first + 1, width);
            first += 1 + width;
        }
        const std::uint64_t room = (table_ - first) / refSize_;
        if (entries > room || (isDictionary && entries > room / 2)) return false;
        n = isDictionary ? entries * 2 : entries;
        return true;
    }

    std::uint64_t reference(std::uint64_t first, std::uint64_t i) const {
        return bigEndian(bytes_, first + i * refSize_, refSize_);
    }

private:
    std::string_view bytes_;
    unsigned offsetSize_ = 0, refSize_ = 0;
    std::uint64_t count_ = 0, top_ = 0, table_ = 0;
};

// Depth first over the object graph without recursion. Each object is walked once; its expanded value
// count is remembered, so shared references cost nothing to measure however often they repeat.
PropertyListShape binaryShape(std::string_view bytes, std::size_t maxDepth, std::size_t maxValues) {
    BinaryList list;
    if (!list.open(bytes)) return PropertyListShape::Malformed;
    enum : std::uint8_t { Unseen, Open, Done };
    std::vector<std::uint8_t> state(list.count(), Unseen);
    std::vector<std::uint64_t> values(list.count(), 0);
    struct Frame {
        std::uint64_t index, first, n, next, values;
    };
    std::vector<Frame> path;
    const auto saturated = [&](std::uint64_t a, std::uint64_t b) {
        return std::min<std::uint64_t>(a + b, std::uint64_t(maxValues) + 1);
    };

    // Enters an object: a scalar is done at once, a container goes on the path. Returns the object's
    // value count when it is done, 0 when it is now open.
    PropertyListShape failure = PropertyListShape::Acceptable;
    const auto enter = [&](std::uint64_t index) -> std::uint64_t {
        std::uint64_t first = 0, n = 0;
        if (!list.references(index, first, n)) {
            failure = PropertyListShape::Malformed;
            return 0;
        }
        if (n == 0) {
            state[index] = Done;
            values[index] = 1;
            return 1;
        }
        if (path.size() >= maxDepth) {
            failure = PropertyListShape::TooDeep;
            return 0;
        }
        state[index] = Open;
        path.push_back({index, first, n, 0, 1});
        return 0;
    };

    const std::uint64_t rootValues = enter(list.top());
    if (failure != PropertyListShape::Acceptable) return failure;
    if (rootValues > maxValues) return PropertyListShape::TooLarge;
    while (!path.empty()) {
        Frame& frame = path.back();
        if (frame.next == frame.n) {
            const Frame done = frame;
            path.pop_back();
            state[done.index] = Done;
            values[done.index] = done.values;
            if (!path.empty()) path.back().values = saturated(path.back().values, done.values);
            if (done.values > maxValues || (!path.empty() && path.back().values > maxValues))
                return PropertyListShape::TooLarge;
            continue;
        }
        const std::uint64_t child = list.reference(frame.first, frame.next++);
        if (child >= list.count() || state[child] == Open) return PropertyListShape::Malformed;
        if (state[child] == Done) {
            frame.values = saturated(frame.values, values[child]);
            if (frame.values > maxValues) return PropertyListShape::TooLarge;
            continue;
        }
        const std::uint64_t childValues = enter(child);  // may grow the path: frame is not used after
        if (failure != PropertyListShape::Acceptable) return failure;
        if (childValues > 0) {
            Frame& parent = path.back();
            parent.values = saturated(parent.values, childValues);
            if (parent.values > maxValues) return PropertyListShape::TooLarge;
        }
    }
    return PropertyListShape::Acceptable;
}

// Where libplist's XML reader would take one of chars, from at on: double-quoted text is passed over
// (single quotes are no quotes to it). npos when there is none.
std::size_t findOutsideQuotes(std::string_view text, std::size_t from, std::string_view chars) {
    for (std::size_t i = from; i < text.size(); ++i) {
        if (text[i] == '"') {
            i = text.find('"', i + 1);
            if (i == std::string_view::npos) return i;
        } else if (chars.find(text[i]) != std::string_view::npos) {
            return i;
        }
    }
    return std::string_view::npos;
}

// Where marker starts, from at on, double-quoted text passed over; npos when it does not.
std::size_t findMarkerOutsideQuotes(std::string_view text, std::size_t from, std::string_view marker) {
    for (std::size_t i = from; i < text.size(); ++i) {
        if (text.substr(i).starts_with(marker)) return i;
        if (text[i] == '"') {
            i = text.find('"', i + 1);
            if (i == std::string_view::npos) return i;
        }
    }
    return std::string_view::npos;
}

// The element nesting of an XML text as libplist's reader would build it. Every region the scan
// passes over (comments, CDATA, processing instructions, the doctype, quoted attribute values) ends
// where the reader's own ends or earlier, never later, so no element the reader builds is missed;
// reading on where the reader would stop with an error only adds to the count. Counting stops at
// limit + 1.
std::size_t xmlElementDepth(std::string_view text, std::size_t limit) {
    constexpr auto npos = std::string_view::npos;
    std::size_t i = 0, depth = 0, deepest = 0;
    while ((i = text.find('<', i)) != npos) {
        const std::string_view rest = text.substr(i);
        std::size_t end = npos;  // the last character of the construct at i
        if (rest.starts_with("<!--")) {
            end = text.find("-->", i + 4);
            if (end != npos) end += 2;
        } else if (rest.starts_with("<![CDATA[")) {
            end = text.find("]]>", i + 9);
            if (end != npos) end += 2;
        } else if (rest.starts_with("<?")) {
            end = text.find("?>", i + 1);  // "<?>" is a whole one to the reader
            if (end != npos) end += 1;
        } else if (rest.starts_with("<!DOCTYPE")) {
            // Up to '>' or, with an internal subset, up to its first "]>", quotes passed over.
            end = findOutsideQuotes(text, i + 9, "[>");
            if (end != npos && text[end] == '[') {
                end = findMarkerOutsideQuotes(text, end, "]>");
                if (end != npos) end += 1;
            }
        } else if (rest.starts_with("<!") || rest.starts_with("</")) {
            // Another declaration stops the reader; a closing tag closes one element.
            end = text.find('>', i + 2);
            if (rest[1] == '/' && depth > 0) --depth;
        } else {
            end = findOutsideQuotes(text, i + 1, ">");
            // An empty element ("<array/>") is one level deeper for as long as it lasts.
            const bool selfClosing = end != npos && text[end - 1] == '/';
            deepest = std::max(deepest, depth + 1);
            if (deepest > limit) return deepest;
            if (!selfClosing) ++depth;
        }
        if (end == npos) break;
        i = end + 1;
    }
    return deepest;
}

}  // namespace

PropertyListShape propertyListShape(std::string_view bytes, std::size_t maxDepth, std::size_t maxValues) {
    if (bytes.starts_with(kBinaryMagic)) return binaryShape(bytes, maxDepth, maxValues);
    // <plist> and the innermost scalar element wrap the containers.
    const std::size_t elementLimit = maxDepth + 2;
    if (xmlElementDepth(bytes, elementLimit) > elementLimit) return PropertyListShape::TooDeep;
    return PropertyListShape::Acceptable;
}
