/*
 * Keeps photo and movie files in a folder and an SQLite index that describes them, and holds the
 * two in step. Opening checks the index, sets a damaged or foreign one aside, and then compares
 * rows with files: rows without their files go, and files without rows are adopted from what their
 * bytes say. An addition places its files inside a database transaction and removes them again if
 * anything fails. The instance mutex serialises use of the connection, while a process-wide mutex
 * keeps openings and additions of different stores apart.
 */
#include "Photos/PhotoLibraryStore.hpp"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <system_error>

#include "Foundation/NSFileManager.hpp"
#include "Foundation/NSStringUtils.hpp"
#include "Foundation/NSUUID.hpp"
#include "Foundation/SQLiteStatement.hpp"
#include "Foundation/SystemLog.hpp"
#include "Photos/LivePhotoPairReader.hpp"

namespace fs = std::filesystem;

namespace {

constexpr const char* kIndexName = PhotoLibraryStore::kIndexName;
constexpr const char* kAssetFolder = PhotoLibraryStore::kAssetFolder;

// The columns of our two tables (schema below).
const std::set<std::string> kAssetColumns = {"sequence",
                                             "local_identifier",
                                             "media_type",
                                             "media_subtypes",
                                             "creation_date",
                                             "pixel_width",
                                             "pixel_height",
                                             "duration",
                                             "photo_file",
                                             "video_file",
                                             "photo_original_filename",
                                             "video_original_filename",
                                             "content_identifier"};
const std::set<std::string> kSettingsColumns = {"key", "value"};

// Run at each opening, hence IF NOT EXISTS. The columns must match kAssetColumns and
// kSettingsColumns: a column added here alone would make the next opening take the index for a
// foreign one and set it aside. AUTOINCREMENT keeps the sequence of a deleted row from being given
// out again.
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

using Statement = SQLiteStatement;

NSError libraryError(long code, const std::string& description) {
    return NSError(PHPhotosErrorDomain, code, description);
}

// Indexes one asset; its sequence is set from the new row.
bool insertRecord(sqlite3* db, PhotoAssetRecord& r) {
    // The caller holds the transaction, so a false return here leaves the rollback to it.
    Statement insert(db,
                     "INSERT INTO assets(local_identifier, media_type, media_subtypes, creation_date, "
                     "pixel_width, pixel_height, duration, photo_file, video_file, photo_original_filename, "
                     "video_original_filename, content_identifier) "
                     "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)");
    if (!insert) return false;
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
    if (insert.step() != SQLITE_DONE) return false;
    // The sequence column is an INTEGER PRIMARY KEY, which SQLite makes an alias of the rowid, so
    // the last rowid is the sequence.
    r.sequence = long(sqlite3_last_insert_rowid(db));
    return true;
}

// Separates an index that may be replaced from one that merely cannot be opened now; a busy or
// unreadable index must not count as damaged, or it would be set aside.
bool isDamageCode(int code) {
    return code == SQLITE_NOTADB || code == SQLITE_CORRUPT;
}

// Every store of the process takes this while it places files or compares the index with the files,
// so an opening never takes another store's file that is being added for a leftover or an orphan.
std::mutex& libraryFilesMutex() {
    static auto* mutex = new std::mutex();  // used until exit, also from worker threads
    return *mutex;
}

// Seconds since 1970 of a file's last modification; nullopt when it cannot be read.
std::optional<double> modificationTime(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return std::nullopt;
    return double(info.st_mtim.tv_sec) + double(info.st_mtim.tv_nsec) / 1e9;
}

void setModificationTime(const std::string& path, double seconds) {
    // Dates before 1970 and non-finite ones are skipped, and the file keeps the time it was
    // written.
    if (!std::isfinite(seconds) || seconds < 0) return;
    const double whole = std::floor(seconds);
    // A time of 12.25 becomes 12 s and 250000000 ns. The remainder keeps the nanoseconds below a
    // full second, as utimensat requires, when rounding reaches 1000000000.
    const timespec when{time_t(whole), long(std::lround((seconds - whole) * 1e9)) % 1000000000L};
    const timespec times[2] = {when, when};
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

// A file left by an addition that was cut off: the copy's "NAME.tmp-UUID" or an atomic write's
// ".NAME.tmp-HEX".
bool isTemporaryName(const std::string& name) {
    return name.find(".tmp-") != std::string::npos;
}

// A file of the library found on disk, with what its own bytes say about it.
struct FoundFile {
    std::string relative;
    std::string name;
    double modified = 0;
    // At most one of these is set, chosen by the file's extension; both stay empty for a file that
    // is of neither kind or cannot be read as one.
    std::optional<LivePhotoStillInfo> still;
    std::optional<LivePhotoMovieInfo> movie;
};

}  // namespace

PhotoLibraryStore::PhotoLibraryStore(std::string folder) : folder_(std::move(folder)) {
    std::error_code ec;
    fs::create_directories(fs::path(folder_) / kAssetFolder, ec);
    if (ec) {
        openError_ = "cannot create the library folder: " + ec.message();
        return;
    }
    // Held until the constructor ends, so no other store of the process places files between the
    // listing of the folder and the repair of the index.
    std::lock_guard files(libraryFilesMutex());
    const std::string index = stringByAppendingPathComponent(folder_, kIndexName);
    std::string reason;
    std::string setAside;
    // A new library takes this path too. Its reason goes unlogged, because reconcileWithFiles
    // writes nothing when it has found nothing to change.
    if (!fs::exists(index, ec)) {
        reason = "the index is missing";
        // Without its index, a write-ahead log left beside it would bring pages of the old one back.
        fs::remove(index + "-wal", ec);
        fs::remove(index + "-shm", ec);
    }
    switch (openDatabase()) {
        case IndexState::Usable:
            break;
        case IndexState::Failed:
            // Any other failure (no permission, no space) leaves the index untouched.
            return;
        case IndexState::Damaged:
        case IndexState::Foreign: {
            reason = openError_;
            // openDatabase has already closed the connection, so the file can be renamed. The
            // second opening then creates an empty index, which the files fill below.
            setAside = setIndexAside();
            if (setAside.empty()) return;
            if (openDatabase() != IndexState::Usable) return;
            break;
        }
    }
    // Runs after each successful opening, not just after a rebuild, so additions that were cut off
    // are cleared up then.
    reconcileWithFiles(reason, setAside);
}

PhotoLibraryStore::~PhotoLibraryStore() {
    closeDatabase();
}

PhotoLibraryStore::IndexState PhotoLibraryStore::openDatabase() {
    const std::string path = stringByAppendingPathComponent(folder_, kIndexName);
    // Closes the connection on the way out, so db_ is null whenever openDatabase returns anything
    // but Usable. The message is a std::string because text from sqlite3_errmsg does not outlive
    // the connection.
    auto failed = [this](IndexState state, const std::string& message) {
        openError_ = state == IndexState::Damaged ? "the index is damaged: " + message : message;
        closeDatabase();
        return state;
    };
    // NOMUTEX leaves out SQLite's own locking of the connection; mutex_ takes its place, so new
    // code that uses db_ after construction must hold it.
    int code = sqlite3_open_v2(path.c_str(), &db_,
                               SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (code != SQLITE_OK) {
        // SQLite usually hands back a connection even when opening fails; it carries the message
        // and still has to be closed.
        return failed(isDamageCode(code) ? IndexState::Damaged : IndexState::Failed,
                      db_ ? sqlite3_errmsg(db_) : "cannot open the index");
    }
    // Another connection's lock is waited for up to two seconds before a statement fails as busy.
    sqlite3_busy_timeout(db_, 2000);
    // The index is small: a whole check at opening costs little and finds damage before a save does.
    {
        Statement check(db_, "PRAGMA quick_check");
        // Opening does not read the file yet, so a file that is no database shows up at this first
        // statement.
        code = check ? check.step() : sqlite3_errcode(db_);
        // An intact database answers with the single row "ok"; other text describes a problem.
        if (code == SQLITE_ROW && check.text(0) != "ok")
            return failed(IndexState::Damaged, "its pages do not pass the quick check");
        if (code != SQLITE_ROW && code != SQLITE_DONE) {
            return failed(isDamageCode(sqlite3_errcode(db_)) ? IndexState::Damaged : IndexState::Failed,
                          sqlite3_errmsg(db_));
        }
    }
    // Tested before the journal mode and the schema are touched, so a database of another kind is
    // not altered before it is set aside.
    if (!hasOurSchema()) return failed(IndexState::Foreign, "the index has another schema");
    // Write-ahead logging: a commit costs no sync of the whole index, and a crash loses at most the
    // last additions, never the index.
    sqlite3_exec(db_, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", nullptr, nullptr, nullptr);
    char* message = nullptr;
    code = sqlite3_exec(db_, kSchema, nullptr, nullptr, &message);
    if (code != SQLITE_OK) {
        // Copied before the message is freed; sqlite3_free accepts the null pointer of the other
        // case.
        const std::string text = message ? message : "cannot create the index";
        sqlite3_free(message);
        return failed(isDamageCode(code) ? IndexState::Damaged : IndexState::Failed, text);
    }
    openError_.clear();
    return IndexState::Usable;
}

// An empty database, or exactly our two tables with exactly our columns.
bool PhotoLibraryStore::hasOurSchema() {
    std::map<std::string, std::set<std::string>> tables;
    {
        // SQLite's own tables are left out. AUTOINCREMENT creates sqlite_sequence, which would
        // otherwise make three tables of our two.
        Statement list(db_,
                       "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'");
        if (!list) return false;
        while (list.step() == SQLITE_ROW) tables[list.text(0)];
    }
    // A newly created index has no tables yet and must pass, since the schema is created after
    // this check.
    if (tables.empty()) return true;
    for (auto& [name, columns] : tables) {
        // pragma_table_info takes the table's name as a bound value.
        Statement info(db_, "SELECT name FROM pragma_table_info(?1)");
        if (!info) return false;
        info.bind(1, name);
        while (info.step() == SQLITE_ROW) columns.insert(info.text(0));
    }
    // The size is compared first because operator[] adds a missing name. Two tables with other
    // names then compare an empty set with our columns and fail.
    return tables.size() == 2 && tables["assets"] == kAssetColumns && tables["settings"] == kSettingsColumns;
}

// Renames the index aside with its log; "" when it cannot be moved.
std::string PhotoLibraryStore::setIndexAside() {
    const std::string index = stringByAppendingPathComponent(folder_, kIndexName);
    // Kept apart so that the failure message can name both the damage and the failed move.
    const std::string reason = openError_;
    const auto aside = setAsideDamagedFile(index);
    if (!aside) {
        openError_ = reason + "; it cannot be set aside";
        return "";
    }
    std::error_code ec;
    // The log holds commits that may not be in the main file yet. It must keep the index's name
    // plus "-wal" to be found with it, and must not stay behind for the new index to pick up.
    if (fs::exists(index + "-wal", ec)) fs::rename(index + "-wal", *aside + "-wal", ec);
    // The shared-memory file just indexes the log, and SQLite builds it again when needed.
    fs::remove(index + "-shm", ec);
    return *aside;
}

void PhotoLibraryStore::reconcileWithFiles(const std::string& rebuildReason,
                                           const std::string& setAsidePath) {
    const std::string assetFolder = stringByAppendingPathComponent(folder_, kAssetFolder);
    std::size_t temporaries = 0;
    std::map<std::string, FoundFile> found;  // by relative path, so in name order
    std::error_code ec;
    // The error_code forms end the loop at a failure instead of throwing out of the constructor.
    for (fs::directory_iterator it(assetFolder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        // symlink_status does not follow links, so a link in the folder is passed over even when
        // it leads to a regular file.
        if (it->symlink_status(typeError).type() != fs::file_type::regular) continue;
        const std::string name = it->path().filename().string();
        // Must come before the test for hidden names, because an atomic write's temporary begins
        // with a dot. The process-wide lock is held, so no addition in this process is still
        // writing it.
        if (isTemporaryName(name)) {
            std::error_code removeError;
            if (fs::remove(it->path(), removeError)) ++temporaries;
            continue;
        }
        if (name.empty() || name.front() == '.') continue;
        FoundFile file;
        file.name = name;
        file.relative = std::string(kAssetFolder) + "/" + name;
        found.emplace(file.relative, std::move(file));
    }

    // Rows whose file is gone are dropped; the files the others name are theirs.
    std::vector<long> dropped;
    {
        Statement rows(db_, "SELECT sequence, photo_file, video_file FROM assets");
        while (rows && rows.step() == SQLITE_ROW) {
            // One missing file drops the whole row. If a row names IMG_0003.JPG and IMG_0003.MOV
            // and the movie is gone, the row goes, but the still stays in found and is adopted
            // below as a plain photo with a new identifier.
            bool complete = true;
            for (int column : {1, 2}) {
                const std::string file = rows.text(column);
                if (file.empty()) continue;
                if (!fs::is_regular_file(absolutePath(file), ec)) complete = false;
            }
            if (!complete) {
                dropped.push_back(rows.integer(0));
                continue;
            }
            // An empty name is no key of the map, so erasing it changes nothing.
            found.erase(rows.text(1));
            found.erase(rows.text(2));
        }
    }

    // What the files that no row names are, read from their own bytes.
    std::vector<FoundFile*> stills, movies;
    // The vectors point into the map, whose nodes stay in place; nothing may be erased from it
    // from here on. Files with other extensions are neither adopted nor deleted.
    for (auto& [relative, file] : found) {
        const std::string path = absolutePath(relative);
        const std::string extension = uppercaseString(pathExtension(file.name));
        if (extension == "JPG" || extension == "JPEG" || extension == "PNG") {
            file.still = LivePhotoPairReader::inspectStillAtPath(path);
            if (file.still) stills.push_back(&file);
        } else if (extension == "MOV" || extension == "MP4") {
            file.movie = LivePhotoPairReader::inspectMovieAtPath(path);
            if (file.movie && file.movie->hasVideoTrack) movies.push_back(&file);
        }
        // An addition sets this time to the asset's creation date, which is how the date survives
        // the loss of the index. An unreadable time counts as 1970.
        file.modified = modificationTime(path).value_or(0);
    }

    std::vector<PhotoAssetRecord> adopted;
    // Needs a file whose still or movie was read. The identifier is new and the original filename
    // is the library's own, since the earlier values stood in the lost row.
    auto record = [](PHAssetMediaType type, const FoundFile& file, double date) {
        PhotoAssetRecord r;
        r.localIdentifier = NSUUID::UUIDString() + "/L0/001";
        r.mediaType = type;
        r.creationDate = date;
        if (file.still) {
            r.pixelWidth = file.still->pixelWidth;
            r.pixelHeight = file.still->pixelHeight;
            r.contentIdentifier = file.still->contentIdentifier.value_or("");
            r.photoFile = file.relative;
            r.photoOriginalFilename = file.name;
        } else {
            r.pixelWidth = file.movie->pixelWidth;
            r.pixelHeight = file.movie->pixelHeight;
            r.duration = file.movie->duration;
            r.contentIdentifier = file.movie->contentIdentifier.value_or("");
            r.videoFile = file.relative;
            r.videoOriginalFilename = file.name;
        }
        return r;
    };
    std::set<const FoundFile*> paired;
    // Each still takes the first matching movie in name order that no earlier still has taken, so
    // a movie belongs to one asset at most. A still without a match is adopted as an ordinary
    // photo.
    for (const FoundFile* still : stills) {
        PhotoAssetRecord r = record(PHAssetMediaTypeImage, *still, still->modified);
        for (const FoundFile* movie : movies) {
            if (paired.count(movie) || !LivePhotoPairReader::isLivePhotoPair(*still->still, *movie->movie))
                continue;
            paired.insert(movie);
            r.mediaSubtypes = PHAssetMediaSubtypePhotoLive;
            // The earlier date wins: a still of 100.0 and a movie of 98.5 give 98.5.
            r.creationDate = std::min(still->modified, movie->modified);
            r.videoFile = movie->relative;
            r.videoOriginalFilename = movie->name;
            break;
        }
        adopted.push_back(std::move(r));
    }
    for (const FoundFile* movie : movies)
        if (!paired.count(movie)) adopted.push_back(record(PHAssetMediaTypeVideo, *movie, movie->modified));
    // Indexed in the order they were made.
    std::stable_sort(
        adopted.begin(), adopted.end(),
        [](const PhotoAssetRecord& a, const PhotoAssetRecord& b) { return a.creationDate < b.creationDate; });

    if (!dropped.empty() || !adopted.empty()) {
        // Drops and adoptions share one transaction, so a failure halfway leaves the rows as they
        // were. IMMEDIATE takes the write lock at once instead of at the first change.
        bool ok = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
        for (long sequence : dropped) {
            Statement remove(db_, "DELETE FROM assets WHERE sequence = ?1");
            if (!ok || !remove) {
                ok = false;
                break;
            }
            remove.bind(1, sequence);
            ok = remove.step() == SQLITE_DONE;
        }
        for (auto& r : adopted) {
            if (!ok) break;
            ok = insertRecord(db_, r);
        }
        ok = ok && sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
        if (!ok) {
            // Read before the ROLLBACK, which would replace the connection's last error.
            const std::string error = sqlite3_errmsg(db_);
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            SystemLog::write("PhotoLibraryStore: cannot bring the index of " + folder_ +
                             " in line with its files: " + error);
            // The store stays open with its index unrepaired, and the next opening compares it
            // with the files again.
            return;
        }
    }

    std::size_t livePhotos = 0;
    // A still with its movie plus a lone PNG count as 2 assets, 1 of them a Live Photo.
    for (const auto& a : adopted) livePhotos += a.mediaSubtypes & PHAssetMediaSubtypePhotoLive ? 1 : 0;
    const std::string counts = formatString(
        "%zu assets taken from the files (%zu Live Photos), %zu rows without their files dropped, "
        "%zu temporaries removed",
        adopted.size(), livePhotos, dropped.size(), temporaries);
    // A replaced index is reported even when no file was found for it; otherwise a line is written
    // just when something changed.
    if (!setAsidePath.empty()) {
        SystemLog::write("PhotoLibraryStore: " + rebuildReason + "; set aside as " +
                         lastPathComponent(setAsidePath) + " and rebuilt from the files of " + folder_ +
                         ": " + counts);
    } else if (!adopted.empty() || !dropped.empty() || temporaries > 0) {
        SystemLog::write("PhotoLibraryStore: " +
                         (rebuildReason.empty() ? "repaired the index" : rebuildReason + "; rebuilt it") +
                         " from the files of " + folder_ + ": " + counts);
    }
}

void PhotoLibraryStore::closeDatabase() {
    // Unlike sqlite3_close, the v2 form accepts statements that are still alive and finishes
    // closing after the last of them. That happens when the quick check fails, as its statement is
    // still in scope then.
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
}

std::string PhotoLibraryStore::absolutePath(const std::string& relativeFile) const {
    // An asset without a photo or a movie has an empty name here, which must not turn into the
    // path of the library folder.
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
    // The sequence settles equal dates, so assets added with the same date keep a fixed order.
    sql +=
        query.newestFirst ? "ORDER BY creation_date DESC, sequence DESC" : "ORDER BY creation_date, sequence";
    Statement stmt(db_, sql.c_str());
    if (!stmt) return records;
    // With no media type asked for, -1 makes the first condition true for each row. Required
    // subtypes work as a mask: 0 matches all rows, and a set bit has to be present in the row.
    stmt.bind(1, query.mediaType ? long(*query.mediaType) : -1L);
    stmt.bind(2, long(query.requiredSubtypes));
    std::set<std::string> wanted;
    // Identifiers are filtered while reading rows, so the result follows the date order and not
    // the order asked for. Unknown identifiers are left out, a repeated one gives one record, and
    // an empty list gives none.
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
    // Reads all the matching records to count them, and gives 0 for a store that is not open as
    // well.
    return fetch(query).size();
}

long PhotoLibraryStore::nextFileNumber() {
    // Called from add, which already holds mutex_ and an open transaction, so the setting is read
    // and written directly on db_.
    Statement read(db_, "SELECT value FROM settings WHERE key = 'nextFileNumber'");
    long number = 1;
    if (read && read.step() == SQLITE_ROW) number = std::max(1L, integerValue(read.text(0)));
    // Names left by an interrupted addition are never reused.
    const std::string folder = stringByAppendingPathComponent(folder_, kAssetFolder);
    // The stored number is where the search starts, not a promise. With 7 stored and IMG_0007.JPG
    // on disk, the result is 8 and 9 is stored. A movie alone also takes the number, since a Live
    // Photo's two files share it.
    for (;; ++number) {
        const std::string base = formatString("IMG_%04ld", number);
        bool taken = false;
        for (const char* ext : {"JPG", "PNG", "MOV", "MP4"}) {
            std::error_code ec;
            if (fs::exists(fs::path(folder) / (base + "." + ext), ec)) taken = true;
        }
        if (!taken) break;
    }
    // Part of the caller's transaction: if the addition is rolled back, the counter goes back with
    // it.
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
    // Bytes take precedence over a path, and writeFileAtomically reports its own error.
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
    // Both names lie in the same folder, so the rename stays within one file system and replaces
    // the name in one step.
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
    // Taken after mutex_; code that needs both must keep this order, or two threads could wait for
    // each other.
    std::lock_guard files(libraryFilesMutex());
    if (!db_) {
        if (error)
            *error = libraryError(PHPhotosErrorInternalError, "the photo library is not open: " + openError_);
        return false;
    }
    std::vector<std::string> placed;
    // Used for each failure after BEGIN. It undoes the rows and the counter, then removes the
    // files this call has placed; files of earlier additions are not in the list.
    auto rollBack = [&] {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        std::error_code ec;
        for (const auto& relative : placed) fs::remove(absolutePath(relative), ec);
    };
    // The write lock is taken before a number is chosen, so another process adding to this index
    // cannot pick the same one.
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
        // One number for each asset, so the still and the movie of a Live Photo differ in their
        // extension alone.
        const std::string base = formatString("IMG_%04ld", nextFileNumber());
        for (auto [source, file, original] :
             {std::tuple{&asset.photo, &r.photoFile, &r.photoOriginalFilename},
              std::tuple{&asset.video, &r.videoFile, &r.videoOriginalFilename}}) {
            // Either source may be absent: a plain photo has no video, and its video file name
            // stays empty.
            if (!*source) continue;
            auto relative = placeFile(**source, base, error);
            if (!relative) {
                rollBack();
                return false;
            }
            // Noted before any later step can fail, so that rollBack finds the file.
            placed.push_back(*relative);
            // Lets reconcileWithFiles recover the creation date from the file if the index is ever
            // lost.
            setModificationTime(absolutePath(*relative), r.creationDate);
            *file = *relative;
            *original = (*source)->originalFilename.empty() ? lastPathComponent(*relative)
                                                            : (*source)->originalFilename;
        }

        if (!insertRecord(db_, r)) {
            // The message is fetched before rollBack runs further statements on the connection.
            if (error) *error = libraryError(PHPhotosErrorInternalError, sqlite3_errmsg(db_));
            rollBack();
            return false;
        }
        records.push_back(std::move(r));
    }
    if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
        if (error) *error = libraryError(PHPhotosErrorInternalError, sqlite3_errmsg(db_));
        rollBack();
        return false;
    }
    // Sources to be moved go last, after the commit, so a failed addition leaves them where they
    // were. The result of the removal is ignored, because the assets are stored by then.
    std::error_code ec;
    for (const auto& asset : assets)
        for (const auto* source : {&asset.photo, &asset.video})
            if (*source && (*source)->move && !(*source)->path.empty()) fs::remove((*source)->path, ec);
    // Filled on success alone; after a failure the caller's vector is unchanged.
    if (added) *added = std::move(records);
    return true;
}

std::optional<std::string> PhotoLibraryStore::setting(const std::string& key) const {
    std::lock_guard lock(mutex_);
    // A closed store, a failed query and an unknown key all give nullopt, so callers cannot tell
    // them apart.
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
    // REPLACE overwrites the value of an existing key, which works because key is the table's
    // primary key.
    Statement stmt(db_, "INSERT OR REPLACE INTO settings(key, value) VALUES(?1, ?2)");
    if (!stmt) return false;
    stmt.bind(1, key);
    stmt.bind(2, value);
    return stmt.step() == SQLITE_DONE;
}
