/*
 * Answers lookups, lists and searches from a catalogue kept as one JSON tree. load() adds empty
 * sections where they are missing and indexes the live and static items by id; lists elsewhere in
 * the tree hold ids, which byIds() turns into items. Results are pointers into that tree, so they
 * hold only as long as the catalogue lives and its arrays stay unchanged. served() builds the copy
 * meant for answers, with full file addresses and without the internal keys.
 */
#include "LocalBackend/ContentCatalog.hpp"

#include <set>

#include "Foundation/NSFileManager.hpp"
#include "Foundation/NSStringUtils.hpp"

using nlohmann::json;

namespace {

// Keys whose texts are addresses of CDN files.
const std::set<std::string> kAddressKeys = {
    "smallUrl",      "visitUrl",        "movUrl", "authorAvatar", "image",  "sourceUrl", "headUrl",
    "icon",          "groupImgUrl",     "url",    "logUrl",       "param2", "headImg",   "mainListImg",
    "insideListImg", "downloadListImg",
};
// Keys the catalogue keeps for itself.
const std::set<std::string> kInternalKeys = {"keywords", "sortId", "items"};

json absolute(const json& value, const std::string& cdnBase) {
    if (value.is_string()) {
        const auto& text = value.get_ref<const std::string&>();
        if (text.empty() || text.find("://") != std::string::npos) return value;
        return cdnBase + "/" + text;
    }
    if (value.is_array()) {
        json out = json::array();
        for (const auto& element : value) out.push_back(absolute(element, cdnBase));
        return out;
    }
    return value;
}

// find() reports an empty part as present in any text. Refusing it here keeps an empty keyword
// from matching every search.
bool contains(const std::string& text, const std::string& part) {
    return !part.empty() && text.find(part) != std::string::npos;
}

// An empty key matches everything. Otherwise the title has to contain the key, or a keyword has to
// agree with it; the comparison is by bytes, so case matters.
bool matches(const json& item, const std::string& titleKey, const std::string& key) {
    if (key.empty()) return true;
    if (auto title = item.find(titleKey);
        title != item.end() && title->is_string() && contains(title->get_ref<const std::string&>(), key)) {
        return true;
    }
    if (auto words = item.find("keywords"); words != item.end() && words->is_array()) {
        for (const auto& word : *words) {
            if (!word.is_string()) continue;
            const auto& text = word.get_ref<const std::string&>();
            // Keywords match in both directions: the key "sea" finds the keyword "seaside", and
            // the key "sunny sea" finds the keyword "sea".
            if (contains(text, key) || contains(key, text)) return true;
        }
    }
    return false;
}

}  // namespace

std::optional<ContentCatalog> ContentCatalog::load(const std::string& contentDir, const Ids& ids,
                                                   std::string* error) {
    const std::string path = contentDir + "/catalog.json";
    auto text = NSFileManager::defaultManager().contentsAtPath(path);
    ContentCatalog catalog;
    // A file that cannot be read leaves the value null and bad syntax gives a discarded one, so
    // the object test below covers both.
    if (text) catalog.catalog_ = json::parse(*text, nullptr, false);
    if (!catalog.catalog_.is_object()) {
        if (error) *error = path + ": not a catalogue";
        return std::nullopt;
    }
    // The const lookups in the other methods use operator[], which requires the key to exist.
    // Adding empty sections, also in place of ones with the wrong type, lets those methods go
    // without a check.
    for (const char* key : {"live", "static", "liveSorts", "tags", "hotWords", "templates", "themes"}) {
        if (!catalog.catalog_.contains(key) || !catalog.catalog_[key].is_array())
            catalog.catalog_[key] = json::array();
    }
    for (const char* key : {"liveLists", "collections", "categoryInfo", "groups", "pages"}) {
        if (!catalog.catalog_.contains(key) || !catalog.catalog_[key].is_object())
            catalog.catalog_[key] = json::object();
    }
    catalog.cdnDirectory_ = contentDir + "/cdn";
    // The index stores addresses of array elements, so the "live" and "static" arrays must not
    // grow or shrink from here on. When an id occurs twice, the later item wins.
    for (const auto& item : catalog.catalog_["live"]) {
        if (item.is_object() && item.contains("id")) catalog.live_[item["id"].get<std::string>()] = &item;
    }
    for (const auto& item : catalog.catalog_["static"]) {
        if (item.is_object() && item.contains("id")) catalog.static_[item["id"].get<std::string>()] = &item;
    }
    // Maps a category id to its position as text, since the keys of categoryInfo are texts: the
    // third id leads to "2".
    for (std::size_t i = 0; i < ids.categoryIds.size(); ++i) {
        catalog.categorySlots_[ids.categoryIds[i]] = std::to_string(i);
    }
    // Named lists are entered first, so an id that is also in listIds ends up with its numbered
    // "list:" collection.
    for (const auto& [id, collection] : ids.namedLists) catalog.listSlots_[id] = collection;
    for (std::size_t i = 0; i < ids.listIds.size(); ++i)
        catalog.listSlots_[ids.listIds[i]] = "list:" + std::to_string(i);
    return catalog;
}

// Keeps the order of the ids and their repeats. Ids that are not texts or not in the index are
// dropped without an error.
ContentCatalog::Items ContentCatalog::byIds(const json& ids, bool live) const {
    Items items;
    if (!ids.is_array()) return items;
    const auto& index = live ? live_ : static_;
    for (const auto& id : ids) {
        if (!id.is_string()) continue;
        if (auto it = index.find(id.get<std::string>()); it != index.end()) items.push_back(it->second);
    }
    return items;
}

const json* ContentCatalog::liveItem(const std::string& id) const {
    auto it = live_.find(id);
    return it == live_.end() ? nullptr : it->second;
}

const json* ContentCatalog::staticItem(const std::string& id) const {
    auto it = static_.find(id);
    return it == static_.end() ? nullptr : it->second;
}

ContentCatalog::Items ContentCatalog::liveList(const std::string& typeId) const {
    const auto& lists = catalog_["liveLists"];
    auto it = lists.find(typeId);
    return it == lists.end() ? Items{} : byIds(*it, true);
}

ContentCatalog::Items ContentCatalog::tagItems(const std::string& tagId) const {
    // "hot" is answered from the live lists before the tags are searched, so a tag with that id
    // would not be reached.
    if (tagId == "hot") return liveList("hot");
    for (const auto& tag : catalog_["tags"]) {
        // The id list may be a temporary, but the returned pointers come from the index and
        // outlive it.
        if (tag.value("syneretizeId", "") == tagId) return byIds(tag.value("items", json::array()), true);
    }
    return {};
}

// A blank key is trimmed to nothing and returns the whole live section in file order.
ContentCatalog::Items ContentCatalog::searchLive(const std::string& key) const {
    const std::string trimmed = stringByTrimmingWhitespaceAndNewlines(key);
    Items items;
    for (const auto& item : catalog_["live"]) {
        if (matches(item, "title", trimmed)) items.push_back(&item);
    }
    return items;
}

ContentCatalog::Items ContentCatalog::searchStatic(const std::string& key) const {
    const std::string trimmed = stringByTrimmingWhitespaceAndNewlines(key);
    Items items;
    for (const auto& item : catalog_["static"]) {
        // Search covers the wallpapers; avatars, couple halves and calendar backgrounds have lists of their
        // own.
        if (item.value("type", "") == "1" && matches(item, "name", trimmed)) items.push_back(&item);
    }
    return items;
}

ContentCatalog::Items ContentCatalog::staticCollection(const std::string& id) const {
    const auto& collections = catalog_["collections"];
    std::string key = id;
    // An id from the build is translated first: the third entry of listIds becomes "list:2", the
    // key of the collection. Other ids are used as collection names directly, except the reserved
    // ones refused below.
    if (auto slot = listSlots_.find(id); slot != listSlots_.end())
        key = slot->second;
    else if (id.rfind("list:", 0) == 0 || id == "featuredAvatars")
        return {};  // reached only through the build's ids
    auto it = collections.find(key);
    return it == collections.end() ? Items{} : byIds(*it, false);
}

json ContentCatalog::categoryInfo(const std::string& categoryId) const {
    // The id is translated to its slot first, unlike in groups(), where the category id itself is
    // the key. Unknown ids and entries of the wrong type give an empty array.
    auto slot = categorySlots_.find(categoryId);
    if (slot == categorySlots_.end()) return json::array();
    const auto& info = catalog_["categoryInfo"];
    auto it = info.find(slot->second);
    return it == info.end() || !it->is_array() ? json::array() : *it;
}

json ContentCatalog::groups(const std::string& categoryId) const {
    const auto& groups = catalog_["groups"];
    auto it = groups.find(categoryId);
    return it == groups.end() || !it->is_array() ? json::array() : *it;
}

std::optional<std::string> ContentCatalog::pageFile(const std::string& settingKey) const {
    const auto& pages = catalog_["pages"];
    auto it = pages.find(settingKey);
    if (it == pages.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

// Copies the value recursively and leaves the catalogue untouched, so the same item can be served
// with different CDN bases.
json ContentCatalog::served(const json& value, const std::string& cdnBase) {
    if (value.is_object()) {
        json out = json::object();
        for (const auto& [key, element] : value.items()) {
            if (kInternalKeys.count(key)) continue;
            // The key decides, not the look of the text: "smallUrl" holding "static/a.jpg" gets
            // the base in front, while a "name" with a slash in it stays as it is.
            out[key] = kAddressKeys.count(key) ? absolute(element, cdnBase) : served(element, cdnBase);
        }
        return out;
    }
    if (value.is_array()) {
        json out = json::array();
        for (const auto& element : value) out.push_back(served(element, cdnBase));
        return out;
    }
    return value;
}
