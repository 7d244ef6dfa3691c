// The generated media are what they claim to be, checked with ffprobe and the image decoder, and the
// generation is repeatable.

#include <unzip.h>

#include <cstdio>
#include <filesystem>

#include "Foundation/NSFileManager.hpp"
#include "Graphics/UIImage.hpp"
#include "LocalBackend/ContentGenerator.hpp"
#include "LocalBackendTestSupport.hpp"

using nlohmann::json;
namespace fs = std::filesystem;

namespace {

// ffprobe's JSON report of a file (the paths are the tests' own).
json probe(const std::string& path, bool countFrames = false) {
    const std::string command =
        std::string("ffprobe -v error ") + (countFrames ? "-count_frames " : "") +
        "-show_entries stream=codec_name,codec_type,width,height,nb_read_frames,sample_rate "
        "-of json '" +
        path + "' 2>/dev/null";
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        for (std::size_t n; (n = fread(buffer, 1, sizeof(buffer), pipe)) > 0;) output.append(buffer, n);
        pclose(pipe);
    }
    return json::parse(output, nullptr, false);
}

json streamOf(const json& report, const std::string& type) {
    for (const auto& stream : report["streams"]) {
        if (stream["codec_type"] == type) return stream;
    }
    return nullptr;
}

// The archive's entries, extracted into a folder.
std::vector<std::string> unzip(const std::string& archive, const fs::path& into) {
    std::vector<std::string> names;
    unzFile zip = unzOpen64(archive.c_str());
    if (!zip) return names;
    for (int status = unzGoToFirstFile(zip); status == UNZ_OK; status = unzGoToNextFile(zip)) {
        char name[256];
        unz_file_info64 info;
        unzGetCurrentFileInfo64(zip, &info, name, sizeof(name), nullptr, 0, nullptr, 0);
        std::string bytes(info.uncompressed_size, '\0');
        unzOpenCurrentFile(zip);
        unzReadCurrentFile(zip, bytes.data(), static_cast<unsigned>(bytes.size()));
        unzCloseCurrentFile(zip);
        writeFile(into / name, bytes);
        names.push_back(name);
    }
    unzClose(zip);
    return names;
}

}  // namespace

TEST(GeneratedMedia, LiveClipsAreH264WithAACAndTheirPicturesDecode) {
    const std::string cdn = sharedContentDirectory() + "/cdn/";
    const json catalog = json::parse(readFile(sharedContentDirectory() + "/catalog.json"));
    const auto& item = catalog["live"][0];
    const json report = probe(cdn + item["movUrl"].get<std::string>());
    const json video = streamOf(report, "video"), audio = streamOf(report, "audio");
    ASSERT_TRUE(video.is_object()) << report;
    ASSERT_TRUE(audio.is_object()) << report;
    EXPECT_EQ(video["codec_name"], "h264");
    EXPECT_EQ(audio["codec_name"], "aac");
    EXPECT_GT(video["height"].get<int>(), video["width"].get<int>());

    const auto still = decodeImageData(readFile(cdn + item["visitUrl"].get<std::string>()));
    const auto thumb = decodeImageData(readFile(cdn + item["smallUrl"].get<std::string>()));
    ASSERT_TRUE(still && thumb);
    EXPECT_EQ(still->width(), video["width"].get<int>());
    EXPECT_EQ(still->height(), video["height"].get<int>());
    EXPECT_LT(thumb->width(), still->width());

    for (const auto& picture : {catalog["static"][0]["sourceUrl"], catalog["static"][0]["smallUrl"],
                                catalog["liveSorts"][0]["image"], catalog["themes"][0]["headImg"]}) {
        EXPECT_NE(decodeImageData(readFile(cdn + picture.get<std::string>())), nullptr) << picture;
    }
}

TEST(GeneratedMedia, TemplateArchivesHoldMatchingColourAndAlphaMovies) {
    const std::string cdn = sharedContentDirectory() + "/cdn/";
    const json catalog = json::parse(readFile(sharedContentDirectory() + "/catalog.json"));
    TempDir dir;
    const auto names = unzip(cdn + catalog["templates"][0]["url"].get<std::string>(), dir.path());
    EXPECT_EQ(names, (std::vector<std::string>{"mvRGB.mp4", "mvAlpha.mp4", "mvJson.json"}));
    const json colour = probe((dir / "mvRGB.mp4").string(), true);
    const json alpha = probe((dir / "mvAlpha.mp4").string(), true);
    ASSERT_TRUE(streamOf(colour, "audio").is_object()) << colour;
    const json colourVideo = streamOf(colour, "video"), alphaVideo = streamOf(alpha, "video");
    ASSERT_TRUE(colourVideo.is_object() && alphaVideo.is_object());
    for (const char* key : {"width", "height", "nb_read_frames"})
        EXPECT_EQ(colourVideo[key], alphaVideo[key]) << key;
    const json placement = json::parse(readFile(dir / "mvJson.json"));
    for (const char* key : {"x", "y", "width", "height"})
        EXPECT_TRUE(placement["data"][key].is_number()) << key;
    EXPECT_TRUE(
        streamOf(probe(cdn + catalog["templates"][0]["param2"].get<std::string>()), "video").is_object());
}

TEST(GeneratedMedia, TheSameSeedGivesTheSameContent) {
    TempDir dir;
    const std::string again = (dir / "content").string();
    std::string error;
    ASSERT_TRUE(ContentGenerator::generate(again, ContentGenerator::Options::compact(), &error)) << error;
    const std::string shared = sharedContentDirectory();
    EXPECT_EQ(readFile(again + "/catalog.json"), readFile(shared + "/catalog.json"));
    const json catalog = json::parse(readFile(shared + "/catalog.json"));
    for (const auto& path : {catalog["live"][0]["visitUrl"], catalog["static"][1]["sourceUrl"]}) {
        EXPECT_EQ(readFile(again + "/cdn/" + path.get<std::string>()),
                  readFile(shared + "/cdn/" + path.get<std::string>()))
            << path;
    }
    // A folder that holds something else is set aside, not overwritten.
    const std::string partial = (dir / "partial").string();
    fs::create_directories(partial);
    writeFile(fs::path(partial) / "note.txt", "mine");
    ASSERT_TRUE(ContentGenerator::generate(partial, ContentGenerator::Options::compact(), &error)) << error;
    EXPECT_TRUE(ContentGenerator::isComplete(partial));
    int aside = 0;
    for (const auto& entry : fs::directory_iterator(dir.path())) {
        if (entry.path().filename().string().rfind("partial.damaged-", 0) == 0) {
            ++aside;
            EXPECT_EQ(readFile(entry.path() / "note.txt"), "mine");
        }
    }
    EXPECT_EQ(aside, 1);
}
