/*
 * Reads an item's value as text or as an integer, and builds the format description of a
 * boxed-metadata track.
 */
#include "AVFoundation/AVMetadataItem.hpp"

std::optional<std::string> AVMetadataItem::stringValue() const {
    if (auto s = std::get_if<std::string>(&value)) return *s;
    if (auto n = std::get_if<long long>(&value)) return std::to_string(*n);
    return std::nullopt;
}

// Text is not parsed: the string "5" gives nullopt here, while the integer 5 gives "5" from
// stringValue.
std::optional<long long> AVMetadataItem::numberValue() const {
    if (auto n = std::get_if<long long>(&value)) return *n;
    return std::nullopt;
}

CMFormatDescriptionRef CMFormatDescription::createBoxedMetadata(
    std::vector<CMMetadataSpecification> specifications) {
    auto d = std::make_shared<CMFormatDescription>();
    d->mediaType = "meta";
    d->codecType = "mebx";
    d->metadataSpecifications = std::move(specifications);
    return d;
}
