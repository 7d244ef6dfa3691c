/*
 * Builds both kinds of theme model from JSON of unknown quality, or a theme from ready values. A
 * theme object is read field by field through the two helpers, which turn a wrong type into an
 * empty value, and its "iconList" objects become entry models in the theme's own icon list. Author
 * and user count are not in the JSON: they are drawn here, so reading the same object twice can
 * give different ones.
 */
#include "Backend/ThemePaperModel.hpp"

#include "Common/SafetyDic.hpp"
#include "Common/ToolMgr.hpp"
#include "Foundation/BuildSettings.hpp"

namespace {

// The theme list is outside input: only a text is a text.
std::string textForKey(const nlohmann::json& object, const char* key) {
    const nlohmann::json* value = qvSafetyObjectForKey(object, key);
    // The type check comes first because get<std::string>() throws on a value that is not a
    // string.
    return value && value->is_string() ? value->get<std::string>() : std::string();
}

std::vector<std::string> textsForKey(const nlohmann::json& object, const char* key) {
    std::vector<std::string> texts;
    const nlohmann::json* value = qvSafetyObjectForKey(object, key);
    if (!value || !value->is_array()) return texts;
    // A picture that is not text keeps its place, so the ones after it keep their index.
    for (const auto& element : *value) texts.push_back(element.is_string() ? element.get<std::string>() : "");
    return texts;
}

}  // namespace

// Gives two names whatever the setting holds, because initThemeWithObj() indexes the result with 0
// or 1: no name gives two empty texts, one name is repeated, and names past the second are cut.
std::vector<std::string> ThemePaperModel::authorNames() {
    auto names = BuildSettings::list("themeAuthorNames");
    while (names.size() < 2) names.push_back(names.empty() ? std::string() : names.front());
    names.resize(2);
    return names;
}

ThemePaperModelPtr ThemePaperModel::initThemeWithObj(const nlohmann::json& theme) {
    auto model = std::make_shared<ThemePaperModel>();
    model->themeTitle = textForKey(theme, "mainListName");
    model->themeIcon = textForKey(theme, "headImg");
    model->themeAuthor = authorNames()[ToolMgr::random32() % 2];
    // The remainder is 0 to 9999, so a draw of 20025 gives 25 + 1000 = 1025.
    model->themeUserNum = std::int32_t(ToolMgr::random32() % 10000 + 1000);
    model->themeOutsidePreviewArr = textsForKey(theme, "mainListImg");
    model->themeInsidePreviewArr = textsForKey(theme, "insideListImg");
    model->themeDownloadArr = textsForKey(theme, "downloadListImg");
    const nlohmann::json* icons = qvSafetyObjectForKey(theme, "iconList");
    if (icons && icons->is_array()) {
        for (const auto& entry : *icons) {
            if (entry.is_object()) model->themeIconListMuArr->push_back(initAppEntryWithObj(entry));
        }
    }
    return model;
}

ThemePaperModelPtr ThemePaperModel::initAppEntryWithObj(const nlohmann::json& entry) {
    auto model = std::make_shared<ThemePaperModel>();
    model->appId = textForKey(entry, "appid");
    model->appName = textForKey(entry, "name");
    model->appIcon = textForKey(entry, "icon");
    model->appBundleId = textForKey(entry, "bundleid");
    model->appUrl = textForKey(entry, "url");
    return model;
}

// Leaves the picture lists and the icon list empty; only the values passed in are set.
ThemePaperModelPtr ThemePaperModel::initModelWithThemeTitle(const std::string& themeTitle,
                                                            const std::string& themeIcon,
                                                            const std::string& themeAuthor,
                                                            std::int32_t themeUserNum,
                                                            const std::string& themePreviewImgSuperName) {
    auto model = std::make_shared<ThemePaperModel>();
    model->themeTitle = themeTitle;
    model->themeIcon = themeIcon;
    model->themeAuthor = themeAuthor;
    model->themeUserNum = themeUserNum;
    model->themePreviewImgSuperName = themePreviewImgSuperName;
    return model;
}
