#pragma once
// A featured live wallpaper: a HotTagsModel without fields of its own.

#include "Backend/HotTagsModel.hpp"

class FeaturedModel;
using FeaturedModelPtr = std::shared_ptr<FeaturedModel>;

class FeaturedModel : public HotTagsModel {
public:
    static FeaturedModelPtr initWithImgTitleModel(const nlohmann::json& item) {
        return makeWithItem<FeaturedModel>(item);
    }
};
