/*
 * Answers smart-album fetches from a fixed table of three albums and turns an album into the
 * library query that finds its assets. The collections hold no assets: a fetch builds new objects
 * with type, subtype, title and identifier, and query() derives the filter from the subtype alone.
 * An album added to the table therefore needs its own case in query(), or it shows as empty.
 */
#include "Photos/PHAssetCollection.hpp"

#include "Photos/PHPhotoLibrary.hpp"

PHAssetCollection::PHAssetCollection(PHAssetCollectionType type, PHAssetCollectionSubtype subtype,
                                     std::string title, std::string identifier)
    : type_(type), subtype_(subtype), title_(std::move(title)), identifier_(std::move(identifier)) {}

PHFetchResult<PHAssetCollectionPtr> PHAssetCollection::fetchAssetCollectionsWithType(
    PHAssetCollectionType type, PHAssetCollectionSubtype subtype,
    const std::optional<PHFetchOptions>& options) {
    // Without read access the result is empty, just as for a type other than smart album, so the
    // caller cannot tell the two apart.
    if (type != PHAssetCollectionTypeSmartAlbum || !PHPhotoLibrary::sharedPhotoLibrary()->canRead())
        return {};
    struct Album {
        PHAssetCollectionSubtype subtype;
        const char* title;
        const char* identifier;
    };
    static const Album kSmartAlbums[] = {
        {PHAssetCollectionSubtypeSmartAlbumUserLibrary, "最近项目", "SMART-USER-LIBRARY/L0/040"},
        {PHAssetCollectionSubtypeSmartAlbumVideos, "视频", "SMART-VIDEOS/L0/040"},
        {PHAssetCollectionSubtypeSmartAlbumLivePhotos, "实况照片", "SMART-LIVE-PHOTOS/L0/040"},
    };
    const bool every =
        subtype == PHAssetCollectionSubtypeAlbumRegular || subtype == PHAssetCollectionSubtypeAny;
    std::vector<PHAssetCollectionPtr> collections;
    // Matches keep the table's order: subtype 202 gives the videos album alone, 2 gives all three.
    for (const auto& album : kSmartAlbums)
        if (every || album.subtype == subtype)
            collections.push_back(std::make_shared<PHAssetCollection>(
                PHAssetCollectionTypeSmartAlbum, album.subtype, album.title, album.identifier));
    return PHFetchResult<PHAssetCollectionPtr>(std::move(collections));
}

PhotoAssetQuery PHAssetCollection::query() const {
    PhotoAssetQuery query;
    switch (subtype_) {
        case PHAssetCollectionSubtypeSmartAlbumVideos:
            query.mediaType = PHAssetMediaTypeVideo;
            break;
        case PHAssetCollectionSubtypeSmartAlbumLivePhotos:
            // A Live Photo counts as an image, so the media type alone would also let plain photos
            // in.
            query.mediaType = PHAssetMediaTypeImage;
            query.requiredSubtypes = PHAssetMediaSubtypePhotoLive;
            break;
        case PHAssetCollectionSubtypeSmartAlbumUserLibrary:
            break;
        default:
            // Nothing else is kept; an identifier that matches no asset gives an empty fetch.
            query.localIdentifiers = std::vector<std::string>{};
            break;
    }
    return query;
}
