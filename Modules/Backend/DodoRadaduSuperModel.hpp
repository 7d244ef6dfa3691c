#pragma once
// A live wallpaper, or a hot tag with its preview images, read from one JSON object of a list answer.
// Shared by reference between a list and the detail screen it opens. Texts are "" when the answer
// lacks them (never "(null)" or "<null>").

#include <cstdint>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

class DodoRadaduSuperModel;
using DodoRadaduSuperModelPtr = std::shared_ptr<DodoRadaduSuperModel>;

class DodoRadaduSuperModel {
public:
    DodoRadaduSuperModel() = default;
    virtual ~DodoRadaduSuperModel() = default;

    // A tag entry: "name", "syneretizeId", "imgList".
    static DodoRadaduSuperModelPtr initWithTagTitleModel(const nlohmann::json& tag);
    // A live wallpaper: "id", "title", "smallUrl", "visitUrl", "movUrl", "collectionFlag",
    // "statDataTypeKey", "comType", "slideAdType", "authorAvatar", "authorName"; the displayed
    // favourite count is drawn anew (1000 to 10999).
    static DodoRadaduSuperModelPtr initWithImgTitleModel(const nlohmann::json& item);

    std::string tagTitle;
    std::string tagId;
    nlohmann::json images;  // the tag's image objects as sent; null when absent
    std::string imgId;
    std::string imgitle;
    std::string smallUrl;
    std::string visitUrl;
    std::string movUrl;
    bool collectFlag = false;
    std::string statDataTypeKey;
    std::string comType;
    std::int32_t collectNumInt = 0;
    // A secret wallpaper, shown under a cover until a rewarded video unlocks it.
    bool slideAdType = false;
    std::string authorAvatar;
    std::string authorName;

protected:
    void readTag(const nlohmann::json& tag);
    void readItem(const nlohmann::json& item);

    template <class Model>
    static std::shared_ptr<Model> makeWithTag(const nlohmann::json& tag) {
        auto model = std::make_shared<Model>();
        model->readTag(tag);
        return model;
    }
    template <class Model>
    static std::shared_ptr<Model> makeWithItem(const nlohmann::json& item) {
        auto model = std::make_shared<Model>();
        model->readItem(item);
        return model;
    }
};
