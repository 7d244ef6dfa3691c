/*
 * Reads values out of JSON dictionaries that may lack them or hold another type. The readers by
 * key first go through qvSafetyObjectForKey, which turns absence into a null pointer, and then
 * convert what it points to; the converters accept null themselves. Integer reads share integerOf,
 * which works in long long, and a narrower type is clamped afterwards.
 */
#include "Common/SafetyDic.hpp"

#include <climits>
#include <cmath>

#include "Foundation/JSONText.hpp"
#include "Foundation/NSStringUtils.hpp"

const nlohmann::json* qvSafetyObjectForKey(const nlohmann::json& dictionary, const std::string& key) {
    if (!dictionary.is_object()) return nullptr;
    const auto found = dictionary.find(key);
    if (found == dictionary.end() || found->is_null()) return nullptr;
    // Points into dictionary, so the result lasts only as long as that entry does.
    return &*found;
}

std::string qvSafetyTextForKey(const nlohmann::json& dictionary, const std::string& key) {
    const nlohmann::json* value = qvSafetyObjectForKey(dictionary, key);
    return value ? jsonTextForm(value) : std::string();
}

namespace safety_detail {

std::optional<long long> integerOf(const nlohmann::json* value) {
    if (!value) return std::nullopt;
    switch (value->type()) {
        case nlohmann::json::value_t::boolean:
            return value->get<bool>() ? 1 : 0;
        case nlohmann::json::value_t::number_integer:
            return value->get<long long>();
        case nlohmann::json::value_t::number_unsigned: {
            const auto number = value->get<unsigned long long>();
            // Tested before the cast below, which would turn 2^63 into a negative number.
            if (number > (unsigned long long)LLONG_MAX) return LLONG_MAX;
            return (long long)number;
        }
        case nlohmann::json::value_t::number_float: {
            // Rounds towards zero: 2.9 gives 2 and -2.9 gives -2. NaN and the infinities come
            // through trunc unchanged, and the next test makes them absent.
            const double number = std::trunc(value->get<double>());
            if (!std::isfinite(number)) return std::nullopt;
            // 2^63 is the first double past long long; -2^63 itself is in range.
            if (number >= 9223372036854775808.0) return LLONG_MAX;
            if (number < -9223372036854775808.0) return LLONG_MIN;
            return (long long)number;
        }
        case nlohmann::json::value_t::string:
            // The leading digits as the platform reads them, saturated.
            return longLongValueIfNumber(value->get_ref<const std::string&>());
        default:
            return std::nullopt;
    }
}

}  // namespace safety_detail

long long qvSafetyIntegerValue(const nlohmann::json* value) {
    return safety_detail::integerOf(value).value_or(0);
}

// A boolean is absent here although integerOf reads it as 1 or 0, because is_number does not cover
// booleans.
std::optional<double> qvSafetyNumberValue(const nlohmann::json* value) {
    if (!value) return std::nullopt;
    std::optional<double> number;
    if (value->is_number())
        number = value->get<double>();
    else if (value->is_string())
        number = doubleValueIfNumber(value->get_ref<const std::string&>());
    if (!number || !std::isfinite(*number)) return std::nullopt;
    return number;
}

int qvSafetyIntForKey(const nlohmann::json& dictionary, const std::string& key) {
    // A value of 3000000000 comes back as 2147483647 with a 32-bit int; a missing key and a real 0
    // both give 0.
    return qvSafetyIntegerAs<int>(qvSafetyObjectForKey(dictionary, key)).value_or(0);
}

long long qvSafetyIntegerForKey(const nlohmann::json& dictionary, const std::string& key) {
    return qvSafetyIntegerValue(qvSafetyObjectForKey(dictionary, key));
}
