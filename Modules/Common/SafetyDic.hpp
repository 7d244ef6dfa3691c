#pragma once
// Key-safe reads of JSON dictionaries (the dictionary category SafetyDic), as the readers of the
// backend's answers use them: a missing key and a JSON null both read as nothing.

#include <utility>
#include <optional>
#include <string>
#include <type_traits>

#include <nlohmann/json.hpp>

// The value for key; nullptr when dictionary is not an object, the key is missing or its value is null.
const nlohmann::json* qvSafetyObjectForKey(const nlohmann::json& dictionary, const std::string& key);

// The value's text form for the model readers: a text as it is, a number as its digits, a boolean as
// "1" or "0"; the empty text for a missing or null value (never "(null)" or "<null>").
std::string qvSafetyTextForKey(const nlohmann::json& dictionary, const std::string& key);
// The value read as an integer as the platform reads a number or a text (leading digits); 0 for a
// missing, null or other value, and for a number out of range (see qvSafetyIntegerAs).
long long qvSafetyIntegerForKey(const nlohmann::json& dictionary, const std::string& key);
long long qvSafetyIntegerValue(const nlohmann::json* value);

// Every number the application takes from outside goes through these two, so that a value that does not
// fit is treated as absent instead of being cast into something else.
//
// A number: a JSON number, or a text read by its leading number; nullopt for a missing or null value,
// another type, NaN, an infinity or a text whose number overflows a double ("inf", "1e999").
std::optional<double> qvSafetyNumberValue(const nlohmann::json* value);
// An integer of type T: a JSON integer, a finite number truncated towards zero, or a text's leading
// digits; nullopt when absent as above or when the value lies outside T's range.
template <class T>
std::optional<T> qvSafetyIntegerAs(const nlohmann::json* value);
// The integer for key as an int; 0 when absent or out of range (page counts, sizes, flags).
int qvSafetyIntForKey(const nlohmann::json& dictionary, const std::string& key);

namespace safety_detail {
// The value as a long long, nullopt when absent, not finite or beyond long long's range.
std::optional<long long> integerOf(const nlohmann::json* value);
}

template <class T>
std::optional<T> qvSafetyIntegerAs(const nlohmann::json* value) {
    static_assert(std::is_integral_v<T> && sizeof(T) <= sizeof(long long));
    const auto number = safety_detail::integerOf(value);
    if (!number) return std::nullopt;
    if (!std::in_range<T>(*number)) return std::nullopt;
    return T(*number);
}
