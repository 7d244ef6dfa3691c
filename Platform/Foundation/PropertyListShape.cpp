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

// The element nesting of an XML text, skipping comments, CDATA, processing instructions and
// declarations; quoted attribute values may hold '>'. Counting stops at limit + 1.
std::size_t xmlElementDepth(std::string_view text, std::size_t limit) {
    std::size_t i = 0, depth = 0, deepest = 0;
    const auto skipPast = [&](std::string_view end) {
        const auto at = text.find(end, i);
        i = at == std::string_view::npos ? text.size() : at + end.size();
    };
    while ((i = text.find('<', i)) != std::string_view::npos) {
        const std::string_view rest = text.substr(i);
        if (rest.starts_with("<!--")) {
            skipPast("-->");
        } else if (rest.starts_with("<![CDATA[")) {
            skipPast("]]>");
        } else if (rest.starts_with("<?")) {
            skipPast("?>");
        } else if (rest.starts_with("<!")) {
            // A declaration; its internal subset in brackets may hold '>'.
            int brackets = 0;
            for (++i; i < text.size(); ++i) {
                const char c = text[i];
                if (c == '[') ++brackets;
                if (c == ']') --brackets;
                if (c == '>' && brackets <= 0) break;
            }
            ++i;
        } else if (rest.starts_with("</")) {
            if (depth > 0) --depth;
            skipPast(">");
        } else {
            char quote = 0;
            std::size_t end = i + 1;
            for (; end < text.size(); ++end) {
                const char c = text[end];
                if (quote) {
                    if (c == quote) quote = 0;
                } else if (c == '"' || c == '\'') {
                    quote = c;
                } else if (c == '>') {
                    break;
                }
            }
            const bool selfClosing = end < text.size() && text[end - 1] == '/';
            i = end + 1;
            if (!selfClosing && ++depth > deepest) {
                deepest = depth;
                if (deepest > limit) return deepest;
            }
        }
        if (i >= text.size()) break;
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
