/*
 * Stores favourites and reports in one SQLite database through a single connection. Opening
 * creates the tables if needed, and a file SQLite finds damaged is set aside and replaced once
 * before opening gives up. After that, each method takes the same mutex, prepares its own
 * statement, binds the values in placeholder order and steps it. Writes report success as a bool,
 * while reads collect rows into plain containers that no longer depend on the connection.
 */
#include "LocalBackend/DeviceStore.hpp"

#include <sqlite3.h>

#include <chrono>

#include "Foundation/JSONParse.hpp"
#include "Foundation/NSFileManager.hpp"
#include "Foundation/SQLiteStatement.hpp"

namespace {

// Run at each open, so every statement must be harmless on an existing database; IF NOT EXISTS
// keeps stored rows. It also means that a column added here does not reach a table that already
// exists.
constexpr const char* kSchema =
    "PRAGMA journal_mode=WAL;"
    "CREATE TABLE IF NOT EXISTS favourites ("
    "  device TEXT NOT NULL, kind TEXT NOT NULL, item_id TEXT NOT NULL, created REAL NOT NULL,"
    "  PRIMARY KEY (device, kind, item_id));"
    "CREATE TABLE IF NOT EXISTS reports ("
    "  id INTEGER PRIMARY KEY AUTOINCREMENT, device TEXT NOT NULL, kind TEXT NOT NULL,"
    "  item_id TEXT NOT NULL, fields TEXT NOT NULL, created REAL NOT NULL);"
    "CREATE INDEX IF NOT EXISTS reports_by_device ON reports (device, kind);";

double nowSeconds() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

using Statement = SQLiteStatement;

// Opens the file and runs the schema as one step, because SQLite reads the file lazily: a file
// that is not a database usually opens with SQLITE_OK and fails only at the first statement.
sqlite3* openWithSchema(const std::string& path, int* status) {
    sqlite3* db = nullptr;
    *status = sqlite3_open_v2(path.c_str(), &db,
                              SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
    if (*status == SQLITE_OK) {
        // Set before the schema runs, so that a lock held by another connection is waited for up
        // to 2000 ms instead of failing at once.
        sqlite3_busy_timeout(db, 2000);
        *status = sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr);
    }
    if (*status != SQLITE_OK) {
        // SQLite can hand back a handle even when opening fails, and it must still be closed;
        // closing a null handle does nothing.
        sqlite3_close(db);
        return nullptr;
    }
    return db;
}

}  // namespace

std::unique_ptr<DeviceStore> DeviceStore::open(const std::string& path, std::string* error) {
    int status = SQLITE_OK;
    sqlite3* db = openWithSchema(path, &status);
    // Only these two codes mean damaged content. Other failures, such as a missing folder or a
    // locked file, leave the file where it is.
    if (!db && (status == SQLITE_NOTADB || status == SQLITE_CORRUPT)) {
        // Keep the damaged file for a look later and start afresh; nothing is deleted.
        if (setAsideDamagedFile(path)) db = openWithSchema(path, &status);
    }
    if (!db) {
        // The text comes from the status code, since the handle that held a detailed message is
        // already closed.
        if (error) *error = path + ": " + sqlite3_errstr(status);
        return nullptr;
    }
    return std::unique_ptr<DeviceStore>(new DeviceStore(db));
}

DeviceStore::~DeviceStore() {
    sqlite3_close(db_);
}

bool DeviceStore::setFavourite(const std::string& device, const std::string& kind, const std::string& itemId,
                               bool on) {
    // Declared before the statement, so the statement is destroyed first, while the lock is still
    // held.
    std::lock_guard lock(mutex_);
    if (on) {
        // The primary key covers device, kind and item, so a second add is ignored and the row
        // keeps its first creation time: adding again does not move an item to the top.
        Statement statement(
            db_, "INSERT OR IGNORE INTO favourites (device, kind, item_id, created) VALUES (?, ?, ?, ?)");
        return statement.bind(device).bind(kind).bind(itemId).bind(nowSeconds()).step() == SQLITE_DONE;
    }
    Statement statement(db_, "DELETE FROM favourites WHERE device = ? AND kind = ? AND item_id = ?");
    return statement.bind(device).bind(kind).bind(itemId).step() == SQLITE_DONE;
}

std::vector<std::string> DeviceStore::favourites(const std::string& device, const std::string& kind) const {
    std::lock_guard lock(mutex_);
    // rowid settles ties between items saved at the same clock reading.
    Statement statement(db_,
                        "SELECT item_id FROM favourites WHERE device = ? AND kind = ? "
                        "ORDER BY created DESC, rowid DESC");
    statement.bind(device).bind(kind);
    std::vector<std::string> ids;
    while (statement.step() == SQLITE_ROW) ids.push_back(statement.text(0));
    return ids;
}

// Takes no lock itself: favourites() does, and locking the non-recursive mutex twice on one thread
// is undefined behaviour.
std::set<std::string> DeviceStore::favouriteSet(const std::string& device, const std::string& kind) const {
    auto ids = favourites(device, kind);
    return {ids.begin(), ids.end()};
}

bool DeviceStore::addReport(const std::string& device, const std::string& kind, const std::string& itemId,
                            const nlohmann::json& fields) {
    std::lock_guard lock(mutex_);
    Statement statement(
        db_, "INSERT INTO reports (device, kind, item_id, fields, created) VALUES (?, ?, ?, ?, ?)");
    // Compact JSON on one line. The replace handler turns invalid UTF-8 into the replacement
    // character, where the default handler would throw.
    const std::string text = fields.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return statement.bind(device).bind(kind).bind(itemId).bind(text).bind(nowSeconds()).step() == SQLITE_DONE;
}

std::vector<nlohmann::json> DeviceStore::reports(const std::string& device, const std::string& kind) const {
    std::lock_guard lock(mutex_);
    // Ordered by id rather than time, so the order of insertion holds even if the system clock was
    // set back.
    Statement statement(db_,
                        "SELECT kind, item_id, fields, created FROM reports WHERE device = ? AND kind = ? "
                        "ORDER BY id");
    statement.bind(device).bind(kind);
    std::vector<nlohmann::json> found;
    while (statement.step() == SQLITE_ROW) {
        found.push_back({{"kind", statement.text(0)},
                         {"itemId", statement.text(1)},
                         {"fields", parseJSON(statement.text(2))},
                         {"time", statement.real(3)}});
    }
    return found;
}
