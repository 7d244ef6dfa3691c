#pragma once
// Unpacking of a template package into its folder of Documents/"TempleDes". The archive is unpacked
// into a hidden folder of its own and renamed to the template's folder only when every entry is out,
// so a template folder is always complete. Entries that would leave the folder (absolute paths, "..",
// backslashes), links, encrypted entries and archives over the limits fail the unpacking; a failure
// deletes the archive and the hidden folder, so the next try downloads again.

#include <cstdint>
#include <optional>
#include <string>

class TemplePackageInstaller {
public:
    struct Limits {
        std::size_t maxEntries = 1000;
        std::uint64_t maxBytes = 200ull << 20;
        // The settings templeUnzipMaxEntries and templeUnzipMaxBytes.
        static Limits fromSettings();
    };

    // Documents/"TempleDes"/videoId (the folder is not made).
    static std::string templateFolderForId(const std::string& videoId);
    // Unpacks the archive into the folder of videoId (a plain id, see TemDesModel). The folder, or
    // nullopt on failure. Either way the archive is deleted; anything already at the folder counts as
    // installed and is kept.
    static std::optional<std::string> installArchive(const std::string& zipPath, const std::string& videoId,
                                                     const Limits& limits = Limits::fromSettings());
    // Unpacks every entry under destination, which must be an empty folder; error says why not.
    static bool unzipArchive(const std::string& zipPath, const std::string& destination, const Limits& limits,
                             std::string* error = nullptr);
    // An entry name that stays inside its folder: relative, no "..", no backslash, no empty name.
    static bool isSafeEntryName(const std::string& name);
};
