/*
 * Unpacks a downloaded template archive and puts it in place as a finished folder. installArchive
 * checks the id, unpacks into a hidden work folder beside the target and renames that folder once
 * every entry has been written. unzipArchive walks the entries in order and stops at the first one
 * that breaks a rule on names, links, encryption, count or total size. A failure may therefore
 * leave a partly filled destination, which installArchive removes.
 */
#include "Creation/TemplePackageInstaller.hpp"

#include <sys/stat.h>
#include <unzip.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "Common/FileToolMgr.hpp"
#include "Creation/TemDesModel.hpp"
#include "Foundation/BuildSettings.hpp"
#include "Foundation/NSUUID.hpp"
#include "Foundation/SystemLog.hpp"
#include "Foundation/WorkFiles.hpp"

namespace {

// Closes the archive on every return path of unzipArchive, including the many early ones.
struct UnzipCloser {
    void operator()(void* file) const {
        if (file) unzClose(static_cast<unzFile>(file));
    }
};
using UnzipHandle = std::unique_ptr<void, UnzipCloser>;

// The result is always false, so a caller can record the reason and return in one statement. A
// null error drops the text.
bool fail(std::string* error, const std::string& why) {
    if (error) *error = why;
    return false;
}

// Unix zip tools keep the file mode in the high half of the external attributes; other systems leave
// it zero, so the test holds whoever made the archive.
bool isLink(const unz_file_info64& info) {
    return S_ISLNK(static_cast<mode_t>((info.external_fa >> 16) & 0xFFFF));
}

}  // namespace

// A negative setting keeps the built-in limit, zero is taken as it stands, and a fraction is cut
// off, so 2.9 entries become 2.
TemplePackageInstaller::Limits TemplePackageInstaller::Limits::fromSettings() {
    Limits limits;
    const double entries = BuildSettings::number("templeUnzipMaxEntries", double(limits.maxEntries));
    const double bytes = BuildSettings::number("templeUnzipMaxBytes", double(limits.maxBytes));
    if (entries >= 0) limits.maxEntries = static_cast<std::size_t>(entries);
    if (bytes >= 0) limits.maxBytes = static_cast<std::uint64_t>(bytes);
    return limits;
}

std::string TemplePackageInstaller::templateFolderForId(const std::string& videoId) {
    return FileToolMgr::getTempleDesSavePathInDocument() + "/" + videoId;
}

bool TemplePackageInstaller::isSafeEntryName(const std::string& name) {
    if (name.empty() || name.front() == '/' || name.find('\\') != std::string::npos) return false;
    if (name.find('\0') != std::string::npos) return false;
    // A drive letter ("C:...") is absolute elsewhere.
    if (name.size() >= 2 && name[1] == ':') return false;
    // Compares whole path parts with "..". For "a/../b" the parts are "a" and "..", and the second
    // one rejects the name, while "a/..b" passes. A trailing slash gives an empty last part, which
    // is accepted, since folder entries end that way.
    std::size_t start = 0;
    while (start <= name.size()) {
        const std::size_t end = std::min(name.find('/', start), name.size());
        if (name.compare(start, end - start, "..") == 0 && end - start == 2) return false;
        start = end + 1;
    }
    return true;
}

bool TemplePackageInstaller::unzipArchive(const std::string& zipPath, const std::string& destination,
                                          const Limits& limits, std::string* error) {
    UnzipHandle zip(unzOpen64(zipPath.c_str()));
    if (!zip) return fail(error, "not a readable zip archive");
    unzFile file = static_cast<unzFile>(zip.get());
    unz_global_info64 global{};
    if (unzGetGlobalInfo64(file, &global) != UNZ_OK) return fail(error, "unreadable archive directory");
    if (global.number_entry > limits.maxEntries) return fail(error, "too many entries");

    const std::filesystem::path root(destination);
    // Counts unpacked bytes over all entries together, so many small files reach the limit just as
    // one large file does.
    std::uint64_t written = 0;
    std::size_t entries = 0;
    std::vector<char> buffer(64 * 1024);
    for (int status = unzGoToFirstFile(file); status != UNZ_END_OF_LIST_OF_FILE;
         status = unzGoToNextFile(file)) {
        if (status != UNZ_OK) return fail(error, "unreadable archive entry");
        // Counted again while walking, because the number stated in the archive need not match the
        // entries actually met.
        if (++entries > limits.maxEntries) return fail(error, "too many entries");
        unz_file_info64 info{};
        if (unzGetCurrentFileInfo64(file, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
            return fail(error, "unreadable archive entry");
        // The first query gives the name's length and the second fills a buffer of exactly that
        // size, so a long name is not cut before it is checked.
        std::string name(info.size_filename, '\0');
        if (unzGetCurrentFileInfo64(file, &info, name.data(), name.size(), nullptr, 0, nullptr, 0) != UNZ_OK)
            return fail(error, "unreadable archive entry");
        if (!isSafeEntryName(name)) return fail(error, "entry outside the folder: " + name);
        // Bit 0 of a zip entry's flags marks it as encrypted; no password is ever supplied here.
        if (info.flag & 1) return fail(error, "encrypted entry: " + name);
        if (isLink(info)) return fail(error, "link entry: " + name);

        const std::filesystem::path target = root / name;
        std::error_code ec;
        if (name.back() == '/') {
            std::filesystem::create_directories(target, ec);
            if (ec) return fail(error, "cannot make " + name);
            continue;
        }
        // An archive may list a file without an entry for its folder, so the parents are made here
        // as well.
        std::filesystem::create_directories(target.parent_path(), ec);
        if (ec) return fail(error, "cannot make the folder of " + name);
        if (unzOpenCurrentFile(file) != UNZ_OK) return fail(error, "cannot read " + name);
        std::ofstream out(target, std::ios::binary | std::ios::trunc);
        bool ok = static_cast<bool>(out);
        for (;;) {
            // If the output could not be opened, nothing is read, but the entry is still closed
            // below.
            if (!ok) break;
            const int n = unzReadCurrentFile(file, buffer.data(), static_cast<unsigned>(buffer.size()));
            if (n == 0) break;
            if (n < 0) {
                ok = false;
                break;
            }
            written += static_cast<std::uint64_t>(n);
            // Tested before the write, so no byte beyond the limit reaches the disk; a total
            // exactly at the limit is allowed. The size comes from the data really read, not from
            // the size the entry states.
            if (written > limits.maxBytes) {
                unzCloseCurrentFile(file);
                return fail(error, "more bytes than allowed");
            }
            out.write(buffer.data(), n);
            ok = static_cast<bool>(out);
        }
        // Closing checks the entry's CRC.
        if (unzCloseCurrentFile(file) != UNZ_OK) ok = false;
        // Closing flushes the last buffered bytes, so the stream is tested afterwards to catch a
        // disk that filled up at the end.
        out.close();
        if (!ok || !out) return fail(error, "cannot unpack " + name);
    }
    return true;
}

std::optional<std::string> TemplePackageInstaller::installArchive(const std::string& zipPath,
                                                                  const std::string& videoId,
                                                                  const Limits& limits) {
    const std::string folder = templateFolderForId(videoId);
    // Lies in the same parent folder as the target, so the later rename is a plain move on one
    // file system. The fresh UUID keeps two installs from sharing a work folder.
    const std::string work =
        FileToolMgr::getTempleDesSavePathInDocument() + "/.unzip-" + NSUUID::UUIDString();
    // The hold lasts until the function returns, so it spans the unpacking, the rename and the
    // clean-up.
    const WorkFiles::Hold unpacking = WorkFiles::hold(work);
    std::string error = "not a plain template id";
    // The id becomes a folder name, so it is checked before anything is created. A rejected id
    // goes straight to the clean-up.
    bool ok = TemDesModel::isPlainTemplateId(videoId);
    if (ok) {
        std::error_code ec;
        // create_directory also returns false when the folder already exists, so unpacking only
        // starts in a folder made by this call.
        ok = std::filesystem::create_directory(work, ec) && unzipArchive(zipPath, work, limits, &error);
        // If the template's folder is already there, it is kept, the new copy is discarded below
        // and the call still succeeds with the existing folder.
        if (ok && !FileToolMgr::judgePathFile(folder)) {
            std::filesystem::rename(work, folder, ec);
            if (ec) {
                ok = false;
                error = "cannot move the package into place: " + ec.message();
            }
        }
    }
    // After a successful rename nothing is left under this path; in the other cases it clears what
    // was unpacked. The archive goes too, whatever the result, so another try needs a new
    // download.
    FileToolMgr::removeItemWithPath(work);
    FileToolMgr::removeItemWithPath(zipPath);
    if (!ok) {
        SystemLog::write("Error: the template package cannot be unpacked: " + error);
        return std::nullopt;
    }
    return folder;
}
