#pragma once
// A static wallpaper of the built-in static lists: a StaticPapersSuperModel without fields of its own.

#include "Backend/StaticPapersSuperModel.hpp"

class FirstTabBarStaticModel;
using FirstTabBarStaticModelPtr = std::shared_ptr<FirstTabBarStaticModel>;

class FirstTabBarStaticModel : public StaticPapersSuperModel {
public:
    static FirstTabBarStaticModelPtr initStaticPaperSuperModel(const nlohmann::json& item) {
        return makeWithItem<FirstTabBarStaticModel>(item);
    }
};
