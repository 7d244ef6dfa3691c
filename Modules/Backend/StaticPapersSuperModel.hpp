#pragma once
// A static wallpaper (also an avatar, and a category entry of the static lists), read from one JSON
// object of a list answer. Shared by reference between a list and the detail screen. Texts are ""
// when the answer lacks them.

#include <cstdint>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

class StaticPapersSuperModel;
using StaticPapersSuperModelPtr = std::shared_ptr<StaticPapersSuperModel>;

class StaticPapersSuperModel {
public:
    StaticPapersSuperModel() = default;
    virtual ~StaticPapersSuperModel() = default;

    // "id", "sourceUrl", "name", "smallUrl", "smallId", "relationId", "type", "inTime", "typeId",
    // "collect", "headUrl" (author avatar), "source" (author name); the displayed favourite count is
    // drawn anew (1000 to 10999). A title that is a ".JPG" file name gives way to the author text and
    // an author text that is one to the title.
    static StaticPapersSuperModelPtr initStaticPaperSuperModel(const nlohmann::json& item);

    std::string imgId;
    std::string sourceUrl;
    std::string name;
    std::string smallUrl;
    std::string smallId;
    std::string relationId;
    std::string type;
    std::string inTime;
    std::string typeId;
    bool collect = false;
    std::int32_t collectNumInt = 0;
    // Set once a rewarded video has opened the item's secret cover.
    bool secretFlag = false;
    std::string authorAvatar;
    std::string authorName;

protected:
    void readItem(const nlohmann::json& item);

    template <class Model>
    static std::shared_ptr<Model> makeWithItem(const nlohmann::json& item) {
        auto model = std::make_shared<Model>();
        model->readItem(item);
        return model;
    }
};
