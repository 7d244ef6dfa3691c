#pragma once
// The installation's layout on disk: the application's container (Documents, Library, Caches, tmp) and,
// beside it so that they outlive a reinstall, the keychain store, photo library, app groups and device
// identity. Paths are UTF-8 texts without a trailing slash, except NSTemporaryDirectory's.

#include <string>
#include <vector>

class AppContainer {
public:
    // Makes home the installation (an empty home means defaultHome()) and creates its folders.
    // Calling it again moves to another home or recreates folders that were deleted. False when the
    // folders cannot be created, with a message in error.
    static bool setup(const std::string& home = {}, std::string* error = nullptr);
    // Makes this process the one that owns the installation in home (created when missing, nothing
    // else in it): an exclusive lock on its kClaimFileName, held until the process ends, when the kernel
    // lets it go however the process ends (a kill too). False when another process owns it ("... is in
    // use ...") or the lock cannot be taken, with the reason in error. Claiming another home gives up the
    // one claimed before.
    static constexpr const char* kClaimFileName = "Instance.lock";
    static bool claim(const std::string& home, std::string* error = nullptr);
    // $XDG_DATA_HOME/wallpaper, else ~/.local/share/wallpaper.
    static std::string defaultHome();

    // Each accessor sets up defaultHome() first if setup() was never called.
    static std::string home();
    static std::string containerPath();
    static std::string documentsPath();
    static std::string libraryPath();
    static std::string preferencesPath();
    static std::string cachesPath();
    // With a trailing "/", as the platform's NSTemporaryDirectory() gives it.
    static std::string temporaryPath();

    static std::string keychainPath();
    static std::string photoLibraryPath();
    static std::string devicePath();
    // AppGroups/<suite>, created on first use. Empty for a suite name that is not a single plain path
    // component (empty, ".", "..", containing "/" or NUL).
    static std::string appGroupPath(const std::string& suite);
    // The suite's settings folder in its app group (not created here); empty where appGroupPath is.
    static std::string appGroupPreferencesPath(const std::string& suite);
};

std::string NSHomeDirectory();
std::string NSTemporaryDirectory();

enum NSSearchPathDirectory : unsigned long {
    NSApplicationSupportDirectory = 14,
    NSCachesDirectory = 13,
    NSDocumentDirectory = 9,
    NSLibraryDirectory = 5,
};

enum NSSearchPathDomainMask : unsigned long {
    NSUserDomainMask = 1,
};

// Only the user domain exists here; other domains give an empty list. With expandTilde false the
// home part is written as "~", as the platform does.
std::vector<std::string> NSSearchPathForDirectoriesInDomains(NSSearchPathDirectory directory,
                                                             unsigned long domainMask, bool expandTilde);
