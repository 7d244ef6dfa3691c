#pragma once
// Zip archives made on the spot for the template studio's tests: any entry name, links, encrypted
// entries, and the template package a good template needs (colour movie with sound, alpha movie,
// placement).

#include <zip.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Support/MediaFixtures.hpp"
#include "Support/TestSupport.hpp"

namespace template_fixtures {

struct Entry {
    std::string name;
    std::string bytes;
    bool link = false;               // a Unix symbolic link whose target is bytes
    const char* password = nullptr;  // encrypted with it
};

// The zip CRC-32 an encrypted entry's header is made with.
inline unsigned long crc32Of(const std::string& bytes) {
    unsigned long crc = 0xFFFFFFFFul;
    for (const unsigned char b : bytes) {
        crc ^= b;
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320ul & (0ul - (crc & 1)));
    }
    return crc ^ 0xFFFFFFFFul;
}

// Writes the archive; false when minizip refuses.
inline bool writeZip(const std::filesystem::path& path, const std::vector<Entry>& entries) {
    zipFile zip = zipOpen64(path.string().c_str(), APPEND_STATUS_CREATE);
    if (!zip) return false;
    bool ok = true;
    for (const auto& e : entries) {
        zip_fileinfo info{};
        const unsigned mode = e.link ? 0120777u : (e.name.back() == '/' ? 040755u : 0100644u);
        info.external_fa = static_cast<uLong>(mode) << 16;
        const uLong crc = crc32Of(e.bytes);
        ok = ok && zipOpenNewFileInZip4_64(zip, e.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                           Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, DEF_MEM_LEVEL,
                                           Z_DEFAULT_STRATEGY, e.password, crc, 3 << 8, 0, 0) == ZIP_OK;
        ok = ok && zipWriteInFileInZip(zip, e.bytes.data(), unsigned(e.bytes.size())) == ZIP_OK;
        ok = ok && zipCloseFileInZip(zip) == ZIP_OK;
    }
    return zipClose(zip, nullptr) == ZIP_OK && ok;
}

struct Package {
    double seconds = 1;
    bool sound = true;
    bool mismatched = false;  // the alpha movie a frame rate off the colour movie
    std::string placement = R"({"data": {"x": 0, "y": 20, "width": 64, "height": 60}})";  // "" for none
    bool noPicture = false;  // the colour movie's header stands, its samples are lost
};

// The three package files in folder (made when missing).
inline void writePackageFiles(const std::filesystem::path& folder, const Package& p) {
    std::filesystem::create_directories(folder);
    media_fixtures::ClipSettings clip;
    clip.seconds = p.seconds;
    clip.fps = 10;
    clip.audio = p.sound;
    clip.faststart = p.noPicture;
    ASSERT_EQ(media_fixtures::makeClip((folder / "mvRGB.mp4").string(), clip), "");
    if (p.noPicture) {
        // Cut right after the media data's box header.
        const std::string bytes = readFile(folder / "mvRGB.mp4");
        const auto mdat = bytes.find("mdat", bytes.find("moov"));
        ASSERT_NE(mdat, std::string::npos);
        std::filesystem::resize_file(folder / "mvRGB.mp4", mdat + 4);
    }
    clip.audio = false;
    clip.faststart = false;
    if (p.mismatched) clip.fps = 5;
    ASSERT_EQ(media_fixtures::makeClip((folder / "mvAlpha.mp4").string(), clip), "");
    if (!p.placement.empty()) writeFile(folder / "mvJson.json", p.placement);
}

// The package as an archive with its files at the root.
inline void writePackageZip(const std::filesystem::path& zipPath, const Package& p) {
    const auto work = zipPath.parent_path() / (zipPath.stem().string() + "-files");
    writePackageFiles(work, p);
    std::vector<Entry> entries;
    for (const char* name : {"mvRGB.mp4", "mvAlpha.mp4", "mvJson.json"})
        if (std::filesystem::exists(work / name)) entries.push_back({name, readFile(work / name)});
    ASSERT_TRUE(writeZip(zipPath, entries));
    std::filesystem::remove_all(work);
}

}  // namespace template_fixtures
