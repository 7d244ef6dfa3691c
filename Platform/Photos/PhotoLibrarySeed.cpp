/*
 * Turns a list of sample names into assets and adds them to a library that has none. Each name is
 * resolved to a path, the file's bytes are inspected to tell a still from a movie, and the
 * resulting assets go to the store in a single add. A setting written at the end keeps later runs
 * from seeding again.
 */
#include "Photos/PhotoLibrarySeed.hpp"

#include <filesystem>
#include <iostream>

#include "Foundation/NSUUID.hpp"
#include "Photos/LivePhotoPairReader.hpp"
#include "Photos/PhotoLibraryStore.hpp"

namespace fs = std::filesystem;

namespace {

// The file a name stands for, or "" when there is none inside the folders.
std::string resolve(const std::string& name, const std::vector<std::string>& folders) {
    std::error_code ec;
    if (fs::path(name).is_absolute()) return fs::is_regular_file(name, ec) ? name : std::string();
    // Normalising first brings any leading ".." to the front: "a/../../b.jpg" becomes "../b.jpg"
    // and is refused, while "a/../b.jpg" becomes "b.jpg". The emptiness test must come before
    // begin() is read.
    const fs::path relative = fs::path(name).lexically_normal();
    if (relative.empty() || *relative.begin() == "..") return {};
    for (const auto& folder : folders) {
        // An empty folder would make the candidate relative to the working directory.
        if (folder.empty()) continue;
        const fs::path candidate = fs::path(folder) / relative;
        if (fs::is_regular_file(candidate, ec)) return candidate.string();
    }
    return {};
}

std::string upper(std::string text) {
    // toupper is undefined for negative values, which a plain char can hold for non-ASCII bytes.
    for (auto& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

std::size_t PhotoLibrarySeed::seedOnce(PhotoLibraryStore& store, const std::vector<std::string>& names,
                                       const std::vector<std::string>& folders, double now) {
    if (names.empty() || !store.isOpen() || store.setting(kSeededSetting) || store.count({}) != 0) return 0;
    std::vector<NewPhotoAsset> assets;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string path = resolve(names[i], folders);
        if (path.empty()) {
            std::cerr << "photos: no sample file \"" << names[i] << "\"\n";
            continue;
        }
        NewPhotoAsset asset;
        asset.localIdentifier = NSUUID::UUIDString() + "/L0/001";
        // The index counts skipped names too: with the second of three missing, the others are
        // dated now and now - 120.
        asset.creationDate = now - 60.0 * double(i);
        const std::string extension = upper(fs::path(path).extension().string().substr(1));
        const PhotoAssetFileSource source{path, std::nullopt, false, extension,
                                          fs::path(path).filename().string()};
        if (const auto still = LivePhotoPairReader::inspectStillAtPath(path)) {
            asset.mediaType = PHAssetMediaTypeImage;
            asset.pixelWidth = still->pixelWidth;
            asset.pixelHeight = still->pixelHeight;
            asset.photo = source;
            // The bytes decide, not the name: a PNG called "a.jpg" is stored as PNG. The store
            // later picks its reader by this extension.
            asset.photo->extension = still->format == LivePhotoStillInfo::Format::PNG ? "PNG" : "JPG";
        } else if (const auto movie = LivePhotoPairReader::inspectMovieAtPath(path);
                   movie && movie->hasVideoTrack) {
            asset.mediaType = PHAssetMediaTypeVideo;
            asset.pixelWidth = movie->pixelWidth;
            asset.pixelHeight = movie->pixelHeight;
            asset.duration = movie->duration;
            asset.video = source;
            asset.video->extension = extension == "MOV" ? "MOV" : "MP4";
        } else {
            std::cerr << "photos: \"" << names[i] << "\" is no photo or movie\n";
            continue;
        }
        assets.push_back(std::move(asset));
    }
    NSError error;
    // The samples are added together or not at all; after a failure the setting stays unwritten,
    // so the next run tries again.
    if (!assets.empty() && !store.add(assets, nullptr, &error)) {
        std::cerr << "photos: the samples could not be added: " << error.localizedDescription << "\n";
        return 0;
    }
    store.setSetting(kSeededSetting, "1");
    return assets.size();
}
