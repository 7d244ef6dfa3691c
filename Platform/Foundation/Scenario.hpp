#pragma once
// The scenario of a run (wallpaper --scenario FILE): a JSON object whose sections set the outcomes of
// the stand-ins — ads, tracking, photo access, installed share apps, network, device identity. Every
// key a stand-in reads is checked for its type when a file is loaded, so readers never meet a value
// they cannot convert; keys nobody reads are left alone.

#include <string>

#include <nlohmann/json.hpp>

class Scenario {
public:
    // Reads a scenario file; false with a message ("scenario: photos.asked must be a boolean") when it
    // cannot be read, is not a JSON object or gives a key the wrong type, in which case the current
    // scenario is left as it was.
    static bool load(const std::string& path, std::string* error = nullptr);
    // Takes a scenario as given (tests); a value that is not an object stands for the empty scenario.
    static void set(nlohmann::json scenario);
    static void clear();
    // The problem of the first key with the wrong type ("photos.asked must be a boolean"), or "".
    static std::string validate(const nlohmann::json& scenario);
    // A copy of one section, an empty object when absent or not an object.
    static nlohmann::json section(const std::string& name);
    static nlohmann::json current();
};
