#pragma once
// Key-safe reads of JSON dictionaries (the dictionary category SafetyDic), as the readers of the
// backend's answers use them: a missing key and a JSON null both read as nothing.

#include <string>

#include <nlohmann/json.hpp>

// The value for key; nullptr when dictionary is not an object, the key is missing or its value is null.
const nlohmann::json* qvSafetyObjectForKey(const nlohmann::json& dictionary, const std::string& key);

// The value's text form for the model readers: a text as it is, a number as its digits, a boolean as
// "1" or "0"; the empty text for a missing or null value (never "(null)" or "<null>").
std::string qvSafetyTextForKey(const nlohmann::json& dictionary, const std::string& key);
// The value read as an integer as the platform reads a number or a text (leading digits, saturating);
// 0 for a missing, null or other value.
long long qvSafetyIntegerForKey(const nlohmann::json& dictionary, const std::string& key);
long long qvSafetyIntegerValue(const nlohmann::json* value);
