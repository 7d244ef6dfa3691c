#include "Common/SafetyDic.hpp"

#include <climits>
#include <cmath>

#include "Foundation/JSONText.hpp"
#include "Foundation/NSStringUtils.hpp"

const nlohmann::json* qvSafetyObjectForKey(const nlohmann::json& dictionary, const std::string& key) {
    if (!dictionary.is_object()) return nullptr;
    const auto found = dictionary.find(key);
    if (found == dictionary.end() || found->is_null()) return nullptr;
    return &*found;
}

std::string qvSafetyTextForKey(const nlohmann::json& dictionary, const std::string& key) {
    const nlohmann::json* value = qvSafetyObjectForKey(dictionary, key);
    return value ? jsonTextForm(value) : std::string();
}

long long qvSafetyIntegerValue(const nlohmann::json* value) {
    if (!value) return 0;
    switch (value->type()) {
        case nlohmann::json::value_t::boolean:
            return value->get<bool>() ? 1 : 0;
        case nlohmann::json::value_t::number_integer:
            return value->get<long long>();
        case nlohmann::json::value_t::number_unsigned: {
            const auto number = value->get<unsigned long long>();
            return number > (unsigned long long)LLONG_MAX ? LLONG_MAX : (long long)number;
        }
        case nlohmann::json::value_t::number_float: {
            const double number = value->get<double>();
            if (std::isnan(number)) return 0;
            if (number >= 9.2e18) return LLONG_MAX;
            if (number <= -9.2e18) return LLONG_MIN;
            return (long long)number;
        }
        case nlohmann::json::value_t::string:
            return longLongValue(value->get_ref<const std::string&>());
        default:
            return 0;
    }
}

long long qvSafetyIntegerForKey(const nlohmann::json& dictionary, const std::string& key) {
    return qvSafetyIntegerValue(qvSafetyObjectForKey(dictionary, key));
}
