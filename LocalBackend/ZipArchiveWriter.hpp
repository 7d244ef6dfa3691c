#pragma once
// Writes a zip archive (minizip) from files on disk, each under the name it gets inside the archive.

#include <string>
#include <utility>
#include <vector>

class ZipArchiveWriter {
public:
    // (name inside the archive, file to read). Written under a temporary name and renamed into place.
    using Entries = std::vector<std::pair<std::string, std::string>>;
    static bool write(const std::string& path, const Entries& entries, std::string* error = nullptr);
};
