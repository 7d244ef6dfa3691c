#pragma once
// The photo library on disk: asset files under DCIM/ of the library's folder and an SQLite index of
// them (Photos.sqlite) with a small settings table (the remembered authorisation). The files are the
// truth: an index that is lost, damaged or of another schema is rebuilt from them. Thread-safe.

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/NSError.hpp"
#include "Photos/PhotosTypes.hpp"

typedef struct sqlite3 sqlite3;

// One asset as the index keeps it. File names are relative to the library's folder.
struct PhotoAssetRecord {
    std::string localIdentifier;
    long sequence = 0;  // order of addition
    PHAssetMediaType mediaType = PHAssetMediaTypeUnknown;
    unsigned long mediaSubtypes = PHAssetMediaSubtypeNone;
    double creationDate = 0;  // seconds since 1970
    long pixelWidth = 0;
    long pixelHeight = 0;
    double duration = 0;  // seconds; 0 for images
    std::string photoFile;
    std::string videoFile;
    std::string photoOriginalFilename;
    std::string videoOriginalFilename;
    std::string contentIdentifier;
};

struct PhotoAssetQuery {
    std::optional<PHAssetMediaType> mediaType;
    // Every bit given must be set in the asset's subtypes.
    unsigned long requiredSubtypes = 0;
    // Only these identifiers (in the query's order of sorting) when set.
    std::optional<std::vector<std::string>> localIdentifiers;
    // By creation date, ties by order of addition.
    bool newestFirst = false;
};

// A file to take into the library: its bytes when given, else a copy of the file at path. With move,
// the file at path is removed once the addition has succeeded.
struct PhotoAssetFileSource {
    std::string path;
    std::optional<std::string> bytes;
    bool move = false;
    // Chosen by the library from what the file is ("JPG", "PNG", "MOV", "MP4"), never from input.
    std::string extension;
    std::string originalFilename;
};

struct NewPhotoAsset {
    std::string localIdentifier;
    PHAssetMediaType mediaType = PHAssetMediaTypeUnknown;
    unsigned long mediaSubtypes = PHAssetMediaSubtypeNone;
    double creationDate = 0;
    long pixelWidth = 0;
    long pixelHeight = 0;
    double duration = 0;
    std::string contentIdentifier;
    std::optional<PhotoAssetFileSource> photo;
    std::optional<PhotoAssetFileSource> video;
};

class PhotoLibraryStore {
public:
    // Opens (creating when needed) the library in folder and brings the index in line with the files:
    // an index that is damaged or of another schema is set aside (setAsideDamagedFile) and a new one
    // started; temporaries of an addition that was cut off are removed; a row whose file is gone is
    // dropped; files that no row names are adopted (a still and a movie with the same content
    // identifier as one Live Photo, other stills as photos, other movies as videos), dated by their
    // file times. A rebuild or repair is logged in one line.
    explicit PhotoLibraryStore(std::string folder);
    ~PhotoLibraryStore();
    PhotoLibraryStore(const PhotoLibraryStore&) = delete;
    PhotoLibraryStore& operator=(const PhotoLibraryStore&) = delete;

    bool isOpen() const { return db_ != nullptr; }
    const std::string& openError() const { return openError_; }
    const std::string& folder() const { return folder_; }
    std::string absolutePath(const std::string& relativeFile) const;

    std::vector<PhotoAssetRecord> fetch(const PhotoAssetQuery& query) const;
    std::size_t count(const PhotoAssetQuery& query) const;

    // Takes the files of every asset in, then indexes them in one transaction: all or nothing. Files
    // are written under temporary names and renamed into place; a failure removes what was placed.
    // A placed file's modification time is its asset's creation date, so a rebuild dates it right.
    bool add(const std::vector<NewPhotoAsset>& assets, std::vector<PhotoAssetRecord>* added, NSError* error);

    std::optional<std::string> setting(const std::string& key) const;
    bool setSetting(const std::string& key, const std::string& value);

    static constexpr const char* kIndexName = "Photos.sqlite";
    static constexpr const char* kAssetFolder = "DCIM/100APPLE";

private:
    enum class IndexState { Usable, Damaged, Foreign, Failed };
    IndexState openDatabase();
    bool hasOurSchema();
    std::string setIndexAside();
    void reconcileWithFiles(const std::string& rebuildReason, const std::string& setAsidePath);
    void closeDatabase();
    std::optional<std::string> placeFile(const PhotoAssetFileSource& source, const std::string& baseName,
                                         NSError* error);
    long nextFileNumber();

    std::string folder_;
    std::string openError_;
    sqlite3* db_ = nullptr;
    mutable std::mutex mutex_;
};
