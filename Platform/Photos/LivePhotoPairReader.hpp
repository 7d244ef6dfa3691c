#pragma once
// Reads the marks that make two files one Live Photo: the content identifier in a JPEG's Apple maker
// note, and a QuickTime movie's identifier (moov/meta) and still-image-time track. Also the sizes and
// durations the photo library indexes. Every read is bounds-checked: hostile files give "not found".

#include <optional>
#include <string>
#include <string_view>

// What a still image file says about itself, without decoding its pixels.
struct LivePhotoStillInfo {
    enum class Format { JPEG, PNG };
    Format format = Format::JPEG;
    long pixelWidth = 0;
    long pixelHeight = 0;
    // Tag 0x0011 of the Apple maker note ("Apple iOS") in the Exif block.
    std::optional<std::string> contentIdentifier;
};

// What a QuickTime or MPEG-4 movie says about itself, from its box structure.
struct LivePhotoMovieInfo {
    // Seconds, from the movie header.
    double duration = 0;
    bool hasVideoTrack = false;
    bool hasAudioTrack = false;
    // The first video track's size from its track header, with a quarter-turn matrix applied, as the
    // movie is presented.
    long pixelWidth = 0;
    long pixelHeight = 0;
    // "com.apple.quicktime.content.identifier" of the mdta key table in moov/meta, in the QuickTime
    // layout (meta without version and flags); the ISO layout is not read, as photo libraries do not.
    std::optional<std::string> contentIdentifier;
    // A metadata track ('meta' handler) whose 'mebx' sample entry declares the key
    // "com.apple.quicktime.still-image-time" and that holds at least one sample.
    bool hasStillImageTimeTrack = false;
};

class LivePhotoPairReader {
public:
    // nullopt when the bytes are no JPEG or PNG whose size can be read.
    static std::optional<LivePhotoStillInfo> inspectStill(std::string_view bytes);
    static std::optional<LivePhotoStillInfo> inspectStillAtPath(const std::string& path);
    // nullopt when the bytes hold no readable movie box ('moov' with a movie header).
    static std::optional<LivePhotoMovieInfo> inspectMovie(std::string_view bytes);
    // Reads only the box headers and the movie box, so large movies cost little.
    static std::optional<LivePhotoMovieInfo> inspectMovieAtPath(const std::string& path);

    // Still and movie carry the same, non-empty identifier and the movie has its still-image-time
    // track: what the photo library needs to join them into one Live Photo.
    static bool isLivePhotoPair(const LivePhotoStillInfo& still, const LivePhotoMovieInfo& movie);

    static constexpr const char* kContentIdentifierKey = "com.apple.quicktime.content.identifier";
    static constexpr const char* kStillImageTimeKey = "com.apple.quicktime.still-image-time";
};
