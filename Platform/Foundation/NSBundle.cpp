/*
 * Loads a folder's Info.json into a dictionary when the bundle is constructed, and turns resource
 * names into paths inside that folder. Lookups in the dictionary work on the loaded copy, while
 * pathForResource asks the file system on each call, so files added later are found.
 */
#include "Foundation/NSBundle.hpp"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "BuildSettingsTable.hpp"
#include "Foundation/JSONParse.hpp"
#include "Foundation/NSFileManager.hpp"

namespace fs = std::filesystem;

namespace {

// A variable that is set but empty counts as unset.
std::string defaultResourcePath() {
    if (const char* dir = std::getenv("WP_RESOURCES_DIR"); dir && dir[0]) return dir;
    return std::string(wp_generated::kSourceDir) + "/Resources";
}

// A relative path of plain components: no "..", ".", empty component, absolute start or NUL.
bool isContainedName(const std::string& name) {
    if (name.empty() || name.front() == '/' || name.find('\0') != std::string::npos) return false;
    std::size_t start = 0;
    for (;;) {
        std::size_t slash = name.find('/', start);
        std::string_view part(name.data() + start,
                              (slash == std::string::npos ? name.size() : slash) - start);
        // "themes/list" passes as "themes" and "list"; "a//b" and "a/" each yield an empty part
        // and are refused.
        if (part.empty() || part == "." || part == "..") return false;
        if (slash == std::string::npos) return true;
        start = slash + 1;
    }
}

}  // namespace

NSBundle& NSBundle::mainBundle() {
    // Never destroyed: worker threads may still use it while the process exits.
    static auto* bundle = new NSBundle(defaultResourcePath());
    return *bundle;
}

NSBundle::NSBundle(std::string resourcePath) : resourcePath_(std::move(resourcePath)) {
    while (resourcePath_.size() > 1 && resourcePath_.back() == '/') resourcePath_.pop_back();
    auto bytes = NSFileManager::defaultManager().contentsAtPath(resourcePath_ + "/Info.json");
    // On a failed read, as on a parse that gives no object, info_ keeps its initial empty object,
    // so the find calls below still work on an object.
    if (!bytes) return;
    auto parsed = parseJSON(*bytes);
    if (parsed.is_object()) info_ = std::move(parsed);
}

std::optional<nlohmann::json> NSBundle::objectForInfoDictionaryKey(const std::string& key) const {
    if (auto it = info_.find(key); it != info_.end()) return *it;
    return std::nullopt;
}

std::string NSBundle::bundleIdentifier() const {
    auto it = info_.find("CFBundleIdentifier");
    return it != info_.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::optional<std::string> NSBundle::pathForResource(const std::string& name, const std::string& ext) const {
    std::string_view extension = ext;
    if (!extension.empty() && extension.front() == '.') extension.remove_prefix(1);
    std::string fileName = name;
    if (!extension.empty()) fileName += "." + std::string(extension);
    // Checked after the extension is appended, since ext could bring in slashes or ".." of its
    // own.
    if (!isContainedName(fileName)) return std::nullopt;

    const std::string path = resourcePath_ + "/" + fileName;
    std::error_code ec;
    if (!fs::exists(path, ec)) return std::nullopt;
    // A link inside the folder must not lead out of it either.
    const fs::path root = fs::weakly_canonical(resourcePath_, ec);
    const fs::path target = fs::weakly_canonical(path, ec);
    if (ec) return std::nullopt;
    // Paths are compared component by component, not as text, so "/a/res" is not taken for a
    // parent of "/a/resources". The target is inside when every component of root was matched.
    auto [rootEnd, unused] = std::mismatch(root.begin(), root.end(), target.begin(), target.end());
    if (rootEnd != root.end()) return std::nullopt;
    return path;
}

std::optional<std::string> NSBundle::pathForResource(const std::string& name) const {
    return pathForResource(name, std::string());
}
