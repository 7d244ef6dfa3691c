#include "Foundation/WorkFiles.hpp"

#include <sys/stat.h>

#include <filesystem>
#include <mutex>
#include <regex>
#include <set>

#include "Foundation/NSFileManager.hpp"
#include "Foundation/NSStringUtils.hpp"
#include "Foundation/SystemLog.hpp"

namespace {

std::mutex& heldMutex() {
    static auto* mutex = new std::mutex();
    return *mutex;
}
std::multiset<std::string>& heldPaths() {
    static auto* paths = new std::multiset<std::string>();
    return *paths;
}
std::string keyOf(const std::string& path) {
    return std::filesystem::path(path).lexically_normal().string();
}

// Every temporary name the application makes, in one place. A pattern's first group, when it has one,
// names the file the temporary belongs to. Only the unpacking folders are folders; any other kind of
// file under a temporary name is not ours.
struct TemporaryName {
    std::regex pattern;
    bool isFolder = false;
};

const std::vector<TemporaryName>& temporaryNames() {
    static const auto* names = [] {
        const std::string uuid = "[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}";
        return new std::vector<TemporaryName>{
            // The HTTP client's download into NAME.
            {std::regex(R"(^\.(.+)\.download-[A-Za-z0-9]{6}$)")},
            // A download landing before it gets the name the answer suggests.
            {std::regex(R"(^\.landing-.+$)")},
            // A movie writer's file until the movie is complete.
            {std::regex(R"(^.+\.partial-[0-9a-f]{8}$)")},
            // A template package being unpacked.
            {std::regex(R"(^\.unzip-)" + uuid + "$"), true},
            // A composition's scratch files: its photo, its movie, the movie's copy on its way into a
            // folder, and its part file beside the output.
            {std::regex("^tmpBgCover-" + uuid + R"(\.png$)")},
            {std::regex(R"(^\.?(?:export|keep)-)" + uuid + R"(\.mp4$)")},
            {std::regex(R"(^\..+-)" + uuid + R"(\.mp4$)")},
            // An atomic write into NAME (settings, keychain items, pictures) before its rename.
            {std::regex(R"(^\.(.+)\.tmp-[0-9a-f]{12}$)")},
        };
    }();
    return *names;
}

const TemporaryName* temporaryNameOf(const std::string& name, std::string* owner) {
    for (const auto& entry : temporaryNames()) {
        std::smatch match;
        if (!std::regex_match(name, match, entry.pattern)) continue;
        if (owner) *owner = match.size() > 1 ? match[1].str() : name;
        return &entry;
    }
    return nullptr;
}

}  // namespace

WorkFiles::Hold WorkFiles::hold(const std::string& path) {
    const std::string key = keyOf(path);
    {
        std::lock_guard lock(heldMutex());
        heldPaths().insert(key);
    }
    return Hold(static_cast<void*>(nullptr), [key](void*) {
        std::lock_guard lock(heldMutex());
        if (const auto entry = heldPaths().find(key); entry != heldPaths().end()) heldPaths().erase(entry);
    });
}

bool WorkFiles::isHeld(const std::string& path) {
    std::lock_guard lock(heldMutex());
    return heldPaths().count(keyOf(path)) > 0;
}

bool WorkFiles::isTemporaryName(const std::string& name, std::string* owner) {
    return temporaryNameOf(name, owner) != nullptr;
}

std::size_t WorkFiles::sweep(const std::vector<std::string>& folders) {
    auto& files = NSFileManager::defaultManager();
    std::size_t removed = 0;
    for (const auto& folder : folders) {
        for (const auto& name : files.contentsOfDirectoryAtPath(folder)) {
            std::string owner;
            const TemporaryName* temporary = temporaryNameOf(name, &owner);
            if (!temporary) continue;
            const std::string path = stringByAppendingPathComponent(folder, name);
            if (isHeld(path) || isHeld(stringByAppendingPathComponent(folder, owner))) continue;
            struct stat info {};
            if (::lstat(path.c_str(), &info) != 0) continue;
            if (!(temporary->isFolder ? S_ISDIR(info.st_mode) : S_ISREG(info.st_mode))) continue;
            std::error_code error;
            if (std::filesystem::remove_all(path, error) > 0 && !error) {
                ++removed;
            } else if (error) {
                SystemLog::write("Cannot remove the leftover " + path + ": " + error.message());
            }
        }
    }
    return removed;
}
