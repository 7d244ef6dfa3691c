#pragma once
// The settings of the build (API bases, identifiers, keys) compiled in from Resources/settings.
// "{name}" in a value stands for another setting; "{backend}" for the backend's base address, which
// wallpaper --backend URL replaces for a run.

#include <optional>
#include <string>
#include <vector>

class BuildSettings {
public:
    // The value with every reference expanded; the empty text for an unknown key.
    static std::string string(const std::string& key);
    static std::optional<std::string> find(const std::string& key);
    // A comma-separated value as a list of trimmed texts.
    static std::vector<std::string> list(const std::string& key);
    // A decimal value (sizes in bytes, seconds); fallback when the key is unknown or not a number.
    static double number(const std::string& key, double fallback);

    static std::string backend();
    // Replaces the backend base for this run ("" restores the build's default). A trailing "/" is dropped.
    static void setBackendOverride(const std::string& url);
    // Replaces one setting for this run (tests, the local backend's generated values).
    static void setOverride(const std::string& key, const std::string& value);
    static void clearOverrides();
};
