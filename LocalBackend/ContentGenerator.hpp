#pragma once
// Generates the sample content into a folder on first start: the catalogue (catalog.json) and the files
// the CDN serves (clips with sound, stills, thumbnails, pictures, template archives, theme pictures, web
// pages). The same seed gives the same content; the work is spread over the machine's cores.

#include <cstdint>
#include <string>

class ContentGenerator {
public:
    // Bumped whenever the catalogue's layout changes, so old folders are generated again.
    static constexpr int kFormat = 3;

    struct Options {
        std::uint64_t seed = 20240501;
        int liveCount = 72;
        int staticCount = 72;
        int avatarCount = 36;
        int coupleCount = 12;  // pairs
        int calendarCount = 8;
        int templateCount = 4;
        int themeCount = 4;
        int clipWidth = 360;
        int clipHeight = 640;
        int fps = 24;
        double clipSeconds = 2;
        // Pictures other than clips are drawn at their full size times this factor.
        double pictureScale = 1;

        // A few tiny items: enough for every list and page, in a fraction of a second.
        static Options compact();
    };

    // True when the folder holds a complete catalogue of the current format.
    static bool isComplete(const std::string& contentDir);
    // Builds everything in a sibling folder and renames it into place, so a folder is either complete
    // or absent. An incomplete folder already there is set aside, not deleted.
    static bool generate(const std::string& contentDir, const Options& options, std::string* error = nullptr);
};
