#pragma once
// The keychain's generic-password items, kept beside the application's container so that they outlive
// a reinstall: one JSON file in AppContainer::keychainPath() (folder 0700, file 0600, written
// atomically). The SecItem functions work on that store with the platform's status codes. A store
// found more open than 0600 is put back to 0600; one that cannot be read, or a symbolic link in its
// place (never followed), fails every operation with errSecIO and is never written over; one that
// cannot be understood is set aside and starts empty.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

using OSStatus = std::int32_t;

enum : OSStatus {
    errSecSuccess = 0,
    errSecIO = -36,
    errSecParam = -50,
    errSecDuplicateItem = -25299,
    errSecItemNotFound = -25300,
};

// One generic-password item. Empty attributes are absent ones.
struct KeychainItem {
    std::string generic;      // kSecAttrGeneric (bytes)
    std::string service;      // kSecAttrService
    std::string account;      // kSecAttrAccount
    std::string label;        // kSecAttrLabel
    std::string description;  // kSecAttrDescription
    std::string value;        // kSecValueData (bytes)

    bool operator==(const KeychainItem&) const = default;
};

// Selects items: each attribute that is set must be equal; nothing set selects every item. (Members are
// defaulted so that designated initializers may name only the attributes they use.)
struct KeychainQuery {
    std::optional<std::string> generic = {}, service = {}, account = {}, label = {}, description = {};

    bool matches(const KeychainItem& item) const;
};

// What SecItemUpdate changes in every selected item; unset fields stay as they are.
struct KeychainUpdate {
    std::optional<std::string> generic = {}, service = {}, account = {}, label = {}, description = {},
                               value = {};
};

class Keychain {
public:
    // The application's store, AppContainer::keychainPath()/items.json (resolved on each call, so it
    // follows AppContainer::setup()).
    static Keychain standard();
    explicit Keychain(std::string storePath);

    const std::string& storePath() const { return storePath_; }

    // errSecDuplicateItem when an item with the same account and service exists; errSecParam when a
    // text attribute is not UTF-8.
    OSStatus add(const KeychainItem& item);
    // Every matching item, in the order they were added; errSecItemNotFound when there is none.
    OSStatus copyMatching(const KeychainQuery& query, std::vector<KeychainItem>* items) const;
    // errSecDuplicateItem, changing nothing, when the change would give two items the same account
    // and service.
    OSStatus update(const KeychainQuery& query, const KeychainUpdate& changes);
    OSStatus remove(const KeychainQuery& query);

private:
    std::string storePath_;
};

OSStatus SecItemAdd(const KeychainItem& item);
OSStatus SecItemCopyMatching(const KeychainQuery& query, std::vector<KeychainItem>* items);
OSStatus SecItemUpdate(const KeychainQuery& query, const KeychainUpdate& changes);
OSStatus SecItemDelete(const KeychainQuery& query);
