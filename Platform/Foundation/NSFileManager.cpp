/*
 * File operations for the platform layer, built on POSIX and std::filesystem calls. The low-level
 * helpers hand back 0 or an errno, and the public methods turn that number into an NSError through
 * one shared path that also supplies their failure result. Listings, attributes and the tree walk
 * describe a symbolic link itself, while the plain existence test follows it. Whole-file writes go
 * to a temporary beside the target, are flushed, and only then renamed over it. Callers of the
 * descriptor-opening function must read errno straight after a -1.
 */
#include "Foundation/NSFileManager.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <random>

#include "Foundation/WorkFiles.hpp"

namespace fs = std::filesystem;

namespace {

// A path that ends in a slash has an empty last component, so "/tmp/a/" is shown whole while
// "/tmp/a" is shown as "a".
std::string displayName(const std::string& path) {
    std::string name = fs::path(path).filename().string();
    return name.empty() ? path : name;
}

// Builds the platform's error for a failed file operation from the POSIX error that caused it.
NSError fileError(int err, const std::string& path, bool writing) {
    // The same errno can give two codes: ENOENT becomes NSFileNoSuchFileError when writing and
    // NSFileReadNoSuchFileError when reading.
    long code;
    switch (err) {
        case ENOENT:
            code = writing ? NSFileNoSuchFileError : NSFileReadNoSuchFileError;
            break;
        case EACCES:
        case EPERM:
            code = writing ? NSFileWriteNoPermissionError : NSFileReadNoPermissionError;
            break;
        // From here to EROFS the codes exist only in a write form, so the writing flag is not
        // consulted.
        case EEXIST:
        case ENOTEMPTY:
            code = NSFileWriteFileExistsError;
            break;
        case ENOSPC:
        case EDQUOT:
            code = NSFileWriteOutOfSpaceError;
            break;
        case EROFS:
            code = NSFileWriteVolumeReadOnlyError;
            break;
        case ENAMETOOLONG:
            code = writing ? NSFileWriteInvalidFileNameError : NSFileReadInvalidFileNameError;
            break;
        default:
            code = writing ? NSFileWriteUnknownError : NSFileReadUnknownError;
            break;
    }
    const std::string quoted = "\u201c" + displayName(path) + "\u201d";
    std::string text;
    // The sentence follows the code, not the errno. ENAMETOOLONG has no sentence of its own and
    // takes the general one at the end.
    switch (code) {
        case NSFileNoSuchFileError:
        case NSFileReadNoSuchFileError:
            text = "The file " + quoted + " couldn\u2019t be opened because there is no such file.";
            break;
        case NSFileReadNoPermissionError:
            text = "The file " + quoted +
                   " couldn\u2019t be opened because you don\u2019t have permission to view it.";
            break;
        case NSFileWriteNoPermissionError:
            text = "You don\u2019t have permission to save the file " + quoted + ".";
            break;
        case NSFileWriteFileExistsError:
            text = quoted + " couldn\u2019t be saved because an item with the same name already exists.";
            break;
        case NSFileWriteOutOfSpaceError:
            text = "The file " + quoted + " couldn\u2019t be saved because there isn\u2019t enough space.";
            break;
        case NSFileWriteVolumeReadOnlyError:
            text = "The file " + quoted + " couldn\u2019t be saved because the volume is read only.";
            break;
        default:
            text =
                "The file " + quoted + (writing ? " couldn\u2019t be saved." : " couldn\u2019t be opened.");
            break;
    }
    NSError error(NSCocoaErrorDomain, code, text);
    error.userInfo[NSFilePathErrorKey] = path;
    // Several errno values share one code, so the exact one is kept underneath.
    // isNotRegularFileError depends on finding it there.
    error.withUnderlying(NSError(NSPOSIXErrorDomain, err, std::strerror(err)));
    return error;
}

// The result is false every time, so a bool method can report and return in one statement. The
// errno arrives by value, before building the message can change it.
bool fail(NSError* out, int err, const std::string& path, bool writing) {
    if (out) *out = fileError(err, path, writing);
    return false;
}

// lstat makes a dangling link count as existing. Every failure reads as absent, including a parent
// folder that may not be searched.
bool exists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

// Each thread has its own engine, seeded once, so no lock is needed. The low four bits of each
// draw pick one digit.
std::string randomHex(std::size_t length) {
    thread_local std::mt19937_64 engine{std::random_device{}()};
    static const char digits[] = "0123456789abcdef";
    std::string out;
    while (out.size() < length) out += digits[engine() & 15];
    return out;
}

// rename() that refuses to replace an existing item; 0 or the errno.
int renameNoReplace(const std::string& from, const std::string& to) {
    // The kernel checks and renames in one step, so nothing can appear at the destination in
    // between.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    // Other errors, such as EEXIST, are real answers and go back as they are. EINVAL also comes
    // from moving a folder into its own subfolder; the plain rename below then fails with it
    // again.
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // File systems without RENAME_NOREPLACE: check, then rename (a narrow race we accept there).
    if (exists(to)) return EEXIST;
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

NSFileAttributes attributesFrom(const struct statx& stx) {
    NSFileAttributes attributes;
    switch (stx.stx_mode & S_IFMT) {
        case S_IFREG:
            attributes.fileType = NSFileType::Regular;
            break;
        case S_IFDIR:
            attributes.fileType = NSFileType::Directory;
            break;
        case S_IFLNK:
            attributes.fileType = NSFileType::SymbolicLink;
            break;
        default:
            attributes.fileType = NSFileType::Other;
            break;
    }
    attributes.fileSize = stx.stx_size;
    // Drops the file type bits and keeps the permissions with setuid, setgid and sticky: 0100644
    // becomes 0644.
    attributes.posixPermissions = stx.stx_mode & 07777;
    auto seconds = [](const struct statx_timestamp& t) { return double(t.tv_sec) + double(t.tv_nsec) / 1e9; };
    attributes.modificationDate = seconds(stx.stx_mtime);
    // Not every file system records a birth time. The mask tells whether the field was filled in,
    // and the modification date stands in when it was not.
    attributes.creationDate =
        (stx.stx_mask & STATX_BTIME) ? seconds(stx.stx_btime) : attributes.modificationDate;
    return attributes;
}

// 0 with the attributes, or the errno.
int statItem(const std::string& path, NSFileAttributes& out) {
    struct statx stx;
    // Without AT_SYMLINK_NOFOLLOW a link would be reported with its target's type and size, and a
    // dangling one would fail.
    if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME, &stx) != 0) {
        return errno;
    }
    out = attributesFrom(stx);
    return 0;
}

// The sorted names in a folder; 0 or the errno.
int listNames(const std::string& path, std::vector<std::string>& names) {
    names.clear();
    DIR* dir = ::opendir(path.c_str());
    if (!dir) return errno;
    // readdir returns null both at the end and on an error; only an errno cleared beforehand tells
    // them apart.
    errno = 0;
    while (struct dirent* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        names.emplace_back(entry->d_name);
    }
    // Saved before closedir, which may change errno. After an error the names read so far are
    // still in the vector, so callers must look at the result first.
    int err = errno;
    ::closedir(dir);
    // Byte order, so "B" comes before "a". It makes listings independent of the order the file
    // system happens to use.
    std::sort(names.begin(), names.end());
    return err;
}

// Keeps the tree walk out of linked folders, where a link to a parent would make it go round
// forever.
bool isDirectoryNoFollow(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

// ---- NSDirectoryEnumerator ----

NSDirectoryEnumerator::NSDirectoryEnumerator(std::string root) : root_(std::move(root)) {
    // The relative path stays empty for the root level. If the root can't be listed the stack
    // stays empty and the first nextObject returns nullopt.
    Level level;
    if (listNames(root_, level.names) == 0) stack_.push_back(std::move(level));
}

// Walks depth first, a folder before its contents: with a folder "a" holding "x" and a file "b",
// it gives "a", "a/x", "b". A folder is opened only on the call after the one that returned it,
// which gives the caller time to call skipDescendants.
std::optional<std::string> NSDirectoryEnumerator::nextObject() {
    if (!current_.empty() && currentIsDirectory_ && !skip_) {
        Level level;
        level.relative = current_;
        // An unreadable folder is listed itself but contributes nothing below it.
        if (listNames(root_ + "/" + current_, level.names) == 0) stack_.push_back(std::move(level));
    }
    // A skip request lasts for one step, whether or not there was a folder to skip.
    skip_ = false;
    while (!stack_.empty() && stack_.back().next >= stack_.back().names.size()) stack_.pop_back();
    // Clearing the current item makes later calls return nullopt again and leaves fileAttributes
    // with nothing to describe.
    if (stack_.empty()) {
        current_.clear();
        currentIsDirectory_ = false;
        return std::nullopt;
    }
    // The position moves on before any child level is pushed, so when that level is popped the
    // walk resumes at the next sibling.
    Level& level = stack_.back();
    const std::string& name = level.names[level.next++];
    current_ = level.relative.empty() ? name : level.relative + "/" + name;
    currentIsDirectory_ = isDirectoryNoFollow(root_ + "/" + current_);
    return current_;
}

// Call it after nextObject has returned the folder to be skipped. Before the first nextObject it
// has no effect.
void NSDirectoryEnumerator::skipDescendants() {
    skip_ = true;
}

std::optional<NSFileAttributes> NSDirectoryEnumerator::fileAttributes() const {
    // Before the first item and after the last one the joined path would name the root itself.
    if (current_.empty()) return std::nullopt;
    NSFileAttributes attributes;
    if (statItem(root_ + "/" + current_, attributes) != 0) return std::nullopt;
    return attributes;
}

// ---- NSFileManager ----

NSFileManager& NSFileManager::defaultManager() {
    // Never destroyed: worker threads may still use it while the process exits.
    static auto* manager = new NSFileManager();
    return *manager;
}

// Follows links, so a dangling link is reported missing here although copying or moving onto it
// fails with EEXIST. The isDirectory result is written on success and on failure.
bool NSFileManager::fileExistsAtPath(const std::string& path, bool* isDirectory) const {
    struct stat st;
    if (path.empty() || ::stat(path.c_str(), &st) != 0) {
        if (isDirectory) *isDirectory = false;
        return false;
    }
    if (isDirectory) *isDirectory = S_ISDIR(st.st_mode);
    return true;
}

bool NSFileManager::createDirectoryAtPath(const std::string& path, bool withIntermediateDirectories,
                                          NSError* error) const {
    if (path.empty()) return fail(error, ENOENT, path, true);
    // Without intermediate folders an existing folder is an error; with them it counts as success.
    // The umask narrows the 0777 in both cases.
    if (!withIntermediateDirectories) {
        if (::mkdir(path.c_str(), 0777) == 0) return true;
        return fail(error, errno, path, true);
    }
    // Create each missing component; something other than a folder in the way is an error.
    fs::path built;
    // "/a/b" comes as "/", "a", "b", so the built path grows from "/" to "/a" to "/a/b". A
    // trailing slash adds an empty part, which is skipped.
    for (const auto& part : fs::path(path)) {
        built /= part;
        if (part == "/" || part.empty()) continue;
        if (::mkdir(built.c_str(), 0777) == 0) continue;
        int err = errno;
        struct stat st;
        // stat follows links, so a link to a folder is accepted as a component. This also covers a
        // folder that another process has just made.
        if (err == EEXIST && ::stat(built.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
        return fail(error, err == EEXIST ? EEXIST : err, path, true);
    }
    return true;
}

bool NSFileManager::removeItemAtPath(const std::string& path, NSError* error) const {
    // remove_all treats a missing path as success, so its absence has to be reported here.
    if (path.empty() || !exists(path)) return fail(error, ENOENT, path, true);
    std::error_code ec;
    fs::remove_all(path, ec);
    if (ec) return fail(error, ec.value(), path, true);
    return true;
}

bool NSFileManager::copyItemAtPath(const std::string& srcPath, const std::string& dstPath,
                                   NSError* error) const {
    if (srcPath.empty() || !exists(srcPath)) return fail(error, ENOENT, srcPath, false);
    if (dstPath.empty()) return fail(error, ENOENT, dstPath, true);
    // Needed before copying: a recursive copy would merge into an existing folder, and the cleanup
    // after a failure deletes the whole destination.
    if (exists(dstPath)) return fail(error, EEXIST, dstPath, true);
    std::error_code ec;
    // Looks at the link itself, so a link is copied as a link and not as the file it points to.
    const auto status = fs::symlink_status(srcPath, ec);
    if (fs::is_symlink(status)) {
        fs::copy_symlink(srcPath, dstPath, ec);
    } else if (fs::is_directory(status)) {
        fs::copy(srcPath, dstPath, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
    } else {
        fs::copy_file(srcPath, dstPath, fs::copy_options::none, ec);
    }
    if (ec) {
        // Leave nothing half-copied behind.
        std::error_code ignored;
        fs::remove_all(dstPath, ignored);
        return fail(error, ec.value(), dstPath, true);
    }
    return true;
}

bool NSFileManager::moveItemAtPath(const std::string& srcPath, const std::string& dstPath,
                                   NSError* error) const {
    if (srcPath.empty() || !exists(srcPath)) return fail(error, ENOENT, srcPath, true);
    if (dstPath.empty()) return fail(error, ENOENT, dstPath, true);
    int err = renameNoReplace(srcPath, dstPath);
    if (err == 0) return true;
    // EXDEV means that the two paths are on different file systems, where rename can't work. The
    // item is then copied, and the source is removed only once the copy has succeeded. An EEXIST
    // error names the destination, other errors the source.
    if (err != EXDEV) return fail(error, err, err == EEXIST ? dstPath : srcPath, true);
    if (!copyItemAtPath(srcPath, dstPath, error)) return false;
    std::error_code ec;
    fs::remove_all(srcPath, ec);
    return true;
}

std::optional<NSFileAttributes> NSFileManager::attributesOfItemAtPath(const std::string& path,
                                                                      NSError* error) const {
    NSFileAttributes attributes;
    int err = path.empty() ? ENOENT : statItem(path, attributes);
    if (err != 0) {
        fail(error, err, path, false);
        return std::nullopt;
    }
    return attributes;
}

std::vector<std::string> NSFileManager::contentsOfDirectoryAtPath(const std::string& path,
                                                                  NSError* error) const {
    std::vector<std::string> names;
    int err = path.empty() ? ENOENT : listNames(path, names);
    // Partial names are dropped. An empty result can also mean an empty folder; error is written
    // only on failure, so it tells them apart if it was clear before the call.
    if (err != 0) {
        fail(error, err, path, false);
        return {};
    }
    return names;
}

std::vector<NSDirectoryEntry> NSFileManager::contentsOfDirectoryWithAttributesAtPath(const std::string& path,
                                                                                     NSError* error) const {
    std::vector<NSDirectoryEntry> entries;
    // A failed listing gives an empty loop, with error already filled in.
    for (auto& name : contentsOfDirectoryAtPath(path, error)) {
        NSDirectoryEntry entry;
        // An entry that vanished between listing and looking is left out.
        if (statItem(path + "/" + name, entry.attributes) != 0) continue;
        // A link to a folder has the type SymbolicLink, so it is not marked as a directory.
        entry.isDirectory = entry.attributes.fileType == NSFileType::Directory;
        entry.name = std::move(name);
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::vector<std::string> NSFileManager::subpathsAtPath(const std::string& path) const {
    std::vector<std::string> paths;
    NSDirectoryEnumerator enumerator(path);
    while (auto next = enumerator.nextObject()) paths.push_back(std::move(*next));
    return paths;
}

std::unique_ptr<NSDirectoryEnumerator> NSFileManager::enumeratorAtPath(const std::string& path) const {
    // Returns null for a missing path, a file or a link to a folder. subpathsAtPath has no such
    // test and lists through a linked root.
    if (!isDirectoryNoFollow(path)) return nullptr;
    return std::make_unique<NSDirectoryEnumerator>(path);
}

int openRegularFileForReading(const std::string& path, bool followLinks) {
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer, forever.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | (followLinks ? 0 : O_NOFOLLOW));
    if (fd < 0) return -1;
    // The open descriptor is examined, not the path, so the file that was checked is the one that
    // will be read even if the path changes meanwhile.
    struct stat st;
    int err = 0;
    if (::fstat(fd, &st) != 0)
        err = errno;
    else if (!S_ISREG(st.st_mode))
        err = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    else if (const int flags = ::fcntl(fd, F_GETFL);
             flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
        err = errno;
    if (err != 0) {
        ::close(fd);
        // close may change errno, and the callers read the reason from it.
        errno = err;
        return -1;
    }
    return fd;
}

// openRegularFileForReading reports a folder as EISDIR and other special files as EINVAL. Both end
// up under the unknown read code, so the underlying errno has to decide.
bool isNotRegularFileError(const NSError& error) {
    if (error.domain != NSCocoaErrorDomain || error.code != NSFileReadUnknownError) return false;
    const auto& posix = error.underlyingError;
    return posix && posix->domain == NSPOSIXErrorDomain && (posix->code == EISDIR || posix->code == EINVAL);
}

std::optional<std::string> NSFileManager::contentsAtPath(const std::string& path, NSError* error) const {
    const int fd = openRegularFileForReading(path);
    if (fd < 0) {
        fail(error, errno, path, false);
        return std::nullopt;
    }
    std::string bytes;
    char buffer[65536];
    // Reads until read returns 0 and doesn't ask for the size first, so a file that grows
    // meanwhile is still read to its end. An interrupted read is tried again. An empty file gives
    // an empty string, not nullopt.
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            bytes.append(buffer, std::size_t(n));
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            fail(error, errno, path, false);
            ::close(fd);
            return std::nullopt;
        }
    }
    ::close(fd);
    return bytes;
}

// An existing file is replaced, because the final rename overwrites it.
bool NSFileManager::createFileAtPath(const std::string& path, const std::string& contents) const {
    return writeFileAtomically(path, contents);
}

bool writeFileAtomically(const std::string& path, const std::string& bytes, NSError* error, unsigned mode) {
    const fs::path target(path);
    const std::string name = target.filename().string();
    // A path such as "a/" or ".." names no file that the temporary could be renamed to.
    if (name.empty() || name == "." || name == "..") return fail(error, EINVAL, path, true);
    // The temporary has to be in the target's own folder, since rename can't cross file systems. A
    // bare "notes.txt" uses the current folder.
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");

    std::string temporary;
    // The launch sweep knows the temporary's name (WorkFiles); held from before it exists until after
    // its rename, so a sweep running meanwhile leaves it alone.
    WorkFiles::Hold writing;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        // Keep the temporary name short enough for the file system even for long target names.
        temporary = (folder / ("." + name.substr(0, 200) + ".tmp-" + randomHex(12))).string();
        writing = WorkFiles::hold(temporary);
        // O_EXCL ensures a new file, so an existing one is never written into; a taken name leads
        // to another attempt with new digits. The target ends up with this mode, less the umask,
        // and not with the permissions of the file it replaces.
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0 && errno != EEXIST) return fail(error, errno, path, true);
    }
    if (fd < 0) return fail(error, EEXIST, path, true);

    int err = 0;
    std::size_t written = 0;
    // write may take only part of the data: if 4 of 10 bytes go out, the next round starts at
    // offset 4 with 6 left. Empty contents skip the loop and give an empty file.
    while (written < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            err = errno;
            break;
        }
        written += std::size_t(n);
    }
    // Without the flush a crash right after the rename can leave an empty file under the real name.
    if (err == 0 && ::fsync(fd) != 0) err = errno;
    // Closed even after a failed write, but the first error is the one that is reported.
    if (::close(fd) != 0 && err == 0) err = errno;
    // Until this rename the old file is untouched. If the path is a link, the link itself is
    // replaced and its target stays as it was.
    if (err == 0 && ::rename(temporary.c_str(), path.c_str()) != 0) err = errno;
    if (err != 0) {
        ::unlink(temporary.c_str());
        return fail(error, err, path, true);
    }
    return true;
}

// Renames the file within its folder and returns the new name. For "a.db" at time 1700000000 it
// tries "a.db.damaged-1700000000", then the same name with "-1", "-2" and so on, so earlier
// set-aside files are kept.
std::optional<std::string> setAsideDamagedFile(const std::string& path) {
    const std::string base = path + ".damaged-" + std::to_string(static_cast<long long>(std::time(nullptr)));
    for (int suffix = 0; suffix < 1000; ++suffix) {
        std::string candidate = suffix == 0 ? base : base + "-" + std::to_string(suffix);
        int err = renameNoReplace(path, candidate);
        if (err == 0) return candidate;
        // Only a taken name is worth another try; other errors, such as a missing file, end the
        // search at once.
        if (err != EEXIST) return std::nullopt;
    }
    return std::nullopt;
}
