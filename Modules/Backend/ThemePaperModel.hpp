#pragma once
// An icon theme of the theme list, and in its second role one app-icon entry of a theme (the web clip
// the installer offers). A theme leaves the entry fields empty and an entry the theme fields. Themes
// travel by reference from the list to the detail and the installer; the icon list is one shared
// object among them.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

class ThemePaperModel;
using ThemePaperModelPtr = std::shared_ptr<ThemePaperModel>;
using ThemePaperModelList = std::vector<ThemePaperModelPtr>;
using ThemePaperModelListPtr = std::shared_ptr<ThemePaperModelList>;

class ThemePaperModel {
public:
    ThemePaperModel() = default;

    // A theme from one element of the list's "data": "mainListName", "headImg", "mainListImg",
    // "insideListImg", "downloadListImg" and the entries of "iconList", with an author drawn from
    // themeAuthorNames and a user count from 1000 to 10999, both anew each time. A value that is not
    // text reads as empty, a picture list or "iconList" that is not an array as empty, an "iconList"
    // element that is not an object is skipped.
    static ThemePaperModelPtr initThemeWithObj(const nlohmann::json& theme);
    // One app entry from an "iconList" object: "appid", "name", "icon", "bundleid", "url".
    static ThemePaperModelPtr initAppEntryWithObj(const nlohmann::json& entry);
    // initModelWithThemeTitle:themeIcon:themeAuthor:themeUserNum:themePreviewImgSuperName:
    static ThemePaperModelPtr initModelWithThemeTitle(const std::string& themeTitle,
                                                      const std::string& themeIcon,
                                                      const std::string& themeAuthor,
                                                      std::int32_t themeUserNum,
                                                      const std::string& themePreviewImgSuperName);

    // The two author names of the build setting themeAuthorNames.
    static std::vector<std::string> authorNames();

    // Theme role.
    std::string themeTitle;
    std::string themeIcon;
    std::string themeAuthor;
    std::int32_t themeUserNum = 0;
    std::vector<std::string> themeOutsidePreviewArr;
    std::vector<std::string> themeInsidePreviewArr;
    std::vector<std::string> themeDownloadArr;
    ThemePaperModelListPtr themeIconListMuArr = std::make_shared<ThemePaperModelList>();
    std::string themePreviewImgSuperName;

    // App-entry role.
    std::string appId;
    std::string appName;
    std::string appIcon;
    std::string appBundleId;
    std::string appUrl;
};
