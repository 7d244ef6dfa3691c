#pragma once
// The text form of a JSON value as the platform prints an object with "%@": digits for numbers,
// "<null>" for null, "(null)" for a missing value, and the platform's description of arrays and objects.

#include <string>

#include <nlohmann/json.hpp>

// nullptr stands for a missing value.
std::string jsonTextForm(const nlohmann::json* value);
std::string jsonTextForm(const nlohmann::json& value);
// The text form of object[key]; "(null)" when the key is missing or the value is not an object.
std::string jsonTextForKey(const nlohmann::json& object, const std::string& key);
