#pragma once
// Property lists to and from JSON values through libplist: a dictionary read from a binary or XML
// list, whose shape is measured (PropertyListShape) before libplist sees the bytes, and values written
// as a binary list. Values are held as JSON: booleans, numbers, texts, arrays, dictionaries; data as
// JSON binary; a date as its seconds since 1970.

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

class PropertyListCodec {
public:
    // The dictionary in bytes; nullopt when they hold none, with the reason in problem ("it is nested
    // too deeply", ...). A list nested too deeply or holding too many values (a shared reference
    // counted each time) is refused before libplist reads it. Values JSON cannot hold are dropped.
    static std::optional<nlohmann::json> decodeDictionary(const std::string& bytes, const char** problem);
    // values as a binary property list; nullopt when libplist cannot write them.
    static std::optional<std::string> encodeBinary(const nlohmann::json& values);
    // A property list holds no null, and its texts (keys too) are UTF-8 without NUL.
    static bool isPropertyList(const nlohmann::json& value);
};
