#pragma once
// Preferences kept as a binary property list: the application's own (Library/Preferences/<bundle id>.plist)
// and app-group suites. Values are property-list values held as JSON (booleans, numbers, texts, arrays,
// dictionaries; data as JSON binary). Thread-safe; changes are written back soon after on a background
// queue, and at once by synchronize().

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

class NSUserDefaults : public std::enable_shared_from_this<NSUserDefaults> {
public:
    // Stored at AppContainer::preferencesPath()/<bundle id>.plist, chosen on first use.
    static NSUserDefaults& standardUserDefaults();
    // Saves the current standard defaults and lets the next standardUserDefaults() start afresh from
    // the container that is set up then (tests). References to the old one stay valid.
    static void resetStandardUserDefaults();
    // The suite at AppContainer::appGroupPath(suite)/Library/Preferences/<suite>.plist; one shared
    // object per suite while it is in use. nullptr for an empty or unusable name.
    static std::shared_ptr<NSUserDefaults> initWithSuiteName(const std::string& suiteName);

    // Preferences stored in plistPath, loaded now. A file that is not a property-list dictionary (or
    // is nested too deeply), or anything in its place that is no regular file (a FIFO, a device, a
    // folder), is renamed aside (setAsideDamagedFile) and the defaults start empty. A file
    // that cannot be read (no permission) is reported and kept: the defaults start empty and are never
    // written over it.
    explicit NSUserDefaults(std::string plistPath);
    // Writes unsaved changes.
    ~NSUserDefaults();
    NSUserDefaults(const NSUserDefaults&) = delete;
    NSUserDefaults& operator=(const NSUserDefaults&) = delete;

    const std::string& path() const { return path_; }

    std::optional<nlohmann::json> objectForKey(const std::string& key) const;
    // A null value removes the key. A value that is not a property list (holds null, a text that is
    // not UTF-8 or contains NUL) is refused, and the stored value stays as it was.
    void setObject(const nlohmann::json& value, const std::string& key);
    void removeObjectForKey(const std::string& key);

    // Conversions as the platform makes them: numbers and booleans convert into each other, texts are
    // read as numbers ("12" → 12, "YES"/"true" → true), anything else or a missing key gives 0/false.
    bool boolForKey(const std::string& key) const;
    long integerForKey(const std::string& key) const;
    float floatForKey(const std::string& key) const;
    double doubleForKey(const std::string& key) const;
    // A text, or a number's text form ("12", "1.5", a boolean as "1"/"0"); nullopt for anything else.
    std::optional<std::string> stringForKey(const std::string& key) const;
    std::optional<nlohmann::json> arrayForKey(const std::string& key) const;
    std::optional<nlohmann::json> dictionaryForKey(const std::string& key) const;
    std::optional<std::string> dataForKey(const std::string& key) const;

    void setBool(bool value, const std::string& key);
    void setInteger(long value, const std::string& key);
    void setFloat(float value, const std::string& key);
    void setDouble(double value, const std::string& key);
    void setString(const std::string& value, const std::string& key);

    // Fallback values for keys that have none; kept in memory only.
    void registerDefaults(const nlohmann::json& defaults);
    // Writes unsaved changes now; false when the file could not be written (or was unreadable).
    bool synchronize();
    // Tests: while held, no change is written in the background; synchronize() and the destructor
    // still write. Lets a test see which writers synchronise.
    static void holdBackgroundSaves(bool held);
    // Registered defaults overlaid with the stored values.
    nlohmann::json dictionaryRepresentation() const;

private:
    const nlohmann::json* find(const std::string& key) const;
    void changed();
    bool save();

    std::string path_;
    mutable std::mutex mutex_;
    nlohmann::json values_ = nlohmann::json::object();
    nlohmann::json registered_ = nlohmann::json::object();
    bool dirty_ = false;
    bool saveScheduled_ = false;
    bool unreadable_ = false;  // the file exists but could not be read: never replaced
    // Serialises writes of the file so that a later snapshot is never overwritten by an earlier one.
    std::mutex saveMutex_;
};
