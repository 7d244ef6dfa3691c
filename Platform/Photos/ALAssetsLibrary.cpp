/*
 * Offers photo assets by URL on top of PHPhotoLibrary. An asset wraps a PHAsset, its
 * representation reads the file behind it, and its URL carries the first part of the local
 * identifier, which assetForURL later matches against the library's records. Read access is
 * checked before the search, and either block is queued on the main queue.
 */
#include "Photos/ALAssetsLibrary.hpp"

#include <cctype>
#include <cstdio>
#include <filesystem>

#include "Foundation/DispatchQueue.hpp"
#include "Photos/PHPhotoLibrary.hpp"

namespace {

// The first pair with the key wins: for "ext" in "id=AB&ext=JPG" the result is "JPG". Values are
// returned as they stand, with no percent-decoding, and a missing key looks the same as an empty
// value.
std::string queryValue(const std::string& query, const std::string& key) {
    size_t start = 0;
    while (start <= query.size()) {
        size_t end = query.find('&', start);
        if (end == std::string::npos) end = query.size();
        const std::string pair = query.substr(start, end - start);
        const size_t eq = pair.find('=');
        if (eq != std::string::npos && pair.substr(0, eq) == key) return pair.substr(eq + 1);
        start = end + 1;
    }
    return {};
}

// "AB12/L0/001" gives "AB12"; an identifier without a slash is kept whole.
std::string identifierStem(const std::string& localIdentifier) {
    return localIdentifier.substr(0, localIdentifier.find('/'));
}

}  // namespace

ALAssetRepresentation::ALAssetRepresentation(std::string filePath) : filePath_(std::move(filePath)) {}

long long ALAssetRepresentation::size() const {
    std::error_code ec;
    const auto bytes = std::filesystem::file_size(filePath_, ec);
    // A file that cannot be measured counts as 0 bytes, without an exception.
    return ec ? 0 : static_cast<long long>(bytes);
}

std::string ALAssetRepresentation::filename() const {
    return lastPathComponent(filePath_);
}

// Returns the bytes copied, which may be fewer than asked: offset 8 and length 4 in a 10-byte file
// give 2. Starting past the end gives 0 and no error.
NSUInteger ALAssetRepresentation::getBytes(std::uint8_t* buffer, long long offset, NSUInteger length,
                                           std::optional<NSError>* error) const {
    auto fail = [&](const std::string& why) -> NSUInteger {
        if (error) *error = NSError(ALAssetsLibrary::kErrorDomain, -1, why);
        return 0;
    };
    if (!buffer || offset < 0) return fail("bad arguments");
    std::FILE* file = std::fopen(filePath_.c_str(), "rb");
    if (!file) return fail("the asset's file cannot be read");
    NSUInteger copied = 0;
    if (std::fseek(file, static_cast<long>(offset), SEEK_SET) == 0)
        copied = std::fread(buffer, 1, length, file);
    // A short count alone does not tell the end of the file from a failed read, and the flag must
    // be fetched before the stream is closed.
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) return fail("the asset's file cannot be read");
    return copied;
}

ALAsset::ALAsset(PHAssetPtr asset) : asset_(std::move(asset)) {}

ALAssetRepresentationPtr ALAsset::defaultRepresentation() const {
    std::string path = asset_->photoFilePath();
    if (path.empty()) path = asset_->videoFilePath();
    return std::make_shared<ALAssetRepresentation>(path);
}

NSURL ALAsset::assetURL() const {
    return ALAssetsLibrary::assetURLForAsset(*asset_);
}

NSURL ALAssetsLibrary::assetURLForAsset(const PHAsset& asset) {
    // The photo comes before the video, as in defaultRepresentation(), so a still named "a.jpg"
    // yields ext=JPG even when a video exists.
    const std::string file =
        asset.record().photoFile.empty() ? asset.record().videoFile : asset.record().photoFile;
    std::string ext = pathExtension(file);
    for (auto& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const std::string id = identifierStem(asset.localIdentifier());
    return *NSURL::URLWithString("assets-library://asset/asset." + ext + "?id=" + id + "&ext=" + ext);
}

void ALAssetsLibrary::assetForURL(const NSURL& assetURL,
                                  std::function<void(const ALAssetPtr& asset)> resultBlock,
                                  std::function<void(const NSError& error)> failureBlock) {
    auto library = PHPhotoLibrary::sharedPhotoLibrary();
    if (!library->canRead()) {
        DispatchQueue::main()->async([failureBlock = std::move(failureBlock)] {
            if (failureBlock)
                failureBlock(NSError(kErrorDomain, kAccessUserDeniedError, "User denied access"));
        });
        return;
    }
    ALAssetPtr found;
    const std::string id = queryValue(assetURL.query(), "id");
    if (assetURL.scheme() == "assets-library" && !id.empty()) {
        for (auto& record : library->fetchAssetRecords({})) {
            // Only stems are compared, because the URL holds nothing more of the identifier.
            if (identifierStem(record.localIdentifier) != id) continue;
            found =
                std::make_shared<ALAsset>(std::make_shared<PHAsset>(std::move(record), library->folder()));
            break;
        }
    }
    // No match is not a failure: the result block gets a null asset, and the failure block is kept
    // for denied access.
    DispatchQueue::main()->async([resultBlock = std::move(resultBlock), found] {
        if (resultBlock) resultBlock(found);
    });
}
