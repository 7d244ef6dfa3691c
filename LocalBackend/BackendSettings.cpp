/*
 * Reads settings.json and two PEM keys from one folder, and turns settings that hold addresses
 * into paths on this server. load() flattens strings, numbers, booleans and arrays into one text
 * map, which the lookups then read without changing it. Address settings may refer to one another
 * as {name}; expand() resolves these recursively, and localPath() and basePath() keep the path
 * that remains. They differ on input they cannot resolve: localPath() reports nullopt, while
 * basePath() falls back to the default table.
 */
#include "LocalBackend/BackendSettings.hpp"

#include <nlohmann/json.hpp>

#include "Foundation/NSFileManager.hpp"
#include "Foundation/NSStringUtils.hpp"

namespace {

// Bases the committed settings define, for settings files that leave them out.
const std::map<std::string, std::string> kDefaultBases = {
    {"backend", ""},
    {"liveApiBase", "{backend}"},
    {"staticApiBase", "{liveApiBase}/dynamic-wallpaper-api"},
    {"commonApiBase", "{backend}/common"},
    {"userApiBase", "{commonApiBase}/app-user-api"},
    {"appStoreLookupBase", "{backend}/itunes"},
    {"cdnBase", "{backend}/cdn"},
};

// The path part of an address: what follows scheme and host, without query or fragment.
std::string pathOfAddress(std::string address) {
    if (const auto scheme = address.find("://"); scheme != std::string::npos) {
        const auto slash = address.find('/', scheme + 3);
        address = slash == std::string::npos ? std::string() : address.substr(slash);
    }
    if (const auto query = address.find_first_of("?#"); query != std::string::npos) address.resize(query);
    return address;
}

// Resizing cuts surplus ids and pads missing ones with empty texts, so the table has exactly size
// entries. Gaps are filled by position: {"a", "", "c"} with size 4 and stem "list-slot-" gives a,
// list-slot-1, c, list-slot-3.
std::vector<std::string> filledTable(std::vector<std::string> ids, int size, const std::string& stem) {
    ids.resize(static_cast<std::size_t>(size));
    for (int i = 0; i < size; ++i) {
        if (ids[static_cast<std::size_t>(i)].empty())
            ids[static_cast<std::size_t>(i)] = stem + std::to_string(i);
    }
    return ids;
}

}  // namespace

std::optional<BackendSettings> BackendSettings::load(const std::string& keysDir, std::string* error) {
    auto fail = [&](const std::string& message) -> std::optional<BackendSettings> {
        if (error) *error = message;
        return std::nullopt;
    };
    const std::string settingsPath = stringByAppendingPathComponent(keysDir, "settings.json");
    auto text = NSFileManager::defaultManager().contentsAtPath(settingsPath);
    if (!text) return fail("cannot read " + settingsPath);
    // With exceptions off, bad syntax yields a discarded value, which is_object() rejects as well,
    // so one test covers both cases.
    auto json = nlohmann::json::parse(*text, nullptr, false);
    if (!json.is_object()) return fail(settingsPath + ": not a JSON object");

    BackendSettings settings;
    // Arrays are stored as their JSON text so that splitList() can parse them again later. Objects
    // and nulls are skipped and then behave like missing settings.
    for (const auto& [key, value] : json.items()) {
        if (value.is_string())
            settings.values_[key] = value.get<std::string>();
        else if (value.is_array())
            settings.values_[key] = value.dump();
        else if (value.is_number() || value.is_boolean())
            settings.values_[key] = value.dump();
    }
    settings.productId_ = settings.value("productId");
    settings.vestId_ = settings.value("vestId");
    settings.signSalt_ = settings.value("signSalt");
    for (const char* key : {"productId", "vestId", "signSalt"}) {
        if (settings.value(key).empty()) return fail(settingsPath + ": no " + key);
    }
    settings.categoryIds_ =
        filledTable(splitList(settings.value("staticCategoryIds")), kStaticCategorySlots, "category-slot-");
    settings.listIds_ =
        filledTable(splitList(settings.value("staticListIds")), kStaticListSlots, "list-slot-");

    // Both keys have to be present before the settings are returned, because keyA() and keyB()
    // dereference the optionals without a check.
    std::string keyError;
    settings.keyA_ = RSAPrivateKey::fromFile(stringByAppendingPathComponent(keysDir, "rsaA.pem"), &keyError);
    if (!settings.keyA_) return fail(keyError);
    settings.keyB_ = RSAPrivateKey::fromFile(stringByAppendingPathComponent(keysDir, "rsaB.pem"), &keyError);
    if (!settings.keyB_) return fail(keyError);
    return settings;
}

std::string BackendSettings::value(const std::string& key) const {
    auto it = values_.find(key);
    return it == values_.end() ? std::string() : it->second;
}

std::vector<std::string> BackendSettings::splitList(const std::string& text) {
    std::vector<std::string> items;
    // JSON is tried first. "a, b" is not valid JSON and "12" is valid but no array, so both go on
    // to the comma branch.
    auto json = nlohmann::json::parse(text, nullptr, false);
    if (json.is_array()) {
        for (const auto& item : json)
            items.push_back(item.is_string() ? item.get<std::string>() : item.dump());
        return items;
    }
    if (stringByTrimmingWhitespaceAndNewlines(text).empty()) return items;
    for (const auto& part : componentsSeparatedByString(text, ",")) {
        items.push_back(stringByTrimmingWhitespaceAndNewlines(part));
    }
    return items;
}

// The depth limit ends circular references: a setting "a" holding "{a}" comes back as "{a}" once
// the limit is passed, and the callers notice the brace that is left.
std::string BackendSettings::expand(const std::string& text, int depth) const {
    if (depth > 8) return text;
    std::string result;
    std::size_t position = 0;
    while (position < text.size()) {
        const auto open = text.find('{', position);
        const auto close = open == std::string::npos ? std::string::npos : text.find('}', open);
        // Without a complete {name} ahead, the rest is copied as it stands, an unclosed brace
        // included.
        if (close == std::string::npos) {
            result += text.substr(position);
            break;
        }
        result += text.substr(position, open - position);
        const std::string name = text.substr(open + 1, close - open - 1);
        std::optional<std::string> replacement;
        // "backend" is never taken from the settings, so it becomes the empty default and
        // addresses turn into local paths. With defaults alone, {staticApiBase} becomes
        // {liveApiBase}/dynamic-wallpaper-api, then {backend}/dynamic-wallpaper-api, then
        // /dynamic-wallpaper-api. For other names a stored setting wins over the default, even
        // when it is empty.
        if (auto it = values_.find(name); it != values_.end() && name != "backend")
            replacement = it->second;
        else if (auto base = kDefaultBases.find(name); base != kDefaultBases.end())
            replacement = base->second;
        // An unknown name keeps its braces, which marks the result as unresolved for localPath()
        // and basePath().
        result += replacement ? expand(*replacement, depth + 1) : text.substr(open, close - open + 1);
        position = close + 1;
    }
    return result;
}

std::optional<std::string> BackendSettings::localPath(const std::string& key) const {
    auto it = values_.find(key);
    if (it == values_.end() || it->second.empty()) return std::nullopt;
    const std::string address = pathOfAddress(expand(it->second, 0));
    if (address.empty() || address.front() != '/' || address.find('{') != std::string::npos)
        return std::nullopt;
    return address;
}

std::string BackendSettings::basePath(const std::string& key) const {
    std::string text;
    if (auto it = values_.find(key); it != values_.end() && !it->second.empty())
        text = it->second;
    else if (auto base = kDefaultBases.find(key); base != kDefaultBases.end())
        text = base->second;
    std::string path = pathOfAddress(expand(text, 0));
    // A reference that could not be resolved discards the configured text: cdnBase set to
    // "{nope}/x" ends up as the default "/cdn". A key without a default gives the empty path.
    if (path.find('{') != std::string::npos) {
        auto base = kDefaultBases.find(key);
        path = base == kDefaultBases.end() ? std::string() : pathOfAddress(expand(base->second, 0));
    }
    while (!path.empty() && path.back() == '/') path.pop_back();
    // Trailing slashes are gone by now, so "/" has become "" and a caller can append "/name"
    // without doubling the slash. A bare "cdn" becomes "/cdn".
    if (!path.empty() && path.front() != '/') path.insert(path.begin(), '/');
    return path;
}
