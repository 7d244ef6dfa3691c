/*
 * Fills a model from one JSON object: a tag entry goes through readTag(), a wallpaper through
 * readItem(), and each leaves the other's fields at their defaults.
 */
#include "Backend/DodoRadaduSuperModel.hpp"

#include "Common/SafetyDic.hpp"
#include "Common/ToolMgr.hpp"
#include "Foundation/NSStringUtils.hpp"

DodoRadaduSuperModelPtr DodoRadaduSuperModel::initWithTagTitleModel(const nlohmann::json& tag) {
    return makeWithTag<DodoRadaduSuperModel>(tag);
}

DodoRadaduSuperModelPtr DodoRadaduSuperModel::initWithImgTitleModel(const nlohmann::json& item) {
    return makeWithItem<DodoRadaduSuperModel>(item);
}

void DodoRadaduSuperModel::readTag(const nlohmann::json& tag) {
    tagTitle = qvSafetyTextForKey(tag, "name");
    tagId = qvSafetyTextForKey(tag, "syneretizeId");
    const nlohmann::json* list = qvSafetyObjectForKey(tag, "imgList");
    // The list is copied, so the model does not depend on the answer it was read from.
    images = list ? *list : nlohmann::json();
}

void DodoRadaduSuperModel::readItem(const nlohmann::json& item) {
    imgId = qvSafetyTextForKey(item, "id");
    imgitle = qvSafetyTextForKey(item, "title");
    smallUrl = qvSafetyTextForKey(item, "smallUrl");
    visitUrl = qvSafetyTextForKey(item, "visitUrl");
    movUrl = qvSafetyTextForKey(item, "movUrl");
    collectFlag = qvSafetyIntegerForKey(item, "collectionFlag") != 0;
    statDataTypeKey = qvSafetyTextForKey(item, "statDataTypeKey");
    comType = qvSafetyTextForKey(item, "comType");
    // Not taken from the item, so two models of the same wallpaper can show different counts.
    collectNumInt = std::int32_t(ToolMgr::random32() % 10000 + 1000);
    const std::string secret = qvSafetyTextForKey(item, "slideAdType");
    // The text must be present and pass the number check before it is converted; "1" then gives
    // true and "0" false.
    slideAdType = ToolMgr::qvIsHaveString(secret) && ToolMgr::isCanCovertInterValueWithString(secret) &&
                  integerValue(secret) != 0;
    authorAvatar = qvSafetyTextForKey(item, "authorAvatar");
    authorName = qvSafetyTextForKey(item, "authorName");
}
