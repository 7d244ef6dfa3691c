#pragma once
// Puts a music file under a video: either in place of the video's sound, or mixed with it (both at
// volume 0.8, through an intermediate M4A file). Exports medium-quality, network-optimised QuickTime
// movies. Every block is called once, on the main queue, with whether the movie was written.

#include <functional>
#include <string>
#include <vector>

#include "AVFoundation/AVComposition.hpp"

class VideoMergeMusic {
public:
    using Success = std::function<void(bool succeeded)>;

    // The video's picture with the music as its only sound, over the video's duration.
    static void mergeVideoWithMusicNoBgMusicVideo(const std::string& musicPath, const std::string& videoPath,
                                                  const std::string& saveVideoPath, Success success);
    // The video's own sound and the music mixed (Documents/music.m4a, deleted afterwards), then put
    // under the picture. A video without sound fails.
    static void mergeVideoWithMusicVideo(const std::string& musicPath, const std::string& videoPath,
                                         const std::string& saveVideoPath, Success success);
    // Adds the file's first audio track over [start, start + dura) to the composition, appended at the
    // end of a new track, and mix parameters with volume 0.8 from start. False when the file has no
    // sound. The offset is accepted and not used.
    static bool setUpAndAddAudioAtPath(const std::string& path, const AVMutableCompositionPtr& composition,
                                       CMTime start, CMTime dura, CMTime offset,
                                       std::vector<AVMutableAudioMixInputParametersPtr>& addAudioParams);
    // The picture of the video under the mixed sound; the mixed sound file is deleted afterwards.
    static void theVideoWithMixMusic(const std::string& mixPath, const std::string& videoPath,
                                     const std::string& savePath, Success success);

    static constexpr float kMixVolume = 0.8f;
};
