/*
 * Decides where the installation lives on disk, creates its folders and hands out the paths under
 * it. The chosen home sits in gHome behind gMutex: setup() sets it, and currentHome() fills in the
 * default when a path is asked for first. The path accessors append to currentHome(), so a later
 * setup() moves them together, while strings handed out earlier keep the old place. claim() stands
 * apart: it locks a file in a home without changing gHome, so claiming a home and setting it up
 * are two calls.
 */
#include "Foundation/AppContainer.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>

namespace fs = std::filesystem;

namespace {

// Guards gHome and the folder creation that goes with it. It is not recursive, so code run under
// it, such as createLayout(), must not call the path accessors, which lock it again through
// currentHome().
std::mutex gMutex;
std::string gHome;  // empty until set up

// Creates the folder (and its parents); an empty text on success, else what went wrong.
std::string makeFolder(const fs::path& path, fs::perms perms = fs::perms::none) {
    std::error_code ec;
    // Folders that already exist are no error here, which lets setup() be repeated on a complete
    // layout.
    fs::create_directories(path, ec);
    if (!ec && !fs::is_directory(path, ec)) return "cannot create folder " + path.string() + ": not a folder";
    // Tighten even a folder that already existed with looser bits.
    if (!ec && perms != fs::perms::none) fs::permissions(path, perms, fs::perm_options::replace, ec);
    return ec ? "cannot create folder " + path.string() + ": " + ec.message() : std::string();
}

std::string createLayout(const fs::path& home) {
    const fs::path container = home / "Container";
    // Parents come along with the nested entries: "Library" is made on the way to
    // "Library/Preferences".
    for (const char* sub : {"Documents", "Library/Preferences", "Library/Caches", "tmp"}) {
        if (auto problem = makeFolder(container / sub); !problem.empty()) return problem;
    }
    // Mode 0700 keeps other users out of the keychain store. The remaining folders pass no
    // permissions and get the process's usual ones.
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

// Keeps a name from leaving the folder it is appended to: "../x" fails on its slash and ".." by
// itself.
bool isPlainComponent(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

// The home's absolute, normal path without a trailing slash (defaultHome() for an empty one); empty,
// with the reason in error, when it cannot be made absolute.
std::string homePath(const std::string& home, std::string* error) {
    // The clean-up works on the text alone and does not resolve links: "/data/x/../wp/" becomes
    // "/data/wp". The root "/" keeps its slash, since dropping it would leave the empty text that
    // means failure.
    fs::path chosen = home.empty() ? fs::path(AppContainer::defaultHome()) : fs::path(home);
    std::error_code ec;
    chosen = fs::absolute(chosen, ec).lexically_normal();
    if (ec) {
        if (error) *error = "cannot use home " + home + ": " + ec.message();
        return {};
    }
    std::string text = chosen.string();
    if (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

}  // namespace

bool AppContainer::setup(const std::string& home, std::string* error) {
    const std::string text = homePath(home, error);
    if (text.empty()) return false;
    std::lock_guard lock(gMutex);
    // The home is switched before its folders are made, so the accessors give the new path even
    // when this call returns false.
    gHome = text;
    std::string problem = createLayout(gHome);
    if (!problem.empty() && error) *error = problem;
    return problem.empty();
}

bool AppContainer::claim(const std::string& home, std::string* error) {
    auto fail = [error](const std::string& reason) {
        if (error) *error = reason;
        return false;
    };
    const std::string text = homePath(home, error);
    if (text.empty()) return false;
    static std::mutex claimMutex;
    static int claimed = -1;
    static std::string claimedHome;
    std::lock_guard lock(claimMutex);
    // Claiming the same home again must stop here. A second open of the file would be a separate
    // lock holder, and flock would refuse it even within this process.
    if (claimed >= 0 && claimedHome == text) return true;
    if (auto problem = makeFolder(text); !problem.empty()) return fail(problem);
    const std::string path = text + "/" + kClaimFileName;
    // Never through a link, and never waiting on something that is no regular file.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0) return fail("cannot open " + path + ": " + std::strerror(errno));
    struct stat info {};
    // Checking the open descriptor rather than the path makes sure that the file examined is the
    // one locked below.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return fail("cannot use " + path + ": not a regular file");
    }
    // An open file's lock: the kernel lets it go when the process ends, however it ends.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved first because close() may overwrite errno.
        const int err = errno;
        ::close(fd);
        if (err == EWOULDBLOCK) return fail("the installation in " + text + " is in use by another process");
        return fail("cannot lock " + path + ": " + std::strerror(err));
    }
    // The earlier claim is released once the new lock is held, so a failed move to another home
    // leaves the old claim in force. The descriptor stays open on purpose: closing it would drop
    // the lock.
    if (claimed >= 0) ::close(claimed);
    claimed = fd;
    claimedHome = text;
    return true;
}

std::string AppContainer::defaultHome() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // The XDG rules say a relative value is invalid and must be ignored.
    if (xdg && xdg[0] == '/') return (fs::path(xdg) / "wallpaper").string();
    // An unset or empty HOME falls back to the current folder. With HOME=/home/u the result is
    // /home/u/.local/share/wallpaper.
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
// The trailing slash lets a caller append a file name directly.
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

// Goes through appGroupPath(), so asking for this path also creates the group's own folder.
std::string AppContainer::appGroupPreferencesPath(const std::string& suite) {
    const std::string group = appGroupPath(suite);
    return group.empty() ? group : group + "/Library/Preferences";
}

std::string NSHomeDirectory() {
    return AppContainer::containerPath();
}

std::string NSTemporaryDirectory() {
    return AppContainer::temporaryPath();
}

std::vector<std::string> NSSearchPathForDirectoriesInDomains(NSSearchPathDirectory directory,
                                                             unsigned long domainMask, bool expandTilde) {
    // The mask is a set of bits: other domains may be set beside the user bit and add nothing to
    // the result.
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
            // createLayout() does not make this folder, so a caller cannot count on it existing.
            sub = "/Library/Application Support";
            break;
    }
    if (!sub) return {};
    // With expandTilde false, NSDocumentDirectory gives "~/Documents", and the home is neither
    // looked up nor set up.
    return {(expandTilde ? NSHomeDirectory() : std::string("~")) + sub};
}
