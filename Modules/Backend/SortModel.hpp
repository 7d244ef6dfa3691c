#pragma once
// A category of up to three levels: the level-1 fields come from a live sort of an answer; the
// category browser fills the level-2 and level-3 fields itself.

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "UIKit/UIColor.hpp"

class SortModel;
using SortModelPtr = std::shared_ptr<SortModel>;

class SortModel {
public:
    // "id", "image" and "name" of a category object; an absent or null object leaves them empty.
    static SortModelPtr initModelWithObj(const nlohmann::json* object);

    std::string sortId;
    std::string imageUrl;
    std::string sortName;
    // Level-1 kind in the category browser: 0 wallpapers, 1 avatars, 2 anime, 3 colours.
    long sortType = 0;
    long sortType2 = 0;
    std::string sortId2;
    std::string sortName2;
    std::string sorticon2;
    // The colour swatch of a level-2 entry of the colour kind.
    UIColorPtr sortColor2;
    std::string groupSortId3;
    std::string groupId3;
    std::string groupName3;
    std::string groupImg3;
};
