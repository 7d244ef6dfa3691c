#pragma once
// One hot search word from the server: what the search page's grid and the home tabs' word carousel
// show and search for.

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "Common/SafetyDic.hpp"

class HotSearchModel;
using HotSearchModelPtr = std::shared_ptr<HotSearchModel>;

class HotSearchModel {
public:
    // Any value gives a model; a missing or null "name" or "id" reads as "" (never "(null)", which
    // would be shown and searched for), a number as its digits.
    static HotSearchModelPtr initWithModel(const nlohmann::json& dictionary) {
        auto model = std::make_shared<HotSearchModel>();
        model->hotSearchName = qvSafetyTextForKey(dictionary, "name");
        model->hotSearchId = qvSafetyTextForKey(dictionary, "id");
        return model;
    }

    std::string hotSearchName;
    std::string hotSearchId;
};
