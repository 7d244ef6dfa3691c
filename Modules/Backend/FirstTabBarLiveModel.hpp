#pragma once
// A live wallpaper of the backend's live lists (by type id): a HotTagsModel without fields of its own.

#include "Backend/HotTagsModel.hpp"

class FirstTabBarLiveModel;
using FirstTabBarLiveModelPtr = std::shared_ptr<FirstTabBarLiveModel>;

class FirstTabBarLiveModel : public HotTagsModel {
public:
    static FirstTabBarLiveModelPtr initWithImgTitleModel(const nlohmann::json& item) {
        return makeWithItem<FirstTabBarLiveModel>(item);
    }
};
