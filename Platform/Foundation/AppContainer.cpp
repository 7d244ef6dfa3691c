#include "Foundation/AppContainer.hpp"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>

namespace fs = std::filesystem;

namespace {

std::mutex gMutex;
std::string gHome;  // empty until set up

// Creates the folder (and its parents); an empty text on success, else what went wrong.
std::string makeFolder(const fs::path& path, fs::perms perms = fs::perms::none) {
    std::error_code ec;
    fs::create_directories(path, ec);
    if (!ec && !fs::is_directory(path, ec)) return "cannot create folder " + path.string() + ": not a folder";
    // Tighten even a folder that already existed with looser bits.
    if (!ec && perms != fs::perms::none) fs::permissions(path, perms, fs::perm_options::replace, ec);
    return ec ? "cannot create folder " + path.string() + ": " + ec.message() : std::string();
}

std::string createLayout(const fs::path& home) {
    const fs::path container = home / "Container";
    for (const char* sub : {"Documents", "Library/Preferences", "Library/Caches", "tmp"}) {
        if (auto problem = makeFolder(container / sub); !problem.empty()) return problem;
    }
    if (auto problem = makeFolder(home / "Keychain", fs::perms::owner_all); !problem.empty()) return problem;
    for (const char* sub : {"PhotoLibrary", "AppGroups", "Device"}) {
        if (auto problem = makeFolder(home / sub); !problem.empty()) return problem;
    }
    return {};
}

std::string currentHome() {
    std::lock_guard lock(gMutex);
    if (gHome.empty()) {
        gHome = AppContainer::defaultHome();
        createLayout(gHome);
    }
    return gHome;
}

bool isPlainComponent(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

}  // namespace

bool AppContainer::setup(const std::string& home, std::string* error) {
    fs::path chosen = home.empty() ? fs::path(defaultHome()) : fs::path(home);
    std::error_code ec;
    chosen = fs::absolute(chosen, ec).lexically_normal();
    if (ec) {
        if (error) *error = "cannot use home " + home + ": " + ec.message();
        return false;
    }
    std::string text = chosen.string();
    if (text.size() > 1 && text.back() == '/') text.pop_back();
    std::lock_guard lock(gMutex);
    gHome = text;
    std::string problem = createLayout(gHome);
    if (!problem.empty() && error) *error = problem;
    return problem.empty();
}

std::string AppContainer::defaultHome() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // The XDG rules say a relative value is invalid and must be ignored.
    if (xdg && xdg[0] == '/') return (fs::path(xdg) / "wallpaper").string();
    const char* userHome = std::getenv("HOME");
    fs::path base = (userHome && userHome[0]) ? fs::path(userHome) : fs::current_path();
    return (base / ".local/share/wallpaper").string();
}

std::string AppContainer::home() {
    return currentHome();
}
std::string AppContainer::containerPath() {
    return currentHome() + "/Container";
}
std::string AppContainer::documentsPath() {
    return containerPath() + "/Documents";
}
std::string AppContainer::libraryPath() {
    return containerPath() + "/Library";
}
std::string AppContainer::preferencesPath() {
    return libraryPath() + "/Preferences";
}
std::string AppContainer::cachesPath() {
    return libraryPath() + "/Caches";
}
std::string AppContainer::temporaryPath() {
    return containerPath() + "/tmp/";
}
std::string AppContainer::keychainPath() {
    return currentHome() + "/Keychain";
}
std::string AppContainer::photoLibraryPath() {
    return currentHome() + "/PhotoLibrary";
}
std::string AppContainer::devicePath() {
    return currentHome() + "/Device";
}

std::string AppContainer::appGroupPath(const std::string& suite) {
    if (!isPlainComponent(suite)) return {};
    std::string path = currentHome() + "/AppGroups/" + suite;
    makeFolder(path);
    return path;
}

std::string NSHomeDirectory() {
    return AppContainer::containerPath();
}

std::string NSTemporaryDirectory() {
    return AppContainer::temporaryPath();
}

std::vector<std::string> NSSearchPathForDirectoriesInDomains(NSSearchPathDirectory directory,
                                                             unsigned long domainMask, bool expandTilde) {
    if (!(domainMask & NSUserDomainMask)) return {};
    const char* sub = nullptr;
    switch (directory) {
        case NSDocumentDirectory:
            sub = "/Documents";
            break;
        case NSLibraryDirectory:
            sub = "/Library";
            break;
        case NSCachesDirectory:
            sub = "/Library/Caches";
            break;
        case NSApplicationSupportDirectory:
            sub = "/Library/Application Support";
            break;
    }
    if (!sub) return {};
    return {(expandTilde ? NSHomeDirectory() : std::string("~")) + sub};
}
