/*
 * Stores generic-password items in one JSON file and carries out add, copy, update and delete
 * requests on it. Each operation takes the process-wide lock, loads the whole file into a vector,
 * and works on that vector in memory; the changing operations then write the complete list back
 * before the lock is released. No items are kept in memory between calls, so the file is the only
 * lasting state. A status other than errSecSuccess from the load ends the operation before
 * anything is saved.
 */
#include "Foundation/Keychain.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>

#include <nlohmann/json.hpp>

#include "Foundation/AppContainer.hpp"
#include "Foundation/JSONParse.hpp"
#include "Foundation/NSFileManager.hpp"
#include "Foundation/NSStringUtils.hpp"

using nlohmann::json;
namespace fs = std::filesystem;

namespace {

// Every store in the process shares one lock: operations read, change and write the whole file.
std::mutex gStoreMutex;

// Empty attributes are left out, and readText leaves an item's field empty when its key is
// missing, so absent and empty come back as the same thing. The generic and value fields hold
// arbitrary bytes, which a JSON string cannot carry, hence base64; "value" is written even when
// empty.
json itemToJson(const KeychainItem& item) {
    json entry = json::object();
    if (!item.generic.empty()) entry["generic"] = base64Encode(item.generic);
    if (!item.service.empty()) entry["service"] = item.service;
    if (!item.account.empty()) entry["account"] = item.account;
    if (!item.label.empty()) entry["label"] = item.label;
    if (!item.description.empty()) entry["description"] = item.description;
    entry["value"] = base64Encode(item.value);
    return entry;
}

// A missing key is a success that leaves out untouched, which matches the keys itemToJson omits.
// Only a key that is present with a non-string value fails.
bool readText(const json& entry, const char* key, std::string& out) {
    auto it = entry.find(key);
    if (it == entry.end()) return true;
    if (!it->is_string()) return false;
    out = it->get<std::string>();
    return true;
}

// Text that is no valid base64 fails just like a value of the wrong type, and out is assigned only
// once both steps have succeeded.
bool readBytes(const json& entry, const char* key, std::string& out) {
    std::string encoded;
    if (!readText(entry, key, encoded)) return false;
    auto decoded = base64Decode(encoded);
    if (!decoded) return false;
    out = std::move(*decoded);
    return true;
}

// All or nothing: a single bad entry rejects the whole store. Skipping that entry instead would
// lose it for good, because the next save writes only the items that were returned here.
std::optional<std::vector<KeychainItem>> parseStore(const std::string& bytes) {
    json root = parseJSON(bytes);
    if (!root.is_object()) return std::nullopt;
    auto list = root.find("items");
    if (list == root.end() || !list->is_array()) return std::nullopt;
    std::vector<KeychainItem> items;
    for (const auto& entry : *list) {
        KeychainItem item;
        if (!entry.is_object() || !readBytes(entry, "generic", item.generic) ||
            !readText(entry, "service", item.service) || !readText(entry, "account", item.account) ||
            !readText(entry, "label", item.label) || !readText(entry, "description", item.description) ||
            !readBytes(entry, "value", item.value)) {
            return std::nullopt;
        }
        items.push_back(std::move(item));
    }
    return items;
}

// Opens the store and puts its permissions back to 0600 when they were found more open. A symbolic
// link in the store's place is not followed (ELOOP), so neither its target's bytes nor its mode are
// touched; anything else that is no regular file fails too (EISDIR, EINVAL), a FIFO without blocking.
int openStore(const std::string& path) {
    const int fd = openRegularFileForReading(path, /*followLinks=*/false);
    if (fd < 0) return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        // close may change errno, and loadStore reads errno to tell the failures apart, so the
        // value from fstat is kept across the call.
        const int err = errno;
        ::close(fd);
        errno = err;
        return -1;
    }
    // The mask covers every mode bit except owner read and write. For example 0644 & 07177 is
    // 0044, so the mode is reset, while 0600 gives 0 and is left alone.
    if ((st.st_mode & 07177) != 0) {
        if (::fchmod(fd, 0600) == 0) {
            std::fprintf(stderr, "Keychain: %s was mode %04o; put back to 0600\n", path.c_str(),
                         unsigned(st.st_mode & 07777));
        } else {
            std::fprintf(stderr, "Keychain: %s is mode %04o and cannot be made private: %s\n", path.c_str(),
                         unsigned(st.st_mode & 07777), std::strerror(errno));
        }
    }
    return fd;
}

// Reads up to the end of the file, starting again when a signal interrupts the call. On another
// error the bytes read so far are dropped, so a partial file is never handed to the parser; *err
// is set only in that case.
std::optional<std::string> readAll(int fd, int* err) {
    std::string bytes;
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            bytes.append(buffer, std::size_t(n));
        } else if (n == 0) {
            return bytes;
        } else if (errno != EINTR) {
            *err = errno;
            return std::nullopt;
        }
    }
}

// The items in the store. A store that cannot be understood is moved aside and counts as empty; one
// that cannot be read (no permission, not a file, a symbolic link) is reported and kept, and the
// operation fails with errSecIO so that nothing is written over it.
OSStatus loadStore(const std::string& path, std::vector<KeychainItem>& items) {
    items.clear();
    int err = 0;
    std::optional<std::string> bytes;
    if (const int fd = openStore(path); fd >= 0) {
        bytes = readAll(fd, &err);
        ::close(fd);
    } else {
        // errno has to be taken before any other call can overwrite it. The value is also what the
        // general message below prints when the open failed for a reason other than ENOENT or
        // ELOOP.
        err = errno;
        if (err == ENOENT) return errSecSuccess;  // nothing stored yet
        if (err == ELOOP) {
            std::fprintf(stderr, "Keychain: %s is a symbolic link; it is not followed and is kept as it is\n",
                         path.c_str());
            return errSecIO;
        }
    }
    // Reached with no bytes either after a failed open or after a failed read; err holds the
    // reason in both cases.
    if (!bytes) {
        std::fprintf(stderr, "Keychain: cannot read %s (%s); it is kept as it is\n", path.c_str(),
                     std::strerror(err));
        return errSecIO;
    }
    if (auto parsed = parseStore(*bytes)) {
        items = std::move(*parsed);
        return errSecSuccess;
    }
    auto aside = setAsideDamagedFile(path);
    // The temporary string built from *aside lives until the end of this full expression, so its
    // c_str() stays valid while fprintf runs.
    std::fprintf(stderr, "Keychain: %s is damaged; %s\n", path.c_str(),
                 aside ? ("moved to " + *aside).c_str() : "it could not be moved aside");
    return errSecSuccess;
}

// The complete text is built before the disk is touched, so an item that cannot be serialised
// leaves the stored file as it was.
OSStatus saveStore(const std::string& path, const std::vector<KeychainItem>& items) {
    json list = json::array();
    for (const auto& item : items) list.push_back(itemToJson(item));
    std::string bytes;
    try {
        // dump throws when a string is not valid UTF-8. The generic and value fields cannot cause
        // that, since they are base64 by now.
        bytes = json{{"version", 1}, {"items", std::move(list)}}.dump(1, '\t');
    } catch (const json::exception&) {
        return errSecParam;  // a text attribute that is not UTF-8
    }
    const fs::path folder = fs::path(path).parent_path();
    std::error_code ec;
    // Only a folder created here gets owner-only permissions; one that already exists keeps its
    // mode. Errors in ec are not examined, because a folder that could not be made shows up as a
    // failed write below.
    if (!folder.empty() && !fs::exists(folder, ec)) {
        fs::create_directories(folder, ec);
        fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, ec);
    }
    NSError error;
    if (!writeFileAtomically(path, bytes, &error, 0600)) {
        std::fprintf(stderr, "Keychain: cannot save %s: %s\n", path.c_str(),
                     error.localizedDescription.c_str());
        return errSecIO;
    }
    return errSecSuccess;
}

// Generic, label and description take no part, so two items that differ only in those are
// duplicates. Two items that both lack account and service are duplicates as well.
bool sameIdentity(const KeychainItem& a, const KeychainItem& b) {
    return a.account == b.account && a.service == b.service;
}

// A field set to the empty text differs from an unset one: it clears the attribute, which
// itemToJson then leaves out of the file.
void apply(const KeychainUpdate& changes, KeychainItem& item) {
    if (changes.generic) item.generic = *changes.generic;
    if (changes.service) item.service = *changes.service;
    if (changes.account) item.account = *changes.account;
    if (changes.label) item.label = *changes.label;
    if (changes.description) item.description = *changes.description;
    if (changes.value) item.value = *changes.value;
}

}  // namespace

// Since absent attributes are stored as empty, a criterion set to the empty text selects the items
// without that attribute. The secret value cannot be searched for.
bool KeychainQuery::matches(const KeychainItem& item) const {
    return (!generic || *generic == item.generic) && (!service || *service == item.service) &&
           (!account || *account == item.account) && (!label || *label == item.label) &&
           (!description || *description == item.description);
}

Keychain Keychain::standard() {
    return Keychain(AppContainer::keychainPath() + "/items.json");
}

Keychain::Keychain(std::string storePath) : storePath_(std::move(storePath)) {}

// The new item goes to the end, which is what gives copyMatching its order. A duplicate returns
// before the save, so the file is not rewritten.
OSStatus Keychain::add(const KeychainItem& item) {
    std::lock_guard lock(gStoreMutex);
    std::vector<KeychainItem> items;
    if (const OSStatus status = loadStore(storePath_, items); status != errSecSuccess) return status;
    for (const auto& existing : items) {
        if (sameIdentity(existing, item)) return errSecDuplicateItem;
    }
    items.push_back(item);
    return saveStore(storePath_, items);
}

// items may be null when the caller only wants to know whether a match exists; on failure *items
// is not changed. Moving out of stored is fine because it is a local copy that is discarded on
// return.
OSStatus Keychain::copyMatching(const KeychainQuery& query, std::vector<KeychainItem>* items) const {
    std::lock_guard lock(gStoreMutex);
    std::vector<KeychainItem> stored, found;
    if (const OSStatus status = loadStore(storePath_, stored); status != errSecSuccess) return status;
    for (auto& item : stored) {
        if (query.matches(item)) found.push_back(std::move(item));
    }
    if (found.empty()) return errSecItemNotFound;
    if (items) *items = std::move(found);
    return errSecSuccess;
}

// The changes are applied to the loaded copy first and checked afterwards; an early return simply
// drops that copy and leaves the file unchanged.
OSStatus Keychain::update(const KeychainQuery& query, const KeychainUpdate& changes) {
    std::lock_guard lock(gStoreMutex);
    std::vector<KeychainItem> items;
    if (const OSStatus status = loadStore(storePath_, items); status != errSecSuccess) return status;
    bool any = false;
    for (auto& item : items) {
        if (!query.matches(item)) continue;
        apply(changes, item);
        any = true;
    }
    if (!any) return errSecItemNotFound;
    // All pairs are compared, because a changed item can collide with an unselected one or with
    // another selected one. If two items of service "a" are both given account "x", both become
    // ("x", "a") and the update is refused.
    for (std::size_t i = 0; i < items.size(); ++i) {
        for (std::size_t j = i + 1; j < items.size(); ++j) {
            if (sameIdentity(items[i], items[j])) return errSecDuplicateItem;
        }
    }
    return saveStore(storePath_, items);
}

// A query with nothing set removes every item. Removing the last one saves an empty list and keeps
// the file.
OSStatus Keychain::remove(const KeychainQuery& query) {
    std::lock_guard lock(gStoreMutex);
    std::vector<KeychainItem> items;
    if (const OSStatus status = loadStore(storePath_, items); status != errSecSuccess) return status;
    const auto before = items.size();
    std::erase_if(items, [&](const KeychainItem& item) { return query.matches(item); });
    if (items.size() == before) return errSecItemNotFound;
    return saveStore(storePath_, items);
}

// The Keychain built here lives for one call only; successive calls are tied together by the file
// and gStoreMutex, not by a shared object.
OSStatus SecItemAdd(const KeychainItem& item) {
    return Keychain::standard().add(item);
}

OSStatus SecItemCopyMatching(const KeychainQuery& query, std::vector<KeychainItem>* items) {
    return Keychain::standard().copyMatching(query, items);
}

OSStatus SecItemUpdate(const KeychainQuery& query, const KeychainUpdate& changes) {
    return Keychain::standard().update(query, changes);
}

OSStatus SecItemDelete(const KeychainQuery& query) {
    return Keychain::standard().remove(query);
}
