#pragma once
// The general live-wallpaper item and hot tag: the same fields, readers and behaviour as
// DodoRadaduSuperModel, of which it is a kind, so both travel in one list to the detail screen.

#include "Backend/DodoRadaduSuperModel.hpp"

class HotTagsModel;
using HotTagsModelPtr = std::shared_ptr<HotTagsModel>;

class HotTagsModel : public DodoRadaduSuperModel {
public:
    static HotTagsModelPtr initWithTagTitleModel(const nlohmann::json& tag) {
        return makeWithTag<HotTagsModel>(tag);
    }
    static HotTagsModelPtr initWithImgTitleModel(const nlohmann::json& item) {
        return makeWithItem<HotTagsModel>(item);
    }
};
