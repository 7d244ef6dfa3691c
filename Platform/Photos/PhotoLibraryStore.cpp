#include "Photos/PhotoLibraryStore.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <system_error>

#include "Foundation/NSFileManager.hpp"
#include "Foundation/NSStringUtils.hpp"
#include "Foundation/NSUUID.hpp"

namespace fs = std::filesystem;

namespace {

constexpr const char* kIndexName = "Photos.sqlite";
constexpr const char* kAssetFolder = "DCIM/100APPLE";

constexpr const char* kSchema = R"sql(
BEGIN;
CREATE TABLE IF NOT EXISTS assets(
    sequence INTEGER PRIMARY KEY AUTOINCREMENT,
    local_identifier TEXT NOT NULL UNIQUE,
    media_type INTEGER NOT NULL,
    media_subtypes INTEGER NOT NULL DEFAULT 0,
    creation_date REAL NOT NULL,
    pixel_width INTEGER NOT NULL DEFAULT 0,
    pixel_height INTEGER NOT NULL DEFAULT 0,
    duration REAL NOT NULL DEFAULT 0,
    photo_file TEXT NOT NULL DEFAULT '',
    video_file TEXT NOT NULL DEFAULT '',
    photo_original_filename TEXT NOT NULL DEFAULT '',
    video_original_filename TEXT NOT NULL DEFAULT '',
    content_identifier TEXT NOT NULL DEFAULT ''
);
CREATE TABLE IF NOT EXISTS settings(key TEXT PRIMARY KEY, value TEXT NOT NULL);
COMMIT;
)sql";

// A prepared statement that finalizes itself.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr); }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    explicit operator bool() const { return stmt_ != nullptr; }
    sqlite3_stmt* get() const { return stmt_; }
    void bind(int index, const std::string& text) {
        sqlite3_bind_text(stmt_, index, text.data(), int(text.size()), SQLITE_TRANSIENT);
    }
    void bind(int index, long value) { sqlite3_bind_int64(stmt_, index, value); }
    void bind(int index, double value) { sqlite3_bind_double(stmt_, index, value); }
    int step() { return sqlite3_step(stmt_); }
    std::string text(int column) const {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
        return p ? std::string(p, std::size_t(sqlite3_column_bytes(stmt_, column))) : std::string();
    }
    long integer(int column) const { return long(sqlite3_column_int64(stmt_, column)); }
    double real(int column) const { return sqlite3_column_double(stmt_, column); }

private:
    sqlite3_stmt* stmt_ = nullptr;
};

NSError libraryError(long code, const std::string& description) {
    return NSError(PHPhotosErrorDomain, code, description);
}

}  // namespace

PhotoLibraryStore::PhotoLibraryStore(std::string folder) : folder_(std::move(folder)) {
    std::error_code ec;
    fs::create_directories(fs::path(folder_) / kAssetFolder, ec);
    if (ec) {
        openError_ = "cannot create the library folder: " + ec.message();
        return;
    }
    int code = SQLITE_OK;
    if (openDatabase(&code)) return;
    // Only an index that is not a database (or a damaged one) is kept aside for a new start; any other
    // failure leaves it untouched.
    if (code != SQLITE_NOTADB && code != SQLITE_CORRUPT) return;
    const std::string damagedError = openError_;
    if (!setAsideDamagedFile(stringByAppendingPathComponent(folder_, kIndexName))) {
        openError_ = damagedError;
        return;
    }
    openDatabase(&code);
}

PhotoLibraryStore::~PhotoLibraryStore() {
    closeDatabase();
}

bool PhotoLibraryStore::openDatabase(int* code) {
    const std::string path = stringByAppendingPathComponent(folder_, kIndexName);
    *code = sqlite3_open_v2(path.c_str(), &db_,
                            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (*code != SQLITE_OK) {
        openError_ = db_ ? sqlite3_errmsg(db_) : "cannot open the index";
        closeDatabase();
        return false;
    }
    sqlite3_busy_timeout(db_, 2000);
    // Write-ahead logging: a commit costs no sync of the whole index, and a crash loses at most the
    // last additions, never the index.
    sqlite3_exec(db_, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", nullptr, nullptr, nullptr);
    char* message = nullptr;
    *code = sqlite3_exec(db_, kSchema, nullptr, nullptr, &message);
    if (*code != SQLITE_OK) {
        openError_ = message ? message : "cannot create the index";
        sqlite3_free(message);
        closeDatabase();
        return false;
    }
    openError_.clear();
    return true;
}

void PhotoLibraryStore::closeDatabase() {
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
}

std::string PhotoLibraryStore::absolutePath(const std::string& relativeFile) const {
    return relativeFile.empty() ? std::string() : stringByAppendingPathComponent(folder_, relativeFile);
}

std::vector<PhotoAssetRecord> PhotoLibraryStore::fetch(const PhotoAssetQuery& query) const {
    std::vector<PhotoAssetRecord> records;
    std::lock_guard lock(mutex_);
    if (!db_) return records;
    // Only fixed texts make up the statement; every value is bound.
    std::string sql =
        "SELECT local_identifier, sequence, media_type, media_subtypes, creation_date, pixel_width, "
        "pixel_height, duration, photo_file, video_file, photo_original_filename, video_original_filename, "
        "content_identifier FROM assets WHERE (?1 < 0 OR media_type = ?1) AND (media_subtypes & ?2) = ?2 ";
    sql +=
        query.newestFirst ? "ORDER BY creation_date DESC, sequence DESC" : "ORDER BY creation_date, sequence";
    Statement stmt(db_, sql.c_str());
    if (!stmt) return records;
    stmt.bind(1, query.mediaType ? long(*query.mediaType) : -1L);
    stmt.bind(2, long(query.requiredSubtypes));
    std::set<std::string> wanted;
    if (query.localIdentifiers) wanted.insert(query.localIdentifiers->begin(), query.localIdentifiers->end());
    while (stmt.step() == SQLITE_ROW) {
        PhotoAssetRecord r;
        r.localIdentifier = stmt.text(0);
        if (query.localIdentifiers && !wanted.count(r.localIdentifier)) continue;
        r.sequence = stmt.integer(1);
        r.mediaType = PHAssetMediaType(stmt.integer(2));
        r.mediaSubtypes = static_cast<unsigned long>(stmt.integer(3));
        r.creationDate = stmt.real(4);
        r.pixelWidth = stmt.integer(5);
        r.pixelHeight = stmt.integer(6);
        r.duration = stmt.real(7);
        r.photoFile = stmt.text(8);
        r.videoFile = stmt.text(9);
        r.photoOriginalFilename = stmt.text(10);
        r.videoOriginalFilename = stmt.text(11);
        r.contentIdentifier = stmt.text(12);
        records.push_back(std::move(r));
    }
    return records;
}

std::size_t PhotoLibraryStore::count(const PhotoAssetQuery& query) const {
    return fetch(query).size();
}

long PhotoLibraryStore::nextFileNumber() {
    Statement read(db_, "SELECT value FROM settings WHERE key = 'nextFileNumber'");
    long number = 1;
    if (read && read.step() == SQLITE_ROW) number = std::max(1L, integerValue(read.text(0)));
    // Names left by an interrupted addition are never reused.
    const std::string folder = stringByAppendingPathComponent(folder_, kAssetFolder);
    for (;; ++number) {
        const std::string base = formatString("IMG_%04ld", number);
        bool taken = false;
        for (const char* ext : {"JPG", "PNG", "MOV", "MP4"}) {
            std::error_code ec;
            if (fs::exists(fs::path(folder) / (base + "." + ext), ec)) taken = true;
        }
        if (!taken) break;
    }
    Statement write(db_, "INSERT OR REPLACE INTO settings(key, value) VALUES('nextFileNumber', ?1)");
    if (write) {
        write.bind(1, std::to_string(number + 1));
        write.step();
    }
    return number;
}

std::optional<std::string> PhotoLibraryStore::placeFile(const PhotoAssetFileSource& source,
                                                        const std::string& baseName, NSError* error) {
    const std::string relative = std::string(kAssetFolder) + "/" + baseName + "." + source.extension;
    const std::string destination = absolutePath(relative);
    if (source.bytes) {
        if (!writeFileAtomically(destination, *source.bytes, error)) return std::nullopt;
        return relative;
    }
    // Copy under a temporary name in the destination's folder, then rename: a reader never sees half a
    // file. A moved source is removed only once the whole addition has succeeded.
    const std::string temporary = destination + ".tmp-" + NSUUID::UUIDString();
    std::error_code ec;
    if (!fs::is_regular_file(source.path, ec) ||
        !fs::copy_file(source.path, temporary, fs::copy_options::overwrite_existing, ec)) {
        fs::remove(temporary, ec);
        if (error)
            *error =
                libraryError(PHPhotosErrorInvalidResource, "cannot read " + lastPathComponent(source.path));
        return std::nullopt;
    }
    fs::rename(temporary, destination, ec);
    if (ec) {
        fs::remove(temporary, ec);
        if (error)
            *error =
                libraryError(PHPhotosErrorNotEnoughSpace, "cannot store " + baseName + ": " + ec.message());
        return std::nullopt;
    }
    return relative;
}

bool PhotoLibraryStore::add(const std::vector<NewPhotoAsset>& assets, std::vector<PhotoAssetRecord>* added,
                            NSError* error) {
    std::lock_guard lock(mutex_);
    if (!db_) {
        if (error)
            *error = libraryError(PHPhotosErrorInternalError, "the photo library is not open: " + openError_);
        return false;
    }
    std::vector<std::string> placed;
    auto rollBack = [&] {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        std::error_code ec;
        for (const auto& relative : placed) fs::remove(absolutePath(relative), ec);
    };
    if (sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
        if (error) *error = libraryError(PHPhotosErrorInternalError, sqlite3_errmsg(db_));
        return false;
    }

    std::vector<PhotoAssetRecord> records;
    for (const auto& asset : assets) {
        PhotoAssetRecord r;
        r.localIdentifier = asset.localIdentifier;
        r.mediaType = asset.mediaType;
        r.mediaSubtypes = asset.mediaSubtypes;
        r.creationDate = asset.creationDate;
        r.pixelWidth = asset.pixelWidth;
        r.pixelHeight = asset.pixelHeight;
        r.duration = asset.duration;
        r.contentIdentifier = asset.contentIdentifier;
        const std::string base = formatString("IMG_%04ld", nextFileNumber());
        for (auto [source, file, original] :
             {std::tuple{&asset.photo, &r.photoFile, &r.photoOriginalFilename},
              std::tuple{&asset.video, &r.videoFile, &r.videoOriginalFilename}}) {
            if (!*source) continue;
            auto relative = placeFile(**source, base, error);
            if (!relative) {
                rollBack();
                return false;
            }
            placed.push_back(*relative);
            *file = *relative;
            *original = (*source)->originalFilename.empty() ? lastPathComponent(*relative)
                                                            : (*source)->originalFilename;
        }

        Statement insert(
            db_,
            "INSERT INTO assets(local_identifier, media_type, media_subtypes, creation_date, "
            "pixel_width, pixel_height, duration, photo_file, video_file, photo_original_filename, "
            "video_original_filename, content_identifier) "
            "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)");
        if (!insert) {
            if (error) *error = libraryError(PHPhotosErrorInternalError, sqlite3_errmsg(db_));
            rollBack();
            return false;
        }
        insert.bind(1, r.localIdentifier);
        insert.bind(2, long(r.mediaType));
        insert.bind(3, long(r.mediaSubtypes));
        insert.bind(4, r.creationDate);
        insert.bind(5, r.pixelWidth);
        insert.bind(6, r.pixelHeight);
        insert.bind(7, r.duration);
        insert.bind(8, r.photoFile);
        insert.bind(9, r.videoFile);
        insert.bind(10, r.photoOriginalFilename);
        insert.bind(11, r.videoOriginalFilename);
        insert.bind(12, r.contentIdentifier);
        if (insert.step() != SQLITE_DONE) {
            if (error) *error = libraryError(PHPhotosErrorInternalError, sqlite3_errmsg(db_));
            rollBack();
            return false;
        }
        r.sequence = long(sqlite3_last_insert_rowid(db_));
        records.push_back(std::move(r));
    }
    if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
        if (error) *error = libraryError(PHPhotosErrorInternalError, sqlite3_errmsg(db_));
        rollBack();
        return false;
    }
    std::error_code ec;
    for (const auto& asset : assets)
        for (const auto* source : {&asset.photo, &asset.video})
            if (*source && (*source)->move && !(*source)->path.empty()) fs::remove((*source)->path, ec);
    if (added) *added = std::move(records);
    return true;
}

std::optional<std::string> PhotoLibraryStore::setting(const std::string& key) const {
    std::lock_guard lock(mutex_);
    if (!db_) return std::nullopt;
    Statement stmt(db_, "SELECT value FROM settings WHERE key = ?1");
    if (!stmt) return std::nullopt;
    stmt.bind(1, key);
    if (stmt.step() != SQLITE_ROW) return std::nullopt;
    return stmt.text(0);
}

bool PhotoLibraryStore::setSetting(const std::string& key, const std::string& value) {
    std::lock_guard lock(mutex_);
    if (!db_) return false;
    Statement stmt(db_, "INSERT OR REPLACE INTO settings(key, value) VALUES(?1, ?2)");
    if (!stmt) return false;
    stmt.bind(1, key);
    stmt.bind(2, value);
    return stmt.step() == SQLITE_DONE;
}
