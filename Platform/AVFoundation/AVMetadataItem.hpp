#pragma once
// Metadata items (movie-level and timed), timed metadata groups and the boxed-metadata format
// description of a timed-metadata track, as the QuickTime metadata format names them.

#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "AVFoundation/CMTime.hpp"

inline const std::string AVMetadataKeySpaceQuickTimeMetadata = "mdta";
inline const std::string kCMMetadataBaseDataType_UTF8 = "com.apple.metadata.datatype.UTF-8";
inline const std::string kCMMetadataBaseDataType_SInt8 = "com.apple.metadata.datatype.int8";
inline const std::string kCMMetadataBaseDataType_SInt32 = "com.apple.metadata.datatype.int32";

struct AVMetadataItem {
    std::string key;
    std::string keySpace;
    std::string dataType;
    // Text for UTF-8 items, an integer for the integer types.
    std::variant<std::monostate, std::string, long long> value;
    CMTime time = kCMTimeInvalid;
    CMTime duration = kCMTimeInvalid;

    // keySpace + "/" + key, the form a timed-metadata key table uses.
    std::string identifier() const { return keySpace + "/" + key; }
    std::optional<std::string> stringValue() const;
    std::optional<long long> numberValue() const;
};
using AVMutableMetadataItem = AVMetadataItem;

inline std::string AVMetadataIdentifierForKey(const std::string& key, const std::string& keySpace) {
    return keySpace + "/" + key;
}

struct AVTimedMetadataGroup {
    std::vector<AVMetadataItem> items;
    CMTimeRange timeRange;
};

// One entry of a boxed-metadata ('mebx') sample description.
struct CMMetadataSpecification {
    std::string identifier;  // "mdta/<key>"
    std::string dataType;
};

class CMFormatDescription;
using CMFormatDescriptionRef = std::shared_ptr<const CMFormatDescription>;

// What a track's samples are: media type, codec four-character code and, for boxed metadata, its
// key table. Format descriptions of source tracks also carry the codec parameters a passthrough
// writer input needs (hidden from callers).
class CMFormatDescription {
public:
    static CMFormatDescriptionRef createBoxedMetadata(std::vector<CMMetadataSpecification> specifications);

    std::string mediaType;
    std::string codecType;  // "avc1", "mp4a", "mebx", ...
    std::vector<CMMetadataSpecification> metadataSpecifications;

    struct Codec;  // codec parameters of a source track
    std::shared_ptr<const Codec> codec;
};
