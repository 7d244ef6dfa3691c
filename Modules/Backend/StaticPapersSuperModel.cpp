/*
 * Reads one wallpaper object into a model: the factory makes the model and readItem() fills it, in
 * an order that matters only for the title and author texts at the end.
 */
#include "Backend/StaticPapersSuperModel.hpp"

#include "Common/SafetyDic.hpp"
#include "Common/ToolMgr.hpp"

StaticPapersSuperModelPtr StaticPapersSuperModel::initStaticPaperSuperModel(const nlohmann::json& item) {
    return makeWithItem<StaticPapersSuperModel>(item);
}

void StaticPapersSuperModel::readItem(const nlohmann::json& item) {
    imgId = qvSafetyTextForKey(item, "id");
    sourceUrl = qvSafetyTextForKey(item, "sourceUrl");
    name = qvSafetyTextForKey(item, "name");
    smallUrl = qvSafetyTextForKey(item, "smallUrl");
    smallId = qvSafetyTextForKey(item, "smallId");
    relationId = qvSafetyTextForKey(item, "relationId");
    type = qvSafetyTextForKey(item, "type");
    inTime = qvSafetyTextForKey(item, "inTime");
    typeId = qvSafetyTextForKey(item, "typeId");
    collect = qvSafetyIntegerForKey(item, "collect") == 1;
    collectNumInt = std::int32_t(ToolMgr::random32() % 10000 + 1000);
    secretFlag = false;
    authorAvatar = qvSafetyTextForKey(item, "headUrl");
    authorName = qvSafetyTextForKey(item, "source");
    // The match is case-sensitive and hits anywhere in the text. If both texts contain ".JPG", the
    // title takes the author text first, so both end as the author text.
    if (name.find(".JPG") != std::string::npos) name = authorName;
    if (authorName.find(".JPG") != std::string::npos) authorName = name;
}
