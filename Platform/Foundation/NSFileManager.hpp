#pragma once
// File operations with the platform's rules and errors (NSCocoaErrorDomain codes with the POSIX error
// beneath), and the atomic write that everything in the application uses to store files.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/NSError.hpp"

inline constexpr const char* NSCocoaErrorDomain = "NSCocoaErrorDomain";
inline constexpr const char* NSPOSIXErrorDomain = "NSPOSIXErrorDomain";
// The userInfo key that names the file an error is about.
inline constexpr const char* NSFilePathErrorKey = "NSFilePath";

enum NSCocoaFileErrorCode : long {
    NSFileNoSuchFileError = 4,
    NSFileReadUnknownError = 256,
    NSFileReadNoPermissionError = 257,
    NSFileReadInvalidFileNameError = 258,
    NSFileReadCorruptFileError = 259,
    NSFileReadNoSuchFileError = 260,
    NSFileWriteUnknownError = 512,
    NSFileWriteNoPermissionError = 513,
    NSFileWriteInvalidFileNameError = 514,
    NSFileWriteFileExistsError = 516,
    NSFileWriteOutOfSpaceError = 640,
    NSFileWriteVolumeReadOnlyError = 642,
};

enum class NSFileType { Regular, Directory, SymbolicLink, Other };

struct NSFileAttributes {
    NSFileType fileType = NSFileType::Other;
    unsigned long long fileSize = 0;
    // Seconds since 1970. The creation date is the birth time where the file system keeps one, else
    // the modification time.
    double creationDate = 0;
    double modificationDate = 0;
    unsigned posixPermissions = 0;
};

struct NSDirectoryEntry {
    std::string name;
    bool isDirectory = false;
    NSFileAttributes attributes;
};

// Walks a folder depth first, each folder's entries by name, giving paths relative to the start.
// Symbolic links are listed but not followed.
class NSDirectoryEnumerator {
public:
    explicit NSDirectoryEnumerator(std::string root);
    std::optional<std::string> nextObject();
    // Do not descend into the folder nextObject() just returned.
    void skipDescendants();
    // Attributes of the item nextObject() just returned.
    std::optional<NSFileAttributes> fileAttributes() const;

private:
    struct Level {
        std::string relative;
        std::vector<std::string> names;
        std::size_t next = 0;
    };
    std::string root_;
    std::vector<Level> stack_;
    std::string current_;
    bool currentIsDirectory_ = false;
    bool skip_ = false;
};

class NSFileManager {
public:
    static NSFileManager& defaultManager();

    // Follows a final symbolic link, as the platform does.
    bool fileExistsAtPath(const std::string& path, bool* isDirectory = nullptr) const;
    // Without intermediates the parent must exist and the folder must not; with them an existing
    // folder is success.
    bool createDirectoryAtPath(const std::string& path, bool withIntermediateDirectories,
                               NSError* error = nullptr) const;
    // Removes a file, a link or a whole folder.
    bool removeItemAtPath(const std::string& path, NSError* error = nullptr) const;
    // Copies a file or a folder tree; fails when something exists at dstPath.
    bool copyItemAtPath(const std::string& srcPath, const std::string& dstPath,
                        NSError* error = nullptr) const;
    // Fails when something exists at dstPath; moves across file systems by copying.
    bool moveItemAtPath(const std::string& srcPath, const std::string& dstPath,
                        NSError* error = nullptr) const;

    // Does not follow a final symbolic link.
    std::optional<NSFileAttributes> attributesOfItemAtPath(const std::string& path,
                                                           NSError* error = nullptr) const;
    // Names in the folder sorted by name (the platform leaves the order open). Empty with an error
    // when the folder cannot be read.
    std::vector<std::string> contentsOfDirectoryAtPath(const std::string& path,
                                                       NSError* error = nullptr) const;
    std::vector<NSDirectoryEntry> contentsOfDirectoryWithAttributesAtPath(const std::string& path,
                                                                          NSError* error = nullptr) const;
    // Every path below the folder, relative to it, in the enumerator's order.
    std::vector<std::string> subpathsAtPath(const std::string& path) const;
    std::unique_ptr<NSDirectoryEnumerator> enumeratorAtPath(const std::string& path) const;

    // The file's bytes, nullopt (and the reason in error) when it cannot be read. Regular files only
    // (openRegularFileForReading): anything else fails at once with NSFileReadUnknownError.
    std::optional<std::string> contentsAtPath(const std::string& path, NSError* error = nullptr) const;
    // Writes atomically, replacing what was there.
    bool createFileAtPath(const std::string& path, const std::string& contents) const;
};

// Writes bytes to a temporary file in the destination's folder and renames it over path, so readers
// see the old or the new contents, never part of either. mode applies to a newly written file
// (0600 for secrets), subject to the umask.
bool writeFileAtomically(const std::string& path, const std::string& bytes, NSError* error = nullptr,
                         unsigned mode = 0644);

// Opens a file for reading without ever waiting in open(): anything in the path's place that is no
// regular file (a FIFO, a socket, a device, a folder) is refused at once, so that a hostile file cannot
// hang its reader or feed it endless bytes. A final symbolic link is followed, unless followLinks is
// false (then it fails with ELOOP). The descriptor (close-on-exec, blocking), or -1 with errno set:
// EISDIR for a folder, EINVAL for the other kinds.
int openRegularFileForReading(const std::string& path, bool followLinks = true);

// True when a read failed because the item at the path exists but is no regular file (it may be
// moved aside like a damaged file; it will never become readable by waiting).
bool isNotRegularFileError(const NSError& error);

// Renames a file that could not be understood to "<path>.damaged-<seconds since 1970>" (with a suffix
// when that name is taken), so that nothing is lost and a fresh start is possible. Returns the new
// path, or nullopt when the rename failed.
std::optional<std::string> setAsideDamagedFile(const std::string& path);
