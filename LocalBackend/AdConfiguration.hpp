#pragma once
// The start-up configuration the server hands out: ad networks' ids, one switch per placement and
// feature with its network type, feed intervals and download-quota counters, in the answer's two lists.

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

class AdConfiguration {
public:
    // Every ad switch and feature on, every slot filled with a stand-in id, so a run exercises them all.
    // The tab order stays as the application defaults it (home screen first).
    static nlohmann::json defaults();
    // A JSON file {"addInfoVos": [...], "addConfigs": [...]} used instead of the defaults. Nullopt (with
    // a message) when it cannot be read or lacks either list.
    static std::optional<nlohmann::json> fromFile(const std::string& path, std::string* error = nullptr);
};
