#pragma once
// The generated sample content, read from its folder: live and static items, sorts, tags, hot words,
// category entries, groups, collections, templates, themes and pages, with the look-ups the endpoints
// need. Read-only once loaded, so the server's threads share it freely.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

class ContentCatalog {
public:
    using Items = std::vector<const nlohmann::json*>;

    // The build's ids of the catalogue's lists: the category-info slots and static lists by their
    // tables' positions, and further list ids by the catalogue's collection names.
    struct Ids {
        std::vector<std::string> categoryIds;
        std::vector<std::string> listIds;
        std::map<std::string, std::string> namedLists;  // build id -> collection ("featuredAvatars")
    };
    static std::optional<ContentCatalog> load(const std::string& contentDir, const Ids& ids,
                                              std::string* error = nullptr);

    // Moving keeps the look-ups valid (they point into the catalogue's own storage); copying would not.
    ContentCatalog(ContentCatalog&&) = default;
    ContentCatalog& operator=(ContentCatalog&&) = default;
    ContentCatalog(const ContentCatalog&) = delete;
    ContentCatalog& operator=(const ContentCatalog&) = delete;

    const std::string& cdnDirectory() const { return cdnDirectory_; }

    const nlohmann::json* liveItem(const std::string& id) const;
    const nlohmann::json* staticItem(const std::string& id) const;
    // "hot", "1", "new" or a sort id; empty for anything else.
    Items liveList(const std::string& typeId) const;
    Items tagItems(const std::string& tagId) const;
    // Items whose title or keywords hold the key (or that a keyword of theirs is part of); every item for
    // a blank key.
    Items searchLive(const std::string& key) const;
    Items searchStatic(const std::string& key) const;
    // Static items of a list id, category, banner, group or colour id; empty for an unknown id.
    Items staticCollection(const std::string& id) const;
    // Entries {"id", "name", "icon"} of a category id of the build's table; empty for an unknown id.
    nlohmann::json categoryInfo(const std::string& categoryId) const;
    // Groups of a level-2 category; empty for an unknown id.
    nlohmann::json groups(const std::string& categoryId) const;

    const nlohmann::json& liveSorts() const { return catalog_["liveSorts"]; }
    const nlohmann::json& tags() const { return catalog_["tags"]; }
    const nlohmann::json& hotWords() const { return catalog_["hotWords"]; }
    const nlohmann::json& templates() const { return catalog_["templates"]; }
    const nlohmann::json& themes() const { return catalog_["themes"]; }
    // The file under the CDN folder of a page setting ("privacyPolicyUrl"...), if the catalogue has it.
    std::optional<std::string> pageFile(const std::string& settingKey) const;

    // An item as the backend sends it: internal keys removed, every relative address made absolute
    // under cdnBase.
    static nlohmann::json served(const nlohmann::json& value, const std::string& cdnBase);

private:
    ContentCatalog() = default;
    Items byIds(const nlohmann::json& ids, bool live) const;

    nlohmann::json catalog_;
    std::string cdnDirectory_;
    std::map<std::string, const nlohmann::json*> live_, static_;
    std::map<std::string, std::string> categorySlots_;  // build id -> catalogue slot
    std::map<std::string, std::string> listSlots_;      // build id -> catalogue collection
};
