#pragma once
// Fills an empty photo library once with sample files, for runs by hand (the scenario's "photos.seed"):
// stills become photos and movies videos, dated a minute apart, the first file the newest. The library
// remembers that it was seeded, so a library the user emptied stays empty.

#include <string>
#include <vector>

class PhotoLibraryStore;

class PhotoLibrarySeed {
public:
    // Each name is an absolute path, or the name of a file in the first of `folders` that has it; a
    // name that leads out of its folder, a missing file and one that is no readable still or movie are
    // skipped with a line on stderr. Returns how many assets were added (0 when the library already
    // holds assets or was seeded before).
    static std::size_t seedOnce(PhotoLibraryStore& store, const std::vector<std::string>& names,
                                const std::vector<std::string>& folders, double now);

    // The library setting that records the seeding.
    static constexpr const char* kSeededSetting = "sampleSeeded";
};
