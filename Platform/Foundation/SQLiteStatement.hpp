#pragma once
// A prepared SQLite statement that finalises itself, shared by the stores that keep an SQLite file
// (the photo library's index, the local backend's favourites). Header-only: its users link SQLite.
// Parameters bind by index, or one after the other with bind(value).

#include <sqlite3.h>

#include <cstddef>
#include <string>

class SQLiteStatement {
public:
    SQLiteStatement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr); }
    ~SQLiteStatement() { sqlite3_finalize(stmt_); }
    SQLiteStatement(const SQLiteStatement&) = delete;
    SQLiteStatement& operator=(const SQLiteStatement&) = delete;

    // False when the statement could not be prepared.
    explicit operator bool() const { return stmt_ != nullptr; }
    bool valid() const { return stmt_ != nullptr; }
    sqlite3_stmt* get() const { return stmt_; }

    void bind(int index, const std::string& text) {
        sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    }
    void bind(int index, long value) { sqlite3_bind_int64(stmt_, index, value); }
    void bind(int index, double value) { sqlite3_bind_double(stmt_, index, value); }
    SQLiteStatement& bind(const std::string& text) {
        bind(++next_, text);
        return *this;
    }
    SQLiteStatement& bind(long value) {
        bind(++next_, value);
        return *this;
    }
    SQLiteStatement& bind(double value) {
        bind(++next_, value);
        return *this;
    }

    int step() { return stmt_ ? sqlite3_step(stmt_) : SQLITE_ERROR; }

    std::string text(int column) const {
        const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
        return bytes ? std::string(bytes, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)))
                     : std::string();
    }
    long integer(int column) const { return static_cast<long>(sqlite3_column_int64(stmt_, column)); }
    double real(int column) const { return sqlite3_column_double(stmt_, column); }

private:
    sqlite3_stmt* stmt_ = nullptr;
    int next_ = 0;
};
