#pragma once
// The scenario of a run (wallpaper --scenario FILE): a JSON object whose sections set the outcomes of
// the stand-ins — ads, tracking, photo access, installed share apps, network, device identity.

#include <string>

#include <nlohmann/json.hpp>

class Scenario {
public:
    // Reads a scenario file; false with a message when it cannot be read or is not a JSON object, in
    // which case the current scenario is left as it was.
    static bool load(const std::string& path, std::string* error = nullptr);
    static void set(nlohmann::json scenario);
    static void clear();
    // A copy of one section, an empty object when absent or not an object.
    static nlohmann::json section(const std::string& name);
    static nlohmann::json current();
};
