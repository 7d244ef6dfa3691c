/*
 * Builds the archive beside its target and renames it only after a good close, so readers of the
 * target never meet a half-written archive and a failed run leaves an earlier one in place. Every
 * failure goes through one helper that removes the partial file. Each source is read whole into
 * memory before it is added.
 */
#include "LocalBackend/ZipArchiveWriter.hpp"

#include <zip.h>

#include <cstdio>

#include "Foundation/NSFileManager.hpp"
#include "Foundation/NSStringUtils.hpp"

bool ZipArchiveWriter::write(const std::string& path, const Entries& entries, std::string* error) {
    const std::string partial = path + ".partial";
    auto fail = [&](const std::string& message) {
        if (error) *error = path + ": " + message;
        std::remove(partial.c_str());
        return false;
    };
    zipFile zip = zipOpen64(partial.c_str(), APPEND_STATUS_CREATE);
    if (!zip) return fail("cannot create");
    for (const auto& [name, source] : entries) {
        auto bytes = NSFileManager::defaultManager().contentsAtPath(source);
        if (!bytes) {
            // The archive is closed first, so the handle is released before fail deletes the file.
            zipClose(zip, nullptr);
            return fail("cannot read " + source);
        }
        zip_fileinfo info{};
        // Compressed media gain nothing from deflate; store them.
        const std::string extension = lowercaseString(pathExtension(name));
        const bool store = extension == "mp4" || extension == "jpg" || extension == "png";
        if (zipOpenNewFileInZip64(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                  store ? 0 : Z_DEFLATED, store ? 0 : Z_DEFAULT_COMPRESSION, 0) != ZIP_OK ||
            zipWriteInFileInZip(zip, bytes->data(), static_cast<unsigned>(bytes->size())) != ZIP_OK ||
            zipCloseFileInZip(zip) != ZIP_OK) {
            zipClose(zip, nullptr);
            return fail("cannot add " + name);
        }
    }
    // Closing writes the central directory, without which the archive cannot be read, so its
    // result counts as much as the writes.
    if (zipClose(zip, nullptr) != ZIP_OK) return fail("cannot finish");
    if (std::rename(partial.c_str(), path.c_str()) != 0) return fail("cannot rename into place");
    return true;
}
