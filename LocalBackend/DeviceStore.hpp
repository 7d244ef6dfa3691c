#pragma once
// What the server keeps per device in SQLite: favourites (live and static) and usage reports (browse,
// download, download failures, feedback, device information). Safe to use from the server's threads.

#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

typedef struct sqlite3 sqlite3;

class DeviceStore {
public:
    // A file that is not a database is set aside and a fresh one started.
    static std::unique_ptr<DeviceStore> open(const std::string& path, std::string* error = nullptr);
    ~DeviceStore();
    DeviceStore(const DeviceStore&) = delete;
    DeviceStore& operator=(const DeviceStore&) = delete;

    // kind is "live" or "static". Adding twice or removing what is not there succeeds.
    bool setFavourite(const std::string& device, const std::string& kind, const std::string& itemId, bool on);
    // Newest first.
    std::vector<std::string> favourites(const std::string& device, const std::string& kind) const;
    std::set<std::string> favouriteSet(const std::string& device, const std::string& kind) const;

    bool addReport(const std::string& device, const std::string& kind, const std::string& itemId,
                   const nlohmann::json& fields);
    // Oldest first; each {"kind", "itemId", "fields", "time"}.
    std::vector<nlohmann::json> reports(const std::string& device, const std::string& kind) const;

private:
    explicit DeviceStore(sqlite3* db) : db_(db) {}
    sqlite3* db_;
    mutable std::mutex mutex_;
};
