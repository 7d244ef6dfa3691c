#pragma once
// The application's bundle: its information dictionary (Resources/Info.json) and its resource files.
// The resources folder is $WP_RESOURCES_DIR when set, else the source tree's Resources folder.

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

class NSBundle {
public:
    static NSBundle& mainBundle();

    // A bundle over another resources folder (tests).
    explicit NSBundle(std::string resourcePath);

    const std::string& resourcePath() const { return resourcePath_; }
    // Loaded once; writable so that tests and the scenario can adjust it. An unreadable or malformed
    // Info.json gives an empty dictionary.
    nlohmann::json& infoDictionary() { return info_; }
    const nlohmann::json& infoDictionary() const { return info_; }
    std::optional<nlohmann::json> objectForInfoDictionaryKey(const std::string& key) const;
    // CFBundleIdentifier, the empty text when absent.
    std::string bundleIdentifier() const;

    // The path of an existing file in the resources folder: name with ext appended after a "." (ext
    // given without the dot; empty means name is the full file name). name may name a subfolder
    // ("themes/list"), but nothing outside the resources folder is ever returned.
    std::optional<std::string> pathForResource(const std::string& name, const std::string& ext) const;
    std::optional<std::string> pathForResource(const std::string& name) const;

private:
    std::string resourcePath_;
    nlohmann::json info_ = nlohmann::json::object();
};
