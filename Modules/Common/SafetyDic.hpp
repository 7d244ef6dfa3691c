#pragma once
// Key-safe reads of JSON dictionaries (the dictionary category SafetyDic), as the readers of the
// backend's answers use them: a missing key and a JSON null both read as nothing.

#include <limits>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include <nlohmann/json.hpp>

// The value for key; nullptr when dictionary is not an object, the key is missing or its value is null.
const nlohmann::json* qvSafetyObjectForKey(const nlohmann::json& dictionary, const std::string& key);

// The value's text form for the model readers: a text as it is, a number as its digits, a boolean as
// "1" or "0"; the empty text for a missing or null value (never "(null)" or "<null>").
std::string qvSafetyTextForKey(const nlohmann::json& dictionary, const std::string& key);
// The value read as an integer as the platform reads a number or a text (leading digits), clamped to
// long long's range; 0 for a missing, null or other value (see qvSafetyIntegerAs).
long long qvSafetyIntegerForKey(const nlohmann::json& dictionary, const std::string& key);
long long qvSafetyIntegerValue(const nlohmann::json* value);

// Every number the application takes from outside goes through these, under one rule: NaN, an infinity
// and a text that is no number are absent; a number beyond the type it is read into clamps to the
// nearest end of that type's range, as the platform's integer reading saturates, so a present non-zero
// value never reads as 0.
//
// A number: a JSON number, or a text read by its leading number; nullopt for a missing or null value,
// another type, NaN, an infinity or a text that is no number or whose number overflows a double ("abc",
// "inf", "1e999").
std::optional<double> qvSafetyNumberValue(const nlohmann::json* value);
// An integer of type T: a JSON integer, a finite number truncated towards zero, a boolean as 1 or 0, or
// a text's leading digits, clamped to T's range; nullopt when absent as above. T is signed: clamped
// into an unsigned type a negative value would read as 0.
template <class T>
std::optional<T> qvSafetyIntegerAs(const nlohmann::json* value);
// The integer for key as an int, clamped; 0 when absent (page counts, sizes, flags).
int qvSafetyIntForKey(const nlohmann::json& dictionary, const std::string& key);

namespace safety_detail {
// The value as a long long clamped to its range, nullopt when absent or not finite.
std::optional<long long> integerOf(const nlohmann::json* value);
}

template <class T>
std::optional<T> qvSafetyIntegerAs(const nlohmann::json* value) {
    static_assert(std::is_integral_v<T> && std::is_signed_v<T> && sizeof(T) <= sizeof(long long));
    const auto number = safety_detail::integerOf(value);
    if (!number) return std::nullopt;
    if (std::cmp_less(*number, std::numeric_limits<T>::min())) return std::numeric_limits<T>::min();
    if (std::cmp_greater(*number, std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
    return T(*number);
}
